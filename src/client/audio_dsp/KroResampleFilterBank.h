#pragma once

#include <cstdint>

#include "audio_dsp/KroSampleBuffer.h"

namespace kro {

/// The polyphase bank of Kaiser-windowed sinc filters for one pair of sample rates. No lock.
class ResampleFilterBank {
public:
    /// A filter has this many taps, or one more for a whole ratio, whose outputs fall on input samples.
    static constexpr int32_t kMinTaps = 48;
    static constexpr int32_t kMaxTaps = kMinTaps + 1;
    static constexpr int32_t kMaxPhases = 640;

    /// What one output sample is made of.
    struct Window {
        int32_t iStart;        ///< The input index that meets the first coefficient.
        const float* pFilter;  ///< Taps() coefficients.
    };

    /// Both rates are positive. Without memory the bank is left empty and the answer is false.
    bool Design(int32_t iInputRate, int32_t iOutputRate);

    bool IsEmpty() const { return m_filters.Size() == 0; }
    /// Input samples per output sample.
    float Ratio() const { return m_fRatio; }
    int32_t Taps() const { return m_iOrder + 1; }

    /// The window of the output that lies at `fPosition`, counted in input samples.
    Window Locate(float fPosition) const {
        // Rounds down without a library call, which would cost as much as the filter.
        auto iWhole = static_cast<int32_t>(fPosition);
        iWhole -= static_cast<float>(iWhole) > fPosition ? 1 : 0;

        // An odd order has its centre between two taps. An even one belongs to a whole ratio: there is no fraction.
        const float fDelay = m_iOrder % 2 != 0 ? fPosition - static_cast<float>(iWhole) - 0.5F : 0.0F;
        const auto fPhases = static_cast<float>(m_iPhases);
        // The sum is never negative, so adding a half and truncating rounds it to the nearest phase.
        // NOLINTNEXTLINE(bugprone-incorrect-roundings)
        const auto iFilter = static_cast<int32_t>(2.0F * fDelay * fPhases + fPhases + 0.5F);
        return {iWhole - m_iOrder / 2, m_filters.Data() + iFilter * Taps()};
    }

private:
    float m_fRatio = 1.0F;
    int32_t m_iOrder = kMinTaps - 1;
    int32_t m_iPhases = 0;
    /// 2 * m_iPhases + 1 filters, with delays from -1/2 to +1/2 sample.
    SampleBuffer m_filters;
};

}  // namespace kro
