// Volume and mute of one direction of a call's audio.
#pragma once

#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"

namespace kro {

class IKroMediaDevice;

/// Which volume and mute is meant.
enum KroVolumeControlType : uint32_t {
    KroVolumeControlType_Application = 0,  ///< This process's share of the device.
    KroVolumeControlType_System = 1,       ///< The device itself.
    KroVolumeControlType_Direction = 2,    ///< The call's capture or playback as a whole; so is every larger value.
};

/// The loudest volume; 0 is silence.
inline constexpr uint32_t KroAudioVolume_Max = 65535;
/// What a volume controller answers when it had nothing to call.
inline constexpr uint32_t KroAudioVolume_Failed = 0xFFFFFFFF;

KRO_DECLARE_IID(IKroAudioVolumeController, "A078E16D-3240-4FCF-B86E-31F5C026F2F8");

/// The volume of the microphone or the speaker that the call uses: each operation looks for a change of device first.
/// Query IKroAudioVolumeNotifier for events. Any thread may call it.
///
/// A controller of KroDeviceShare has no device and takes no observers; whatever the control type, it sets the volume
/// and the mute of shared audio, but it cannot read that volume back.
///
/// The operations that change something answer 0, the audio engine's code or KroAudioVolume_Failed.
class KRO_INTERFACE IKroAudioVolumeController : public IKroUnknown {
public:
    /// The controlled device, with one reference; null, and KRO_E_INVALIDPOINTER, when there is none.
    virtual KroResult GetDevice(IKroMediaDevice** ppDevice) = 0;
    /// `uVolume` is at most KroAudioVolume_Max. `nType` is a KroVolumeControlType, here and below.
    virtual uint32_t SetVolume(uint32_t uVolume, uint32_t nType) = 0;
    /// Above KroAudioVolume_Max on failure. The engine's status notifier hears of that too, if this controller has
    /// been asked for again since that notifier was made.
    virtual uint32_t GetVolume(uint32_t nType) = 0;
    /// Silence and its end; neither changes the volume.
    virtual uint32_t Mute(uint32_t nType) = 0;
    virtual uint32_t UnMute(uint32_t nType) = 0;
    /// False also when the state cannot be read.
    virtual bool IsMute(uint32_t nType) = 0;
    /// The media engine has called it already. Always succeeds.
    virtual KroResult Init() = 0;
};

/// What a KroAudioVolumeEvent tells.
enum KroAudioVolumeEventType : uint32_t {
    KroAudioVolumeEvent_VolumeChanged = 0,
    KroAudioVolumeEvent_MuteChanged = 1,
    KroAudioVolumeEvent_Ducked = 11,    ///< The system has turned the speaker down for another application.
    KroAudioVolumeEvent_Unducked = 12,  ///< It has turned it up again.
};

/// One change. Fields that do not belong to its type are 0.
struct KroAudioVolumeEvent {
    uint32_t uVolume;  ///< The new volume; when ducked, the application's volume.
    bool bMute;        ///< The new mute.
    uint8_t reserved[3];
    KroAudioVolumeEventType eEventType;
    KroDeviceInOutType eInOutType;
    KroVolumeControlType eControlType;  ///< Of a volume or mute change.
};
static_assert(sizeof(KroAudioVolumeEvent) == 20);

KRO_DECLARE_IID(IKroAudioVolumeNotifier, "06F8BC1C-4EDD-4E9B-9735-2894BF48318F");

/// Called on the library's event thread, also for the host's own changes. The answers are ignored.
class KRO_INTERFACE IKroAudioVolumeObserver {
public:
    /// The volume or the mute has changed.
    virtual KroResult OnVolumeChange(IKroAudioVolumeNotifier* pNotifier, const KroAudioVolumeEvent* pEvent) = 0;
    /// The speaker was ducked or unducked.
    virtual KroResult OnVolumeDuckChange(IKroAudioVolumeNotifier* pNotifier, const KroAudioVolumeEvent* pEvent) = 0;
    virtual ~IKroAudioVolumeObserver() = default;
};

/// The events of a volume controller, with which it shares its reference count.
class KRO_INTERFACE IKroAudioVolumeNotifier : public IKroMediaEventNotifier {
public:
    /// See IKroMediaEventNotifier. The id is not read.
    virtual KroResult AddObserver(const _tagUUID& /*iid*/, IKroAudioVolumeObserver* pObserver) {
        return AddObserver(pObserver);
    }
    virtual KroResult AddObserver(IKroAudioVolumeObserver* pObserver) = 0;
    /// See IKroMediaEventNotifier. The id is not read.
    virtual KroResult RemoveObserver(const _tagUUID& /*iid*/, IKroAudioVolumeObserver* pObserver) {
        return RemoveObserver(pObserver);
    }
    virtual KroResult RemoveObserver(IKroAudioVolumeObserver* pObserver) = 0;
};

}  // namespace kro
