#include <algorithm>
#include <future>
#include <thread>

#include "backends/util/YqControl.h"
#include "camera/KroCameraAssistant.h"
#include "platform/video/DaxObject.h"
#include "support/Cameras.h"
#include "support/Recorder.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
using Sink = tolan::IDaxVideoCapEngineSink;
using DaxCamera = tolan::IDaxVideoCapDevice;

CKroCameraAssistant& Assistant() {
    return CKroCameraAssistant::Instance();
}

struct FrameCounter : tolan::CVxObject<Offers<>, tolan::IDaxVideoDeliverer> {
    KroResult DeliverImage(tolan::IDaxVideoSample*) override {
        ++uFrames;
        return KRO_S_OK;
    }
    std::atomic<uint32_t> uFrames{0};
};

/// Stands for a camera track.
struct Track final : Sink {
    ~Track() {
        if (pInstance) {
            Detach();
        }
    }

    void Attach(const RefPtr<IKroMediaDevice>& pCamera, int32_t iWidth = 160, int32_t iHeight = 90) {
        pInstance = Assistant().AttachCaptureInstance(this, pCamera.Get());
        SetFormat(iWidth, iHeight);
        pInstance->AppendVideoDeliverer(pFrames.Get());
    }

    KroResult SetFormat(int32_t iWidth, int32_t iHeight) {
        const tolan::VideoFormat format{KroI420, iWidth, iHeight, 25, 0, 0, 0, {}};
        return pInstance->SetOption(tolan::DAX_CAPENGINE_OPTION_CAPTURE_FORMAT, &format, sizeof(format));
    }

    KroResult Detach() { return Assistant().DetachCaptureInstance(std::exchange(pInstance, nullptr).Get()); }
    CCaptureInstance* operator->() const { return pInstance.Get(); }

    bool GetsFrames() const {
        const uint32_t uBefore = pFrames->uFrames;
        RunFor(100ms);
        return pFrames->uFrames != uBefore;
    }

    template <typename... Args>
    KroResult Hear(const char* pName, Args... args) {
        CYqTextFormator text;
        text << pName;
        ((text << ' ' << args), ...);
        heard.Add(text.Text());
        if (onEvent) {
            onEvent(pName);
        }
        return KRO_S_OK;
    }

    KroResult OnStarted(DaxCamera*, KroResult result) override { return Hear("started", result); }
    KroResult OnCaptureResolutionChanged(uint32_t w, uint32_t h) override { return Hear("size", w, h); }
    KroResult OnCaptureFPSChanged(uint32_t uFPS) override { return Hear("fps", uFPS); }
    KroResult OnCaptureVideoTypeChanged(int32_t eType) override { return Hear("type", eType); }
    KroResult OnCameraRuntimeDie(DaxCamera*) override { return Hear("died"); }
    KroResult OnNotifyGLRenderError(void*) override { return Hear("gl"); }
    KroResult OnCameraNoAuth(DaxCamera*) override { return Hear("refused"); }
    KroResult OnCameraErrorEvicted(DaxCamera*) override { return Hear("evicted"); }
    KroResult OnCaptureStartTime(uint32_t uMs) override { return Hear("latency", uMs); }
    KroResult OnCameraProperty(const KroCameraProperty* p) override { return Hear("property", p->iValue); }
    KroResult OnCapturePhotoOutput(tolan::IDaxVideoSample* p) override { return Hear("photo", p != nullptr); }
    KroResult OnHWEncoderError(void*) override { return Hear("encoder"); }
    KroResult OnCameraResume(DaxCamera*) override { return Hear("resumed"); }

    RefPtr<CCaptureInstance> pInstance;
    const RefPtr<FrameCounter> pFrames = MakeRef<FrameCounter>();
    Recorder<std::string> heard;
    std::function<void(std::string_view)> onEvent;
};

std::string Started(KroResult result) {
    return "started " + std::to_string(result);
}

class CameraSharing : public CameraTest {
protected:
    /// Starts the track, and forgets what it hears of that.
    void Run(Track& track) {
        track.Attach(m_pCamera);
        EXPECT_OK(track->Start(true));
        yqControl::Settle();
        track.heard.Take();
    }

    static daxControl::StageState TheEngine() {
        const auto engines = daxControl::CaptureEngines();
        EXPECT_EQ(engines.size(), 1U);
        return engines.at(0);
    }

    static void RaiseFps() {
        daxControl::RaiseOnCaptureEngines([](Sink& sink, DaxCamera*) { sink.OnCaptureFPSChanged(1); });
    }

    const yqControl::FrozenClock m_clock;
    CYqProbe m_probe;
    const RefPtr<IKroMediaDevice> m_pCamera = CameraAt(0);
    Track m_a;
    Track m_b;
};

TEST_F(CameraSharing, TheDefaultIsTheFirstFrontCameraOrElseTheLast) {
    RefPtr<IKroMediaDevice> pDefault;
    for (const auto& positions : {std::vector{0U, 2U, 2U}, {1U, 0U}}) {
        SetCamerasAt(positions);
        EXPECT_OK(Assistant().GetDefaultCamera(pDefault.Receive()));
        EXPECT_EQ(UniqueName(pDefault), CameraName(1));
    }
    SetCamerasAt({});
    EXPECT_EQ(Assistant().GetDefaultCamera(pDefault.Receive()), KRO_E_CAMERA_NO_DEVICE);
}

TEST_F(CameraSharing, AnOwnerHasOneInstanceOnOneCamera) {
    SetCamerasAt({0, 0});
    const auto pOther = CameraAt(1);
    m_a.Attach(m_pCamera);
    EXPECT_EQ(Assistant().AttachCaptureInstance(&m_a, CameraAt(0).Get()), m_a.pInstance);
    EXPECT_EQ(Assistant().FindCaptureInstance(&m_a), m_a.pInstance);
    EXPECT_FALSE(Assistant().AttachCaptureInstance(&m_a, pOther.Get()));
    EXPECT_FALSE(Assistant().AttachCaptureInstance(&m_b, nullptr));

    const auto pDetached = m_a.pInstance;
    EXPECT_OK(m_a.Detach());
    EXPECT_FALSE(Assistant().FindCaptureInstance(&m_a));
    EXPECT_EQ(Assistant().DetachCaptureInstance(pDetached.Get()), KRO_E_NOTFOUND);
    EXPECT_EQ(Assistant().DetachCaptureInstance(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pDetached->Start(true), KRO_E_INVALIDSTATE);
    EXPECT_EQ(pDetached->GetCameraRawType(), -1);

    daxControl::Camera unlisted = daxControl::MakeCamera(1);
    unlisted.eEnumerator = tolan::CapEnumerator_Unlisted;
    daxControl::SetCameras({unlisted});
    EXPECT_FALSE(Assistant().AttachCaptureInstance(&m_a, m_pCamera.Get()));
    m_a.pInstance = Assistant().AttachCaptureInstance(&m_a, pOther.Get());
    EXPECT_TRUE(m_a.pInstance);
}

TEST_F(CameraSharing, TheFirstTrackStartsOneEngineAndTheLastStopsIt) {
    m_a.Attach(m_pCamera);
    m_b.Attach(CameraAt(0), 320, 180);
    EXPECT_OK(m_a->Start(true));
    yqControl::Settle();
    EXPECT_EQ(m_a.heard.Take(), (Texts{"started 0", "latency 0", "type 1", "size 320 180", "fps 25"}));
    EXPECT_EQ(m_b.heard.Count(), 0U);

    EXPECT_OK(m_b->Start(false));
    EXPECT_EQ(m_b.heard.Take(), (Texts{"started 0", "type 1", "size 320 180", "latency 0"}));
    EXPECT_EQ(m_probe.Count("CapEngine::Start"), 1U);
    EXPECT_TRUE(m_a.GetsFrames());

    EXPECT_OK(m_a->Stop());
    EXPECT_FALSE(m_a.GetsFrames());
    EXPECT_OK(m_b->TakePhoto());
    EXPECT_TRUE(m_b.GetsFrames());
    EXPECT_EQ(m_b.heard.Take(), Texts{"photo 1"});
    EXPECT_EQ(m_a.heard.Count(), 0U);

    EXPECT_OK(m_b->Stop());
    EXPECT_FALSE(TheEngine().bRunning);
    EXPECT_OK(m_a->Start(true));
    EXPECT_TRUE(m_a.GetsFrames());
    EXPECT_OK(m_b.Detach());
    EXPECT_TRUE(TheEngine().bRunning);
    EXPECT_OK(m_a.Detach());
    EXPECT_TRUE(daxControl::CaptureEngines().empty());
    EXPECT_EQ(m_a.pFrames->GetReference(), 1U);
}

TEST_F(CameraSharing, OptionsAreReplayedAndThenAppliedAsTheyCome) {
    const auto setZoom = [](Track& track, float fZoom) {
        return track->SetOption(tolan::DAX_CAPENGINE_OPTION_ZOOM_FACTOR, &fZoom, sizeof(fZoom));
    };
    float fZoom = 0;
    const auto readZoom = [&] {
        return m_a->GetCaptureEngineOption(tolan::DAX_CAPENGINE_OPTION_ZOOM_FACTOR, &fZoom, sizeof(fZoom));
    };
    m_a.Attach(m_pCamera);
    m_b.Attach(m_pCamera, 320, 90);  // Larger on one side only.
    EXPECT_EQ(m_a.SetFormat(640, 360), KRO_S_FALSE);
    setZoom(m_b, 1);
    setZoom(m_b, 2);
    setZoom(m_a, 3);
    EXPECT_EQ(readZoom(), KRO_E_INVALIDSTATE);

    EXPECT_OK(m_a->Start(true));
    EXPECT_EQ(TheEngine().formats.output.iWidth, 160);
    EXPECT_OK(readZoom());
    EXPECT_EQ(fZoom, 2);
    EXPECT_OK(setZoom(m_a, 4));
    EXPECT_OK(readZoom());
    EXPECT_EQ(fZoom, 4);

    for (const int32_t iWidth : {320, 640}) {
        Track late;
        m_probe.Clear();
        late.Attach(m_pCamera, iWidth, 360);
        EXPECT_EQ(m_probe.Count("CapEngine::SetOption"), iWidth > 320 ? 1U : 0U);
    }
}

TEST_F(CameraSharing, DeliverersComeAndGoWhileItRuns) {
    Run(m_a);
    EXPECT_EQ(m_a->AppendVideoDeliverer(m_a.pFrames.Get()), KRO_E_ALREADYEXIST);
    EXPECT_OK(m_a->RemoveVideoDeliverer(m_a.pFrames.Get()));
    EXPECT_EQ(m_a->RemoveVideoDeliverer(m_a.pFrames.Get()), KRO_E_NOTFOUND);
    EXPECT_FALSE(m_a.GetsFrames());
    EXPECT_OK(m_a->AppendVideoDeliverer(m_a.pFrames.Get()));
    EXPECT_TRUE(m_a.GetsFrames());
    m_b.Attach(m_pCamera);
    EXPECT_FALSE(m_b.GetsFrames());
}

TEST_F(CameraSharing, FormatsAreCheckedAgainstTheCamera) {
    const KroVideoRawFormat format{KroI420, 640, 360, 30, 0, 0};
    m_probe.Force("Camera::GetCapabilities", KRO_E_CAMERA_NO_AUTH);
    m_a.Attach(m_pCamera);
    EXPECT_EQ(m_a->CheckCaptureFormat(format), KRO_E_CAMERA_NO_AUTH);
    m_probe.Force("Camera::GetCapabilities", KRO_E_FAIL);
    EXPECT_EQ(m_a->CheckCaptureFormat(format), KRO_E_CAMERA_NO_CAPABILITY);
    m_probe.StopForcing("Camera::GetCapabilities");
    EXPECT_OK(m_a->CheckCaptureFormat(format));
    EXPECT_EQ(m_a->CheckCaptureFormat({KroI420, 640, 360, 31, 0, 0}), KRO_E_FAIL);
    std::vector<KroVideoCapability> capabilities;
    EXPECT_OK(m_a->GetCameraCapabilities(capabilities));
    EXPECT_EQ(capabilities.size(), 6U);

    const TraceRecorder trace;
    KroCameraDriverInfo info;
    EXPECT_OK(m_a->GetDriverInfo(&info));
    EXPECT_TRUE(trace.Has("friendlyName = "));
    EXPECT_FALSE(trace.Has("Virtual Camera"));
    EXPECT_EQ((Texts{info.friendlyName, info.version}), (Texts{"Virtual Camera 0", "1.0"}));
    m_probe.Force("Camera::GetDriverInfo", KRO_E_FAIL);
    EXPECT_EQ(m_a->GetDriverInfo(&info), KRO_S_FALSE);
}

TEST_F(CameraSharing, AJoiningTrackLearnsOfTheLastTrouble) {
    const struct {
        const char* pHeard;
        KroResult joinResult;
        void (*pRaise)(Sink&, DaxCamera*);
    } cases[] = {
        {"died", KRO_E_CAMERA_DIED, [](Sink& s, DaxCamera* p) { s.OnCameraRuntimeDie(p); }},
        {"refused", KRO_E_CAMERA_NO_AUTH, [](Sink& s, DaxCamera* p) { s.OnCameraNoAuth(p); }},
        {"gl", KRO_E_CAMERA_DIED, [](Sink& s, DaxCamera*) { s.OnNotifyGLRenderError(nullptr); }},
        {"resumed", KRO_S_OK, [](Sink& s, DaxCamera* p) { s.OnCameraResume(p); }},
        {"encoder", KRO_S_OK, [](Sink& s, DaxCamera*) { s.OnHWEncoderError(nullptr); }},
        {"property 9", KRO_S_OK,
         [](Sink& s, DaxCamera*) {
             const KroCameraProperty property{1, 9};
             s.OnCaptureStartTime(5);
             s.OnCameraProperty(&property);
         }},
        {"evicted", KRO_E_CAMERA_DIED, [](Sink& s, DaxCamera* p) { s.OnCameraErrorEvicted(p); }},
    };
    Run(m_a);
    for (const auto& c : cases) {
        daxControl::RaiseOnCaptureEngines(c.pRaise);
        EXPECT_EQ(m_a.heard.Take(), Texts{c.pHeard});
        Track joiner;
        joiner.Attach(m_pCamera);
        EXPECT_EQ(joiner->Start(true), c.joinResult) << c.pHeard;
        EXPECT_EQ(joiner.heard.Take().at(0), Started(c.joinResult));
    }
}

TEST_F(CameraSharing, ASoftFailureIsReportedAndTheNextStartTriesAgain) {
    daxControl::FailNextStart(CameraName(0), KRO_E_CAMERA_START_TIMEOUT);
    m_a.Attach(m_pCamera);
    EXPECT_EQ(m_a->Start(false), KRO_E_CAMERA_START_TIMEOUT);
    yqControl::Settle();
    EXPECT_EQ(m_a.heard.Take(), Texts{Started(KRO_E_CAMERA_START_TIMEOUT)});

    Run(m_b);
    EXPECT_EQ(m_probe.Count("CapEngine::Start"), 2U);
    EXPECT_TRUE(m_a.GetsFrames());
}

TEST_F(CameraSharing, ATrackWhoseStartFailedDoesNotCountAsStarted) {
    m_a.Attach(m_pCamera);
    m_probe.Force("TolanDaxCreateVideoCapEngine", KRO_E_CAMERA_UNAVAILABLE, 1);
    EXPECT_EQ(m_a->Start(true), KRO_E_CAMERA_UNAVAILABLE);
    daxControl::FailNextStart(CameraName(0), KRO_E_CAMERA_NO_AUTH);
    EXPECT_EQ(m_a->Start(true), KRO_E_CAMERA_NO_AUTH);
    EXPECT_EQ(m_a.heard.Take(), Texts{Started(KRO_E_CAMERA_NO_AUTH)});

    Run(m_b);
    EXPECT_OK(m_b->Stop());
    EXPECT_FALSE(TheEngine().bRunning);
}

TEST_F(CameraSharing, TheLatencyIsTheLongestStartInMilliseconds) {
    m_a.Attach(m_pCamera);
    m_probe.Force("CapEngine::Start", KRO_S_OK);
    for (const auto delay : {250ms, 100ms}) {
        EXPECT_OK(m_a->Start(false));
        yqControl::AdvanceClock(delay);
        daxControl::RaiseOnCaptureEngines([](Sink& sink, DaxCamera* p) { sink.OnStarted(p, KRO_S_OK); });
        EXPECT_EQ(m_a.heard.Take(), (Texts{"started 0", "latency 250"}));
        EXPECT_OK(m_a->Stop());
    }
}

TEST_F(CameraSharing, RemovalStopsTheEngineWhichCanBeStartedAgain) {
    Run(m_a);
    daxControl::RaiseCameraNotify(CameraName(1), tolan::CameraNotify_Removed);
    daxControl::RaiseCameraNotify(CameraName(0), tolan::CameraNotify_Added);
    EXPECT_TRUE(TheEngine().bRunning);
    daxControl::RaiseCameraNotify(CameraName(0), tolan::CameraNotify_Removed);
    EXPECT_FALSE(TheEngine().bRunning);

    EXPECT_OK(m_a->Start(true));
    EXPECT_TRUE(m_a.GetsFrames());
    EXPECT_EQ(m_probe.Count("TolanDaxCreateVideoCapEngine"), 1U);
}

TEST_F(CameraSharing, AnObserverMayCloseTheCamera) {
    // The first comes on the starting thread and the second on the engine's.
    for (const std::string_view event : {"started", "died"}) {
        Track track;
        track.onEvent = [&](std::string_view heard) {
            if (heard == event) {
                EXPECT_OK(track->Stop());
                EXPECT_OK(track.Detach());
            }
        };
        track.Attach(m_pCamera);
        EXPECT_OK(track->Start(true));
        daxControl::RaiseOnCaptureEngines([](Sink& sink, DaxCamera* p) { sink.OnCameraRuntimeDie(p); });
        EXPECT_TRUE(track.heard.Take().back().starts_with(event));
        EXPECT_TRUE(WaitFor([] { return daxControl::CaptureEngines().empty(); }));
    }
}

TEST_F(CameraSharing, DetachWaitsForAnObserverThatUsesTheCamera) {
    Run(m_a);
    const auto pInstance = m_a.pInstance;
    std::future<void> detached;
    m_a.onEvent = [&](std::string_view) {
        detached = std::async(std::launch::async, [&] { m_a.Detach(); });
        EXPECT_TRUE(WaitFor([&] { return !Assistant().FindCaptureInstance(&m_a); }));
        EXPECT_EQ(pInstance->TakePhoto(), KRO_E_INVALIDSTATE);
        EXPECT_EQ(detached.wait_for(0s), std::future_status::timeout);
    };
    RaiseFps();
    detached.get();
}

TEST_F(CameraSharing, AnObserverMayRestartWhileTheOtherTrackStops) {
    Run(m_a);
    Run(m_b);
    std::future<KroResult> stopped;
    m_a.onEvent = [&](std::string_view heard) {
        if (heard == "fps" && !stopped.valid()) {
            EXPECT_OK(m_a->Stop());
            stopped = std::async(std::launch::async, [&] { return m_b->Stop(); });
            EXPECT_TRUE(WaitFor([] { return TheEngine().uConsumers == 0; }));
            EXPECT_OK(m_a->Start(true));
        }
    };
    RaiseFps();
    EXPECT_OK(stopped.get());
    EXPECT_TRUE(m_a.GetsFrames());
    m_a.Detach();
}

TEST_F(CameraSharing, TracksOnTwoThreadsAlwaysFindTheCameraRunning) {
    const auto cycle = [this](Track& track, bool bSynchronous) {
        for (int i = 0; i < 100; ++i) {
            track.Attach(m_pCamera);
            EXPECT_OK(track->Start(bSynchronous));
            EXPECT_TRUE(WaitFor([&] { return track.heard.Count() != 0; }));
            EXPECT_OK(track->TakePhoto());  // Refused by an engine that is not running.
            EXPECT_OK(track->Stop());
            EXPECT_EQ(std::ranges::count(track.heard.Take(), "started 0"), 1);
            EXPECT_OK(track->RemoveVideoDeliverer(track.pFrames.Get()));
            EXPECT_OK(track.Detach());
        }
    };
    std::thread other(cycle, std::ref(m_b), false);
    cycle(m_a, true);
    other.join();
    EXPECT_TRUE(WaitFor([] { return daxControl::CaptureEngines().empty(); }));
}

}  // namespace
}  // namespace kro::test
