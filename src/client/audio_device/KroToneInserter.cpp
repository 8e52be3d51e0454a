/*
 * Replaces captured audio with a key's tone, block by block. Begin works out the leading silence
 * in bytes, and Overwrite first uses that up, then fetches mono float samples from the player and
 * writes them in the block's own sample type. Once the player has no more, IsInserting turns false
 * and the owner can begin another key.
 */
#include "audio_device/KroToneInserter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "audio_device/KroTonePlayer.h"

namespace kro {
namespace {

constexpr uint32_t kLeadsPerSecond = 25;

uint64_t FrameBytes(const KroAudioRawFormat& format) {
    return uint64_t{static_cast<uint32_t>(format.iChannels)} * (static_cast<uint32_t>(format.iBitsPerSample) / 8);
}

/// Gives every channel of a frame the same sample.
template <typename Sample>
void WriteFrames(std::span<const float> tone, float fFullScale, int32_t iChannels, uint8_t* pFrames) {
    using Limits = std::numeric_limits<Sample>;
    for (const float fTone : tone) {
        // The clamp matters at full scale: with 8 bits, 1.0 * 128 = 128 becomes 127, while -1.0
        // gives exactly -128.
        const auto sample = static_cast<Sample>(std::clamp<float>(fTone * fFullScale, Limits::lowest(), Limits::max()));
        for (int32_t i = 0; i < iChannels; ++i, pFrames += sizeof(sample)) {
            std::memcpy(pFrames, &sample, sizeof(sample));
        }
    }
}

void WriteTone(std::span<const float> tone, const KroAudioRawFormat& format, uint8_t* pFrames) {
    if (format.iBitsPerSample == 8) {
        WriteFrames<int8_t>(tone, -INT8_MIN, format.iChannels, pFrames);
    } else if (format.iBitsPerSample == 16) {
        WriteFrames<int16_t>(tone, kInt16FullScale, format.iChannels, pFrames);
    } else if (format.iBitsPerSample == 32) {
        WriteFrames<float>(tone, kInt16FullScale, format.iChannels, pFrames);  // Captured floats span the 16-bit range.
    }
}

}  // namespace

void CKroToneInserter::Begin(const KroAudioRawFormat& format) {
    m_bInserting = true;
    // Two 16-bit channels at 48000 Hz make 4 * 48000 / 25 = 7680 bytes, which is four blocks of 10
    // ms.
    m_uLeadBytes = FrameBytes(format) * static_cast<uint32_t>(std::max(format.iSampleRate, 0)) / kLeadsPerSecond;
}

void CKroToneInserter::Overwrite(std::span<uint8_t> block, const KroAudioRawFormat& format, CKroTonePlayer& player) {
    if (m_uLeadBytes > 0) {
        // A block longer than the remaining silence is still silenced whole, and the tone starts
        // with the next one. The minimum keeps the unsigned count from wrapping.
        m_uLeadBytes -= std::min<uint64_t>(m_uLeadBytes, block.size());
        std::ranges::fill(block, uint8_t{0});
        return;
    }
    const auto frames = static_cast<size_t>(block.size() / FrameBytes(format));
    if (m_scratch.Size() < frames && !m_scratch.Allocate(frames)) {
        return;
    }
    const std::span<float> tone(m_scratch.Data(), frames);
    m_bInserting = player.FetchTone(tone, static_cast<uint32_t>(format.iSampleRate));
    if (m_bInserting) {
        WriteTone(tone, format, block.data());
    }
}

}  // namespace kro
