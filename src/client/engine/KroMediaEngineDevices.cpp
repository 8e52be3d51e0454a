// The factories of device lists and notifiers, and of the audio objects that are no tracks.
#include "audio_device/KroAudioDeviceController.h"
#include "audio_device/KroAudioDeviceManager.h"
#include "audio_device/KroAudioDeviceNotifier.h"
#include "audio_device/KroAudioEngineStatusNotifier.h"
#include "audio_device/KroAudioRecordImp.h"
#include "audio_device/KroAudioVolumeController.h"
#include "audio_device/KroDtmfInband.h"
#include "camera/KroCameraFactories.h"
#include "engine/KroFactory.h"
#include "engine/KroMediaEngine.h"
#include "platform/audio/ZubAudioEngine.h"

namespace kro {

// Serves host requests for device lists, notifiers, volume and device controllers, the recorder,
// ring tones and default devices. A factory first checks its arguments and the audio environment,
// and works on only after KRO_S_OK. Device lists from NewAudioDeviceEnumerator and device
// controllers are new on each request, while the other audio objects sit in members and are handed
// out again. Kept objects also serve each other: the status notifier becomes the sink of volume
// controllers, and the recorder and the local ring tone are given the shared device manager.
// BeginAudioDeviceCall adds the demand for an enumerator to BeginAudioCall, whose own failure
// takes precedence over KRO_E_FAIL.
KroResult CKroMediaEngine::BeginAudioDeviceCall(const void* pArgument) {
    const KroResult result = BeginAudioCall(pArgument);
    return result == KRO_S_OK && !m_pAudioDeviceEnumerator ? KRO_E_FAIL : result;
}

KroResult CKroMediaEngine::CreateMediaDeviceEnumerator(KroMediaType eType, KroDeviceInOutType eDirection,
                                                       IKroMediaDeviceEnumerator** ppEnumerator) {
    KRO_FACTORY_ENTRY("CreateMediaDeviceEnumerator");
    // Cameras branch off before any audio check, so this path asks for no audio environment.
    // MainVideo with another direction falls through and ends in KRO_E_NOTIMPL.
    if (eType == KroMediaType_MainVideo && eDirection == KroDeviceInOutType_Capture) {
        return CreateVideoCaptureEnumerator(ppEnumerator);
    }
    const KroResult result = eType == KroMediaType_MainAudio ? BeginAudioDeviceCall(ppEnumerator) : KRO_E_NOTIMPL;
    return result == KRO_S_OK ? HandOut(NewAudioDeviceEnumerator(m_pAudioDeviceEnumerator, eDirection), ppEnumerator)
                              : result;
}

KroResult CKroMediaEngine::CreateMediaDevicesNotifier(KroMediaType eType, KroDeviceInOutType eDirection,
                                                      IKroMediaDeviceNotifier** ppNotifier) {
    KRO_FACTORY_ENTRY("CreateMediaDevicesNotifier");
    if (eType == KroMediaType_MainVideo && eDirection == KroDeviceInOutType_Capture) {
        return CreateVideoCaptureDeviceNotifier(ppNotifier);
    }
    // The media type is tested before the audio environment, so an unsupported type gives
    // KRO_E_NOTIMPL without starting any audio work.
    const KroResult result = eType == KroMediaType_MainAudio ? BeginAudioDeviceCall(ppNotifier) : KRO_E_NOTIMPL;
    return result == KRO_S_OK ? HandOutAudioDeviceNotifier(eDirection, ppNotifier) : result;
}

// Keeps one notifier per direction, so repeated requests for the same direction share an object.
// The output is cleared first, which leaves a refused caller with null; ppNotifier itself is not
// tested here, so the caller must pass a valid one.
KroResult CKroMediaEngine::HandOutAudioDeviceNotifier(KroDeviceInOutType eDirection,
                                                      IKroMediaDeviceNotifier** ppNotifier) {
    *ppNotifier = nullptr;
    // The direction becomes a subscript below, so it has to be checked before the lookup.
    if (!IsDeviceDirection(eDirection)) {
        return KRO_E_FAIL;
    }
    RefPtr<CKroAudioDeviceNotifier>& pKept = m_pAudioDeviceNotifiers[eDirection];
    // If nothing could be made, the member stays empty and the next request tries again.
    if (!pKept) {
        pKept = NewAudioDeviceNotifier(m_pAudioDeviceEnumerator, eDirection);
        KRO_INFO_THIS("CKroMediaEngine::CreateMediaDevicesNotifier, create, m_pAudioDeviceNotifier"
                      << (eDirection == KroDeviceInOutType_Capture ? "In = " : "Out = ") << pKept);
    }
    return HandOut(pKept, ppNotifier, KRO_E_FAIL);
}

// Keeps one controller per type number. The first request makes it; later ones call
// CompAndCreateAEVolumeContr on the kept object before handing it out again.
KroResult CKroMediaEngine::CreateAudioVolumeController(IKroAudioVolumeController** ppController, uint32_t iType) {
    KRO_FACTORY_ENTRY("CreateAudioVolumeController", KRO_PAIR(iType));
    if (const KroResult result = BeginAudioCall(ppController); result != KRO_S_OK) {
        return result;
    }
    // iType is a raw number from the host, so it is held against the container size before the
    // cast and the subscript. A number equal to the size is already refused.
    if (iType >= m_pAudioVolumeControllers.size()) {
        return KRO_E_FAIL;
    }
    const auto eType = static_cast<KroDeviceInOutType>(iType);
    RefPtr<CKroAudioVolumeController>& pKept = m_pAudioVolumeControllers[eType];
    if (!pKept) {
        pKept = NewAudioVolumeController(AudioEngine(), eType);
    } else {
        pKept->CompAndCreateAEVolumeContr();
        // Types that are no device direction get no sink. The notifier is passed again on each
        // repeated request, so one created between two requests reaches the controller with the
        // next one.
        if (IsDeviceDirection(eType)) {
            pKept->SetNotifySink(m_pAudioEngineStatusNotifier);  // Not on the first request, as hosts expect.
        }
    }
    return HandOut(pKept, ppController, KRO_E_FAIL);
}

KroResult CKroMediaEngine::CreateAudioDeviceManager(IKroAudioDeviceManager** ppManager) {
    KRO_FACTORY_ENTRY("CreateAudioDeviceManager");
    // A null ppManager gives KRO_E_FAIL before EnsureAudioEnvironment is called, so such a call
    // sets nothing up.
    if (const KroResult result = ppManager ? EnsureAudioEnvironment() : KRO_E_FAIL; result != KRO_S_OK) {
        return result;
    }
    if (!m_pAudioDeviceManager) {
        // The locked pointer stays in scope through the whole else-if chain, which keeps the audio
        // engine alive while the interface is fetched and the manager is made. When either step
        // gives nothing, the member stays empty and a later call tries again.
        if (const auto pAudioEngine = AudioEngine().lock(); !pAudioEngine) {
            KRO_WARNING_THIS("CKroMediaEngine:CreateAudioDeviceManager(), Audio Engine is NULL");
        } else if (const auto pDevices = DeviceManagerInterface::GetInterfaceV11(pAudioEngine)) {
            m_pAudioDeviceManager = NewAudioDeviceManager(pDevices);
        }
    }
    return HandOut(m_pAudioDeviceManager, ppManager, KRO_E_FAIL);
}

// Goes through the public factory, so the first internal user creates the same manager that hosts
// get. The result code is dropped: when the factory returns early, the caller receives an empty
// pointer.
RefPtr<IKroAudioDeviceManager> CKroMediaEngine::SharedAudioDeviceManager() {
    RefPtr<IKroAudioDeviceManager> pManager;
    CreateAudioDeviceManager(pManager.Receive());
    return pManager;
}

KroResult CKroMediaEngine::CreateAudioDeviceController(IKroAudioDeviceController** ppController) {
    KRO_FACTORY_ENTRY("CreateAudioDeviceController");
    if (const KroResult result = BeginAudioCall(ppController); result != KRO_S_OK) {
        return result;
    }
    // The engine is only tested here, not held: the controller is given what AudioEngine()
    // returns, not a locked pointer.
    if (AudioEngine().expired()) {
        KRO_WARNING_THIS("CKroMediaEngine:CreateAudioDeviceController(), Audio Engine is NULL");
        return KRO_E_FAIL;
    }
    return HandOut(NewAudioDeviceController(AudioEngine()), ppController);
}

KroResult CKroMediaEngine::CreateAudioEngineStatusNotifier(IKroAudioEngineStatusNotifier** ppNotifier) {
    KRO_FACTORY_ENTRY("CreateAudioEngineStatusNotifier");
    if (const KroResult result = BeginAudioCall(ppNotifier); result != KRO_S_OK) {
        return result;
    }
    *ppNotifier = nullptr;
    // Made once and kept, because CreateAudioVolumeController passes this very object to its
    // controllers.
    if (!m_pAudioEngineStatusNotifier) {
        m_pAudioEngineStatusNotifier = NewAudioEngineStatusNotifier(AudioEngine());
        KRO_INFO_THIS("CKroMediaEngine::CreateAudioEngineStatusNotifier, create, m_pAudioEngineStatusNotifier = "
                      << m_pAudioEngineStatusNotifier);
    }
    return HandOut(m_pAudioEngineStatusNotifier, ppNotifier, KRO_E_FAIL);
}

KroResult CKroMediaEngine::CreateAudioRecord(IKroAudioRecord** ppRecord) {
    KRO_FACTORY_ENTRY("CreateAudioRecord");
    if (const KroResult result = BeginAudioCall(ppRecord); result != KRO_S_OK) {
        return result;
    }
    const auto make = [&] { return NewAudioRecord(m_callId); };
    return HandOutKept(m_pAudioRecord, ppRecord, make, [&](CKroAudioRecordImp& record) {
        const KroResult result = record.Init();
        // The sink is set whatever Init returned, and the result of Init is what goes back. Asking
        // for the shared manager creates it if there is none yet.
        record.SetAudioDeviceMgrSink(SharedAudioDeviceManager());
        return result;
    });
}

KroResult CKroMediaEngine::CreateRingTone(IKroRingTone** ppRingTone, uint32_t uType) {
    KRO_FACTORY_ENTRY("CreateRingTone");
    if (const KroResult result = BeginAudioCall(ppRingTone); result != KRO_S_OK) {
        return result;
    }
    // Every uType other than KroRingToneType_InBand counts as local, so unknown numbers are not
    // refused. That leaves two kept tones, m_pRingToneType1 for in-band and m_pRingToneType2 for
    // all the rest.
    const bool bInBand = uType == KroRingToneType_InBand;
    const auto make = [&] { return NewDtmfInband(m_callId, bInBand ? KroRingToneType_InBand : KroRingToneType_Local); };
    return HandOutKept(bInBand ? m_pRingToneType1 : m_pRingToneType2, ppRingTone, make, [&](CKroDtmfInband& tone) {
        tone.Init();
        // Only the local tone is connected to this engine, the device manager and the playback
        // manager; the in-band tone gets none of these sinks.
        if (!bInBand) {
            tone.SetAudioTrackStatusSink(this);
            tone.SetAudioDeviceMgrSink(SharedAudioDeviceManager());
            tone.SetAudioDataMgrSink(m_pPlaybackEngMgr.get());
        }
        return KRO_S_OK;
    });
}

KroResult CKroMediaEngine::GetSystemDefaultDevice(KroMediaType eMediaType, KroDeviceInOutType eDataFlow,
                                                  IKroMediaDevice** ppDevice) {
    KRO_ENGINE_ENTRY("GetSystemDefaultDevice", 604);
    return GetDefaultAudioDevice(true, eMediaType, eDataFlow, ppDevice);
}

KroResult CKroMediaEngine::GetSystemDefaultCommunicationDevice(KroMediaType eMediaType, KroDeviceInOutType eDataFlow,
                                                               IKroMediaDevice** ppDevice) {
    KRO_ENGINE_ENTRY("GetSystemDefaultCommunicationDevice", 623);
    return GetDefaultAudioDevice(false, eMediaType, eDataFlow, ppDevice);
}

// Serves both default-device queries: bConsole true asks for the default device, false for the
// default communication device. A type other than MainAudio gives KRO_E_NOTIMPL without touching
// the audio environment. ppDevice is passed on unchecked.
KroResult CKroMediaEngine::GetDefaultAudioDevice(bool bConsole, KroMediaType eMediaType, KroDeviceInOutType eDataFlow,
                                                 IKroMediaDevice** ppDevice) {
    const KroResult result = eMediaType == KroMediaType_MainAudio ? EnsureAudioEnvironment() : KRO_E_NOTIMPL;
    if (result != KRO_S_OK) {
        return result;
    }
    if (!m_pSysDefaultDevice) {
        return KRO_E_INVALIDPOINTER;
    }
    return bConsole ? m_pSysDefaultDevice->GetDefaultDevice(ppDevice, eDataFlow)
                    : m_pSysDefaultDevice->GetDefaultCommunicationDevice(ppDevice, eDataFlow);
}

// Unlike the factories, this query never sets up the audio environment: closed audio paths end it
// with KRO_E_INVALIDPOINTER before the arguments are looked at.
KroResult CKroMediaEngine::GetSoundEffectState4Device(IKroMediaDevice* pDevice, uint32_t* pState) {
    if (!m_audioPaths.IsOpen()) {
        return KRO_E_INVALIDPOINTER;
    }
    const CKroAudioDevice* pAudioDevice = AsAudioDevice(pDevice);
    if (!pAudioDevice || !pState) {
        return KRO_E_INVALIDARG;
    }
    const auto pAudioEngine = AudioEngine().lock();
    if (!pAudioEngine) {
        KRO_WARNING_THIS("CKroMediaEngine::GetSoundEffectState4Device, audio engine is NULL");
        return KRO_E_FAIL;
    }
    return pAudioEngine->GetSoundEffectState4Device(&pAudioDevice->Descriptor(), pState, 0);
}

}  // namespace kro
