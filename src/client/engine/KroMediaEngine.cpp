// The engine's life and that of its audio environment.
#include "engine/KroMediaEngine.h"

#include "audio_device/KroAudioDeviceManager.h"
#include "audio_device/KroAudioDeviceNotifier.h"
#include "audio_device/KroAudioEngineStatusNotifier.h"
#include "audio_device/KroAudioRecordImp.h"
#include "audio_device/KroAudioVolumeController.h"
#include "audio_device/KroDtmfInband.h"
#include "audio_send/KroLocalAudioSharingTrack.h"
#include "audio_send/KroLocalAudioTrackImp.h"
#include "engine/KroAudioEngineStart.h"
#include "engine/KroFactory.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubDevices.h"

namespace kro {
namespace {

/// False when there was no notifier.
template <typename Notifier>
bool UnInitAndRelease(RefPtr<Notifier>& pKept) {
    // The field is emptied before UnInit runs, so nobody can reach the notifier through the engine
    // meanwhile, and the local reference keeps it alive until the function returns.
    const RefPtr<Notifier> pNotifier = std::move(pKept);
    if (pNotifier) {
        pNotifier->UnInit();
    }
    return static_cast<bool>(pNotifier);
}

}  // namespace

// No audio starts here; that waits for the first call that needs it. bSharedEngine is only logged.
CKroMediaEngine::CKroMediaEngine(bool bSharedEngine, uint32_t callId)
    : KroConfigHelper(callId), m_callId(callId), m_audioPaths(callId, ThisTag{this}) {
    KRO_ENGINE_ENTRY("CKroMediaEngine", 67);
    KRO_INFO_THIS("CKroMediaEngine::CKroMediaEngine, end, m_bSharedEngine=" << bSharedEngine
                                                                            << ", m_callId=" << m_callId);
}

CKroMediaEngine::~CKroMediaEngine() {
    KRO_ENGINE_ENTRY("~CKroMediaEngine", 130);
    // The host may have called Uninit already, so the teardown can run twice and each of its steps
    // has to accept fields that are empty.
    Uninit();
}

KroResult CKroMediaEngine::Uninit() {
    KRO_INFO_THIS("CKroMediaEngine::Uninit");
    return UninitAudioEnvironment();
}

bool CKroMediaEngine::IsAudioEngineCreated() {
    return m_audioPaths.IsOpen();
}

// Only stores the number, without a range check.
KroResult CKroMediaEngine::SetRemoteVideoType(uint32_t uType) {
    m_eRemoteVideoType = uType;
    return KRO_S_OK;
}

// Changes the setting alone and tells nothing to audio that is already running;
// InitAudioEnvironment reads the settings at the next start. The value is logged straight after
// pLogText, which is why the texts end in an equals sign.
KroResult CKroMediaEngine::StoreStartFlag(const char* pLogText, bool& bField, bool bValue) {
    bField = bValue;
    KRO_INFO_THIS("CKroMediaEngine::" << pLogText << bField);
    return KRO_S_OK;
}

KroResult CKroMediaEngine::SetCaptureRawDataEnable(bool bEnable) {
    return StoreStartFlag(
        "SetCaptureRawDataEnable m_bEnableRawDataforCapture=", m_audioSettings.bEnableRawDataForCapture, bEnable);
}

KroResult CKroMediaEngine::SetPlaybackRawDataEnable(bool bEnable) {
    return StoreStartFlag(
        "SetPlaybackRawDataEnable m_bEnableRawDataforplayback=", m_audioSettings.bEnableRawDataForPlayback, bEnable);
}

KroResult CKroMediaEngine::SetTrainSolutionFlag(bool bEnable) {
    return StoreStartFlag("SetTrainSolutionFlag m_bEnableTainSolution=", m_audioSettings.bEnableTrainSolution, bEnable);
}

KroResult CKroMediaEngine::SetIOSVPIOEnable(bool bEnable) {
    return StoreStartFlag("SetIOSVPIOEnable m_bEnableIOSVPIO=", m_audioSettings.bEnableIOSVPIO, bEnable);
}

// The sense is reversed: true switches the engine's control of the iOS audio session off.
KroResult CKroMediaEngine::SetIOSSessionControlDisable(bool bEnable) {
    return StoreStartFlag("SetIOSSessionControlDisable m_bDisableIOSAudioSessionCtrl=",
                          m_audioSettings.bDisableIOSAudioSessionCtrl, bEnable);
}

KroResult CKroMediaEngine::SetQHAECEnable(bool bEnable) {
    return StoreStartFlag("SetQHAECEnable m_bEnableQHAEC=", m_audioSettings.bEnableQHAEC, bEnable);
}

KroResult CKroMediaEngine::EnsureAudioEnvironment() {
    // Open paths are the only sign that audio runs, so the build happens on the first call and
    // again on the first one after Uninit.
    return m_audioPaths.IsOpen() ? KRO_S_OK : AnswerLackOfMemory([this] { return InitAudioEnvironment(); });
}

KroResult CKroMediaEngine::BeginAudioCall(const void* pArgument, KroResult ifNull) {
    const KroResult result = EnsureAudioEnvironment();
    // A failed start outranks a null argument: the caller gets `ifNull` only once audio is up.
    return result == KRO_S_OK && !pArgument ? ifNull : result;
}

KroResult CKroMediaEngine::InitAudioEnvironment() {
    KRO_ENGINE_ENTRY("InitAudioEnvironment", 1849);
    m_audioPaths.Open(CKroAudioEngineStart(m_audioSettings, TraceCall(), ThisTag{this}).InitAudioEngine());
    if (!m_audioPaths.IsOpen()) {
        KRO_ERROR_THIS("CKroMediaEngine::InitAudioEnvironment() Failed to create audio engine wrapper!");
        return KRO_E_INVALIDPOINTER;
    }
    // The engine keeps no strong reference of its own, so this lock holds the audio engine alive
    // while the devices are prepared and the sample rate is read.
    const auto pAudioEngine = AudioEngine().lock();
    if (!pAudioEngine) {
        KRO_WARNING_THIS("CKroMediaEngine::InitAudioEnvironment() audio engine has been deleted!");
        return KRO_E_INVALIDPOINTER;
    }
    PrepareAudioDevices(pAudioEngine);
    // Another media engine of the call may have chosen the rate.
    m_audioSettings.bEnableHDAudio = pAudioEngine->GetSampleRate() == kZubHDSampleRate;
    // If memory runs out this stays null and audio starts all the same, so users of the field must
    // test it.
    m_pPlaybackEngMgr.reset(new (std::nothrow) CKroAudioDataPlaybackEngMgr);
    return KRO_S_OK;
}

// None of these steps can fail the start. A missing enumerator costs the default device too, and
// without the device manager interface the raw data and train solution settings are not handed
// over.
void CKroMediaEngine::PrepareAudioDevices(const std::shared_ptr<IZubAudioEngine>& pAudioEngine) {
    if (!pAudioEngine->IsDeviceEnumeratorDisabled()) {
        if (const KroResult result = pAudioEngine->GetDeviceEnumerator(m_pAudioDeviceEnumerator.Receive());
            result != ZUB_OK) {
            KRO_WARNING_THIS("CKroMediaEngine::InitAudioEnvironment, Get audio device enumerator fail, result = "
                             << result << ", pAudioDeviceEnumerator = " << m_pAudioDeviceEnumerator);
        }
    }
    if (m_pAudioDeviceEnumerator) {
        m_pSysDefaultDevice = NewAudioSysDefaultDevice(m_pAudioDeviceEnumerator);
    }
    if (const auto pDevices = DeviceManagerInterface::GetInterfaceV11(pAudioEngine)) {
        pAudioEngine->ApplyCaptureRawData(&m_audioSettings.bEnableRawDataForCapture);
        pDevices->SetCaptureRawDataEnable(m_audioSettings.bEnableRawDataForCapture);
        pDevices->SetPlaybackRawDataEnable(m_audioSettings.bEnableRawDataForPlayback);
        pDevices->SetTrainSolutionFlag(m_audioSettings.bEnableTrainSolution);
    }
}

// Kept objects go before the paths close: they report their last stop on the way.
KroResult CKroMediaEngine::UninitAudioEnvironment() {
    KRO_ENGINE_ENTRY("UninitAudioEnvironment", 1918);
    UnInitAndRelease(m_pAudioEngineStatusNotifier);
    // Has to precede ReleaseLocalAudioTracks, because the first ring tone is taken off
    // m_pLocalAudioTrack, which must still be there.
    ReleaseTonesAndRecorder();
    ReleaseLocalAudioTracks();
    m_remoteAudioTracks.Clear();
    ReleaseAudioDevices();
    m_audioPaths.Close();
    // ReleaseAudioDevices has already shut the manager down but left this reference, which is
    // dropped only after the paths have closed.
    m_pAudioDeviceManager.Reset();
    return KRO_S_OK;
}

// The host may hold on to any of these, so each is cut loose from what is about to go.
void CKroMediaEngine::ReleaseTonesAndRecorder() {
    // The tone is moved into a local, so the field is empty at once while the object lives until
    // its sink has been cleared.
    if (const auto pTone = std::move(m_pRingToneType2)) {
        pTone->SetAudioDataMgrSink(nullptr);
    }
    if (const auto pTone = std::move(m_pRingToneType1); pTone && m_pLocalAudioTrack) {
        m_pLocalAudioTrack->RemoveMediaExternalProcessing(pTone.Get());
    }
    m_pAudioRecord.Reset();
}

// Works from the users down to what they use: volume controllers, then the manager, then the
// default device before the enumerator it was made from.
void CKroMediaEngine::ReleaseAudioDevices() {
    // The values index an array of four, so the list has to name each slot once; a slot left out
    // would keep its controller without Uninit.
    for (const KroDeviceInOutType eType :
         {KroDeviceInOutType_Capture, KroDeviceShare, KroDeviceInOutType_NoDevice, KroDeviceInOutType_Playback}) {
        if (const auto pController = std::move(m_pAudioVolumeControllers[eType])) {
            pController->Uninit();
        }
    }
    if (m_pAudioDeviceManager) {
        m_pAudioDeviceManager->Uninit();
    }
    m_pPlaybackEngMgr.reset();
    m_pSysDefaultDevice.Reset();
    m_pAudioDeviceEnumerator.Reset();
    if (UnInitAndRelease(m_pAudioDeviceNotifiers[KroDeviceInOutType_Capture])) {
        KRO_INFO_THIS("CKroMediaEngine::UninitAudioEnvironment, release m_pAudioDeviceNotifierIn.");
    }
    if (UnInitAndRelease(m_pAudioDeviceNotifiers[KroDeviceInOutType_Playback])) {
        KRO_INFO_THIS("CKroMediaEngine::UninitAudioEnvironment, release m_pAudioDeviceNotifierOut.");
    }
}

// The track that reports may belong to another call than this engine, so both call ids are logged.
// The paths decide what becomes of the report, and their result is returned.
KroResult CKroMediaEngine::AudioTrackStatusChanged(KroAudioTrackStatus eStatus, uint32_t senderCallId,
                                                   int32_t reserver) {
    KRO_ENGINE_ENTRY("AudioTrackStatusChanged", 3180,
                     KRO_PAIR(eStatus) << ", Sender CallID = " << senderCallId << ", reserver = " << reserver
                                       << ", m_bAudioLocalTrackStarted=" << m_audioPaths.IsSending()
                                       << ", m_bAudioRemoteTrackStarted=" << m_audioPaths.IsPlaying()
                                       << ", Receiver CallID = " << m_callId);
    return m_audioPaths.Report(eStatus, senderCallId, reserver);
}

}  // namespace kro
