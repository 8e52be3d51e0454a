/*
 * Drives a local camera track against simulated cameras and engines, from choosing a device and
 * format through capture, processing and encoding to the packets at the transport. The fixture
 * owns one track, joined to an endpoint and watched by observers that write their reports down as
 * text. Tests steer the cameras through daxControl, force or count engine calls through m_probe,
 * and then compare texts, sent packets and engine snapshots. Many tests call back into a track
 * from inside a report or a picture while another thread stops it or a second track, and they pass
 * only if neither side waits for the other. Reports and retries may come on other threads, so the
 * tests let posted work settle before they read or clear what was recorded.
 */
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "SendingTest.h"
#include "kro/KroMediaDevice.h"
#include "kro/KroMediaPackage.h"
#include "platform/util/YqThread.h"
#include "support/Effects.h"
#include "support/Together.h"
#include "support/VideoCall.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using CameraSink = tolan::IDaxVideoCapEngineSink;

// Turns capture reports into short texts, so that a test can compare a whole history at once. A
// report with values becomes its word and the values with blanks between them: a resolution of 64
// by 36 is noted as "size 64 36".
class CaptureObserver final : public IKroMediaCaptureObserver, public IKroRenderThreadObserver {
public:
    using Track = IKroMediaEventNotifier*;

    // The result code is part of the text, so "started 0" stands for a successful start and a
    // failed one carries its error code after the word.
    KroResult OnCaptureStarted(Track, uint32_t uResult) override { return Note(Words("started", uResult)); }
    KroResult OnCaptureResolutionChanged(Track, uint32_t uWidth, uint32_t uHeight) override {
        return Note(Words("size", uWidth, uHeight));
    }
    KroResult OnCaptureFPSChanged(Track, uint32_t uFPS) override { return Note(Words("rate", uFPS)); }
    KroResult OnCaptureVideoTypeChanged(Track, int32_t eVideoType) override { return Note(Words("type", eVideoType)); }
    KroResult OnCameraRuntimeDie(Track) override { return Note("died"); }
    KroResult OnCameraErrorEvicted(Track) override { return Note("evicted"); }
    // The time itself is dropped, so that tests can look for the fixed text "time".
    KroResult OnCaptureStartTime(uint32_t) override { return Note("time"); }
    KroResult OnCameraNoAuth(Track) override { return Note("forbidden"); }
    KroResult OnCameraResume(Track) override { return Note("resumed"); }
    KroResult OnGLRenderError(Track) override { return Note("graphics"); }

    KroResult OnCameraProperty(const KroCameraProperty* pProperty) override {
        return Note(Words("property", pProperty->iProperty, pProperty->iValue));
    }

    // The recorder keeps a RefPtr, so a test can still read the photo after this report has
    // returned.
    KroResult OnCapturePhotoOutput(IKroVideoSamplePackage* pPhoto) override {
        photos.Add(pPhoto);
        return KRO_S_OK;
    }

    Recorder<std::string> calls;
    Recorder<RefPtr<IKroVideoSamplePackage>> photos;
    std::function<void(const std::string&)> onCall;  ///< Set it while the camera is not running.

private:
    // Runs the hook before the call is recorded, on the thread that reports. A hook may therefore
    // block, stop the track or drop its last reference, and the text shows up in calls only once
    // the hook has returned. onCall is read without a lock, which is why it must not be changed
    // while reports can arrive.
    KroResult Note(const std::string& call) {
        if (onCall) {
            onCall(call);
        }
        calls.Add(call);
        return KRO_S_OK;
    }
};

/// Keeps thread 0 busy while it lives, so that what is posted there waits.
class MainThreadHold {
public:
    MainThreadHold() {
        // The event holds its own copy of the shared future and no pointer to this object. Sharing
        // also keeps the lambda copyable, which a plain future would not.
        PostInvokeEvent(GetThread(0), [released = m_release.get_future().share()] { released.wait(); });
    }

    ~MainThreadHold() {
        // The thread must be released before settling: the other way round, Settle would wait for
        // work queued behind an event that is itself still waiting.
        m_release.set_value();
        yqControl::Settle();
    }

private:
    std::promise<void> m_release;
};

/// Where two observers on two threads wait for each other, so that each acts while the other is inside its report.
class Meeting {
public:
    // The first to arrive sleeps until the second raises the count to 2. The count never goes
    // down, so a Meeting serves for one encounter and a later arrival would pass straight through.
    // The predicate covers a partner who came first, and if no partner comes within kWaitLimit the
    // expectation fails and the caller goes on instead of hanging.
    void Arrive() {
        std::unique_lock lock(m_mutex);
        ++m_uArrived;
        m_arrived.notify_all();
        EXPECT_TRUE(m_arrived.wait_for(lock, kWaitLimit, [this] { return m_uArrived >= 2; }));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    uint32_t m_uArrived = 0;
};

// Holds the track under test with its window and capture observer. m_pTrack is declared last, so
// it exists before the constructor body registers the observers and is let go before the window
// and the observer are destroyed.
class CameraTrackTest : public SendingTest {
protected:
    CameraTrackTest() {
        EXPECT_OK(m_pTrack->AddObserver(&m_observer));
        // CaptureObserver implements two observer interfaces and is registered once through each
        // of them; the cast picks which one.
        EXPECT_OK(m_pTrack->AddObserver(static_cast<IKroMediaCaptureObserver*>(&m_capture)));
        EXPECT_OK(m_pTrack->AddObserver(static_cast<IKroRenderThreadObserver*>(&m_capture)));
        EXPECT_OK(m_endpoint.Add(m_pTrack));
    }

    // Ends the track while m_capture and m_window still exist. The endpoint belongs to the base
    // class and is destroyed later, so releasing m_pTrack alone need not end the track. The
    // pointer is null after tests that released the track themselves.
    ~CameraTrackTest() override {
        if (m_pTrack) {
            m_pTrack->Uninit();
        }
    }

    static std::string Name(uint32_t uNumber) { return SmallCamera(uNumber).uniqueName; }

    // Uses EXPECT and not ASSERT because the fatal macros return without a value and so cannot
    // stand in a function that returns one.
    RefPtr<IKroMediaDevice> Device(int32_t iIndex) {
        RefPtr<IKroMediaDeviceEnumerator> pDevices;
        RefPtr<IKroMediaDevice> pDevice;
        EXPECT_OK(
            m_pEngine->CreateMediaDeviceEnumerator(KroMediaType_MainVideo, KroDeviceInOutType{}, pDevices.Receive()));
        EXPECT_OK(pDevices->GetDevice(iIndex, pDevice.Receive()));
        return pDevice;
    }

    // Replaces the list of cameras with a single one that offers just these formats. A capability
    // reads as type, width, height, lowest rate and highest rate, so {KroI420, 32, 18, 5, 25}
    // offers 32 by 18 at 5 to 25 pictures a second.
    static void UseCapabilities(const std::vector<KroVideoCapability>& capabilities) {
        daxControl::Camera camera = SmallCamera(0);
        camera.capabilities = capabilities;
        daxControl::SetCameras({camera});
    }

    // The empty first word leaves a leading blank, so a start at 32 by 18 and 10 pictures a second
    // reads " 32 18 10".
    std::string StartedFormat() {
        const auto format = Get<KroVideoRawFormat>(m_pTrack, KroTrackOption_GetCaptureFormat);
        return Words("", format.iWidth, format.iHeight, format.fFrameRate);
    }

    // Throws away what was sent earlier, so that only packets of the next 200 ms count. It
    // therefore also eats packets a test may still want to look at.
    bool Sends() {
        TakeSent();
        RunFor(200ms);
        return !TakeSent().empty();
    }

    // A snapshot of the newest capture engine. There must be one: back() on an empty list is
    // undefined, and the list is empty once the cameras have stopped.
    static daxControl::StageState Engine() { return daxControl::CaptureEngines().back(); }

    /// The camera reports an eviction on its thread. Once the observer has heard it, `host` runs on another thread, and
    /// `inside` in the observer as soon as that thread is stopping a source channel.
    void EvictWhileStopping(CaptureObserver& observer, const std::function<KroResult()>& inside,
                            const std::function<KroResult()>& host) {
        // Forgets earlier stops, so that the count awaited below can only come from the host's
        // stop.
        m_probe.Clear();
        std::promise<void> reported;
        observer.onCall = [&](const std::string& call) {
            if (call == "evicted") {
                // Lets the host go only now, when the observer is already inside its report. A
                // promise can be set once, so the observer may hear just one eviction per call of
                // this helper.
                reported.set_value();
                // From here the host is in the middle of its stop while this thread still occupies
                // the report, which is the overlap that `inside` has to cope with.
                EXPECT_TRUE(WaitFor([&] { return m_probe.Count("SourceChannel::StopSend") != 0; }));
                EXPECT_OK(inside());
            }
        };
        RunTogether({[] {
                         daxControl::RaiseOnCaptureEngines(
                             [](CameraSink& sink, auto* pCamera) { sink.OnCameraErrorEvicted(pCamera); });
                     },
                     [&] {
                         reported.get_future().wait();
                         EXPECT_OK(host());
                     }});
        yqControl::Settle();
        // The hook refers to the local promise and to the arguments, so it must be gone before
        // this function returns.
        observer.onCall = nullptr;
    }

    CaptureObserver m_capture;
    Window m_window{64, 36};
    RefPtr<IKroLocalVideoTrack> m_pTrack = NewCameraTrack();
};

// Follows the plain life of a track: start, pictures to the window, both kinds of renderer and the
// transport, stop, another start and the final Uninit.
TEST_F(CameraTrackTest, SendsAndShowsTheDefaultCameraUntilItIsStopped) {
    CountingRenderer selfView(KroRenderKind_Default);
    CountingRenderer processed(KroRenderKind_ProcessedVideo);
    ASSERT_OK(m_pTrack->AddRenderWindow(m_window.pHandle));
    ASSERT_OK(m_pTrack->AddExternalRenderer(&selfView, nullptr));
    ASSERT_OK(m_pTrack->AddExternalRenderer(&processed, nullptr));
    ASSERT_OK(m_pTrack->Start());
    // Starting a live track is accepted and changes nothing the checks below could notice.
    EXPECT_OK(m_pTrack->Start());
    RunFor(200ms);

    // Rebuilds the camera's picture for the timestamp last shown in the window, which ties what
    // was shown to what was sent.
    const auto picture = daxControl::CameraPicture(64, 36, m_window.Snapshot().uLastTimestamp);
    // The range ends 64 * 36 / 2 = 1152 bytes before the end, the size of the chroma of a 4:2:0
    // picture, so it covers the last 16 luma bytes. Finding them in the packets shows that the
    // bottom of the picture was sent too.
    EXPECT_TRUE(Holds(TakeSent(), {picture.end() - 64 * 36 / 2 - 16, picture.end() - 64 * 36 / 2}));
    // Reports may repeat or come in another order, so only their presence is asked for.
    EXPECT_THAT(m_capture.calls.Items(),
                ::testing::IsSupersetOf({"started 0", "time", "type 1", "size 64 36", "rate 30"}));
    EXPECT_THAT(m_observer.calls.Items(), Contains("size 64 36"));
    EXPECT_FALSE(Sends() && TakeKeyFrame());
    // The encoder makes no further key frame by itself; the request has to bring one within the
    // next 100 ms.
    EXPECT_OK(Send(m_pTrack, KroTrackEvent_ForceKeyFrame, KroKeyFrameRequest{1}));
    RunFor(100ms);
    EXPECT_TRUE(TakeKeyFrame());

    EXPECT_OK(m_pTrack->Stop());
    // Read after Stop, when the number no longer grows. Both renderers must have been given
    // exactly as many pictures as the source channel, and no encoded frames.
    const uint32_t uFrames = Channel().uFrames;
    EXPECT_EQ(Words("", selfView.uPictures.load(), processed.uPictures.load(), processed.uEncodedFrames.load()),
              Words("", uFrames, uFrames, 0));
    KroVideoStatistics statistics{};
    EXPECT_OK(m_pTrack->GetProcessingStatistics(&statistics));
    EXPECT_EQ(statistics.uProcessingValues0[0], uFrames);
    EXPECT_EQ(m_pTrack->GetProcessingStatistics(nullptr), KRO_E_INVALIDARG);
    EXPECT_FALSE(Sends());
    EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());
    EXPECT_EQ(Stage().uConsumers, 0U);
    // A black pixel where the picture was shows that the window is cleared on stopping.
    EXPECT_EQ(m_window.Snapshot().At(30, 20), 0U);

    EXPECT_OK(m_pTrack->Start());
    EXPECT_TRUE(Sends());
    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_EQ(StateOf(m_pTrack), KroTrackState_Stopped);
    // The renderer was never added again, so a count above the old one shows that renderers stay
    // attached across Stop and Start.
    EXPECT_GT(selfView.uPictures, uFrames);
}

// A window or renderer is looked up before the call is answered: one that is attached gets
// KRO_E_NOTIMPL for an interval, a strange one KRO_E_INVALIDARG. Render window info is accepted
// for an attached renderer and refused for one that is not.
TEST_F(CameraTrackTest, PacesNoRendererAndTakesSizesOnlyOfItsOwn) {
    CountingRenderer selfView(KroRenderKind_Default);
    const Window other{64, 36};
    ASSERT_OK(m_pTrack->AddRenderWindow(m_window.pHandle));
    ASSERT_OK(m_pTrack->AddExternalRenderer(&selfView, nullptr));
    EXPECT_EQ(m_pTrack->SetWindowRenderMinInterval(m_window.pHandle, 40), KRO_E_NOTIMPL);
    EXPECT_EQ(m_pTrack->SetWindowRenderMinInterval(other.pHandle, 40), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTrack->SetExternalRenderMinInterval(&selfView, 40), KRO_E_NOTIMPL);

    const KroRenderWindowInfo info{640, 360, 1.0F};
    EXPECT_OK(m_pTrack->SetRenderWindowInfo(&selfView, &info));
    CountingRenderer stranger(KroRenderKind_Default);
    EXPECT_EQ(m_pTrack->SetRenderWindowInfo(&stranger, &info), KRO_E_INVALIDARG);
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&selfView));
    EXPECT_OK(m_pTrack->RemoveRenderWindow(m_window.pHandle));
}

// Checks a wanted format twice: against what the camera offers when it is set, and against the
// encoder's choice when the track starts.
TEST_F(CameraTrackTest, AFormatMustBeOfferedAndNoLargerThanTheEncodersChoice) {
    UseCapabilities({{KroI420, 32, 18, 5, 25}, {KroI420, 64, 36, 31, 60}, {KroI420, 1920, 1080, 5, 30}});
    const KroVideoRawFormat small{KroI420, 32, 18, 10};
    // One more than the 25 pictures a second offered at this size, and so refused below.
    const KroVideoRawFormat tooFast{KroI420, 32, 18, 26};
    const KroVideoRawFormat large{KroI420, 1920, 1080, 10};
    KroVideoRawFormat read{};
    RefPtr<IKroMediaDevice> pDevice;
    // No device has been chosen yet, so there is nothing to check the format against.
    // GetCaptureDevice below makes the track pick one, after which the same format is accepted.
    EXPECT_EQ(m_pTrack->SetCaptureFormat(&small), KRO_E_INVALIDPOINTER);
    ASSERT_OK(m_pTrack->GetCaptureDevice(pDevice.Receive()));
    EXPECT_EQ(m_pTrack->GetCaptureFormat(&read), KRO_E_FAIL);
    EXPECT_EQ(m_pTrack->SetCaptureFormat(&tooFast), KRO_E_FAIL);
    EXPECT_OK(m_pTrack->SetCaptureFormat(&small));
    ASSERT_OK(m_pTrack->Start());
    EXPECT_EQ(StartedFormat(), " 32 18 10");
    EXPECT_EQ(Engine().formats.output.iWidth, 32);
    // The format cannot be changed while the track is live, not even to the one in use.
    EXPECT_EQ(m_pTrack->SetCaptureFormat(&small), KRO_E_FAIL);
    EXPECT_OK(m_pTrack->Stop());

    // The track's reference is now the only one.
    ASSERT_OK(m_pTrack->SetCaptureDevice(std::exchange(pDevice, nullptr).Get()));
    ASSERT_OK(m_pTrack->GetCaptureDevice(pDevice.Receive()));
    // The track now holds the only reference to the device it is handed again. It must take its
    // new reference before it gives up the old one, or the device would be destroyed in the middle
    // of the call.
    IKroMediaDevice* pBorrowed = pDevice.Get();
    pDevice.Reset();
    ASSERT_OK(m_pTrack->SetCaptureDevice(pBorrowed));
    // The camera offers 1920 by 1080, so setting it succeeds, but it is larger than the encoder's
    // choice. The start falls back to 64 by 36 at 60, the top of that format's 31 to 60, and
    // GetCaptureFormat still answers with the wanted 1920.
    EXPECT_OK(m_pTrack->SetCaptureFormat(&large));
    ASSERT_OK(m_pTrack->Start());
    EXPECT_EQ(StartedFormat(), " 64 36 60");
    EXPECT_OK(m_pTrack->GetCaptureFormat(&read));
    EXPECT_EQ(read.iWidth, 1920);
}

// With the toggle off a 4K camera that could deliver 30 pictures a second is started at 5. The
// toggle changes between two starts of the same track, so it has to be read at each start.
TEST_F(CameraTrackTest, FourKIsSlowedDownUnlessTheToggleIsOn) {
    UseCapabilities({{KroI420, 3840, 2160, 1, 30}});
    // The forced result stands in for the real start, so no 4K pictures are produced.
    m_probe.Force("CapEngine::Start", KRO_S_OK);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_Enable4KP, true));
    for (const bool bToggle : {false, true}) {
        configControl::SetFeatureToggle(186, bToggle);
        ASSERT_OK(m_pTrack->Start());
        EXPECT_EQ(StartedFormat(), bToggle ? " 3840 2160 30" : " 3840 2160 5");
        EXPECT_OK(m_pTrack->Stop());
    }
}

// Lets the start fail at one stage after another, from the missing camera to the source channel.
// Each failure leaves the track in the error state, and Start must work again from there without a
// Stop or Uninit in between.
TEST_F(CameraTrackTest, AFailedStartCanBeTriedAgain) {
    const auto expectFailure = [&](KroResult result) {
        EXPECT_EQ(m_pTrack->Start(), result);
        EXPECT_EQ(StateOf(m_pTrack), KroTrackState_Error);
    };
    daxControl::SetCameras({});
    expectFailure(KRO_E_CAMERA_NO_DEVICE);
    UseCapabilities({});
    expectFailure(KRO_E_CAMERA_NO_CAPABILITY);
    daxControl::SetCameras({SmallCamera(0)});
    // The last argument limits the forced result to one call. The channel's own error does not
    // come through here: the caller sees KRO_E_FAIL.
    m_probe.Force("SourceChannel::GetCaptureCapability", KRO_E_NOTREADY, 1);
    expectFailure(KRO_E_FAIL);
    daxControl::FailNextStart(Name(0), KRO_E_CAMERA_NO_AUTH);
    expectFailure(KRO_E_CAMERA_NO_AUTH);
    // Take returns everything reported since the test began, so this also shows that the three
    // earlier failures, which never reached the camera, were not reported.
    EXPECT_THAT(m_capture.calls.Take(), ElementsAre(Words("started", KRO_E_CAMERA_NO_AUTH)));
    EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());
    m_probe.Force("SourceChannel::StartSend", KRO_E_NOTREADY, 1);
    expectFailure(KRO_E_NOTREADY);
    // Unlike a refused camera, a failing channel leaves the capture engine running; the next Start
    // has to manage with an engine that is already there.
    EXPECT_TRUE(Engine().bRunning);

    EXPECT_OK(m_pTrack->Start());
    EXPECT_TRUE(Sends());
}

// A busy camera is a soft failure: Start still succeeds and the observer hears nothing until the
// second attempt has its result.
TEST_F(CameraTrackTest, OneSoftFailureBetweenStopsIsRetriedInSilence) {
    daxControl::FailNextStart(Name(0), KRO_E_CAMERA_START_BUSY);
    ASSERT_OK(m_pTrack->Start());
    EXPECT_TRUE(Sends());
    EXPECT_EQ(m_capture.calls.Take().at(0), "started 0");
    EXPECT_OK(m_pTrack->Stop());

    // Two failures are queued. The first uses up the one retry, which the Stop above made
    // available again, and the second is what the observer hears. The track then stays live
    // without sending.
    daxControl::FailNextStart(Name(0), KRO_E_CAMERA_START_BUSY);
    daxControl::FailNextStart(Name(0), KRO_E_CAMERA_START_TIMEOUT);
    ASSERT_OK(m_pTrack->Start());
    EXPECT_FALSE(Sends());
    EXPECT_THAT(m_capture.calls.Take(), ElementsAre(Words("started", KRO_E_CAMERA_START_TIMEOUT)));
    EXPECT_EQ(StateOf(m_pTrack), KroTrackState_Live);
}

// The retry is posted to thread 0, which is held here so that the stop or the last release gets in
// first. The round that destroys the track comes second because nothing is left to start after it.
TEST_F(CameraTrackTest, AWaitingRetryDoesNotOutliveTheStartOrTheTrack) {
    for (const bool bDestroy : {false, true}) {
        m_probe.Clear();
        {
            const MainThreadHold hold;
            daxControl::FailNextStart(Name(0), KRO_E_CAMERA_START_BUSY);
            ASSERT_OK(m_pTrack->Start());
            if (bDestroy) {
                // The endpoint holds a reference as well, so both must go for the track to be
                // destroyed.
                EXPECT_OK(m_endpoint.Remove(m_pTrack));
                m_pTrack.Reset();
            } else {
                EXPECT_OK(m_pTrack->Stop());
            }
        }
        // Leaving the block released thread 0 and let its work finish, so a retry that was still
        // alive would have been counted by now. The one start is the attempt that failed as busy.
        EXPECT_EQ(m_probe.Count("CapEngine::Start"), 1U);
        EXPECT_THAT(m_capture.calls.Items(), IsEmpty());
    }
}

TEST_F(CameraTrackTest, ALiveTrackChangesCamerasAndSurvivesOneThatWillNotStart) {
    daxControl::Camera other = SmallCamera(1);
    // Without its last format the second camera starts at 32 by 18, so the format read below tells
    // which of the two is running.
    other.capabilities.pop_back();
    daxControl::SetCameras({SmallCamera(0), other});
    ASSERT_OK(m_pTrack->SetCaptureDevice(Device(0).Get()));
    ASSERT_OK(m_pTrack->Start());
    EXPECT_OK(m_pTrack->SetCaptureDevice(Device(1).Get()));
    EXPECT_TRUE(Sends());
    EXPECT_EQ(StartedFormat(), " 32 18 25");
    // The old camera's engine is gone, so the change replaces the engine and does not add another.
    EXPECT_EQ(daxControl::CaptureEngines().size(), 1U);
    KroCameraDriverInfo driver{};
    EXPECT_OK(m_pTrack->GetCaptureDriverInfo(&driver));
    EXPECT_EQ(driver.friendlyName, other.friendlyName);

    // The track is live when the change fails. It is left without a camera: there is no driver to
    // describe, and Stop has no engine to stop and says so.
    daxControl::FailNextStart(Name(0), KRO_E_CAMERA_DIED);
    EXPECT_EQ(m_pTrack->SetCaptureDevice(Device(0).Get()), KRO_E_CAMERA_DIED);
    EXPECT_EQ(m_capture.calls.Items().back(), Words("started", KRO_E_CAMERA_DIED));
    EXPECT_EQ(m_pTrack->GetCaptureDriverInfo(&driver), KRO_S_FALSE);
    EXPECT_EQ(m_pTrack->Stop(), KRO_E_INVALIDPOINTER);
    m_probe.Clear();
    EXPECT_OK(m_pTrack->Uninit());
    // Even with no camera left, Uninit has to take down the sending side, and in this order:
    // sending ends first and the channel is deleted last.
    EXPECT_THAT(
        m_probe.Names({"SourceChannel::StopSend", "Processing::RemoveRender", "Engine::DeleteVideoSourceChannel"}),
        ElementsAre("SourceChannel::StopSend", "Processing::RemoveRender", "Engine::DeleteVideoSourceChannel"));
    EXPECT_FALSE(Stage().bHasSink);
}

// The observer stops the track from inside the report that its camera died, and the track must end
// up ready and not in error.
TEST_F(CameraTrackTest, AnUnpluggedCameraIsReportedAndTheObserverMayStopTheTrack) {
    m_capture.onCall = [&](const std::string& call) {
        if (call == "died") {
            EXPECT_OK(m_pTrack->Stop());
        }
    };
    ASSERT_OK(m_pTrack->Start());
    EXPECT_TRUE(Sends());
    daxControl::UnplugCamera(Name(0));
    EXPECT_EQ(StateOf(m_pTrack), KroTrackState_Ready);
    // The track remembers the camera it had, so the answer differs from the KRO_E_CAMERA_NO_DEVICE
    // of a track that starts with no camera present. Plugging the same camera in again is enough
    // to go on.
    EXPECT_EQ(m_pTrack->Start(), KRO_E_INVALIDPOINTER);

    daxControl::PlugCamera(SmallCamera(0));
    EXPECT_OK(m_pTrack->Start());
    EXPECT_TRUE(Sends());
}

// Runs one track call after another inside an eviction report while the host's thread is stopping
// the same track. The host may have to wait for the report to end, so the call made in the report
// must return without waiting for the host.
TEST_F(CameraTrackTest, AnObserverDoesNotWaitForAThreadThatWaitsForTheObserver) {
    daxControl::SetCameras({SmallCamera(0), SmallCamera(1)});
    const auto pOther = Device(0);
    RefPtr<IKroMediaDevice> pDevice;
    const struct {
        const char* pName;
        std::function<KroResult()> call;
        // Whether the host starts the track again after its stop. If it does, the track must end
        // live: a Stop asked for during the earlier stop must not undo the later Start.
        bool bHostRestarts;
    } kCases[] = {
        {"Stop", [&] { return m_pTrack->Stop(); }, true},
        {"Start", [&] { return m_pTrack->Start(); }, false},
        {"GetCaptureDevice", [&] { return m_pTrack->GetCaptureDevice(pDevice.Receive()); }, false},
        {"SetCaptureDevice", [&] { return m_pTrack->SetCaptureDevice(pOther.Get()); }, true},
    };
    for (const auto& observer : kCases) {
        SCOPED_TRACE(observer.pName);
        std::promise<void> reported;
        m_capture.onCall = [&](const std::string& call) {
            if (call == "evicted") {
                reported.set_value();
                EXPECT_TRUE(WaitFor([&] { return m_probe.Count("SourceChannel::StopSend") != 0; }));
                EXPECT_OK(observer.call());
            }
        };
        ASSERT_OK(m_pTrack->Start());
        // Work left over from the start must be done before the probe is cleared, or its calls
        // would be counted in this round.
        yqControl::Settle();
        m_probe.Clear();
        std::thread host([&] {
            reported.get_future().wait();
            EXPECT_OK(m_pTrack->Stop());
            EXPECT_OK(observer.bHostRestarts ? m_pTrack->Start() : KRO_S_OK);
        });
        {
            // With thread 0 held, neither the observer nor the host can rely on work posted there.
            // The join stands inside the block so that both must finish without it.
            const MainThreadHold hold;
            daxControl::RaiseOnCaptureEngines(
                [](CameraSink& sink, auto* pCamera) { sink.OnCameraErrorEvicted(pCamera); });
            host.join();
        }
        EXPECT_EQ(StateOf(m_pTrack), observer.bHostRestarts ? KroTrackState_Live : KroTrackState_Ready);
        EXPECT_OK(m_pTrack->Stop());
    }
    EXPECT_OK(m_pTrack->GetCaptureDevice(pDevice.Receive()));
    // The last case set this device from inside the report, and the track must have kept it
    // although a stop was under way.
    EXPECT_EQ(pDevice, pOther);
}

// Both threads tear the track down, yet the channel must be deleted exactly once, and afterwards
// the track takes no more observers.
TEST_F(CameraTrackTest, AnObserverMayUninitTheTrackWhileAnotherThreadStopsIt) {
    ASSERT_OK(m_pTrack->Start());
    yqControl::Settle();
    EvictWhileStopping(
        m_capture, [&] { return m_pTrack->Uninit(); }, [&] { return m_pTrack->Stop(); });
    EXPECT_EQ(StateOf(m_pTrack), KroTrackState_Stopped);
    EXPECT_EQ(m_probe.Count("Engine::DeleteVideoSourceChannel"), 1U);
    EXPECT_EQ(m_pTrack->AddObserver(static_cast<IKroMediaCaptureObserver*>(&m_capture)), KRO_E_NOTFOUND);
}

// The same overlap as with an observer, but the call comes from within the delivery of a picture
// or of a packet.
TEST_F(CameraTrackTest, ARendererOrTheTransportMayStopTheTrackWhileAnotherThreadStopsIt) {
    for (const bool bTransport : {false, true}) {
        SCOPED_TRACE(bTransport ? "the transport" : "a renderer");
        std::promise<void> inside;
        // The function may run only once, since a second set_value on the promise would throw;
        // FirstCall sees to that when more pictures follow.
        FirstCall first{[&] {
            inside.set_value();
            EXPECT_TRUE(WaitFor([&] { return m_probe.Count("SourceChannel::StopSend") != 0; }));
            EXPECT_OK(m_pTrack->Stop());
        }};
        FirstPictureRenderer renderer(first);
        FirstPacketTransport transport(first);
        if (bTransport) {
            ASSERT_OK(m_endpoint->SetTransport(&transport));
        } else {
            ASSERT_OK(m_pTrack->AddExternalRenderer(&renderer, nullptr));
        }
        ASSERT_OK(m_pTrack->Start());
        yqControl::Settle();
        m_probe.Clear();
        RunTogether({[] { RunFor(100ms); },
                     [&] {
                         inside.get_future().wait();
                         EXPECT_OK(m_pTrack->Stop());
                     }});
        yqControl::Settle();
        EXPECT_EQ(StateOf(m_pTrack), KroTrackState_Ready);
        EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());
        // The renderer and the transport are local to this round, so they must be detached before
        // it ends.
        EXPECT_OK(bTransport ? m_endpoint->SetTransport(&m_endpoint.transport)
                             : m_pTrack->RemoveExternalRenderer(&renderer));
    }
}

// The last reference goes away inside one of the track's own reports, so the track has to stay
// usable until that report has returned.
TEST_F(CameraTrackTest, AnObserverMayReleaseTheTrackForGood) {
    const TraceRecorder trace;
    // The endpoint's reference would keep the track alive. The tracks made below are not added to
    // it, so m_pTrack holds what a hook needs to let go.
    EXPECT_OK(m_endpoint.Remove(m_pTrack));
    for (const std::string report : {"died", "output 64 36", "size 64 36"}) {
        SCOPED_TRACE(report);
        m_pTrack = NewCameraTrack();
        EXPECT_OK(m_pTrack->AddObserver(&m_observer));
        EXPECT_OK(m_pTrack->AddObserver(static_cast<IKroMediaCaptureObserver*>(&m_capture)));
        // The previous hook refers to the last round's report text, which no longer exists, and
        // would be called by the new track's start.
        m_capture.onCall = m_observer.onCall = nullptr;
        ASSERT_OK(m_pTrack->Start());
        yqControl::Settle();
        m_capture.onCall = m_observer.onCall = [&](const std::string& call) {
            if (call == report) {
                m_pTrack.Reset();
            }
        };
        daxControl::RaiseOnSourceChannels([](auto& sink) {
            // The height goes into the upper 16 bits and the width into the lower: 36 << 16 | 64
            // is 2359296 + 64 = 2359360, which the observer hears as "size 64 36".
            sink.OnSourceParameterChanged(0, tolan::DAX_SOURCE_CHANNEL_ENCODED_PIC_SIZE, 36 << 16 | 64);
        });
        RunFor(40ms);
        // The three triggers come in turn: encoded size, pictures, then the dying camera.
        // Whichever releases the track, those after it must do no harm.
        daxControl::RaiseOnCaptureEngines([](CameraSink& sink, auto* pDevice) { sink.OnCameraRuntimeDie(pDevice); });
        yqControl::Settle();
        EXPECT_FALSE(m_pTrack);
        EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());
    }
}

// Repeated starts and stops on two threads make one track join the shared engine while the other
// may just be leaving it as its last user.
TEST_F(CameraTrackTest, TwoTracksShareOneEngineFromTwoThreads) {
    const auto pOther = NewCameraTrack();
    const auto cycle = [](IKroLocalVideoTrack* pTrack) {
        for (int i = 0; i < 20; ++i) {
            EXPECT_OK(pTrack->Start());
            EXPECT_OK(pTrack->Stop());
        }
        EXPECT_OK(pTrack->Start());
    };
    std::thread second(cycle, pOther.Get());
    cycle(m_pTrack.Get());
    second.join();

    EXPECT_TRUE(Sends());
    ASSERT_EQ(daxControl::CaptureEngines().size(), 1U);
    // Both tracks count as users of the one engine, so stopping one must not stop the pictures of
    // the other.
    EXPECT_EQ(Engine().uConsumers, 2U);
    EXPECT_OK(pOther->Stop());
    EXPECT_TRUE(Sends());
}

// Each observer stops the other's track from inside its own start report, so locks held around a
// report would make the two wait for each other in a ring.
TEST_F(CameraTrackTest, ObserversOfTwoTracksMayStopEachOthersTrack) {
    daxControl::SetCameras({SmallCamera(0), SmallCamera(1)});
    const auto pOther = NewCameraTrack();
    CaptureObserver otherCapture;
    EXPECT_OK(pOther->AddObserver(static_cast<IKroMediaCaptureObserver*>(&otherCapture)));
    const struct {
        const char* pName;
        // Camera of the second track; 0 makes both tracks share one engine.
        int32_t iOtherCamera;
        /// Asynchronous starts report on the camera's thread, others inside Start on the host's thread.
        bool bFirstAsync;
        bool bSecondAsync;
        /// The second track joins a running camera, and so hears its report inside Start.
        bool bSecondJoins;
    } kCases[] = {
        {"one camera, both reports inside the starts", 0, false, false, false},
        {"one camera, the first report on the camera's thread", 0, true, false, true},
        {"two cameras, each report on its camera's thread", 1, true, true, false},
    };
    for (const auto& reports : kCases) {
        SCOPED_TRACE(reports.pName);
        ASSERT_OK(m_pTrack->SetCaptureDevice(Device(0).Get()));
        ASSERT_OK(pOther->SetCaptureDevice(Device(reports.iOtherCamera).Get()));
        EXPECT_OK(Set(m_pTrack, KroTrackOption_CaptureStartAsync, reports.bFirstAsync));
        EXPECT_OK(Set(pOther, KroTrackOption_CaptureStartAsync, reports.bSecondAsync));
        // Reports on the cameras' threads are acted on once both host threads have left Start, so that each stop can
        // go ahead at once.
        const bool bAfterStarts = reports.bFirstAsync && reports.bSecondAsync;
        Meeting meeting;
        std::promise<void> firstReported;
        std::atomic<uint32_t> uStarted{0};
        const auto stopOnStart = [&](IKroLocalVideoTrack* pStopped) {
            // pStopped is copied because it is a parameter of the outer lambda and would dangle
            // once that has returned. The other captures live until the end of the round.
            return [&, pStopped](const std::string& call) {
                if (call == "started 0") {
                    meeting.Arrive();
                    EXPECT_TRUE(!bAfterStarts || WaitFor([&] { return uStarted == 2; }));
                    EXPECT_OK(pStopped->Stop());
                }
            };
        };
        m_capture.onCall = [&, stop = stopOnStart(pOther.Get())](const std::string& call) {
            if (call == "started 0") {
                // Must come before the meeting inside stop(). In the joining case the second track
                // waits for this signal before it starts, so signalling later would leave the
                // first one waiting for a partner who never comes.
                firstReported.set_value();
            }
            stop(call);
        };
        otherCapture.onCall = stopOnStart(m_pTrack.Get());
        const auto start = [&](IKroLocalVideoTrack* pTrack) {
            EXPECT_OK(pTrack->Start());
            // Counted after Start has returned, which is what the hooks wait for when both reports
            // come on camera threads.
            ++uStarted;
        };
        RunTogether({[&] { start(m_pTrack.Get()); },
                     [&] {
                         if (reports.bSecondJoins) {
                             firstReported.get_future().wait();
                         }
                         start(pOther.Get());
                     }});
        // A stop asked for inside a report may be completed later, so the states are awaited and
        // not read just once.
        EndUnless(
            WaitFor([&] { return StateOf(m_pTrack) == KroTrackState_Ready && StateOf(pOther) == KroTrackState_Ready; }),
            "the stops wait for each other");
        yqControl::Settle();
        EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());
        // The hooks refer to this round's meeting and promise and must go before those do.
        m_capture.onCall = otherCapture.onCall = nullptr;
    }
}

// As above, but the observers are called from within the processing of pictures. The meeting
// succeeds only if the two cameras deliver on separate threads, so each stop hits a track whose
// picture is still being handled.
TEST_F(CameraTrackTest, ObserversInsidePicturesOfTwoCamerasMayStopEachOthersTrack) {
    daxControl::SetCameras({SmallCamera(0), SmallCamera(1)});
    const auto pOther = NewCameraTrack();
    EncoderObserver otherObserver;
    EXPECT_OK(pOther->AddObserver(&otherObserver));
    ASSERT_OK(m_pTrack->SetCaptureDevice(Device(0).Get()));
    ASSERT_OK(pOther->SetCaptureDevice(Device(1).Get()));
    ASSERT_OK(m_pTrack->Start());
    ASSERT_OK(pOther->Start());
    yqControl::Settle();
    // The processing stages report their first picture's size while that picture is on its way to the encoder.
    Meeting meeting;
    const auto stopOnOutput = [&](IKroLocalVideoTrack* pStopped) {
        return [&, pStopped](const std::string& call) {
            if (call == "output 64 36") {
                meeting.Arrive();
                EXPECT_OK(pStopped->Stop());
            }
        };
    };
    m_observer.onCall = stopOnOutput(pOther.Get());
    otherObserver.onCall = stopOnOutput(m_pTrack.Get());
    RunTogether({[] { RunFor(100ms); }});
    EndUnless(
        WaitFor([&] { return StateOf(m_pTrack) == KroTrackState_Ready && StateOf(pOther) == KroTrackState_Ready; }),
        "the stops wait for each other");
    yqControl::Settle();
    EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());
    // The hooks refer to the meeting and otherObserver is a local, while the fixture's track and
    // observer live on.
    m_observer.onCall = otherObserver.onCall = nullptr;
}

// Here the stop comes from a renderer, so the other track is stopped while its camera is still
// handing a picture to its own renderer.
TEST_F(CameraTrackTest, RenderersOfTwoCamerasMayStopEachOthersTrack) {
    daxControl::SetCameras({SmallCamera(0), SmallCamera(1)});
    const auto pOther = NewCameraTrack();
    ASSERT_OK(m_pTrack->SetCaptureDevice(Device(0).Get()));
    ASSERT_OK(pOther->SetCaptureDevice(Device(1).Get()));
    // Each renderer stops the other track while the other renderer is inside a picture of its own camera.
    Meeting meeting;
    FirstCall first{[&] {
        meeting.Arrive();
        EXPECT_OK(pOther->Stop());
    }};
    FirstCall otherFirst{[&] {
        meeting.Arrive();
        EXPECT_OK(m_pTrack->Stop());
    }};
    FirstPictureRenderer renderer(first);
    FirstPictureRenderer otherRenderer(otherFirst);
    ASSERT_OK(m_pTrack->AddExternalRenderer(&renderer, nullptr));
    ASSERT_OK(pOther->AddExternalRenderer(&otherRenderer, nullptr));
    ASSERT_OK(m_pTrack->Start());
    ASSERT_OK(pOther->Start());
    yqControl::Settle();
    // In one step both cameras have a picture due, so that the second one's comes while the first one's is stuck.
    RunTogether({[] { RunFor(500ms, 500ms); }});
    EndUnless(
        WaitFor([&] { return StateOf(m_pTrack) == KroTrackState_Ready && StateOf(pOther) == KroTrackState_Ready; }),
        "the stops wait for each other");
    yqControl::Settle();
    // Without this check the test could also pass if one renderer had stopped both tracks' cameras
    // before the other got a picture.
    EXPECT_TRUE(first.bCalled && otherFirst.bCalled);
    EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());
    // The renderers are destroyed before both tracks, so they have to be detached here.
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&renderer));
    EXPECT_OK(pOther->RemoveExternalRenderer(&otherRenderer));
}

// The two tracks use the same default camera. One's observer stops its own track inside a report
// while the host stops the other, and both roles are tried in case the order in which the tracks
// joined matters.
TEST_F(CameraTrackTest, AnObserverStopsItsTrackWhileAnotherThreadStopsTheOther) {
    const auto pOther = NewCameraTrack();
    CaptureObserver otherCapture;
    EXPECT_OK(pOther->AddObserver(static_cast<IKroMediaCaptureObserver*>(&otherCapture)));
    for (CaptureObserver* pObserver : {&m_capture, &otherCapture}) {
        const bool bFirst = pObserver == &m_capture;
        SCOPED_TRACE(bFirst ? "the first track's observer" : "the second track's observer");
        IKroLocalVideoTrack* pOwn = bFirst ? m_pTrack.Get() : pOther.Get();
        IKroLocalVideoTrack* pStopped = bFirst ? pOther.Get() : m_pTrack.Get();
        ASSERT_OK(m_pTrack->Start());
        ASSERT_OK(pOther->Start());
        yqControl::Settle();
        EvictWhileStopping(
            *pObserver, [&] { return pOwn->Stop(); }, [&] { return pStopped->Stop(); });
        EXPECT_EQ(StateOf(m_pTrack), KroTrackState_Ready);
        EXPECT_EQ(StateOf(pOther), KroTrackState_Ready);
        EXPECT_THAT(daxControl::CaptureEngines(), IsEmpty());
    }
}

TEST_F(CameraTrackTest, CameraReportsReachTheObservers) {
    UseCapabilities({{KroMJPG, 64, 36, 5, 30}});
    m_probe.Force("TolanDaxCheckHardwareAcceleratorSupportH264", 1);
    // The forced start yields no reports or pictures of its own, which allows the exact list of
    // reports below.
    m_probe.Force("CapEngine::Start", KRO_S_OK);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableHardwareVideoCapencoder, true));
    ASSERT_OK(m_pTrack->Start());
    daxControl::RaiseOnCaptureEngines([](CameraSink& sink, tolan::IDaxVideoCapDevice* pDevice) {
        const KroCameraProperty property{5, 7};
        sink.OnCaptureVideoTypeChanged(KroI420);
        sink.OnCaptureVideoTypeChanged(KroNV12);
        sink.OnCameraProperty(&property);
        sink.OnCameraNoAuth(pDevice);
        sink.OnCameraErrorEvicted(pDevice);
        sink.OnCameraResume(pDevice);
        sink.OnNotifyGLRenderError(nullptr);
        sink.OnHWEncoderError(nullptr);
    });
    // Exact contents and order. The hardware encoder's error is not in the list: observers are not
    // told, and the track turns the hardware option off instead.
    EXPECT_THAT(m_capture.calls.Items(),
                ElementsAre("type 19", "type 3", "property 5 7", "forbidden", "evicted", "resumed", "graphics"));
    // The option is read after settling, since the track may switch it off in posted work.
    yqControl::Settle();
    EXPECT_FALSE(Get<bool>(m_pTrack, KroTrackOption_EnableHardwareVideoCapencoder));
}

// One request yields one photo although pictures keep coming for 200 ms, and its bytes are those
// the camera made for the photo's timestamp. Without a running camera the request is refused.
TEST_F(CameraTrackTest, APhotoIsTheCamerasPicture) {
    EXPECT_EQ(m_pTrack->TakePhoto(), KRO_E_INVALIDPOINTER);
    ASSERT_OK(m_pTrack->Start());
    EXPECT_OK(m_pTrack->TakePhoto());
    RunFor(200ms);
    ASSERT_EQ(m_capture.photos.Count(), 1U);
    const auto pPhoto = m_capture.photos.Take().at(0);
    uint32_t uTimestamp = 0;
    uint32_t uLength = 0;
    uint8_t* pData = nullptr;
    pPhoto->GetTimestamp(&uTimestamp);
    pPhoto->GetDataLength(&uLength);
    pPhoto->GetDataPointer(&pData);
    EXPECT_EQ(std::vector(pData, pData + uLength), daxControl::CameraPicture(64, 36, uTimestamp));
}

// Sets each option on a live track and looks for the same bytes at the camera's engine or at the
// processing stage, then starts again to see which camera options are handed to a new engine.
TEST_F(CameraTrackTest, OptionsReachTheCameraOrTheProcessingStage) {
    enum Target { kCamera, kStage };
    const struct {
        KroTrackOption eOption;
        uint32_t uSize;
        Target eTarget;
        uint32_t uEngineId;
        // Whether the track remembers the value and gives it to the next engine. The camera
        // controls without it last only as long as the camera runs.
        bool bKeptForStart = false;
    } kCases[] = {
        {KroTrackOption_VideoFrameTimestampAdjustment, 1, kCamera, 0, true},
        {KroTrackOption_EnableCVO, 1, kCamera, 2, true},
        {KroTrackOption_EnableUpdateCapParam, 1, kCamera, 4, true},
        {KroTrackOption_EnableSelfPreviewHorizontalMirror, 1, kCamera, 5, true},
        {KroTrackOption_VideoZoomFactor, 4, kCamera, 14},
        {KroTrackOption_VideoFocusPoint, 8, kCamera, 15},
        {KroTrackOption_VideoFlashMode, 4, kCamera, 16},
        {KroTrackOption_VideoTorchMode, 4, kCamera, 17},
        {KroTrackOption_VideoCustomeExposureDurationISO, 16, kCamera, 18},
        {KroTrackOption_VideoAutoExposureTargetBias, 4, kCamera, 19},
        {KroTrackOption_UIOrientation, 4, kCamera, 21},
        {KroTrackOption_DeviceMotion, 4, kCamera, 22},
        {KroTrackOption_EnableUIOrientation, 1, kCamera, 24},
        {KroTrackOption_VideoProcessingStrategy, 8, kStage, 6},
        {KroTrackOption_VideoProcessingSwitch7, 1, kStage, 7},
        {KroTrackOption_VideoProcessingSwitch8, 1, kStage, 8},
        {KroTrackOption_EnableLipDetect, 1, kStage, 13},
        {KroTrackOption_VideoRotation, 4, kStage, 16},
        {KroTrackOption_VideoProcessingOption24, 13, kStage, 24},
        {KroTrackOption_VideoBoostingMode, 4, kStage, 26},
        {KroTrackOption_EnableCscUseExternalVp, 1, kStage, 34},
    };
    // The first byte is 1 and the rest are 0, so the value reads as 1 both as one byte and as a
    // little-endian 32-bit number. The 16 bytes cover the largest option in the table.
    uint8_t value[16] = {1};
    ASSERT_OK(m_pTrack->Start());
    for (const auto& option : kCases) {
        SCOPED_TRACE(option.eOption);
        // The size is the right one, so it is the null value alone that is refused.
        EXPECT_EQ(m_pTrack->SetOption(option.eOption, nullptr, option.uSize), KRO_E_INVALIDARG);
        EXPECT_OK(m_pTrack->SetOption(option.eOption, value, option.uSize));
        EXPECT_EQ((option.eTarget == kCamera ? Engine() : Stage()).options[option.uEngineId].data,
                  std::vector(value, value + option.uSize));
    }
    for (const auto eOption :
         {KroTrackOption_VideoZoomFactor, KroTrackOption_VideoFlashMode, KroTrackOption_VideoTorchMode,
          KroTrackOption_VideoRotation, KroTrackOption_VideoBoostingMode}) {
        EXPECT_EQ(Get<uint32_t>(m_pTrack, eOption), 1U) << eOption;
    }
    EXPECT_GT(Get<KroCameraExposureDuration>(m_pTrack, KroTrackOption_VideoExposureDuration).dMax, 0);
    EXPECT_LT(Get<KroCameraValueRange>(m_pTrack, KroTrackOption_VideoExposureTargetBias).fMin, 0);
    EXPECT_GT(Get<KroCameraValueRange>(m_pTrack, KroTrackOption_VideoExposureISO).fMin, 0);
    EXPECT_OK(m_pTrack->SetOption(KroTrackOption_Reserved185, nullptr, 0));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_RoundRectRender, KroRoundRectPara{}));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_VideoProcessingStrategy, KroVideoStrategyItem{8, 5}));
    // A strategy item does not stop at the processing stage: the 5 from {8, 5} also arrives as a
    // parameter of the source channel.
    EXPECT_EQ(Channel().params[tolan::DAX_ENABLE_LANCZOS_TUNE].uValue, 5U);

    EXPECT_OK(m_pTrack->Stop());
    // With no camera to ask, the read succeeds and leaves the 9 it was given.
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_VideoFlashMode, 9), 9U);
    ASSERT_OK(m_pTrack->Start());
    for (const auto& option : kCases) {
        if (option.eTarget == kCamera) {
            // A kept option reads 1 at the new engine and the others 0; EnableCVO is kept, for
            // example, and VideoZoomFactor is not.
            EXPECT_EQ(Engine().options[option.uEngineId].As<uint8_t>(), option.bKeptForStart) << option.eOption;
        }
    }
    // The stage's option is still set after the restart, unlike the camera controls.
    EXPECT_EQ(Stage().options[tolan::DAX_PROCESSING_OPTION_SWITCH7].As<uint8_t>(), 1);
}

// The mirror flag is taken over when a renderer is set up for the window, so it shows only after
// the next start, while the immersive flag changes a running renderer. The 5 set here arrives as a
// plain true.
TEST_F(CameraTrackTest, WindowsAreMirroredWhenAttachedAndImmersiveAtOnce) {
    const auto flags = [] {
        return Words("", daxControl::Renderers().back().bMirror, daxControl::Renderers().back().bImmersiveShare);
    };
    ASSERT_OK(m_pTrack->AddRenderWindow(m_window.pHandle));
    ASSERT_OK(m_pTrack->Start());
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableSelfPreviewHorizontalMirror, true));
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SetImmersiveShareEn, 5));
    EXPECT_EQ(flags(), " 0 1");
    EXPECT_OK(m_pTrack->Stop());
    ASSERT_OK(m_pTrack->Start());
    EXPECT_EQ(flags(), " 1 1");
}

// The processing stage and the source channel both report to the track, which passes each one's
// news on to the other and to the observer.
TEST_F(CameraTrackTest, TheStagesTalkToEachOtherThroughTheTrack) {
    EXPECT_OK(m_pTrack->InitKroConfig(kCallId, KroSessionType_Video, 1));
    SetConfig("EnableMLFaceDetect", 1);
    EXPECT_EQ(Stage().options[tolan::DAX_PROCESSING_OPTION_ML_FACE_DETECT].As<uint8_t>(), 1);

    const KroProcessingOutputInfo info{.uOutputWidth = 16, .uOutputHeight = 9};
    // Before the start the track answers KRO_S_FALSE and tells nobody, which is why the observer's
    // list below holds the output only once.
    daxControl::RaiseOnProcessingStages(
        [&](auto& sink) { EXPECT_EQ(sink.OnProcessingOutputChanged(&info), KRO_S_FALSE); });
    m_probe.Force("CapEngine::Start", KRO_S_OK);
    ASSERT_OK(m_pTrack->Start());
    daxControl::RaiseOnProcessingStages([&](auto& sink) {
        sink.OnProcessingOutputChanged(&info);
        sink.DisableDenoise(true);
        sink.OnNotifyProcessingValue(77);
    });
    const TraceRecorder trace;
    // The other direction: the channel's calls reach the stage, where face detection, set to 1
    // above, goes back to 0. The wanted format is 32 wide against the 64 in use, and the trace
    // shows both.
    daxControl::RaiseOnSourceChannels([](auto& sink) {
        const KroVideoCapability wanted{KroI420, 32, 18, 15, 60};
        sink.OnNotifySourceFlag(false);
        sink.OnCaptureParameterChanged(&wanted);
    });
    EXPECT_THAT(m_observer.calls.Items(), ElementsAre("output 16 9"));
    EXPECT_EQ(Channel().params[tolan::DAX_DISABLE_DENOISE].uValue, 1U);
    EXPECT_EQ(Channel().params[tolan::DAX_PROCESSING_VALUE].As<uint32_t>(), 77U);
    EXPECT_EQ(Stage().options[tolan::DAX_PROCESSING_OPTION_DENOISE].As<uint8_t>(), 1);
    EXPECT_EQ(Stage().options[tolan::DAX_PROCESSING_OPTION_ML_FACE_DETECT].As<uint8_t>(), 0);
    EXPECT_TRUE(trace.Has("old format=64, new format=32"));
}

// Both the pictures and the filter's reports depend on the effect being attached. raise() returns
// how many filters had a listener, so it gives 1 while the effect is on the track and 0 after
// RemoveEffect or Uninit.
TEST_F(CameraTrackTest, APortraitFilterWorksAndReportsOnlyWhileAttached) {
    const auto pBlur = NewEffect(KroVideoEffect_Portrait, true);
    const auto raise = [] { return daxControl::RaiseOnPortraitFilters([](auto& sink) { sink.OnBrbResult(true); }); };
    const auto maskOutput = [] { return Stage().options[tolan::DAX_PROCESSING_OPTION_VBG_MASK_OUTPUT].As<uint8_t>(); };
    EXPECT_OK(m_pTrack->AddEffect(pBlur.Get()));
    EXPECT_OK(m_pTrack->AddEffect(NewEffect(KroVideoEffect_Fenra).Get()));
    ASSERT_OK(m_pTrack->Start());
    EXPECT_TRUE(Sends());
    // Equal counts mean that no picture got round the filter on its way to the channel. After the
    // removal the channel's count must run ahead.
    EXPECT_EQ(daxControl::PortraitFilters().at(0).uFrames, Channel().uFrames);
    EXPECT_EQ(raise(), 1U);
    EXPECT_THAT(m_observer.calls.Items(), Contains("away 1"));
    EXPECT_EQ(maskOutput(), 1);
    KroVideoStatistics statistics{};
    EXPECT_OK(m_pTrack->GetProcessingStatistics(&statistics));
    EXPECT_EQ(Words("", statistics.uPortraitValue52, statistics.byPortraitValue60), " 64 1");
    std::vector<char> version(2);
    EXPECT_OK(m_pTrack->GetOption(KroTrackOption_VBG_MODEL_VERSION, version.data(), 2));
    EXPECT_NE(version[0], 0);

    EXPECT_OK(m_pTrack->RemoveEffect(pBlur.Get()));
    EXPECT_TRUE(Sends());
    EXPECT_LT(daxControl::PortraitFilters().at(0).uFrames, Channel().uFrames);
    EXPECT_EQ(raise(), 0U);
    EXPECT_EQ(maskOutput(), 0);
    EXPECT_OK(m_pTrack->AddEffect(pBlur.Get()));
    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_EQ(raise(), 0U);
}

TEST_F(CameraTrackTest, RenderersOfProcessedVideoGetThePicturesOfTheProcessingStage) {
    // A black background replaces the whole picture, so no picture of the camera can pass for one of the stage.
    PortraitParams params = BlackReplacement();
    const auto pReplacement = NewEffect(KroVideoEffect_Portrait);
    uint32_t uSize = sizeof(params);
    ASSERT_OK(pReplacement->SetEffectParam(KroVideoEffect_Portrait, &params, &uSize));
    ASSERT_OK(m_pTrack->AddEffect(pReplacement.Get()));

    // One recorder is attached before the start and the other to the running track, so the second
    // must see some of the pictures but fewer than the first.
    VideoRecorder before(KroRenderKind_ProcessedVideo);
    VideoRecorder after(KroRenderKind_ProcessedVideo);
    ASSERT_OK(m_pTrack->AddExternalRenderer(&before, nullptr));
    ASSERT_OK(m_pTrack->Start());
    RunFor(100ms);
    ASSERT_OK(m_pTrack->AddExternalRenderer(&after, nullptr));
    RunFor(100ms);
    ASSERT_OK(m_pTrack->Stop());
    // Gives late pictures a chance to arrive, which would upset the exact counts below.
    RunFor(100ms);

    // Black in I420 at 64 by 36: 2304 luma bytes of 16, then the resize to 3456 adds 1152 chroma
    // bytes of 128.
    std::vector<uint8_t> black(64 * 36, 16);
    black.resize(64 * 36 * 3 / 2, 128);
    const std::vector<VideoPicture> pictures = before.pictures.Take();
    EXPECT_EQ(pictures.size(), Stage().uFrames);
    EXPECT_EQ(Channel().uFrames, Stage().uFrames);
    const size_t uAfter = after.pictures.Count();
    EXPECT_THAT(uAfter, ::testing::AllOf(::testing::Gt(0U), ::testing::Lt(pictures.size())));
    for (const VideoPicture& picture : pictures) {
        ASSERT_EQ(Words("", picture.eType, picture.uWidth, picture.uHeight), Words("", KroI420, 64, 36));
        ASSERT_EQ(picture.bytes, black);
    }
    EXPECT_EQ(before.frames.Count() + after.frames.Count(), 0U);
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&before));
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&after));
}

TEST_F(CameraTrackTest, OneGestureEffectAtATime) {
    const auto raise = [] {
        return daxControl::RaiseOnGestureFilters([](auto& sink) { sink.OnGestureDetectionResult(3); });
    };
    // Only the first filter fails to be created. Its effect is accepted all the same and takes the
    // one gesture place, so a working effect is turned away with KRO_S_FALSE until the first is
    // removed.
    m_probe.Force("TolanDaxCreateGestureFilter", KRO_E_FAIL, 1);
    const auto pWithoutFilter = NewEffect(KroVideoEffect_Gesture);
    const auto pGesture = NewEffect(KroVideoEffect_Gesture);
    EXPECT_OK(m_pTrack->AddEffect(pWithoutFilter.Get()));
    EXPECT_EQ(m_pTrack->AddEffect(pGesture.Get()), KRO_S_FALSE);
    EXPECT_OK(m_pTrack->RemoveEffect(pWithoutFilter.Get()));
    EXPECT_OK(m_pTrack->AddEffect(pGesture.Get()));

    ASSERT_OK(m_pTrack->Start());
    EXPECT_TRUE(Sends());
    // The filter is called once for each picture that reaches the channel.
    EXPECT_EQ(m_probe.Count("GestureFilter::Filter"), Channel().uFrames);
    EXPECT_EQ(raise(), 1U);
    EXPECT_THAT(m_observer.calls.Items(), Contains("gesture 3"));
    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_EQ(raise(), 0U);
}

// No portrait filter can be created at any time here, yet the effect can be made, added and
// removed, and the pictures go on without it.
TEST_F(CameraTrackTest, APortraitEffectWithoutAFilterDoesNoHarm) {
    m_probe.Force("TolanDaxCreatePortraitFilter", KRO_E_FAIL);
    RefPtr<IKroVideoEffect> pEffect;
    ASSERT_OK(KroCreateVideoEffect(KroVideoEffect_Portrait, pEffect.Receive()));
    EXPECT_OK(m_pTrack->AddEffect(pEffect.Get()));
    ASSERT_OK(m_pTrack->Start());
    EXPECT_TRUE(Sends());
    EXPECT_OK(m_pTrack->RemoveEffect(pEffect.Get()));
}

}  // namespace
}  // namespace kro::test
