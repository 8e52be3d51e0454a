#pragma once

#include <array>
#include <cstdint>

#include "dsp/KroResampleFilterBank.h"

namespace kro {

/// Converts a mono float stream from one sample rate to another. It keeps history and phase from call to call, so
/// blocks join without a seam. No lock: its owner serialises the calls.
class CzubResample {
public:
    static constexpr uint32_t kMinBlock = 64;

    /// Designs the filters for two positive rates and starts a new stream. This is the only call that allocates;
    /// without memory Resample produces nothing.
    void SetRates(int32_t iInputRate, int32_t iOutputRate);

    /// Answers the number of samples written. `uInputCount` becomes the number of samples at the end of the block
    /// that were not consumed and must lead the next block: 0 unless the output was full. A block shorter than
    /// kMinBlock changes nothing.
    uint32_t Resample(const float* pInput, uint32_t& uInputCount, float* pOutput, uint32_t uCapacity);

private:
    void KeepHistory(const float* pInput, int32_t iConsumed);

    ResampleFilterBank m_bank;
    /// One filter length of history, followed by as much of the current block, so that a window which spans both
    /// is contiguous like any other.
    std::array<float, size_t{2} * ResampleFilterBank::kMaxTaps> m_seam{};
    /// How far the next output lies before the start of the next block, in input samples.
    float m_fPhase = 0.0F;
};

}  // namespace kro
