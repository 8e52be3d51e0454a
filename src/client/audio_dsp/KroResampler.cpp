#include "audio_dsp/KroResampler.h"

#include <algorithm>
#include <cstring>

namespace kro {
namespace {

static_assert(CzubResample::kMinBlock >= ResampleFilterBank::kMaxTaps, "every block must fill the seam");

/// Independent sums let the compiler use vector instructions without reordering any addition itself.
float Convolve(const float* pSamples, const float* pFilter, int32_t iTaps) {
    constexpr int32_t kLanes = 4;
    constexpr int32_t kStride = 4 * kLanes;
    constexpr int32_t kBody = ResampleFilterBank::kMinTaps;
    static_assert(kBody % kStride == 0);

    float sums[kLanes] = {};
    for (int32_t base = 0; base < kBody; base += kStride) {
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            const auto term = [&](int32_t group) {
                const int32_t tap = base + group * kLanes + lane;
                return pSamples[tap] * pFilter[tap];
            };
            sums[lane] += (term(0) + term(1)) + (term(2) + term(3));
        }
    }
    const float sum = (sums[0] + sums[2]) + (sums[1] + sums[3]);
    return iTaps > kBody ? sum + pSamples[kBody] * pFilter[kBody] : sum;
}

}  // namespace

void CzubResample::SetRates(int32_t iInputRate, int32_t iOutputRate) {
    m_bank.Design(iInputRate, iOutputRate);
    m_seam.fill(0.0F);
    m_fPhase = 0.0F;
}

uint32_t CzubResample::Resample(const float* pInput, uint32_t& uInputCount, float* pOutput, uint32_t uCapacity) {
    if (uInputCount < kMinBlock || uCapacity == 0 || m_bank.IsEmpty()) {
        return 0;
    }
    const auto iCount = static_cast<int32_t>(uInputCount);
    const int32_t iTaps = m_bank.Taps();
    const float fRatio = m_bank.Ratio();
    const float fPhase = m_fPhase;
    float* const pSeamBlock = m_seam.data() + iTaps;
    std::copy_n(pInput, iTaps, pSeamBlock);

    uint32_t uWritten = 0;
    int32_t iLastTap = 0;
    for (; uWritten < uCapacity; ++uWritten) {
        const ResampleFilterBank::Window window = m_bank.Locate(static_cast<float>(uWritten) * fRatio - fPhase);
        iLastTap = window.iStart + iTaps - 1;
        if (iLastTap >= iCount) {
            break;
        }
        // In a block of millions of samples the phase is too coarse to be trusted with the history's bounds.
        const float* pSamples =
            window.iStart < 0 ? pSeamBlock + std::max(window.iStart, -iTaps) : pInput + window.iStart;
        pOutput[uWritten] = Convolve(pSamples, window.pFilter, iTaps);
    }

    const int32_t iConsumed = std::clamp(iLastTap, 0, iCount);
    uInputCount -= static_cast<uint32_t>(iConsumed);
    m_fPhase = fPhase + static_cast<float>(iConsumed) - static_cast<float>(uWritten) * fRatio;
    if (m_fPhase > static_cast<float>(iTaps - 1)) {
        m_fPhase = 0.0F;
    }
    KeepHistory(pInput, iConsumed);
    return uWritten;
}

void CzubResample::KeepHistory(const float* pInput, int32_t iConsumed) {
    const int32_t iTaps = m_bank.Taps();
    const float* pHistory = iConsumed < iTaps ? m_seam.data() + iConsumed : pInput + iConsumed - iTaps;
    std::memmove(m_seam.data(), pHistory, static_cast<size_t>(iTaps) * sizeof(float));
}

}  // namespace kro
