// Device objects, their enumeration and their selection.
#include <cstring>

#include "AudioDeviceFixture.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using namespace zubControl;
using AudioDeviceTest = AudioDeviceFixture;

// The list is read live: pSpeakers is created before the unplug, yet its valid indexes shrink with
// the devices that are left. The out-pointer starts as null so that the last check can show that
// no refused call wrote to it.
TEST_F(AudioDeviceTest, ListsTheDevicesOfOneDirectionAfreshOnEveryCall) {
    const auto pSpeakers = Enumerator(kOut);
    int32_t iNumber = 0;
    ASSERT_OK(pSpeakers->GetDeviceNumber(&iNumber));
    EXPECT_EQ(iNumber, 3);
    EXPECT_EQ(ReadText(Device(kOut, kUsb)), kUsbSpeaker);
    EXPECT_EQ(ReadText(Device(kIn, kUsb)), kUsbMicrophone);

    IKroMediaDevice* pDevice = nullptr;
    UnplugDevice(kBluetoothSpeaker);
    // Without the Bluetooth speaker two speakers remain, at 0 and 1. So 2 is the first index past
    // the end, although it was valid for this same enumerator one line earlier.
    for (const int32_t iIndex : {-1, 2}) {
        EXPECT_EQ(pSpeakers->GetDevice(iIndex, &pDevice), KRO_E_INVALIDARG);
    }
    EXPECT_EQ(pSpeakers->GetDevice(0, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(Enumerator(KroDeviceShare)->GetDevice(0, &pDevice), KRO_E_INVALIDARG);
    // Both getters fail here, so the result tells which direction was asked: 0x46014101 for
    // capture and 0x46014102 for playback, in place of the forced ZUB_E_FAIL.
    m_probe.Force("GetPlayDevice", ZUB_E_FAIL);
    m_probe.Force("GetCaptureDevice", ZUB_E_FAIL);
    EXPECT_EQ(Enumerator(kIn)->GetDevice(0, &pDevice), 0x46014101u);
    EXPECT_EQ(pSpeakers->GetDevice(0, &pDevice), 0x46014102u);
    EXPECT_EQ(pDevice, nullptr);

    pSpeakers->SetEnumeratorOption(9);
    EXPECT_EQ(m_probe.Calls({"SetOption"}).back(), "SetOption(9)");
}

TEST_F(AudioDeviceTest, DescribesItself) {
    const auto pHeadset = Device(kOut, kBluetooth);
    EXPECT_EQ(ReadText(pHeadset, &IKroMediaDevice::GetFriendlyName), "Virtual Bluetooth Headset Speaker");
    EXPECT_EQ(ReadText(pHeadset, &IKroMediaDevice::GetShortName), "Bluetooth Headset");
    EXPECT_EQ(ReadText(pHeadset, &IKroMediaDevice::GetInterfaceID), "virtual:bluetooth:speaker:interface");
    EXPECT_EQ(ReadText(pHeadset, &IKroMediaDevice::GetBluetoothAdapterID), "virtual-adapter-0");
    EXPECT_EQ(ReadText(Device(kIn, kUsb), &IKroMediaDevice::GetUSBSerialNumber), "VIRTUAL-0001");

    KroDeviceInOutType eInOut = kIn;
    int32_t iId = 0;
    uint32_t uRate = 0;
    EXPECT_OK(pHeadset->GetInOutType(&eInOut));
    EXPECT_OK(pHeadset->GetDeviceID(&iId));
    EXPECT_OK(pHeadset->GetDeviceDefaultSampleRate(&uRate));
    // The device ID equals the headset's place in the enumerator, kBluetooth, which is 2. eInOut
    // and iId start with other values, so a getter that wrote nothing would show.
    EXPECT_EQ(std::tuple(eInOut, iId, uRate), std::tuple(kOut, 2, 16000u));
    KroDeviceCapability capability{};
    EXPECT_EQ(pHeadset->GetCapabilities(0, &capability), KRO_E_NOTIMPL);
    // The null check comes before the answer that capabilities are not implemented, so a null
    // pointer gives a different result from a valid one.
    EXPECT_EQ(pHeadset->GetCapabilities(0, nullptr), KRO_E_INVALIDARG);

    const TraceRecorder trace;
    // The getter's trace line is thinned out: thirty reads leave three lines. None of them may
    // contain the device's name.
    for (int i = 0; i < 30; ++i) {
        ReadText(pHeadset, &IKroMediaDevice::GetFriendlyName);
    }
    EXPECT_EQ(trace.Count("CKroAudioDevice::GetFriendlyName()"), 3u);
    EXPECT_FALSE(trace.Has("Virtual Bluetooth"));
}

// A getter takes the capacity in the length argument and returns the text's length there. On any
// refusal, and on KRO_S_FALSE, both the length and the buffer stay as the caller set them.
TEST_F(AudioDeviceTest, TextGettersKeepToTheCallersBuffer) {
    AudioDeviceDescriptor descriptor = MakeDevice(ZubFlow_Capture, "abc", "name");
    SetText(descriptor.sUSBSerialNumber, descriptor.dwUSBSerialNumberLen, "123");
    PlugDevice(descriptor);
    const auto pDevice = Device(kIn, kPlugged);
    // "abc" fits a capacity of 3 exactly, without a terminator. With 5, GetUniqueName also zeroes
    // the two spare bytes and leaves the sixth alone, while GetUSBSerialNumber writes just its
    // three characters. The plugged device has no Bluetooth adapter ID, which is KRO_S_FALSE and
    // no error.
    const struct {
        KroResult (IKroMediaDevice::*pGetter)(char*, int32_t*);
        int32_t iCapacity;
        KroResult result;
        int32_t iLen;
        const char* pBuffer;
    } cases[] = {
        {&IKroMediaDevice::GetUniqueName, 3, KRO_S_OK, 3, "abc..."},
        {&IKroMediaDevice::GetUniqueName, 5, KRO_S_OK, 3, "abc\0\0."},
        {&IKroMediaDevice::GetUniqueName, 2, KRO_E_INVALIDARG, 2, "......"},
        {&IKroMediaDevice::GetUniqueName, -1, KRO_E_INVALIDARG, -1, "......"},
        {&IKroMediaDevice::GetUSBSerialNumber, 5, KRO_S_OK, 3, "123..."},
        {&IKroMediaDevice::GetUSBSerialNumber, 0, KRO_E_INVALIDARG, 0, "......"},
        {&IKroMediaDevice::GetBluetoothAdapterID, 5, KRO_S_FALSE, 5, "......"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        // The six dots show which bytes a getter touched, including those beyond the capacity it
        // was given.
        std::string buffer(6, '.');
        int32_t iLen = row.iCapacity;
        EXPECT_EQ((*pDevice.*row.pGetter)(buffer.data(), &iLen), row.result);
        EXPECT_EQ(iLen, row.iLen);
        // The explicit length of 6 is needed because one expected buffer contains zero bytes;
        // built from the pointer alone, it would end after "abc".
        EXPECT_EQ(buffer, std::string(row.pBuffer, 6));
    }
    int32_t iLen = 100;
    EXPECT_EQ(pDevice->GetUniqueName(nullptr, &iLen), KRO_E_INVALIDARG);
    // GetBluetoothAdapterID accepts a null buffer as a question for the length:
    // "virtual-adapter-0" has 17 characters. GetUniqueName refuses the same call.
    EXPECT_OK(Device(kIn, kBluetooth)->GetBluetoothAdapterID(nullptr, &iLen));
    EXPECT_EQ(iLen, 17);
}

TEST_F(AudioDeviceTest, ATextWithoutTerminatorEndsWithItsArray) {
    AudioDeviceDescriptor descriptor = MakeDevice(ZubFlow_Capture, "odd", "");
    // The name fills its array to the last byte and the stated length is far too large, so neither
    // a terminator nor the length can end the read. The getter has to stop at the size of the
    // array.
    std::memset(descriptor.sFriendlyName, 'n', sizeof(descriptor.sFriendlyName));
    descriptor.dwFriendlyNameLen = UINT32_MAX;
    descriptor.iCategory = 10;
    PlugDevice(descriptor);
    const auto pDevice = Device(kIn, kPlugged);
    EXPECT_EQ(ReadText(pDevice, &IKroMediaDevice::GetFriendlyName), std::string(1024, 'n'));
    // Starts as a value other than the expected one, so that the mapping of category 10 to Unknown
    // is seen to be written.
    KroDeviceTransType eType = KroDeviceTransType_USB;
    EXPECT_OK(pDevice->GetDeviceTransType(&eType));
    EXPECT_EQ(eType, KroDeviceTransType_Unknown);
}

TEST_F(AudioDeviceTest, IsTheSameDeviceByUniqueAndFriendlyName) {
    PlugDevice(MakeDevice(ZubFlow_Capture, "abc", "old name"));
    const auto pDevice = Device(kIn, kPlugged);
    EXPECT_OK(pDevice->IsSameDevice("abc", 3));
    // The whole name has to match, so a shorter or longer length is a different device. 4 would
    // take in the literal's terminator, and 5000 reaches far past the literal, so the lengths must
    // be compared before any bytes are.
    for (const int32_t iLen : {-1, 2, 4, 5000}) {
        EXPECT_EQ(pDevice->IsSameDevice("abc", iLen), KRO_S_FALSE);
    }
    EXPECT_EQ(pDevice->IsSameDevice(nullptr, 3), KRO_E_INVALIDARG);
    EXPECT_OK(pDevice->IsSameDevice(Device(kIn, kPlugged).Get()));
    EXPECT_EQ(pDevice->IsSameDevice(Camera().Get()), KRO_S_FALSE);
    // Plugging in a device under a known unique name replaces the old one at the same index.
    // pDevice still carries "old name", so the equal unique name alone does not make the two the
    // same.
    PlugDevice(MakeDevice(ZubFlow_Capture, "abc", "new name"));
    EXPECT_EQ(pDevice->IsSameDevice(Device(kIn, kPlugged).Get()), KRO_S_FALSE);
}

TEST_F(AudioDeviceTest, PairsTheHalvesOfAUsbDeviceBySerialNumberOrElseByShortName) {
    // Compares against the stock USB microphone. A pair needs one device of each direction, so the
    // microphone does not pair with itself, and a null device is simply no pair.
    const auto isPair = [&](const RefPtr<IKroMediaDevice>& pOther) {
        return Enumerator(kIn)->IsSameUSBDevice(Device(kIn, kUsb).Get(), pOther.Get());
    };
    EXPECT_TRUE(isPair(Device(kOut, kUsb)));
    EXPECT_FALSE(isPair(Device(kIn, kUsb)));
    EXPECT_FALSE(isPair(Device(kOut, kBuiltIn)));
    EXPECT_FALSE(isPair(nullptr));

    // Replugs the USB speaker under its own unique name, so it keeps its place at kUsb while its
    // serial number and short name change.
    const auto speakerWith = [&](std::string_view serial, std::string_view shortName) {
        AudioDeviceDescriptor speaker = GetDevice(kUsbSpeaker);
        SetText(speaker.sUSBSerialNumber, speaker.dwUSBSerialNumberLen, serial);
        SetText(speaker.sShortName, speaker.dwShortNameLen, shortName);
        PlugDevice(speaker);
        return Device(kOut, kUsb);
    };
    // The serial number here only begins with the microphone's "VIRTUAL-0001". Serial numbers are
    // compared in full, and when both exist an equal short name does not make up for a mismatch.
    EXPECT_FALSE(isPair(speakerWith("VIRTUAL-00012", "USB Headset")));
    EXPECT_TRUE(isPair(speakerWith("", "USB Headset")));
    EXPECT_FALSE(isPair(speakerWith("", "Other")));
}

TEST_F(AudioDeviceTest, TellsTheDefaultDeviceFromTheOneForCalls) {
    RefPtr<IKroMediaDevice> pDevice;
    EXPECT_EQ(m_pEngine->GetSystemDefaultDevice(KroMediaType_MainVideo, kIn, pDevice.Receive()), KRO_E_NOTIMPL);
    // The request for a video device was refused before the audio engine was started for it.
    EXPECT_FALSE(m_pEngine->IsAudioEngineCreated());
    ASSERT_OK(m_pEngine->GetSystemDefaultDevice(KroMediaType_MainAudio, kOut, pDevice.Receive()));
    EXPECT_EQ(ReadText(pDevice), kBuiltInSpeaker);
    ASSERT_OK(m_pEngine->GetSystemDefaultCommunicationDevice(KroMediaType_MainAudio, kOut, pDevice.Receive()));
    EXPECT_EQ(ReadText(pDevice), kUsbSpeaker);
    // The controller's default follows the device for calls: it returns the USB microphone, just
    // as the communication default above is the USB speaker.
    ASSERT_OK(Create(&IKroMediaEngine::CreateAudioDeviceController)->GetDefaultDevice(pDevice.Receive(), kIn));
    EXPECT_EQ(ReadText(pDevice), kUsbMicrophone);

    UnplugAll(ZubFlow_Capture);
    // Having no device at all is KRO_E_INVALIDPOINTER, which keeps it apart from the
    // KRO_E_INVALIDARG of a bad direction or a null out-pointer.
    EXPECT_EQ(m_pEngine->GetSystemDefaultDevice(KroMediaType_MainAudio, kIn, pDevice.Receive()), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->GetSystemDefaultDevice(KroMediaType_MainAudio, KroDeviceShare, pDevice.Receive()),
              KRO_E_INVALIDARG);
    EXPECT_EQ(m_pEngine->GetSystemDefaultDevice(KroMediaType_MainAudio, kOut, nullptr), KRO_E_INVALIDARG);
}

// The lookups of a default device report the missing enumerator as KRO_E_INVALIDPOINTER, the two
// factories as KRO_E_FAIL. The controller itself can still be created and fails only when it is
// asked for a device.
TEST_F(AudioDeviceTest, FactoriesFailWithoutTheEnginesEnumerator) {
    m_probe.Force("GetDeviceEnumerator", ZUB_E_FAIL);
    IKroMediaDevice* pDevice = nullptr;
    IKroMediaDeviceEnumerator* pEnumerator = nullptr;
    IKroMediaDeviceNotifier* pNotifier = nullptr;
    EXPECT_EQ(m_pEngine->GetSystemDefaultDevice(KroMediaType_MainAudio, kIn, &pDevice), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->CreateMediaDeviceEnumerator(KroMediaType_MainAudio, kIn, &pEnumerator), KRO_E_FAIL);
    EXPECT_EQ(m_pEngine->CreateMediaDevicesNotifier(KroMediaType_MainAudio, kIn, &pNotifier), KRO_E_FAIL);
    EXPECT_EQ(Create(&IKroMediaEngine::CreateAudioDeviceController)->GetDefaultDevice(&pDevice, kIn),
              KRO_E_INVALIDPOINTER);
}

TEST_F(AudioDeviceTest, ControllerSelectsTheCallsDevices) {
    const auto pController = Create(&IKroMediaEngine::CreateAudioDeviceController);
    ASSERT_OK(pController->SetCaptureDevice(Device(kIn, kBluetooth).Get()));
    ASSERT_OK(pController->SetPlayDevice(Device(kOut, kUsb).Get()));
    RefPtr<IKroMediaDevice> pDevice;
    ASSERT_OK(pController->GetCaptureDevice(pDevice.Receive()));
    EXPECT_EQ(ReadText(pDevice), kBluetoothMicrophone);
    ASSERT_OK(pController->GetPlayDevice(pDevice.Receive()));
    EXPECT_EQ(ReadText(pDevice), kUsbSpeaker);

    EXPECT_EQ(pController->SetCaptureDevice(Camera().Get()), KRO_E_INVALIDARG);
    // The refusals of the audio engine are translated: 0x46014162 has a code of its own,
    // 0x46014163 and 0x46014167 share one, and a refusal without a mapping, such as 0x46014164,
    // becomes KRO_E_FAIL.
    for (const auto& [refusal, result] : {std::pair{0x46014162u, 0x46014105u},
                                          {0x46014163u, 0x46014106u},
                                          {0x46014167u, 0x46014106u},
                                          {0x46014164u, KRO_E_FAIL}}) {
        m_probe.Force("SetPlayDevice", refusal);
        EXPECT_EQ(pController->SetPlayDevice(pDevice.Get()), result);
    }
    EXPECT_OK(pController->DeviceChangedNotification(4, 5, 6));
    // A first argument of 4 is passed on as it is, but 7 reaches the audio engine as 0. The other
    // two arguments are unchanged in both cases.
    EXPECT_OK(pController->DeviceChangedNotification(7, 5, 6));
    EXPECT_EQ(m_probe.Calls({"DeviceChangedNotification"}),
              (Lines{"DeviceChangedNotification(4, 5, 6)", "DeviceChangedNotification(0, 5, 6)"}));
    EXPECT_EQ(pController->SetCaptureFormat(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pController->SetCaptureFormat(&kMono48k), KRO_E_NOTIMPL);
    // Unlike SetCaptureFormat, this method does not look at its pointer first, so null also gives
    // KRO_E_NOTIMPL.
    EXPECT_EQ(pController->GetPlayFormat(nullptr), KRO_E_NOTIMPL);

    // With no microphone left the getter still succeeds and hands out a device, whose unique name
    // is empty. Callers cannot take success as proof that a device exists.
    UnplugAll(ZubFlow_Capture);
    ASSERT_OK(pController->GetCaptureDevice(pDevice.Receive()));
    EXPECT_EQ(ReadText(pDevice), "");

    // pController keeps the controller alive beyond the engine's Uninit, so its methods must still
    // answer, and do so with errors.
    m_pEngine->Uninit();
    EXPECT_EQ(pController->SetCaptureDevice(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(pController->DeviceChangedNotification(1, 0, 0), KRO_E_NOTIMPL);
}

TEST_F(AudioDeviceTest, SoundEffectsAreReadForAudioDevicesOnly) {
    const auto pDevice = Device(kIn);
    Store(kCallId, "GetSoundEffectState4Device", {5});
    uint32_t uState = 0;
    EXPECT_OK(m_pEngine->GetSoundEffectState4Device(pDevice.Get(), &uState));
    EXPECT_EQ(uState, 5u);
    // The camera is refused although a state is stored for the call: the kind of device is
    // checked, not just the pointer.
    EXPECT_EQ(m_pEngine->GetSoundEffectState4Device(Camera().Get(), &uState), KRO_E_INVALIDARG);
}

}  // namespace
}  // namespace kro::test
