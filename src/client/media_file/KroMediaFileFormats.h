// The sizes, names and layouts of media files. Tools outside the library rely on them to the byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kro/KroAudioFormat.h"
#include "kro/KroMediaFormat.h"
#include "kro/KroVideoFormat.h"

namespace kro {

inline constexpr uint32_t kAudioChunkMs = 10;

constexpr bool IsRawPicture(KroMediaFormatType eType) {
    return eType == KroMediaFormatType_VideoRaw || eType == KroMediaFormatType_VideoRawEx;
}

constexpr bool IsVideo(KroMediaFormatType eType) {
    return IsRawPicture(eType) || eType == KroMediaFormatType_VideoEncoded;
}

/// The bytes of one frame; 0 for a layout that files cannot hold, a negative side or a size beyond int32_t.
uint32_t GetRawFrameSize(const KroVideoRawFormat& format);

/// Where a chunk may end: the renderer pulls any bytes, the capturer hands an inputter whole frames of every channel.
enum class ChunkEnd { AnyByte, WholeFrame };

/// The bytes of one sample of every channel; 0 for a negative field.
uint32_t AudioFrameBytes(const KroAudioRawFormat& format);

/// What every byte of a silent sample is: 8-bit samples are unsigned, wider ones signed.
uint8_t SilentByte(const KroAudioRawFormat& format);

/// The bytes of one chunk; nothing for a negative field, more bytes a second than int32_t holds, or an empty chunk,
/// which would never reach the end of a file.
std::optional<uint32_t> GetAudioChunkSize(const KroAudioRawFormat& format, ChunkEnd eEnd);

/// Truncates a time that is not negative; one beyond uint32_t becomes its largest value.
uint32_t WholeMilliseconds(float fMilliseconds);

bool IsWavPath(std::string_view path);

/// The file that takes the target's pictures of one size.
std::string SizedFileName(std::string_view target, int32_t iWidth, int32_t iHeight);

/// Equally long runs of bytes at a constant distance.
struct ByteRows {
    uint32_t uOffset = 0;
    uint32_t uStride = 0;
    uint32_t uWidth = 0;
    uint32_t uCount = 0;
};

/// What a file keeps of a block of media, in order. Unused entries have no rows.
using FilePieces = std::array<ByteRows, 3>;

constexpr FilePieces WholeBlock(uint32_t uLength) {
    return {ByteRows{0, uLength, uLength, 1}};
}

/// The planes of an I420 picture without their padding; nothing unless all of them lie within uLength bytes.
std::optional<FilePieces> FindI420Planes(const KroVideoRawFormatEx& format, uint32_t uLength);

}  // namespace kro
