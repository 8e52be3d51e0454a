// The volume controller as the sink of its volume control. Only a controller with a device is ever added as one.
#include "audio_device/KroAudioEvents.h"
#include "audio_device/KroAudioVolumeController.h"
#include "audio_device/KroDeviceDescriptor.h"

namespace kro {
namespace {

// Dragging a slider raises a stream of volume changes.
constexpr uint32_t kVolumeLogPeriod = 200;

}  // namespace

// A change without a device or an event thread is dropped. Otherwise the cache takes the value at
// once, on the calling thread, while the observers are told by a posted task.
void CKroAudioVolumeController::OnVolumeChange(const AudioDeviceDescriptor* pDevice, uint32_t uVolume, uint32_t nType) {
    if (!pDevice) {
        return;
    }
    KRO_DETAIL_THIS("CKroAudioVolumeController:OnVolumeChange(),control type: "
                    << nType << ",device GUID: " << TextOf(pDevice->sGUID) << ", sFriendlyName:" << MaskedName(*pDevice)
                    << ",volume: " << uVolume << ",Device type: " << pDevice->flow
                    << ",Trace Index = " << m_uTraceIndex);
    if (!EventThread()) {
        return;
    }
    // When CacheOf gives no entry for the type, only the caching is skipped; the observers still
    // get the change.
    if (Cached* pCached = CacheOf(nType)) {
        pCached->uVolume = uVolume;
    }
    PostChange(*pDevice, nType, {.uVolume = uVolume, .eEventType = KroAudioVolumeEvent_VolumeChanged});
    // fetch_add returns the count before this change, so changes that arrive together still get
    // different numbers. Those numbered 0, 200, 400 and so on are logged, which are the first, the
    // 201st and the 401st.
    const uint32_t uTraceIndex = m_uTraceIndex.fetch_add(1, std::memory_order_relaxed);
    if (uTraceIndex % kVolumeLogPeriod == 0) {
        KRO_INFO_THIS("CKroAudioVolumeController:OnVolumeChange(),control type: "
                      << nType << "Device,sFriendlyName: " << MaskedName(*pDevice)
                      << ", GUID:" << TextOf(pDevice->sGUID) << ",volume:" << uVolume
                      << ",Device type:" << pDevice->flow << ",Trace Index = " << uTraceIndex);
    }
}

// Takes the same path as OnVolumeChange, but logs each mute change that passes the checks. It
// leaves the trace counter alone, so mute changes do not shift which volume changes are logged.
void CKroAudioVolumeController::OnMuteChange(const AudioDeviceDescriptor* pDevice, bool bMute, uint32_t nType) {
    if (!pDevice) {
        return;
    }
    KRO_DETAIL_THIS("CKroAudioVolumeController:OnMuteChange(),control type: "
                    << nType << ",device GUID: " << TextOf(pDevice->sGUID)
                    << ", Device sFriendlyName:" << MaskedName(*pDevice) << ",bMute: " << bMute
                    << ", type: " << pDevice->flow << ",Trace Index = " << m_uTraceIndex);
    if (!EventThread()) {
        return;
    }
    if (Cached* pCached = CacheOf(nType)) {
        pCached->bMute = bMute;
    }
    PostChange(*pDevice, nType, {.bMute = bMute, .eEventType = KroAudioVolumeEvent_MuteChanged});
    KRO_INFO_THIS("CKroAudioVolumeController:OnMuteChange(),control type:"
                  << nType << ", GUID:" << TextOf(pDevice->sGUID) << ",mute:" << bMute);
}

void CKroAudioVolumeController::OnVolumeDuckNotification(const AudioDeviceDescriptor* pDevice) {
    PostDucking(pDevice, KroAudioVolumeEvent_Ducked);
}

void CKroAudioVolumeController::OnVolumeUnduckNotification(const AudioDeviceDescriptor* pDevice) {
    PostDucking(pDevice, KroAudioVolumeEvent_Unducked);
}

void CKroAudioVolumeController::OnStateChange(const AudioDeviceDescriptor* pDevice, uint32_t eState) {
    if (!pDevice || eState != ZubDeviceState_Gone) {
        return;
    }
    // Compared under the mutex, or a control that has just been taken for another device would be dropped with this
    // sink still on it.
    const std::lock_guard lock(m_mutex);
    // The strict comparison includes the direction, so losing the capture side of a headset does
    // not drop the control of its playback side.
    if (IsSameAudioDevice(*pDevice, m_device.Load())) {
        KRO_INFO_THIS("CKroAudioVolumeController:OnStateChange(), State:" << eState
                                                                          << ", Friend Name:" << MaskedName(*pDevice));
        m_pZubVolumeControl = nullptr;  // It forgets its sinks by itself.
    }
}

// The event arrives with only its type and the changed value set; direction and control type are
// added here. The task holds its own copy and nothing of the descriptor, so the descriptor need
// not outlive the sink call.
void CKroAudioVolumeController::PostChange(const AudioDeviceDescriptor& device, uint32_t nType,
                                           KroAudioVolumeEvent event) {
    event.eInOutType = static_cast<KroDeviceInOutType>(device.flow);
    event.eControlType = static_cast<KroVolumeControlType>(nType);
    PostAudioEvent(this, [this, event] { SendEvent(&IKroAudioVolumeObserver::OnVolumeChange, event); });
}

// Ducking concerns playback controllers only. The device is matched by core id alone, which is
// looser than the match in OnStateChange.
void CKroAudioVolumeController::PostDucking(const AudioDeviceDescriptor* pDevice, KroAudioVolumeEventType eType) {
    if (m_iInOutType != KroDeviceInOutType_Playback || !pDevice || !HasSameCoreId(*pDevice, *m_device.Lock())) {
        return;
    }
    PostAudioEvent(this, [this, eType] {
        KroAudioVolumeEvent event{.eEventType = eType, .eInOutType = m_iInOutType};
        if (eType == KroAudioVolumeEvent_Ducked) {
            // Read when the task runs, so the event carries the application volume cached by then,
            // not the one at the time of the notification. An unducked event leaves the volume
            // unset.
            event.uVolume = m_cache[KroVolumeControlType_Application].uVolume;
        }
        SendEvent(&IKroAudioVolumeObserver::OnVolumeDuckChange, event);
    });
}

// Observers get the address of an event that belongs to the running task, so one that wants to
// keep it must copy it.
void CKroAudioVolumeController::SendEvent(ObserverMethod pMethod, const KroAudioVolumeEvent& event) {
    NotifyObservers<IKroAudioVolumeObserver>(
        [&](IKroAudioVolumeObserver& observer) { (observer.*pMethod)(this, &event); });
}

}  // namespace kro
