// The camera track's choice of camera and format, and the chain from the camera to the encoder.
#include <algorithm>
#include <vector>

#include "camera/KroCaptureFormats.h"
#include "core/KroOutPointer.h"
#include "video_send/KroLocalVideoTrack.h"

namespace kro {
namespace {

/// Unless this feature toggle is on, 4K is captured at kCapped4KFrameRate at most.
constexpr uint32_t kToggleUncapped4K = 186;
constexpr float kCapped4KFrameRate = 5.0F;

bool Is4K(const KroVideoRawFormat& format) {
    return std::max(format.iWidth, format.iHeight) >= 3840 && std::min(format.iWidth, format.iHeight) >= 2160;
}

int64_t Area(const KroVideoRawFormat& format) {
    return int64_t{format.iWidth} * format.iHeight;
}

/// The format for a capability: 30 frames per second where the range reaches beyond that, else as many as it allows.
KroVideoRawFormat FormatOf(const KroVideoCapability& capability) {
    constexpr float kUsualRate = 30.0F;
    const bool bHoldsUsual = capability.max_fps > kUsualRate && capability.min_fps <= kUsualRate;
    return {capability.type, static_cast<int32_t>(capability.width), static_cast<int32_t>(capability.height),
            bHoldsUsual ? kUsualRate : capability.max_fps};
}

tolan::VideoFormat ToCaptureOption(const KroVideoRawFormat& format) {
    return {format.eRawType, format.iWidth, format.iHeight, format.fFrameRate};
}

struct FormatText {
    const KroVideoRawFormat& format;
};

CYqTextFormator& operator<<(CYqTextFormator& line, FormatText text) {
    return line << ", iWidth=" << text.format.iWidth << ",iHeight=" << text.format.iHeight
                << ",fFrameRate=" << text.format.fFrameRate << ",eRawType=" << text.format.eRawType;
}

}  // namespace

RefPtr<CCaptureInstance> CKroLocalVideoTrack::CaptureInstance() {
    return CKroCameraAssistant::Instance().FindCaptureInstance(this);
}

RefPtr<CCaptureInstance> CKroLocalVideoTrack::AttachCamera() {
    return CKroCameraAssistant::Instance().AttachCaptureInstance(this, m_pCapDevice.Load().Get());
}

void CKroLocalVideoTrack::DetachCamera() {
    if (const auto pCamera = CaptureInstance()) {
        CKroCameraAssistant::Instance().DetachCaptureInstance(pCamera.Get());
    }
}

KroResult CKroLocalVideoTrack::MissingCamera(const char* pMethod) const {
    return Missing(Operation(pMethod), "pCaptureSource");
}

KroResult CKroLocalVideoTrack::GetDefaultCamera() {
    RefPtr<IKroMediaDevice> pDevice;
    const KroResult result = CKroCameraAssistant::Instance().GetDefaultCamera(pDevice.Receive());
    if (KroFailed(result)) {
        KRO_ERROR_THIS("CKroLocalVideoTrack::GetDefaultCamera, Can't enumerate any camera devices, hr=" << result);
        return FailTrack(result);
    }
    if (!pDevice) {
        return FailTrack(Missing(Operation("GetDefaultCamera"), "m_pKroCapDevice"));
    }
    m_pCapDevice.Store(pDevice);
    return AttachCamera() ? KRO_S_OK : FailTrack(MissingCamera("GetDefaultCamera"));
}

KroResult CKroLocalVideoTrack::SetCaptureDevice(IKroMediaDevice* pDevice) {
    if (!pDevice) {
        return NullArgument("CKroLocalVideoTrack::SetCaptureDevice", "pDevice");
    }
    if (const auto lock = LockControlToStop()) {
        return ChangeCameraUnderLock(pDevice);
    }
    return PostAction(
        [pKept = RefPtr(pDevice)](CKroLocalVideoTrack& track) { track.ChangeCameraUnderLock(pKept.Get()); });
}

KroResult CKroLocalVideoTrack::ChangeCameraUnderLock(IKroMediaDevice* pDevice) {
    KRO_INFO_THIS("CKroLocalVideoTrack::SetCaptureDevice begin, new device = " << pDevice << ", old device = "
                                                                               << m_pCapDevice.Load());
    m_pCapDevice.Store(pDevice);
    const bool bLive = m_eState == KroTrackState_Live;
    {
        const CKroObserverManager::DropOtherEvents dropping(m_pObserverManager);
        if (const auto pOld = CaptureInstance(); pOld && bLive) {
            pOld->Stop();
        }
        DetachCamera();
    }

    if (!AttachCamera() && !bLive) {
        return MissingCamera("SetCaptureDevice");
    }
    if (const KroResult result = bLive ? StartCamera() : KRO_S_OK; result != KRO_S_OK) {
        KRO_WARNING_THIS("CKroLocalVideoTrack::SetCaptureDevice end, device open failed.");
        DetachCamera();
        OnStarted(nullptr, result);
        return result;
    }
    KRO_INFO_THIS("CKroLocalVideoTrack::SetCaptureDevice end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::GetCaptureDevice(IKroMediaDevice** ppDevice) {
    if (!ppDevice) {
        return NullArgument("CKroLocalVideoTrack::GetCaptureDevice", "ppDevice");
    }
    // An observer that asks must not wait for the lock. Its track has a camera, or it would not be reporting.
    if (!m_pCapDevice.Load()) {
        const std::lock_guard lock(m_pControl->mutex);
        if (const KroResult result = m_pCapDevice.Load() ? KRO_S_OK : GetDefaultCamera(); result != KRO_S_OK) {
            return Checked(Operation("GetCaptureDevice"), "GetDefaultCamera()", result);
        }
    }
    return HandOut(m_pCapDevice.Load(), ppDevice);
}

KroResult CKroLocalVideoTrack::CheckFormat(const char* pMethod, const char* pVerb, const KroVideoRawFormat& format) {
    const auto pCamera = CaptureInstance();
    if (!pCamera) {
        return MissingCamera(pMethod);
    }
    const KroResult result = pCamera->CheckCaptureFormat(format);
    if (result != KRO_S_OK) {
        KRO_ERROR_THIS(Operation(pMethod)
                       << "," << pVerb << " capture format fail because foramt is invalid" << FormatText{format});
    }
    return result;
}

KroResult CKroLocalVideoTrack::SetCaptureFormat(const KroVideoRawFormat* pFormat) {
    if (!pFormat) {
        return NullArgument("CKroLocalVideoTrack::SetCaptureFormat", "pFormat");
    }
    if (m_eState == KroTrackState_Live) {
        KRO_ERROR_THIS("CKroLocalVideoTrack::SetCaptureFormat, Not expected track state, m_eState: "
                       << m_eState << ", not expected: " << KroTrackState_Live);
        return KRO_E_FAIL;
    }
    const KroResult result = CheckFormat("SetCaptureFormat", "set", *pFormat);
    if (result == KRO_S_OK) {
        m_CaptureFormat.Store(*pFormat);
        KRO_INFO_THIS("CKroLocalVideoTrack::SetCaptureFormat" << FormatText{*pFormat});
    }
    return result;
}

KroResult CKroLocalVideoTrack::GetCaptureFormat(KroVideoRawFormat* pFormat) {
    const KroVideoRawFormat format = m_CaptureFormat.Load();
    const KroResult result = CheckFormat("GetCaptureFormat", "get", format);
    return result == KRO_S_OK ? WriteOut(pFormat, format) : result;
}

KroResult CKroLocalVideoTrack::GetCaptureDriverInfo(KroCameraDriverInfo* pInfo) {
    if (!pInfo) {
        return KRO_E_INVALIDARG;
    }
    const auto pCamera = CaptureInstance();
    return pCamera ? pCamera->GetDriverInfo(pInfo) : KRO_S_FALSE;
}

KroResult CKroLocalVideoTrack::TakePhoto() {
    const auto pCamera = CaptureInstance();
    if (!pCamera) {
        return MissingCamera("TakePhoto");
    }
    const KroResult result = pCamera->TakePhoto();
    if (result != KRO_S_OK) {
        KRO_ERROR_THIS("CKroLocalVideoTrack::TakePhoto failed");
    }
    return result;
}

KroResult CKroLocalVideoTrack::SearchDefaultCaptureFormat(KroVideoRawFormat& format) {
    const auto pCamera = CaptureInstance();
    if (!pCamera) {
        return MissingCamera("SearchDefaultCaptureFormat pCaptureSource");
    }
    std::vector<KroVideoCapability> capabilities;
    const KroResult result = pCamera->GetCameraCapabilities(capabilities);
    if (result == KRO_E_CAMERA_NO_AUTH || result == KRO_E_CAMERA_UNAVAILABLE) {
        return result;
    }
    if (capabilities.empty()) {
        return KRO_E_CAMERA_NO_CAPABILITY;
    }
    const TrackOperation search = Operation("SearchDefaultCaptureFormat");
    const auto pChannel = SourceChannel();
    if (!pChannel) {
        return MissingChannel(search);
    }
    const auto uCount = static_cast<uint32_t>(capabilities.size());
    if (pChannel->SetCaptureCameraCapability(uCount, capabilities.data()) != KRO_S_OK) {
        KRO_ERROR_THIS(search << ", source channel call SetCaptureCameraCapability fail");
        return KRO_E_FAIL;
    }
    KroVideoCapability choice{};
    if (pChannel->GetCaptureCapability(uCount, capabilities.data(), &choice) != KRO_S_OK) {
        KRO_ERROR_THIS(search << " fail. GetCaptureCapability error");
        return KRO_E_FAIL;
    }
    format = FormatOf(choice);
    // Hosts read the type in which the sensor delivers from this otherwise unused field.
    format.uTimestamp = static_cast<uint32_t>(std::max(pCamera->GetCameraRawType(), 0));
    return KRO_S_OK;
}

KroVideoRawFormat CKroLocalVideoTrack::ChooseCaptureFormat(CCaptureInstance& camera,
                                                           const KroVideoRawFormat& defaultFormat) {
    KroVideoRawFormat format = m_CaptureFormat.Load();
    if (camera.CheckCaptureFormat(format) != KRO_S_OK) {
        format = defaultFormat;
        KRO_INFO_THIS("CKroLocalVideoTrack::StartCamera, capture format is INVALID, so use default video format"
                      << FormatText{format});
    } else if (Area(format) > Area(defaultFormat)) {
        format = defaultFormat;
        KRO_INFO_THIS("CKroLocalVideoTrack::StartCamera, default video format is smaller than capture format, so update"
                      << FormatText{format});
    }
    if (m_bEnable4KP && Is4K(format) && !GetFeatureToggle(kToggleUncapped4K).ToBool()) {
        format.fFrameRate = std::min(format.fFrameRate, kCapped4KFrameRate);
    }
    return format;
}

KroResult CKroLocalVideoTrack::StartCamera() {
    KroVideoRawFormat defaultFormat{};
    if (const KroResult result = SearchDefaultCaptureFormat(defaultFormat); result != KRO_S_OK) {
        return FailTrack(Checked(Operation("Start"), "SearchDefaultCaptureFormat(defaultVideoFormat)", result));
    }
    const auto pCamera = CaptureInstance();
    if (!pCamera) {
        return MissingCamera("StartCamera");
    }
    const KroVideoRawFormat format = ChooseCaptureFormat(*pCamera, defaultFormat);
    KRO_INFO_THIS("CKroLocalVideoTrack::StartCamera" << FormatText{format});
    if (format.eRawType == KroVideoUnknown) {
        KRO_ERROR_THIS("CKroLocalVideoTrack::StartCamera, unknown video type" << FormatText{format});
        return KRO_E_CAMERA_NO_CAPABILITY;
    }
    m_StartedCaptureFormat.Store(format);
    ConfigureCamera(*pCamera, format);
    ConnectCamera(*pCamera, format);

    const KroResult result = pCamera->Start(!m_bAsyncStartCamera);
    if (result == KRO_S_OK || result == KRO_S_FALSE || IsSoftStartResult(result)) {
        return KRO_S_OK;
    }
    KRO_ERROR_THIS("CKroLocalVideoTrack::StartCamera, m_pVideoCapEngine start error"
                   << result << ", m_bAsyncStartCamera = " << m_bAsyncStartCamera);
    DetachCamera();
    return FailTrack(result);
}

void CKroLocalVideoTrack::ConfigureCamera(CCaptureInstance& camera, const KroVideoRawFormat& format) {
    const auto setFlag = [&](tolan::CapEngineOption eOption, bool bOn) {
        camera.SetOption(eOption, &bOn, sizeof(bOn));
    };
    const tolan::VideoFormat engineFormat = ToCaptureOption(format);
    camera.SetOption(tolan::DAX_CAPENGINE_OPTION_CAPTURE_FORMAT, &engineFormat, sizeof(engineFormat));
    setFlag(tolan::DAX_CAPENGINE_OPTION_TIMESTAMP_ADJUSTMENT, m_bVideoFrameTimestampAdjustment);
    setFlag(tolan::DAX_CAPENGINE_OPTION_UPDATE_CAP_PARAM, m_bEnableUpdateCapParam);
    setFlag(tolan::DAX_CAPENGINE_OPTION_SELF_PREVIEW_MIRROR, m_bEnableSelfPreviewHorizontalMirror);
    setFlag(tolan::DAX_CAPENGINE_OPTION_ENABLE_CVO, m_bEnableCVO);
    SetChannelParam({tolan::DAX_ENABLE_CVO, m_bEnableCVO});
    SetPreviewHorizontalMirror(nullptr);
    SetRenderOptionForImmersiveShare(nullptr);
    camera.SetCallId(m_uCallId);
    setFlag(tolan::DAX_CAPENGINE_OPTION_STABILIZATION, m_bVideoStabilization);
    setFlag(tolan::DAX_CAPENGINE_OPTION_PROCESSED_OUTPUT, true);
    SetChannelParam({tolan::DAX_FORCE_DATA_CALLBACK, m_bForceEnableDataCallback && m_bEnableHardwareAccelerator});
}

/// Only a track with a processing stage is ever handed out.
void CKroLocalVideoTrack::ConnectCamera(CCaptureInstance& camera, const KroVideoRawFormat& format) {
    const auto pProcessor = m_pVideoProcessor.Load();
    const tolan::ProcessingConfig config = ProcessingConfigFor(ToCaptureOption(format), KroI420);
    pProcessor->Configure(&config);
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_LANDSCAPE_FORCE, m_bLandscapeForce.load());
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_FACE_DETECT, m_bEnableFaceDetect.load());
    // The configured value is not kept, so every start switches this off.
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_ML_FACE_DETECT, false);
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_LIP_DETECT, m_bEnableLipDetect.load());
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_CAMERA_STARTED, nullptr, 0);
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_CSC_USE_EXTERNAL_VP, m_bEnableCscUseExternalVp.load());

    const auto pPortrait = m_portrait.Filter();
    if (pPortrait) {
        SetProcessingOption(tolan::DAX_PROCESSING_OPTION_PORTRAIT_FILTER, pPortrait.Get(), sizeof(void*));
    }
    camera.AppendVideoDeliverer(pProcessor.Get());
    if (pPortrait) {
        pPortrait->SetParam(tolan::DAX_PROCESSING_OPTION_VBG_CAMERA_STARTED, nullptr, 0);
    }
    if (m_bGestureFilterAdded) {
        SetProcessingOption(tolan::DAX_PROCESSING_OPTION_GESTURE_FILTER, m_pGestureFilter.Load().Get(), sizeof(void*));
        camera.AppendVideoDeliverer(pProcessor.Get());  // It is there already; the camera only logs that.
    }
    AddToOutput(pProcessor.Get(), SourceChannel().Get());
    appendAllRenders();
}

KroResult CKroLocalVideoTrack::OnCaptureParameterChanged(const KroVideoCapability* pWanted) {
    if (m_eState != KroTrackState_Live) {
        return KRO_S_OK;
    }
    const auto pCamera = CaptureInstance();
    if (!pCamera) {
        return KRO_E_FAIL;
    }
    KRO_INFO_THIS("CKroLocalVideoTrack::OnCaptureParameterChanged, w=" << pWanted->width << ",h=" << pWanted->height
                                                                       << ",fps=" << pWanted->min_fps << "~"
                                                                       << pWanted->max_fps);
    const tolan::VideoFormat format = ToCaptureOption(FormatOf(*pWanted));
    pCamera->SetOption(tolan::DAX_CAPENGINE_OPTION_CAPTURE_FORMAT, &format, sizeof(format));
    return KRO_S_OK;
}

}  // namespace kro
