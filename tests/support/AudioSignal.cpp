#include "support/AudioSignal.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace kro::test {
namespace {

double PhaseOf(size_t uIndex, double dHertz, uint32_t uRate) {
    return 2 * std::numbers::pi * dHertz * static_cast<double>(uIndex) / uRate;
}

}  // namespace

Samples Sine(double dHertz, uint32_t uRate, size_t uCount, int16_t iAmplitude) {
    Samples samples(uCount);
    for (size_t i = 0; i < uCount; ++i) {
        samples[i] = static_cast<int16_t>(std::round(iAmplitude * std::sin(PhaseOf(i, dHertz, uRate))));
    }
    return samples;
}

double AmplitudeAt(std::span<const int16_t> samples, double dHertz, uint32_t uRate) {
    std::complex<double> sum;
    for (size_t i = 0; i < samples.size(); ++i) {
        sum += static_cast<double>(samples[i]) * std::polar(1.0, PhaseOf(i, dHertz, uRate));
    }
    return samples.empty() ? 0 : 2 * std::abs(sum) / static_cast<double>(samples.size());
}

int32_t Peak(std::span<const int16_t> samples) {
    return MaxDifference(samples, Samples(samples.size()));
}

int32_t MaxDifference(std::span<const int16_t> first, std::span<const int16_t> second) {
    if (first.size() != second.size()) {
        return INT32_MAX;
    }
    int32_t iMax = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        iMax = std::max(iMax, std::abs(first[i] - second[i]));
    }
    return iMax;
}

}  // namespace kro::test
