/*
 * Works out where each colour component of a raw picture lies and turns a buffer into channels
 * that can be addressed by column and row. The table kRawTypes describes the types; LayoutOf
 * measures planes from it and refuses formats that make no sense. PictureOf compares that layout
 * with the buffer before MapChannel makes a pointer. A sample takes the same path once its getters
 * have filled a VideoSampleFormat, in which zeros stand for a picture without padding.
 */
#include "backends/video/Picture.h"

#include <algorithm>
#include <string_view>

namespace tolan {
namespace {

/// How much room a host may leave between planes, in all.
constexpr uint64_t kMaxPlaneGaps = uint64_t{1} << 20;

// Offset and step are in bytes within the plane. U of NV21 is {1, 1, 2}: plane 1, first element at
// byte 1, then every second byte.
struct ChannelPlace {
    uint8_t uPlane;
    uint8_t uOffset;
    /// 0 for a channel that the type lacks.
    uint8_t uStep;
};

// Yuv420 halves chroma across and down, Yuv422 only across. RgbBottomUp is measured like Rgb and
// differs only in MapChannel, which turns it over.
enum class Sampling { Yuv420, Yuv422, Rgb, RgbBottomUp };

struct RawType {
    kro::KroVideoRawType eType;
    Sampling eSampling;
    ChannelPlace places[4];
};

// The position of a letter in the order is its offset and the length of the order is the step.
// "BGRA" puts R at byte 2 with step 4; "BGR" has no A, so its alpha keeps step 0.
constexpr RawType PackedRgb(kro::KroVideoRawType eType, Sampling eSampling, std::string_view order) {
    const auto place = [order](char cChannel) {
        const size_t uAt = order.find(cChannel);
        return uAt == std::string_view::npos
                   ? ChannelPlace{}
                   : ChannelPlace{0, static_cast<uint8_t>(uAt), static_cast<uint8_t>(order.size())};
    };
    return {eType, eSampling, {place('R'), place('G'), place('B'), place('A')}};
}

// Places stand in the order Y, U, V or R, G, B, then alpha, whatever the order in memory: YV12
// stores V first, so its U is in plane 2. LayoutOf refuses a type without a row here.
constexpr RawType kRawTypes[] = {
    {kro::KroI420, Sampling::Yuv420, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {}}},
    {kro::KroYV12, Sampling::Yuv420, {{0, 0, 1}, {2, 0, 1}, {1, 0, 1}, {}}},
    {kro::KroNV12, Sampling::Yuv420, {{0, 0, 1}, {1, 0, 2}, {1, 1, 2}, {}}},
    {kro::KroNV21, Sampling::Yuv420, {{0, 0, 1}, {1, 1, 2}, {1, 0, 2}, {}}},
    {kro::KroYUY2, Sampling::Yuv422, {{0, 0, 2}, {0, 1, 4}, {0, 3, 4}, {}}},
    {kro::KroUYVY, Sampling::Yuv422, {{0, 1, 2}, {0, 0, 4}, {0, 2, 4}, {}}},
    PackedRgb(kro::KroRGB24, Sampling::Rgb, "RGB"),
    PackedRgb(kro::KroBGR24, Sampling::Rgb, "BGR"),
    PackedRgb(kro::KroRGB24Flip, Sampling::RgbBottomUp, "RGB"),
    PackedRgb(kro::KroBGR24Flip, Sampling::RgbBottomUp, "BGR"),
    PackedRgb(kro::KroRGBA32, Sampling::Rgb, "RGBA"),
    PackedRgb(kro::KroBGRA32, Sampling::Rgb, "BGRA"),
    PackedRgb(kro::KroARGB32, Sampling::Rgb, "ARGB"),
    PackedRgb(kro::KroABGR32, Sampling::Rgb, "ABGR"),
    PackedRgb(kro::KroRGBA32Flip, Sampling::RgbBottomUp, "RGBA"),
    PackedRgb(kro::KroBGRA32Flip, Sampling::RgbBottomUp, "BGRA"),
    PackedRgb(kro::KroARGB32Flip, Sampling::RgbBottomUp, "ARGB"),
    PackedRgb(kro::KroABGR32Flip, Sampling::RgbBottomUp, "ABGR"),
};

const RawType* FindRawType(kro::KroVideoRawType eType) {
    const RawType* pType = std::ranges::find(kRawTypes, eType, &RawType::eType);
    return pType == std::end(kRawTypes) ? nullptr : pType;
}

bool IsRgb(const RawType& type) {
    return type.eSampling == Sampling::Rgb || type.eSampling == Sampling::RgbBottomUp;
}

/// A channel with its size alone. An odd last row or column shares the chroma of the one before.
Channel SizeOfChannel(const RawType& type, size_t uIndex, const VideoFormat& format) {
    const bool bChroma = !IsRgb(type) && uIndex != 0;
    Channel channel;
    channel.uStep = type.places[uIndex].uStep;
    // Halves round down: a width of 5 gives 2 chroma elements, and a width of 1 gives none, which
    // MeasurePlanes refuses.
    channel.uWidth = static_cast<uint32_t>(format.iWidth) / (bChroma ? 2 : 1);
    channel.uHeight = static_cast<uint32_t>(format.iHeight) / (bChroma && type.eSampling == Sampling::Yuv420 ? 2 : 1);
    return channel;
}

struct PlaneSize {
    uint64_t uRowBytes = 0;
    uint64_t uRows = 0;
};

/// Gives the number of planes, or 0 when one of the channels would be empty.
uint32_t MeasurePlanes(const RawType& type, const VideoFormat& format, std::array<PlaneSize, kMaxPlanes>& planes) {
    uint32_t uCount = 0;
    for (size_t i = 0; i < 3; ++i) {
        const Channel channel = SizeOfChannel(type, i, format);
        if (channel.uWidth == 0 || channel.uHeight == 0) {
            return 0;
        }
        // Channels that share a plane have equal heights, and the widest sets the row. For YUY2 of
        // width 5, Y needs 5 * 2 = 10 bytes and U 2 * 4 = 8, so the row takes 10. Alpha needs no
        // turn, as it lies among the colours' bytes.
        PlaneSize& plane = planes[type.places[i].uPlane];
        plane = {std::max<uint64_t>(plane.uRowBytes, channel.uWidth * channel.uStep), channel.uHeight};
        uCount = std::max<uint32_t>(uCount, type.places[i].uPlane + 1U);
    }
    return uCount;
}

Channel MapChannel(const RawType& type, size_t uIndex, const VideoFormat& format, const PictureLayout& layout,
                   uint8_t* pBuffer) {
    const ChannelPlace& place = type.places[uIndex];
    if (place.uStep == 0) {
        return {};
    }
    Channel channel = SizeOfChannel(type, uIndex, format);
    channel.pOrigin = pBuffer + layout.uOffsets[place.uPlane] + place.uOffset;
    channel.iStride = layout.uStrides[place.uPlane];
    if (type.eSampling == Sampling::RgbBottomUp) {
        // The origin must move while the stride is still positive. With 3 rows of 12 bytes it goes
        // to byte 24 and the stride becomes -12, so that Row(2) is byte 0.
        channel.pOrigin = channel.Row(channel.uHeight - 1);
        channel.iStride = -channel.iStride;
    }
    return channel;
}

}  // namespace

std::optional<PictureLayout> LayoutOf(const VideoSampleFormat& format) {
    const VideoFormat& base = format.format;
    const RawType* pType = FindRawType(base.eRawType);
    // A negative side becomes one far too large.
    if (!pType || !kro::KroVideoSizeFits(static_cast<uint32_t>(base.iWidth), static_cast<uint32_t>(base.iHeight))) {
        return std::nullopt;
    }
    std::array<PlaneSize, kMaxPlanes> planes;
    PictureLayout layout;
    layout.uPlaneCount = MeasurePlanes(*pType, base, planes);
    const bool bPacked = layout.uPlaneCount == 1;
    // Without given offsets the planes follow one another, though their strides are still read. A
    // packed type uses uStride alone.
    const bool bOffsetsGiven = !bPacked && format.bPlanar != 0;
    if (layout.uPlaneCount == 0 || (bOffsetsGiven && format.uPlaneCount < layout.uPlaneCount)) {
        return std::nullopt;
    }

    uint64_t uSum = 0;
    uint64_t uExtent = 0;
    // Hosts count a 4:2:0 picture as 1.5 bytes a pixel, which for an odd size is more than its planes take.
    uint64_t uSize = bPacked ? 0 : planes[0].uRowBytes * planes[0].uRows * 3 / 2;
    // For NV12 of 4x4 with both strides 8, plane 0 takes 32 bytes; plane 1 starts at 32 with 2
    // rows, so the size is 48 and the extent 32 + 8 + 4 = 44.
    for (uint32_t i = 0; i < layout.uPlaneCount; ++i) {
        const uint64_t uGiven = bPacked ? format.uStride : format.uPlaneStrides[i];
        const uint64_t uStride = uGiven != 0 ? uGiven : planes[i].uRowBytes;
        const uint64_t uOffset = bOffsetsGiven ? format.uPlaneOffsets[i] : uSum;
        // A shorter stride would make the rows overlap.
        if (uStride < planes[i].uRowBytes) {
            return std::nullopt;
        }
        uSum += uStride * planes[i].uRows;
        uSize = std::max(uSize, uOffset + uStride * planes[i].uRows);
        uExtent = std::max(uExtent, uOffset + uStride * (planes[i].uRows - 1) + planes[i].uRowBytes);
        layout.uOffsets[i] = static_cast<uint32_t>(uOffset);
        layout.uStrides[i] = static_cast<uint32_t>(uStride);
    }
    // Given offsets may leave gaps, but only up to kMaxPlaneGaps beyond what the planes take
    // themselves.
    if (uSize > std::min<uint64_t>(kro::kKroMaxVideoPictureBytes, uSum + kMaxPlaneGaps)) {
        return std::nullopt;
    }
    layout.uSize = static_cast<uint32_t>(uSize);
    layout.uExtent = static_cast<uint32_t>(uExtent);
    return layout;
}

std::optional<Picture> PictureOf(const VideoSampleFormat& format, std::span<uint8_t> buffer) {
    const std::optional<PictureLayout> layout = LayoutOf(format);
    // The extent is what counts, not the size, so a buffer that ends with the last pixel and lacks
    // the final padding is accepted.
    if (!layout || !buffer.data() || layout->uExtent > buffer.size()) {
        return std::nullopt;
    }
    const RawType& type = *FindRawType(format.format.eRawType);
    const auto map = [&](size_t uIndex) { return MapChannel(type, uIndex, format.format, *layout, buffer.data()); };
    return Picture{IsRgb(type), {map(0), map(1), map(2)}, map(3)};
}

std::optional<Picture> PictureOf(IDaxVideoSample& sample) {
    // Starts from zeros, so a value that a getter leaves alone means no padding.
    VideoSampleFormat format = TightFormat(FormatOf(sample));
    uint8_t* pBuffer = nullptr;
    uint32_t uSize = 0;
    sample.GetBufferPointer(&pBuffer);
    sample.GetBufferSize(&uSize);
    sample.GetSampleInfo(&format.uStride);
    sample.GetPlanarFlag(&format.bPlanar);
    sample.GetPlaneCount(&format.uPlaneCount);
    // The plane count comes from the sample, so it is capped to the length of the arrays.
    for (uint32_t i = 0; format.bPlanar != 0 && i < std::min(format.uPlaneCount, kMaxPlanes); ++i) {
        uint8_t* pPlane = pBuffer;
        sample.GetPlanePointer(&pPlane, i);
        sample.GetPlaneStride(&format.uPlaneStrides[i], i);
        format.uPlaneOffsets[i] = static_cast<uint32_t>(pPlane - pBuffer);
    }
    return PictureOf(format, {pBuffer, pBuffer ? uSize : 0});
}

VideoFormat FormatOf(IDaxVideoSample& sample) {
    VideoFormat format{};
    sample.GetVideoFormat(&format);
    return format;
}

VideoSampleFormat TightFormat(const VideoFormat& format) {
    VideoSampleFormat tight{};
    tight.format = format;
    return tight;
}

// LayoutOf casts the sides back to unsigned, so a side too large for int32_t reaches its size
// check unchanged.
VideoSampleFormat TightFormat(kro::KroVideoRawType eType, uint32_t uWidth, uint32_t uHeight) {
    VideoFormat format{};
    format.eRawType = eType;
    format.iWidth = static_cast<int32_t>(uWidth);
    format.iHeight = static_cast<int32_t>(uHeight);
    return TightFormat(format);
}

}  // namespace tolan
