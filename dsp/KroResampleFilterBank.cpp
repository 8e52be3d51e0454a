#include "dsp/KroResampleFilterBank.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

namespace kro {
namespace {

constexpr double kPi = 3.14159265;
constexpr float kKaiserBeta = 6.608F;

/// The modified Bessel function of order 0, from ten terms of its series.
constexpr float BesselI0(float x) {
    constexpr int kTerms = 10;
    float sum = 1.0F;
    float power = 1.0F;
    float inverseFactorial = 1.0F;
    for (int k = 1; k <= kTerms; ++k) {
        power *= x / 2.0F;
        inverseFactorial /= static_cast<float>(k);
        const float term = power * inverseFactorial;
        sum += term * term;
    }
    return sum;
}

/// The windowed sinc at `t`, which runs from 0 to 1 over the filter.
float Coefficient(float t, float fOrder, float fCutoff) {
    constexpr float kWindowPeak = BesselI0(kKaiserBeta);
    constexpr float kCentreTolerance = 1e-9F;
    const float u = t - 0.5F;
    if (std::fabs(u) < kCentreTolerance) {
        return fCutoff;
    }
    const float edge = 1.0F - 2.0F * t;
    const float window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0F, 1.0F - edge * edge))) / kWindowPeak;
    const float sine = std::sin(fOrder * (fCutoff * static_cast<float>(kPi)) * u);
    return static_cast<float>(double{window} * double{sine} / (double{fOrder} * kPi * double{u}));
}

void DesignFilter(std::span<float> filter, float fDelay, float fCutoff) {
    const auto fOrder = static_cast<float>(filter.size() - 1);
    float sum = 0.0F;
    for (size_t i = 0; i < filter.size(); ++i) {
        filter[i] = Coefficient(std::clamp((static_cast<float>(i) - fDelay) / fOrder, 0.0F, 1.0F), fOrder, fCutoff);
        sum += filter[i];
    }
    if (sum > 0.0F) {  // Unit gain at 0 Hz in every phase, or a constant input would ripple.
        for (float& coefficient : filter) {
            coefficient /= sum;
        }
    }
}

/// The taps of a scaled filter: kMinTaps times the ratio, rounded up to a whole stride.
int32_t ScaledTaps(int32_t iInputRate, int32_t iOutputRate) {
    constexpr int64_t kStrides = ResampleFilterBank::kMinTaps / ResampleFilterBank::kTapStride;
    constexpr int64_t kMaxStrides = ResampleFilterBank::kMaxScaledTaps / ResampleFilterBank::kTapStride;
    const int64_t iStrides = (kStrides * iInputRate + iOutputRate - 1) / iOutputRate;
    return static_cast<int32_t>(std::clamp(iStrides, kStrides, kMaxStrides)) * ResampleFilterBank::kTapStride;
}

}  // namespace

bool ResampleFilterBank::Design(int32_t iInputRate, int32_t iOutputRate, Length eLength) {
    m_fRatio = static_cast<float>(static_cast<double>(iInputRate) / iOutputRate);
    const int32_t iTaps = eLength == Length::Scaled ? ScaledTaps(iInputRate, iOutputRate) : kMinTaps;
    m_iOrder = iTaps + (iInputRate % iOutputRate == 0 ? 1 : 0) - 1;
    // Long filters take fewer phases, which keeps the bank within bounds; it never binds on a fixed one.
    static_assert(kMaxCoefficients / (2 * kMaxTaps) >= kMaxPhases);
    m_iPhases =
        std::min({iOutputRate / std::gcd(iInputRate, iOutputRate), kMaxPhases, kMaxCoefficients / (2 * Taps())});

    const int32_t iFilters = 2 * m_iPhases + 1;
    const auto taps = static_cast<size_t>(Taps());
    if (!m_filters.Allocate(static_cast<size_t>(iFilters) * taps)) {
        return false;
    }
    const float fCutoff = std::min(1.0F, 1.0F / m_fRatio);
    for (int32_t j = 0; j < iFilters; ++j) {
        const float fDelay = static_cast<float>(j - m_iPhases) / static_cast<float>(2 * m_iPhases);
        DesignFilter({m_filters.Data() + j * Taps(), taps}, fDelay, fCutoff);
    }
    return true;
}

}  // namespace kro
