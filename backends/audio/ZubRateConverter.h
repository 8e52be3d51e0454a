#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dsp/KroResampleFilterBank.h"

namespace zub {

/// Converts a stream of mono 16-bit samples between rates through band-limited filters, which on the way down grow
/// with the ratio: what the lower rate carries keeps its level, and what it cannot carry does not fold back into its
/// band. The count is exact, so that 10 ms in give 10 ms out: each output leaves as soon as the input sample at its
/// time has come, which delays the stream by half a filter, 3 ms between 8 and 48 kHz either way. Equal rates pass
/// unchanged and without delay. Only a change of rates allocates. One thread at a time.
class CRateConverter {
public:
    /// Appends to `output`. A change of either rate starts the stream anew. Without memory for the filters, what comes
    /// out is silence.
    void Convert(std::span<const int16_t> input, uint32_t uFromRate, uint32_t uToRate, std::vector<int16_t>& output);
    /// Starts the stream anew, with the filters of the same rates.
    void Restart();

private:
    /// The most input samples that one pass of the filters takes.
    static constexpr uint32_t kChunk = 256;

    void SetRates(uint32_t uFromRate, uint32_t uToRate);
    void ConvertChunk(std::span<const int16_t> chunk, std::vector<int16_t>& output);

    uint32_t m_uFrom = 0;
    uint32_t m_uTo = 0;
    kro::ResampleFilterBank m_bank;
    /// The last Taps() input samples, followed by the chunk that is being converted. Empty without memory.
    kro::SampleBuffer m_window;
    /// Where the next output lies after the start of the next chunk, in units of 1 / m_uTo input samples.
    int64_t m_iNext = 0;
};

}  // namespace zub
