/*
 * Tests the receiving end of a video channel by looping a real source channel back into it. A
 * picture given to Send is encoded by the source, leaves through m_out, and Receive hands it to
 * the sink of m_in, from where the listening channel decodes it for the consumer. Losses, overdue
 * packets and another encoder's units enter at that same point. The fixture notes the channel's
 * callbacks as lines for Events() and answers its play decisions, but passes no key frame request
 * on to the source, so a test that needs a key frame forces one itself.
 */
#include "VideoFixture.h"
#include "support/FakeRTPChannel.h"

namespace kro::test {
namespace {

// The parameter sets and the first bytes of slices of a 34x18 High profile stream.
const Bytes kForeignSets = {0,    0,    0,    1, 0x67, 0x64, 0x00, 0x0A, 0xAC, 0xD9, 0x4D, 0x78, 0x88,
                            0x8C, 0x04, 0x40, 0, 0,    0,    1,    0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0};
const Bytes kForeignIdr = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x2B, 0xFF};
const Bytes kForeignSlice = {0, 0, 0, 1, 0x41, 0x9A, 0x21, 0x6C};

class ListenChannel : public VideoBackend, public IDaxVideoListenChannelNotifySink, public IAVSyncListenController {
protected:
    void SetUp() override {
        ASSERT_OK(TolanDaxCreateEngine(m_pEngine.Receive()));
        ASSERT_OK(m_pEngine->CreateVideoSourceChannel(0, DAX_REALTIME_APP, 0, nullptr, &m_pSource));
        ASSERT_OK(m_pEngine->CreateVideoListenChannel(0, 0, KroI420, EngineCodec_H264Svc, DAX_REALTIME_APP, nullptr,
                                                      &m_pChannel));
        m_out.onSend = [this](const nasp::RTPMediaData& data) {
            // A lost frame still arrives, empty but with its time stamp, and the channel takes
            // that as the loss.
            Receive(m_bLose ? Bytes() : Bytes(data.pData, data.pData + data.uLength), data.uTimestamp);
        };
        m_pSource->SetRTPChannel(&m_out);
        m_pSource->StartSend();
        m_pChannel->SetRTPChannel(&m_in);
        m_pChannel->SetNotifySink(this);
        m_pChannel->SetSyncListenController(this, 0);
        m_pChannel->AddRender(m_pConsumer.Get());
        m_pChannel->Start();
        yqControl::Settle();
    }

    // The source and listening channels are raw pointers obtained from the engine and are not to
    // be used after this. The fake RTP channels and the sinks belong to the fixture and are still
    // there.
    void TearDown() override { m_pEngine.Reset(); }

    void Receive(const Bytes& stream, uint32_t uTimeMs = 0) {
        nasp::RTPMediaData data{};
        data.eKind = nasp::MediaKind::Video;
        // The bytes are only lent for the call: those that onSend passes are a temporary, gone
        // once Receive returns.
        data.pData = stream.data();
        data.uLength = static_cast<uint32_t>(stream.size());
        data.uSSRC = 7;
        // The RTP clock runs at 90 ticks a millisecond, so 100 ms becomes 9,000. The product wraps
        // at 32 bits, while uTimestamp keeps the plain milliseconds.
        data.uRTPTimestamp = uTimeMs * 90;
        data.uTimestamp = uTimeMs;
        data.bCommonTimeValid = m_bCommonTime ? 1 : 0;
        m_in.pSink->OnRecvMediaData(&data, nullptr, nullptr);
    }

    /// A packet of the picture at this time has been waited for longer than the patience.
    void ReceiveOverdue(uint32_t uTimeMs) {
        // Carries no bytes: the RTP timestamp alone tells which picture is held up.
        nasp::RTPMediaData overdue{};
        overdue.eKind = nasp::MediaKind::Video;
        overdue.uSSRC = 7;
        overdue.uRTPTimestamp = uTimeMs * 90;
        overdue.bOverdue = 1;
        m_in.pSink->OnRecvMediaData(&overdue, nullptr, nullptr);
    }

    void Send(uint32_t uTimeMs, bool bLose = false) {
        m_bLose = bLose;
        m_pSource->DeliverImage(Picture(uTimeMs).Get());
    }

    /// The time stamps of the pictures shown, each of which must be exact.
    std::vector<uint32_t> Shown() {
        yqControl::Settle();
        std::vector<uint32_t> times;
        for (const Sample& pPicture : m_pConsumer->pictures.Take()) {
            times.push_back(FormatOf(pPicture).uTimestamp);
            // A picture is determined by its time, so the original can be made again from the time
            // stamp. Comparing all bytes means that coding may not change any of them.
            EXPECT_EQ(BytesOf(pPicture), BytesOf(Picture(times.back())));
        }
        return times;
    }

    KroResult OnKeyFrameLost(uint32_t, uint32_t uSsrc, bool, bool*) override { return Note(Line("lost", uSsrc)); }
    KroResult OnRenderBlocked(uint32_t, bool bBlocked, uint32_t) override { return Note(Line("blocked", bBlocked)); }
    KroResult OnRenderIndication(uint32_t) override { return Note("first"); }
    KroResult OnListenParameterChanged(uint32_t, uint32_t eType, uint32_t uValue) override {
        // The width is in the low 16 bits and the height in the high ones: 64x36 comes as 36 *
        // 65536 + 64 = 2359360.
        return Note(Line("size", eType, uValue & 0xFFFF, uValue >> 16));
    }
    KroResult OnKeyFrameLostTimeout() override { return Note("timeout"); }
    KroResult OnOcrOutput(uint32_t uWidth, uint32_t uHeight, uint32_t, const char*) override {
        return Note(Line("text", uWidth, uHeight));
    }
    KroResult OnVideoListenChannelError(KroResult, uint32_t uReason) override { return Note(Line("error", uReason)); }
    KroResult OnVideoOverlapShareFramePos(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                          uint64_t) override {
        return Note("other");
    }
    KroResult OnDetectFlickering(bool) override { return Note("other"); }

    uint32_t GetPlayDecision(uint32_t, uint32_t, uint32_t, uint32_t uTimeMs) override {
        // With the audio at 200 ms, a picture of 100 is dropped, one of 200 played, and those of
        // 300 and 400 wait.
        return uTimeMs < m_uAudioMs ? PlayDecision_Drop
                                    : (uTimeMs == m_uAudioMs ? PlayDecision_Play : PlayDecision_Buffer);
    }

    FakeRTPChannel m_out;
    FakeRTPChannel m_in;
    bool m_bLose = false;
    // While this is false, pictures are shown at once, although GetPlayDecision would answer
    // Buffer for times after the audio's.
    bool m_bCommonTime = false;
    std::atomic<uint32_t> m_uAudioMs{0};
    RefPtr<IDaxEngine> m_pEngine;
    IDaxVideoSourceChannel* m_pSource = nullptr;
    IDaxVideoListenChannel* m_pChannel = nullptr;
};

TEST_F(ListenChannel, ShowsNothingBetweenALossAndTheNextKeyFrame) {
    Send(100);
    Send(200);
    EXPECT_THAT(Shown(), ElementsAre(100, 200));
    // Size 4 is known from the stream itself and comes even if nothing can be decoded; size 5
    // follows the first picture shown.
    EXPECT_THAT(Events(), ElementsAre("size 4 64 36", "first", "size 5 64 36"));

    Send(300, true);
    Send(400);
    EXPECT_THAT(Events(), ElementsAre("lost 7"));
    RunFor(500ms, 100ms);
    Send(500);
    EXPECT_THAT(Events(), ElementsAre("lost 7"));
    RunFor(6000ms, 100ms);
    // In six seconds without a new frame the request is not repeated; only the two notices come.
    EXPECT_THAT(Events(), ElementsAre("blocked 1", "timeout"));
    m_pSource->ForceKeyFrame(true, 0, 0, 0);
    Send(600);
    EXPECT_THAT(Shown(), ElementsAre(600));
    EXPECT_THAT(Events(), ElementsAre("blocked 0"));

    ListenChannelStatistics statistics{};
    uint32_t uValue = 0;
    ASSERT_OK(m_pChannel->GetParams(DAX_LISTEN_CHANNEL_STATISTICS, uValue, &statistics, sizeof(statistics)));
    // Of six frames sent, only that of 300 was lost, so five count as received.
    EXPECT_EQ(Line("", uValue, statistics.uWidth, statistics.uFramesReceived, statistics.uFramesLost), " 1 64 5 1");
    // Three of the six were not shown: the lost one, and those of 400 and 500, which came before
    // the next key frame. That makes 50 percent.
    EXPECT_FLOAT_EQ(statistics.frame_drop_ratio, 50);
}

TEST_F(ListenChannel, AnOverduePacketAsksForAKeyFrameAndLosesNothing) {
    Send(100);
    EXPECT_THAT(Shown(), ElementsAre(100));
    Events();
    ReceiveOverdue(200);
    EXPECT_THAT(Events(), ElementsAre("lost 7"));
    Send(200);
    Send(300);
    EXPECT_THAT(Shown(), ElementsAre(200, 300)) << "the pictures that the packet held up come after all";
    EXPECT_THAT(Events(), IsEmpty());

    ListenChannelStatistics statistics{};
    uint32_t uValue = 0;
    ASSERT_OK(m_pChannel->GetParams(DAX_LISTEN_CHANNEL_STATISTICS, uValue, &statistics, sizeof(statistics)));
    // The overdue notice counts neither as a frame received nor as one lost.
    EXPECT_EQ(Line("", statistics.uFramesReceived, statistics.uFramesLost), " 3 0");
}

TEST_F(ListenChannel, AsksAgainWhenTheAnswerIsLostAndNothingFollows) {
    Send(100, true);
    EXPECT_THAT(Events(), ElementsAre("lost 7"));
    // Stands for the key frame that answers the request. This loss comes too soon after the first
    // request to cause another at once.
    Send(200, true);
    yqControl::Settle();
    RunFor(400ms, 100ms);
    EXPECT_THAT(Events(), IsEmpty());
    // No frame arrives in this time, so the second request must come from the passing of time
    // alone.
    RunFor(1500ms, 100ms);
    EXPECT_THAT(Events(), ElementsAre("lost 7"));
}

TEST_F(ListenChannel, AsksAgainWhenAPacketOfTheAnswerIsOverdueAndNothingFollows) {
    Send(100, true);
    EXPECT_THAT(Events(), ElementsAre("lost 7"));
    ReceiveOverdue(200);
    yqControl::Settle();
    RunFor(400ms, 100ms);
    EXPECT_THAT(Events(), IsEmpty()) << "the requests keep their interval";
    RunFor(1500ms, 100ms);
    EXPECT_THAT(Events(), ElementsAre("lost 7"));
}

TEST_F(ListenChannel, TimeStampsRunOnAcrossTheWrapOfTheRtpClock) {
    // The last whole millisecond before the wrap is 47721858, or 4294967220 ticks. 40 ms later the
    // RTP timestamp has wrapped to 3524, but the time shown must go on to 47721898.
    constexpr uint32_t kLastMs = UINT32_MAX / 90;
    Send(kLastMs);
    Send(kLastMs + 40);
    EXPECT_THAT(Shown(), ElementsAre(kLastMs, kLastMs + 40));
}

TEST_F(ListenChannel, PausingAndStoppingResumeAtAKeyFrame) {
    const std::function<void(bool)> switches[] = {[this](bool bOn) { m_pChannel->SendEvent(bOn ? 1 : 0); },
                                                  [this](bool bOn) { bOn ? m_pChannel->Start() : m_pChannel->Stop(); }};
    for (const auto& turn : switches) {
        turn(false);
        // The channel ignores this frame without asking for anything. The source does not know
        // that, so its next frame builds on one the channel never took, and the request follows
        // then.
        Send(100);
        EXPECT_THAT(Events(), IsEmpty());
        turn(true);
        Send(200);
        EXPECT_THAT(Events(), ElementsAre("lost 7"));
        m_pSource->ForceKeyFrame(true, 0, 0, 0);
        Send(300);
        EXPECT_THAT(Shown(), ElementsAre(300));
        Events();
    }
    m_pChannel->Stop();
    // The text is looked for in the picture handed over, not in the stream, so a stopped channel
    // does it too.
    m_pChannel->SendEvent(Picture(0).Get(), 0);
    EXPECT_THAT(Events(), ElementsAre("text 64 36"));
}

TEST_F(ListenChannel, FollowsThePlayDecisionsWhileEncodedFramesGoOutAtOnce) {
    m_pChannel->SetExternalRender(m_pConsumer.Get(), true);
    m_bCommonTime = true;
    m_uAudioMs = 200;
    for (const uint32_t uTimeMs : {100U, 200U, 300U, 400U}) {
        Send(uTimeMs);
    }
    EXPECT_THAT(Shown(), ElementsAre(200));
    // Encoded frames do not wait for the audio: all four went out, with the one whose picture was
    // dropped.
    EXPECT_EQ(m_pConsumer->frames.Count(), 4U);
    KroVideoCacheMetrics cache{};
    EXPECT_OK(m_pChannel->GetMetrics(IDaxVideoMetricsGetter::MetricsGetter_VideoCacheDuration, &cache, sizeof(cache)));
    // The pictures of 300 and 400 are waiting, two of them spanning 100 ms.
    EXPECT_EQ(Line("", cache.uQueuedFrames, cache.uQueuedMs), " 2 100");
    m_uAudioMs = 300;
    RunFor(4900ms, 100ms);
    EXPECT_THAT(Shown(), ElementsAre(300));
    // This completes 5,000 ms of waiting. The decision for 400 is still Buffer, but the channel
    // shows the picture all the same.
    RunFor(100ms);
    EXPECT_THAT(Shown(), ElementsAre(400)) << "nothing is held for ever";
}

TEST_F(ListenChannel, AMinimumIntervalSkipsPicturesAndSurvivesASecondAdd) {
    m_pChannel->SetRenderMinInterval(m_pConsumer.Get(), 250);
    m_pChannel->AddRender(m_pConsumer.Get());
    for (uint32_t uTimeMs = 0; uTimeMs <= 600; uTimeMs += 100) {
        Send(uTimeMs);
        yqControl::Settle();
        RunFor(100ms, 100ms);
    }
    // After the picture of 0, those of 100 and 200 fall within 250 ms and are skipped; 300 is
    // shown, and the same repeats up to 600. Had the second AddRender cleared the interval, all
    // seven would appear.
    EXPECT_THAT(Shown(), ElementsAre(0, 300, 600));
}

TEST_F(ListenChannel, AnotherEncodersStreamReachesTransportsUnchangedFromItsFirstKeyFrame) {
    m_pChannel->SetExternalRender(m_pConsumer.Get(), true);
    for (const Bytes& unit : {kForeignSlice, kForeignSets, kForeignIdr, kForeignSlice, kForeignIdr}) {
        Receive(unit, 40);
    }
    EXPECT_THAT(Events(), ElementsAre("lost 7", "size 4 34 18", "error 1"));
    EXPECT_THAT(Shown(), IsEmpty());
    // The parameter sets are held back and go out in one frame with the key frame after them. The
    // slice that came before them is not passed on, and the later key frame goes out without sets.
    Bytes first = kForeignSets;
    std::ranges::copy(kForeignIdr, std::back_inserter(first));
    const auto frames = m_pConsumer->frames.Take();
    ASSERT_EQ(frames.size(), 3U);
    EXPECT_EQ(frames[0].stream, first);
    EXPECT_EQ(frames[1].stream, kForeignSlice);
    EXPECT_EQ(frames[2].stream, kForeignIdr);
    EXPECT_EQ(Line("", frames[0].description.iWidth, frames[0].description.uTimestamp, frames[0].uFlags), " 34 40 20");

    const RefPtr<Consumer> pLate = MakeRef<Consumer>();
    m_pChannel->SetExternalRender(pLate.Get(), true);
    // A transport that joins late gets no slice before a key frame. That key frame comes without
    // sets, so the channel must put those it has kept in front.
    Receive(kForeignSlice);
    Receive(kForeignIdr);
    EXPECT_THAT(Events(), ElementsAre("lost 7"));
    ASSERT_EQ(pLate->frames.Count(), 1U);
    EXPECT_EQ(pLate->frames.Items()[0].stream, first);
}

TEST_F(ListenChannel, AStuckRendererNeitherBlocksTheNetworkNorLetsTheQueueGrow) {
    std::promise<void> release;
    m_pConsumer->onPicture = [stuck = release.get_future().share()] { stuck.wait(); };
    Send(100);
    // Only once the renderer is stuck in its first picture is it certain that the units received
    // next pile up.
    ASSERT_TRUE(m_pConsumer->pictures.WaitForCount(1));
    for (int i = 0; i < 2000; ++i) {
        Receive(kForeignSlice);
    }
    uint32_t uDepth = 0;
    EXPECT_OK(m_pChannel->GetStatistics(ListenChannelStatistic_BufferDepth, &uDepth, sizeof(uDepth)));
    // Of the 2,000 units, no more than 512 may be waiting.
    EXPECT_LE(uDepth, 512U);
    release.set_value();
    EXPECT_EQ(Events().back(), "lost 7");
}

TEST_F(ListenChannel, CanBeDeletedFromInsideARenderer) {
    std::promise<void> queued;
    m_pConsumer->onPicture = [&] {
        // Holds the first picture until the second has been sent, so that the channel is deleted
        // with work outstanding. get_future may be called only once, so this function would throw
        // if another picture reached it.
        queued.get_future().wait();
        EXPECT_OK(m_pEngine->DeleteVideoListenChannel(m_pChannel->GetChannelId()));
    };
    Send(100);
    Send(200);
    queued.set_value();
    EXPECT_THAT(Shown(), ElementsAre(100));
    // Deletion must also detach the channel from its RTP channel and give back every reference to
    // it.
    EXPECT_EQ(m_in.pSink, nullptr);
    EXPECT_EQ(m_in.uReferences, 0U);
}

}  // namespace
}  // namespace kro::test
