/*
 * Makes sines and measures how strongly one frequency is present in a signal, by summing the
 * samples against a rotating unit vector of that frequency.
 */
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace kro::test {

inline double Angle(double hertz, double rate, size_t index) {
    return 2.0 * std::numbers::pi * hertz * static_cast<double>(index) / rate;
}

inline std::vector<float> Sine(double hertz, double rate, size_t count, double amplitude) {
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(amplitude * std::sin(Angle(hertz, rate, i)));
    }
    return samples;
}

/// The amplitude of one frequency in a signal.
template <class Samples>
double AmplitudeAt(const Samples& samples, double hertz, double rate) {
    std::complex<double> sum;
    for (size_t i = 0; i < samples.size(); ++i) {
        sum += static_cast<double>(samples[i]) * std::polar(1.0, Angle(hertz, rate, i));
    }
    // A real sine puts only half its amplitude into the sum, hence the 2. The figure is exact when
    // the samples span whole periods.
    return 2.0 * std::abs(sum) / static_cast<double>(samples.size());
}

}  // namespace kro::test
