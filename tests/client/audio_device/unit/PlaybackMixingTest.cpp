/*
 * Pulls float samples out of the playback engine as a speaker would and compares them with what
 * was stored in its providers. A test stores samples in a provider, adds the provider to the
 * engine, and then calls Pull, which asks for one block of mixed sound.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "audio_device/KroAudioDataPlaybackEng.h"
#include "support/Results.h"

namespace kro::test {
namespace {

class PlaybackMixingTest : public testing::Test {
protected:
    static void Store(CKroAudioDataProvider& provider, const std::vector<float>& samples) {
        ASSERT_OK(provider.StoreData(&kFloats, samples.data(), static_cast<uint32_t>(samples.size() * sizeof(float))));
    }

    std::vector<float> Pull(int32_t iSamples) {
        // 9 appears in none of the expected results, so a sample that the engine left unwritten
        // stands out. Even without a provider the request must be filled completely, with silence.
        std::vector<float> samples(static_cast<size_t>(iSamples), 9.0F);
        auto* pData = reinterpret_cast<uint8_t*>(samples.data());
        int32_t iBytes = 4 * iSamples;
        EXPECT_EQ(m_engine.GetData(&pData, &iBytes, &kFloats), 4 * iSamples);
        return samples;
    }

    static constexpr EngineAudioFormat kFloats = MakeEngineAudioFormat(1, 48000, 32);
    CKroAudioDataProvider m_first{20000};
    CKroAudioDataProvider m_second{20000};
    CKroAudioDataPlaybackEng m_engine;
};

TEST_F(PlaybackMixingTest, ServesALongRequestInChunksAndSilenceAfterIt) {
    EXPECT_EQ(Pull(480), std::vector<float>(480));
    // A ramp has no two equal samples, so a chunk that was lost, repeated or swapped would be
    // noticed.
    std::vector<float> ramp(12000);
    std::iota(ramp.begin(), ramp.end(), 0.0F);
    Store(m_first, ramp);
    ASSERT_OK(m_engine.AddDataSink(&m_first));
    EXPECT_EQ(Pull(12000), ramp);
    EXPECT_GT(m_engine.Level(), 0);
    EXPECT_EQ(Pull(480), std::vector<float>(480));
    EXPECT_EQ(m_engine.Level(), -127.0F);
}

TEST_F(PlaybackMixingTest, MixesAChunkThatIsLongerThanTheFirst) {
    Store(m_first, std::vector<float>(9000, 0.125F));
    Store(m_second, std::vector<float>(9000, 0.25F));
    ASSERT_OK(m_engine.AddDataSink(&m_first));
    ASSERT_OK(m_engine.AddDataSink(&m_second));
    // A short request first, so that anything sized by it is too small for the next. The last
    // sample is checked because the end would suffer: 0.125 + 0.25 = 0.375.
    Pull(80);
    EXPECT_NEAR(Pull(4800).back(), 0.375F, 0.01F);
}

TEST_F(PlaybackMixingTest, TakesFourProvidersEachOnce) {
    CKroAudioDataProvider third(0);
    CKroAudioDataProvider fourth(0);
    CKroAudioDataProvider fifth(0);
    // Adding m_first twice succeeds but takes one place, so five calls fill four places and the
    // fifth provider is refused until another is removed.
    for (CKroAudioDataProvider* pProvider : {&m_first, &m_first, &m_second, &third, &fourth}) {
        EXPECT_OK(m_engine.AddDataSink(pProvider));
    }
    EXPECT_EQ(m_engine.AddDataSink(&fifth), KRO_E_FAIL);
    EXPECT_EQ(m_engine.AddDataSink(nullptr), KRO_E_INVALIDARG);
    EXPECT_OK(m_engine.RemoveDataSink(&third));
    EXPECT_OK(m_engine.AddDataSink(&fifth));
}

}  // namespace
}  // namespace kro::test
