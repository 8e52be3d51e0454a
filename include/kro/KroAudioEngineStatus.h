// What the audio engine reports about itself and its devices.
#pragma once

#include "kro/KroAudioErrors.h"
#include "kro/KroUnknown.h"

namespace kro {

/// Values of KroAudioDeviceErrorInfo::iFlowType.
enum KroAudioFlowType : int32_t {
    KroAudioFlowType_Unknown = -1,
    KroAudioFlowType_Capture = 0,
    KroAudioFlowType_Playback = 1,
    KroAudioFlowType_Sharing = 2,
};

/// The extra code of an error that came without one.
inline constexpr uint32_t KroAudioExtraCode_None = 0xFFFFFFFF;
/// The extra code by which the audio engine marks a device of KroAudioErrorDeviceType_Marked.
inline constexpr uint32_t KroAudioExtraCode_MarkedDevice = 1001;

/// What went wrong with a device.
struct KroAudioDeviceErrorInfo {
    uint32_t uReserved;  ///< Always 0.
    KroAudioFlowType iFlowType;
    KroResult uErrorCode;    ///< The library's code for the error; see KroAudioErrors.h.
    uint32_t uSubErrorCode;  ///< The audio engine's code.
    uint32_t uRawErrorCode;  ///< The system's code, where the audio engine knows it.
    uint32_t uExtraCode;     ///< A further value of the audio engine.
};
static_assert(sizeof(KroAudioDeviceErrorInfo) == 24);

/// Values of KroAudioDeviceErrorDevice::uDeviceType.
enum KroAudioErrorDeviceType : uint32_t {
    KroAudioErrorDeviceType_Ordinary = 1,
    KroAudioErrorDeviceType_Marked = 3,  ///< The error carries KroAudioExtraCode_MarkedDevice.
};

/// The device that an error is about.
struct KroAudioDeviceErrorDevice {
    KroAudioErrorDeviceType uDeviceType;
    int32_t iFlow;            ///< The audio engine's direction: 0 capture, 1 playback.
    uint32_t uDeviceId;       ///< As IKroMediaDevice::GetDeviceID.
    char szDeviceName[1024];  ///< The unique name; do not count on a terminator.
    uint32_t uDeviceNameLength;
    uint32_t uRawErrorCode;  ///< As in KroAudioDeviceErrorInfo.
};
static_assert(sizeof(KroAudioDeviceErrorDevice) == 1044);

/// The device whose status has changed; the first four fields are as in KroAudioDeviceErrorDevice.
struct KroAudioDeviceStatusInfo {
    int32_t iFlow;
    uint32_t uDeviceId;
    char szDeviceName[1024];
    uint32_t uDeviceNameLength;
    uint32_t uReason;  ///< The audio engine's reason for the change.
};
static_assert(sizeof(KroAudioDeviceStatusInfo) == 1040);

/// The events of IKroAudioEngineStatusObserver::OnAudioEngineEvent. All but the first carry one byte.
enum KroAudioEngineEventType : uint32_t {
    KroAudioEngineEvent_General = 1,              ///< The audio engine's own data, of any size.
    KroAudioEngineEvent_PellitStatus = 2,         ///< The state of the engine's own codec has changed.
    KroAudioEngineEvent_PellitSetFailed = 3,      ///< That codec could not be set.
    KroAudioEngineEvent_PlaybackFirstSpeech = 4,  ///< Speech is played for the first time.
    KroAudioEngineEvent_CaptureFirstSpeech = 5,   ///< Speech is captured for the first time.
};

/// The one type of IKroAudioEngineStatusObserver::OnAudioConfigData.
inline constexpr uint32_t KroAudioConfigDataType_Host = 1;

/// Called on the audio engine's threads or on the library's event thread. Pointers are valid only during the call,
/// and the answers are ignored.
class KRO_INTERFACE IKroAudioEngineStatusObserver {
public:
    /// A device has failed.
    virtual KroResult OnDeviceErrorNotification(const KroAudioDeviceErrorInfo* pInfo,
                                                const KroAudioDeviceErrorDevice* pDevice) = 0;
    /// `uEventType` is a KroAudioEngineEventType; or it is the audio engine's new status of a device, and the data is
    /// a KroAudioDeviceStatusInfo. The two share their numbers, so go by the length.
    virtual KroResult OnAudioEngineEvent(uint32_t uEventType, void* pData, uint32_t uDataLen) = 0;
    /// The audio engine asks for configuration data: fill `pData` and set `*pLength`, which may be null.
    virtual KroResult OnAudioConfigData(uint32_t uType, void* pData, uint32_t* pLength, uint32_t uNotifyThreadId) = 0;
    virtual ~IKroAudioEngineStatusObserver() = default;
};

/// Reports the errors and events of one call's audio engine, until the media engine's Uninit drops its observers.
class KRO_INTERFACE IKroAudioEngineStatusNotifier : public IKroMediaEventNotifier {
public:
    /// See IKroMediaEventNotifier. The id is not read.
    virtual KroResult AddObserver(const _tagUUID& /*iid*/, IKroAudioEngineStatusObserver* pObserver) {
        return AddObserver(pObserver);
    }
    virtual KroResult AddObserver(IKroAudioEngineStatusObserver* pObserver) = 0;
    /// See IKroMediaEventNotifier. The id is not read.
    virtual KroResult RemoveObserver(const _tagUUID& /*iid*/, IKroAudioEngineStatusObserver* pObserver) {
        return RemoveObserver(pObserver);
    }
    virtual KroResult RemoveObserver(IKroAudioEngineStatusObserver* pObserver) = 0;
};

}  // namespace kro
