/*
 * Drives a capture engine on a simulated camera and compares what it reports and delivers with
 * exact lists. The fixture is the sink of both the engine and the device notifier, and turns each
 * callback into a line of text that a test takes with Events(); the pictures go to the consumer
 * instead. Cameras are failed, unplugged and plugged in through daxControl, and RunFor lets the
 * time pass in which pictures are due.
 */
#include "VideoFixture.h"

namespace kro::test {
namespace {

class Capture : public VideoBackend, public IDaxVideoCapEngineSink, public IDaxVideoCapDeviceNotifierSink {
protected:
    void SetUp() override {
        const VideoFormat format = Format(KroI420, 160, 90, 0, 20);
        ASSERT_OK(TolanDaxCreateVideoCapEngine(Cameras().at(0).Get(), &format, nullptr, m_pEngine.Receive()));
        m_pEngine->SetSink(this);
        m_pEngine->AddRender(m_pConsumer.Get());
    }

    // The engine's sink is this fixture, so the engine is let go while the fixture is still whole.
    void TearDown() override { m_pEngine.Reset(); }

    static std::vector<RefPtr<IDaxVideoCapDevice>> Cameras() {
        RefPtr<IDaxEnumVideoCapDevice> pEnumerator;
        EXPECT_OK(TolanDaxCreateEnumVideoCapDevice(CapEnumerator_Cameras, pEnumerator.Receive()));
        std::vector<RefPtr<IDaxVideoCapDevice>> cameras;
        // Any result but KRO_S_OK ends the list, a failure as well as the end of the cameras.
        for (RefPtr<IDaxVideoCapDevice> pCamera; pEnumerator->Next(pCamera.Receive()) == KRO_S_OK;) {
            cameras.push_back(pCamera);
        }
        return cameras;
    }

    KroResult OnCameraNotify(const char*, int32_t, int32_t iType) override {
        // The cameras are counted anew during the callback, so "notify 1 0" also shows that the
        // unplugged one has already left the list.
        return Note(Line("notify", iType, Cameras().size()));
    }
    KroResult OnStarted(IDaxVideoCapDevice*, KroResult result) override {
        // A thread without a name counts as the caller's own: Start(true) reports there,
        // Start(false) from a named thread.
        return Note(Line(yqControl::CurrentThreadName().empty() ? "started here" : "started", result));
    }
    KroResult OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) override {
        return Note(Line("size", uWidth, uHeight));
    }
    KroResult OnCaptureFPSChanged(uint32_t uFPS) override { return Note(Line("rate", uFPS)); }
    KroResult OnCaptureVideoTypeChanged(int32_t eType) override { return Note(Line("type", eType)); }
    KroResult OnCameraRuntimeDie(IDaxVideoCapDevice*) override { return Note("died"); }
    KroResult OnCapturePhotoOutput(IDaxVideoSample* pPhoto) override {
        return Note(Line("photo", FormatOf(pPhoto).iWidth));
    }
    // The tests compare whole lists of events, so one of these callbacks coming unexpectedly makes
    // them fail.
    KroResult OnNotifyGLRenderError(void*) override { return Note("other"); }
    KroResult OnCameraNoAuth(IDaxVideoCapDevice*) override { return Note("other"); }
    KroResult OnCameraErrorEvicted(IDaxVideoCapDevice*) override { return Note("other"); }
    KroResult OnCaptureStartTime(uint32_t) override { return Note("other"); }
    KroResult OnCameraProperty(const KroCameraProperty*) override { return Note("other"); }
    KroResult OnHWEncoderError(void*) override { return Note("other"); }
    KroResult OnCameraResume(IDaxVideoCapDevice*) override { return Note("other"); }

    const std::string m_name = daxControl::MakeCamera(0).uniqueName;
    RefPtr<IDaxVideoCapEngine> m_pEngine;
};

TEST_F(Capture, DeliversThePatternAtItsRateUntilStoppedAndStartsAgain) {
    // SetUp has added this consumer already. A second add must not double the pictures: one second
    // at 20 fps gives 20, not 40.
    m_pEngine->AddRender(m_pConsumer.Get());
    ASSERT_OK(m_pEngine->Start(true));
    EXPECT_EQ(m_pEngine->Start(true), KRO_S_FALSE);
    EXPECT_THAT(Events(), ElementsAre("started here 0", "type 1", "size 160 90", "rate 20"));
    EXPECT_OK(m_pEngine->TakePhoto());
    RunFor(1000ms);
    EXPECT_THAT(Events(), ElementsAre("photo 160"));
    const std::vector<Sample> pictures = m_pConsumer->pictures.Take();
    ASSERT_EQ(pictures.size(), 20U);
    EXPECT_NE(BytesOf(pictures[0]), BytesOf(pictures[1]));
    // The pattern follows from size and time stamp alone, so the expected picture can be computed
    // from the one received.
    EXPECT_EQ(BytesOf(pictures[0]), daxControl::CameraPicture(160, 90, FormatOf(pictures[0]).uTimestamp));

    const VideoFormat format = Format(KroNV12, 64, 36, 0, 10);
    // The format is refused while the engine runs; the same request succeeds after Stop.
    EXPECT_EQ(Set(m_pEngine, DAX_CAPENGINE_OPTION_CAPTURE_FORMAT, format), KRO_E_INVALIDSTATE);
    EXPECT_OK(m_pEngine->Stop());
    RunFor(200ms);
    EXPECT_EQ(m_pConsumer->pictures.Count(), 0U);
    EXPECT_OK(Set(m_pEngine, DAX_CAPENGINE_OPTION_CAPTURE_FORMAT, format));
    ASSERT_OK(m_pEngine->Start(false));
    EXPECT_THAT(Events(), ElementsAre("started 0", "type 3", "size 64 36", "rate 10"));
    RunFor(100ms);
    EXPECT_EQ(FormatOf(m_pConsumer->pictures.Items().at(0)).eRawType, KroNV12);
}

TEST_F(Capture, FailuresAndUnpluggingAreReportedAndCanBeRecoveredFrom) {
    RefPtr<IDaxVideoCapDevicesNotifier> pNotifier;
    ASSERT_OK(TolanDaxCreateVideoCapDevicesNotifier(0, this, pNotifier.Receive()));
    daxControl::FailNextStart(m_name, KRO_E_CAMERA_START_BUSY);
    EXPECT_EQ(m_pEngine->Start(false), KRO_E_CAMERA_START_BUSY);
    EXPECT_THAT(Events(), ElementsAre(Line("started", KRO_E_CAMERA_START_BUSY)));
    ASSERT_OK(m_pEngine->Start(true));
    // Drops the events of the successful start, so that the next list holds only those of the
    // unplugging.
    Events();

    daxControl::UnplugCamera(m_name);
    EXPECT_THAT(Events(), ElementsAre("died", "notify 1 0"));
    // The engine outlives its camera but cannot start without it. Once the camera is back, the
    // same engine starts again at the end of the test.
    EXPECT_EQ(m_pEngine->Start(true), KRO_E_CAMERA_DIED);
    RunFor(200ms);
    EXPECT_EQ(m_pConsumer->pictures.Count(), 0U);
    daxControl::PlugCamera(daxControl::MakeCamera(0));
    EXPECT_EQ(Events().back(), "notify 0 1");

    pNotifier.Reset();
    // With the notifier released, even a newly plugged camera goes unreported.
    daxControl::PlugCamera(daxControl::MakeCamera(1));
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_OK(m_pEngine->Start(true));
}

TEST_F(Capture, NamesAreBoundedByTheLengthsGiven) {
    const RefPtr<IDaxVideoCapDevice> pCamera = Cameras().at(0);
    const auto iSize = static_cast<int32_t>(m_name.size());
    std::vector<char> buffer(m_name.size() + 1);
    int32_t iLength = iSize;
    // The length passed in must leave room for the terminating zero, so a buffer of just the
    // name's size is refused. The length handed back does not count the zero.
    EXPECT_EQ(pCamera->GetUniqueName(buffer.data(), &iLength), KRO_E_OUTOFMEMORY);
    iLength = iSize + 1;
    EXPECT_OK(pCamera->GetUniqueName(buffer.data(), &iLength));
    EXPECT_EQ(iLength, iSize);
    // Only the first iSize characters are compared, so the added x does not matter. One character
    // fewer is no match, although it is a prefix of the name.
    EXPECT_OK(pCamera->IsSameDevice((m_name + "x").c_str(), iSize));
    EXPECT_NE(pCamera->IsSameDevice(buffer.data(), iSize - 1), KRO_S_OK);
    EXPECT_NE(pCamera->IsSameDevice(buffer.data(), -1), KRO_S_OK);
}

TEST_F(Capture, AConsumerMayStopAndReleaseTheEngine) {
    m_pConsumer->onPicture = [this] {
        m_pEngine->Stop();
        m_pEngine->RemoveRender(m_pConsumer.Get());
        // The reference goes last, since the two calls before it still need the pointer. The
        // engine must bear losing it in the middle of its own delivery.
        m_pEngine.Reset();
    };
    ASSERT_OK(m_pEngine->Start(true));
    Events();
    RunFor(200ms);
    EXPECT_TRUE(WaitFor([] { return daxControl::CaptureEngines().empty(); }));
    // 200 ms at 20 fps would have brought four pictures; stopping inside the first keeps it the
    // only one.
    EXPECT_EQ(m_pConsumer->pictures.Count(), 1U);
}

}  // namespace
}  // namespace kro::test
