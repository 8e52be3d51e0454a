// Derives what a video layer of a given size and frame rate demands of a codec. Pure functions.
#pragma once

#include <span>

#include "kro/KroMediaInfo.h"

namespace kro {

/// Which frame rates a codec offers below the maximum.
enum class FrameRateLadder {
    Halved,     ///< Half and full rate.
    Quartered,  ///< A quarter as well, when the maximum is high enough to leave a usable rate.
};

/// The bitrate in kbit/s, 64 to 1671, that this many macroblocks a second need.
uint32_t EstimateBitrateForMbps(float fMacroblockRate);

/// Fills in the frame rates, level and limits of records whose width and height are set. Any size and rate is safe:
/// results that do not fit their field saturate.
void CalcVideoLayerCapabilities(FrameRateLadder eLadder, float fMaxFrameRate,
                                std::span<KroVideoLayerCapability> records);

}  // namespace kro
