/*
 * Stores sound in a ring buffer at one rate and fetches it in blocks at another, checking padding,
 * loops, resampling and the notice that a sound has ended. Store and Fetch wrap the two sides of
 * the provider, Fetch leaves its block in m_block, and Drain repeats it until there is no more
 * data. The fixture is the provider's sink and counts the ends in m_ends.
 */
#include <algorithm>
#include <numeric>
#include <thread>

#include <gtest/gtest.h>

#include "Signals.h"
#include "audio_dsp/KroAudioDataProvider.h"
#include "kro/KroPlayStatusSink.h"

namespace kro::test {
namespace {

using Samples = std::vector<float>;
using Provider = CKroAudioDataProvider;

// The fields that are not set stay zero, the channel count among them, so rate and sample size are
// what these tests vary.
EngineAudioFormat Format(uint32_t uRate, uint16_t uBits = 32) {
    EngineAudioFormat format{};
    format.nSamplesPerSec = uRate;
    format.wBitsPerSample = uBits;
    return format;
}

/// 1, 2, 3 ...
Samples Ramp(size_t count) {
    Samples samples(count);
    std::iota(samples.begin(), samples.end(), 1.0F);
    return samples;
}

class AudioDataProviderTest : public testing::Test, public IKroPlayStatusSink {
protected:
    AudioDataProviderTest() { m_provider.SetProviderPlayStatusSink(this); }

    void OnPlayEnd() override { ++m_ends; }

    KroResult Store(const Samples& samples, uint32_t uRate = 48000) {
        const EngineAudioFormat format = Format(uRate);
        return m_provider.StoreData(&format, samples.data(), static_cast<uint32_t>(samples.size() * sizeof(float)));
    }

    int32_t Fetch(uint32_t uRate = 48000, uint32_t uCount = 480) {
        const EngineAudioFormat format = Format(uRate);
        // -7 marks samples that the provider did not write.
        m_block.assign(uCount, -7.0F);
        return m_provider.FetchMediaData(m_block.data(), uCount, &format);
    }

    /// Everything up to the first fetch that has nothing.
    Samples Drain(uint32_t uRate = 48000) {
        Samples all;
        // The limit ends the loop if a provider never runs dry.
        while (all.size() < 100000 && Fetch(uRate) == 480) {
            all.insert(all.end(), m_block.begin(), m_block.end());
        }
        return all;
    }

    Provider m_provider{100};
    Samples m_block;
    int m_ends = 0;
};

TEST_F(AudioDataProviderTest, StoresAllOrNothingAndWrapsAround) {
    // 96 samples per unit, so 100 gives 9600; the second provider shows the upper limit.
    EXPECT_EQ(m_provider.GetBufferCapacity(), 9600U);
    EXPECT_EQ(Provider(10'000'000).GetBufferCapacity(), 5'760'000U);

    // Moves the positions on to 700, so that the 9600 samples stored next have to wrap around.
    Store(Ramp(700));
    Fetch(48000, 700);
    EXPECT_EQ(Store(Ramp(9601)), KRO_S_FALSE);
    EXPECT_EQ(Store(Ramp(9600)), KRO_S_OK);
    EXPECT_EQ(Store(Ramp(1)), KRO_S_FALSE);
    EXPECT_EQ(Drain(), Ramp(9600));
}

TEST_F(AudioDataProviderTest, PadsTheEndWithSilenceAndTellsTheSinkOncePerSound) {
    Samples padded = Ramp(100);
    padded.resize(480);
    // The second round shows that a new sound gets a notice of its own, while the extra fetch
    // after each sound adds none.
    for (const int ends : {1, 2}) {
        Store(Ramp(100));
        EXPECT_EQ(Drain(), padded);
        EXPECT_EQ(Fetch(), Provider::kNoData);
        EXPECT_EQ(m_block, Samples(480));
        EXPECT_EQ(m_ends, ends);
    }
}

TEST_F(AudioDataProviderTest, ConvertsInt16FromAnyAddressAndRefusesBadArguments) {
    alignas(2) const uint8_t bytes[] = {0, 0xFF, 0x7F, 0x00, 0x80};
    const EngineAudioFormat format = Format(48000, 16);
    EXPECT_EQ(m_provider.StoreData(nullptr, bytes, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(m_provider.StoreData(&format, nullptr, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(m_provider.StoreData(&format, bytes, 0), KRO_E_INVALIDARG);
    // Half a sample is not an error but stores nothing.
    EXPECT_EQ(m_provider.StoreData(&format, bytes, 1), KRO_S_FALSE);
    EXPECT_EQ(m_provider.FetchMediaData(nullptr, 480, nullptr), Provider::kFailed);

    // Starts at an odd address. FF 7F is 32767 and 00 80 is -32768, and the third sample fetched
    // is padding.
    EXPECT_EQ(m_provider.StoreData(&format, bytes + 1, 4), KRO_S_OK);
    EXPECT_EQ(Fetch(48000, 3), 3);
    EXPECT_EQ(m_block, (Samples{32767.0F / 32768.0F, -1.0F, 0.0F}));
}

TEST_F(AudioDataProviderTest, LoopsWrapAsOftenAsNeededAndThenEnd) {
    struct Case {
        size_t clip;
        int32_t loops;
        size_t audible;  ///< The block in which the loops run out goes on with the clip's start.
        size_t fetched;
    };
    // 3 * 1000 samples end inside the seventh block, which is filled up to 3360 from the clip's
    // start. 2 * 9600 are exactly 40 blocks. 6 * 100 end at 600, one more clip follows up to 700,
    // and silence fills the block to 960.
    for (const Case& c : {Case{1000, 3, 3360, 3360}, {9600, 2, 19200, 19200}, {100, 6, 700, 960}}) {
        m_ends = 0;
        m_provider.SetLoopCount(c.loops);
        Store(Ramp(c.clip));
        Samples expected(c.fetched);
        for (size_t i = 0; i < c.audible; ++i) {
            expected[i] = static_cast<float>(i % c.clip + 1);
        }
        EXPECT_EQ(Drain(), expected) << c.clip;
        EXPECT_EQ(m_ends, 1);
    }
}

TEST_F(AudioDataProviderTest, TurningLoopsOffForgetsThoseThatWereLeft) {
    m_provider.SetLoopCount(5);
    EXPECT_TRUE(m_provider.IsLoopMode());
    m_provider.SetLoopCount(0);
    EXPECT_FALSE(m_provider.IsLoopMode());
    // Exactly one block, so a single leftover loop would lengthen the result.
    Store(Ramp(480));
    EXPECT_EQ(Drain(), Ramp(480));
    EXPECT_EQ(m_ends, 1);
}

TEST_F(AudioDataProviderTest, ResamplesAndDoesNotReplayOldSamplesAtTheEnd) {
    Store(Ramp(480));  // Dropped by the change of rate.
    Store(Sine(1000, 16000, 1610, 0.5), 16000);
    const Samples output = Drain();
    // 1610 samples at 16 kHz become 4830 at 48 kHz, which take 11 blocks or 5280 samples.
    ASSERT_EQ(output.size(), 11U * 480);
    EXPECT_NEAR(AmplitudeAt(std::span(output).first(4800), 1000, 48000), 0.5, 0.005);
    // The 120 samples after 4830 are left to the resampler's tail; from 4950 on there must be
    // silence.
    EXPECT_EQ(Samples(output.begin() + 4950, output.end()), Samples(330));
    EXPECT_EQ(m_ends, 1);
}

TEST_F(AudioDataProviderTest, RatesBelow8000AreNeverConverted) {
    Store(Samples(1600, 0.5F), 16000);
    EXPECT_EQ(Fetch(4000), Provider::kUnsupportedRate);
    // The refused fetch has not used up or dropped the data.
    EXPECT_EQ(Fetch(48000), 480);

    // 0x80000000 would be negative as a signed 32-bit number. The store is not checked; the fetch
    // reports the rate and still clears the block.
    for (const uint32_t uRate : {6000U, 0x80000000U}) {
        Store(Samples(1600, 0.5F), uRate);
        EXPECT_EQ(Fetch(48000), Provider::kUnsupportedRate);
        EXPECT_EQ(m_block, Samples(480));
    }
}

TEST_F(AudioDataProviderTest, RatesMayChangeOnBothSidesAtOnce) {
    std::thread producer([this] {
        for (int i = 0; i < 50; ++i) {
            // 50 * 400 samples exceed the capacity of 9600, but each store has a new rate and
            // drops the old samples, so there is room each time.
            EXPECT_EQ(Store(Samples(400, 0.25F), i % 2 ? 8000 : 16000), KRO_S_OK);
        }
    });
    for (int i = 0; i < 50; ++i) {
        const int32_t iResult = Fetch(i % 2 ? 48000 : 16000);
        EXPECT_TRUE(iResult == 480 || iResult == Provider::kNoData) << iResult;
        // The input is 0.25 throughout; the margin is for overshoot in the resampler.
        EXPECT_LT(*std::max_element(m_block.begin(), m_block.end()), 0.3F);
    }
    producer.join();
}

}  // namespace
}  // namespace kro::test
