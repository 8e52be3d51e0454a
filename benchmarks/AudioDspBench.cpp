#include <array>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "Allocations.h"
#include "audio_dsp/KroAudioMixer.h"
#include "audio_dsp/KroResampler.h"
#include "backends/audio/ZubRateConverter.h"

namespace kro::bench {
namespace {

// Blocks of 10 ms. A constant signal costs as much as any other, and its right answer is known.
constexpr int32_t kInputRate = 44100;
constexpr int32_t kOutputRate = 48000;
constexpr uint32_t kInputBlock = kInputRate / 100;
constexpr uint32_t kOutputBlock = kOutputRate / 100;
constexpr float kLevel = 0.125F;

/// Times `work`, which fills the block that it is given, and checks a sample from the end of that block.
template <typename Work>
void Measure(benchmark::State& state, float fExpected, Work work) {
    std::array<float, size_t{2} * kOutputBlock> output{};
    work(output);
    const AllocationCounter allocations;
    for ([[maybe_unused]] auto _ : state) {
        work(output);
        benchmark::DoNotOptimize(output);
    }
    allocations.Report(state);
    if (!(std::fabs(output[kOutputBlock - 2] - fExpected) < 1e-4F)) {
        state.SkipWithError("the output is wrong");
    }
}

void Resample(benchmark::State& state) {
    const std::vector<float> input(kInputBlock, kLevel);
    CzubResample resampler;
    resampler.SetRates(kInputRate, kOutputRate);
    Measure(state, kLevel, [&](auto& output) {
        uint32_t uCount = kInputBlock;
        resampler.Resample(input.data(), uCount, output.data(), static_cast<uint32_t>(output.size()));
    });
}
BENCHMARK(Resample)->Name("Resample/44100to48000");

/// The yardstick: the same filters in a plain loop with one accumulator.
void ResampleScalar(benchmark::State& state) {
    ResampleFilterBank bank;
    bank.Design(kInputRate, kOutputRate);
    const std::vector<float> padded(kInputBlock + 2 * ResampleFilterBank::kMaxTaps, kLevel);
    const float* pInput = padded.data() + ResampleFilterBank::kMaxTaps;
    Measure(state, kLevel, [&](auto& output) {
        for (uint32_t k = 0; k < kOutputBlock; ++k) {
            const ResampleFilterBank::Window window = bank.Locate(static_cast<float>(k) * bank.Ratio());
            float sum = 0.0F;
            for (int32_t tap = 0; tap < bank.Taps(); ++tap) {
                sum += pInput[window.iStart + tap] * window.pFilter[tap];
            }
            output[k] = sum;
        }
    });
}
BENCHMARK(ResampleScalar)->Name("Resample/Scalar");

/// What the audio backend does to 10 ms of a host's 48 kHz audio for PCMU, and to what arrives of it.
void ResampleBackend(benchmark::State& state) {
    constexpr uint32_t kWideRate = 48000;
    constexpr uint32_t kNarrowRate = 8000;
    constexpr int16_t kSample = 4096;
    const std::vector<int16_t> input(kWideRate / 100, kSample);
    zub::CRateConverter down;
    zub::CRateConverter up;
    std::vector<int16_t> narrow;
    std::vector<int16_t> wide;
    const auto convert = [&] {
        narrow.clear();
        wide.clear();
        down.Convert(input, kWideRate, kNarrowRate, narrow);
        up.Convert(narrow, kNarrowRate, kWideRate, wide);
    };
    convert();
    convert();  // By now the filters have left the silence before the first block.
    const AllocationCounter allocations;
    for ([[maybe_unused]] auto _ : state) {
        convert();
        benchmark::DoNotOptimize(wide.data());
    }
    allocations.Report(state);
    if (wide.size() != input.size() || wide.back() != kSample) {
        state.SkipWithError("the output is wrong");
    }
}
BENCHMARK(ResampleBackend)->Name("Resample/BackendPCMU");

void Mix(benchmark::State& state) {
    const std::vector<std::vector<float>> frames(4, std::vector<float>(kOutputBlock, kLevel));
    const float* inputs[] = {frames[0].data(), frames[1].data(), frames[2].data(), frames[3].data()};
    AudioMixer mixer;
    Measure(state, 4 * kLevel, [&](auto& output) { mixer.Mix(inputs, 4, output.data(), kOutputBlock); });
}
BENCHMARK(Mix)->Name("Mix/4x480");

}  // namespace
}  // namespace kro::bench
