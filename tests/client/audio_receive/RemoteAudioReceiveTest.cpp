/*
 * Drives the receiving side of a remote audio track: packets go into the sink that the track
 * registers with its RTP channel, the clock is moved on, and the effects are read from the sync
 * box, the statistics, the options and the engine's records. A packet, not Start, opens the play
 * channel, and a long silence closes it again. Begin delivers one packet, so the counts and
 * timestamps in the tests include it. Tests that read the common time join a sync box first.
 */
#include "RemoteAudioFixture.h"
#include "backends/config/ConfigControl.h"
#include "kro/KroMediaSync.h"
#include "platform/audio/ZubRecords.h"

namespace kro::test {
namespace {

// Adds a sync box and shortcuts to the fixture. The box is empty until JoinBox has run, and
// CommonTimestamp uses it without a check, so the order matters.
class RemoteAudioReceiveTest : public RemoteAudioTest {
protected:
    void JoinBox() {
        ASSERT_OK(m_pEngine->CreateMediaSyncBox(m_pBox.Receive()));
        ASSERT_OK(m_pBox->AddTrack(m_pTrack.Get()));
    }

    uint32_t CommonTimestamp() {
        KroMediaSyncStatistics statistics{};
        EXPECT_OK(m_pBox->GetStatistics(&statistics));
        return statistics.uCommonTimestamp;
    }

    // The common time travels in uTimestamp, apart from the RTP timestamp that NextPacket counts
    // on. It is used only with bCommonTimeValid set.
    KroResult DeliverTimed(uint32_t uCommonTime, KroCodecType eCodecType = KroCodecType_G711_ULAW) {
        nasp::RTPMediaData data = NextPacket();
        data.eCodecType = eCodecType;
        data.uTimestamp = uCommonTime;
        data.bCommonTimeValid = true;
        return Deliver(data);
    }

    // Usable only while the track is attached to m_channel; moving the track to another channel
    // sets pSink to null.
    nasp::IMediaDataRecvAudioSink& Sink() { return *static_cast<nasp::IMediaDataRecvAudioSink*>(m_channel.pSink); }

    // Asking changes the next answer: what was kept of a released channel is added in once and
    // then dropped.
    KroAudioConcealmentMetrics Concealment() {
        return Get<KroAudioConcealmentMetrics>(m_pTrack,
                                               KroTrackOption_GetConcealmentMetrics_BetweenPreviousQueryAndNow);
    }

    RefPtr<IKroMediaSyncBox> m_pBox;
};

TEST_F(RemoteAudioReceiveTest, RetriesTheChannelAndTellsTheRtpLibraryOfAnOverflow) {
    CYqProbe probe;
    // Fails one time only. Start still succeeds, because the channel is not created until a packet
    // comes; the first Deliver meets the failure and the next packet tries again.
    probe.Force("CreatePlayChannel", KRO_E_FAIL, 1);
    ASSERT_OK(m_pTrack->Start());
    EXPECT_EQ(Deliver(), KRO_E_FAIL);
    for (const ZubResult answer : {ZUB_OK, ZUB_E_FAIL, ZUB_E_BUFFER_OVERFLOW}) {
        probe.Force("InsertPlayChannelPacket", answer);
        nasp::RTPMediaData data = NextPacket();
        // The sink answers success whatever the engine says. Only an overflow is reported back,
        // through bRejected in the packet itself.
        EXPECT_OK(Sink().OnRecvMediaData(&data, nullptr, nullptr));
        EXPECT_EQ(data.audio.bRejected, answer == ZUB_E_BUFFER_OVERFLOW);
    }
    EXPECT_EQ(Attached().uPlayChannels, 1u);

    FakeRTPChannel other;
    m_pTrack->SetTrackRTPChannel(&other);
    EXPECT_EQ(m_channel.pSink, nullptr);
    EXPECT_NE(other.pSink, nullptr);
    // The other channel is a local that is destroyed before the track, so the track must let go of
    // it here.
    m_pTrack->SetTrackRTPChannel(nullptr);
}

TEST_F(RemoteAudioReceiveTest, AsSourceItReportsTheCommonTimeLessWhatWaitsToBePlayed) {
    JoinBox();
    Begin();
    EXPECT_EQ(CommonTimestamp(), 0u);  // That packet had no common time.

    constexpr uint32_t kCommonTime = 50000;
    // The same 960 ticks last 120 ms on an 8 kHz RTP clock, 60 ms at 16 kHz and 20 ms at 48 kHz.
    // G.722 counts as 8 kHz, since its RTP clock runs at half its sampling rate.
    constexpr uint32_t kWaitingTicks = 960;
    Edit<uint32_t>("GetPlayChannelPlayoutTimestamp", [this](uint32_t& uTimestamp) {
        // Places playout 960 ticks behind the newest packet. For the second packet that is 160 -
        // 960, which wraps to 4294966496, so the track's subtraction has to work across the wrap.
        uTimestamp = (m_uPackets - 1) * kPacketSamples - kWaitingTicks;  // Before the wrap, at first.
    });
    const struct {
        KroCodecType eCodecType;
        const char* pPayloadType;
        uint32_t uDelayMs;
    } kCases[] = {
        {KroCodecType_G711_ALAW, "8", 120}, {KroCodecType_OPUS, "101", 20},      {KroCodecType_G722, "9", 120},
        {KroCodecType_G7221_32, "104", 60}, {KroCodecType_PELLIT_HP, "105", 60},
    };
    for (const auto& row : kCases) {
        CYqProbe probe;
        EXPECT_OK(DeliverTimed(kCommonTime, row.eCodecType));
        // For example, 50000 - 120 = 49880 for A-law.
        EXPECT_EQ(CommonTimestamp(), kCommonTime - row.uDelayMs) << row.eCodecType;
        EXPECT_THAT(probe.Calls({"InsertPlayChannelPacket"}),
                    ElementsAre(::testing::HasSubstr(std::string(", ") + row.pPayloadType + ", ")));
    }

    const uint32_t uBefore = CommonTimestamp();
    CYqProbe probe;
    // A common time of 1 would show at once if it were used. Comfort noise and KroCodecType_AVC
    // are inserted without touching the reported time, and the third packet is inserted before the
    // failing playout query, so its error comes back although the engine has the packet.
    EXPECT_OK(DeliverTimed(1, KroCodecType_CNG));
    EXPECT_OK(DeliverTimed(1, KroCodecType_AVC));
    probe.Force("GetPlayChannelPlayoutTimestamp", ZUB_E_CHANNEL_NOT_FOUND);
    EXPECT_EQ(DeliverTimed(1), ZUB_E_CHANNEL_NOT_FOUND);
    EXPECT_EQ(probe.Count("InsertPlayChannelPacket"), 3u);
    EXPECT_EQ(CommonTimestamp(), uBefore);
}

TEST_F(RemoteAudioReceiveTest, WarnsOfAPacketThatWasHeldUp) {
    JoinBox();
    Begin();
    TraceRecorder trace;
    RunFor(200ms);
    Deliver();
    EXPECT_FALSE(trace.Has("recdiff"));
    // The timestamps of successive packets are 20 ms apart however late they come. An arrival 200
    // ms after the last passes without a word, one after 250 ms is warned of.
    RunFor(250ms);
    Deliver();
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "TSdiff:20 ms, recdiff:250 ms"));
}

TEST_F(RemoteAudioReceiveTest, OnlyTheSourcePassesOnTheHostsPlaybackTime) {
    JoinBox();
    const auto pSecond = NewRemoteTrack(*m_pEngine);
    EXPECT_OK(m_pBox->AddTrack(pSecond.Get()));
    uint32_t uFirstTime = 111, uSecondTime = 222;
    EXPECT_OK(m_pTrack->SendEvent(KroTrackEvent_AudioPlaybackTimestamp, &uFirstTime, 4));
    EXPECT_OK(pSecond->SendEvent(KroTrackEvent_AudioPlaybackTimestamp, &uSecondTime, 4));
    // The second track's event came later and was accepted, yet the time of the first track added
    // to the box stands.
    EXPECT_EQ(CommonTimestamp(), 111u);

    EXPECT_EQ(m_pTrack->SendEvent(KroTrackEvent_AudioPlaybackTimestamp, &uFirstTime, 8), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->SendEvent(KroTrackEvent_AudioPlaybackTimestamp, nullptr, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->SendEvent(KroTrackEvent_AudioCaptureDataError, &uFirstTime, 4), KRO_E_NOTIMPL);
}

TEST_F(RemoteAudioReceiveTest, AnswersTheQueriesOfTheRtpLibrary) {
    nasp::AudioReceiveState state{};
    nasp::AudioConcealmentStat stat{};
    nasp::AudioConcealedSeconds seconds{};
    uint32_t uSSRC = 0;
    uint16_t uSequence = 0;
    uint8_t uFlag = 0;
    EXPECT_EQ(Sink().GetReceiveState(&state), KRO_S_FALSE);
    EXPECT_EQ(Sink().GetAudioConcealmentStat(&stat, &seconds), KRO_S_FALSE);
    Begin();
    EXPECT_EQ(Sink().GetPlayingSSRCAndSeq(&uSSRC, &uSequence), KRO_E_FAIL);
    EXPECT_EQ(Sink().GetPlayingSSRCAndFlag(&uSSRC, &uFlag), KRO_E_FAIL);

    JoinBox();
    RunFor(100ms);  // 40 ms to start, 20 to play, and 40 without audio.
    Deliver();
    EXPECT_OK(Sink().GetPlayingSSRCAndSeq(&uSSRC, &uSequence));
    EXPECT_OK(Sink().GetPlayingSSRCAndFlag(&uSSRC, &uFlag));
    EXPECT_THAT((std::array<uint32_t, 3>{uSSRC, uSequence, uFlag}), ElementsAre(kSSRC, 1, 1));
    EXPECT_OK(Sink().GetAudioConcealmentStat(&stat, &seconds));
    // Of the 100 ms, the 20 that played count as on time and the 40 silent ones after them as the
    // interruption; the 40 before the start appear in neither.
    EXPECT_EQ(stat.uOnTimeDuration, 20u);
    EXPECT_EQ(stat.uMeanInterruptSize, 40u);
    Edit<ZubReceiveState>("GetPlayChannelReceiveState", [](ZubReceiveState& answer) { answer.uRFactor = 93; });
    EXPECT_OK(Sink().GetReceiveState(&state));
    EXPECT_EQ(state.uRFactor, 93);
}

TEST_F(RemoteAudioReceiveTest, MeasuresTheBitRateEachSecond) {
    // Ties the track to the call under which the configuration entity is looked up below.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_KROIdentity, uint64_t{kCallId}));
    JoinBox();
    Begin();
    for (int i = 1; i < 25; ++i) {
        DeliverTimed(9000);
    }
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SendingData, false));
    // Refused while the flag is off and left out of the rate: 25 packets of 160 bytes make 32,000
    // bits, a 26th would make 33,280.
    EXPECT_EQ(Deliver(), KRO_S_FALSE);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SendingData, true));
    RunFor(1s, 1s);
    EXPECT_EQ(StatisticsOf(m_pTrack).uBitRate, 32000u);
    EXPECT_THAT(Stored("ReportMetrics", ZubMetricsId_Receive), ElementsAre(2, 0, 0, 32000));
    auto entity = configControl::FindEntity(KroMediaType_MainAudio, kCallId).value();
    EXPECT_EQ(entity.channelBitRates[m_pTrack->GetChannelId()], 32000u);
    EXPECT_TRUE(entity.channelSync[m_pTrack->GetChannelId()].bCommonTimestampValid);

    // A flood must not make the figure wrap.
    for (int i = 0; i < 4000; ++i) {
        // This makes 5,120,000 bits in the second. Multiplied by 1,000 for a division by
        // milliseconds, that would no longer fit in 32 bits.
        Deliver();
    }
    RunFor(1s, 1s);
    EXPECT_EQ(StatisticsOf(m_pTrack).uBitRate, 4000u * kPacketSamples * 8);
}

TEST_F(RemoteAudioReceiveTest, StatisticsFillTheReceivingFieldsAndLeaveTheRest) {
    KroAudioStatistics statistics{};
    // The 99s mark fields so that the checks can tell one that was overwritten from one left
    // alone.
    statistics.uCaptureErrorCount = statistics.uEndToEndDelay[0] = 99;
    statistics.fVoiceLevelAvg = 99;
    EXPECT_EQ(m_pTrack->GetStatistics(&statistics), KRO_S_FALSE);
    Begin();
    CYqProbe probe;
    probe.Force("GetPlayChannelInfo", ZUB_E_CHANNEL_NO_DATA, 1);
    EXPECT_EQ(m_pTrack->GetStatistics(&statistics), KRO_S_FALSE);
    EXPECT_EQ(statistics.uEndToEndDelay[0], 99u);

    zubControl::Store(kCallId, "GetPlayChannelE2EDelay", {1, 2, 3, 4});
    zubControl::Store(kCallId, "GetRxSpeechEnhancementsStats", {5, 6, 7, 8, 9, 10});
    EXPECT_OK(m_pTrack->GetStatistics(&statistics));
    EXPECT_EQ(statistics.eCodecType, KroCodecType_G711_ULAW);
    EXPECT_THAT((std::array{statistics.uSendValue1, statistics.uSendValue3, statistics.uSendCounter5,
                            statistics.uFrameLengthMs, statistics.uCaptureErrorCount}),
                ElementsAre(1, 8000, 20, 20, 99));
    EXPECT_EQ(statistics.fVoiceLevelAvg, 0);
    // The engine's first and third delays change places on the way: 1, 2, 3, 4 arrives as 3, 2, 1,
    // 4.
    EXPECT_THAT(statistics.uEndToEndDelay, ElementsAre(3, 2, 1, 4));
    EXPECT_THAT(statistics.bySpeechEnhancement, ElementsAre(5, 6));
    EXPECT_THAT(statistics.uSpeechEnhancement, ElementsAre(7, 8, 9, 10));

    // Losing the delays does not fail the whole query; they are cleared rather than left at their
    // old values.
    probe.Force("GetPlayChannelE2EDelay", KRO_E_FAIL);
    // Payload type 13 is comfort noise in RTP. The codec reported stays that of the speech.
    Edit<ZubPlayChannelInfo>("GetPlayChannelInfo", [](ZubPlayChannelInfo& info) { info.iPayloadType = 13; });
    EXPECT_OK(m_pTrack->GetStatistics(&statistics));
    EXPECT_THAT(statistics.uEndToEndDelay, Each(0));
    EXPECT_EQ(statistics.eCodecType, KroCodecType_G711_ULAW);
}

TEST_F(RemoteAudioReceiveTest, ReleasesASilentChannelOnceAndKeepsItsConcealmentForTheNextQuery) {
    // The edit applies to whichever channel is asked, so the released one and its successor give
    // the same figures.
    Edit<ZubConcealmentMetrics>("GetPlayChannelConcealmentMetrics", [](ZubConcealmentMetrics& metrics) {
        metrics = {.uConcealedMs = 100, .uMaxConcealedMs = 60, .uActiveSpeechMs = 1000, .uCounter3 = 3, .uCounter4 = 4};
        metrics.uCounter9 = 9;
        metrics.uShortCounters[5] = 7;
    });
    const auto figures = [](const KroAudioConcealmentMetrics& metrics) {
        return std::array<uint32_t, 7>{metrics.uConcealedMs,     metrics.uMaxConcealedMs,   metrics.uActiveSpeechMs,
                                       metrics.uInterruptions,   metrics.uLongestLossBurst, metrics.uCounter9,
                                       metrics.uShortCounters[5]};
    };
    Begin();
    TraceRecorder trace;
    RunFor(29s, 1s);
    EXPECT_EQ(Attached().uPlayChannels, 1u);
    // 32 s of silence in all, past the limit of 30. The two counts below show that the release is
    // traced once and that no other duration is.
    RunFor(3s, 1s);
    EXPECT_EQ(Attached().uPlayChannels, 0u);
    EXPECT_EQ(trace.Count("No data more than 30seconds"), 1u);
    EXPECT_EQ(trace.Count("No data more than"), 1u);

    // New audio opens a new channel, which is heard at full level.
    EXPECT_EQ(SpeakerPeak(), kLevel);
    // The kept figures and the new channel's are combined by kind: durations and counts add up
    // (100 + 100, 3 + 3, 7 + 7), while the longest concealment, the longest burst and uCounter9
    // stay at 60, 4 and 9 instead of doubling. The second query has the new channel's figures
    // alone.
    EXPECT_THAT(figures(Concealment()), ElementsAre(200, 60, 2000, 6, 4, 9, 14));
    EXPECT_THAT(figures(Concealment()), ElementsAre(100, 60, 1000, 3, 4, 9, 7));
    EXPECT_EQ(Concealment().buckets.size(), 11u);
}

}  // namespace
}  // namespace kro::test
