// The engine's life and that of its audio environment.
#include "engine/KroMediaEngine.h"

#include "audio_send/KroLocalAudioSharingTrack.h"
#include "audio_send/KroLocalAudioTrackImp.h"
#include "engine/KroAudioEngineStart.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubDevices.h"

namespace kro {

CKroMediaEngine::CKroMediaEngine(bool bSharedEngine, uint32_t callId)
    : KroConfigHelper(callId), m_callId(callId), m_audioPaths(callId, ThisTag{this}) {
    KRO_ENGINE_ENTRY("CKroMediaEngine", 67);
    KRO_INFO_THIS("CKroMediaEngine::CKroMediaEngine, end, m_bSharedEngine=" << bSharedEngine
                                                                            << ", m_callId=" << m_callId);
}

CKroMediaEngine::~CKroMediaEngine() {
    KRO_ENGINE_ENTRY("~CKroMediaEngine", 130);
    Uninit();
}

KroResult CKroMediaEngine::Uninit() {
    KRO_INFO_THIS("CKroMediaEngine::Uninit");
    return UninitAudioEnvironment();
}

bool CKroMediaEngine::IsAudioEngineCreated() {
    return m_audioPaths.IsOpen();
}

KroResult CKroMediaEngine::SetRemoteVideoType(uint32_t uType) {
    m_eRemoteVideoType = uType;
    return KRO_S_OK;
}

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

KroResult CKroMediaEngine::SetIOSSessionControlDisable(bool bEnable) {
    return StoreStartFlag("SetIOSSessionControlDisable m_bDisableIOSAudioSessionCtrl=",
                          m_audioSettings.bDisableIOSAudioSessionCtrl, bEnable);
}

KroResult CKroMediaEngine::SetQHAECEnable(bool bEnable) {
    return StoreStartFlag("SetQHAECEnable m_bEnableQHAEC=", m_audioSettings.bEnableQHAEC, bEnable);
}

KroResult CKroMediaEngine::EnsureAudioEnvironment() {
    return m_audioPaths.IsOpen() ? KRO_S_OK : InitAudioEnvironment();
}

KroResult CKroMediaEngine::BeginAudioCall(const void* pArgument, KroResult ifNull) {
    const KroResult result = EnsureAudioEnvironment();
    return result == KRO_S_OK && !pArgument ? ifNull : result;
}

KroResult CKroMediaEngine::InitAudioEnvironment() {
    KRO_ENGINE_ENTRY("InitAudioEnvironment", 1849);
    m_audioPaths.Open(CKroAudioEngineStart(m_audioSettings, TraceCall(), ThisTag{this}).InitAudioEngine());
    if (!m_audioPaths.IsOpen()) {
        KRO_ERROR_THIS("CKroMediaEngine::InitAudioEnvironment() Failed to create audio engine wrapper!");
        return KRO_E_INVALIDPOINTER;
    }
    const auto pAudioEngine = AudioEngine().lock();
    if (!pAudioEngine) {
        KRO_WARNING_THIS("CKroMediaEngine::InitAudioEnvironment() audio engine has been deleted!");
        return KRO_E_INVALIDPOINTER;
    }
    PrepareAudioDevices(pAudioEngine);
    // Another media engine of the call may have chosen the rate.
    m_audioSettings.bEnableHDAudio = pAudioEngine->GetSampleRate() == kZubHDSampleRate;
    return KRO_S_OK;
}

void CKroMediaEngine::PrepareAudioDevices(const std::shared_ptr<IZubAudioEngine>& pAudioEngine) {
    if (!pAudioEngine->IsDeviceEnumeratorDisabled()) {
        if (const KroResult result = pAudioEngine->GetDeviceEnumerator(m_pAudioDeviceEnumerator.Receive());
            result != ZUB_OK) {
            KRO_WARNING_THIS("CKroMediaEngine::InitAudioEnvironment, Get audio device enumerator fail, result = "
                             << result << ", pAudioDeviceEnumerator = " << m_pAudioDeviceEnumerator);
        }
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
    ReleaseLocalAudioTracks();
    m_remoteAudioTracks.Clear();
    m_pAudioDeviceEnumerator.Reset();
    m_audioPaths.Close();
    return KRO_S_OK;
}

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
