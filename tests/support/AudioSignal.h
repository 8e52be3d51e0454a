#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kro::test {

using Samples = std::vector<int16_t>;

/// A mono sine that starts at phase 0.
Samples Sine(double dHertz, uint32_t uRate, size_t uCount, int16_t iAmplitude = 8192);

/// The amplitude of that frequency in the samples, whatever its phase. Exact over whole periods.
double AmplitudeAt(std::span<const int16_t> samples, double dHertz, uint32_t uRate);

/// The largest magnitude; 0 for silence.
int32_t Peak(std::span<const int16_t> samples);

/// The largest difference between corresponding samples; INT32_MAX when the counts differ.
int32_t MaxDifference(std::span<const int16_t> first, std::span<const int16_t> second);

/// What G.711 may do to a sample of up to 8192.
inline constexpr int32_t kG711Error = 256;

}  // namespace kro::test
