/*
 * Tests the audio sample code on computed signals: the G.711 codecs against known codes and over
 * the whole 16-bit range, the rate converter with sine tones whose amplitude is measured
 * afterwards, and the float reader and mixer at their limits. Converted takes a new converter each
 * time, while the test for seams keeps one converter across two calls.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "backends/audio/ZubCodec.h"
#include "backends/audio/ZubPcm.h"
#include "backends/audio/ZubRateConverter.h"
#include "support/AudioSignal.h"

namespace kro::test {
namespace {

TEST(G711, GivesTheStandardsCodes) {
    struct Row {
        ZubPayloadType eLaw;
        int16_t iSample;
        uint8_t uCode;
        int16_t iDecoded;
    };
    // For example, PCMU 0xCE inverts to 0x31, exponent 3 and mantissa 1, which decodes to ((1 * 8
    // + 132) << 3) - 132 = 988. A-law has no code for 0, so 0 comes back as 8.
    constexpr Row kRows[] = {
        {ZubPayloadType_PCMU, 0, 0xFF, 0},           {ZubPayloadType_PCMU, 1000, 0xCE, 988},
        {ZubPayloadType_PCMU, -1000, 0x4E, -988},    {ZubPayloadType_PCMU, 32767, 0x80, 32124},
        {ZubPayloadType_PCMU, -32768, 0x00, -32124}, {ZubPayloadType_PCMA, 0, 0xD5, 8},
        {ZubPayloadType_PCMA, 1000, 0xFA, 1008},     {ZubPayloadType_PCMA, -1000, 0x7A, -1008},
        {ZubPayloadType_PCMA, 32767, 0xAA, 32256},   {ZubPayloadType_PCMA, -32768, 0x2A, -32256},
    };
    for (const Row& row : kRows) {
        uint8_t uCode = 0;
        int16_t iDecoded = 0;
        zub::EncodeSamples(*zub::FindSpeechCodec(row.eLaw), {&row.iSample, 1}, &uCode);
        zub::DecodeSamples(*zub::FindSpeechCodec(row.eLaw), &uCode, {&iDecoded, 1});
        EXPECT_EQ(std::pair(uCode, iDecoded), std::pair(row.uCode, row.iDecoded)) << row.eLaw << " " << row.iSample;
    }
}

TEST(G711, KeepsEverySampleWithinHalfAStep) {
    for (const ZubPayloadType eLaw : {ZubPayloadType_PCMU, ZubPayloadType_PCMA}) {
        const AudioCodecRow& codec = *zub::FindSpeechCodec(eLaw);
        for (int32_t iValue = INT16_MIN; iValue <= INT16_MAX; ++iValue) {
            auto iSample = static_cast<int16_t>(iValue);
            uint8_t uCode = 0;
            zub::EncodeSamples(codec, {&iSample, 1}, &uCode);
            zub::DecodeSamples(codec, &uCode, {&iSample, 1});
            // The bound grows with the value as the codecs' steps do: 8 at 0, just what PCMA needs
            // there, and 1023 + 8 = 1031 at 32767, where PCMU is 643 off.
            ASSERT_NEAR(iSample, iValue, std::abs(iValue) / 32 + 8) << eLaw;
        }
    }
}

Samples Converted(const Samples& input, uint32_t uFrom, uint32_t uTo) {
    Samples output;
    zub::CRateConverter().Convert(input, uFrom, uTo, output);
    return output;
}

TEST(RateConverter, KeepsCountAndToneWithNoSeamBetweenBlocks) {
    struct Row {
        uint32_t uFrom;
        uint32_t uTo;
        double dHertz;
    };
    for (const auto& [uFrom, uTo, dHertz] :
         {Row{48000, 8000, 3400}, {8000, 44100, 3400}, {44100, 48000, 300}, {48000, 44100, 300}, {16000, 16000, 300}}) {
        const Samples input = Sine(dHertz, uFrom, uFrom / 10, INT16_MAX);
        const Samples whole = Converted(input, uFrom, uTo);
        Samples pieced;
        zub::CRateConverter converter;
        // 37 samples at 48000 Hz make 6 1/6 at 8000 Hz, so the converter has to carry its position
        // and filter state into the second call.
        converter.Convert(std::span(input).first(37), uFrom, uTo, pieced);
        converter.Convert(std::span(input).subspan(37), uFrom, uTo, pieced);
        EXPECT_EQ(whole.size(), uTo / 10);
        EXPECT_EQ(pieced, whole);
        // The last 50 ms, well after the filters' delay.
        EXPECT_NEAR(AmplitudeAt(std::span(whole).last(uTo / 20), dHertz, uTo), INT16_MAX, 300)
            << uFrom << " to " << uTo;
    }
}

TEST(RateConverter, FoldsNothingBackIntoTheLowerRatesBand) {
    for (const auto& [uFrom, uTo] : {std::pair(48000u, 8000u), {44100u, 8000u}, {48000u, 16000u}}) {
        // For 8000 Hz the tone is at 6000 Hz, above the 4000 Hz that the output can hold;
        // unfiltered, it would fold to 8000 - 6000 = 2000 Hz, where the amplitude is measured.
        const Samples input = Sine(uTo * 3 / 4.0, uFrom, uFrom / 10, INT16_MAX);
        const Samples output = Converted(input, uFrom, uTo);
        EXPECT_LT(AmplitudeAt(std::span(output).last(uTo / 20), uTo / 4.0, uTo), 30) << uFrom << " to " << uTo;
    }
}

TEST(Pcm, SaturatesInPlaceOfWrapping) {
    const float floats[] = {NAN, INFINITY, -2.0f, 0.5f};
    Samples samples(4);
    zub::ReadFrames(reinterpret_cast<const uint8_t*>(floats), MakeEngineAudioFormat(1, 8000, 32), samples);
    EXPECT_THAT(samples, testing::ElementsAre(0, INT16_MAX, INT16_MIN, 16384));
    // The last sum is 16384 + 16384 = 32768, one past the range, so it stops at 32767.
    zub::MixInto(samples, Samples{-5, 1, -1, 16384});
    EXPECT_THAT(samples, testing::ElementsAre(-5, INT16_MAX, INT16_MIN, INT16_MAX));
}

}  // namespace
}  // namespace kro::test
