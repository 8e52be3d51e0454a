// The camera track's options for its camera, its processing stage and its renders.
#include <algorithm>
#include <string_view>

#include "track/KroTrackOptionTable.h"
#include "video_send/KroLocalVideoTrack.h"

namespace kro {
namespace {

using Self = CKroLocalVideoTrack;

/// A row's flag: its accepted value, a byte or a 32-bit number, is logged.
constexpr uint32_t kLogged = 1 << 8;

/// The processing strategy that also concerns the encoder.
constexpr uint32_t kStrategyLanczosTune = 8;

constexpr uint32_t kFocusPointSize = 2 * sizeof(float);
constexpr uint32_t kCustomExposureSize = 16;

/// For an option that needs a value, but of no particular size.
template <typename Handler>
constexpr auto AnySize(Handler handler) {
    return Bytes(0, handler, SizeRule::kMinimum);
}

}  // namespace

KroResult CKroLocalVideoTrack::SetCameraOption(tolan::CapEngineOption eOption, const void* pValue, uint32_t uSize) {
    const auto pCamera = CaptureInstance();
    return pCamera ? pCamera->SetOption(eOption, pValue, uSize) : KRO_S_OK;
}

template <tolan::CapEngineOption eOption>
void CKroLocalVideoTrack::ToCamera(void* pValue, uint32_t uSize) {
    SetCameraOption(eOption, pValue, uSize);
}

template <tolan::CapEngineOption eOption>
void CKroLocalVideoTrack::FromCamera(void* pValue, uint32_t uSize) {
    if (const auto pCamera = CaptureInstance()) {
        pCamera->GetCaptureEngineOption(eOption, pValue, uSize);
    }
}

template <auto pField, tolan::CapEngineOption eOption>
void CKroLocalVideoTrack::StoreCameraFlag(bool bOn) {
    this->*pField = bOn;
    SetCameraOption(eOption, &bOn, sizeof(bOn));
}

KroResult CKroLocalVideoTrack::SetCVO(bool bOn) {
    const KroResult cameraResult = SetCameraOption(tolan::DAX_CAPENGINE_OPTION_ENABLE_CVO, &bOn, sizeof(bOn));
    const KroResult result = CKroEncodingVideoTrack::SetOption(KroTrackOption_EnableCVO, &bOn, sizeof(bOn));
    return result != KRO_S_OK ? result : cameraResult;
}

void CKroLocalVideoTrack::SetMirror(bool bOn) {
    StoreCameraFlag<&Self::m_bEnableSelfPreviewHorizontalMirror, tolan::DAX_CAPENGINE_OPTION_SELF_PREVIEW_MIRROR>(bOn);
    SetPreviewHorizontalMirror(nullptr);
}

KroResult CKroLocalVideoTrack::SetCid(void* pValue, uint32_t uSize) {
    const KroResult result = CKroEncodingVideoTrack::SetOption(KroTrackOption_Cid, pValue, uSize);
    if (const auto pCamera = CaptureInstance(); pCamera && result == KRO_S_OK) {
        pCamera->SetCallId(m_uCallId);
    }
    return result;
}

KroResult CKroLocalVideoTrack::SetImmersiveShare(uint32_t uOn) {
    const KroResult result = CKroEncodingVideoTrack::SetOption(KroTrackOption_SetImmersiveShareEn, &uOn, sizeof(uOn));
    SetRenderOptionForImmersiveShare(nullptr);
    return result;
}

void CKroLocalVideoTrack::SetAV1EncoderSpeed(int32_t iSpeed) {
    if (m_iAV1EncoderSpeed.exchange(iSpeed) != iSpeed) {
        SetChannelParam(BlockSetting(tolan::DAX_AV1_ENCODER_SPEED, iSpeed));
    }
}

KroResult CKroLocalVideoTrack::SetProcessingStrategy(KroVideoStrategyItem item) {
    const TrackOperation operation = Operation("SetOption", "KroTrackOption_VideoProcessingStrategy");
    if (item.Id == kStrategyLanczosTune) {
        if (!SourceChannel()) {
            KRO_INFO_THIS(operation << " for EnableLanczosTune does not succeed, no VideoSourceChannel");
        }
        SetChannelParam({tolan::DAX_ENABLE_LANCZOS_TUNE, item.value, nullptr, sizeof(item.value)});
    }
    KRO_INFO_THIS(operation << ", Id=" << item.Id << ", value=" << item.value);
    return SetProcessingOption(tolan::DAX_PROCESSING_OPTION_STRATEGY, item);
}

void CKroLocalVideoTrack::SetProcessingSwitch7(void* pValue, uint32_t) {
    const bool bOn = ReadValue<bool>(pValue);
    m_bVideoProcessingSwitch7 = bOn;
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_SWITCH7, bOn);
    const bool bProcessed = true;
    SetCameraOption(tolan::DAX_CAPENGINE_OPTION_PROCESSED_OUTPUT, &bProcessed, sizeof(bProcessed));
}

void CKroLocalVideoTrack::SetProcessingSwitch8(void* pValue, uint32_t) {
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_SWITCH8, pValue, sizeof(bool));
}

KroResult CKroLocalVideoTrack::SetHostDefinedProcessing(void* pValue, uint32_t uSize) {
    return SetProcessingOption(tolan::DAX_PROCESSING_OPTION_HOST_DEFINED, pValue, uSize);
}

OptionTable<CKroLocalVideoTrack> CKroLocalVideoTrack::SetRows() {
    using namespace tolan;
    static constexpr auto kIgnoredFlag = Exactly<uint8_t>([](Self&, uint8_t) {});
    static constexpr auto kIgnored = Unchecked([](Self&, void*, uint32_t) {});
    static constexpr OptionRow<Self> kRows[] = {
        // The camera. What is not stored here does not outlast the track's hold on it.
        {KRO_OPTION(KroTrackOption_VideoFrameTimestampAdjustment),
         Exactly<bool>(Method<&Self::StoreCameraFlag<&Self::m_bVideoFrameTimestampAdjustment,
                                                     DAX_CAPENGINE_OPTION_TIMESTAMP_ADJUSTMENT>>),
         kLogged},
        {KRO_OPTION(KroTrackOption_EnableUpdateCapParam),
         Exactly<bool>(
             Method<&Self::StoreCameraFlag<&Self::m_bEnableUpdateCapParam, DAX_CAPENGINE_OPTION_UPDATE_CAP_PARAM>>),
         kLogged},
        {KRO_OPTION(KroTrackOption_EnableSelfPreviewHorizontalMirror), Exactly<bool>(Method<&Self::SetMirror>),
         kLogged},
        {KRO_OPTION(KroTrackOption_EnableCVO), Exactly<bool>(Method<&Self::SetCVO>)},
        {KRO_OPTION(KroTrackOption_Cid), Unchecked(Method<&Self::SetCid>)},
        {KRO_OPTION(KroTrackOption_ForceEnableDataCallback), Stores<&Self::m_bForceEnableDataCallback>(), kLogged},
        {KRO_OPTION(KroTrackOption_VideoZoomFactor),
         Bytes(sizeof(float), Method<&Self::ToCamera<DAX_CAPENGINE_OPTION_ZOOM_FACTOR>>)},
        {KRO_OPTION(KroTrackOption_VideoFocusPoint),
         Bytes(kFocusPointSize, Method<&Self::ToCamera<DAX_CAPENGINE_OPTION_FOCUS_POINT>>)},
        {KRO_OPTION(KroTrackOption_VideoFlashMode),
         Bytes(sizeof(uint32_t), Method<&Self::ToCamera<DAX_CAPENGINE_OPTION_FLASH_MODE>>), kLogged},
        {KRO_OPTION(KroTrackOption_VideoTorchMode),
         Bytes(sizeof(uint32_t), Method<&Self::ToCamera<DAX_CAPENGINE_OPTION_TORCH_MODE>>), kLogged},
        {KRO_OPTION(KroTrackOption_VideoCustomeExposureDurationISO),
         Bytes(kCustomExposureSize, Method<&Self::ToCamera<DAX_CAPENGINE_OPTION_CUSTOM_EXPOSURE>>)},
        {KRO_OPTION(KroTrackOption_VideoAutoExposureTargetBias),
         Bytes(sizeof(float), Method<&Self::ToCamera<DAX_CAPENGINE_OPTION_AUTO_EXPOSURE_BIAS>>)},
        {KRO_OPTION(KroTrackOption_EnableUIOrientation),
         Bytes(sizeof(bool), Method<&Self::ToCamera<DAX_CAPENGINE_OPTION_ENABLE_UI_ORIENTATION>>), kLogged},
        {KRO_OPTION(KroTrackOption_UIOrientation),
         Bytes(sizeof(uint32_t), Method<&Self::ToCamera<DAX_CAPENGINE_OPTION_UI_ORIENTATION>>), kLogged},
        {KRO_OPTION(KroTrackOption_DeviceMotion),
         Bytes(sizeof(uint32_t), Method<&Self::ToCamera<DAX_CAPENGINE_OPTION_DEVICE_MOTION>>), kLogged},

        // The processing stage.
        {KRO_OPTION(KroTrackOption_EnableLipDetect), Exactly<bool>([](Self& self, bool bOn) {
             self.m_bEnableLipDetect = bOn;
             self.SetProcessingOption(DAX_PROCESSING_OPTION_LIP_DETECT, bOn);
         }),
         kLogged},
        {KRO_OPTION(KroTrackOption_EnableCscUseExternalVp), Exactly<bool>([](Self& self, bool bOn) {
             self.m_bEnableCscUseExternalVp = bOn;
             return self.SetProcessingOption(DAX_PROCESSING_OPTION_CSC_USE_EXTERNAL_VP, bOn);
         }),
         kLogged},
        {KRO_OPTION(KroTrackOption_VideoBoostingMode), Exactly<uint32_t>([](Self& self, uint32_t eMode) {
             self.SetProcessingOption(DAX_PROCESSING_OPTION_BOOSTING_MODE, eMode);
             self.m_eVideoBoostingMode = eMode;
         }),
         kLogged},
        {KRO_OPTION(KroTrackOption_VideoRotation), Exactly<uint32_t>([](Self& self, uint32_t uRotation) {
             self.SetProcessingOption(DAX_PROCESSING_OPTION_ROTATION, uRotation);
         }),
         kLogged},
        {KRO_OPTION(KroTrackOption_VideoProcessingStrategy),
         Exactly<KroVideoStrategyItem>(Method<&Self::SetProcessingStrategy>)},
        {KRO_OPTION(KroTrackOption_VideoProcessingSwitch7), AnySize(Method<&Self::SetProcessingSwitch7>)},
        {KRO_OPTION(KroTrackOption_VideoProcessingSwitch8), AnySize(Method<&Self::SetProcessingSwitch8>)},
        {KRO_OPTION(KroTrackOption_VideoProcessingOption24), AnySize(Method<&Self::SetHostDefinedProcessing>)},

        // The encoder and the renders.
        {KRO_OPTION(KroTrackOption_AV1_ENCODER_SPEED), Exactly<int32_t>(Method<&Self::SetAV1EncoderSpeed>), kLogged},
        {KRO_OPTION(KroTrackOption_SetImmersiveShareEn), Exactly<uint32_t>(Method<&Self::SetImmersiveShare>)},

        // Accepted without effect.
        {KRO_OPTION(KroTrackOption_CircularRender), Exactly<uint8_t>([](Self& self, uint8_t bOn) {
             KRO_INFO("CKroLocalVideoTrack::SetOption(KroTrackOption_CircularRender), enable circular render = "
                      << bOn << self.TraceThis());
         })},
        {KRO_OPTION(KroTrackOption_RoundRectRender), Exactly<KroRoundRectPara>([](Self& self, KroRoundRectPara shape) {
             KRO_INFO("CKroLocalVideoTrack::SetOption(KroTrackOption_RoundRectRender) = "
                      << shape.enable << ", radius = " << shape.radius << self.TraceThis());
         })},
        {KRO_OPTION(KroTrackOption_BlurringRender), kIgnoredFlag, kLogged},
        {KRO_OPTION(KroTrackOption_EllipseRender), kIgnoredFlag, kLogged},
        {KRO_OPTION(KroTrackOption_Reserved38), kIgnored},
        {KRO_OPTION(KroTrackOption_Reserved39), kIgnored},
        {KRO_OPTION(KroTrackOption_Reserved185), kIgnored},
    };
    return kRows;
}

KroResult CKroLocalVideoTrack::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    const auto* pRow = FindOption(SetRows(), eOption);
    if (!pRow) {
        return CKroEncodingVideoTrack::SetOption(eOption, pValue, uSize);
    }
    if ((pRow->uFlags & kLogged) && pValue && uSize == pRow->handler.rule.uSize) {
        KRO_INFO_THIS(Operation("SetOption", pRow->pName)
                      << " = " << (uSize == sizeof(bool) ? ReadValue<uint8_t>(pValue) : ReadValue<int32_t>(pValue)));
    }
    const OptionLog log{"CKroLocalVideoTrack::SetOption", this, kRefuseWithRequiredSize};
    return pRow->Apply(*this, pValue, uSize, [&](const OptionFault& fault) { log.Refuse(fault, pValue); });
}

template <tolan::ProcessingOption eParam>
void CKroLocalVideoTrack::ReadPortraitText(void* pValue, uint32_t uSize) {
    constexpr const char* pLabel = eParam == tolan::DAX_PROCESSING_OPTION_VBG_MODEL_VERSION
                                       ? "(KroTrackOption_VBG_MODEL_VERSION), modelVersion = "
                                       : "(DAX_PROCESSING_OPTION_VBG_FRAMEWORK_TYPE), vbgFrameworkType = ";
    if (const auto pFilter = m_portrait.Filter(); pFilter && pFilter->GetParam(eParam, pValue, uSize) == KRO_S_OK) {
        const auto* pText = static_cast<const char*>(pValue);
        KRO_INFO_THIS("CKroLocalVideoTrack::GetOption"
                      << pLabel << std::string_view(pText, std::find(pText, pText + uSize, '\0')));
    }
}

KroResult CKroLocalVideoTrack::GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using namespace tolan;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_GetCaptureFormat),
         Yields<KroVideoRawFormat>([](Self& self) { return self.m_StartedCaptureFormat.Load(); })},
        {KRO_OPTION(KroTrackOption_VideoZoomFactor),
         Bytes(sizeof(float), Method<&Self::FromCamera<DAX_CAPENGINE_OPTION_ZOOM_FACTOR>>)},
        {KRO_OPTION(KroTrackOption_VideoFlashMode),
         Bytes(sizeof(uint32_t), Method<&Self::FromCamera<DAX_CAPENGINE_OPTION_FLASH_MODE>>)},
        {KRO_OPTION(KroTrackOption_VideoTorchMode),
         Bytes(sizeof(uint32_t), Method<&Self::FromCamera<DAX_CAPENGINE_OPTION_TORCH_MODE>>)},
        {KRO_OPTION(KroTrackOption_VideoExposureDuration),
         Bytes(sizeof(KroCameraExposureDuration), Method<&Self::FromCamera<DAX_CAPENGINE_OPTION_EXPOSURE_DURATION>>)},
        {KRO_OPTION(KroTrackOption_VideoExposureTargetBias),
         Bytes(sizeof(KroCameraValueRange), Method<&Self::FromCamera<DAX_CAPENGINE_OPTION_EXPOSURE_TARGET_BIAS>>)},
        {KRO_OPTION(KroTrackOption_VideoExposureISO),
         Bytes(sizeof(KroCameraValueRange), Method<&Self::FromCamera<DAX_CAPENGINE_OPTION_EXPOSURE_ISO>>)},
        {KRO_OPTION(KroTrackOption_VideoBoostingMode), Loads<&Self::m_eVideoBoostingMode>()},
        {KRO_OPTION(KroTrackOption_VideoRotation), Fills<uint32_t>([](Self& self, uint32_t& uRotation) {
             self.m_pVideoProcessor.Load()->GetOption(DAX_PROCESSING_OPTION_ROTATION, &uRotation, sizeof(uRotation));
         })},
        {KRO_OPTION(KroTrackOption_VBG_MODEL_VERSION),
         AnySize(Method<&Self::ReadPortraitText<DAX_PROCESSING_OPTION_VBG_MODEL_VERSION>>)},
        {KRO_OPTION(KroTrackOption_VBG_FRAMEWORK_TYPE),
         AnySize(Method<&Self::ReadPortraitText<DAX_PROCESSING_OPTION_VBG_FRAMEWORK_TYPE>>)},
    };
    const OptionLog log{"CKroLocalVideoTrack::GetOption", this, kRefuseWithRequiredSize};
    const auto result = ApplyTrackOption(kRows, *this, log, eOption, pValue, uSize);
    return result ? *result : CKroEncodingVideoTrack::GetOption(eOption, pValue, uSize);
}

}  // namespace kro
