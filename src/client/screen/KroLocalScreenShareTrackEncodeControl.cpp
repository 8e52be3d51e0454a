// Keeps the capture and the encoder agreed on size and rate. In a normal share the encoder is told the source and
// answers with what it requires; in a share over the video pipeline the capture follows what it encodes.
#include <algorithm>

#include "core/KroOptionTable.h"
#include "core/KroSaturate.h"
#include "platform/util/YqSystem.h"
#include "screen/KroLocalScreenShareTrack.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

constexpr uint32_t kDebugCaptureDownsample = 5;

/// Stores a value above 0, and answers whether that is a change.
bool StorePositive(std::atomic<int32_t>& field, int32_t iValue) {
    return iValue > 0 && field.exchange(iValue) != iValue;
}

}  // namespace

uint32_t CKroLocalScreenShareTrackNew::ReadWord(tolan::ChannelParam eParam) const {
    uint32_t uWord = 0;
    ReadBlock(eParam, uWord);
    return uWord;
}

void CKroLocalScreenShareTrackNew::SendSourceInfo(FrameSize size, int32_t iFps) const {
    SendBlock(tolan::DAX_SOURCE_INFO, tolan::SourceInfo{GetSourceType(), static_cast<uint32_t>(size.iWidth),
                                                        static_cast<uint32_t>(size.iHeight), static_cast<float>(iFps)});
}

void CKroLocalScreenShareTrackNew::SendLimit(tolan::ChannelParam eParam, int32_t iLimit) const {
    if (iLimit > 0) {
        SendBlock(eParam, iLimit);
    }
}

KroResult CKroLocalScreenShareTrackNew::ApplySourceCodecParams() {
    SendBlock(tolan::DAX_SOURCE_TYPE, GetSourceType());
    SetChannelParam({tolan::DAX_SCREEN_CODEC_MODE, m_eScreenCodecMode});
    if (const uint32_t uLayers = m_nTemporalLayerNum; uLayers != 0) {
        SendBlock(tolan::DAX_TEMPORAL_LAYER_NUM, uLayers);
    }
    return KRO_S_OK;
}

void CKroLocalScreenShareTrackNew::OnSourceSize(uint32_t uWidth, uint32_t uHeight) {
    _UpdateEncodeControlSourceInfo(static_cast<int32_t>(uWidth), static_cast<int32_t>(uHeight), kUnchanged);
}

void CKroLocalScreenShareTrackNew::_UpdateEncodeControlSourceInfo(int32_t iWidth, int32_t iHeight, int32_t iFpsMax) {
    bool bChanged = StorePositive(m_nSourceHeight, iHeight);
    bChanged |= StorePositive(m_nSourceWidth, iWidth);
    bChanged |= StorePositive(m_nFPSMax, iFpsMax);
    const FrameSize source{m_nSourceWidth, m_nSourceHeight};
    if (source.IsEmpty()) {
        WarnOfUnknownSource("_UpdateEncodeControlSourceInfo");
    } else if (bChanged && SourceChannel()) {
        SendBlock(tolan::DAX_LANDSCAPE_FORCE, m_bLandscapeForce.load());
        SendLimit(tolan::DAX_CAPTURE_DOWNSAMPLE_MIN_HEIGHT, m_nCaptureDownSampleMinHeight);
        SendLimit(tolan::DAX_CAPTURE_DOWNSAMPLE_MAX_HEIGHT, m_nCaptureDownSampleMaxHeight);
        SendLimit(tolan::DAX_CAPTURE_MAX_FS, m_nCaptureMaxFs);
        SendSourceInfo(source, m_nFPSMax);
        _UpdateMaxFrameSizeFpsToCapture();
    }
}

void CKroLocalScreenShareTrackNew::WarnOfUnknownSource(const char* pMethod) const {
    KRO_WARNING_THIS(pMethod << " m_nSourceHeight=" << m_nSourceHeight.load()
                             << ",m_nSourceWidth=" << m_nSourceWidth.load() << ",m_nFPSMax=" << m_nFPSMax.load());
}

void CKroLocalScreenShareTrackNew::_UpdateMaxFrameSizeFpsToCapture(bool bUpdateSize) {
    if (m_bShareOverVideoPipeline) {
        FollowEncodeDimensions(bUpdateSize);
    } else if (FrameSize{m_nSourceWidth, m_nSourceHeight}.IsEmpty()) {
        WarnOfUnknownSource("_UpdateMaxFrameSizeFpsToCapture");
    } else {
        FollowEncodeControl(bUpdateSize);
    }
}

void CKroLocalScreenShareTrackNew::FollowEncodeDimensions(bool bUpdateSize) {
    const FrameSize size = m_encodeMaxSize.Load();
    if (bUpdateSize && !size.IsEmpty() && _IsScreenCapture() && !_IsCaptureDownsampleDisabled()) {
        TellEngine(&Engine::SetCaptureMaxFrameSize, size.iWidth, size.iHeight);
    }
    const int32_t iFps = m_performance.CapVideoFps(CapFps(m_nFPSMax, ReadWord(tolan::DAX_SHARE_SPC_FPS)));
    TellEngine(&Engine::SetCaptureFps, _ClampNormalShareFps(iFps));
}

void CKroLocalScreenShareTrackNew::FollowEncodeControl(bool bUpdateSize) {
    tolan::SourceInfo required{GetSourceType()};
    if (ReadBlock(tolan::DAX_SOURCE_INFO, required) != KRO_S_OK) {
        return;
    }
    const FrameSize size{static_cast<int32_t>(required.uWidth), static_cast<int32_t>(required.uHeight)};
    if (bUpdateSize) {
        m_requiredCaptureSize.Store(size);
    }
    m_nFPS = std::min(m_nFPSMax.load(), SaturatingCast<int32_t>(required.fFrameRate));

    const RefPtr<Engine> pEngine = ScreenEngine();
    if (!pEngine) {
        return;
    }
    if (bUpdateSize && !_IsCaptureDownsampleDisabled()) {
        KRO_DETAIL_THIS(
            "CKroLocalScreenShareTrackNew::_UpdateMaxFrameSizeFpsToCapture CaptureSize>>EncodeControl Require,w="
            << size.iWidth << ",h=" << size.iHeight);
        pEngine->SetCaptureMaxFrameSize(size.iWidth, size.iHeight);
    }
    const int32_t iFps = CapFps(m_nFPS, ReadWord(tolan::DAX_SHARE_SPC_FPS));
    pEngine->SetCaptureFps(_ClampNormalShareFps(m_content.IsInMiddleState() ? iFps : m_performance.CapTextFps(iFps)));
}

int32_t CKroLocalScreenShareTrackNew::_ClampNormalShareFps(int32_t iFps) const {
    const bool bDetectedText =
        m_bEnableAutoContentTypeDetect && m_content.Type() == KroContentType_Text && !m_content.IsInMiddleState();
    return bDetectedText ? CapFps(iFps, m_nNormalShareCaptureMaxFps) : iFps;
}

bool CKroLocalScreenShareTrackNew::_IsCaptureDownsampleDisabled() const {
    const uint32_t uEnabled = CKroDebugConfig::GetValue(kDebugCaptureDownsample);
    return uEnabled == CKroDebugConfig::kUnset ? m_bDisableCaptureDownsample.load() : uEnabled == 0;
}

void CKroLocalScreenShareTrackNew::OnEncodeDimensionsChanged(FrameSize size) {
    if (m_bShareOverVideoPipeline && !size.IsEmpty() && m_encodeMaxSize.Exchange(size) != size) {
        KRO_INFO_THIS("KroLocalScreenShareTrackNew::OnEncodeDimensionsChanged,m_nEncodeMaxW="
                      << size.iWidth << ",m_nEncodeMaxH=" << size.iHeight);
        _UpdateMaxFrameSizeFpsToCapture();
    }
}

void CKroLocalScreenShareTrackNew::_UpdateShareOverVideoPipeline(bool bEnable) {
    if (m_bShareOverVideoPipeline.exchange(bEnable) == bEnable) {
        return;
    }
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::_UpdateShareOverVideoPipeline,old=" << !bEnable << ",new=" << bEnable);
    if (m_performance.SyncsTextToVideo()) {
        KRO_INFO_THIS(kShareDpcTag << "m_syncTextDpcToVideo m_bEnableAV1 = " << m_bEnableAV1.load());
        if (m_bEnableAV1 && SetOwnFlag(KroTrackOption_EnableAV1, false) != KRO_S_OK) {
            KRO_INFO_THIS(kShareDpcTag << "m_syncTextDpcToVideo disable AV1 fail !");
        }
        SetChannelParam({tolan::DAX_VIDEO_DYNAMIC_PERF, KroVideoQuality_360P});
    }
    ApplySourceCodecParams();
    _UpdateMaxFrameSizeFpsToCapture();
}

KroResult CKroLocalScreenShareTrackNew::OnSourceParameterChanged(uint32_t uChannelId, uint32_t eParamType,
                                                                 uintptr_t uValue) {
    const KroResult result = Base::OnSourceParameterChanged(uChannelId, eParamType, uValue);
    if (eParamType == tolan::DAX_SOURCE_CHANNEL_ENCODED_PARAMETER) {
        const KroVideoEncodeConfiguration config = m_stEncodeConfig.Load();
        OnEncodeDimensionsChanged({config.iMaxWidth, config.iMaxHeight});
        return result;
    }
    if (eParamType == tolan::DAX_SOURCE_CHANNEL_ENCODED_PIC_SIZE) {
        KRO_SHARE_INFO(Own("OnSourceParameterChanged", "DAX_SOURCE_CHANNEL_ENCODED_PIC_SIZE")
                       << ", w=" << m_uiMaxEncWidth_STAT.load() << ",h=" << m_uiMaxEncHeight_STAT.load());
    } else if (eParamType == tolan::DAX_SOURCE_CHANNEL_ENCODED_FPS) {
        KRO_DETAIL_THIS(Own("OnSourceParameterChanged", "DAX_SOURCE_CHANNEL_ENCODED_FPS")
                        << ", fps=" << m_uiMaxEncFramerate_STAT.load() << kScreenShareTag);
    }
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::OnCaptureParameterChanged(const KroVideoCapability* pWanted) {
    if (!pWanted) {
        return KRO_S_OK;
    }
    KRO_SHARE_INFO("CKroLocalScreenShareTrackNew::OnCaptureParameterChanged, begin, video_type = "
                   << pWanted->type << ", width = " << pWanted->width << ", height = " << pWanted->height
                   << ", min_fps = " << pWanted->min_fps << ", max_fps = " << pWanted->max_fps);
    auto height = pWanted->height;
    if (height != 0 &&
        SetOption(KroTrackOption_MaxScreenCaptureDownSampleMaxHeight, &height, sizeof(height)) != KRO_S_OK) {
        KRO_SHARE_INFO(
            "CKroLocalScreenShareTrack::OnCaptureParameterChanged, falied to set KroTrackOption_MaxScreenCaptureDownSampleMaxHeight");
    }
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::OnNotifyProcessingSwitch(uint8_t uValue) {
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_RGB_ENCODING, uValue);
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) {
    const KroResult result = Base::SendEvent(eEvent, pValue, uSize);
    const auto accepted = [&](const char* pEvent) {
        constexpr char kCall[] = "CKroLocalVideoTrackBase::SendEvent(eEvent,pValue,uSize)";
        return Checked(Own("SendEvent", pEvent), kCall, result) == KRO_S_OK;
    };
    if (eEvent == KroTrackEvent_UpLinkStat && accepted("KroTrackEvent_UpLinkStat")) {
        _UpdateMaxFrameSizeFpsToCapture();
    }
    // At a few pictures a second, the next one may be long in coming.
    if (eEvent == KroTrackEvent_ForceKeyFrame && accepted("KroTrackEvent_ForceKeyFrame") &&
        ReadValue<KroKeyFrameRequest>(pValue).bInstant != 0) {
        TellEngine(&Engine::RefreshCapture);
    }
    return result;
}

}  // namespace kro
