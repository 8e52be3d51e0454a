// The life of a screen-share track, its sources and its reports.
#include <atomic>
#include <thread>

#include "ShareTrackFixture.h"
#include "kro/KroLocalVideoTrack.h"
#include "kro/KroMediaSync.h"
#include "support/Endpoints.h"
#include "support/VideoCall.h"
#include "support/Wait.h"

namespace kro::test {
namespace {

using namespace share_module;
using namespace std::chrono_literals;
using testing::Contains;
using testing::IsEmpty;

TEST_F(ShareTrackTest, StartsAsOneH264LayerAndOffersItsOtherFaces) {
    EXPECT_EQ(State(), KroTrackState_Ready);
    const tolan::EncoderConfig config = daxControl::SourceChannels().at(0).encoder;
    const tolan::VideoLayerConfig& layer = config.layers[0];
    EXPECT_EQ(
        std::tuple(config.uLayerCount, layer.eCodec, layer.uWidth, layer.uHeight, layer.fFrameRate, layer.uMaxBitRate),
        std::tuple(1U, 0U, 1920U, 1080U, 5.0F, 1400000U));
    EXPECT_EQ(Param(tolan::DAX_SOURCE_INFO).As<tolan::SourceInfo>().eSourceType, Kro_SourceType_ScreenShare);

    EXPECT_TRUE(Query<IKroMediaSyncObject>(pTrack) && Query<IKroRTPPackObject>(pTrack) &&
                Query<IKroMediaEventNotifier>(pTrack));
    void* pFace = nullptr;
    ASSERT_OK(pTrack->QueryInterface(KROIID_IKroLocalScreenSource, &pFace));
    EXPECT_EQ(pFace, static_cast<IKroLocalScreenSource*>(pTrack.Get()));
    EXPECT_EQ(pTrack->Release(), 1U);
    EXPECT_EQ(pTrack->QueryInterface(KROIID_IKroScreenSource, nullptr), KRO_E_INVALIDARG);

    EXPECT_EQ(pEngine->CreateLocalScreenShareTrack(nullptr), KRO_E_INVALIDPOINTER);
    probe.Force("TolanDaxCreateEngine", KRO_E_NOTREADY);
    IKroLocalScreenShareTrack* pNone = nullptr;
    EXPECT_EQ(pEngine->CreateLocalScreenShareTrack(&pNone), KRO_E_FAIL);
    EXPECT_EQ(pNone, nullptr);
}

using ShareTrackWithoutModuleTest = CaptureTest;

TEST_F(ShareTrackWithoutModuleTest, OnlyTheHostsOwnPicturesCanBeShared) {
    probe.Force("YqLoadLibrary", KRO_E_FAIL);
    const auto pEngine = NewEngine(1);
    RefPtr<IKroLocalScreenShareTrack> pTrack;
    ASSERT_OK(pEngine->CreateLocalScreenShareTrack(pTrack.Receive()));
    EXPECT_OK(Set(pTrack, KroTrackOption_SelectSharedDisplay, kMainDisplay));
    const int32_t iFps = 2;
    EXPECT_OK(Set(pTrack, KroTrackOption_SetShareOption,
                  KroShareTrackOptionData{SHARE_CONFIG_SET_NORMAL_SHARE_CAPTURE_MAX_FPS, &iFps, 4}));
    EXPECT_EQ(pTrack->Start(), KRO_E_NOTREADY);
    RefPtr<IKroExternalInputter> pInputter;
    EXPECT_OK(pTrack->GetExternalInputter(pInputter.Receive()));
    EXPECT_OK(pTrack->Start());
}

TEST_F(ShareTrackTest, AFailedStartLeavesNoProcessingStage) {
    EXPECT_EQ(pTrack->Start(), KRO_E_NOTREADY);
    EXPECT_EQ(State(), KroTrackState_Ready);
    EXPECT_THAT(daxControl::ProcessingStages(), IsEmpty());

    for (const char* pCall : {"TolanDaxCreateVideoProcessing", "SourceChannel::StartSend"}) {
        SCOPED_TRACE(pCall);
        probe.Force(pCall, KRO_E_OUTOFMEMORY, 1);
        EXPECT_OK(Set(pTrack, KroTrackOption_SelectSharedDisplay, kSideDisplay));
        EXPECT_EQ(pTrack->Start(), KRO_E_OUTOFMEMORY);
        EXPECT_EQ(State(), KroTrackState_Error);
        EXPECT_THAT(daxControl::ProcessingStages(), IsEmpty());
        EXPECT_OK(pTrack->Stop());
    }
    StartDisplay();
    EXPECT_EQ(daxControl::ProcessingStages().at(0).formats.eResizeMethod, tolan::ResizeMethod_Screen);
}

TEST_F(ShareTrackTest, AShareThatFailedToSendCanBeStartedAgainOrGiveWayToACamera) {
    const auto failToSend = [&] {
        probe.Force("SourceChannel::StartSend", KRO_E_OUTOFMEMORY, 1);
        EXPECT_OK(Set(pTrack, KroTrackOption_SelectSharedDisplay, kSideDisplay));
        EXPECT_EQ(pTrack->Start(), KRO_E_OUTOFMEMORY);
    };
    failToSend();
    EXPECT_EQ(pTrack->Start(), KRO_S_OK);
    EXPECT_EQ(State(), KroTrackState_Live);
    EXPECT_EQ(daxControl::ProcessingStages().size(), 1U);

    for (const bool bStartCamera : {true, false}) {
        ASSERT_OK(pTrack->Stop());
        failToSend();
        ASSERT_OK(ChooseCamera());
        ASSERT_OK(bStartCamera ? pTrack->Start() : pTrack->Stop());
        EXPECT_EQ(module->CapturerCount(), 0U) << bStartCamera;
    }
}

/// The clock of a sync box whose first report waits until the test lets it go. A screen share reports the time of each
/// picture after the processing stage has taken it, so this holds the capturing thread just past the stage.
class HeldSyncClock final : public CKroObjectOf<IKroMediaSyncController> {
public:
    KroResult SetCommonTimestamp(uint32_t) override {
        if (!entered.exchange(true)) {
            EXPECT_TRUE(WaitFor([&] { return open.load(); }));
        }
        return KRO_S_OK;
    }
    KroResult ResetCommonTimestamp() override { return KRO_S_OK; }
    KroResult DecidePlay(uint32_t, KroDecidedPlayMode*) override { return KRO_E_NOTIMPL; }
    KroResult GetTimestampDelay(uint32_t, uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetStatistics(KroMediaSyncStatistics*) override { return KRO_E_NOTIMPL; }
    KroResult ResetStatistics() override { return KRO_S_OK; }

    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
};

TEST_F(ShareTrackTest, AFailedStartLeavesNoStageWhileItsLastPictureIsStillOnItsWay) {
    const auto pClock = MakeRef<HeldSyncClock>();
    const auto pSync = Query<IKroMediaSyncObject>(pTrack);
    ASSERT_OK(pSync->SetSyncController(pClock.Get()));
    ASSERT_OK(pSync->SetSyncSource(true));
    // The start reports its content type between starting the capture and starting to send: it waits there until the
    // first picture has passed the stage. The observer is called on other threads as well, until the track ends.
    events.onNotification = [pClock, host = std::this_thread::get_id()] {
        if (std::this_thread::get_id() == host) {
            EXPECT_TRUE(WaitFor([&] { return pClock->entered.load(); }));
        }
    };
    probe.Force("SourceChannel::StartSend", KRO_E_OUTOFMEMORY, 1);
    ASSERT_OK(Set(pTrack, KroTrackOption_SelectSharedDisplay, kSideDisplay));
    EXPECT_EQ(pTrack->Start(), KRO_E_OUTOFMEMORY);
    EXPECT_THAT(daxControl::ProcessingStages(), IsEmpty());

    pClock->open = true;
    EXPECT_EQ(pTrack->Start(), KRO_S_OK);
    EXPECT_EQ(daxControl::ProcessingStages().size(), 1U);
    ASSERT_OK(pTrack->Stop());
    EXPECT_OK(pSync->SetSyncController(nullptr));
}

TEST_F(ShareTrackTest, AnObserverMaySetTheRateWhileAnotherThreadReportsOne) {
    const auto pInputter = Inputter();
    const auto setRate = [&](float fRate) {
        EXPECT_OK(Set(pTrack, KroTrackOption_ConfigSourceInfo, KroShareSourceInfo{320, 240, fRate}));
    };
    setRate(5);
    std::jthread other;
    events.onNotification = [&, bFirst = true]() mutable {
        if (std::exchange(bFirst, false)) {
            other = std::jthread(setRate, 11.0F);
            EXPECT_TRUE(WaitFor([&] { return trace.Has("m_nMaxCaptureFps=11"); }));
            setRate(12);
        }
    };
    ASSERT_OK(Set(pTrack, KroTrackOption_SetShareContentType, KroContentType_Video));
    other.join();
    events.onNotification = nullptr;
    EXPECT_THAT(events.Take(), testing::IsSupersetOf({"event 103 11", "event 103 12"}));
}

TEST_F(ShareTrackTest, AnOldInputterKeepsNoRenderer) {
    VideoRecorder preview;
    const auto pOld = Inputter();
    ASSERT_OK(pTrack->AddExternalRenderer(&preview, nullptr));
    ASSERT_OK(pTrack->Start());
    Inputter();
    ASSERT_OK(pTrack->RemoveExternalRenderer(&preview));

    // Starting it again stands for a picture that was on its way during the change.
    const auto pOldEngine = Query<IKroScreenCaptureEngine>(pOld);
    ASSERT_TRUE(pOldEngine);
    ASSERT_OK(pOldEngine->Start());
    EXPECT_OK(NoisePicture(64, 64, 1).PushInto(*pOld));
    EXPECT_EQ(preview.pictures.Count(), 0U);
}

TEST_F(ShareTrackTest, UninitLetsEverythingGo) {
    ASSERT_OK(pTrack->InitKroConfig(kCallId, KroSessionType_ScreenShare, KroStreamDirection_Send));
    ASSERT_OK(Set(pTrack, KroTrackOption_KROIdentity, uint64_t{kCallId}));
    StartDisplay();
    ASSERT_OK(ChooseCamera());
    ASSERT_OK(pTrack->Uninit());

    EXPECT_EQ(State(), KroTrackState_Stopped);
    EXPECT_EQ(configControl::LiveSubscriptions() + configControl::LiveEntities() + module->CapturerCount(), 0U);
    EXPECT_THAT(daxControl::SourceChannels(), IsEmpty());
    EXPECT_EQ(pTrack->AddObserver(&events), KRO_E_NOTFOUND);
    KroStreamInfo withoutVids{};
    EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_StreamInfo, &withoutVids, sizeof(withoutVids)), KRO_E_INVALIDPOINTER);
    uint32_t uValue = 0;
    for (const KroResult result :
         {pTrack->AddScreenSource(nullptr), pTrack->RemoveScreenSource(nullptr), pTrack->GetSharedAppCount(&uValue),
          pTrack->GetOption(KroTrackOption_CaptureStatus, &uValue, 4),
          pTrack->GetOption(KroTrackOption_CaptureStartAsync, &uValue, 1),
          Set(pTrack, KroTrackOption_CapturePause, true), Set(pTrack, KroTrackOption_MaxPayloadSize, uValue),
          Set(pTrack, KroTrackOption_UsingAIOCR, true),
          Set(pTrack, KroTrackOption_VideoEncodeConfiguraion, KroVideoEncodeConfiguration{}), pTrack->Start()}) {
        EXPECT_EQ(result, KRO_E_INVALIDPOINTER);
    }
    EXPECT_EQ(Set(pTrack, KroTrackOption_SetNewShareDpcStatus, uValue), KRO_E_NOTREADY);
    EXPECT_EQ(pTrack->ScreenShareMethod39(1), KRO_E_NOTREADY);
    EXPECT_OK(pTrack->ScreenShareMethod40(1, 2));
    EXPECT_OK(Set(pTrack, KroTrackOption_EnableAV1, true));
    EXPECT_OK(Set(pTrack, KroTrackOption_ConfigSceenCaptureThreadCount, uValue));
}

TEST_F(ShareTrackTest, ANewInputterEndsTheOldOneWithoutAnEvent) {
    StartDisplay();
    EXPECT_EQ(pTrack->GetExternalInputter(nullptr), KRO_E_FAIL);
    EXPECT_EQ(module->CapturerCount(), 1U);
    ASSERT_OK(pTrack->Stop());

    const auto pOld = Inputter();
    EXPECT_EQ(pOld->GetReference(), 2U);
    ASSERT_OK(pTrack->Start());
    const VideoPicture picture = NoisePicture(64, 64, 1);
    picture.PushInto(*pOld);
    events.Take();

    const auto pNew = Inputter();
    EXPECT_EQ(events.Take(), (Lines{"event 103 5", "event 102 " + std::to_string(2880 << 16 | 1800)}));
    EXPECT_EQ(pOld->GetReference(), 1U);
    EXPECT_EQ(picture.PushInto(*pOld), KRO_E_FAIL);
    EXPECT_EQ(picture.PushInto(*pNew), KRO_E_FAIL);

    ASSERT_OK(SetShare(SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER, uint8_t{2}));
    EXPECT_TRUE(trace.Has("Can't switch, bSwitch=2,TrackState=3"));
    ASSERT_OK(pTrack->Stop());
    ASSERT_OK(pTrack->Start());
    EXPECT_OK(picture.PushInto(*pNew));
}

TEST_F(ShareTrackTest, AnswersWhatIsShared) {
    const auto pEditor = Source(KroScreenSourceType_Application);
    ASSERT_OK(pTrack->AddScreenSource(pEditor.Get()));
    ASSERT_OK(Set(pTrack, KroTrackOption_AddSharedProcess, kChatProcess));
    ASSERT_OK(pTrack->RemoveScreenSource(pEditor.Get()));
    bool bEditor = true, bChat = false, bWindow = true, bDisplay = true;
    uint32_t uCount = 0;
    EXPECT_OK(pTrack->IsApplicationShared(kEditorProcess, &bEditor));
    EXPECT_OK(pTrack->IsApplicationShared(kChatProcess, &bChat));
    EXPECT_OK(pTrack->IsWindowShared(WindowHandle(kDocumentWindow), &bWindow));
    EXPECT_OK(pTrack->IsDisplayShared(kMainDisplay, &bDisplay));
    EXPECT_OK(pTrack->GetSharedAppCount(&uCount));
    EXPECT_EQ(std::tuple(bEditor, bChat, bWindow, bDisplay, uCount), std::tuple(false, true, false, false, 1U));
    EXPECT_EQ(pTrack->IsDesktopSharing(), KRO_E_FAIL);
}

TEST_F(ShareTrackTest, RelaysTheCaptureEnginesReports) {
    struct Errors : IKroLocalVideoTrackObserver {
        KroResult OnCaptureStatusUpdate(uint32_t uCode) override {
            codes.Add(uCode);
            return KRO_S_OK;
        }
        Recorder<uint32_t> codes;
    } errors;
    ASSERT_OK(pTrack->AddObserver(&errors));
    StartDisplay();
    EXPECT_THAT(events.Take(), testing::IsSupersetOf({"event 5 2", "status 2", "size 320 240", "event 104 1"}));

    IShareCaptureEngineSink& sink = *module->CapturerSink();
    const uint64_t uWindow = 9;
    sink.OnCaptureEvent(KroScreenCaptureEvent_CaptureSize, 1920 << 16 | 1080, nullptr);
    sink.OnCaptureEvent(KroScreenCaptureEvent_ContentDetection, 1, nullptr);
    sink.OnCaptureEvent(KroScreenCaptureEvent_VideoPreferred, 1, nullptr);
    sink.OnError(KRO_E_SCREEN_CAPTURE_FIRST);
    sink.OnCapturedWindowChanged(&uWindow, 1);
    sink.OnCapturePositionChanged(1, 2, 3, 4);
    EXPECT_EQ(events.Take(), (Lines{"event 1004 1", "windows 9", "region 1 2 3 4"}));
    EXPECT_EQ(errors.codes.Take(), std::vector{KRO_E_SCREEN_CAPTURE_FIRST});
    EXPECT_EQ(LastCapturerCall("SetCaptureMaxFrameSize"), "(1920, 1080)");
    // Automatic detection is off.
    EXPECT_EQ(Param(tolan::DAX_PREFERRED_CONTENT_TYPE).uTimesSet +
                  Param(tolan::DAX_CAPTURE_CONTENT_DETECTION_STATUS).uTimesSet,
              0U);
    EXPECT_OK(pTrack->RemoveObserver(&errors));
}

TEST_F(ShareTrackTest, RenderersKeepTheirInterval) {
    VideoRecorder all;
    VideoRecorder few;
    ASSERT_OK(Set(pTrack, KroTrackOption_AddSharedWindow, kPaletteWindow));
    ASSERT_OK(pTrack->AddExternalRenderer(&all, nullptr));
    ASSERT_OK(pTrack->AddExternalRenderer(&few, nullptr));
    ASSERT_OK(pTrack->SetExternalRenderMinInterval(&few, 5000));
    ASSERT_OK(pTrack->Start());
    RunFor(1000ms, 100ms);
    ASSERT_OK(pTrack->Uninit());
    EXPECT_GE(all.pictures.Count(), 5U);
    EXPECT_EQ(few.pictures.Count(), 1U);
}

TEST_F(ShareTrackTest, ACameraIsChosenForOneStart) {
    ASSERT_OK(ChooseCamera());
    EXPECT_EQ(pTrack->AddScreenSource(MakeRef<CameraSource>(std::string(600, 'x')).Get()), KRO_S_FALSE);
    EXPECT_EQ(pTrack->Start(), KRO_E_NOTREADY);

    ASSERT_OK(ChooseCamera());
    EXPECT_OK(pTrack->RemoveScreenSource(MakeRef<CameraSource>(camera.uniqueName).Get()));
    ASSERT_OK(pTrack->Start());
    EXPECT_THAT(probe.Calls(), Contains("TolanDaxCreateVideoCapEngine(3, 1920, 1080, 5)"));
    EXPECT_OK(Set(pTrack, KroTrackOption_EnableCVO, true));
    EXPECT_TRUE(daxControl::CaptureEngines().at(0).options[tolan::DAX_CAPENGINE_OPTION_ENABLE_CVO].As<bool>());
    EXPECT_FALSE(Get<bool>(pTrack, KroTrackOption_GetNewShareDpcCanDown));
    ASSERT_OK(pTrack->Stop());
    EXPECT_EQ(pTrack->Start(), KRO_E_NOTREADY);

    ASSERT_OK(ChooseCamera());
    ASSERT_OK(pTrack->Start());
    ASSERT_OK(pTrack->AddScreenSource(Source(KroScreenSourceType_Desktop).Get()));
    EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());
    EXPECT_THAT(daxControl::ProcessingStages(), IsEmpty());
}

TEST_F(ShareTrackTest, ACameraThatDoesNotStartFailsTheStart) {
    ASSERT_OK(ChooseCamera());
    daxControl::FailNextStart(camera.uniqueName, KRO_E_CAMERA_NO_AUTH);
    EXPECT_EQ(pTrack->Start(), KRO_E_CAMERA_NO_AUTH);
    EXPECT_EQ(State(), KroTrackState_Ready);
    EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());

    ASSERT_OK(ChooseCamera());
    probe.Force("TolanDaxCreateVideoCapEngine", KRO_E_OUTOFMEMORY, 1);
    EXPECT_EQ(pTrack->Start(), KRO_E_OUTOFMEMORY);
    EXPECT_EQ(State(), KroTrackState_Error);
    EXPECT_THAT(daxControl::ProcessingStages(), IsEmpty());

    ASSERT_OK(ChooseCamera());
    daxControl::FailNextStart(camera.uniqueName, KRO_E_CAMERA_START_BUSY);
    EXPECT_OK(pTrack->Start());
}

TEST_F(ShareTrackTest, ACamerasFramesAreCountedInWholeSeconds) {
    ASSERT_OK(ChooseCamera());
    ASSERT_OK(pTrack->Start());
    Settle();
    const auto runAt = [](uint32_t uFps, std::chrono::milliseconds duration) {
        daxControl::RaiseOnCaptureEngines([=](auto& sink, auto*) { sink.OnCaptureFPSChanged(uFps); });
        yqControl::AdvanceClock(duration);
    };
    runAt(15, 2900ms);
    runAt(25, 1000ms);
    runAt(0, 1000ms);
    KroScreenShareStatistics statistics{};
    ASSERT_OK(pTrack->GetVideoslideMetrics(&statistics));
    const KroScreenCaptureStatistics& capture = statistics.capture;
    EXPECT_EQ(std::tuple(capture.uFrameCount, capture.uFrameIntervalMs, capture.uDisplayWidth, capture.uFrameHeight),
              std::tuple(55U, 40U, 1920U, 1080U));
}

TEST_F(ShareTrackTest, StatisticsJoinTheEncodersAndTheCapturersFigures) {
    Endpoint sender(*pEngine, KroSessionType_ScreenShare);
    KroScreenShareStatistics statistics{};
    EXPECT_EQ(pTrack->GetStatistics(&statistics), KRO_E_FAIL);
    ASSERT_OK(Set(pTrack, KroTrackOption_KROIdentity, uint64_t{kCallId}));
    EXPECT_EQ(pTrack->CreateZindleEntity(), KRO_S_FALSE);
    EXPECT_EQ(pTrack->GetStatistics(static_cast<KroScreenShareStatistics*>(nullptr)), KRO_E_INVALIDARG);

    kroStore::KroConfigHelper config(kCallId);
    const auto detectionFigures = [&](size_t uSize) {
        config.SetKroConfig(KroSessionType_ScreenShare, "Metrics_videoslide_content_detection",
                            kroStore::KroConfigData(std::string(uSize, 'd')));
        EXPECT_OK(pTrack->GetStatistics(&statistics));
        return std::ranges::count(statistics.capture.contentDetection, 'd');
    };
    ASSERT_OK(Set(pTrack, KroTrackOption_SetShareContentType, KroContentType_Video));
    ASSERT_OK(Set(pTrack, KroTrackOption_ConfigSceenCodeCMode, uint32_t{2}));
    ASSERT_OK(sender.Add(pTrack));
    StartDisplay();
    RunFor(400ms, 100ms);
    Settle();
    EXPECT_EQ(detectionFigures(24), 24);
    EXPECT_EQ(detectionFigures(25), 0);
    EXPECT_TRUE(config.GetKroConfig(KroSessionType_ScreenShare, "Metrics_trigger_videoslide").ToBool());
    EXPECT_EQ(std::tuple(statistics.video.uWidth, statistics.video.uHeight, statistics.video.bVideoContent),
              std::tuple(320U, 240U, 1));
    EXPECT_EQ(std::tuple(statistics.capture.uDisplayWidth, statistics.capture.eScreenCodecMode), std::tuple(320U, 2U));
    EXPECT_GE(statistics.capture.uFrameCount, 2U);

    statistics.video.uLayerCount = 0x10000000;
    EXPECT_OK(pTrack->GetVideoslideMetrics(&statistics));
    EXPECT_EQ(statistics.video.uWidth, 320U);
}

}  // namespace
}  // namespace kro::test
