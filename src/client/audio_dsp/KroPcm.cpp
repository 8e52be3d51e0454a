/*
 * Measures levels and converts samples between 16-bit integers and floats. Both meters take ten
 * times the logarithm of the mean square over the squared reference, which equals the RMS level
 * without a square root. CalcBlockLevelDb picks the meter by sample width and supplies the
 * matching full scale.
 */
#include "audio_dsp/KroPcm.h"

#include <algorithm>
#include <cmath>

namespace kro {

float CalcLevelDb(const float* pSamples, int32_t iCount, float fReference) {
    constexpr float kMinReference = 1e-10F;
    constexpr double kSilenceRatio = 100000.0;
    if (iCount <= 0 || fReference < kMinReference) {
        return kSilenceDb;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < iCount; ++i) {
        const double sample = pSamples[i];
        sum += sample * sample;
    }
    const double meanSquare = sum / iCount;
    const double reference = fReference;
    // With a reference of 1 the limit lies at -50 dB. A NaN fails the comparison and so counts as
    // silence.
    if (meanSquare > reference / kSilenceRatio) {
        return static_cast<float>(10.0 * std::log10(meanSquare / (reference * reference)));
    }
    return kSilenceDb;
}

float CalcLevelDb(const int16_t* pSamples, uint32_t uCount, int32_t iReference) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < uCount; ++i) {
        // A square is at most 2^30, so even 2^32 samples cannot overflow the sum.
        sum += int64_t{pSamples[i]} * pSamples[i];
    }
    // A zero sum also covers an empty block, which keeps the division below from a zero count.
    if (sum == 0 || iReference < 1) {
        return kSilenceDb;
    }
    const auto fReference = static_cast<float>(iReference);
    return 10.0F * std::log10(static_cast<float>(sum) / (static_cast<float>(uCount) * fReference * fReference));
}

std::optional<float> CalcBlockLevelDb(const void* pData, uint32_t uBytes, int32_t iBitsPerSample) {
    if (iBitsPerSample == 16) {
        return CalcLevelDb(static_cast<const int16_t*>(pData), uBytes / 2, kInt16FullScale);
    }
    if (iBitsPerSample == 32) {
        return CalcLevelDb(static_cast<const float*>(pData), static_cast<int32_t>(uBytes / 4), kFloatFullScale);
    }
    return std::nullopt;
}

void Int16ToFloat(const int16_t* pSource, float* pDestination, int32_t iCount) {
    constexpr float kScale = 1.0F / kInt16FullScale;
    for (int32_t i = 0; i < iCount; ++i) {
        pDestination[i] = static_cast<float>(pSource[i]) * kScale;
    }
}

void FloatToInt16(float* pSource, int16_t* pDestination, int32_t iCount) {
    for (int32_t i = 0; i < iCount; ++i) {
        // Clamping comes first because converting an out-of-range float to an integer is
        // undefined.
        pSource[i] = std::isnan(pSource[i]) ? 0.0F : std::clamp(pSource[i], -1.0F, 1.0F);
        pDestination[i] = static_cast<int16_t>(static_cast<double>(pSource[i]) * INT16_MAX);
    }
}

}  // namespace kro
