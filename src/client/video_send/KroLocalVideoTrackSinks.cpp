// What the camera, the processing stage and the filters report to the camera track, on the video engine's threads.
// An observer may release the track for good, so no member is read after the observers have been called.
#include "camera/KroCaptureFormats.h"
#include "core/KroVideoSamplePackage.h"
#include "platform/util/YqThread.h"
#include "video_send/KroLocalVideoTrack.h"

namespace kro {
namespace {

using CaptureObserver = IKroMediaCaptureObserver;

// OnStarted and OnHWEncoderError check this before PostAction and answer KRO_E_FAIL when thread 0
// does not exist. The missing thread is reported here as an assertion.
bool HasMainThread() {
    if (!GetThread(0)) {
        ReportAssertion("KroLocalVideoTrackImp", 0, "pMain != NULL");
        return false;
    }
    return true;
}

}  // namespace

// A soft start result that comes while the retry is armed is kept from the observers, and the
// retry is posted instead. If no retry is due, the observers hear lResult as it came, and the
// engine gets back what NotifyObservers returned.
KroResult CKroLocalVideoTrack::OnStarted(tolan::IDaxVideoCapDevice* pCapDevice, KroResult lResult) {
    KRO_INFO_THIS("CKroLocalVideoTrack::OnStarted, begin, pCapDevice = " << pCapDevice << ", lResult = " << lResult);
    if (IsSoftStartResult(lResult) && m_bCaptureRetryArmed) {
        if (!HasMainThread()) {
            return KRO_E_FAIL;
        }
        // If posting fails, control falls through, so that the observers learn the start result
        // instead of waiting for a retry that will not come.
        if (PostAction(&CKroLocalVideoTrack::onCaptureStartRetryCallback) == KRO_S_OK) {
            return KRO_S_OK;
        }
    }
    const KroResult result =
        NotifyObservers<CaptureObserver>([&](auto& observer) { observer.OnCaptureStarted(this, lResult); });
    KRO_INFO_THIS("CKroLocalVideoTrack::OnStarted, end, result = " << result);
    return result;
}

// Second half of the retry begun in OnStarted. It asks for the capture instance itself, since
// things may have changed before the posted action runs.
void CKroLocalVideoTrack::onCaptureStartRetryCallback() {
    // A Stop that came first has given the camera back, and armed the retry for the next start.
    if (CaptureInstance()) {
        // Disarmed before the camera is changed: a soft result of the new attempt then goes to the
        // observers, where an armed flag would post yet another retry.
        m_bCaptureRetryArmed = false;
        ChangeCameraUnderLock(m_pCapDevice.Load().Get());
    }
}

// The reaction is posted, so the option is not changed inside the engine's own callback. The
// result of the post goes to the log, and the engine gets KRO_S_OK either way.
KroResult CKroLocalVideoTrack::OnHWEncoderError(void* pSource) {
    KRO_WARNING_THIS("CKroLocalVideoTrack::OnHWEncoderError begin" << pSource);
    if (!HasMainThread()) {
        return KRO_E_FAIL;
    }
    const KroResult result = PostAction(&CKroLocalVideoTrack::onHWEncoderErrorCallback);
    KRO_WARNING_THIS("CKroLocalVideoTrack::OnHWEncoderError end kroResult" << result);
    return KRO_S_OK;
}

void CKroLocalVideoTrack::onHWEncoderErrorCallback() {
    KRO_INFO("CKroLocalVIdeoTrack onHWEncoderErrorCallback " << this);
    // The option is read through a pointer and a size, so the value is a one-byte integer and its
    // size travels with it.
    uint8_t bOff = 0;
    SetOption(KroTrackOption_EnableHardwareVideoCapencoder, &bOff, sizeof(bOff));
}

KroResult CKroLocalVideoTrack::OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) {
    KRO_INFO_THIS("CKroLocalVideoTrack::OnCaptureResolutionChanged begin, uWidth=" << uWidth << KRO_PAIR(uHeight));
    NotifyObservers<CaptureObserver>(
        [&](auto& observer) { observer.OnCaptureResolutionChanged(this, uWidth, uHeight); });
    KRO_INFO_THIS("CKroLocalVideoTrack::OnCaptureResolutionChanged end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::OnCaptureFPSChanged(uint32_t uFPS) {
    KRO_INFO_THIS("CKroLocalVideoTrack::OnCaptureFPSChanged begin, uFPS = " << uFPS);
    NotifyObservers<CaptureObserver>([&](auto& observer) { observer.OnCaptureFPSChanged(this, uFPS); });
    KRO_INFO_THIS("CKroLocalVideoTrack::OnCaptureFPSChanged end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::OnCaptureVideoTypeChanged(int32_t eVideoType) {
    KRO_INFO_THIS("CKroLocalVideoTrack::OnCaptureVideoTypeChanged begin, eVideoType = " << eVideoType);
    // The engine reports what it decodes a compressed camera to; hosts want to know what the camera delivers.
    const bool bDecoded = eVideoType == int32_t{KroI420} && m_StartedCaptureFormat.Load().eRawType == KroMJPG;
    // A camera started as KroMJPG whose engine type is KroI420 is reported as KroMJPG. Started in
    // another format, KroI420 passes unchanged, as does every other type.
    const int32_t eReported = bDecoded ? int32_t{KroMJPG} : eVideoType;
    NotifyObservers<CaptureObserver>([&](auto& observer) { observer.OnCaptureVideoTypeChanged(this, eReported); });
    KRO_INFO_THIS("CKroLocalVideoTrack::OnCaptureVideoTypeChanged end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::OnCaptureStartTime(uint32_t captureStartTime) {
    KRO_INFO_THIS("CKroLocalVideoTrack::OnCaptureStartTime begin, captureStartTime = " << captureStartTime);
    NotifyObservers<CaptureObserver>([&](auto& observer) { observer.OnCaptureStartTime(captureStartTime); });
    KRO_INFO_THIS("CKroLocalVideoTrack::OnCaptureStartTime end");
    return KRO_S_OK;
}

// Shared body of the four camera events below, which differ in the log name and in the observer
// method given as pReport. The device is logged but not passed on: observers get the track as the
// source.
KroResult CKroLocalVideoTrack::ReportCameraEvent(
    const char* pMethod, const void* pCapDevice,
    KroResult (IKroMediaCaptureObserver::*pReport)(IKroMediaEventNotifier*)) {
    // Built before the observers are called, so that the end line can use it without asking the
    // track again.
    const TrackOperation operation = Operation(pMethod);
    KRO_WARNING_THIS(operation << ", pCapDevice: " << pCapDevice);
    NotifyObservers<CaptureObserver>([&](auto& observer) { (observer.*pReport)(this); });
    KRO_WARNING_THIS(operation << " end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::OnCameraRuntimeDie(tolan::IDaxVideoCapDevice* pCapDevice) {
    return ReportCameraEvent("OnCameraRuntimeDie", pCapDevice, &IKroMediaCaptureObserver::OnCameraRuntimeDie);
}

KroResult CKroLocalVideoTrack::OnCameraNoAuth(tolan::IDaxVideoCapDevice* pCapDevice) {
    return ReportCameraEvent("OnCameraNoAuth", pCapDevice, &IKroMediaCaptureObserver::OnCameraNoAuth);
}

KroResult CKroLocalVideoTrack::OnCameraErrorEvicted(tolan::IDaxVideoCapDevice* pCapDevice) {
    return ReportCameraEvent("OnCameraErrorEvicted", pCapDevice, &IKroMediaCaptureObserver::OnCameraErrorEvicted);
}

KroResult CKroLocalVideoTrack::OnCameraResume(tolan::IDaxVideoCapDevice* pCapDevice) {
    return ReportCameraEvent("OnCameraResume", pCapDevice, &IKroMediaCaptureObserver::OnCameraResume);
}

KroResult CKroLocalVideoTrack::OnNotifyGLRenderError(void* pSource) {
    KRO_WARNING_THIS("CKroLocalVideoTrack::OnNotifyGLRenderError begin" << pSource);
    // This goes to the render thread observers, a different interface from the capture observers
    // that hear the camera events.
    NotifyObservers<IKroRenderThreadObserver>([&](auto& observer) { observer.OnGLRenderError(this); });
    KRO_WARNING_THIS("CKroLocalVideoTrack::OnNotifyGLRenderError end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::OnCameraProperty(const KroCameraProperty* pProperty) {
    NotifyObservers<CaptureObserver>([&](auto& observer) { observer.OnCameraProperty(pProperty); });
    // The property is read again after the observers have run, so the caller must pass a non-null
    // pointer that stays valid for the whole call.
    KRO_WARNING_THIS("CKroLocalVideoTrack::OnCameraProperty, property=" << pProperty->iProperty
                                                                        << " value=" << pProperty->iValue);
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::OnCapturePhotoOutput(tolan::IDaxVideoSample* pPhoto) {
    NotifyObservers<CaptureObserver>([&](IKroMediaCaptureObserver& observer) {
        // Each observer gets a package of its own around the same sample. If a package can't be
        // made, that observer is passed over. The local reference goes when the lambda ends, so an
        // observer that keeps the package needs its own.
        if (const auto pPackage = MakeRef<CKroVideoSamplePackage>()) {
            pPackage->AttachPackage(pPhoto);
            observer.OnCapturePhotoOutput(pPackage.Get());
        }
    });
    return KRO_S_OK;
}

// Gate for results that matter while the track is live. In any other state no observer is called
// and the engine gets KRO_S_FALSE. The state is checked once, before the first observer, and not
// between observers.
template <typename F>
KroResult CKroLocalVideoTrack::NotifyWhileLive(const char* pMethod, F notify) {
    if (m_eState != KroTrackState_Live) {
        return KRO_S_FALSE;
    }
    const TrackOperation operation = Operation(pMethod);
    NotifyObservers<IKroLocalVideoTrackObserver>(notify);
    KRO_INFO_THIS(operation << " end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::OnProcessingOutputChanged(const KroProcessingOutputInfo* pInfo) {
    return NotifyWhileLive("OnProcessingOutputChanged",
                           [&](auto& observer) { observer.OnProcessingOutputChanged(pInfo); });
}

KroResult CKroLocalVideoTrack::OnGestureDetectionResult(int32_t iGestureIndex) {
    // Logged before the state is checked, so a begin without an end in the log points to a result
    // dropped because the track was not live.
    KRO_INFO_THIS("CKroLocalVideoTrack::OnGestureDetectionResult begin, gesture index = " << iGestureIndex);
    return NotifyWhileLive("OnGestureDetectionResult",
                           [&](auto& observer) { observer.OnGestureDetectionResult(iGestureIndex); });
}

KroResult CKroLocalVideoTrack::OnBrbResult(bool bAway) {
    KRO_INFO_THIS("CKroLocalVideoTrack::OnBrbResult begin, brb state = " << bAway);
    return NotifyWhileLive("OnBrbResult", [&](auto& observer) { observer.OnBrbResult(bAway); });
}

KroResult CKroLocalVideoTrack::OnNotifySourceFlag(bool bFlag) {
    // The flag is inverted on its way to the stage: true switches the denoise option off, false
    // switches it on.
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_DENOISE, !bFlag);
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::DisableDenoise(bool bDisable) {
    // Here the value is not inverted, because the parameter itself means disabling. It goes to the
    // channel, while OnNotifySourceFlag sets an option of the processing stage.
    SetChannelParam({tolan::DAX_DISABLE_DENOISE, bDisable});
    KRO_INFO_THIS("CKroLocalVideoTrack::DisableDenoise, bDisable = " << bDisable);
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::OnNotifyProcessingValue(uint32_t uValue) {
    SetChannelParam(BlockSetting(tolan::DAX_PROCESSING_VALUE, uValue));
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::OnEffectParamChange(uint32_t, void* pParam, uint32_t) {
    return pParam ? KRO_S_OK : NullArgument("CKroLocalVideoTrack::OnEffectParamChange", "pParam");
}

}  // namespace kro
