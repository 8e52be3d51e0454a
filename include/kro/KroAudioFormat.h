#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

/// How audio samples are coded.
enum KroAudioRawType : uint32_t {
    KroAudioRawType_Unknown = 0,
    KroAudioRawType_PCM = 1  ///< Linear, little-endian, channels interleaved.
};

/// Describes a block of audio samples, or the format in which a device is opened.
struct KroAudioRawFormat {
    KroAudioRawType eRawType = KroAudioRawType_PCM;
    int32_t iChannels = 0;
    int32_t iSampleRate = 0;  ///< In Hz.
    int32_t iBitsPerSample = 0;
    uint32_t uCSI = 0;           ///< In a block from the library: the id of its contributing source.
    uint8_t bExclusiveMode = 0;  ///< Non-zero opens a microphone for this process alone.
    uint8_t bOpenOption = 0;     ///< Handed to the audio engine before a device is opened.
    uint8_t uFlag = 1;           ///< In a block from the library: the audio engine's flag for that block.
    uint8_t reserved = 0;
};
static_assert(sizeof(KroAudioRawFormat) == 24);
static_assert(offsetof(KroAudioRawFormat, uCSI) == 16 && offsetof(KroAudioRawFormat, uFlag) == 22);

/// The sample rates in Hz (4 to 192 kHz) and the channel counts (1 to 8) that the audio engine takes from a device or a
/// host-fed track; it refuses others.
inline constexpr int32_t kKroMinAudioSampleRate = 4000;
inline constexpr int32_t kKroMaxAudioSampleRate = 192000;
inline constexpr int32_t kKroMaxAudioChannels = 8;

}  // namespace kro
