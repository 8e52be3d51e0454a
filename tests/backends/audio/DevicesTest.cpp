/*
 * Checks how the engine lists devices, announces changes, picks a microphone, controls volume and
 * opens devices directly. The simulated devices are plugged, unplugged and made default by control
 * calls, and the sinks write what they hear as short texts, so that a test compares one ordered
 * list. The sinks live on the stack and count references without deleting themselves. Opened
 * devices are driven by the frozen clock in blocks of 10 ms.
 */
#include "AudioFixture.h"
#include "platform/util/RefPtr.h"

namespace kro::test {
namespace {

using namespace zubControl;

/// Writes down what it hears, and that it was referenced meanwhile.
template <typename Interface>
struct Sink : Interface {
    uint32_t AddRef() override { return ++uReferences; }
    uint32_t Release() override { return --uReferences; }
    void Note(const std::string& what, uint32_t uValue) {
        // The count starts at 0, so exactly one reference, taken by whoever calls, must be held
        // while an event is delivered.
        EXPECT_EQ(uReferences, 1u);
        events.Add(what + " " + std::to_string(uValue));
    }

    std::atomic<uint32_t> uReferences = 0;
    Recorder<std::string> events;
};

struct DeviceSink : Sink<IZUBDeviceEnumeratorSink> {
    void OnDeviceChange(const AudioDeviceDescriptor* pDevice, uint32_t eChange) override {
        // Device changes must arrive on the engine's event thread and not on the thread of the
        // test that plugs the device.
        EXPECT_EQ(yqControl::CurrentThreadName(), "audio-events");
        Note(pDevice->sCoreID, eChange);
    }
    void OnDefaultDeviceChange(uint32_t eKind) override { Note("default", eKind); }
    void OnDeviceNotify(uint32_t eKind) override { Note("notify", eKind); }
};

struct VolumeSink : Sink<IZUBVolumeControlSink> {
    void OnVolumeChange(const AudioDeviceDescriptor* pDevice, uint32_t uVolume, uint32_t) override {
        Note(pDevice->sCoreID, uVolume);
    }
    // The flag becomes a number in the text, so muting is written as "mute 1".
    void OnMuteChange(const AudioDeviceDescriptor*, bool bMute, uint32_t) override { Note("mute", bMute); }
    void OnVolumeDuckNotification(const AudioDeviceDescriptor*) override {}
    void OnVolumeUnduckNotification(const AudioDeviceDescriptor*) override {}
    void OnStateChange(const AudioDeviceDescriptor*, uint32_t eState) override { Note("state", eState); }
};

struct Provider : IPlaybackProviderInterface {
    int32_t GetData(uint8_t** ppData, int32_t* pnBytes, const EngineAudioFormat* pFormat) override {
        EXPECT_EQ(pFormat->nChannels, 1);
        // A hundredth of a second of mono floats: at 48000 Hz that is 480 samples, or 1920 bytes.
        // The caller owns the buffer and must have sized it for this.
        const std::vector<float> samples(pFormat->nSamplesPerSec / 100, 0.25f);
        EXPECT_EQ(static_cast<size_t>(*pnBytes), samples.size() * sizeof(float));
        std::memcpy(*ppData, samples.data(), static_cast<size_t>(*pnBytes));
        return *pnBytes;
    }
};

class AudioDevices : public AudioFixture {
protected:
    void SetUp() override {
        // The base comes first, because it initializes the engine that is asked for its
        // enumerator.
        AudioFixture::SetUp();
        ASSERT_OK(m_pEngine->GetDeviceEnumerator(m_pEnumerator.Receive()));
    }

    std::string CurrentMicrophone() {
        AudioDeviceDescriptor device;
        m_pEngine->GetCaptureDevice(device);
        return device.sCoreID;
    }

    RefPtr<IZubAudioDeviceEnumerator> m_pEnumerator;
};

TEST_F(AudioDevices, ListsAHeadsetWhoseHalvesShareASerialNumber) {
    AudioDeviceDescriptor microphone, speaker, console;
    EXPECT_EQ(m_pEnumerator->GetCaptureDeviceNumber(), 3);
    EXPECT_OK(m_pEnumerator->GetDefaultCaptureDevice(microphone, false));
    EXPECT_OK(m_pEnumerator->GetPlayDevice(1, speaker));
    EXPECT_OK(m_pEnumerator->GetDefaultPlayDevice(console, true));
    // Flow 0 is capture and 1 is playback.
    EXPECT_EQ(std::pair(microphone.flow, speaker.flow), std::pair(0, 1));
    EXPECT_EQ(microphone.deviceType, ZubDeviceType_USB);
    EXPECT_STREQ(microphone.sUSBSerialNumber, speaker.sUSBSerialNumber);
    // Without this, two blank serial numbers would pass the comparison above.
    EXPECT_GT(speaker.dwUSBSerialNumberLen, 0u);
    // Built from the stated length, so the check fails if dwCoreIDLen counts a terminator.
    EXPECT_EQ(std::string_view(console.sCoreID, console.dwCoreIDLen), kBuiltInSpeaker);
    EXPECT_EQ(m_pEnumerator->GetPlayDevice(3, speaker), ZUB_E_NO_PLAYBACK_DEVICE);
    EXPECT_EQ(m_pEnumerator->GetCaptureDevice(-1, microphone), ZUB_E_NO_CAPTURE_DEVICE);
}

TEST_F(AudioDevices, AnnouncesPluggingAndTheDefaultsThatFollow) {
    DeviceSink sink;
    ASSERT_OK(m_pEnumerator->RegisterNotification(&sink));
    PlugDevice(MakeDevice(ZubFlow_Playback, "new", "New"));
    SetDefaultDevice("new", false);
    UnplugDevice("new");
    UnplugDevice(kBuiltInMicrophone);
    // After a device's id, 0 stands for plugged and 1 for unplugged. Unplugging the default
    // playback device brings a second "default 101", and losing the built-in microphone brings
    // "default 0" for the capture side.
    EXPECT_THAT(sink.events.Take(), ElementsAre("new 0", "default 101", "new 1", "default 101",
                                                std::string(kBuiltInMicrophone) + " 1", "default 0"));
    ASSERT_OK(m_pEnumerator->UnregisterNotification(&sink, true));
    UnplugAll(ZubFlow_Playback);
    // Take has emptied the list, so the count covers what came after unregistering. The reference
    // must be gone by then as well.
    EXPECT_EQ(sink.events.Count(), 0u);
    EXPECT_EQ(sink.uReferences, 0u);
}

TEST_F(AudioDevices, UsesTheChosenDeviceOrElseTheDefault) {
    EXPECT_EQ(CurrentMicrophone(), kBuiltInMicrophone);
    // A playback device is refused as a microphone, and so is an empty descriptor. Neither attempt
    // disturbs the later choice.
    EXPECT_EQ(m_pEngine->SetCaptureDevice(GetDevice(kUsbSpeaker)), ZUB_E_INVALID_DEVICE);
    EXPECT_EQ(m_pEngine->SetCaptureDevice({}), ZUB_E_INVALID_DEVICE);
    EXPECT_OK(m_pEngine->SetCaptureDevice(GetDevice(kBluetoothMicrophone)));
    EXPECT_EQ(CurrentMicrophone(), kBluetoothMicrophone);
    // With the chosen microphone gone the engine falls back to the default, and following the
    // communication devices makes that the USB microphone instead of the built-in one.
    UnplugDevice(kBluetoothMicrophone);
    FollowCommunicationDevices(kCall, true);
    EXPECT_EQ(CurrentMicrophone(), kUsbMicrophone);
}

TEST_F(AudioDevices, AVolumeControlReportsChangesUntilItsDeviceGoes) {
    VolumeSink sink;
    IZUBVolumeControl* pControl = nullptr;
    ASSERT_OK(m_pEnumerator->GetVolumeControl(GetDevice(kUsbSpeaker), &pControl, true));
    pControl->AddSink(&sink);
    // Added twice on purpose: the list below holds each event once.
    pControl->AddSink(&sink);
    EXPECT_OK(pControl->SetVolume(300, ZubVolumeType_System));
    EXPECT_OK(pControl->Mute(ZubVolumeType_Application));
    EXPECT_EQ(pControl->SetVolume(kZubMaxVolume + 1, ZubVolumeType_System), ZUB_E_INVALID_PARAMETER);
    EXPECT_EQ(pControl->Mute(2), ZUB_E_INVALID_PARAMETER);
    // Index 0 is the application and 1 the system. The mute shows at 0 and the volume of 300 at 1,
    // so the two don't mix, and the refused calls have changed nothing.
    EXPECT_EQ(std::tuple(pControl->GetVolume(0), pControl->GetVolume(1), pControl->IsMute(0), pControl->IsMute(1)),
              std::tuple(kZubMaxVolume, 300u, true, false));

    UnplugDevice(kUsbSpeaker);
    // Still succeeds after the device has gone, but the sink hears no more than the "state 0" that
    // the unplugging caused.
    EXPECT_OK(pControl->UnMute(ZubVolumeType_Application));
    EXPECT_THAT(sink.events.Items(), ElementsAre(std::string(kUsbSpeaker) + " 300", "mute 1", "state 0"));
    EXPECT_EQ(m_pEnumerator->GetVolumeControl(GetDevice(kUsbSpeaker), &pControl, true), ZUB_E_INVALID_DEVICE);
    // The failed call has cleared the pointer that held the earlier control.
    EXPECT_EQ(pControl, nullptr);
}

TEST_F(AudioDevices, AnOpenedMicrophoneFeedsEachHandlerInItsFormat) {
    const AudioDeviceDescriptor device = GetDevice(kUsbMicrophone);
    Tap mono, stereo;
    SetMicrophoneSignal(kCall, Clip({1, 2, 3}));
    EXPECT_EQ(m_pDevices->OpenDevice(device, MakeEngineAudioFormat(1, 0, 16), &mono), ZUB_E_INVALID_PARAMETER);
    ASSERT_OK(m_pDevices->OpenDevice(device, MakeEngineAudioFormat(1, 48000, 16), &mono));
    ASSERT_OK(m_pDevices->OpenDevice(device, MakeEngineAudioFormat(2, 8000, 16), &stereo));
    // Opening without a handler is allowed and counts as an entry of its own, closed below with a
    // null handler while the stereo one goes on.
    ASSERT_OK(m_pDevices->OpenDevice(device, MakeEngineAudioFormat(2, 8000, 16), nullptr));
    RunFor(20ms);
    EXPECT_OK(m_pDevices->CloseDevice(device, &mono));
    EXPECT_OK(m_pDevices->CloseDevice(device, nullptr));
    RunFor(10ms);

    // The mono handler got two blocks in its 20 ms. The stereo handler stayed open for 30 ms and
    // got three.
    ASSERT_EQ(mono.blocks.Count(), 2u);
    EXPECT_EQ(mono.blocks.Items()[0].samples.size(), 480u);
    ASSERT_EQ(stereo.blocks.Count(), 3u);
    // Each microphone sample appears in both channels. At 8000 Hz, 10 ms are 80 frames, so 160
    // samples, and resize fills the rest with the silence after the clip.
    Samples expected = {1, 1, 2, 2, 3, 3};
    expected.resize(160);
    EXPECT_EQ(stereo.blocks.Items()[0].samples, expected);
}

TEST_F(AudioDevices, AnOpenedSpeakerPlaysItsProviderWithoutPlaybackBeingStarted) {
    const AudioDeviceDescriptor device = GetDevice(kBuiltInSpeaker);
    Provider provider;
    ASSERT_OK(m_pDevices->OpenDevice(device, MakeEngineAudioFormat(2, 22050, 32), &provider));
    // The provider's 0.25 becomes 0.25 * 32768 = 8192 in 16 bits, and 100 ms at 48000 Hz are 4800
    // samples. StartPlayback isn't called anywhere in this test.
    EXPECT_EQ(Listen(), Samples(4800, 8192));
    EXPECT_OK(m_pDevices->CloseDevice(device, nullptr));
    EXPECT_EQ(Listen().size(), 0u);
}

}  // namespace
}  // namespace kro::test
