/*
 * Runs test signals through the resampler and compares the result with the ideal signal at the
 * output rate. Convert plays the caller: it feeds blocks, offers again whatever input a call left
 * over, and joins the pieces. WorstError sets the joined output against a sine that starts at the
 * same moment, so a seam, a delay or a drift in pitch shows as a large error.
 */
#include <gtest/gtest.h>

#include "Signals.h"
#include "audio_dsp/KroResampler.h"

namespace kro::test {
namespace {

struct Rates {
    int32_t in;
    int32_t out;
};

/// Feeds blocks of 10 ms, offering room for `uCapacity` outputs per call.
std::vector<float> Convert(Rates rates, const std::vector<float>& input, uint32_t uCapacity = 4800) {
    CzubResample resampler;
    resampler.SetRates(rates.in, rates.out);
    const auto uBlock = static_cast<uint32_t>(rates.in / 100);
    std::vector<float> output;
    std::vector<float> piece(uCapacity);
    // Resample takes the number of inputs in `uLeft` and leaves there how many it did not use, so
    // the next block starts at the first unused sample. Input at the end that no longer fills a
    // block is not fed.
    for (size_t position = 0; position + uBlock <= input.size();) {
        uint32_t uLeft = uBlock;
        const uint32_t uWritten = resampler.Resample(&input[position], uLeft, piece.data(), uCapacity);
        // A call that yields nothing would otherwise repeat for ever on the same position.
        if (uWritten == 0) {
            ADD_FAILURE() << "stalled at sample " << position;
            break;
        }
        output.insert(output.end(), piece.begin(), piece.begin() + uWritten);
        position += uBlock - uLeft;
    }
    return output;
}

/// The largest distance from the ideal sine, once the filter has left the initial silence.
double WorstError(const std::vector<float>& output, double hertz, double rate) {
    const std::vector<float> ideal = Sine(hertz, rate, output.size(), 0.5);
    float worst = 0.0F;
    for (size_t i = 300; i < output.size(); ++i) {
        worst = std::max(worst, std::fabs(output[i] - ideal[i]));
    }
    return worst;
}

TEST(Resampler, SineKeepsItsFrequencyAndLevelWithoutSeams) {
    for (const Rates rates : {Rates{8000, 48000},
                              {16000, 48000},
                              {11025, 48000},
                              {44100, 48000},
                              {48000, 44100},
                              {48000, 16000},
                              {48000, 8000},
                              {48001, 48000}}) {
        SCOPED_TRACE(std::to_string(rates.in) + " to " + std::to_string(rates.out));
        const auto output = Convert(rates, Sine(440, rates.in, static_cast<size_t>(rates.in), 0.5));
        // The allowance covers the short first block and an unfed end: 11,025 samples in blocks of
        // 110 leave 25 over, some 109 outputs.
        EXPECT_NEAR(static_cast<double>(output.size()), rates.out, 300);
        EXPECT_LT(WorstError(output, 440, rates.out), 0.002);
    }
}

TEST(Resampler, AFullOutputLeavesTheRestOfTheBlockForTheNextCall) {
    for (const uint32_t uCapacity : {7U, 200U}) {
        const auto output = Convert({44100, 48000}, Sine(440, 44100, 4410, 0.5), uCapacity);
        // Convert may leave up to 440 inputs unfed here, about 479 of the 4800 outputs.
        EXPECT_GT(output.size(), 4000U);
        EXPECT_LT(WorstError(output, 440, 48000), 0.002);
    }
}

TEST(Resampler, RemovesWhatTheLowerRateCannotCarry) {
    // Without a filter, 13 kHz sampled at 16 kHz would fold to 16 - 13 = 3 kHz, which is where the
    // test looks.
    const auto output = Convert({48000, 16000}, Sine(13000, 48000, 9600, 0.5));
    EXPECT_LT(AmplitudeAt(output, 3000, 16000), 0.001);
}

TEST(Resampler, OnlyTheFirstBlockIsShortAndAConstantKeepsItsValue) {
    // The first block falls short by what 24 inputs yield: 480 - 336 = 144 outputs at six per
    // input, and 160 - 152 = 8 at one per three.
    for (const auto& [rates, first] :
         {std::pair{Rates{8000, 48000}, 336U}, {{44100, 48000}, 454U}, {{48000, 16000}, 152U}}) {
        const auto block = static_cast<size_t>(rates.in / 100);
        EXPECT_EQ(Convert(rates, std::vector(block, 0.5F)).size(), first);
        const auto output = Convert(rates, std::vector(4 * block, 0.5F));
        EXPECT_EQ(output.size(), first + 3 * static_cast<size_t>(rates.out / 100));
        for (size_t i = first; i < output.size(); ++i) {
            ASSERT_NEAR(output[i], 0.5F, 1e-5F) << i;
        }
    }
}

TEST(Resampler, DoesNothingWithoutRatesOrWithTooShortABlock) {
    CzubResample resampler;
    float input[64] = {};
    float output[400];
    uint32_t uCount = 64;
    EXPECT_EQ(resampler.Resample(input, uCount, output, 400), 0U);
    resampler.SetRates(8000, 48000);
    uCount = 63;
    EXPECT_EQ(resampler.Resample(input, uCount, output, 400), 0U);
    // The count is left alone, which tells the caller that no sample was used.
    EXPECT_EQ(uCount, 63U);
}

}  // namespace
}  // namespace kro::test
