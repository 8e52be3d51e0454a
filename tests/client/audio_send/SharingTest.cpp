/*
 * Checks a track that sends shared audio, from the host's calls down to the packets that leave.
 * The tests get the track from Sharing(), which hands out the same one when asked twice, and let
 * time pass with SentIn or RunFor. Through m_probe they force engine results by name and read back
 * the engine calls made, so it is cleared before a check that concerns later calls alone.
 */
#include <array>

#include "SendFixture.h"
#include "kro/KroMediaSync.h"
#include "kro/KroRemoteAudioTrack.h"
#include "platform/audio/ZubCallbacks.h"
#include "platform/util/YqClock.h"

namespace kro::test {
namespace {

using SharingTest = SendTest;

TEST_F(SharingTest, SendsAndMeasuresBetweenStartAndStop) {
    const TrackPtr pTrack = Sharing();
    EXPECT_EQ(Sharing(), pTrack);
    // Each forced result holds for one call. Start turns the two failures into two codes of its
    // own, and since neither attempt started anything, the Stop below succeeds without a
    // StopSharing call.
    m_probe.Force("StartSharing", ZUB_E_DEVICE_BLOCKED, 1);
    EXPECT_EQ(pTrack->Start(), 0x46014106U);
    m_probe.Force("StartSharing", KRO_E_FAIL, 1);
    EXPECT_EQ(pTrack->Start(), 0x46014103U);
    EXPECT_OK(pTrack->Stop());
    EXPECT_EQ(m_probe.Count("StopSharing"), 0U);

    Started(pTrack);
    // A packet leaves every 20 ms, so 2 s give 100 and the 100 ms further down give 5. At 64000
    // bit/s each carries 64000 * 0.02 / 8 = 160 bytes; the tolerance of 1280 is 2 percent.
    EXPECT_EQ(SentIn(2s).size(), 100U);
    const KroAudioStatistics statistics = Statistics(pTrack);
    EXPECT_NEAR(statistics.uBitRate, 64000, 1280);
    EXPECT_EQ(statistics.eCodecType, KroCodecType_G711_ULAW);
    EXPECT_EQ(statistics.uSendValue1, 100U);
    EXPECT_EQ(statistics.uFrameLengthMs, 0U);
    EXPECT_EQ(configControl::FindEntity(KroMediaType_ContentAudio, kCallId)->uBitRate, statistics.uBitRate);
    EXPECT_EQ(zubControl::Stored(kCallId, "ReportMetrics", 16), (std::vector<int64_t>{104, 0, statistics.uBitRate, 0}));

    // The engine's error reaches the caller, but the track counts as stopped all the same: no
    // packet follows, and the next Start works.
    m_probe.Force("StopSharing", ZUB_E_DEVICE_IN_USE, 1);
    EXPECT_EQ(pTrack->Stop(), ZUB_E_DEVICE_IN_USE);
    EXPECT_TRUE(SentIn(100ms).empty());
    EXPECT_OK(pTrack->Start());
    EXPECT_EQ(SentIn(100ms).size(), 5U);

    // Uninit leaves it to the engine to stop the sharing.
    m_probe.Clear();
    EXPECT_OK(pTrack->Uninit());
    EXPECT_EQ(m_probe.Count("StopSharing"), 0U);
    EXPECT_TRUE(SentIn(100ms).empty());
    EXPECT_EQ(configControl::LiveEntities(), 0U);
    KroAudioStatistics none{};
    EXPECT_EQ(pTrack->GetStatistics(&none), KRO_E_INVALIDPOINTER);
}

TEST_F(SharingTest, ChoosesItsCodecOnce) {
    using Words = std::array<uint32_t, 3>;
    const TrackPtr pTrack = Sharing();
    // The getter fills the first two words and leaves the third as the caller had it, hence the
    // 77.
    EXPECT_EQ(Get(pTrack, KroTrackOption_Bandwidth, Words{0, 0, 77}), (Words{9216, 9216, 77}));
    const RefPtr<IKroMediaCodec> pOpus = Codec(KroCodecType_OPUS);
    EXPECT_OK(pOpus->SetCodecBandwidth(20000));
    EXPECT_OK(pTrack->SetCodec(pOpus.Get()));
    EXPECT_OK(pTrack->SetCodec(nullptr));
    EXPECT_EQ(Get<Words>(pTrack, KroTrackOption_Bandwidth), (Words{9728, 9728, 0}));
    EXPECT_EQ(pTrack->SetCodec(Codec(KroCodecType_PELLIT_LP).Get()), KRO_E_FAIL);
    EXPECT_OK(Set(pTrack, KroTrackOption_EnablePellit, true));
    EXPECT_OK(pTrack->SetCodec(nullptr));
    // The four SetCodec calls and the option in between lead to two engine calls in all.
    EXPECT_EQ(m_probe.Calls({"SetSharingSendCodec"}),
              (Calls{"SetSharingSendCodec(101, 60000)", "SetSharingSendCodec(106, 6000)"}));
}

TEST_F(SharingTest, HasItsOwnOptions) {
    const TrackPtr pTrack = Started(Sharing());
    for (const KroTrackOption eOption :
         {KroTrackOption_EnableEC, KroTrackOption_EnableFEC, KroTrackOption_SendingData}) {
        // False comes first, so each option is left on for the rest of the test.
        for (const bool bEnable : {false, true}) {
            EXPECT_OK(Set(pTrack, eOption, bEnable));
            EXPECT_EQ(Get<bool>(pTrack, eOption), bEnable) << eOption;
        }
        EXPECT_EQ(Set(pTrack, eOption, 1), KRO_E_INVALIDARG);
    }
    EXPECT_OK(Set(pTrack, KroTrackOption_AudioSharingMode, 2));
    EXPECT_OK(Set(pTrack, KroTrackOption_AudioSharingTransportMode, 3));
    m_probe.Force("SetAudioSharingMode", ZUB_E_DEVICE_IN_USE);
    // A mode that the engine turns down is not kept: 5 fails, and the getters still give 2 and 3.
    EXPECT_EQ(Set(pTrack, KroTrackOption_AudioSharingMode, 5), ZUB_E_DEVICE_IN_USE);
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_AudioSharingMode), 2U);
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_AudioSharingTransportMode), 3U);

    m_probe.Clear();
    EXPECT_OK(Set(pTrack, KroTrackOption_AudioSharingSubscribeStereo, true));
    EXPECT_OK(Set(pTrack, KroTrackOption_EncodedBandwidth, 32000));
    // The value must have the width of the option's type. The eight-byte one is turned back before
    // it reaches the engine, as the list of calls shows.
    EXPECT_EQ(Set(pTrack, KroTrackOption_EncodedBandwidth, uint64_t{16000}), KRO_E_INVALIDARG);
    EXPECT_EQ(m_probe.Calls(), (Calls{"SetContentAudioSubscribeStereo(1)",
                                      "SetEncodeSampleRate(" + std::to_string(pTrack->GetChannelId()) + ", 32000)"}));
    const uint8_t uVid = 9;
    EXPECT_OK(Set(pTrack, KroTrackOption_VID, KroVidList{1, &uVid}));
    EXPECT_EQ(SentIn(20ms).at(0).vids, std::vector{uVid});
    EXPECT_EQ(Set(pTrack, KroTrackOption_KROIdentity, uint64_t{1}), KRO_E_INVALIDARG);

    // Of the getters, only one needs the engine.
    EXPECT_OK(m_pEngine->Uninit());
    bool bFlag = false;
    // With the engine gone this read fails, whereas the sharing mode can still be read from the
    // track.
    EXPECT_EQ(pTrack->GetOption(KroTrackOption_EnableFEC, &bFlag, 1), KRO_E_FAIL);
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_AudioSharingMode), 2U);
}

TEST_F(SharingTest, TellsTheEngineItsDelayOnTheCommonClock) {
    const TrackPtr pTrack = Started(Sharing());
    auto& sync = dynamic_cast<AudioSyncInterface&>(*pTrack);
    uint32_t uDelay = 0;
    EXPECT_EQ(sync.GetTimestampDelay(0, &uDelay), KRO_E_INVALIDPOINTER);
    uint32_t uPriority = 0;
    EXPECT_OK(Query<IKroMediaSyncObject>(pTrack)->GetSyncObjectType(&uPriority));
    EXPECT_EQ(uPriority, 1U);

    RefPtr<IKroMediaSyncBox> pBox;
    ASSERT_OK(m_pEngine->CreateMediaSyncBox(pBox.Receive()));
    ASSERT_OK(pBox->AddTrack(pTrack.Get()));
    EXPECT_EQ(sync.GetTimestampDelay(0, &uDelay), KRO_E_NOSYNCSOURCE);

    // The source plays 70 ms behind the clock by which the audio engine asks.
    auto uCommon = static_cast<uint32_t>(YqNowMs() - 70);
    RefPtr<IKroRemoteAudioTrack> pSource;
    ASSERT_OK(m_pEngine->CreateRemoteAudioTrack(pSource.Receive()));
    ASSERT_OK(pBox->AddTrack(pSource.Get()));
    EXPECT_OK(pSource->SendEvent(KroTrackEvent_AudioPlaybackTimestamp, &uCommon, sizeof(uCommon)));
    RunFor(1s);
    // The delay is now - (now - 70) = 70. It is still 70 after the second that has run, not 1070,
    // though the source reported its time just once.
    EXPECT_EQ(configControl::FindEntity(KroMediaType_ContentAudio, kCallId)->uSharingValue, 70U);

    EXPECT_OK(pBox->RemoveTrack(pTrack.Get()));
    EXPECT_EQ(sync.GetTimestampDelay(0, &uDelay), KRO_E_INVALIDPOINTER);
}

}  // namespace
}  // namespace kro::test
