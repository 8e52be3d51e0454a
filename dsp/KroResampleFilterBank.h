#pragma once

#include <cstdint>

#include "dsp/KroSampleBuffer.h"

namespace kro {

/// The polyphase bank of Kaiser-windowed sinc filters for one pair of sample rates. No lock.
class ResampleFilterBank {
public:
    /// A fixed filter has this many taps, or one more for a whole ratio, whose outputs fall on input samples.
    static constexpr int32_t kMinTaps = 48;
    static constexpr int32_t kMaxTaps = kMinTaps + 1;
    /// A scaled filter has at most this many taps, or one more.
    static constexpr int32_t kMaxScaledTaps = 16 * kMinTaps;
    /// The taps of a filter are a multiple of this, or one more.
    static constexpr int32_t kTapStride = 16;
    static constexpr int32_t kMaxPhases = 640;
    /// The most coefficients that a bank holds, which limits the phases of a long filter.
    static constexpr int32_t kMaxCoefficients = 1 << 16;

    /// How long the filters are.
    enum class Length {
        /// kMinTaps or kMaxTaps: each output costs the same whatever the rates, but on the way down the slope of the
        /// filter widens with the ratio, and a band of the lower rate's top is lost and folded.
        Fixed,
        /// On the way down, longer in proportion to the ratio, so that the slope is as narrow against the lower rate
        /// as it is near a ratio of 1. Up to kMaxScaledTaps, past a ratio of 16.
        Scaled,
    };

    /// What one output sample is made of.
    struct Window {
        int32_t iStart;        ///< The input index that meets the first coefficient.
        const float* pFilter;  ///< Taps() coefficients.
    };

    /// Both rates are positive. Without memory the bank is left empty and the answer is false.
    bool Design(int32_t iInputRate, int32_t iOutputRate, Length eLength = Length::Fixed);

    bool IsEmpty() const { return m_filters.Size() == 0; }
    /// Input samples per output sample.
    float Ratio() const { return m_fRatio; }
    int32_t Taps() const { return m_iOrder + 1; }

    /// The window of the output that lies at `fPosition`, counted in input samples.
    Window Locate(float fPosition) const {
        // Rounds down without a library call, which would cost as much as the filter.
        auto iWhole = static_cast<int32_t>(fPosition);
        iWhole -= static_cast<float>(iWhole) > fPosition ? 1 : 0;
        return Locate(iWhole, fPosition - static_cast<float>(iWhole));
    }

    /// The same for the position `iWhole + fFraction`, where the fraction is at least 0 and less than 1.
    Window Locate(int32_t iWhole, float fFraction) const {
        // An odd order has its centre between two taps. An even one belongs to a whole ratio: there is no fraction.
        const float fDelay = m_iOrder % 2 != 0 ? fFraction - 0.5F : 0.0F;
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

/// The output of a window: the sum of the products of `iTaps` samples, from the window's start, and the coefficients
/// of its filter. Independent sums let the compiler use vector instructions without reordering any addition itself.
/// `kBody`, unless it is 0, is the taps rounded down to a whole stride, known ahead so that the loop unrolls: for a
/// fixed bank, kMinTaps.
template <int32_t kBody = 0>
inline float Convolve(const float* pSamples, const float* pFilter, int32_t iTaps) {
    constexpr int32_t kLanes = 4;
    static_assert(ResampleFilterBank::kTapStride == 4 * kLanes);
    static_assert(kBody % ResampleFilterBank::kTapStride == 0);

    const int32_t iBody = kBody != 0 ? kBody : iTaps - iTaps % ResampleFilterBank::kTapStride;
    float sums[kLanes] = {};
    for (int32_t base = 0; base < iBody; base += ResampleFilterBank::kTapStride) {
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            const auto term = [&](int32_t group) {
                const int32_t tap = base + group * kLanes + lane;
                return pSamples[tap] * pFilter[tap];
            };
            sums[lane] += (term(0) + term(1)) + (term(2) + term(3));
        }
    }
    const float sum = (sums[0] + sums[2]) + (sums[1] + sums[3]);
    return iTaps > iBody ? sum + pSamples[iBody] * pFilter[iBody] : sum;
}

}  // namespace kro
