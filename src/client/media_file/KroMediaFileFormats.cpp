#include "media_file/KroMediaFileFormats.h"

#include <algorithm>

namespace kro {
namespace {

/// Counted for two pixels, so that 4:2:0 comes out whole.
uint32_t BytesPerTwoPixels(KroVideoRawType eRawType) {
    struct Range {
        KroVideoRawType eFirst;
        KroVideoRawType eLast;
        uint32_t uBytes;
    };
    constexpr Range kRanges[] = {
        {KroI420, KroNV21, 3}, {KroYUY2, KroYUY2, 4}, {KroRGB24, KroBGR24Flip, 6}, {KroRGBA32, KroABGR32Flip, 8}};
    for (const Range& range : kRanges) {
        if (eRawType >= range.eFirst && eRawType <= range.eLast) {
            return range.uBytes;
        }
    }
    return 0;
}

bool LieWithin(const ByteRows& rows, uint32_t uLength) {
    const bool bOverlap = rows.uCount > 1 && rows.uStride < rows.uWidth;
    return !bOverlap && uint64_t{rows.uCount - 1} * rows.uStride + rows.uOffset + rows.uWidth <= uLength;
}

}  // namespace

uint32_t GetRawFrameSize(const KroVideoRawFormat& format) {
    if (format.iWidth < 0 || format.iHeight < 0) {
        return 0;
    }
    // Exactly, as the track counts: a float would be a byte or so out for most pictures of more than 2^24 pixels.
    const uint64_t uBytes = uint64_t{static_cast<uint32_t>(format.iWidth)} * static_cast<uint32_t>(format.iHeight) *
                            BytesPerTwoPixels(format.eRawType) / 2;
    return uBytes <= INT32_MAX ? static_cast<uint32_t>(uBytes) : 0;
}

uint32_t AudioFrameBytes(const KroAudioRawFormat& format) {
    if (format.iChannels < 0 || format.iBitsPerSample < 0) {
        return 0;
    }
    return static_cast<uint16_t>(format.iBitsPerSample) / 8 * uint32_t{static_cast<uint16_t>(format.iChannels)};
}

uint8_t SilentByte(const KroAudioRawFormat& format) {
    constexpr uint8_t kUnsignedSilence = 0x80;
    return static_cast<uint16_t>(format.iBitsPerSample) == 8 ? kUnsignedSilence : 0;
}

std::optional<uint32_t> GetAudioChunkSize(const KroAudioRawFormat& format, ChunkEnd eEnd) {
    if (format.iChannels < 0 || format.iSampleRate < 0 || format.iBitsPerSample < 0) {
        return std::nullopt;
    }
    const uint32_t uFrameBytes = AudioFrameBytes(format);
    const int64_t iBytesPerSecond = int64_t{uFrameBytes} * format.iSampleRate;
    if (iBytesPerSecond > INT32_MAX) {
        return std::nullopt;
    }
    uint32_t uChunk = static_cast<uint32_t>(iBytesPerSecond) / 1000 * kAudioChunkMs;
    if (eEnd == ChunkEnd::WholeFrame && uChunk != 0) {
        uChunk -= uChunk % uFrameBytes;
    }
    return uChunk != 0 ? std::optional(uChunk) : std::nullopt;
}

uint32_t WholeMilliseconds(float fMilliseconds) {
    return static_cast<uint32_t>(std::min<double>(fMilliseconds, UINT32_MAX));
}

bool IsWavPath(std::string_view path) {
    return path == "wav" || path.ends_with(".wav");
}

std::string SizedFileName(std::string_view target, int32_t iWidth, int32_t iHeight) {
    const size_t uMark = target.find_last_of("./\\");
    const bool bHasExtension = uMark != std::string_view::npos && target[uMark] == '.';
    std::string name(bHasExtension ? target.substr(0, uMark) : target);
    name.append("_").append(std::to_string(iWidth)).append("x").append(std::to_string(iHeight));
    return name.append(bHasExtension ? target.substr(uMark) : ".yuv");
}

std::optional<FilePieces> FindI420Planes(const KroVideoRawFormatEx& format, uint32_t uLength) {
    if (format.iWidth < 0 || format.iHeight < 0 || format.uPlaneCount < 1 || format.uPlaneCount > kKroMaxVideoPlanes) {
        return std::nullopt;
    }
    FilePieces planes;
    for (size_t i = 0; i < std::min<size_t>(format.uPlaneCount, planes.size()); ++i) {
        const int32_t iDivisor = i == 0 ? 1 : 2;
        const ByteRows rows{format.uPlaneOffsets[i], format.uPlaneStrides[i],
                            static_cast<uint32_t>(format.iWidth / iDivisor),
                            static_cast<uint32_t>(format.iHeight / iDivisor)};
        if (rows.uWidth == 0 || rows.uCount == 0) {
            continue;
        }
        if (!LieWithin(rows, uLength)) {
            return std::nullopt;
        }
        planes[i] = rows.uStride == rows.uWidth ? ByteRows{rows.uOffset, 0, rows.uWidth * rows.uCount, 1} : rows;
    }
    return planes;
}

}  // namespace kro
