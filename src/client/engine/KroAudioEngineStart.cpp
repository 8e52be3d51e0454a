/*
 * Brings up a call's audio engine through the wrapper that the manager gives out by call id.
 * InitAudioEngine takes a share of the wrapper and gives it back on failure. In between,
 * Initialize locks the engine, sets the options that go before Init(), calls Init() and then
 * restores the stored settings. It also sets m_pAudioEngine, which the later steps use without a
 * check, so none of them may run before it.
 */
#include "engine/KroAudioEngineStart.h"

#include <new>

#include "engine/KroLibraryState.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubChannelManager.h"
#include "platform/audio/ZubDevices.h"

namespace kro {

std::shared_ptr<CZubAudioEngineWrapper> CKroAudioEngineStart::InitAudioEngine() {
    KRO_ENTRY("kro::CKroMediaEngine::InitAudioEngine", 1720,
              KRO_PAIR(g_bEnableGlobalAudioDeviceEnum) << m_call << m_owner);
    auto pWrapper = CZubAudioEngineWrapperManager::CreateInstance(m_call.uCallId);
    if (!pWrapper) {
        KRO_ERROR("CKroMediaEngine::InitAudioEngine() Failed to create audio engine wrapper!" << m_owner);
        return nullptr;
    }
    // Kept after a failure, the share would hand the next attempt this wrapper, which claims to be initialised already.
    bool bInitialised = false;
    try {
        bInitialised = Initialize(*pWrapper);
    } catch (const std::bad_alloc&) {
        // The exception leaves the caller without a wrapper to give back, so the share has to go
        // before it is passed on.
        CZubAudioEngineWrapperManager::ReleaseInstance(m_call.uCallId);
        throw;
    }
    if (!bInitialised) {
        CZubAudioEngineWrapperManager::ReleaseInstance(m_call.uCallId);
        return nullptr;
    }
    KRO_INFO("CKroMediaEngine::InitAudioEngine, end" << m_owner);
    return pWrapper;
}

bool CKroAudioEngineStart::Initialize(CZubAudioEngineWrapper& wrapper) {
    constexpr int32_t kInitialisedByThisCall = 0;
    // Starts at a value other than kInitialisedByThisCall, so the settings are restored only if
    // the wrapper really writes 0.
    int32_t iState = -1;
    wrapper.Initialize(m_settings.bEnableHDAudio ? kZubHDSampleRate : kZubWidebandSampleRate, false,
                       m_settings.bStartFlag, g_bEnableGlobalAudioDeviceEnum, &iState);
    // The wrapper gives a weak reference. Locking it keeps the engine alive for the steps below,
    // and as a member until this object goes.
    m_pAudioEngine = wrapper.GetAudioEngineInstance().lock();
    if (!m_pAudioEngine) {
        KRO_WARNING("CKroMediaEngine::InitAudioEngine() audio engine has been deleted!" << m_owner);
        return false;
    }
    SetStartOptions();
    if (const KroResult result = m_pAudioEngine->Init(); result != ZUB_OK) {
        KRO_ERROR("CKroMediaEngine::InitAudioEngine, Init audio engine fail, result = " << result << m_owner);
        // Done while the engine is still locked, before InitAudioEngine gives the share back.
        m_pAudioEngine->Uninit();
        return false;
    }
    // A second media engine of the call leaves the first one's settings alone.
    if (iState == kInitialisedByThisCall) {
        RestoreDAGC();
        RestoreOptions();
    }
    return true;
}

void CKroAudioEngineStart::SetStartOptions() {
    m_pAudioEngine->SetStartOption(KroAudioSettings::kStartOption);
    m_pAudioEngine->SetIOSVPIOEnable(m_settings.bEnableIOSVPIO);
    // The device interface can be absent; then only the engine itself is told.
    if (const auto pDevices = DeviceManagerInterface::GetInterfaceV11(m_pAudioEngine)) {
        pDevices->SetIOSVPIOEnable(m_settings.bEnableIOSVPIO);
    }
    // Options travel as an address and a size, so the size has to match the type of the setting.
    SetAudioEngineOption(ZubProcessOption_DisableIOSSessionControl, &m_settings.bDisableIOSAudioSessionCtrl,
                         sizeof(bool));
    // This type is chosen only while bEnableIOSVPIO is off. A failure is logged and the start goes
    // on.
    if (m_settings.bEnableQHAEC && !m_settings.bEnableIOSVPIO) {
        KRO_INFO("CKroMediaEngine::InitAudioEngine Set default BrennAEC in IOS" << m_owner);
        if (const KroResult result = SetDefaultECType(); result != ZUB_OK) {
            KRO_WARNING("CKroMediaEngine::InitAudioEngine, Set AEC type fail, result = " << result << "." << m_owner);
        }
    }
    m_pAudioEngine->EnableReserveDelayForRTX(m_settings.iReserveDelayForRTX);
    m_pAudioEngine->SetStartValue1(KroAudioSettings::kStartValue);
    m_pAudioEngine->SetStartValue2(KroAudioSettings::kStartValue);
}

KroResult CKroAudioEngineStart::SetDefaultECType() {
    constexpr ZubECType eType = ZubECType_Brenn;
    // The engine says which of two ways it takes the type: as a plain option or through the
    // channel manager.
    if (!m_pAudioEngine->UseChannelManagerECType()) {
        return SetAudioEngineOption(ZubProcessOption_ECType, &eType, sizeof(eType));
    }
    const auto pChannels = AudioChannelManagerInterface::GetChannelManagerInterfaceV11(m_pAudioEngine);
    // Without the channel interface nothing is set, and ZUB_OK keeps the caller from logging a
    // warning.
    return pChannels ? pChannels->SetECType(eType, true) : ZUB_OK;
}

void CKroAudioEngineStart::RestoreDAGC() {
    for (const auto& [iType, bWanted] : m_settings.playbackDAGC) {
        // Preset to the opposite of the wanted value, so a query that writes nothing still leads
        // to the set call. With bWanted true, bCurrent stays false, differs, and the status is
        // set; if the engine reports true, the call is skipped.
        bool bCurrent = !bWanted;
        m_pAudioEngine->GetSpeakerDAGCStatus(&bCurrent, iType);
        if (bCurrent != bWanted) {
            m_pAudioEngine->SetSpeakerDAGCStatus(bWanted, iType);
        }
        KRO_INFO("CKroMediaEngine::InitAudioEngine SetSpeakerDAGCStatus status = " << bWanted << ", type = " << iType
                                                                                   << m_owner);
    }
    for (const auto& [iType, bWanted] : m_settings.captureDAGC) {
        // The same preset as for playback, here with the digital kind of gain control.
        bool bCurrent = !bWanted;
        m_pAudioEngine->GetAGCStatus(&bCurrent, ZubAGCKind_Digital, iType);
        if (bCurrent != bWanted) {
            m_pAudioEngine->SetAGCStatus(bWanted, ZubAGCKind_Digital, iType);
        }
        KRO_INFO("CKroMediaEngine::InitAudioEngine SetMicDAGCStatus status = " << bWanted << ", type = " << iType
                                                                               << m_owner);
    }
}

// Writes the settings without reading the engine's present ones, unlike RestoreDAGC. It runs after
// Init(), and only for the call that initialised the wrapper.
void CKroAudioEngineStart::RestoreOptions() {
    KRO_ENTRY("kro::CKroMediaEngine::RestoreOptions", 1823, m_call << m_owner);
    IZubAudioEngine& audio = *m_pAudioEngine;
    audio.SetPlaybackCNGFlag(m_settings.bEnablePlaybackCNG);
    audio.SetBypassPlaybackNR(m_settings.bBypassPlaybackNR);
    audio.EnableStereoTSM(m_settings.bEnableStereoTSM);
    if (m_settings.iStaticPerfLevel >= KroAudioSettings::kNoStaticPerfLevel) {
        audio.SetStaticPerfLevel(m_settings.iStaticPerfLevel);
    }
    audio.SetEnableRxCallBNR(m_settings.bEnableRxCallBNR);
    audio.SetPlaybackCapabilityBNR(m_settings.bPlaybackCapabilityBNR);
    audio.SetPlaybackCapabilityBWE(m_settings.bPlaybackCapabilityBWE);
    audio.SetEnableRxSpeechEnhancements(m_settings.bEnableRxSpeechEnhancements);
    audio.SetAdaptiveBandwidthConfig(&m_settings.adaptiveBandwidth);
    audio.EnableIntelSSTDriverSupport(m_settings.bEnableIntelSSTDriver);
    audio.EnableFeature(m_settings.bEnableFeature);
    audio.SetEnableStereoContentAudio(m_settings.bEnableStereoContentAudio);
    audio.EnableAutoAudioDucking(&m_settings.bEnableAutoAudioDucking);
    // These options share one form, a bool passed by address with its size.
    for (const auto& [iOption, bValue] : m_settings.engineOptions) {
        audio.SetOption(iOption, &bValue, sizeof(bValue));
    }
}

}  // namespace kro
