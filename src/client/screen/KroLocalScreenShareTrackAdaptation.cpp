// Applies what the content-type detection and the performance control decide.
#include "platform/util/YqSystem.h"
#include "screen/KroLocalScreenShareTrack.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

/// The bits of the capture event ContentDetection that the encoder is told of.
constexpr uint32_t kDetectionEventBits = 0x3;

}  // namespace

KroResult CKroLocalScreenShareTrackNew::OnNotifyVideoContentType(int32_t eType, uint64_t uDetectTimeMs,
                                                                 uint32_t eMethod) {
    if (!m_bEnableAutoContentTypeDetect) {
        return KRO_S_OK;
    }
    const eKroContentType eReported =
        eType == tolan::DetectedContent_Video ? KroContentType_Video : KroContentType_Text;
    if (m_bEnableAutoContentMiddleState) {
        OnVideoContentTypeChanged(eReported);
    } else {
        _VideoContentTypeChangedNoMiddleState(eReported, uDetectTimeMs, eMethod);
    }
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::OnNotifyContentDetectionCommit() {
    m_content.CommitDelay();
    return KRO_S_OK;
}

void CKroLocalScreenShareTrackNew::OnVideoContentTypeChanged(eKroContentType eType) {
    const auto transition = m_content.Report(eType);
    if (!transition) {
        return;
    }
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::OnVideoContentTypeChanged m_shareAutoDetectionState = "
                  << transition->eState << " formerState = " << transition->eFormerState
                  << " formerType = " << transition->eFormerReport << " currentType = " << eType);
    _switchCapturerPolicy();
    const bool bVideo = transition->eState == CKroContentTypeState::Detection_Video;
    _UpdateKroContentType(bVideo ? KroContentType_Video : KroContentType_Text, false);
    if (transition->eState != CKroContentTypeState::Detection_Text) {
        _UpdateShareOverVideoPipeline(bVideo);
    }
    m_content.MarkDecision();
}

void CKroLocalScreenShareTrackNew::_VideoContentTypeChangedNoMiddleState(eKroContentType eType, uint64_t uDetectTimeMs,
                                                                         uint32_t eMethod) {
    if (m_content.Type() == eType) {
        return;
    }
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::OnVideoContentTypeChanged eKroContentType = " << eType);
    _UpdateKroContentType(eType, false);
    _switchCapturerPolicy();
    _UpdateShareOverVideoPipeline(eType == KroContentType_Video);
    SendBlock(tolan::DAX_SOURCE_TYPE, GetSourceType());
    _UpdateMaxFrameSizeFpsToCapture();
    m_content.MarkDecision();
    if (const auto longest = m_content.RecordDelay(eType, uDetectTimeMs, eMethod)) {
        KRO_INFO_THIS(
            "CKroLocalScreenShareTrackNew::_VideoContentTypeChangedNoMiddleState m_uShareContentDetected2ApplyDelayMax = "
            << *longest << " m_eShareContentDetectedMethod = " << eMethod);
    }
}

void CKroLocalScreenShareTrackNew::_UpdateKroContentType(eKroContentType eType, bool bApplyToEncoder) {
    const eKroContentType eOld = m_content.ExchangeType(eType);
    if (eOld == eType) {
        return;
    }
    KRO_SHARE_CHECKPOINT("CKroLocalScreenShareTrackNew::_UpdateKroContentType old=" << eOld << ",new=" << eType);
    TellEngine(&Engine::SetShareContentType, eType);
    ReportContentType(eType);
    if (bApplyToEncoder) {
        SetChannelParam({tolan::DAX_CONTENT_TYPE, eType});
    }
}

void CKroLocalScreenShareTrackNew::ReportContentType(eKroContentType eType) {
    OnCaptureEvent(this, KroScreenCaptureEvent_ContentType, eType, nullptr);
}

void CKroLocalScreenShareTrackNew::_switchCapturerPolicy() {
    constexpr eKroScreenCaptureMode kMode = KroScreenCaptureMode_Legacy;
    if (ZubGetOSVersion() < WIN_OS_FirstWithModernCapture && m_eKroScreenCaptureMode.exchange(kMode) != kMode) {
        KRO_INFO_THIS("CKroLocalScreenShareTrackNew::_switchCapturerPolicy m_eKroScreenCaptureMode = " << kMode);
        TellEngine(&Engine::SetCaptureMode, kMode);
    }
}

void CKroLocalScreenShareTrackNew::_UpdateKroContentTypePreferred(eKroContentType eType) {
    if (!m_bEnableAutoContentTypeDetect) {
        KRO_INFO_THIS(
            "CKroLocalScreenShareTrackNew::_UpdateKroContentTypePreferred, m_bEnableAutoContentTypeDetect = 0, ignoring eKroContentType = "
            << eType);
        return;
    }
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::_UpdateKroContentTypePreferred = " << eType);
    SetChannelParam({tolan::DAX_PREFERRED_CONTENT_TYPE, eType});
}

void CKroLocalScreenShareTrackNew::_UpdateCaptureContentAutoDetectionStatus(uint32_t& uField, uint32_t uValue) {
    const std::lock_guard lock(m_contentDetectionMutex);
    uField = uValue;
    if (!m_bEnableAutoContentTypeDetect) {
        return;
    }
    KRO_INFO_THIS("_UpdateCaptureContentAutoDetectionStatus status = " << m_uCaptureStatus
                                                                       << " uiEvent = " << m_uContentDetectionEvent);
    const bool bPaused = m_uCaptureStatus == KroExternalCapturerStatus_Paused;
    if (!bPaused && (m_uContentDetectionEvent & kDetectionEventBits) != 0) {
        SendBlock(tolan::DAX_CAPTURE_CONTENT_DETECTION_STATUS, uint32_t{1});
    } else {
        SetChannelParam({tolan::DAX_CAPTURE_CONTENT_DETECTION_STATUS, !bPaused});
    }
}

KroResult CKroLocalScreenShareTrackNew::SetOwnFlag(KroTrackOption eOption, bool bValue) {
    return SetOption(eOption, &bValue, sizeof(bValue));
}

/// Nothing, and a warning, unless a screen is shared and there is something to decide.
std::optional<ShareLoad> CKroLocalScreenShareTrackNew::ScreenLoad(const char* pMethod, bool bAsked) const {
    const RefPtr<Engine> pEngine = ScreenEngine();
    if (!pEngine || !bAsked) {
        KRO_WARNING_THIS(kShareDpcTag << pMethod << " isBScreenCap = " << _IsScreenCapture()
                                      << " m_pScreenCapturer = " << m_pScreenCapturer.Load().Get());
        return std::nullopt;
    }
    ShareLoad load{.eContentType = m_content.Type(),
                   .uCaptureFps = pEngine->GetCaptureFps(),
                   .bEnable1080P = m_bEnable1080P,
                   .bEnableAV1 = m_bEnableAV1,
                   .bDisableAV1Encode = m_bDisableAV1Encode,
                   .nFPS = m_nFPS,
                   .nFPSMax = m_nFPSMax};
    pEngine->GetCaptureMaxFrameSize(&load.uCaptureWidth, &load.uCaptureHeight);
    return load;
}

std::optional<ShareLoad> CKroLocalScreenShareTrackNew::SettledScreenLoad(const char* pMethod) const {
    const auto uNow = static_cast<uint64_t>(YqNowMs());
    if (!m_content.IsSettled(uNow)) {
        KRO_INFO_THIS(kShareDpcTag << pMethod << " false: now = " << uNow << " m_contentChangePoint = "
                                   << m_content.ChangePoint() << " m_shareAutoDetectionState = " << m_content.State());
        return std::nullopt;
    }
    return ScreenLoad(pMethod);
}

KroResult CKroLocalScreenShareTrackNew::OnNewShareDpcStatus(uint32_t uStatus, uint64_t dpcTimePoint) {
    if (!m_content.IsSettled(dpcTimePoint)) {
        KRO_INFO_THIS(kShareDpcTag << "OnNewShareDpcStatus invalid: m_shareAutoDetectionState = " << m_content.State()
                                   << " dpcTimePoint = " << dpcTimePoint
                                   << " m_contentChangePoint = " << m_content.ChangePoint());
        return KRO_S_FALSE;
    }
    std::optional<ShareLoad> load = ScreenLoad("OnNewShareDpcStatus", uStatus != 0);
    if (!load) {
        return KRO_S_FALSE;
    }
    KroScreenCaptureStatistics statistics{};
    TellEngine(&Engine::GetCaptureStatistics, &statistics);
    load->fMeasuredFps = statistics.fFrameRate;
    load->bCaptureBusy = statistics.bCaptureBusy != 0;

    using Outcome = CKroSharePerformanceControl::Outcome;
    const Outcome eOutcome = m_performance.Step(
        uStatus, *load, [this] { return SetOwnFlag(KroTrackOption_DisableAV1Encode, true) == KRO_S_OK; });
    if (eOutcome == Outcome::VideoStep) {
        SetChannelParam({tolan::DAX_VIDEO_DYNAMIC_PERF, m_performance.VideoLevel()});
    }
    if (eOutcome == Outcome::VideoStep || eOutcome == Outcome::TextStep) {
        _UpdateMaxFrameSizeFpsToCapture();
    }
    return eOutcome == Outcome::Refused ? KRO_S_FALSE : KRO_S_OK;
}

bool CKroLocalScreenShareTrackNew::_GetNewShareDpcCanDown() const {
    const std::optional<ShareLoad> load = SettledScreenLoad("_GetNewShareDpcCanDown");
    return load && m_performance.CanDown(*load);
}

bool CKroLocalScreenShareTrackNew::_GetNewShareDpcCanUp() const {
    std::optional<ShareLoad> load = SettledScreenLoad("_GetNewShareDpcCanUp");
    if (!load) {
        return false;
    }
    load->fpsSpc = ReadWord(tolan::DAX_SHARE_SPC_FPS);
    load->ecLevel = ReadWord(tolan::DAX_VIDEO_DYNAMIC_PERF);
    return m_performance.CanUp(*load);
}

}  // namespace kro
