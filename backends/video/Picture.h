// Where the pixels of each raw type lie in memory. All of the backend reads and writes pictures through `Picture`,
// whose bounds are checked once, here.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "platform/video/DaxVideoSample.h"

namespace tolan {

/// One colour component, top row first whatever the order in memory.
struct Channel {
    uint8_t* pOrigin = nullptr;
    ptrdiff_t iStride = 0;
    /// Bytes from one element of a row to the next.
    size_t uStep = 0;
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;

    uint8_t* Row(uint32_t y) const { return pOrigin + static_cast<ptrdiff_t>(y) * iStride; }
    uint8_t& At(uint32_t x, uint32_t y) const { return Row(y)[x * uStep]; }
};

/// A view of pixels that someone else owns.
struct Picture {
    bool bRgb = false;
    /// Y, U and V, or R, G and B.
    std::array<Channel, 3> channels;
    /// Without an origin when the type has none.
    Channel alpha;

    uint32_t Width() const { return channels[0].uWidth; }
    uint32_t Height() const { return channels[0].uHeight; }
};

struct PictureLayout {
    uint32_t uPlaneCount = 0;
    std::array<uint32_t, kMaxPlanes> uOffsets{};
    std::array<uint32_t, kMaxPlanes> uStrides{};
    /// The bytes that such a picture takes.
    uint32_t uSize = 0;
    /// The end of its last pixel: less than `uSize` when the last row is padded.
    uint32_t uExtent = 0;
};

/// Nothing for a compressed or unknown type, and for a size, stride or offset that makes no sense.
std::optional<PictureLayout> LayoutOf(const VideoSampleFormat& format);

/// Nothing when the format has no layout or the buffer does not hold it.
std::optional<Picture> PictureOf(const VideoSampleFormat& format, std::span<uint8_t> buffer);
std::optional<Picture> PictureOf(IDaxVideoSample& sample);

VideoFormat FormatOf(IDaxVideoSample& sample);

/// The format of a picture without padding.
VideoSampleFormat TightFormat(const VideoFormat& format);
VideoSampleFormat TightFormat(kro::KroVideoRawType eType, uint32_t uWidth, uint32_t uHeight);

inline bool IsCompressedImage(kro::KroVideoRawType eType) {
    return eType == kro::KroMJPG || eType == kro::KroPNG;
}

}  // namespace tolan
