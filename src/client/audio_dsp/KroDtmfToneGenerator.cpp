/*
 * Generates a key's tone as the sum of two sine waves, using integer arithmetic only.
 * DtmfFix_generate finds the constants for the sample rate, starts one oscillator for the key's
 * row and one for its column, and limits the length to the output. DtmfFix_generateSignal then
 * steps both oscillators once per sample, mixes them and applies the volume. The oscillators are
 * passed by value and live for one call, so each tone starts at the same phase and nothing carries
 * over.
 */
#include "audio_dsp/KroDtmfToneGenerator.h"

#include <algorithm>

#include "core/KroTrace.h"

namespace kro {
namespace {

// The order is shared with the columns of DtmfToneTables, which these values index: four row
// tones, then four column tones.
enum Tone : uint8_t { k697Hz, k770Hz, k852Hz, k941Hz, k1209Hz, k1336Hz, k1477Hz, k1633Hz, kToneCount };

struct KeyTones {
    Tone row;
    Tone column;
};

// The position is the key code, so the order must not change. Key 5, for example, is 770 Hz with
// 1336 Hz.
constexpr KeyTones kKeys[] = {
    {k941Hz, k1336Hz},                                                           // 0
    {k697Hz, k1209Hz}, {k697Hz, k1336Hz}, {k697Hz, k1477Hz},                     // 1 2 3
    {k770Hz, k1209Hz}, {k770Hz, k1336Hz}, {k770Hz, k1477Hz},                     // 4 5 6
    {k852Hz, k1209Hz}, {k852Hz, k1336Hz}, {k852Hz, k1477Hz},                     // 7 8 9
    {k941Hz, k1209Hz}, {k941Hz, k1477Hz},                                        // * #
    {k697Hz, k1633Hz}, {k770Hz, k1633Hz}, {k852Hz, k1633Hz}, {k941Hz, k1633Hz},  // A B C D
};

struct ToneTable {
    uint32_t uSampleRate;
    int16_t cosines[kToneCount];  ///< cos(2 pi f / rate) in Q15, which is twice that in Q14.
    int16_t sines[kToneCount];    ///< sin(2 pi f / rate) in Q14.
};

constexpr ToneTable DtmfToneTables[] = {
    {8000,
     {27978, 26956, 25701, 24219, 19073, 16325, 13085, 9314},
     {8527, 9315, 10163, 11036, 13322, 14206, 15021, 15708}},
    {16000, {31548, 31281, 30951, 30556, 29144, 28361, 27409, 26258}, {4429, 4879, 5380, 5918, 7490, 8207, 8979, 9801}},
    {32000, {32462, 32394, 32311, 32210, 31849, 31647, 31400, 31098}, {2235, 2468, 2728, 3010, 3853, 4249, 4685, 5164}},
    {44100, {32607, 32571, 32527, 32474, 32283, 32176, 32045, 31885}, {1624, 1794, 1984, 2190, 2808, 3100, 3422, 3778}},
    {48000, {32632, 32602, 32564, 32520, 32359, 32268, 32157, 32022}, {1493, 1649, 1823, 2013, 2582, 2851, 3148, 3476}},
};

/// 16141 * 10^(-volume / 20), in Q14.
constexpr int16_t kGains[DtmfToneGenerator::kMaxAttenuation + 1] = {
    16141, 14386, 12821, 11427, 10184, 9077, 8090, 7210, 6426, 5727, 5104, 4549, 4054,
    3614,  3221,  2870,  2558,  2280,  2032, 1811, 1614, 1439, 1282, 1143, 1018, 908,
    809,   721,   643,   573,   510,   455,  405,  361,  322,  287,  256};

constexpr int kQ14 = 14;
constexpr int kQ15 = 15;

// Adds half of the divisor before shifting, so halves round upwards: with one bit, 5 becomes 3 and
// -5 becomes -2. At least one bit is required.
constexpr int32_t RoundedShift(int32_t value, int bits) {
    return (value + (1 << (bits - 1))) >> bits;
}

}  // namespace

/// The recursion y[n] = 2 cos(w) y[n-1] - y[n-2]. Started from sin(w) and 0 it swings at half of full scale.
struct DtmfToneGenerator::Oscillator {
    int16_t cosine = 0;
    int16_t older = 0;
    int16_t newer = 0;

    int32_t Next() {
        // A Q15 cosine shifted by only 14 bits supplies the factor 2 of the recursion. For 697 Hz
        // at 8000 Hz, older starts at 8527 and newer at 0, so the first samples are -8527 and then
        // -14561.
        const auto sample = static_cast<int16_t>(RoundedShift(newer * cosine, kQ14) - older);
        older = newer;
        newer = sample;
        return sample;
    }
};

uint32_t DtmfToneGenerator::SampleCount(uint32_t uSampleRate, uint16_t uDurationMs) {
    // Dividing first counts whole samples per millisecond: 20 ms at 44100 Hz is 44 * 20 = 880
    // samples. A duration of 0 takes the other branch and gives 4410.
    return uDurationMs != 0 ? uSampleRate / 1000 * uDurationMs : uSampleRate / 10;
}

int32_t DtmfToneGenerator::DtmfFix_generate(std::span<int16_t> output, int16_t iKey, int16_t iVolume,
                                            uint32_t uSampleRate, uint16_t uDurationMs) const {
    KRO_INFO_THIS("CKroDtmfInband::DtmfFix_generate() begin, keyValue = " << iKey << " volume = " << iVolume
                                                                          << " simplerate = " << uSampleRate);
    const ToneTable* pTable = std::find_if(std::begin(DtmfToneTables), std::end(DtmfToneTables),
                                           [&](const ToneTable& table) { return table.uSampleRate == uSampleRate; });
    if (pTable == std::end(DtmfToneTables)) {
        return kUnsupportedRate;
    }

    // Left at zero, an oscillator yields only zeros. An unknown key or a missing Init() therefore
    // still writes silence of full length and answers kGenerated.
    Oscillator low;
    Oscillator high;
    if (m_bInit && iKey >= 0 && iKey < std::ssize(kKeys)) {
        const KeyTones& key = kKeys[iKey];
        low = {pTable->cosines[key.row], pTable->sines[key.row], 0};
        high = {pTable->cosines[key.column], pTable->sines[key.column], 0};
    }
    const size_t count = std::min<size_t>(SampleCount(uSampleRate, uDurationMs), output.size());
    DtmfFix_generateSignal(low, high, output.first(count), iVolume);
    return kGenerated;
}

void DtmfToneGenerator::DtmfFix_generateSignal(Oscillator low, Oscillator high, std::span<int16_t> output,
                                               int16_t iVolume) const {
    constexpr int32_t kHighWeight = 1 << kQ15;
    constexpr int32_t kLowWeight = 23171;  // -3 dB
    const int32_t gain = kGains[std::clamp<int16_t>(iVolume, 0, kMaxAttenuation)];
    for (int16_t& sample : output) {
        // Each oscillator swings to about 16384, so the weighted sum stays near 916 million and
        // fits in 32 bits. The mix then peaks at about 27970, and the loudest gain brings it to
        // about 27555, within the range of int16_t.
        const int32_t mix = RoundedShift(high.Next() * kHighWeight + low.Next() * kLowWeight, kQ15);
        sample = static_cast<int16_t>(RoundedShift(gain * mix, kQ14));
    }
    KRO_INFO_THIS("CKroDtmfInband::DtmfFix_generateSignal() end, pData =  " << static_cast<const void*>(output.data()));
}

}  // namespace kro
