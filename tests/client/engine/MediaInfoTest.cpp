/*
 * Checks how the engine describes its codecs through IKroMediaInfoGetter and the IKroMediaInfo
 * objects it hands out. Audio descriptions are fixed records, whereas video descriptions are
 * worked out from a configuration that must be set on the getter first. For video, layer sizes and
 * a frame rate go in through SetConfig, and each listed layer comes back as one capability with
 * its limits. The tests cover held descriptions, rounding and saturation of the limits, and
 * refused input.
 */
#include <cstring>
#include <limits>

#include <gmock/gmock.h>

#include "kro/KroMediaInfo.h"
#include "support/Engine.h"

namespace kro::test {
namespace {

using ::testing::ElementsAre;
using AudioMediaInfo = EngineTest;

TEST_F(AudioMediaInfo, DescribesEachKnownCodecForAsLongAsItIsHeld) {
    RefPtr<IKroMediaInfoGetter> pGetter;
    ASSERT_OK(m_pEngine->CreateMediaInfoGetter(KroMediaType_MainAudio, pGetter.Receive()));
    RefPtr<IKroMediaInfo> pInfo;
    // The index is the codec type and not a position: 0 is refused although there are 11 entries,
    // and 4 returns the record whose eCodecType is 4.
    EXPECT_EQ(pGetter->GetMediaInfo(0, pInfo.Receive()), KRO_E_INVALIDARG);
    uint32_t uCount = 0;
    EXPECT_OK(pGetter->GetNumber(&uCount));
    EXPECT_EQ(uCount, 11u);
    EXPECT_EQ(pGetter->GetMediaInfo(4, nullptr), KRO_E_INVALIDARG);
    ASSERT_OK(pGetter->GetMediaInfo(4, pInfo.Receive()));

    // Uninit empties the getter, but the description already handed out is independent of it and
    // is read below.
    m_pEngine->Uninit();
    EXPECT_OK(pGetter->GetNumber(&uCount));
    EXPECT_EQ(uCount, 0u);

    KroAudioCodecCapability c;
    // The fill shows which bytes are written. The name gets no terminator, so "OPUSx" is read and
    // uNameLength has to be used; uKind is left as 0x78787878, four times 'x'.
    std::memset(&c, 'x', sizeof(c));
    EXPECT_EQ(pInfo->GetCapability(0, &c, 1071), KRO_E_INVALIDARG);
    EXPECT_EQ(pInfo->GetCapability(1, &c, 1072), KRO_E_INVALIDARG);
    EXPECT_EQ(c.name[0], 'x');
    EXPECT_OK(pInfo->GetCapability(0, &c, 1072));
    EXPECT_EQ(std::string(c.name, 5), "OPUSx");
    EXPECT_THAT((std::vector<uint32_t>{c.uKind, c.eCodecType, c.uPayloadType, c.uNameLength, c.uClockRate, c.uChannels,
                                       c.uBitrate, c.uFrameSeconds[0], c.uFrameSeconds[1], c.uSampleRate,
                                       c.uFixedValues[0], c.uFixedValues[1]}),
                ElementsAre(0x78787878, 4, 101, 4, 48000, 1, 60000, 0, 0, 48000, 0, 1));
}

class VideoMediaInfo : public EngineTest {
protected:
    // The values are the positions the video getter uses, so their order must not change; 4 is
    // already out of range.
    enum Index : int32_t { kAVC, kSVC, kAV1, kHEVC };

    VideoMediaInfo() { EXPECT_OK(m_pEngine->CreateMediaInfoGetter(KroMediaType_MainVideo, m_pGetter.Receive())); }

    void Configure(const CKroVideoCapabilityConfig& config) {
        EXPECT_OK(m_pGetter->SetConfig(0, &config, sizeof(config)));
    }

    std::vector<KroVideoLayerCapability> Layers(Index eIndex) {
        uint32_t uCount = 0;
        // When no description is available the count stays 0 and the list comes back empty, which
        // the tests for refused configurations rely on.
        if (m_pGetter->GetMediaInfo(eIndex, m_pInfo.Receive()) == KRO_S_OK) {
            EXPECT_OK(m_pInfo->GetCapabilityNumber(&uCount));
        }
        std::vector<KroVideoLayerCapability> layers(uCount);
        for (int32_t i = 0; KroVideoLayerCapability & layer : layers) {
            // The caller has to state the kind before the call, as GetCapability refuses a record
            // whose kind is 0.
            layer.uKind = KroCapabilityKind_Video;
            EXPECT_OK(m_pInfo->GetCapability(i++, &layer, sizeof(layer)));
        }
        return layers;
    }

    std::vector<int32_t> Widths(Index eIndex) {
        std::vector<int32_t> widths;
        for (const KroVideoLayerCapability& layer : Layers(eIndex)) {
            widths.push_back(layer.iWidth);
        }
        return widths;
    }

    RefPtr<IKroMediaInfoGetter> m_pGetter;
    RefPtr<IKroMediaInfo> m_pInfo;
};

TEST_F(VideoMediaInfo, LimitsFollowSizeAndFrameRate) {
    // Sizes and rates too large for 32 bits end at this value and do not wrap round.
    constexpr uint32_t kMax = UINT32_MAX;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Frame size counts blocks of 16 by 16 pixels, rounded up: 1920 by 1080 gives 120 * 68 = 8160,
    // and at 30 frames a second 244800 blocks. Small sizes are raised to a minimum: 320 by 180 has
    // 240 blocks but reports 396. Frame rates are in hundredths and halve downwards, so 30 gives
    // 3000, 1500 and for some codecs 750. A rate that is negative or not a number gives an empty
    // list.
    const struct {
        Index eIndex;
        CKroVideoCapabilityConfig::Layer size;
        float fRate;
        std::vector<uint32_t> expected;  // Codec, level, macroblock rate, frame size, size class, frame rates.
    } kCases[] = {
        {kAVC, {1280, 720}, 30, {100, 20, 108000, 3600, 639000, 1500, 3000}},
        {kSVC, {1280, 720}, 30, {101, 20, 108000, 3600, 639000, 750, 1500, 3000}},
        {kAV1, {1920, 1080}, 30, {104, 20, 244800, 8160, 639000, 1500, 3000}},
        {kHEVC, {360, 640}, 20, {102, 20, 18400, 920, 255999, 500, 1000, 2000}},
        {kSVC, {320, 180}, 30, {101, 12, 7200, 396, 127999, 750, 1500, 3000}},
        {kSVC, {320, 180}, 18, {101, 12, 6000, 396, 127999, 900, 1800}},
        {kSVC, {160, 90}, 7.5f, {101, 11, 3000, 60, 63999, 375, 750}},
        {kAVC, {INT32_MAX, INT32_MAX}, 3e38f, {100, 20, kMax, kMax, 639000, kMax, kMax}},
        {kAVC, {INT32_MIN, 720}, 30, {100, 11, 3000, 60, 63999, 1500, 3000}},
        {kSVC, {160, 90}, kNaN, {101, 11, 3000, 60, 63999}},
        {kSVC, {160, 90}, -30, {101, 11, 3000, 60, 63999}},
    };
    for (const auto& row : kCases) {
        Configure({{row.size}, 1, row.fRate, 0, {}});
        const KroVideoLayerCapability c = Layers(row.eIndex).at(0);
        // Taking off 0x420000 leaves the level: 0x420014 becomes 20.
        std::vector<uint32_t> actual{c.eCodecType, c.uProfileLevelId - 0x420000, c.uMaxMacroblockRate, c.uMaxFrameSize,
                                     c.uSizeClassLimit};
        actual.insert(actual.end(), c.uFrameRates, c.uFrameRates + c.uFrameRateCount);
        EXPECT_EQ(actual, row.expected) << row.size.iWidth << " at " << row.fRate;
    }
}

TEST_F(VideoMediaInfo, OnlyLayeredCodecsListEveryLayer) {
    // Five sizes are given but only three count. AVC describes just the largest counted layer, SVC
    // lists all three.
    CKroVideoCapabilityConfig config{{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 3, 30, 0, {}};
    Configure(config);
    EXPECT_THAT(Widths(kAVC), ElementsAre(3));
    EXPECT_THAT(Widths(kSVC), ElementsAre(1, 2, 3));

    // Any layer count above the five slots is cut to five, and the value 2 switches simulcast on
    // just as 1 would.
    config.bEnableSimulcastAVC = 2;
    config.iLayerCount = INT32_MAX;
    Configure(config);
    EXPECT_THAT(Widths(kAVC), ElementsAre(1, 2, 3, 4, 5));
    EXPECT_THAT(Widths(kAV1), ElementsAre(5));
    EXPECT_THAT(Widths(kHEVC), ElementsAre(5));
}

TEST_F(VideoMediaInfo, RefusesWhatItCannotDescribe) {
    EXPECT_EQ(m_pGetter->GetMediaInfo(kAVC, m_pInfo.Receive()), KRO_E_FAIL);
    EXPECT_EQ(m_pGetter->GetMediaInfo(4, m_pInfo.Receive()), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pGetter->GetMediaInfo(-1, m_pInfo.Receive()), KRO_E_INVALIDARG);
    // A negative count gives no layers. With two layers, the zero height of the second empties the
    // whole list, although the first is usable.
    for (const int32_t iLayerCount : {INT32_MIN, 2}) {
        Configure({{{16, 16}, {16, 0}}, iLayerCount, 30, 0, {}});
        EXPECT_THAT(Widths(kSVC), ElementsAre());
    }

    Configure({{{16, 16}}, 1, 30, 0, {}});
    // Had one of the refused calls stored this, the layer set above would be gone. It is still
    // found below, even after the accepted call with a null configuration.
    const CKroVideoCapabilityConfig empty{};
    EXPECT_EQ(m_pGetter->SetConfig(1, &empty, sizeof(empty)), KRO_E_NOTIMPL);
    EXPECT_EQ(m_pGetter->SetConfig(0, &empty, sizeof(empty) - 1), KRO_E_INVALIDARG);
    EXPECT_OK(m_pGetter->SetConfig(0, nullptr, 0));
    KroVideoLayerCapability layer = Layers(kAVC).at(0);
    EXPECT_EQ(m_pInfo->GetCapability(-1, &layer, sizeof(layer)), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pInfo->GetCapability(1, &layer, sizeof(layer)), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pInfo->GetCapability(0, &layer, sizeof(layer) - 1), KRO_E_INVALIDARG);
    layer.uKind = 0;
    EXPECT_EQ(m_pInfo->GetCapability(0, &layer, sizeof(layer)), KRO_E_INVALIDARG);
}

}  // namespace
}  // namespace kro::test
