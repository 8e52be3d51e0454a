// Devices opened outside a call: through the device manager, and by the recorder.
#include <thread>

#include "AudioDeviceFixture.h"
#include "kro/KroAudioRecord.h"
#include "support/AudioRenderers.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

// The renderer is declared before the manager and so outlives it: a microphone that is still open
// never feeds a destroyed renderer.
class DeviceManagerTest : public AudioDeviceFixture {
protected:
    PushedAudio m_renderer{KroRenderKind_Default};
    RefPtr<IKroAudioDeviceManager> m_pManager = Create(&IKroMediaEngine::CreateAudioDeviceManager);
    const RefPtr<IKroMediaDevice> m_pMicrophone = Device(kIn);
};

TEST_F(DeviceManagerTest, AMicrophoneFeedsItsRendererInTheHostsFormatUntilClose) {
    const KroAudioRawFormat format{KroAudioRawType_PCM, 1, 16000, 16, 0, 1, 0};
    const Lines steps{"InitDevice", "SetExclusiveMode", "SetCaptureOption", "OpenDevice"};
    ASSERT_OK(m_pManager->Open(m_pMicrophone.Get(), &format, &m_renderer));
    EXPECT_EQ(m_probe.Calls(steps), (Lines{"InitDevice(0, 1, 16000, 16)", "SetExclusiveMode(1)", "SetCaptureOption(0)",
                                           "OpenDevice(virtual:built-in:microphone, 1)"}));
    RunFor(100ms);
    // 100 ms at 16000 samples per second are 1600 samples. A difference of 1 per sample leaves
    // room for rounding.
    EXPECT_LE(MaxDifference(m_renderer.Take(), Sine(zubControl::kMicrophoneToneHz, 16000, 1600)), 1);
    ASSERT_OK(m_pManager->Close(m_pMicrophone.Get(), &m_renderer));
    RunFor(20ms);
    EXPECT_EQ(m_renderer.Take().size(), 0u);

    // Lets each step fail once in turn. The error comes back unchanged, no later step runs, and
    // CloseDevice is called even if OpenDevice was not reached.
    for (const std::string& step : steps) {
        m_probe.Clear();
        m_probe.Force(step, ZUB_E_DEVICE_IN_USE, 1);
        EXPECT_EQ(m_pManager->Open(m_pMicrophone.Get(), &format, &m_renderer), ZUB_E_DEVICE_IN_USE);
        EXPECT_EQ(m_probe.Names(steps).back(), step);
        EXPECT_EQ(m_probe.Calls({"CloseDevice"}), Lines{"CloseDevice(virtual:built-in:microphone, 1)"});
    }
}

TEST_F(DeviceManagerTest, ATransportBelongsToOneMicrophoneWhichIsClosedBeforeItGoes) {
    const auto pOther = Device(kIn, kUsb);
    ASSERT_OK(m_pManager->Open(m_pMicrophone.Get(), &kMono48k, &m_renderer));
    // The second microphone opens without an error but does not take over the renderer. The 960
    // samples below are 20 ms at 48 kHz from one microphone, and closing the second leaves the
    // first running.
    ASSERT_OK(m_pManager->Open(pOther.Get(), &kMono48k, &m_renderer));
    ASSERT_OK(m_pManager->Close(pOther.Get(), &m_renderer));
    RunFor(20ms);
    EXPECT_EQ(m_renderer.Take().size(), 960u);

    const auto pSameCall = NewEngine(kCallId);  // Keeps the audio engine running.
    pSameCall->SetFixedAudioProcessingArch(false);
    m_pManager.Reset();
    m_pEngine->Uninit();
    // The other engine of the same call keeps the audio engine alive, so a device left open would
    // still be counted here. Zero means that the microphone was really closed.
    EXPECT_EQ(OpenDevices(), 0u);
}

TEST_F(DeviceManagerTest, OnlyTheFirstOpenAndTheLastCloseReachASpeaker) {
    const auto pSpeaker = Device(kOut);
    // The failed open is not counted, so the next Open reaches the device again.
    m_probe.Force("OpenDevice", ZUB_E_DEVICE_IN_USE, 1);
    EXPECT_EQ(m_pManager->Open(pSpeaker.Get(), &kMono48k, nullptr), ZUB_E_DEVICE_IN_USE);
    EXPECT_OK(m_pManager->Open(pSpeaker.Get(), &kMono48k, nullptr));
    // A new object for the same speaker, so the opens are counted by device and not by object. The
    // device itself is not opened a second time.
    EXPECT_OK(m_pManager->Open(Device(kOut).Get(), &kMono48k, nullptr));
    TraceRecorder trace;
    EXPECT_OK(m_pManager->Close(pSpeaker.Get(), nullptr));
    EXPECT_EQ(m_probe.Names({"OpenDevice", "CloseDevice"}), (Lines{"OpenDevice", "OpenDevice"}));
    EXPECT_EQ(trace.Count("CKroAudioDeviceManager::Close"), 2u);  // The call, then the opens left.
    EXPECT_TRUE(trace.Has("CKroAudioDeviceManager::Close  number= 1 "));
    EXPECT_OK(m_pManager->Close(pSpeaker.Get(), nullptr));
    // A Close without an open to match still succeeds and reaches the device, which is why
    // CloseDevice is counted twice.
    EXPECT_OK(m_pManager->Close(pSpeaker.Get(), nullptr));
    EXPECT_EQ(m_probe.Count("CloseDevice"), 2u);
}

TEST_F(DeviceManagerTest, NeedsAnAudioDeviceAndAFormat) {
    EXPECT_EQ(m_pManager->Open(Camera().Get(), &kMono48k, nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pManager->Open(m_pMicrophone.Get(), nullptr, nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pManager->Close(nullptr, nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pManager->SetFormat(Camera().Get(), &kMono48k), KRO_E_FAIL);
    EXPECT_OK(m_pManager->SetFormat(m_pMicrophone.Get(), &kMono48k));
    EXPECT_EQ(m_probe.Calls({"SetDeviceFormat"}), Lines{"SetDeviceFormat(0, 1, 48000, 16)"});
    EXPECT_EQ(m_pEngine->CreateAudioDeviceManager(nullptr), KRO_E_FAIL);
    // The engine hands out one manager, so asking again returns the same object.
    EXPECT_EQ(Create(&IKroMediaEngine::CreateAudioDeviceManager), m_pManager);
}

struct RecordSink : IKroAudioRecordDataSink {
    // Stores the audio before calling onData, so a test's hook runs when the data is already
    // there.
    void OnRecordData(const uint8_t* pData, uint32_t uLength, const KroAudioRawFormat* pFormat) override {
        audio.RenderMediaData(0, KroMediaFormatType_AudioRaw, pFormat, pData, uLength);
        onData();
    }

    PushedAudio audio{KroRenderKind_Default};
    std::function<void()> onData = [] {};
};

class AudioRecordTest : public AudioDeviceFixture {
protected:
    // The level is on an internal interface. The cast to a reference throws if the recorder does
    // not implement it, instead of giving a null pointer.
    float Level() { return dynamic_cast<IKroAudioRecordInternal&>(*m_pRecord).GetVoiceLevel(); }

    // Both sinks are declared before m_pRecord, so the recorder is released while they still
    // exist.
    RecordSink m_first;
    RecordSink m_second;
    const RefPtr<IKroAudioRecord> m_pRecord = Create(&IKroMediaEngine::CreateAudioRecord);
};

TEST_F(AudioRecordTest, GivesEverySinkTheMicrophoneUntilThatSinkIsClosed) {
    EXPECT_EQ(m_pRecord->StartRecord(), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pRecord->Open(Camera().Get(), &m_first), KRO_E_INVALIDPOINTER);
    ASSERT_OK(m_pRecord->Open(Device(kIn).Get(), &m_first));
    ASSERT_OK(m_pRecord->Open(Device(kIn).Get(), &m_second));
    EXPECT_EQ(Level(), -127.0F);
    ASSERT_OK(m_pRecord->StartRecord());
    // Starting again while recording succeeds and changes nothing: OpenDevice is counted once
    // below, for two starts and two sinks.
    ASSERT_OK(m_pRecord->StartRecord());
    RunFor(100ms);
    const Samples expected = Sine(zubControl::kMicrophoneToneHz, 48000, 4800);
    EXPECT_LE(MaxDifference(m_first.audio.Take(), expected), 1);
    EXPECT_LE(MaxDifference(m_second.audio.Take(), expected), 1);
    EXPECT_NEAR(Level(), -15.05, 0.3);
    EXPECT_EQ(m_probe.Count("OpenDevice"), 1u);

    // Closing one sink closes the device for both, and the recorder then has nothing left to close
    // for the second. Neither sink is carried over to the next Open, so a recording without a sink
    // leaves both empty.
    EXPECT_OK(m_pRecord->Close(&m_first));
    EXPECT_EQ(OpenDevices(), 0u);
    EXPECT_EQ(m_pRecord->Close(&m_second), KRO_E_INVALIDPOINTER);
    ASSERT_OK(m_pRecord->Open(Device(kIn).Get(), nullptr));
    ASSERT_OK(m_pRecord->StartRecord());
    RunFor(20ms);
    EXPECT_EQ(m_first.audio.Take().size() + m_second.audio.Take().size(), 0u);
}

TEST_F(AudioRecordTest, RetriesAFailedStartAndStopsTheDeviceThatItStarted) {
    ASSERT_OK(m_pRecord->Open(Device(kIn).Get(), nullptr));
    // Fails one time only. The recorder keeps its device after the failed start, so the retry
    // needs no new Open.
    m_probe.Force("OpenDevice", ZUB_E_DEVICE_IN_USE, 1);
    EXPECT_EQ(m_pRecord->StartRecord(), ZUB_E_DEVICE_IN_USE);
    ASSERT_OK(m_pRecord->StartRecord());
    EXPECT_EQ(OpenDevices(), 1u);
    // Chooses another microphone while the first is recording. StopRecord must still close the one
    // that was started, or a device would stay open.
    ASSERT_OK(m_pRecord->Open(Device(kIn, kUsb).Get(), nullptr));
    EXPECT_OK(m_pRecord->StopRecord());
    EXPECT_EQ(OpenDevices(), 0u);
}

TEST_F(AudioRecordTest, ASinkMayReadTheLevelWhileStoppingWaitsForIt) {
    std::atomic<bool> bInside{false};
    // Holds the callback until StopRecord has reached CloseDevice, then reads the level. If
    // stopping held a lock that the level needs while it waits for the callback, neither could go
    // on.
    m_first.onData = [&] {
        bInside = true;
        EXPECT_TRUE(WaitFor([&] { return m_probe.Count("CloseDevice") != 0; }));
        Level();
    };
    ASSERT_OK(m_pRecord->Open(Device(kIn).Get(), &m_first));
    ASSERT_OK(m_pRecord->StartRecord());
    // The clock needs a thread of its own, because the callback blocks it until this thread calls
    // StopRecord.
    std::thread clock([] { RunFor(10ms); });
    // Stops only once the callback is under way; otherwise the two might not overlap and the test
    // would prove nothing.
    EXPECT_TRUE(WaitFor([&] { return bInside.load(); }));
    EXPECT_OK(m_pRecord->StopRecord());
    // The callback uses bInside by reference, so the thread has to end before this function does.
    clock.join();
}

}  // namespace
}  // namespace kro::test
