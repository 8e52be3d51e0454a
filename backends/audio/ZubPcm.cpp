/*
 * Translates between the 16-bit mono samples used inside and the interleaved frames of a client's
 * format, and does the arithmetic on those samples: gain, mixing and level. WriteFrames and
 * ReadFrames pick the sample type once per block and then go through Encode or Decode for each
 * sample. They do not check the format, so it must have passed IsUsableFormat before.
 */
#include "backends/audio/ZubPcm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zub {
namespace {

constexpr float kFullScale = 32768.0f;
// A mean square, so that HasVoice can compare without taking a root.
constexpr uint32_t kVoiceMeanSquare = 100 * 100;  // About -50 dB.

int16_t Saturate(int32_t iValue) {
    return static_cast<int16_t>(std::clamp<int32_t>(iValue, INT16_MIN, INT16_MAX));
}

// The three sample types, each to and from 16 bits.
void Encode(int16_t iSample, uint8_t& out) {
    // Samples of 8 bits are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128 and
    // 32767 becomes 255.
    out = static_cast<uint8_t>((iSample >> 8) + 128);
}
void Encode(int16_t iSample, int16_t& out) {
    out = iSample;
}
void Encode(int16_t iSample, float& out) {
    out = static_cast<float>(iSample) / kFullScale;
}
int32_t Decode(uint8_t uSample) {
    // The low byte is gone for good: 32767 written as 255 comes back as 32512.
    return (uSample - 128) * 256;
}
int32_t Decode(int16_t iSample) {
    return iSample;
}
int32_t Decode(float fSample) {
    // NaN is caught first, since clamp would let it through and its conversion to an integer is
    // undefined. 1.0 gives 32768, one too many for 16 bits, which Saturate makes 32767.
    return std::isnan(fSample) ? 0 : Saturate(static_cast<int32_t>(std::clamp(fSample, -1.0f, 1.0f) * kFullScale));
}

/// Calls the function with a value of the format's sample type.
template <class Function>
void WithSampleType(const EngineAudioFormat& format, Function function) {
    // The value passed only carries the type. All sizes other than 8 and 16 are taken as float, so
    // the 32 bits that IsUsableFormat allows are floating point, not integers.
    switch (format.wBitsPerSample) {
        case 8:
            return function(uint8_t{});
        case 16:
            return function(int16_t{});
        default:
            return function(float{});
    }
}

bool IsNative(const EngineAudioFormat& format) {
    return format.nChannels == 1 && format.wBitsPerSample == 16;
}

}  // namespace

bool IsUsableFormat(const EngineAudioFormat& format) {
    const uint16_t wBits = format.wBitsPerSample;
    return format.nSamplesPerSec >= kMinSampleRate && format.nSamplesPerSec <= kMaxSampleRate &&
           format.nChannels >= 1 && format.nChannels <= kMaxChannels && (wBits == 8 || wBits == 16 || wBits == 32);
}

// The buffer needs room for the number of samples times the channels times the sample's size. Each
// sample is repeated in every channel; memcpy is used because the bytes need not be aligned for
// the type.
void WriteFrames(std::span<const int16_t> samples, const EngineAudioFormat& format, uint8_t* pFrames) {
    if (IsNative(format)) {
        std::memcpy(pFrames, samples.data(), samples.size_bytes());
        return;
    }
    WithSampleType(format, [&](auto value) {
        for (const int16_t iSample : samples) {
            Encode(iSample, value);
            for (uint16_t channel = 0; channel < format.nChannels; ++channel, pFrames += sizeof(value)) {
                std::memcpy(pFrames, &value, sizeof(value));
            }
        }
    });
}

void ReadFrames(const uint8_t* pFrames, const EngineAudioFormat& format, std::span<int16_t> samples) {
    if (IsNative(format)) {
        std::memcpy(samples.data(), pFrames, samples.size_bytes());
        return;
    }
    WithSampleType(format, [&](auto value) {
        for (int16_t& iSample : samples) {
            int32_t iSum = 0;
            for (uint16_t channel = 0; channel < format.nChannels; ++channel, pFrames += sizeof(value)) {
                std::memcpy(&value, pFrames, sizeof(value));
                iSum += Decode(value);
            }
            // The channels are averaged, so the result fits 16 bits again: 1000 and 2001 give
            // 1500.
            iSample = static_cast<int16_t>(iSum / format.nChannels);
        }
    });
}

void ApplyGain(std::span<int16_t> samples, float fGain) {
    // Gain only ever lowers the level; 1 or more leaves the samples as they are, so nothing
    // overflows.
    if (fGain >= 1.0f) {
        return;
    }
    for (int16_t& iSample : samples) {
        iSample = static_cast<int16_t>(static_cast<float>(iSample) * fGain);
    }
}

void MixInto(std::span<int16_t> mix, std::span<const int16_t> samples) {
    const size_t count = std::min(mix.size(), samples.size());
    for (size_t i = 0; i < count; ++i) {
        // The sum is formed as an int and then limited: 30000 + 10000 gives 32767 instead of
        // wrapping to a negative value.
        mix[i] = Saturate(mix[i] + samples[i]);
    }
}

void CLevelMeter::Measure(std::span<const int16_t> samples) {
    uint64_t uSum = 0;
    for (const int16_t iSample : samples) {
        // The largest square, of -32768, is 2^30 and fits an int; the sum needs 64 bits.
        uSum += static_cast<uint32_t>(iSample * iSample);
    }
    // An empty block divides by 1 and counts as silence.
    m_uMeanSquare.store(static_cast<uint32_t>(uSum / std::max<size_t>(samples.size(), 1)), std::memory_order_relaxed);
}

uint32_t CLevelMeter::Rms() const {
    return static_cast<uint32_t>(std::sqrt(static_cast<double>(MeanSquare())));
}

float CLevelMeter::Decibels() const {
    // Read once, so that the test for zero and the logarithm see the same value even if Measure
    // stores a new one in between. Zero has no logarithm; a mean square of 2^30 is 0 dB.
    const uint32_t uMeanSquare = MeanSquare();
    return uMeanSquare == 0 ? kZubSilenceDb
                            : 10.0f * std::log10(static_cast<float>(uMeanSquare) / (kFullScale * kFullScale));
}

bool CLevelMeter::HasVoice() const {
    return MeanSquare() >= kVoiceMeanSquare;
}

ZubResult Gain::SetVolume(uint32_t uNewVolume) {
    // A refused volume leaves the old one in force.
    if (uNewVolume > kZubMaxVolume) {
        return ZUB_E_INVALID_PARAMETER;
    }
    uVolume = uNewVolume;
    return ZUB_OK;
}

}  // namespace zub
