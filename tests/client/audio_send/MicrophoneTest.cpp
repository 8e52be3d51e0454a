/*
 * Takes the engine's microphone track through its life: creation, starting and stopping, refused
 * starts, statistics, codec choice, bandwidth limits and a configuration key. Microphone()
 * supplies the track, m_probe and zubControl steer the audio backend and record what reaches it,
 * and the fixture's RTP channel keeps the packets. Time passes only where a test calls RunFor, so
 * packet and tick counts can be compared with fixed numbers. Failures forced with a count of 1 hit
 * one call and leave the next alone.
 */
#include <future>

#include "SendFixture.h"
#include "kro/KroAudioEngineInfo.h"
#include "support/Together.h"

namespace kro::test {
namespace {

using MicrophoneTest = SendTest;

TEST_F(MicrophoneTest, TheEngineKeepsOneAndKnowsItsChannel) {
    const uint8_t uSetting = 3;
    // There is no channel to apply the setting to until a microphone track exists. The same call
    // succeeds further down, once there is one.
    EXPECT_EQ(m_pEngine->SetAudioEngineInfo(&uSetting, 1, KroAudioEngineInfo_ChannelSetting), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->CreateLocalAudioTrack(nullptr), KRO_E_INVALIDPOINTER);

    TrackPtr pFailed;
    // Only one creation is made to fail. The attempt must leave the caller's pointer empty and
    // must not keep the engine from making a working track on the next request.
    m_probe.Force("CreateRecordChannel", KRO_E_FAIL, 1);
    EXPECT_EQ(m_pEngine->CreateLocalAudioTrack(pFailed.Receive()), KRO_E_FAIL);
    EXPECT_FALSE(pFailed);

    const TrackPtr pTrack = Microphone();
    // A second request hands out the same track, so the capture is initialised once however many
    // callers ask.
    EXPECT_EQ(Microphone(), pTrack);
    EXPECT_EQ(m_probe.Count("SpecialInit4Capture"), 1U);
    EXPECT_EQ(zubControl::ProcessOption(ZubProcessOption_SendCallId), "0");
    EXPECT_OK(m_pEngine->SetAudioEngineInfo(&uSetting, 1, KroAudioEngineInfo_ChannelSetting));
    EXPECT_EQ(zubControl::Stored(kCallId, "SetChannelSetting", pTrack->GetChannelId()).at(1), uSetting);

    IKroExternalInputter* pInputter = nullptr;
    EXPECT_EQ(pTrack->GetExternalInputter(&pInputter), KRO_E_NOTAVAILABLE);
    EXPECT_EQ(pTrack->SetAudioTrackStatusSink(nullptr), KRO_E_INVALIDPOINTER);
    // Dropping the earlier calls lets the full list be compared below, order included.
    m_probe.Clear();
    EXPECT_OK(pTrack->DisposeAudioUnit4IOS());
    EXPECT_OK(pTrack->MandatoryStartOrStopAudioUnit(true));
    EXPECT_OK(pTrack->MandatoryStartOrStopAudioUnit(false));
    EXPECT_EQ(m_probe.Calls(), (Calls{"DisposeIOSAudioUnit4Capture()", "ForceStartOrStopIOSAudioUnit4Capture(1)",
                                      "ForceStartOrStopIOSAudioUnit4Capture(0)"}));
}

TEST_F(MicrophoneTest, SendsBetweenStartAndStop) {
    const TrackPtr pTrack = Microphone();
    EXPECT_OK(pTrack->SetTrackRTPChannel(&m_channel));
    // With false the track starts but capture does not, so no packet leaves until
    // StartCaptureEngine. The plain Start() further down needs no such second call.
    EXPECT_OK(pTrack->Start(false));
    EXPECT_TRUE(SentIn(100ms).empty());

    EXPECT_OK(pTrack->StartCaptureEngine());
    const std::vector<Sent> sent = SentIn(100ms);
    // Packets are 20 ms long, so 100 ms gives five.
    ASSERT_EQ(sent.size(), 5U);
    EXPECT_EQ(sent[0].record.eCodecType, KroCodecType_OPUS);
    // 960 timestamp units for 20 ms is a clock of 48000 a second.
    EXPECT_EQ(sent[1].record.uRTPTimestamp - sent[0].record.uRTPTimestamp, 960U);

    EXPECT_OK(pTrack->Stop());
    EXPECT_TRUE(SentIn(100ms).empty());
    EXPECT_OK(pTrack->Start());
    // The codec changes while the track runs. Reading the fifth packet also shows that the pace of
    // five in 100 ms has held.
    EXPECT_OK(pTrack->SwitchCodec(Codec(KroCodecType_G711_ALAW).Get()));
    EXPECT_EQ(SentIn(100ms).at(4).record.eCodecType, KroCodecType_G711_ALAW);

    // The track is still started here, so Uninit has to end the sending itself. It also gives up
    // the channel and the channel id, and the track cannot be started again afterwards.
    EXPECT_OK(pTrack->Uninit());
    EXPECT_EQ(m_channel.uReferences, 0U);
    EXPECT_EQ(pTrack->GetChannelId(), -1);
    EXPECT_EQ(pTrack->Start(), KRO_E_FAIL);
    EXPECT_EQ(m_probe.Count("StopSend"), 2U);
}

// Two stops overlap inside one send. The clock thread delivers a packet, the callback wakes the
// second thread, that thread's Stop gets as far as waiting for the send, and then the callback
// calls Stop as well. Both must return: a track that held a lock across the send, or waited in the
// callback for its own send, would hang here.
TEST_F(MicrophoneTest, ItsTransportMayStopItWhileAnotherThreadStopsIt) {
    const TrackPtr pTrack = Microphone();
    TraceRecorder trace(KroTraceLevel_Detail);
    std::promise<void> sending;
    std::atomic<bool> bArmed{true};
    // The fixture's callback is copied before it is replaced, so packets still land in m_sent.
    m_channel.onSend = [&, record = m_channel.onSend](nasp::RTPMediaData& data) {
        record(data);
        // Only the first packet takes this branch. A second set_value on the same promise would
        // throw, and the sends after the restart must simply be recorded.
        if (bArmed.exchange(false)) {
            sending.set_value();
            // The other thread then waits for this send to end.
            EXPECT_TRUE(WaitFor([&] { return trace.Has("SetRTPChnnel begin, pRTPchnnel = 0"); }));
            EXPECT_OK(pTrack->Stop());
        }
    };
    Started(pTrack);
    // Removes what starting has logged, so that the wait in the callback can only be met by a
    // later line.
    trace.Clear();
    RunTogether({[] { RunFor(100ms); },
                 [&] {
                     // Holds this Stop back until a send is under way; otherwise it could finish
                     // before there is anything to overlap with.
                     sending.get_future().wait();
                     EXPECT_OK(pTrack->Stop());
                 }});
    EXPECT_EQ(SentIn(100ms).size(), 0U);
    // Start alone brings the packets back, without a new SetTrackRTPChannel.
    EXPECT_OK(pTrack->Start());
    EXPECT_NE(SentIn(100ms).size(), 0U);
}

TEST_F(MicrophoneTest, AFailedStartSaysWhy) {
    const TrackPtr pTrack = Microphone();
    // Pairs what StartSend answers with what Start makes of it. Denied and blocked share one code,
    // and in use shares another with KRO_S_FALSE, so anything other than a plain OK counts as a
    // refusal.
    const std::pair<KroResult, KroResult> kRefusals[] = {{ZUB_E_DEVICE_ACCESS_DENIED, 0x46014106},
                                                         {ZUB_E_DEVICE_BLOCKED, 0x46014106},
                                                         {ZUB_E_DEVICE_IN_USE, 0x46014103},
                                                         {KRO_S_FALSE, 0x46014103}};
    for (const auto& refusal : kRefusals) {
        m_probe.Force("StartSend", refusal.first, 1);
        EXPECT_EQ(pTrack->Start(), refusal.second);
    }
    // This failure is passed on unchanged, while having no capture device at all gets a code of
    // its own.
    m_probe.Force("GetDeviceEnumerator", KRO_E_FAIL, 1);
    EXPECT_EQ(pTrack->Start(), KRO_E_FAIL);
    zubControl::UnplugAll(ZubFlow_Capture);
    EXPECT_EQ(pTrack->Start(), 0x46014101U);

    // The timer of a refused start outlives Stop, but not Uninit.
    yqControl::Settle();
    // Recording begins only now, so the counts below leave out the starts above.
    TraceRecorder trace;
    EXPECT_OK(pTrack->Stop());
    RunFor(1s);
    // One second gives one tick, which finds the audio stopped. The two seconds after Uninit add
    // none, so the count of OnTimer stays at 1.
    EXPECT_EQ(trace.Count("GetAudioStatus false while audio is not init or start"), 1U);
    EXPECT_OK(pTrack->Uninit());
    RunFor(2s);
    EXPECT_EQ(trace.Count("::OnTimer"), 1U);
}

TEST_F(MicrophoneTest, MeasuresWhatItSends) {
    const TrackPtr pTrack = Started(Microphone());
    const uint64_t uIdentity = KROIdentity{42, KroSessionType_Audio}.Pack();
    EXPECT_OK(Set(pTrack, KroTrackOption_KROIdentity, uIdentity));
    // Setting the same identity again must not reach the audio engine a second time.
    EXPECT_OK(Set(pTrack, KroTrackOption_KROIdentity, uIdentity));
    EXPECT_EQ(m_probe.Count("SetTrackIdentity"), 1U);
    RunFor(2s);

    // The packet that is due with a tick may count for either second.
    const KroAudioStatistics statistics = Statistics(pTrack);
    // G.711 is 8000 samples of 8 bits a second, which makes 64000. The tolerance is one packet:
    // 160 bytes, or 1280 bits.
    EXPECT_NEAR(statistics.uBitRate, 64000, 1280);
    EXPECT_EQ(statistics.eCodecType, KroCodecType_G711_ULAW);
    // Two seconds at 20 ms a packet make 100.
    EXPECT_EQ(statistics.uSendValue1, 100U);
    EXPECT_EQ(statistics.uFrameLengthMs, 20U);
    EXPECT_EQ(statistics.uCaptureErrorCount, 0U);
    EXPECT_NEAR(statistics.fVoiceLevelAvg, -15, 0.5);
    // Reading the statistics uses up the average: with no time passed since the last read it falls
    // back to -100. That is why the first result is kept in a local.
    EXPECT_EQ(Statistics(pTrack).fVoiceLevelAvg, -100);
    EXPECT_EQ(configControl::FindEntity(KroMediaType_MainAudio, 42)->uBitRate, statistics.uBitRate);
    EXPECT_EQ(zubControl::Stored(kCallId, "ReportMetrics", 14), (std::vector<int64_t>{102, 0, statistics.uBitRate, 0}));

    int32_t iDb = 0;
    uint32_t uLevel = 0;
    EXPECT_OK(pTrack->GetVoiceLevel(&iDb));
    EXPECT_OK(pTrack->GetVoiceLevel(&uLevel));
    EXPECT_NEAR(iDb, -15, 1);
    // Both overloads describe one level: 20 * log10(5793 / 32768) is about -15.
    EXPECT_NEAR(uLevel, 5793, 200);
    EXPECT_EQ(pTrack->GetStatistics(nullptr), KRO_E_INVALIDARG);
    // The casts pick the overload; a bare nullptr would fit both.
    EXPECT_EQ(pTrack->GetVoiceLevel(static_cast<int32_t*>(nullptr)), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->GetVoiceLevel(static_cast<uint32_t*>(nullptr)), KRO_E_INVALIDARG);

    // A new identity takes the entry of the old one away.
    EXPECT_OK(Set(pTrack, KroTrackOption_KROIdentity, KROIdentity{43, KroSessionType_Audio}.Pack()));
    EXPECT_FALSE(configControl::FindEntity(KroMediaType_MainAudio, 42));
    EXPECT_OK(pTrack->Stop());
    EXPECT_EQ(Statistics(pTrack).eCodecType, KroCodecType_Unknown);
}

TEST_F(MicrophoneTest, CountsSecondsInWhichTheCaptureIsOffPace) {
    const TrackPtr pTrack = Started(Microphone());
    EXPECT_OK(Set(pTrack, KroTrackOption_KROIdentity, uint64_t{42}));
    std::atomic<uint32_t> uFrames{0};
    zubControl::EditAnswers(kCallId, "GetAudioStatus",
                            [&](void* pCount, int32_t) { *static_cast<uint32_t*>(pCount) = uFrames; });
    // Each row adds frames to a running total and gives the error count expected after that
    // second. The totals are 5, 95, 205, 294 and 405. From 90 to 110 new frames are on pace, 89
    // and 111 are not, and the low first reading is not held against the device.
    const std::pair<uint32_t, uint32_t> kFramesAndErrors[] = {{5, 0}, {90, 0}, {110, 0}, {89, 1}, {111, 2}};
    for (const auto& second : kFramesAndErrors) {
        uFrames += second.first;
        RunFor(1s);
        EXPECT_EQ(Statistics(pTrack).uCaptureErrorCount, second.second) << second.first;
    }
    EXPECT_EQ(configControl::FindEntity(KroMediaType_MainAudio, 42)->uCaptureErrorCount, 2U);
    EXPECT_OK(pTrack->Stop());

    // Before the first packet a device has nine seconds.
    EXPECT_OK(pTrack->Start(false));
    // One millisecond short of nine seconds the event is accepted but not counted; at 9000 ms it
    // is. The count of 2 from before the Stop carries over into the new run.
    RunFor(8999ms, 8999ms);
    EXPECT_OK(pTrack->SendEvent(KroTrackEvent_AudioCaptureDataError, nullptr, 0));
    EXPECT_EQ(Statistics(pTrack).uCaptureErrorCount, 2U);
    RunFor(1ms, 1ms);
    EXPECT_OK(pTrack->SendEvent(KroTrackEvent_AudioCaptureDataError, nullptr, 0));
    EXPECT_EQ(Statistics(pTrack).uCaptureErrorCount, 3U);
}

TEST_F(MicrophoneTest, ChoosesTheSendCodec) {
    const TrackPtr pTrack = Microphone();
    const auto choose = [&](const RefPtr<IKroMediaCodec>& pCodec, KroResult expected) {
        m_probe.Clear();
        EXPECT_EQ(pTrack->SetCodec(pCodec.Get()), expected);
        return m_probe.Calls({"SetSendCodec"});
    };
    const std::string lead = "SetSendCodec(" + std::to_string(pTrack->GetChannelId());
    // No codec and comfort noise both lead to the same send codec. The two refusals that follow
    // must not touch the audio engine at all.
    EXPECT_EQ(choose(nullptr, KRO_S_OK), Calls{lead + ", 101, 0)"});
    EXPECT_EQ(choose(Codec(KroCodecType_CNG), KRO_S_OK), Calls{lead + ", 101, 0)"});
    EXPECT_EQ(choose(Codec(KroCodecType_AVC, KroMediaType_MainVideo), KRO_E_FAIL), Calls{});
    EXPECT_EQ(choose(Codec(KroCodecType_PELLIT_HP), KRO_E_FAIL), Calls{});

    // The refused codec has been kept.
    EXPECT_OK(Set(pTrack, KroTrackOption_EnablePellit, true));
    EXPECT_OK(Set(pTrack, KroTrackOption_CodecDelaySwitch, true));
    // The engine's refusal does not show in the result: SetCodec still answers KRO_S_OK. The final
    // 1 comes from the delay switch set above, and null now leads to 105 instead of 101.
    m_probe.Force("SetSendCodec", KRO_E_FAIL);
    EXPECT_EQ(choose(nullptr, KRO_S_OK), Calls{lead + ", 105, 1)"});
}

TEST_F(MicrophoneTest, KeepsTheAllocatedBandwidthWithinItsBounds) {
    const TrackPtr pTrack = Microphone();
    const RefPtr<IKroMediaCodec> pOpus = Codec(KroCodecType_OPUS);
    // The upper bound is 60000. The lower one is 26000, or the codec's own rate where that is
    // smaller: an estimate of 20000 becomes 26000 for a codec at 32000, but 24000 for one at
    // 24000.
    const struct {
        uint32_t uCodecRate, uEstimate, uGiven;
    } kCases[] = {{32000, 20000, 26000},
                  {32000, 40000, 40000},
                  {32000, 70000, 60000},
                  {24000, 20000, 24000},
                  {24000, 25000, 25000}};
    KroUpLinkStat uplink{};
    for (const auto& row : kCases) {
        EXPECT_OK(pOpus->SetCodecBandwidth(row.uCodecRate));
        EXPECT_OK(pTrack->SetCodec(pOpus.Get()));
        uplink.dwEvaluateBandwidth = row.uEstimate;
        EXPECT_OK(pTrack->SendEvent(KroTrackEvent_UpLinkStat, &uplink, sizeof(uplink)));
        EXPECT_EQ(zubControl::Stored(kCallId, "SetAllocatedBandwidth").at(0), row.uGiven);
    }
    // A size that does not match is refused, yet no data at all is accepted.
    EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_UpLinkStat, &uplink, sizeof(uplink) - 1), KRO_E_INVALIDARG);
    EXPECT_OK(pTrack->SendEvent(KroTrackEvent_UpLinkStat, nullptr, 0));
    EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_ForceKeyFrame, &uplink, sizeof(uplink)), KRO_E_NOTIMPL);
    // The bounds equal those seen above, so it is the leading 0 that turns the event off.
    EXPECT_OK(Set(pTrack, KroTrackOption_AdaptiveBandwidthConfig, std::array<uint32_t, 3>{0, 26000, 60000}));
    EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_UpLinkStat, &uplink, sizeof(uplink)), KRO_E_NOTIMPL);
}

TEST_F(MicrophoneTest, FollowsTheEchoCancellerKeyWhileItLives) {
    // Taken before the track exists, so that the comparison at the end shows a subscription left
    // behind.
    const size_t uSubscriptions = configControl::LiveSubscriptions();
    EXPECT_OK(Microphone()->InitKroConfig(kCallId, KroSessionType_Audio, 1));
    EXPECT_EQ(m_probe.Calls({"InitTrackConfig"}).back(), "InitTrackConfig(7, 0, 1)");
    kroStore::KroConfigHelper(kCallId).SetKroConfig(KroSessionType_Audio, "VesnaAEC", kroStore::KroConfigData(1));
    // The change has to arrive before the recorded calls are read.
    yqControl::Settle();
    EXPECT_EQ(m_probe.Calls({"EnableVesnaAEC"}), Calls{"EnableVesnaAEC(1)"});
    // The test holds no track of its own, so the engine's reference is the last one and letting
    // the engine go ends the subscription.
    m_pEngine.Reset();
    EXPECT_EQ(configControl::LiveSubscriptions(), uSubscriptions);
    configControl::Reset();
}

}  // namespace
}  // namespace kro::test
