/*
 * Exercises the camera preview track against simulated cameras, windows and a probed backend, from
 * choosing a camera and format to showing pictures and recovering from failures. The fixture
 * creates a track with a small format and an observer; a test then starts it and runs the clock
 * until pictures reach a renderer or window. CaptureLog turns the track's callbacks into texts, so
 * their order can be compared as a list. The probe and daxControl show what the track asked of the
 * capture engine and whether one is left. Recorders are emptied by Take, so a later count covers
 * only what came after it.
 */
#include "backends/util/YqControl.h"
#include "kro/KroVideoEncoding.h"
#include "kro/KroVideoPreviewTrack.h"
#include "support/Cameras.h"
#include "support/VideoCall.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using Size = std::pair<int32_t, int32_t>;

// Each callback becomes one short text and reports success back to the track. The number in
// "started" is the result as passed on: 0 for a good start, 1 for KRO_S_FALSE.
struct CaptureLog : IKroMediaCaptureObserver, Recorder<std::string> {
    KroResult OnCaptureStarted(IKroMediaEventNotifier* pTrack, uint32_t uResult) override {
        // Stops before the text is recorded, so the track is re-entered from inside its own
        // notification. The cast holds because this log observes nothing but preview tracks.
        if (bStopAtOnce) {
            static_cast<IKroVideoPreviewTrack*>(pTrack)->Stop();
        }
        return Hear("started " + std::to_string(uResult));
    }
    KroResult OnCaptureResolutionChanged(IKroMediaEventNotifier*, uint32_t uWidth, uint32_t uHeight) override {
        return Hear(std::to_string(uWidth) + "x" + std::to_string(uHeight));
    }
    KroResult OnCaptureFPSChanged(IKroMediaEventNotifier*, uint32_t uFPS) override {
        return Hear("fps " + std::to_string(uFPS));
    }
    KroResult OnCameraRuntimeDie(IKroMediaEventNotifier*) override { return Hear("died"); }
    KroResult OnCameraNoAuth(IKroMediaEventNotifier*) override { return Hear("refused"); }
    KroResult OnCameraResume(IKroMediaEventNotifier*) override { return Hear("resumed"); }
    KroResult OnCameraErrorEvicted(IKroMediaEventNotifier*) override { return Hear("evicted"); }

    KroResult Hear(std::string text) {
        Add(std::move(text));
        return KRO_S_OK;
    }

    bool bStopAtOnce = false;
};

class PreviewTrack : public CameraTest {
protected:
    static constexpr KroVideoRawFormat kSmall{KroI420, 160, 90, 25, 0, 0};

    // The format is fixed here so that tests know the size and rate: 160x90 at 25 a second means
    // one picture every 40 ms.
    void SetUp() override {
        ASSERT_OK(Create());
        ASSERT_OK(m_pTrack->SetCaptureFormat(&kSmall));
        ASSERT_OK(m_pTrack->AddObserver(&m_heard));
    }

    // Puts the new track in place of the fixture's one, without the format and observer that SetUp
    // adds. After a failed creation m_pTrack is empty.
    KroResult Create() { return m_pEngine->CreateVideoPreviewTrack(m_pTrack.Receive()); }

    KroTrackState State() const {
        KroTrackState eState{};
        m_pTrack->GetTrackState(&eState);
        return eState;
    }

    // Gives an empty name when the track has no camera; the getter itself still succeeds then.
    std::string Camera() const {
        RefPtr<IKroMediaDevice> pDevice;
        EXPECT_OK(m_pTrack->GetCaptureDevice(pDevice.Receive()));
        return UniqueName(pDevice);
    }

    KroVideoRawFormat Format() const {
        KroVideoRawFormat format{};
        EXPECT_OK(m_pTrack->GetCaptureFormat(&format));
        return format;
    }

    const yqControl::FrozenClock m_clock;
    CYqProbe m_probe;
    VideoRecorder m_renderer;
    CaptureLog m_heard;
    // Declared last so that it is destroyed first: the track is handed the addresses of m_renderer
    // and m_heard, which must outlive it.
    RefPtr<IKroVideoPreviewTrack> m_pTrack;
};

TEST_F(PreviewTrack, ShowsTheCameraInRenderersAndWindowsWhileItIsLive) {
    EXPECT_OK(m_pTrack->AddExternalRenderer(&m_renderer, nullptr));
    EXPECT_OK(m_pTrack->Start());
    // A second Start succeeds without doing anything: the probe below lists one engine created and
    // one start.
    EXPECT_OK(m_pTrack->Start());
    EXPECT_EQ(State(), KroTrackState_Live);
    EXPECT_EQ(m_probe.Calls({"TolanDaxCreateVideoCapEngine", "CapEngine::Start"}),
              (Texts{"TolanDaxCreateVideoCapEngine(1, 160, 90, 25)", "CapEngine::Start(1)"}));
    void* pWindow = daxControl::CreateSurface(160, 90);
    EXPECT_OK(m_pTrack->AddRenderWindow(pWindow));
    ASSERT_TRUE(RunUntil([&] { return m_renderer.pictures.Count() == 3; }));
    // The simulated camera's picture follows from its timestamp, so the expected bytes can be
    // computed anew for whichever pictures arrived.
    for (const VideoPicture& picture : m_renderer.pictures.Take()) {
        EXPECT_TRUE(picture.bytes == daxControl::CameraPicture(160, 90, picture.uTimestamp));
    }
    EXPECT_EQ(m_heard.Take(), (Texts{"started 0", "160x90", "fps 25"}));
    EXPECT_NE(daxControl::SnapshotSurface(pWindow).At(150, 80), 0U);

    EXPECT_OK(m_pTrack->Stop());
    EXPECT_OK(m_pTrack->Stop());
    EXPECT_EQ(State(), KroTrackState_Ready);
    // At 25 pictures a second, 100 ms would bring at least two if the camera were still running.
    RunFor(100ms);
    EXPECT_EQ(m_renderer.pictures.Count(), 0U);
    // The same pixel was drawn before, so Stop has to clear the window and not just leave the last
    // picture standing.
    EXPECT_EQ(daxControl::SnapshotSurface(pWindow).At(150, 80), 0U);
    EXPECT_TRUE(daxControl::CaptureEngines().empty());

    EXPECT_OK(m_pTrack->Start());
    EXPECT_TRUE(RunUntil([&] { return m_renderer.pictures.Count() != 0; }));
    // Released while live and without Stop: letting go of the track must end the capture too. The
    // window is still attached, so it is destroyed only afterwards.
    m_pTrack.Reset();
    EXPECT_TRUE(daxControl::CaptureEngines().empty());
    daxControl::DestroySurface(pWindow);
}

// The camera is picked at creation, hence a new track after each change. Positions 1, 2, 2 give
// index 1, the first of the two 2s; positions 1, 0 hold no 2, so index 0 is taken.
TEST_F(PreviewTrack, BeginsWithTheFirstFrontCameraOrElseTheFirst) {
    SetCamerasAt({1, 2, 2});
    ASSERT_OK(Create());
    EXPECT_EQ(Camera(), CameraName(1));
    SetCamerasAt({1, 0});
    ASSERT_OK(Create());
    EXPECT_EQ(Camera(), CameraName(0));

    m_probe.Force("TolanDaxCreateVideoProcessing", KRO_E_OUTOFMEMORY);
    EXPECT_EQ(Create(), KRO_E_FAIL);
    SetCamerasAt({});
    EXPECT_EQ(Create(), KRO_E_CAMERA_NO_DEVICE);
    EXPECT_FALSE(m_pTrack);
}

TEST_F(PreviewTrack, AnotherCameraBringsTheSmallestFormatThatReachesTheQuality) {
    // uChosen is the index in offered. Of two equal sizes the earlier wins, as in the first case,
    // and in the third 120x90 is kept although 130x90 is larger. Qualities as extreme as INT32_MAX
    // and -1 are accepted too.
    const struct {
        int32_t iQuality;
        std::vector<Size> offered;
        size_t uChosen;
    } cases[] = {
        {2, {{1280, 720}, {640, 480}, {640, 480}}, 1},
        {2, {{160, 120}, {320, 240}}, 1},
        {2, {{120, 90}, {130, 90}}, 0},
        {INT32_MAX, {{640, 360}, {1920, 1080}}, 1},
        {-1, {{1280, 720}, {160, 90}}, 0},
    };
    uint32_t uNumber = 0;
    for (const auto& c : cases) {
        // Every case needs a camera of its own, because setting the one already in use leaves the
        // format alone.
        daxControl::Camera camera = daxControl::MakeCamera(++uNumber);
        camera.capabilities.clear();
        for (const Size& size : c.offered) {
            // The rate gives away the index: the two 640x480 entries get 11 and 12, so a result of
            // 11 proves that the earlier one was taken.
            const auto fTellingRate = static_cast<float>(10 + camera.capabilities.size());
            camera.capabilities.push_back(
                {KroNV12, static_cast<uint32_t>(size.first), static_cast<uint32_t>(size.second), 1, fTellingRate});
        }
        daxControl::SetCameras({camera});
        // Set before the camera, so that it is in force when SetCaptureDevice picks the format.
        EXPECT_OK(Set(m_pTrack, KroTrackOption_VideoQuality,
                      KroVideoQuality{static_cast<KroVideoQualityType>(c.iQuality), 0, {}}));
        EXPECT_OK(m_pTrack->SetCaptureDevice(CameraAt(0).Get()));
        const KroVideoRawFormat format = Format();
        EXPECT_EQ(Size(format.iWidth, format.iHeight), c.offered[c.uChosen]) << uNumber;
        EXPECT_EQ(std::pair(format.eRawType, format.fFrameRate),
                  std::pair(KroNV12, static_cast<float>(10 + c.uChosen)));
    }
}

TEST_F(PreviewTrack, TheSameCameraAndOneThatIsGoneChangeNothing) {
    SetCamerasAt({0, 0});
    // Fetched while still plugged in, as the track must be handed a device that existed and then
    // went away.
    const auto pGone = CameraAt(1);
    daxControl::UnplugCamera(CameraName(1));
    EXPECT_OK(m_pTrack->SetCaptureDevice(CameraAt(0).Get()));
    EXPECT_EQ(m_pTrack->SetCaptureDevice(pGone.Get()), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pTrack->SetCaptureDevice(pGone.Get()), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pTrack->SetCaptureDevice(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(Camera(), CameraName(0));
    EXPECT_EQ(Format().iWidth, kSmall.iWidth);
}

TEST_F(PreviewTrack, TakesOnlyFormatsOfTheCameraAndNoneWhileLive) {
    // Each differs from what the camera offers in one respect: rate too high, rate too low, raw
    // type, height. A rate of 4 is refused where 5 is accepted below.
    for (const KroVideoRawFormat& format : {KroVideoRawFormat{KroI420, 160, 90, 31, 0, 0},
                                            {KroI420, 160, 90, 4, 0, 0},
                                            {KroNV12, 160, 90, 30, 0, 0},
                                            {KroI420, 160, 180, 30, 0, 0}}) {
        EXPECT_EQ(m_pTrack->SetCaptureFormat(&format), KRO_E_FAIL);
    }
    EXPECT_EQ(m_pTrack->SetCaptureFormat(nullptr), KRO_E_INVALIDPOINTER);
    const KroVideoRawFormat slowest{KroI420, 320, 180, 5, 1, 2};
    EXPECT_OK(m_pTrack->SetCaptureFormat(&slowest));
    EXPECT_EQ(Format().uTimestampHigh, 2U);
    // A plain 32-bit number is not the KroVideoQuality structure that this option takes.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_VideoQuality, 0U), KRO_E_INVALIDARG);

    EXPECT_OK(m_pTrack->Start());
    EXPECT_EQ(m_pTrack->SetCaptureFormat(&kSmall), KRO_E_FAIL);
    EXPECT_EQ(m_pTrack->SetCaptureDevice(CameraAt(0).Get()), KRO_E_FAIL);
    // The same bad value now gives KRO_E_FAIL instead of KRO_E_INVALIDARG, so being live is
    // checked before the argument.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_VideoQuality, 0U), KRO_E_FAIL);
}

TEST_F(PreviewTrack, OptionsReachTheCaptureEngineAndACompressedCameraIsCroppedToI420) {
    daxControl::Camera camera = daxControl::MakeCamera(1);
    camera.capabilities = {{KroMJPG, 160, 90, 5, 30}};
    daxControl::SetCameras({camera});
    EXPECT_OK(m_pTrack->SetCaptureDevice(CameraAt(0).Get()));
    // The value 2 is refused as 32 bits and accepted as one byte: the size has to match, not just
    // the number.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_CaptureStartAsync, 2U), KRO_E_INVALIDARG);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_CaptureStartAsync, uint8_t{2}));
    EXPECT_EQ(Get<uint8_t>(m_pTrack, KroTrackOption_CaptureStartAsync), 2);

    EXPECT_OK(m_pTrack->Start());
    // With the option at 2 the engine is started with 0, where an untouched track passes 1.
    EXPECT_EQ(m_probe.Calls({"CapEngine::Start"}), Texts{"CapEngine::Start(0)"});
    const tolan::ProcessingConfig config = daxControl::ProcessingStages().at(0).formats;
    EXPECT_EQ(std::tuple(config.input.eRawType, config.output.eRawType, config.output.iWidth, config.eResizeMethod),
              std::tuple(KroMJPG, KroI420, 16, 1U));

    EXPECT_EQ(m_pTrack->SetOption(KroTrackOption_Cid, nullptr, 1), KRO_E_INVALIDARG);
    // Accepted while live, unlike the format, the camera and the quality.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_Cid, '9'));
    EXPECT_EQ(daxControl::CaptureEngines().at(0).uCallId, kCallId);
}

TEST_F(PreviewTrack, AFailedStartLeavesNothingAttached) {
    // Forced for one call only, so the next Start gets past creating the engine and fails at
    // starting it. The creation error is returned unchanged, while the refused start below comes
    // back as KRO_E_FAIL.
    m_probe.Force("TolanDaxCreateVideoCapEngine", KRO_E_CAMERA_UNAVAILABLE, 1);
    EXPECT_EQ(m_pTrack->Start(), KRO_E_CAMERA_UNAVAILABLE);

    EXPECT_OK(m_pTrack->AddExternalRenderer(&m_renderer, nullptr));
    daxControl::FailNextStart(CameraName(0), KRO_E_CAMERA_NO_AUTH);
    EXPECT_EQ(m_pTrack->Start(), KRO_E_FAIL);
    EXPECT_EQ(m_heard.Take(), Texts{"started 1"});
    EXPECT_EQ(State(), KroTrackState_Error);
    // After a failed start there is no engine to stop, and this is an error, unlike a second Stop
    // after a good run.
    EXPECT_EQ(m_pTrack->Stop(), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(daxControl::ProcessingStages().at(0).uConsumers, 0U);

    // The track can start again straight from the error state. The removed renderer must get
    // nothing, though 100 ms is time enough for pictures.
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&m_renderer));
    EXPECT_OK(m_pTrack->Start());
    RunFor(100ms);
    EXPECT_EQ(m_renderer.pictures.Count(), 0U);
}

TEST_F(PreviewTrack, ReportsTheCamerasTroubleAndStaysLive) {
    EXPECT_OK(m_pTrack->Start());
    // Waits for the start, size and rate reports and drops them, so that only the trouble raised
    // below is compared.
    ASSERT_TRUE(m_heard.WaitForCount(3));
    m_heard.Take();
    daxControl::RaiseOnCaptureEngines([](auto& sink, auto* pCamera) {
        sink.OnCameraNoAuth(pCamera);
        sink.OnCameraErrorEvicted(pCamera);
        sink.OnCameraResume(pCamera);
        sink.OnStarted(pCamera, KRO_S_FALSE);
    });
    daxControl::UnplugCamera(CameraName(0));
    // Four reports are raised and the unplugging adds "died", yet four texts arrive: the eviction
    // is not passed on to observers.
    EXPECT_EQ(m_heard.Take(), (Texts{"refused", "resumed", "started 1", "died"}));
    EXPECT_EQ(State(), KroTrackState_Live);
    EXPECT_OK(m_pTrack->Stop());
}

TEST_F(PreviewTrack, AnObserverOfTheStartCanStopIt) {
    m_heard.bStopAtOnce = true;
    // Start still reports success although the observer has already stopped the track by the time
    // it returns.
    EXPECT_OK(m_pTrack->Start());
    EXPECT_EQ(State(), KroTrackState_Ready);
    EXPECT_TRUE(daxControl::CaptureEngines().empty());
}

TEST_F(PreviewTrack, HasNoCameraAfterUninitUntilItIsGivenOne) {
    EXPECT_FALSE(Query<IKroRTPPackObject>(m_pTrack));
    EXPECT_OK(m_pTrack->Start());
    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_EQ(State(), KroTrackState_Stopped);
    EXPECT_EQ(Camera(), "");
    EXPECT_EQ(m_pTrack->AddObserver(&m_heard), KRO_E_NOTFOUND);
    EXPECT_EQ(m_pTrack->SetCaptureFormat(&kSmall), KRO_E_INVALIDPOINTER);
    // Uninit took the camera away, so starting fails and moves the track from stopped to error. A
    // new camera alone is enough to make it usable again, as the last two calls show.
    EXPECT_EQ(m_pTrack->Start(), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(State(), KroTrackState_Error);

    EXPECT_OK(m_pTrack->SetCaptureDevice(CameraAt(0).Get()));
    EXPECT_OK(m_pTrack->Start());
}

// A preview has no processed-video output and does not pace its renderers.
TEST_F(PreviewTrack, TakesNoProcessedVideoRendererAndNoMinimumInterval) {
    VideoRecorder processed(KroRenderKind_ProcessedVideo);
    EXPECT_EQ(m_pTrack->AddExternalRenderer(&processed, nullptr), KRO_E_NOTIMPL);
    // The refused renderer was never registered, so these calls do not know it. For a known one
    // the interval gives KRO_E_NOTIMPL instead, which means the lookup comes first; windows behave
    // alike.
    EXPECT_EQ(m_pTrack->RemoveExternalRenderer(&processed), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->SetExternalRenderMinInterval(&processed, 40), KRO_E_INVALIDARG);

    EXPECT_OK(m_pTrack->AddExternalRenderer(&m_renderer, nullptr));
    EXPECT_EQ(m_pTrack->SetExternalRenderMinInterval(&m_renderer, 40), KRO_E_NOTIMPL);
    const KroRenderWindowInfo info{640, 360, 1.0F};
    EXPECT_OK(m_pTrack->SetRenderWindowInfo(&m_renderer, &info));

    void* pWindow = daxControl::CreateSurface(160, 90);
    void* pOtherWindow = daxControl::CreateSurface(160, 90);
    EXPECT_OK(m_pTrack->AddRenderWindow(pWindow));
    EXPECT_EQ(m_pTrack->SetWindowRenderMinInterval(pWindow, 40), KRO_E_NOTIMPL);
    EXPECT_EQ(m_pTrack->SetWindowRenderMinInterval(pOtherWindow, 40), KRO_E_INVALIDARG);

    EXPECT_OK(m_pTrack->Start());
    // Waiting for a picture at the accepted renderer shows that the track delivers, which gives
    // the zero count of the refused one its meaning.
    ASSERT_TRUE(RunUntil([&] { return m_renderer.pictures.Count() != 0; }));
    EXPECT_EQ(processed.pictures.Count(), 0U);
    EXPECT_OK(m_pTrack->RemoveRenderWindow(pWindow));
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&m_renderer));
    m_pTrack.Reset();
    daxControl::DestroySurface(pWindow);
    daxControl::DestroySurface(pOtherWindow);
}

}  // namespace
}  // namespace kro::test
