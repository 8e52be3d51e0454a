#pragma once

#include <cstdint>
#include <span>

namespace kro {

/// Synthesises DTMF tones as 16-bit mono PCM, with two fixed-point oscillators. It never allocates and has no lock:
/// its owner serialises the calls.
class DtmfToneGenerator {
public:
    static constexpr int32_t kGenerated = 0;
    static constexpr int32_t kUnsupportedRate = -1;
    /// The quietest volume. 0 is the loudest, and each step takes off 1 dB.
    static constexpr int16_t kMaxAttenuation = 36;

    /// The length of a tone in samples. A duration of 0 stands for 100 ms.
    static uint32_t SampleCount(uint32_t uSampleRate, uint16_t uDurationMs);

    /// Until this is called every tone is silent.
    void Init() { m_bInit = true; }

    /// Writes SampleCount() samples, or as many as `output` holds. Keys 0 to 9 are the digits, 10 is '*', 11 is '#'
    /// and 12 to 15 are 'A' to 'D'; any other key is silence. The volume is clamped to its range. The rate must be
    /// 8000, 16000, 32000, 44100 or 48000, or nothing is written.
    int32_t DtmfFix_generate(std::span<int16_t> output, int16_t iKey, int16_t iVolume, uint32_t uSampleRate,
                             uint16_t uDurationMs) const;

private:
    struct Oscillator;

    void DtmfFix_generateSignal(Oscillator low, Oscillator high, std::span<int16_t> output, int16_t iVolume) const;

    bool m_bInit = false;
};

}  // namespace kro
