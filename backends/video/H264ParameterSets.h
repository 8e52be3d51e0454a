// Sequence and picture parameter sets: written for the built-in encoder, read for any stream.
#pragma once

#include <optional>

#include "backends/video/H264Bitstream.h"

namespace tolan::h264 {

struct Sps {
    uint32_t uId = 0;
    uint32_t uWidthInMbs = 0;
    uint32_t uHeightInMbs = 0;
    /// The size after cropping.
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    uint32_t uFrameNumBits = 0;
    /// Progressive 8-bit 4:2:0 in decoding order, cropped at the right and the bottom only.
    bool bDecodable = false;

    uint32_t MacroblockCount() const { return uWidthInMbs * uHeightInMbs; }
    bool operator==(const Sps&) const = default;
};

struct Pps {
    uint32_t uId = 0;
    uint32_t uSpsId = 0;
    /// CAVLC, one slice group, no weighting, no redundant pictures, and slices can switch deblocking off.
    bool bDecodable = false;
};

/// Reads a sequence parameter set of any profile; nothing when it is malformed or of an absurd size.
std::optional<Sps> ParseSps(Bytes nal);
std::optional<Pps> ParsePps(Bytes nal);

/// The built-in encoder's set for a picture size. 4:2:0 crops in steps of two, so an odd size grows by one.
Sps MakeSps(uint32_t uWidth, uint32_t uHeight);

/// Writes a set that `MakeSps` made, and its picture parameter set.
void WriteParameterSets(const Sps& sps, CNalWriter& writer);

}  // namespace tolan::h264
