// The sub-options of KroTrackOption_SetShareOption.
#include "core/KroOptionTable.h"
#include "screen/KroAsModule.h"
#include "screen/KroLocalScreenShareTrack.h"
#include "screen/KroScreenTrace.h"

namespace kro {

KroResult CKroLocalScreenShareTrackNew::SetShareOption(const KroShareTrackOptionData& record) {
    if (!ShareConfigValueCheck(record.eOption, record.pData, record.uSize)) {
        return KRO_E_INVALIDARG;
    }
    const KroResult result = _HandleKroShareTrackOptionData(record);
    if (result != KRO_S_OK || (record.eOption & kKroShareConfigTrackOnly) != 0) {
        return result;
    }
    // Neither answer counts: a module that is missing now, or has no capturer, gets the value at the next Start.
    CKroAsModule::ShareConfig(record.eOption, record.pData, record.uSize);
    if (const RefPtr<Engine> pEngine = m_pScreenCapturer.Load(); pEngine && m_eState == KroTrackState_Live) {
        pEngine->SetShareOption(record.eOption, record.pData, record.uSize);
    } else if ((record.eOption & kKroShareConfigTransient) == 0) {
        m_selection.Lock()->pendingShareConfigs.emplace_back(record.eOption, record.pData, record.uSize);
    }
    return KRO_S_OK;
}

/// The record's value has the size of its sub-option.
KroResult CKroLocalScreenShareTrackNew::_HandleKroShareTrackOptionData(const KroShareTrackOptionData& record) {
    const auto take = [&]<typename T>(const char* pName, std::atomic<T>& field) {
        field = ReadValue<T>(record.pData);
        KRO_INFO_THIS(Own(pName) << ",value=" << field.load());
    };
    switch (record.eOption) {
        case SHARE_CONFIG_SET_CAPTURE_MAX_FS:
            take("SHARE_CONFIG_SET_CAPTURE_MAX_FS", m_nCaptureMaxFs);
            SendLimit(tolan::DAX_CAPTURE_MAX_FS, m_nCaptureMaxFs);
            _UpdateMaxFrameSizeFpsToCapture();
            break;
        case SHARE_CONFIG_SET_NORMAL_SHARE_CAPTURE_MAX_FPS:
            take("SHARE_CONFIG_SET_NORMAL_SHARE_CAPTURE_MAX_FPS", m_nNormalShareCaptureMaxFps);
            _UpdateMaxFrameSizeFpsToCapture();
            break;
        case SHARE_CONFIG_SET_MAX_SHARING_VIDEO_QUALITY:
            if (ReadValue<uint32_t>(record.pData) >= std::size(kMaxCaptureSizes)) {
                return KRO_E_INVALIDARG;
            }
            take("SHARE_CONFIG_SET_MAX_SHARING_VIDEO_QUALITY", m_eMaxSharingVideoQuality);
            ApplyMaxSharingVideoQuality();
            break;
        case SHARE_CONFIG_ENABLE_ADJUST_RESOLUTION_BY_UPLINK:
            take("SHARE_CONFIG_ENABLE_ADJUST_RESOLUTION_BY_UPLINK", m_bAdjustResolutionByUplink);
            SetChannelParam({tolan::DAX_ADJUST_RESOLUTION_BY_UPLINK, m_bAdjustResolutionByUplink});
            break;
        case SHARE_CONFIG_ENABLEAUTOCONTENTMIDDLESTATE:
            take("SHARE_CONFIG_ENABLEAUTOCONTENTMIDDLESTATE", m_bEnableAutoContentMiddleState);
            break;
        case SHARE_CONFIG_SET_MAX_RESOLUTION:
            SetMaxResolution(ReadValue<uint32_t>(record.pData));
            break;
        case SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER:
            return SwitchToModuleCapturer(ReadValue<uint8_t>(record.pData));
    }
    return KRO_S_OK;
}

void CKroLocalScreenShareTrackNew::SetMaxResolution(uint32_t uResolution) {
    if (m_uMaxResolution.exchange(uResolution) != uResolution) {
        SendBlock(tolan::DAX_MAX_RESOLUTION, uResolution);
        _UpdateMaxFrameSizeFpsToCapture();
    }
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::SHARE_CONFIG_SET_MAX_RESOLUTION,uResolution=" << uResolution);
}

KroResult CKroLocalScreenShareTrackNew::SwitchToModuleCapturer(uint8_t bSwitch) {
    constexpr TrackOperation kSwitch = Own("_HandleKroShareTrackOptionData SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER");
    if (const KroTrackState eState = m_eState; bSwitch == 0 || eState != KroTrackState_Ready) {
        KRO_INFO_THIS(kSwitch << ",Can't switch, bSwitch=" << bSwitch << ",TrackState=" << eState);
    } else if (!m_bExternalCapturer.exchange(false)) {
        KRO_INFO_THIS(kSwitch << ", need not switch!");
    } else if (const KroResult result = _CreateScreenCapturer(); result != KRO_S_OK) {
        KRO_SHARE_ERROR(kSwitch << ", create screen capturer fail, result = " << result);
        return FailTrack(KRO_E_FAIL);
    }
    return KRO_S_OK;
}

}  // namespace kro
