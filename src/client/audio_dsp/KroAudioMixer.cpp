#include "audio_dsp/KroAudioMixer.h"

#include <algorithm>
#include <cmath>

namespace kro {
namespace {

/// Straight up to the knee, then a curve that leaves it with slope 1 and arrives at full scale with slope 0.
float SoftLimit(float sample) {
    constexpr float kKnee = 0.75F;
    constexpr float kSaturation = 1.25F;
    const float magnitude = std::fabs(sample);
    if (magnitude <= kKnee) {
        return sample;
    }
    const float excess = magnitude - kKnee;
    return std::copysign(magnitude > kSaturation ? 1.0F : kKnee + excess / (4.0F * excess * excess + 1.0F), sample);
}

/// Every second sample is enough to steer a gain, at half the cost.
float PeakOfEvenSamples(const float* pSamples, uint32_t uSamples) {
    float peak = 0.0F;
    for (size_t i = 0; i < uSamples; i += 2) {
        peak = std::max(peak, std::fabs(pSamples[i]));
    }
    return std::isinf(peak) ? 1.0F : peak;  // An infinite peak would never decay, and would mute every input.
}

}  // namespace

int32_t AudioMixer::Mix(const float* const* ppInputs, uint32_t uInputCount, float* pOutput, uint32_t uSamples) {
    if (!ppInputs || !pOutput) {
        return kInvalidArgument;
    }
    if (uInputCount > kMaxInputs) {
        return kTooManyInputs;
    }
    if (uInputCount == 1) {
        if (!ppInputs[0]) {
            std::fill_n(pOutput, uSamples, 0.0F);
            return kInvalidArgument;
        }
        m_gains[0] = 1.0F;
        std::copy_n(ppInputs[0], uSamples, pOutput);
        return kMixed;
    }

    const Inputs inputs(ppInputs, uInputCount);
    const float fPeakSum = TrackPeaks(inputs, uSamples);
    if (uSamples > 1) {  // A frame of one sample has no room for a ramp and keeps the old gains.
        PlanGainRamp(inputs, fPeakSum);
    }
    SumWithLimiter(inputs, {pOutput, uSamples});
    return kMixed;
}

float AudioMixer::TrackPeaks(Inputs inputs, uint32_t uSamples) {
    constexpr float kOldWeight = 0.75F;
    constexpr float kNewWeight = 0.25F;
    float sum = 0.0F;
    for (size_t i = 0; i < inputs.size(); ++i) {
        float& smoothed = m_peaks[i];
        if (inputs[i]) {
            const float peak = PeakOfEvenSamples(inputs[i], uSamples);
            smoothed = smoothed > peak ? kOldWeight * smoothed + kNewWeight * peak : peak;
        } else {
            smoothed = 0.0F;
        }
        sum += smoothed;
    }
    return sum;
}

// The ramp is one sample long, so the frame's first sample already has the target gain.
void AudioMixer::PlanGainRamp(Inputs inputs, float fPeakSum) {
    for (size_t i = 0; i < inputs.size(); ++i) {
        m_gains[i] = fPeakSum > 1.0F ? m_peaks[i] / fPeakSum : 1.0F;
    }
}

void AudioMixer::SumWithLimiter(Inputs inputs, std::span<float> output) const {
    std::fill(output.begin(), output.end(), 0.0F);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (const float* pInput = inputs[i]) {
            const float gain = m_gains[i];
            for (size_t s = 0; s < output.size(); ++s) {
                output[s] += gain * pInput[s];
            }
        }
    }
    std::transform(output.begin(), output.end(), output.begin(), SoftLimit);
}

}  // namespace kro
