/*
 * Checks that a volume controller passes volumes and mutes on to the device that the call uses, or
 * to the audio engine where no device is meant, and that its observers hear of the changes. The
 * test object is itself the observer: each callback goes through Keep, which turns the event into
 * a line of text, and TakeEvents hands the lines over once things have settled. The other
 * direction is played by RaiseOnVolumeSinks, which calls the sinks registered on a device as the
 * device would.
 */
#include <thread>

#include "AudioDeviceFixture.h"
#include "kro/KroAudioVolume.h"
#include "platform/audio/ZubAudioEngine.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using namespace zubControl;

constexpr uint32_t kApplication = KroVolumeControlType_Application;
constexpr uint32_t kSystem = KroVolumeControlType_System;
constexpr uint32_t kDirection = KroVolumeControlType_Direction;

class AudioVolumeTest : public AudioDeviceFixture, public IKroAudioVolumeObserver {
protected:
    // Callbacks still under way call into this object, so they have to finish here, before
    // m_events and the overrides are gone.
    ~AudioVolumeTest() override { yqControl::Settle(); }

    RefPtr<IKroAudioVolumeController> Controller(uint32_t uType) {
        return Create(&IKroMediaEngine::CreateAudioVolumeController, uType);
    }

    // The observer is added through a second interface of the same controller. Nothing removes it
    // again, which is one more reason for the destructor to settle.
    RefPtr<IKroAudioVolumeController> Observed(uint32_t uType) {
        auto pController = Controller(uType);
        EXPECT_OK(Query<IKroAudioVolumeNotifier>(pController)->AddObserver(this));
        return pController;
    }

    KroResult OnVolumeChange(IKroAudioVolumeNotifier*, const KroAudioVolumeEvent* pEvent) override {
        return Keep("change", *pEvent);
    }
    KroResult OnVolumeDuckChange(IKroAudioVolumeNotifier*, const KroAudioVolumeEvent* pEvent) override {
        return Keep("duck", *pEvent);
    }

    // Both callbacks end here, so the thread they must arrive on is checked in one place. The
    // lines name the slot first, as in "change 0 volume=30000 mute=false io=1 type=0".
    KroResult Keep(const char* pSlot, const KroAudioVolumeEvent& event) {
        EXPECT_EQ(yqControl::CurrentThreadName(), "thread-0");
        m_events.Add((testing::Message() << pSlot << " " << event.eEventType << " volume=" << event.uVolume << " mute="
                                         << event.bMute << " io=" << event.eInOutType << " type=" << event.eControlType)
                         .GetString());
        return KRO_S_OK;
    }

    // Settles first, because events are delivered on thread-0 and may still be on their way when
    // the call that caused them has returned.
    Lines TakeEvents() {
        yqControl::Settle();
        return m_events.Take();
    }

    // The callback does nothing; what counts is the return value, the number of sinks registered
    // on the device.
    static size_t SinksOn(std::string_view coreId) {
        return RaiseOnVolumeSinks(coreId, [](auto&) {});
    }

    static std::string DeviceOf(const RefPtr<IKroAudioVolumeController>& pController) {
        RefPtr<IKroMediaDevice> pDevice;
        pController->GetDevice(pDevice.Receive());
        return pDevice ? ReadText(pDevice) : "none";
    }

    Recorder<std::string> m_events;
};

TEST_F(AudioVolumeTest, SetsTheDevicesVolumesAndReadsThemFromItsCache) {
    IZUBVolumeControl& control = *GetVolumeControl(kBuiltInSpeaker);
    // Set before the controller exists, so the 1234 read below must come from the device and not
    // from a call through the controller.
    control.SetVolume(1234, kSystem);
    const auto pVolume = Observed(kOut);
    m_probe.Clear();
    EXPECT_OK(pVolume->SetVolume(30000, kApplication));
    // The largest volume is 65535. The refused value must neither replace the 30000 nor raise an
    // event.
    EXPECT_EQ(pVolume->SetVolume(65536, kApplication), ZUB_E_INVALID_PARAMETER);
    EXPECT_OK(pVolume->Mute(kSystem));
    EXPECT_EQ(pVolume->GetVolume(kApplication), 30000u);
    EXPECT_EQ(pVolume->GetVolume(kSystem), 1234u);
    EXPECT_EQ(std::pair(pVolume->IsMute(kApplication), pVolume->IsMute(kSystem)), std::pair(false, true));
    EXPECT_EQ(m_probe.Count("IZUBVolumeControl::GetVolume"), 0u);
    EXPECT_EQ(control.GetVolume(kApplication), 30000u);
    EXPECT_OK(pVolume->UnMute(kSystem));
    EXPECT_FALSE(control.IsMute(kSystem));

    // Changes made at the device itself, past the controller, must show up in what the controller
    // returns.
    control.SetVolume(5, kSystem);
    control.Mute(kApplication);
    EXPECT_EQ(pVolume->GetVolume(kSystem), 5u);
    EXPECT_TRUE(pVolume->IsMute(kApplication));
    // Callbacks that name no device are ignored: neither the volume of 1 nor this mute appears
    // among the events below.
    RaiseOnVolumeSinks(kBuiltInSpeaker, [](auto& sink) {
        sink.OnVolumeChange(nullptr, 1, kSystem);
        sink.OnMuteChange(nullptr, true, kSystem);
    });
    // Five changes took effect, so there are five events: 30000, mute, unmute, 5, mute. A mute
    // event has volume=0 whatever the real volume is, so an observer must look at the event type
    // before it reads a field.
    EXPECT_EQ(TakeEvents(),
              (Lines{"change 0 volume=30000 mute=false io=1 type=0", "change 1 volume=0 mute=true io=1 type=1",
                     "change 1 volume=0 mute=false io=1 type=1", "change 0 volume=5 mute=false io=1 type=1",
                     "change 1 volume=0 mute=true io=1 type=0"}));
}

TEST_F(AudioVolumeTest, OtherControlTypesAndSharingGoToTheAudioEngine) {
    for (const KroDeviceInOutType eType : {kIn, kOut, KroDeviceShare}) {
        SCOPED_TRACE(eType);
        const auto pVolume = Controller(eType);
        EXPECT_FALSE(pVolume->IsMute(kDirection));
        // A different value for each direction, so that a mix-up between them would show in the
        // engine's volume.
        EXPECT_OK(pVolume->SetVolume(100 + eType, kDirection));
        EXPECT_OK(pVolume->Mute(kDirection));
        EXPECT_TRUE(pVolume->IsMute(kDirection));
        uint32_t uVolume = 0;
        GetEngine(kCallId)->GetVolume(&uVolume, static_cast<int32_t>(eType));
        EXPECT_EQ(uVolume, 100 + eType);
    }
    // 7 is none of the three control types used here and reads the engine's volume like
    // kDirection: 100 + 0 for kIn.
    EXPECT_EQ(Controller(kIn)->GetVolume(7), 100u);

    const auto pSharing = Controller(KroDeviceShare);
    EXPECT_TRUE(pSharing->IsMute(kApplication));
    // Not the volume that the loop has just set for sharing through kDirection.
    EXPECT_EQ(pSharing->GetVolume(kApplication), 45875u);
    EXPECT_EQ(DeviceOf(pSharing), "none");
    EXPECT_EQ(pSharing->GetDevice(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(Query<IKroAudioVolumeNotifier>(pSharing)->AddObserver(this), KRO_E_NOTFOUND);

    EXPECT_OK(Controller(KroDeviceInOutType_NoDevice)->SetVolume(9, kSystem));
    EXPECT_EQ(Controller(KroDeviceInOutType_NoDevice)->GetVolume(kSystem), 9u);
    IKroAudioVolumeController* pNone = nullptr;
    EXPECT_EQ(m_pEngine->CreateAudioVolumeController(&pNone, 4), KRO_E_FAIL);
}

TEST_F(AudioVolumeTest, FollowsTheDeviceThatTheCallUses) {
    const auto pVolume = Controller(kIn);
    GetVolumeControl(kBluetoothMicrophone)->SetVolume(111, kApplication);
    // The device is chosen through another controller; the volume controller must notice and move
    // its sink from the old microphone to the new one.
    Create(&IKroMediaEngine::CreateAudioDeviceController)->SetCaptureDevice(Device(kIn, kBluetooth).Get());
    EXPECT_EQ(pVolume->GetVolume(kApplication), 111u);
    EXPECT_EQ(std::pair(SinksOn(kBuiltInMicrophone), SinksOn(kBluetoothMicrophone)), std::pair(size_t{0}, size_t{1}));

    // The device looks the same when it is back, but it has forgotten its sink.
    UnplugDevice(kBluetoothMicrophone);
    PlugDevice(GetDevice(kBluetoothMicrophone));
    EXPECT_OK(pVolume->UnMute(kSystem));
    EXPECT_EQ(SinksOn(kBluetoothMicrophone), 1u);

    // If the engine cannot name the call's device, a default one takes its place, and which one
    // that is depends on whether the call follows the communication devices.
    m_probe.Force("GetCaptureDevice", ZUB_E_FAIL);
    EXPECT_EQ(DeviceOf(pVolume), kBuiltInMicrophone);
    FollowCommunicationDevices(kCallId, true);
    EXPECT_EQ(DeviceOf(pVolume), kUsbMicrophone);

    UnplugAll(ZubFlow_Capture);
    EXPECT_EQ(pVolume->SetVolume(1, kApplication), KroAudioVolume_Failed);
    // Direction mutes go to the engine, yet they fail too when there is no device left.
    EXPECT_EQ(pVolume->Mute(kDirection), KroAudioVolume_Failed);
    EXPECT_EQ(DeviceOf(pVolume), "none");
}

TEST_F(AudioVolumeTest, DuckingAndStateChangesCountOnlyForItsOwnDevice) {
    const auto pVolume = Observed(kOut);
    Observed(kIn);
    for (const std::string_view coreId : {kBuiltInSpeaker, kBuiltInMicrophone}) {
        const AudioDeviceDescriptor own = GetDevice(coreId);
        const AudioDeviceDescriptor other = GetDevice(kUsbSpeaker);
        RaiseOnVolumeSinks(coreId, [&](auto& sink) {
            sink.OnVolumeDuckNotification(&other);
            sink.OnVolumeDuckNotification(nullptr);
            sink.OnVolumeDuckNotification(&own);
            sink.OnVolumeUnduckNotification(&own);
            // Neither the loss of another device nor the news that its own is active may make the
            // controller give up its device, which the last line checks.
            sink.OnStateChange(&other, ZubDeviceState_Gone);
            sink.OnStateChange(&own, ZubDeviceState_Active);
        });
    }
    // Of six callbacks on each device, two count, and the microphone's add no line. Ducking
    // reports 65535, the end of it 0.
    EXPECT_EQ(TakeEvents(),
              (Lines{"duck 11 volume=65535 mute=false io=1 type=0", "duck 12 volume=0 mute=false io=1 type=0"}));
    EXPECT_EQ(DeviceOf(pVolume), kBuiltInSpeaker);
}

TEST_F(AudioVolumeTest, LogsOneVolumeChangeIn200AndNoNameInTheClear) {
    const TraceRecorder trace;
    const auto pVolume = Controller(kOut);
    // 201 changes are the fewest that show the log speaking up again: one line for the first, one
    // for the 201st.
    for (uint32_t i = 0; i < 201; ++i) {
        pVolume->SetVolume(i, kSystem);
    }
    EXPECT_EQ(trace.Count("OnVolumeChange(),control type"), 2u);
    EXPECT_FALSE(trace.Has("Virtual Built-in Speaker"));
}

TEST_F(AudioVolumeTest, ChangesOfDeviceMayRaceWithCallbacksAndItOutlivesTheEngine) {
    const auto pVolume = Observed(kOut);
    const AudioDeviceDescriptor speaker = GetDevice(kBuiltInSpeaker);
    std::thread engine([&] {
        for (int i = 0; i < 50; ++i) {
            RaiseOnVolumeSinks(kBuiltInSpeaker, [&](auto& sink) { sink.OnVolumeDuckNotification(&speaker); });
            UnplugDevice(kBuiltInSpeaker);
            PlugDevice(speaker);
        }
    });
    for (uint32_t i = 0; i < 200; ++i) {
        // The result is left unchecked, since the speaker may be unplugged at this moment.
        pVolume->SetVolume(i, kApplication);
    }
    engine.join();

    m_pEngine->Uninit();
    yqControl::Settle();
    // The USB speaker counts as well, because the controller may have moved there while the
    // built-in one was unplugged.
    EXPECT_EQ(SinksOn(kBuiltInSpeaker) + SinksOn(kUsbSpeaker), 0u);
    EXPECT_EQ(EnumeratorReferences(), 0u);
    EXPECT_EQ(pVolume->SetVolume(1, kApplication), KroAudioVolume_Failed);
    // The one reference left is the test's own, so the engine has let go of the controller.
    EXPECT_EQ(pVolume->GetReference(), 1u);
}

}  // namespace
}  // namespace kro::test
