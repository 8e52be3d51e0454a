#pragma once

#include <cstdint>

#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"

namespace kro {

/// How a device is attached. Audio devices may report further values of the audio engine.
enum KroDeviceTransType : uint32_t {
    KroDeviceTransType_Unknown = 0,
    KroDeviceTransType_CameraKind3 = 3,  ///< The camera kinds are the video engine's.
    KroDeviceTransType_USB = 5,
    KroDeviceTransType_CameraKind4 = 18,
    KroDeviceTransType_CameraKind5 = 19
};

/// Names the record that IKroMediaDevice::GetCapabilities is to fill.
struct KroDeviceCapability {
    KroMediaType eType;  ///< Video, for a camera.
    uint32_t uSize;      ///< sizeof(KroVideoCapability).
    void* pCapability;   ///< The caller's KroVideoCapability.
};

KRO_DECLARE_IID(IKroMediaDevice, "69678DB9-7BFE-484B-BE01-177E7D304735");

/// A microphone, a speaker or a camera. The object stays valid when the device is unplugged, and any thread may call
/// it. What a kind of device does not have answers KRO_E_NOTIMPL.
///
/// For every text, `*pLen` is the buffer's capacity on entry and the text's length in bytes on return; do not count
/// on a terminator. 1024 bytes are always enough.
class KRO_INTERFACE IKroMediaDevice : public IKroUnknown {
public:
    /// Audio or video.
    virtual KroResult GetMediaType(KroMediaType* pType) = 0;
    /// Capture or playback.
    virtual KroResult GetInOutType(KroDeviceInOutType* pType) = 0;
    /// The name that identifies the device, also in a KroDeviceChangeEvent.
    virtual KroResult GetUniqueName(char* szUniqueName, int32_t* pLen) = 0;
    /// The name to show to the user.
    virtual KroResult GetFriendlyName(char* szFriendName, int32_t* pLen) = 0;
    /// Audio: the name that the microphone and the speaker of one product share.
    virtual KroResult GetShortName(char* szShortName, int32_t* pLen) = 0;
    /// Audio: the system's id of the device interface.
    virtual KroResult GetInterfaceID(char* szInterfaceID, int32_t* pLen) = 0;
    /// Audio: the audio engine's number for the device.
    virtual KroResult GetDeviceID(int32_t* pDeviceID) = 0;
    /// Cameras: one of the capture formats. Count up from 0 until the call fails.
    virtual KroResult GetCapabilities(int32_t iIndex, KroDeviceCapability* pCapability) = 0;
    /// Only KRO_S_OK means the same device, so compare with that and do not test for success. `iLen` does not count
    /// a terminator.
    virtual KroResult IsSameDevice(const char* szUniqueName, int32_t iLen) = 0;
    virtual KroResult IsSameDevice(IKroMediaDevice* pDevice) = 0;
    /// How the device is attached.
    virtual KroResult GetDeviceTransType(KroDeviceTransType* pType) = 0;
    /// Audio: the device's own sample rate in Hz.
    virtual KroResult GetDeviceDefaultSampleRate(uint32_t* pSampleRate) = 0;
    /// Audio: empty when the device has none.
    virtual KroResult GetUSBSerialNumber(char* szUSBSerialNumber, int32_t* pLen) = 0;
    /// Audio: 0 or 1 for a Bluetooth device, any other value for the rest.
    virtual KroResult GetBluetoothType(int32_t* pType) = 0;
    /// Audio: KRO_S_FALSE, with nothing written, for a device without Bluetooth. A null buffer asks for the length.
    virtual KroResult GetBluetoothAdapterID(char* szAdapterID, int32_t* pLen) = 0;
    /// Cameras: asks which process holds the named camera. `iType` is 1 or 2. None is ever found, so the outputs are
    /// 99999999 and "unknown" (terminated, and cut to fit). The answer is KRO_E_INVALIDARG for a camera's proper
    /// unique name, and KRO_S_OK for a name of any other form.
    virtual KroResult IsOccupiedByProcess(const char* szUniqueName, int32_t iLen, int32_t iType, uint32_t* pProcessId,
                                          char* szProcessName, int32_t* pNameLen) = 0;
};

KRO_DECLARE_IID(IKroMediaDeviceEnumerator, "32A2E7E3-9B0A-40BA-B065-981F1FE2ED22");

/// Lists the devices of one media type and direction. The audio list is read afresh by every call; the camera list
/// is read once, so only a new enumerator sees a camera that was plugged in later.
class KRO_INTERFACE IKroMediaDeviceEnumerator : public IKroUnknown {
public:
    /// The number of devices.
    virtual KroResult GetDeviceNumber(int32_t* pNumber) = 0;
    /// The device at an index below that number, with one reference for the caller.
    virtual KroResult GetDevice(int32_t iIndex, IKroMediaDevice** ppDevice) = 0;
    /// Whether the two are the microphone and the speaker of one USB device.
    virtual bool IsSameUSBDevice(IKroMediaDevice* pFirst, IKroMediaDevice* pSecond) = 0;
    /// Hands a value to the audio engine's enumerator; cameras ignore it.
    virtual void SetEnumeratorOption(uint32_t uValue) = 0;
    /// Keeps its place in the interface; no enumerator supports it.
    virtual KroResult Reserved() { return KRO_E_NOTIMPL; }
};

/// What happened to a device.
enum KroDeviceEventType : uint32_t {
    KroDeviceEvent_Added = 0,
    KroDeviceEvent_Removed = 1,
    KroDeviceEvent_DefaultChanged = 2,      ///< Audio: the named device is now the default.
    KroDeviceEvent_AudioServiceEvent1 = 3,  ///< The audio engine's service notice 1; it names no device.
    KroDeviceEvent_AudioServiceEvent2 = 4,  ///< The audio engine's service notice 2; it names no device.
    KroDeviceEvent_CameraNotify2 = 5,       ///< The video engine's camera notice 2.
    KroDeviceEvent_CameraNotify3 = 6,       ///< The video engine's camera notice 3.
    KroDeviceEvent_AudioOther = 7,          ///< Any other change of an audio device, such as a restart of the service.
    KroDeviceEvent_DataSourceChanged = 8,   ///< Audio: the device has switched its data source.
    KroDeviceEvent_DefaultCommunicationChanged = 9,  ///< Audio: the named device is now the default for calls.
    KroDeviceEvent_CameraOther = 0xFFFFFFFF          ///< Any other camera notice.
};

/// One change of one device.
struct KroDeviceChangeEvent {
    const char* szUniqueName;  ///< Valid only during the call; null when no device is concerned.
    int32_t iLen;              ///< Bytes in the name, without a terminator.
    KroDeviceEventType eType;
};

class IKroMediaDeviceNotifier;

KRO_DECLARE_IID(IKroMediaDeviceObserver, "7C1F5A92-3B6E-4D08-9A47-E215C86D30B4");

/// Hears of devices that come, go or become the default.
class KRO_INTERFACE IKroMediaDeviceObserver {
public:
    /// Called on one of the library's threads. The answer is ignored.
    virtual KroResult OnDeviceChanged(IKroMediaDeviceNotifier* pNotifier, const KroDeviceChangeEvent* pEvent) = 0;
    virtual ~IKroMediaDeviceObserver() = default;
};

/// Reports the changes among the devices of one media type and direction. It holds no reference to an observer:
/// remove one before destroying it.
class KRO_INTERFACE IKroMediaDeviceNotifier : public IKroMediaEventNotifier {
public:
    /// KRO_E_ALREADYEXIST for an observer that is registered already. The id is not read.
    virtual KroResult AddObserver(const _tagUUID& /*iid*/, IKroMediaDeviceObserver* pObserver) {
        return AddObserver(pObserver);
    }
    virtual KroResult AddObserver(IKroMediaDeviceObserver* pObserver) = 0;
    /// KRO_E_FAIL for an observer that is not registered. The id is not read.
    virtual KroResult RemoveObserver(const _tagUUID& /*iid*/, IKroMediaDeviceObserver* pObserver) {
        return RemoveObserver(pObserver);
    }
    virtual KroResult RemoveObserver(IKroMediaDeviceObserver* pObserver) = 0;
};

}  // namespace kro
