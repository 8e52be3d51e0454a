/*
 * Takes a single remote track through its life on top of a decoder that the test controls, and
 * checks both directions: codecs, renderers, options and events going down, and reports coming up
 * through Raise(). The probe records engine calls and can force their results, which shows the
 * order of calls and how a failure travels to the host. A codec change needs a stopped track, and
 * Uninit() takes the decoder away for good. The screen-share fixture at the end swaps the track
 * for one that also has text read from raw frames.
 */
#include <array>
#include <bit>
#include <cstring>
#include <numeric>
#include <thread>

#include "RemoteVideoFixture.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroMediaSync.h"
#include "kro/KroVideoRender.h"
#include "support/FakeRTPChannel.h"

namespace kro::test {
namespace {

using Sink = tolan::IDaxVideoListenChannelNotifySink;
constexpr KroResult kEngineError = 0x46024777;

class RemoteVideoTrack : public RemoteVideoTest {
protected:
    RefPtr<IKroMediaCodec> Codec() const {
        RefPtr<IKroMediaCodec> pCodec;
        EXPECT_OK(m_pTrack->GetCodec(pCodec.Receive()));
        return pCodec;
    }

    /// Its type, payload type and clock rate.
    std::vector<uint32_t> CodecFacts() const {
        KroCodecType eType{};
        uint32_t uPayloadType = 0;
        uint32_t uClockRate = 0;
        Codec()->GetCodecType(&eType);
        Codec()->GetPayloadType(&uPayloadType);
        Codec()->GetClockRate(&uClockRate);
        return {eType, uPayloadType, uClockRate};
    }

    RefPtr<IKroMediaCodec> NewH265Codec() const {
        RefPtr<IKroMediaCodecEnumerator> pCodecs;
        RefPtr<IKroMediaCodec> pCodec;
        EXPECT_OK(m_pEngine->CreateMediaCodecEnumerator(KroMediaType_MainVideo, pCodecs.Receive()));
        // Relies on the enumerator listing this codec second for main video.
        EXPECT_OK(pCodecs->GetCodec(1, pCodec.Receive()));
        return pCodec;
    }

    /// What the track answers the video engine.
    static KroResult Raise(const std::function<KroResult(Sink&)>& call) {
        // Remains if no sink is called, so a check for success fails when there is no channel.
        // With several channels the last answer would count.
        KroResult result = KRO_E_NOTFOUND;
        daxControl::RaiseOnListenChannels([&](Sink& sink) { result = call(sink); });
        return result;
    }

    CYqProbe m_probe;
};

TEST_F(RemoteVideoTrack, TheFactoriesSetUpCodecAndDecoder) {
    // The fixture made its track before m_probe existed, so that channel is missing from the
    // record. This repeat supplies the first of the three calls expected below.
    Create(&IKroMediaEngineInternal::CreateRemoteVideoTrack);
    // Turns the second argument of the next video channel from 1 to 0. The screen-share track made
    // afterwards gets 1 in spite of it.
    m_pEngine->SetRemoteVideoType(3);
    Create(&IKroMediaEngineInternal::CreateRemoteVideoTrack);
    EXPECT_THAT(CodecFacts(), ElementsAre(101, 97, 90000));
    EXPECT_EQ(State(), KroTrackState_Ready);
    EXPECT_TRUE(Query<IKroRemoteVideoTrack>(m_pTrack) && Query<IKroMediaEventNotifier>(m_pTrack));
    // Also for an id that the track does not offer.
    EXPECT_EQ(m_pTrack->QueryInterface(KROIID_IKroVideoRender, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->QueryInterface(KROIID_IKroRemoteVideoTrack, nullptr), KRO_E_INVALIDARG);
    EXPECT_FALSE(Channel().params.contains(tolan::DAX_SCREEN_SHARE_DECODING));

    const TraceRecorder trace;
    Create(&IKroMediaEngineInternal::CreateRemoteScreenShareTrack);
    EXPECT_THAT(CodecFacts(), ElementsAre(100, 96, 90000));
    EXPECT_EQ(Channel().params[tolan::DAX_SCREEN_SHARE_DECODING].uValue, 1U);
    EXPECT_EQ(Channel().params[tolan::DAX_SCREEN_SHARE_RENDERING].uValue, 1U);
    EXPECT_TRUE(trace.Has("CKroRemoteVideoTrack::Init end, m_eState = 2,[CheckPoint][ScreenShare] [cid=7]"));

    // Only the thread mode differs.
    EXPECT_THAT(m_probe.Calls({"Engine::CreateVideoListenChannel"}),
                ElementsAre("Engine::CreateVideoListenChannel(0, 1, 1, 1, 0)",
                            "Engine::CreateVideoListenChannel(0, 0, 1, 1, 0)",
                            "Engine::CreateVideoListenChannel(0, 1, 1, 1, 0)"));
}

TEST_F(RemoteVideoTrack, TheFactoriesPassAFailureOn) {
    for (const auto pFactory :
         {&IKroMediaEngineInternal::CreateRemoteVideoTrack, &IKroMediaEngineInternal::CreateRemoteScreenShareTrack}) {
        EXPECT_EQ((*m_pEngine.*pFactory)(nullptr), KRO_E_INVALIDPOINTER);
        for (const char* pCall : {"TolanDaxCreateEngine", "Engine::CreateVideoListenChannel"}) {
            m_probe.Force(pCall, kEngineError, 1);
            EXPECT_EQ((*m_pEngine.*pFactory)(m_pTrack.Receive()), kEngineError) << pCall;
            m_probe.Force(pCall, KRO_S_OK, 1);  // Success, but nothing handed out.
            EXPECT_EQ((*m_pEngine.*pFactory)(m_pTrack.Receive()), KRO_E_INVALIDPOINTER) << pCall;
            // Whichever way the factory fails, the host is left with an empty pointer and not with
            // a half-made track.
            EXPECT_FALSE(m_pTrack);
        }
    }
}

TEST_F(RemoteVideoTrack, StartsAndStopsUntilUninit) {
    // A stop before the first start and a second start both succeed without reaching the decoder,
    // which sees one Start and one Stop in this whole sequence.
    EXPECT_OK(m_pTrack->Stop());
    EXPECT_OK(m_pTrack->Start());
    EXPECT_OK(m_pTrack->Start());
    EXPECT_EQ(State(), KroTrackState_Live);
    EXPECT_OK(m_pTrack->Stop());
    EXPECT_EQ(State(), KroTrackState_Ready);
    EXPECT_THAT(m_probe.Names({"ListenChannel::Start", "ListenChannel::Stop"}),
                ElementsAre("ListenChannel::Start", "ListenChannel::Stop"));

    EXPECT_OK(m_pTrack->Start());
    // Works on a live track and may be repeated. The channel is gone from here on, so Channel()
    // can no longer be used.
    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_EQ(State(), KroTrackState_Stopped);
    EXPECT_THAT(daxControl::ListenChannels(), IsEmpty());
    EXPECT_FALSE(Codec());
    EXPECT_EQ(m_pTrack->SetCodec(NewH265Codec().Get()), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pTrack->AddObserver(static_cast<IKroRemoteVideoTrackObserver*>(&m_observer)), KRO_E_NOTFOUND);
    EXPECT_EQ(m_pTrack->AddExternalRenderer(&m_renderer, nullptr), KRO_E_FAIL);
    EXPECT_EQ(m_pTrack->Start(), KRO_E_INVALIDPOINTER);
    // The failed start itself moves the track on, from stopped to error.
    EXPECT_EQ(State(), KroTrackState_Error);
    EXPECT_EQ(m_pTrack->Stop(), KRO_E_INVALIDPOINTER);
}

TEST_F(RemoteVideoTrack, TellsTheDecoderItsIdentity) {
    // Asks for the channel anew at each use, since Channel() returns a copy that would not show
    // later changes.
    const auto identity = [] { return Channel().params[tolan::DAX_IDENTITY].As<uint64_t>(); };
    // The value has 15 in its upper half and 7 in its lower, so a cut to 32 bits on the way would
    // show.
    EXPECT_EQ(identity(), 0xF'0000'0007U);
    EXPECT_OK(m_pTrack->InitKroConfig(9, KroSessionType_Video, 2));
    EXPECT_THAT(m_probe.Calls({"Engine::InitKroConfig", "ListenChannel::InitKroConfig"}),
                ElementsAre("Engine::InitKroConfig(9, 1, 2)", "ListenChannel::InitKroConfig(9, 1, 2)"));
    // InitKroConfig() reaches both the engine and the channel but leaves the identity alone; that
    // takes the option below.
    EXPECT_EQ(identity(), 0xF'0000'0007U);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_KROIdentity, uint64_t{0x2'0000'0009}));
    EXPECT_EQ(identity(), 0x2'0000'0009U);
}

TEST_F(RemoteVideoTrack, ANewCodecGetsANewDecoderWithTheOldWiring) {
    RefPtr<IKroMediaSyncBox> pBox;
    ASSERT_OK(m_pEngine->CreateMediaSyncBox(pBox.Receive()));
    const RefPtr<IKroMediaCodec> pOld = Codec();
    const RefPtr<IKroMediaCodec> pNew = NewH265Codec();
    EXPECT_EQ(m_pTrack->SetCodec(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->GetCodec(nullptr), KRO_E_INVALIDARG);
    // Setting the codec already in use succeeds and keeps the decoder, as the count of deletions
    // below confirms.
    EXPECT_OK(m_pTrack->SetCodec(pOld.Get()));
    m_pTrack->Start();
    // Refused because the track is live; the old decoder stays.
    EXPECT_EQ(m_pTrack->SetCodec(pNew.Get()), KRO_E_FAIL);
    m_pTrack->Stop();
    EXPECT_EQ(m_probe.Count("Engine::DeleteVideoListenChannel"), 0U);

    // A failure leaves no decoder; what the track is given meanwhile reaches the next one, even of the same codec.
    m_probe.Force("Engine::CreateVideoListenChannel", kEngineError, 1);
    EXPECT_EQ(m_pTrack->SetCodec(pNew.Get()), kEngineError);
    // The old decoder has been given up by now, but the track still names the old codec as its
    // own.
    EXPECT_EQ(Codec(), pOld);
    FakeRTPChannel channel;
    // The call reports the missing decoder, yet the track remembers the channel: its sink is set
    // as soon as SetCodec() has made a new decoder.
    EXPECT_EQ(m_pTrack->SetTrackRTPChannel(&channel), KRO_E_INVALIDPOINTER);
    EXPECT_OK(pBox->AddTrack(m_pTrack.Get()));
    EXPECT_OK(m_pTrack->SetCodec(pOld.Get()));
    EXPECT_NE(channel.pSink, nullptr);
    EXPECT_EQ(m_probe.Count("ListenChannel::SetSyncListenController"), 1U);

    EXPECT_OK(m_pTrack->SetCodec(pNew.Get()));
    EXPECT_EQ(m_probe.Calls({"Engine::CreateVideoListenChannel"}).back(),
              "Engine::CreateVideoListenChannel(5, 1, 1, 5, 0)");
    EXPECT_EQ(Codec(), pNew);
    // The one reference left is pOld itself, so the track has let go of its former codec.
    EXPECT_EQ(pOld->GetReference(), 1U);
    EXPECT_EQ(daxControl::ListenChannels().size(), 1U);
    EXPECT_TRUE(Channel().bHasSink);

    // The channel is a local object, so the track has to drop both its sink and its references
    // before the test ends.
    EXPECT_OK(m_pTrack->SetTrackRTPChannel(nullptr));
    EXPECT_EQ(channel.pSink, nullptr);
    EXPECT_EQ(channel.uReferences, 0U);
}

TEST_F(RemoteVideoTrack, RendersAreAttachedByKindAndOutlastAStop) {
    const Window window(8, 8);
    VideoRecorder encoded(KroRenderKind_EncodedVideo);
    VideoRecorder processed(KroRenderKind_ProcessedVideo);
    EXPECT_OK(m_pTrack->AddRenderWindow(window.Handle()));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_VideoWindowLessRender, uint8_t{1}));
    for (VideoRecorder* pRenderer : {&m_renderer, &encoded, &processed}) {
        EXPECT_OK(m_pTrack->AddExternalRenderer(pRenderer, nullptr));
    }
    for (int iRound = 0; iRound < 2; ++iRound) {
        m_pTrack->Start();
        // One window and three external renderers make 4. They are attached by a start and
        // detached by a stop, and the second round shows that the track remembers them in between.
        EXPECT_EQ(Channel().uConsumers, 4U);
        m_pTrack->Stop();
        EXPECT_EQ(Channel().uConsumers, 0U);
    }
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&processed));
    m_pTrack->Start();
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&encoded));
    EXPECT_EQ(Channel().uConsumers, 3U);

    const KroRenderWindowInfo info{640, 360, 1};
    EXPECT_OK(m_pTrack->SetRenderWindowInfo(&m_renderer, &info));
    EXPECT_OK(m_pTrack->SetWindowRenderMinInterval(window.Handle(), 70));
    EXPECT_THAT(
        m_probe.Calls({"ListenChannel::OnRenderNotify", "ListenChannel::SetRenderMinInterval"}),
        ElementsAre("ListenChannel::OnRenderNotify(0, 0, 640, 360)", "ListenChannel::SetRenderMinInterval(70)"));

    m_probe.Force("ListenChannel::RemoveRender", kEngineError);
    m_probe.Force("ListenChannel::AddRender", kEngineError);
    // Both directions answer KRO_E_FAIL here and hide the engine's own code.
    EXPECT_EQ(m_pTrack->RemoveRenderWindow(window.Handle()), KRO_E_FAIL);
    EXPECT_EQ(m_pTrack->AddRenderWindow(window.Handle()), KRO_E_FAIL);
}

TEST_F(RemoteVideoTrack, PassesTheDecodersReportsOn) {
    bool bMsync = false;
    EXPECT_OK(Raise([&](Sink& sink) {
        // The order changes on the way: the decoder gives 900 and then 44, while the observer
        // hears the track's label 5, then 44, then 900.
        sink.OnKeyFrameLost(900, 44, true, &bMsync);
        // The pointer for the answer may be null, and the event is reported all the same.
        sink.OnKeyFrameLost(901, 44, false, nullptr);
        sink.OnRenderBlocked(99, true, 33);
        sink.OnRenderIndication(99);
        // The height travels in the upper 16 bits and the width in the lower. Type 4 thus becomes
        // a decode size of 1284 x 720 and type 5 a render size of 1285 x 720; type 6 is accepted
        // but gives no event.
        for (const uint32_t eType : {4U, 5U, 6U}) {
            EXPECT_OK(sink.OnListenParameterChanged(99, eType, 720 << 16 | (1280 + eType)));
        }
        sink.OnKeyFrameLostTimeout();
        // The last number does not fit into 32 bits, so a narrower type along the way would change
        // the event text.
        sink.OnVideoOverlapShareFramePos(1, 2, 3, 4, 5, 6, 7, 8'000'000'000);
        // This track answers KRO_E_NOTIMPL to text and decoder errors and tells the observer
        // nothing; the screen-share track below does report them.
        EXPECT_EQ(sink.OnOcrOutput(1, 2, 0, ""), KRO_E_NOTIMPL);
        EXPECT_EQ(sink.OnVideoListenChannelError(KRO_E_VIDEO_DECODE_FAILED, 1), KRO_E_NOTIMPL);
        return sink.OnDetectFlickering(true);
    }));
    EXPECT_THAT(Events(), ElementsAre("KeyFrameLost 5 44 900 1", "KeyFrameLost 5 44 901 0", "Blocked 5 1 33",
                                      "FirstPicture 5", "DecodeSize 5 1284 720", "RenderSize 5 1285 720",
                                      "KeyFrameTimeout 5", "Overlap 1 2 3 4 5 6 7 8000000000", "Flicker 1"));
    EXPECT_TRUE(bMsync);

    EXPECT_OK(m_pTrack->RemoveObserver(static_cast<IKroRemoteVideoTrackObserver*>(&m_observer)));
    EXPECT_OK(Raise([](Sink& sink) { return sink.OnKeyFrameLostTimeout(); }));
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(RemoteVideoTrack, ACallbackMayAskForStatisticsWhileItsDecoderIsDeleted) {
    const RefPtr<IKroMediaCodec> pCodec = NewH265Codec();
    std::atomic<bool> bInside{false};
    // This thread stays inside a decoder callback while the main thread changes the codec, which
    // deletes that decoder. The callback asks for statistics until they answer
    // KRO_E_INVALIDPOINTER, the sign that the track has already given the decoder up. If
    // GetStatistics() needed a lock that SetCodec() holds until the callback is over, neither
    // thread would get any further.
    std::thread engine([&] {
        Raise([&](Sink&) {
            bInside = true;
            KroVideoStatistics statistics{};
            EXPECT_TRUE(WaitFor([&] { return m_pTrack->GetStatistics(&statistics, true) == KRO_E_INVALIDPOINTER; }));
            return KRO_S_OK;
        });
    });
    // The codec may change only once the callback is running, or the two would not overlap.
    EXPECT_TRUE(WaitFor([&] { return bInside.load(); }));
    EXPECT_OK(m_pTrack->SetCodec(pCodec.Get()));
    engine.join();
}

TEST_F(RemoteVideoTrack, TakesItsEvents) {
    const Window window(8, 8);
    ASSERT_OK(m_pTrack->AddRenderWindow(window.Handle()));
    KroRenderingTypeParam type{window.Handle(), KroRendererType_Accelerated, 0};
    // The size 3 does not match the structure and is accepted even so, as is the null pointer
    // below.
    EXPECT_OK(m_pTrack->SendEvent(KroTrackEvent_RenderingType, &type, 3));
    EXPECT_EQ(daxControl::Renderers().at(0).eType, KroRendererType_Accelerated);
    EXPECT_OK(m_pTrack->SendEvent(KroTrackEvent_RenderingType, nullptr, 0));
    // The handle itself is passed as the data, not a pointer to it.
    EXPECT_OK(m_pTrack->SendEvent(KroTrackEvent_RenderingReDrawRequest, window.Handle(), sizeof(void*)));
    EXPECT_EQ(daxControl::Renderers().at(0).uReDraws, 1U);

    KroOcrFrame frame{};
    uint8_t bEnable = 2;
    // A whole frame of the right size is still refused: this track does not take the event, unlike
    // the screen-share track.
    EXPECT_EQ(m_pTrack->SendEvent(KroTrackEvent_OCR, &frame, sizeof(frame)), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->SendEvent(KroTrackEvent_ListenChannelEnable, &frame, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->SendEvent(KroTrackEvent_ListenChannelEnable, nullptr, 1), KRO_E_INVALIDARG);
    EXPECT_OK(m_pTrack->SendEvent(KroTrackEvent_ListenChannelEnable, &bEnable, 1));
    m_pTrack->Uninit();
    // Accepted without a decoder and without effect. The record holds just the earlier call, with
    // the host's byte 2 passed on unchanged.
    EXPECT_OK(m_pTrack->SendEvent(KroTrackEvent_ListenChannelEnable, &bEnable, 1));
    EXPECT_THAT(m_probe.Calls({"ListenChannel::SendEvent"}), ElementsAre("ListenChannel::SendEvent(2)"));
}

TEST_F(RemoteVideoTrack, StatisticsLandWhereHostsReadThem) {
    std::array<uint8_t, sizeof(tolan::ListenChannelStatistics)> bytes{};
    // Running numbers make neighbouring bytes differ, so a field copied from the wrong place is
    // noticed.
    std::iota(bytes.begin(), bytes.end(), uint8_t{1});
    auto block = std::bit_cast<tolan::ListenChannelStatistics>(bytes);
    // The track cuts these three values at 100. Here they stay within that limit, so they must
    // come through unchanged.
    block.frame_drop_ratio = 12.5F;
    block.uAvgEcRatio = 100;
    block.uDecDepthBufferX100 = 99;
    // Takes the three replaced values back into the bytes from which the expected result is built.
    bytes = std::bit_cast<decltype(bytes)>(block);
    daxControl::ForceListenStatistics(block);

    struct Span {
        size_t uTo, uFrom, uSize;
    };
    // Each row says which bytes of the engine's block land where in the host's structure: {1044,
    // 0, 32} takes bytes 0 to 31 to 1044 to 1075. Hosts read by these offsets, so moving a field
    // in either structure fails here.
    constexpr Span kSpans[] = {{1044, 0, 32},   {1084, 32, 4},   {1092, 36, 8},  {1100, 61, 1}, {1104, 56, 4},
                               {1108, 52, 4},   {1112, 48, 4},   {1116, 60, 1},  {1172, 64, 4}, {1180, 68, 4},
                               {1188, 88, 4},   {1260, 72, 16},  {1276, 92, 1},  {1280, 96, 4}, {1296, 100, 8},
                               {1316, 108, 33}, {1368, 144, 25}, {1396, 172, 28}};
    std::array<uint8_t, sizeof(KroVideoStatistics)> expected{};
    // Both the expected bytes and the structure handed in start as 0xEE. A byte outside the table
    // that GetStatistics() touches therefore shows as a difference.
    expected.fill(0xEE);
    auto statistics = std::bit_cast<KroVideoStatistics>(expected);
    for (const Span& span : kSpans) {
        std::memcpy(&expected[span.uTo], &bytes[span.uFrom], span.uSize);
    }
    // These two fields come back as 0, neither copied from the block nor left as they were.
    std::memset(&expected[1184], 0, 4);
    std::memset(&expected[1352], 0, 4);
    const TraceRecorder trace;
    ASSERT_OK(m_pTrack->GetStatistics(&statistics, false));
    EXPECT_THAT(std::bit_cast<decltype(expected)>(statistics), testing::ElementsAreArray(expected));

    block.frame_drop_ratio = 250;
    block.uAvgEcRatio = block.uDecDepthBufferX100 = 150;
    daxControl::ForceListenStatistics(block);
    // The width is one pixel more than 80 blocks of 16, so it counts as 81 blocks, and the height
    // is 720 / 16 = 45. The expected figure below is their product, 3645.
    const KroRenderWindowInfo info{1281, 720, 1};
    m_pTrack->AddExternalRenderer(&m_renderer, nullptr);
    m_pTrack->SetRenderWindowInfo(&m_renderer, &info);
    ASSERT_OK(m_pTrack->GetStatistics(&statistics, false));
    EXPECT_EQ(statistics.frame_drop_ratio, 100);
    EXPECT_EQ(statistics.uAvgEcRatio, 100U);
    EXPECT_EQ(statistics.uDecDepthBufferX100, 100U);
    EXPECT_EQ(statistics.uRenderMacroblocks, 81U * 45);
    // One line in the log, although three values were over the limit.
    EXPECT_EQ(trace.Count("unexpected ratio"), 1U);

    // A decoder that leaves the flag alone decides nothing.
    m_probe.Force("ListenChannel::GetParams", kEngineError);
    EXPECT_EQ(m_pTrack->GetStatistics(&statistics, false), KRO_E_FAIL);
    EXPECT_EQ(statistics.uAvgEcRatio, 100U);
    // With true, the same failing GetParams() does not keep the figures from the host.
    EXPECT_OK(m_pTrack->GetStatistics(&statistics, true));
    EXPECT_EQ(m_pTrack->GetStatistics(nullptr, true), KRO_E_INVALIDARG);
}

TEST_F(RemoteVideoTrack, RanksBehindAudioInASyncBox) {
    const auto pSync = Query<IKroMediaSyncObject>(m_pTrack);
    uint32_t uPriority = 0;
    EXPECT_OK(pSync->GetSyncObjectType(&uPriority));
    EXPECT_EQ(uPriority, 1U);
    EXPECT_EQ(pSync->GetSyncObjectType(nullptr), KRO_E_INVALIDARG);
}

class RemoteScreenShareTrack : public RemoteVideoTrack {
protected:
    // Runs after the base fixture has made a video track. Create() replaces that one and registers
    // the observer anew.
    RemoteScreenShareTrack() { Create(&IKroMediaEngineInternal::CreateRemoteScreenShareTrack); }

    // uSize is the claimed size of the frame structure, not that of the picture data, so a test
    // can state a wrong one.
    KroResult Recognise(const KroVideoRawFormat* pFormat, const uint8_t* pData, size_t uLength,
                        uint32_t uSize = sizeof(KroOcrFrame)) const {
        KroOcrFrame frame{1, KroMediaFormatType_VideoRaw, pFormat, pData, static_cast<uint32_t>(uLength), {}, 0};
        return m_pTrack->SendEvent(KroTrackEvent_OCR, &frame, uSize);
    }
};

TEST_F(RemoteScreenShareTrack, HasTextReadFromSoundFramesOnly) {
    const std::vector<uint8_t> data(64 * 1024);
    const KroVideoRawFormat format{KroI420, 32, 16, 0, 0, 0};
    const KroVideoRawFormat nonsense{KroI420, -32, 16, 0, 0, 0};
    // I420 has a full luma plane and two chroma planes of a quarter each: 512 * 3 / 2 = 768 bytes.
    constexpr size_t kWhole = 32 * 16 * 3 / 2;
    EXPECT_OK(Recognise(&format, data.data(), kWhole));
    // Fewer bytes than the picture needs are accepted, whereas the 65536 bytes below are refused.
    EXPECT_OK(Recognise(&format, data.data(), 10));
    EXPECT_THAT(Events(), ElementsAre("Text '' 32 16", "Text '' 32 16"));

    EXPECT_EQ(Recognise(&format, data.data(), data.size()), KRO_E_INVALIDARG);
    EXPECT_EQ(Recognise(&format, data.data(), kWhole, 47), KRO_E_INVALIDARG);
    EXPECT_EQ(Recognise(nullptr, data.data(), kWhole), KRO_E_INVALIDARG);
    EXPECT_EQ(Recognise(&format, nullptr, kWhole), KRO_E_INVALIDARG);
    // A negative width gets past the check of the arguments and fails later, hence the other code.
    EXPECT_EQ(Recognise(&nonsense, data.data(), kWhole), KRO_E_FAIL);
    // Success without a sample handed out has to count as a failure.
    m_probe.Force("Allocator::GetSample", KRO_S_OK, 1);
    EXPECT_EQ(Recognise(&format, data.data(), kWhole), KRO_E_FAIL);
    m_probe.Force("ListenChannel::SendOcrSample", kEngineError, 1);
    EXPECT_EQ(Recognise(&format, data.data(), kWhole), kEngineError);
    EXPECT_THAT(Events(), IsEmpty());

    m_pTrack->Uninit();
    // The missing decoder is reported first: the same null format gave KRO_E_INVALIDARG while
    // there was one.
    EXPECT_EQ(Recognise(nullptr, data.data(), kWhole), KRO_E_INVALIDPOINTER);
}

TEST_F(RemoteScreenShareTrack, ReportsTextAndDecodingFailures) {
    EXPECT_OK(Raise([](Sink& sink) { return sink.OnOcrOutput(3, 4, 5, "hello"); }));
    // Accepted, but without an event. Only the next error, KRO_E_VIDEO_DECODE_FAILED, reaches the
    // observer, as the label 5 and the second argument 9.
    EXPECT_OK(Raise([](Sink& sink) { return sink.OnVideoListenChannelError(kEngineError, 8); }));
    EXPECT_OK(Raise([](Sink& sink) { return sink.OnVideoListenChannelError(KRO_E_VIDEO_DECODE_FAILED, 9); }));
    EXPECT_THAT(Events(), ElementsAre("Text 'hello' 3 4", "DecodeFailed 5 9"));
}

}  // namespace
}  // namespace kro::test
