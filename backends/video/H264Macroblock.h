// Uncompressed (I_PCM) macroblocks, and the few slice-level values that the built-in encoder and decoder share.
#pragma once

#include <array>

#include "backends/video/Picture.h"

namespace tolan::h264 {

inline constexpr uint32_t kMbSide = 16;

/// 16x16 luma samples, then 8x8 of Cb and of Cr: the order of the bitstream.
using Macroblock = std::array<uint8_t, kMbSide * kMbSide * 3 / 2>;

inline constexpr uint32_t kSliceTypeP = 0;
inline constexpr uint32_t kSliceTypeI = 2;
/// Added to a slice type, it says that the whole picture has that type.
inline constexpr uint32_t kSliceTypeCount = 5;
inline constexpr uint32_t kDeblockingOff = 1;

/// The mb_type of I_PCM.
inline constexpr uint32_t PcmType(bool bIntraSlice) {
    return bIntraSlice ? 25 : 30;
}

/// Copies a macroblock out of a planar 4:2:0 picture, repeating the edges where it reaches beyond them.
void LoadMacroblock(const Picture& picture, uint32_t uColumn, uint32_t uRow, Macroblock& block);

/// Copies the part of a macroblock that lies inside a planar 4:2:0 picture.
void StoreMacroblock(const Macroblock& block, uint32_t uColumn, uint32_t uRow, const Picture& picture);

}  // namespace tolan::h264
