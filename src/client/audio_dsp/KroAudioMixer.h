#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kro {

/// Sums mono float frames into one, with an automatic gain per input and a soft limiter.
///
/// Gains and peaks carry over from call to call by input position, so one mixer serves one output stream. It never
/// allocates and has no lock: its owner serialises the calls.
class AudioMixer {
public:
    static constexpr uint32_t kMaxInputs = 4;

    static constexpr int32_t kMixed = 0;
    static constexpr int32_t kInvalidArgument = -1;
    static constexpr int32_t kTooManyInputs = -2;

    /// Mixes `uSamples` samples of each input into `pOutput`, which must not be one of them. A null input is silent.
    /// A single input is copied as it is, without the limiter; a single null one gives silence and kInvalidArgument.
    int32_t Mix(const float* const* ppInputs, uint32_t uInputCount, float* pOutput, uint32_t uSamples);

private:
    using Inputs = std::span<const float* const>;

    /// Answers the sum of the smoothed peaks.
    float TrackPeaks(Inputs inputs, uint32_t uSamples);
    void PlanGainRamp(Inputs inputs, float fPeakSum);
    void SumWithLimiter(Inputs inputs, std::span<float> output) const;

    std::array<float, kMaxInputs> m_gains{1.0F};
    std::array<float, kMaxInputs> m_peaks{};
};

}  // namespace kro
