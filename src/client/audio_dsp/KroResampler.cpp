/*
 * Converts the rate block by block, computing each output sample as a filter window over the
 * input. m_seam holds the last samples of the previous block followed by the first of this one, so
 * windows can reach across the border. SetRates has to come first, as Resample answers 0 while the
 * bank is empty.
 */
#include "audio_dsp/KroResampler.h"

#include <algorithm>
#include <cstring>

namespace kro {

static_assert(CzubResample::kMinBlock >= ResampleFilterBank::kMaxTaps, "every block must fill the seam");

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
        pOutput[uWritten] = Convolve<ResampleFilterBank::kMinTaps>(pSamples, window.pFilter, iTaps);
    }

    // A full output stops the loop early; the samples not consumed stay counted in uInputCount for
    // the caller to pass again.
    const int32_t iConsumed = std::clamp(iLastTap, 0, iCount);
    uInputCount -= static_cast<uint32_t>(iConsumed);
    // Re-bases the next output's position on the next block. With 49 taps, a ratio of 2 and 160
    // samples, 68 outputs are written and the phase becomes 160 - 136 = 24.
    m_fPhase = fPhase + static_cast<float>(iConsumed) - static_cast<float>(uWritten) * fRatio;
    if (m_fPhase > static_cast<float>(iTaps - 1)) {
        m_fPhase = 0.0F;
    }
    KeepHistory(pInput, iConsumed);
    return uWritten;
}

void CzubResample::KeepHistory(const float* pInput, int32_t iConsumed) {
    const int32_t iTaps = m_bank.Taps();
    // After a short advance the history still lies partly in the seam, so source and target can
    // overlap and need memmove.
    const float* pHistory = iConsumed < iTaps ? m_seam.data() + iConsumed : pInput + iConsumed - iTaps;
    std::memmove(m_seam.data(), pHistory, static_cast<size_t>(iTaps) * sizeof(float));
}

}  // namespace kro
