// Arithmetic on blocks of mono 16-bit samples, the one form in which audio moves through the engine.
#pragma once

#include <array>
#include <atomic>
#include <span>

#include "kro/KroAudioFormat.h"
#include "platform/audio/ZubTypes.h"

namespace zub {

inline constexpr uint32_t kBlocksPerSecond = 100;
inline constexpr auto kMinSampleRate = static_cast<uint32_t>(kro::kKroMinAudioSampleRate);
inline constexpr auto kMaxSampleRate = static_cast<uint32_t>(kro::kKroMaxAudioSampleRate);
inline constexpr auto kMaxChannels = static_cast<uint16_t>(kro::kKroMaxAudioChannels);

/// Room for 10 ms at any usable rate.
using BlockBuffer = std::array<int16_t, kMaxSampleRate / kBlocksPerSecond>;

inline std::span<int16_t> BlockAt(BlockBuffer& buffer, uint32_t uRate) {
    return {buffer.data(), uRate / kBlocksPerSecond};
}

/// Whether the rate and channels are in range and the width is 8, 16 or 32 bits. The derived fields are not trusted.
bool IsUsableFormat(const EngineAudioFormat& format);

inline size_t FrameBytes(const EngineAudioFormat& format) {
    return size_t{format.nChannels} * (format.wBitsPerSample / 8u);
}

/// Writes each sample to every channel of its frame. The format is usable; pFrames need not be aligned.
void WriteFrames(std::span<const int16_t> samples, const EngineAudioFormat& format, uint8_t* pFrames);
/// Fills the samples with the average of each frame's channels.
void ReadFrames(const uint8_t* pFrames, const EngineAudioFormat& format, std::span<int16_t> samples);

/// fGain is 0 to 1.
void ApplyGain(std::span<int16_t> samples, float fGain);
/// Adds with saturation, as far as both reach.
void MixInto(std::span<int16_t> mix, std::span<const int16_t> samples);

/// The loudness of the block measured last. Any thread.
class CLevelMeter {
public:
    void Measure(std::span<const int16_t> samples);
    void Reset() { m_uMeanSquare = 0; }

    uint32_t MeanSquare() const { return m_uMeanSquare; }
    uint32_t Rms() const;
    float Decibels() const;
    bool HasVoice() const;

private:
    std::atomic<uint32_t> m_uMeanSquare = 0;
};

/// A volume with its mute. Any thread.
struct Gain {
    ZubResult SetVolume(uint32_t uNewVolume);
    float Factor() const { return bMuted ? 0.0f : static_cast<float>(uVolume) / static_cast<float>(kZubMaxVolume); }

    std::atomic<uint32_t> uVolume = kZubMaxVolume;
    std::atomic<bool> bMuted = false;
};

}  // namespace zub
