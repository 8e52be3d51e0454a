#include "engine/KroAudioPaths.h"

#include <functional>

#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubChannelManager.h"

namespace kro {
namespace {

using Wrapper = CZubAudioEngineWrapper;

// Makes the call unless it has succeeded before.
template <typename... Call>
KroResult Once(std::atomic<bool>& bDone, Call&&... call) {
    const KroResult result = bDone ? ZUB_OK : std::invoke(call...);
    bDone = result == ZUB_OK;
    return result;
}

// Makes the call if there is something to stop. A stop that fails is not tried again.
template <typename... Call>
KroResult Stop(std::atomic<bool>& bStarted, Call&&... call) {
    return bStarted.exchange(false) ? std::invoke(call...) : ZUB_OK;
}

}  // namespace

void CKroAudioPaths::Open(std::shared_ptr<CZubAudioEngineWrapper> pWrapper) {
    const std::lock_guard lock(m_lock);
    m_pWrapper = std::move(pWrapper);
}

void CKroAudioPaths::Close() {
    if (!IsOpen()) {
        return;
    }
    {
        const std::lock_guard lock(m_lock);
        Stop(m_bAudioLocalTrackStarted, &Wrapper::StopSend, m_pWrapper, m_nAudioSendReserve);
        Stop(m_bAudioRemoteTrackStarted, &Wrapper::StopPlayback, m_pWrapper);
        Stop(m_bAudioSharingStarted, &Wrapper::StopSharing, m_pWrapper);
        m_pWrapper.reset();
    }
    // This waits for the audio engine's thread, which may be on its way into Report.
    CZubAudioEngineWrapperManager::ReleaseInstance(m_uCallId);
}

std::weak_ptr<IZubAudioEngine> CKroAudioPaths::AudioEngine() const {
    return m_pWrapper ? m_pWrapper->GetAudioEngineInstance() : std::weak_ptr<IZubAudioEngine>();
}

KroResult CKroAudioPaths::Report(KroAudioTrackStatus eStatus, uint32_t uSenderCallId, int32_t iValue) {
    const std::lock_guard lock(m_lock);
    if (!IsOpen()) {
        return KRO_E_FAIL;
    }
    return uSenderCallId == m_uCallId ? Dispatch(eStatus, iValue) : KRO_S_FALSE;
}

KroResult CKroAudioPaths::Dispatch(KroAudioTrackStatus eStatus, int32_t iValue) {
    switch (eStatus) {
        case KroAudioTrackStatus_StartSend:
            return Once(m_bAudioLocalTrackStarted, &CKroAudioPaths::StartSend, this, iValue);
        case KroAudioTrackStatus_StopSend:
            m_bIOSCaptureUnitDisposed = m_bCaptureSpecialInited = false;
            return Stop(m_bAudioLocalTrackStarted, &CKroAudioPaths::StopSend, this, iValue);
        case KroAudioTrackStatus_StartPlayback:
        case KroAudioTrackStatus_StartTonePlayback:
            return Once(m_bAudioRemoteTrackStarted, &Wrapper::StartPlayback, m_pWrapper);
        case KroAudioTrackStatus_StopPlayback:
            m_bIOSPlaybackUnitDisposed = m_bIOSCaptureUnitDisposed = false;  // The capture unit too, as hosts expect.
            [[fallthrough]];
        case KroAudioTrackStatus_StopTonePlayback:
            return Stop(m_bAudioRemoteTrackStarted, &Wrapper::StopPlayback, m_pWrapper);
        case KroAudioTrackStatus_StartSharing:
            return Once(m_bAudioSharingStarted, &CKroAudioPaths::StartSharing, this);
        case KroAudioTrackStatus_StopSharing:
            return Stop(m_bAudioSharingStarted, &Wrapper::StopSharing, m_pWrapper);
        case KroAudioTrackStatus_DisposeCaptureUnit:
            return Once(m_bIOSCaptureUnitDisposed, &Wrapper::DisposeIOSAudioUnit4Capture, m_pWrapper);
        case KroAudioTrackStatus_DisposePlaybackUnit:
            return Once(m_bIOSPlaybackUnitDisposed, &Wrapper::DisposeIOSAudioUnit4Playback, m_pWrapper);
        case KroAudioTrackStatus_SpecialInitCapture:
            return Once(m_bCaptureSpecialInited, &Wrapper::SpecialInit4Capture, m_pWrapper);
        case KroAudioTrackStatus_SpecialInitPlayback:
            return Once(m_bPlaybackSpecialInited, &Wrapper::SpecialInit4Playback, m_pWrapper);
        case KroAudioTrackStatus_ForceStartCaptureUnit:
        case KroAudioTrackStatus_ForceStopCaptureUnit:
            return m_pWrapper->ForceStartOrStopIOSAudioUnit4Capture(eStatus ==
                                                                    KroAudioTrackStatus_ForceStartCaptureUnit);
        case KroAudioTrackStatus_ForceStartPlaybackUnit:
        case KroAudioTrackStatus_ForceStopPlaybackUnit:
            return m_pWrapper->ForceStartOrStopIOSAudioUnit4Playback(eStatus ==
                                                                     KroAudioTrackStatus_ForceStartPlaybackUnit);
        case KroAudioTrackStatus_ProximityAnalogAGC:
            return SetProximityAnalogAGC(iValue != 0);
    }
    return ZUB_OK;
}

KroResult CKroAudioPaths::StartSend(int32_t iChannel) {
    m_nAudioSendReserve = iChannel;
    return m_pWrapper->StartSend(iChannel);
}

KroResult CKroAudioPaths::StopSend(int32_t iChannel) {
    m_nAudioSendReserve = kZubNoChannel;
    return m_pWrapper->StopSend(iChannel);
}

KroResult CKroAudioPaths::StartSharing() {
    if (const auto pAudioEngine = AudioEngine().lock()) {
        if (const auto pChannels = AudioChannelManagerInterface::GetChannelManagerInterfaceV11(pAudioEngine)) {
            pChannels->SetSharingScenario(kZubSharingScenarioContent);
        }
    }
    return m_pWrapper->StartSharing();
}

KroResult CKroAudioPaths::SetProximityAnalogAGC(bool bEnable) {
    if (const auto pAudioEngine = AudioEngine().lock()) {
        KRO_INFO("CKroMediaEngine::AudioTrackStatusChanged() Disable AAGC for proximity" << m_owner);
        pAudioEngine->SetAGCStatus(bEnable, ZubAGCKind_Analog, kZubDefaultAGCType);
    }
    return ZUB_OK;
}

}  // namespace kro
