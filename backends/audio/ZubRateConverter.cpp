/*
 * Resamples a stream chunk by chunk, carrying the last input samples and the position of the next
 * output from one call to the next, so that the cuts between chunks leave no seam. Convert
 * redesigns the filters when a rate changes and copies the samples when both rates are equal.
 */
#include "backends/audio/ZubRateConverter.h"

#include <algorithm>
#include <cstring>

namespace zub {
namespace {

int16_t Rounded(float fSample) {
    // Clamping comes before rounding, so the cast stays in range: 32767.5 is cut to 32767. The
    // half is added away from zero because the cast cuts towards it, so -2.6 becomes -3.
    const float fClamped = std::clamp(fSample, float{INT16_MIN}, float{INT16_MAX});
    return static_cast<int16_t>(fClamped + (fClamped < 0.0F ? -0.5F : 0.5F));
}

}  // namespace

void CRateConverter::Convert(std::span<const int16_t> input, uint32_t uFromRate, uint32_t uToRate,
                             std::vector<int16_t>& output) {
    if (m_uFrom != uFromRate || m_uTo != uToRate) {
        SetRates(uFromRate, uToRate);
    }
    if (m_uFrom == m_uTo) {
        output.insert(output.end(), input.begin(), input.end());
        return;
    }
    while (!input.empty()) {
        const size_t uCount = std::min<size_t>(input.size(), kChunk);
        ConvertChunk(input.first(uCount), output);
        input = input.subspan(uCount);
    }
}

void CRateConverter::Restart() {
    std::fill_n(m_window.Data(), m_window.Size(), 0.0F);
    m_iNext = 0;
}

void CRateConverter::SetRates(uint32_t uFromRate, uint32_t uToRate) {
    m_uFrom = uFromRate;
    m_uTo = uToRate;
    m_window = {};
    // If this fails, the window stays empty and ConvertChunk puts out zeros in the right number.
    // The rates are kept, so Convert does not try again until they change.
    if (m_uFrom != m_uTo && m_bank.Design(static_cast<int32_t>(m_uFrom), static_cast<int32_t>(m_uTo),
                                          kro::ResampleFilterBank::Length::Scaled)) {
        m_window.Allocate(static_cast<size_t>(m_bank.Taps()) + kChunk);
    }
    m_iNext = 0;
}

void CRateConverter::ConvertChunk(std::span<const int16_t> chunk, std::vector<int16_t>& output) {
    const int32_t iTaps = m_bank.Taps();
    float* const pWindow = m_window.Data();
    if (pWindow) {
        std::copy(chunk.begin(), chunk.end(), pWindow + iTaps);
    }
    // An output at time t, counted in input samples, reaches t + Taps() / 2. It is made once the sample at t has come,
    // so it is the output at t - Taps() / 2, and its window ends on that sample.
    const int64_t iEnd = static_cast<int64_t>(chunk.size()) * m_uTo;
    const int32_t iDelay = iTaps / 2;
    for (; m_iNext < iEnd; m_iNext += m_uFrom) {
        if (!pWindow) {
            output.push_back(0);
            continue;
        }
        const auto iWhole = static_cast<int32_t>(m_iNext / m_uTo);
        const float fFraction = static_cast<float>(m_iNext % m_uTo) / static_cast<float>(m_uTo);
        const kro::ResampleFilterBank::Window window = m_bank.Locate(iTaps + iWhole - iDelay, fFraction);
        output.push_back(Rounded(kro::Convolve(pWindow + window.iStart, window.pFilter, iTaps)));
    }
    // What lies beyond the chunk carries over. From 44100 to 48000, 256 samples end at 12288000;
    // 279 steps of 44100 reach 12303900, so the next chunk starts at 15900.
    m_iNext -= iEnd;
    if (pWindow) {
        // The ranges overlap when the chunk is shorter than the filter, hence memmove.
        std::memmove(pWindow, pWindow + chunk.size(), static_cast<size_t>(iTaps) * sizeof(float));
    }
}

}  // namespace zub
