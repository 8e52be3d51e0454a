/*
 * Generates key tones and checks their two frequencies, volume, length and silence in the cases
 * where no tone is due. Tone makes 100 ms with a fresh generator, so no state carries over from
 * one call to the next.
 */
#include <algorithm>
#include <string_view>

#include <gtest/gtest.h>

#include "Signals.h"
#include "audio_dsp/KroDtmfToneGenerator.h"

namespace kro::test {
namespace {

using Samples = std::vector<int16_t>;

Samples Tone(int16_t iKey, int16_t iVolume = 0, uint32_t uRate = 8000, bool bInit = true) {
    DtmfToneGenerator generator;
    if (bInit) {
        generator.Init();
    }
    // Filled with 1, so that silence written by the generator differs from samples it left alone.
    Samples samples(DtmfToneGenerator::SampleCount(uRate, 100), 1);
    EXPECT_EQ(generator.DtmfFix_generate(samples, iKey, iVolume, uRate, 100), DtmfToneGenerator::kGenerated);
    return samples;
}

TEST(DtmfToneGenerator, EveryKeyHasItsTwoFrequenciesAtEveryRate) {
    constexpr std::string_view kKeyOrder = "0123456789*#ABCD";
    constexpr std::string_view kKeypad = "123A456B789C*0#D";
    constexpr double kRows[] = {697, 770, 852, 941};
    constexpr double kColumns[] = {1209, 1336, 1477, 1633};
    for (const uint32_t uRate : {8000U, 16000U, 32000U, 44100U, 48000U}) {
        for (size_t place = 0; place < kKeypad.size(); ++place) {
            SCOPED_TRACE(kKeypad[place] + (" at " + std::to_string(uRate)));
            // The position on the keypad gives the frequencies, the position in kKeyOrder the
            // key's number: '#' is place 14, so row 3 and column 2, but key 11.
            const Samples tone = Tone(static_cast<int16_t>(kKeyOrder.find(kKeypad[place])), 0, uRate);
            // The column is about 1.41 times as loud as the row, or 3 dB.
            EXPECT_NEAR(AmplitudeAt(tone, kColumns[place % 4], uRate), 16141, 400);
            EXPECT_NEAR(AmplitudeAt(tone, kRows[place / 4], uRate), 11414, 400);
        }
    }
    EXPECT_EQ(Tone(1)[0], -19065);
}

TEST(DtmfToneGenerator, VolumeAttenuatesInDecibelsAndIsClamped) {
    // 20 dB less is a tenth of the amplitude.
    EXPECT_NEAR(AmplitudeAt(Tone(5, 20), 1336, 8000) / AmplitudeAt(Tone(5, 0), 1336, 8000), 0.1, 0.001);
    EXPECT_EQ(Tone(5, 1000), Tone(5, 36));
    EXPECT_EQ(Tone(5, -1), Tone(5, 0));
}

TEST(DtmfToneGenerator, UnknownKeysAndAnUninitialisedGeneratorAreSilent) {
    EXPECT_EQ(Tone(16), Samples(800));
    EXPECT_EQ(Tone(-1), Samples(800));
    EXPECT_EQ(Tone(5, 0, 8000, false), Samples(800));
}

TEST(DtmfToneGenerator, WritesTheDurationAndNothingElse) {
    // The generator has not been initialised and so writes zeros; counting them among the ones
    // tells how far it wrote.
    const auto written = [](uint32_t uRate, uint16_t uMs, int32_t iExpected = DtmfToneGenerator::kGenerated) {
        Samples samples(100000, 1);
        EXPECT_EQ(DtmfToneGenerator().DtmfFix_generate(samples, 5, 0, uRate, uMs), iExpected);
        return std::count(samples.begin(), samples.end(), 0);
    };
    // 44 samples per millisecond, not the exact 4410; a duration of 0 does give 4410.
    EXPECT_EQ(written(44100, 100), 4400);
    EXPECT_EQ(written(44100, 0), 4410);
    EXPECT_EQ(written(48000, 2000), 96000);
    // Over three million samples would be needed, so writing stops at the end of the buffer.
    EXPECT_EQ(written(48000, 65535), 100000);
    EXPECT_EQ(written(22050, 100, DtmfToneGenerator::kUnsupportedRate), 0);
}

}  // namespace
}  // namespace kro::test
