/*
 * Checks the audio mixer and the PCM helpers against numbers worked out by hand. Mix feeds two
 * inputs to a mixer and returns the output, so a test can call it repeatedly on one mixer and see
 * how peaks kept from earlier calls shape later gains. Several tests read an odd sample of the
 * result, since the even samples are the ones that set the peaks.
 */
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "audio_dsp/KroAudioMixer.h"
#include "audio_dsp/KroEngineAudioFormat.h"
#include "audio_dsp/KroPcm.h"

namespace kro::test {
namespace {

using Frame = std::vector<float>;

// An empty `second` goes in as a null pointer, which stands for an absent input. The output starts
// at 9, so a sample the mixer leaves unwritten shows up in the comparison.
Frame Mix(AudioMixer& mixer, const Frame& first, const Frame& second) {
    const float* inputs[] = {first.data(), second.empty() ? nullptr : second.data()};
    Frame output(first.size(), 9.0F);
    EXPECT_EQ(mixer.Mix(inputs, 2, output.data(), static_cast<uint32_t>(output.size())), AudioMixer::kMixed);
    return output;
}

TEST(AudioMixer, QuietInputsAddUpAndLoudOnesShareFullScaleByTheirPeaks) {
    AudioMixer mixer;
    EXPECT_EQ(Mix(mixer, {0.25F, -0.25F}, {0.25F, 0.125F}), (Frame{0.5F, -0.125F}));

    // The peaks 0.8 and 0.4 add up to 1.2, so the gains are 0.8 / 1.2 and 0.4 / 1.2: 0.3 comes out
    // as 0.2 from the first input and as 0.1 from the second.
    const Frame loud = Mix(mixer, {0.8F, 0.3F, 0.0F, 0.0F}, {0.4F, 0.0F, 0.0F, 0.3F});
    EXPECT_NEAR(loud[1], 0.2F, 1e-6F);
    EXPECT_NEAR(loud[3], 0.1F, 1e-6F);
}

TEST(AudioMixer, PeaksDecaySlowlyButAnAbsentInputIsForgottenAtOnce) {
    AudioMixer mixer;
    Mix(mixer, {1.0F, 0.0F}, {1.0F, 0.0F});
    // The silent input's peak keeps three quarters of itself per call, 1 to 0.75 to 0.5625, and
    // goes on taking its share of full scale meanwhile.
    for (const float peak : {0.75F, 0.5625F}) {
        EXPECT_FLOAT_EQ(Mix(mixer, {1.0F, 0.5F}, {0.0F, 0.0F})[1], 0.5F / (1.0F + peak));
    }
    EXPECT_EQ(Mix(mixer, {1.0F, 0.5F}, {})[1], 0.5F);
}

TEST(AudioMixer, AnInfiniteSampleDoesNotMuteWhatFollows) {
    AudioMixer mixer;
    // An infinity kept as a peak would stay infinite however often it decayed, and spoil the gains
    // of later calls.
    Mix(mixer, {std::numeric_limits<float>::infinity(), 0.0F}, {0.25F, 0.0F});
    EXPECT_EQ(Mix(mixer, {0.0F, 0.25F}, {0.25F, 0.25F})[1], 0.5F);
}

TEST(AudioMixer, LimiterBendsTheSumTowardsFullScale) {
    // Odd samples escape the peak tracker, so the gains stay 1.
    const std::pair<float, float> cases[] = {{0.75F, 0.75F}, {1.0F, 0.95F}, {-1.0F, -0.95F},
                                             {1.25F, 1.0F},  {2.0F, 1.0F},  {-2.0F, -1.0F}};
    for (const auto& [sum, limited] : cases) {
        AudioMixer mixer;
        EXPECT_FLOAT_EQ(Mix(mixer, {0.0F, sum / 2}, {0.0F, sum / 2})[1], limited) << sum;
    }
}

TEST(AudioMixer, SingleInputPassesUntouchedAndBadArgumentsAreRefused) {
    AudioMixer mixer;
    const Frame input = {1.5F, -3.0F};
    const float* inputs[5] = {input.data()};
    Frame output(2);
    EXPECT_EQ(mixer.Mix(inputs, 1, output.data(), 2), AudioMixer::kMixed);
    EXPECT_EQ(mixer.Mix(inputs, 5, output.data(), 2), AudioMixer::kTooManyInputs);
    EXPECT_EQ(mixer.Mix(nullptr, 2, output.data(), 2), AudioMixer::kInvalidArgument);
    EXPECT_EQ(mixer.Mix(inputs, 2, nullptr, 2), AudioMixer::kInvalidArgument);
    EXPECT_EQ(output, input);

    // A sole input that is null is refused too, but this refusal clears the output, while those
    // above left it as it was.
    EXPECT_EQ(mixer.Mix(inputs + 1, 1, output.data(), 2), AudioMixer::kInvalidArgument);
    EXPECT_EQ(output, Frame(2));
}

TEST(Pcm, LevelIsRelativeToFullScaleAndHasAFloor) {
    EXPECT_NEAR(CalcLevelDb(Frame(480, 0.5F).data(), 480, kFloatFullScale), -6.02F, 0.01F);
    // 20 log10(0.003) is about -50.5 dB, which already counts as silence.
    EXPECT_EQ(CalcLevelDb(Frame(480, 0.003F).data(), 480, kFloatFullScale), kSilenceDb);
    EXPECT_EQ(CalcLevelDb(Frame(1, 0.5F).data(), 0, kFloatFullScale), kSilenceDb);
    EXPECT_EQ(CalcLevelDb(Frame(1, 0.5F).data(), 1, 0.0F), kSilenceDb);

    // The squares add up to about 1.3e12, more than a 32-bit sum can hold.
    const std::vector<int16_t> half(4800, -16384);
    EXPECT_NEAR(CalcLevelDb(half.data(), 4800, kInt16FullScale), -6.02F, 0.01F);
    EXPECT_EQ(CalcLevelDb(half.data(), 4800, 0), kSilenceDb);
    EXPECT_EQ(CalcLevelDb(std::vector<int16_t>(480).data(), 480, kInt16FullScale), kSilenceDb);
}

TEST(Pcm, FloatToInt16ClipsInPlaceAndTruncates) {
    Frame source = {1.5F, -2.0F, -0.99999F, 0.5F, std::numeric_limits<float>::quiet_NaN()};
    std::vector<int16_t> converted(source.size(), 7);
    FloatToInt16(source.data(), converted.data(), 5);
    // 0.5 * 32767 is 16383.5 and loses its fraction, as does -32766.67; NaN becomes 0.
    EXPECT_EQ(converted, (std::vector<int16_t>{32767, -32767, -32766, 16383, 0}));
    EXPECT_EQ(source, (Frame{1.0F, -1.0F, -0.99999F, 0.5F, 0.0F}));
}

TEST(EngineAudioFormat, DerivesByteRatesFromWholeBytesPerSample) {
    EngineAudioFormat format{};
    ConvertToEngineFormat({KroAudioRawType_PCM, 2, 48000, 16}, format);
    EXPECT_EQ(format.uSize, 28U);
    EXPECT_EQ(format.wFormatTag, 1);
    EXPECT_EQ(format.nAvgBytesPerSec, 192000U);
    EXPECT_EQ(format.nBlockAlign, 4);

    // 12 bits count as 12 / 8 = 1 whole byte, so three channels make a block of 3.
    ConvertToEngineFormat({KroAudioRawType_PCM, 3, 8000, 12}, format);
    EXPECT_EQ(format.nBlockAlign, 3);
}

}  // namespace
}  // namespace kro::test
