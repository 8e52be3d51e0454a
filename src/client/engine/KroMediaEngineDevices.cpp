// The factories of device lists and notifiers, and of the audio objects that are no tracks.
#include "camera/KroCameraFactories.h"
#include "engine/KroFactory.h"
#include "engine/KroMediaEngine.h"

namespace kro {

KroResult CKroMediaEngine::CreateMediaDeviceEnumerator(KroMediaType eType, KroDeviceInOutType eDirection,
                                                       IKroMediaDeviceEnumerator** ppEnumerator) {
    KRO_FACTORY_ENTRY("CreateMediaDeviceEnumerator");
    if (eType == KroMediaType_MainVideo && eDirection == KroDeviceInOutType_Capture) {
        return CreateVideoCaptureEnumerator(ppEnumerator);
    }
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::CreateMediaDevicesNotifier(KroMediaType eType, KroDeviceInOutType eDirection,
                                                      IKroMediaDeviceNotifier** ppNotifier) {
    KRO_FACTORY_ENTRY("CreateMediaDevicesNotifier");
    if (eType == KroMediaType_MainVideo && eDirection == KroDeviceInOutType_Capture) {
        return CreateVideoCaptureDeviceNotifier(ppNotifier);
    }
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::CreateAudioVolumeController(IKroAudioVolumeController**, uint32_t iType) {
    KRO_FACTORY_ENTRY("CreateAudioVolumeController", KRO_PAIR(iType));
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::CreateAudioDeviceManager(IKroAudioDeviceManager**) {
    KRO_FACTORY_ENTRY("CreateAudioDeviceManager");
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::CreateAudioDeviceController(IKroAudioDeviceController**) {
    KRO_FACTORY_ENTRY("CreateAudioDeviceController");
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::CreateAudioEngineStatusNotifier(IKroAudioEngineStatusNotifier**) {
    KRO_FACTORY_ENTRY("CreateAudioEngineStatusNotifier");
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::CreateAudioRecord(IKroAudioRecord**) {
    KRO_FACTORY_ENTRY("CreateAudioRecord");
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::CreateRingTone(IKroRingTone**, uint32_t) {
    KRO_FACTORY_ENTRY("CreateRingTone");
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::GetSystemDefaultDevice(KroMediaType, KroDeviceInOutType, IKroMediaDevice**) {
    KRO_ENGINE_ENTRY("GetSystemDefaultDevice", 604);
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::GetSystemDefaultCommunicationDevice(KroMediaType, KroDeviceInOutType, IKroMediaDevice**) {
    KRO_ENGINE_ENTRY("GetSystemDefaultCommunicationDevice", 623);
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::GetSoundEffectState4Device(IKroMediaDevice*, uint32_t*) {
    return m_audioPaths.IsOpen() ? KRO_E_NOTIMPL : KRO_E_INVALIDPOINTER;
}

}  // namespace kro
