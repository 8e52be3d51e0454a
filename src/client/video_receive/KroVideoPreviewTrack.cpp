/*
 * Shows a camera locally: pictures go from a capture engine through a cropper to the renders, and
 * camera events go to the capture observers. init picks the camera and creates the cropper, and
 * must succeed before Start. Each Start creates a new capture engine and Stop releases it, while
 * camera and cropper stay for the next start. m_eState lets a repeated Start or Stop return early,
 * and the presence of an engine decides whether a new render is attached at once.
 */
#include "video_receive/KroVideoPreviewTrack.h"

#include "camera/KroCameraFactories.h"
#include "camera/KroCameraLookup.h"
#include "camera/KroCaptureFormats.h"

namespace kro {

CKroVideoPreviewTrack::CKroVideoPreviewTrack() : CKroObject("IKroVideoPreviewTrack", KroTrackRole_Preview) {
    KRO_DETAIL_THIS("CKroVideoPreviewTrack::CKroVideoPreviewTrack begin");
    KRO_INFO_THIS("CKroVideoPreviewTrack::CKroVideoPreviewTrack end");
}

CKroVideoPreviewTrack::~CKroVideoPreviewTrack() {
    KRO_DETAIL_THIS("CKroVideoPreviewTrack::~CKroVideoPreviewTrack begin");
    // A running engine has this object as its sink, so it must be stopped and detached before the
    // members are destroyed.
    Uninit();
    KRO_INFO_THIS("CKroVideoPreviewTrack::~CKroVideoPreviewTrack end");
}

KroResult CKroVideoPreviewTrack::init(uint32_t uCallId) {
    m_uCallId = uCallId;
    KroConfigHelper::SetCallId(uCallId);
    const KroResult result = Prepare();
    // Every failure in Prepare ends in the error state. What Prepare had set up by then, such as
    // the observer groups, stays until Uninit.
    m_eState = result == KRO_S_OK ? KroTrackState_Ready : KroTrackState_Error;
    return result;
}

KroResult CKroVideoPreviewTrack::Prepare() {
    constexpr char kOperation[] = "CKroVideoPreviewTrack::init";
    if (!m_pObserverManager) {
        return NullPointer(kOperation, "m_pObserverManager");
    }
    AddObserverGroup<IKroMediaCaptureObserver>();
    AddObserverGroup<IKroRenderThreadObserver>();

    RefPtr<IKroMediaDeviceEnumerator> pCameras;
    if (CreateVideoCaptureEnumerator(pCameras.Receive()) != KRO_S_OK) {
        return NullPointer(kOperation, "pEnum");
    }
    if (const KroResult result = ChooseDefaultCamera(*pCameras, CameraFallback::First, m_pCapDevice);
        result != KRO_S_OK) {
        KRO_ERROR_THIS(kOperation << ", Can't enumerate any devices");
        return result;
    }
    // The camera is held in two forms: m_pCapDevice is what the enumerator chose, and
    // m_pDaxCapDevice is the video engine's device for it, which StartCapture needs.
    m_pDaxCapDevice = searchForDaxCaptureDevice(m_pCapDevice.Get());
    if (!m_pDaxCapDevice) {
        return NullPointer(kOperation, "m_pDaxCapDevice");
    }
    searchForDefaultCaptureSize();

    RefPtr<tolan::IDaxVideoProcessing> pCropper;
    // Success with a null pointer is treated as a failure too, so that no empty cropper is stored.
    if (tolan::TolanDaxCreateVideoProcessing(tolan::ProcessingKind_Camera, 0, pCropper.Receive(), false) != KRO_S_OK ||
        !pCropper) {
        KRO_ERROR_THIS(kOperation << " fail, create video cropper fail");
        return KRO_E_FAIL;
    }
    m_pVideoProcessor.Store(pCropper);
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::Start(bool) {
    // Only the live state stops a new attempt, so a start that failed can simply be repeated.
    // After Uninit the attempt is refused in StartCapture, because the device is gone.
    if (m_eState == KroTrackState_Live) {
        KRO_INFO_THIS("CKroVideoPreviewTrack::Start, already live");
        return KRO_S_OK;
    }
    const KroResult result = StartCapture();
    if (result != KRO_S_OK) {
        m_eState = KroTrackState_Error;
        return result;
    }
    KRO_INFO_THIS("CKroVideoPreviewTrack::Start end");
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::StartCapture() {
    constexpr char kOperation[] = "CKroVideoPreviewTrack::Start";
    if (!m_pDaxCapDevice) {
        return NullPointer(kOperation, "m_pDaxCapDevice");
    }
    // The same format creates the engine and configures the cropper, so the two agree on the
    // picture size.
    const tolan::VideoFormat format = ToEngineFormat(m_CaptureFormat);
    RefPtr<tolan::IDaxVideoCapEngine> pEngine;
    KroResult result = tolan::TolanDaxCreateVideoCapEngine(m_pDaxCapDevice.Get(), &format, nullptr, pEngine.Receive());
    if (result != KRO_S_OK) {
        KRO_ERROR_THIS(
            kOperation
            << ", tolan::TolanDaxCreateVideoCapEngine(m_pDaxCapDevice, &fmt, NULL, &m_pVideoCapEngine) return"
            << result);
        return result;
    }
    if (!pEngine) {
        return NullPointer(kOperation, "m_pVideoCapEngine");
    }
    KRO_INFO_THIS(kOperation << ", capture width=" << format.iWidth << ",height=" << format.iHeight
                             << ",frame_rate=" << format.fFrameRate);
    // The engine must be stored before the renders are appended: appendVideoRender attaches a
    // render only if it finds an engine here.
    m_pVideoCapEngine.Store(pEngine);
    const tolan::ProcessingConfig config = CropperConfig(format);
    // The cropper outlives the engine, so it is configured again at each start, in case the
    // capture format has changed since the last one.
    m_pVideoProcessor.Load()->Configure(&config);
    appendAllRenders();
    // The sink is set before the engine starts, so that a notification sent during Start reaches
    // this track.
    pEngine->SetSink(this);

    // Live already, so that an observer of the start can stop the track.
    m_eState = KroTrackState_Live;
    result = pEngine->Start(m_bAsyncStartCamera == 0);
    // KRO_S_FALSE counts as started as well. After any other result the engine is taken apart
    // again, and Start then replaces the live state with the error state.
    if (result != KRO_S_OK && result != KRO_S_FALSE) {
        KRO_ERROR_THIS(kOperation << ", Start capture engine fail" << result);
        ReleaseCaptureEngine(*pEngine);
        return KRO_E_FAIL;
    }
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::Stop() {
    // Only the ready state counts as stopped already. After a failed start there is no engine
    // either, so Stop then answers with the null pointer error and leaves the error state as it
    // is.
    if (m_eState == KroTrackState_Ready) {
        KRO_WARNING_THIS("CKroVideoPreviewTrack::Stop, already stopped");
        return KRO_S_OK;
    }
    const auto pEngine = m_pVideoCapEngine.Load();
    if (!pEngine) {
        return NullPointer("CKroVideoPreviewTrack::Stop", "m_pVideoCapEngine");
    }
    // A failure to stop is only logged. The teardown goes on regardless, so the track ends ready
    // and without an engine.
    if (const KroResult result = pEngine->Stop(); result != KRO_S_OK) {
        KRO_WARNING_THIS("CKroVideoPreviewTrack::Stop, video capture engine stop return error - " << result);
    }
    ReleaseCaptureEngine(*pEngine);
    stopAllRenders();
    KRO_INFO_THIS("CKroVideoPreviewTrack::Stop, release m_pVideoCapEngine");
    m_eState = KroTrackState_Ready;
    KRO_INFO_THIS("CKroVideoPreviewTrack::Stop end, res=" << KRO_S_OK);
    return KRO_S_OK;
}

// The caller must hold its own reference to the engine, because the last line gives up the
// track's. The sink is cleared before that, so an engine that someone else still holds no longer
// points to this track.
void CKroVideoPreviewTrack::ReleaseCaptureEngine(tolan::IDaxVideoCapEngine& engine) {
    removeAllRenders();
    engine.RemoveRender(m_pVideoProcessor.Load().Get());
    engine.SetSink(nullptr);
    m_pVideoCapEngine.Store(nullptr);
}

KroResult CKroVideoPreviewTrack::Uninit() {
    // The result does not matter, since there may be nothing to stop. This must come before the
    // devices are released, and before the final state is set, because Stop leaves the track
    // ready.
    Stop();
    m_pCapDevice.Reset();
    m_pDaxCapDevice.Reset();
    RemoveObserverGroup<IKroMediaCaptureObserver>();
    RemoveObserverGroup<IKroRenderThreadObserver>();
    m_eState = KroTrackState_Stopped;
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::appendVideoRender(tolan::IDaxVideoDeliverer* pRender) {
    // Without an engine the render waits in its list for Start.
    if (const auto pEngine = m_pVideoCapEngine.Load()) {
        // Two links are needed, from the engine to the cropper and from the cropper to the render.
        // A cropper that offers no render output leaves the render unattached, and the answer is
        // still KRO_S_OK.
        const auto pCropper = m_pVideoProcessor.Load();
        pEngine->AddRender(pCropper.Get());
        if (const auto pOutput = Query<tolan::IDaxVideoRenderOutput>(pCropper)) {
            pOutput->AddRender(pRender);
        }
    }
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::removeVideoRender(tolan::IDaxVideoDeliverer* pRender) {
    // Also without an engine: a render that was added while the track was stopping has reached the cropper.
    if (const auto pOutput = Query<tolan::IDaxVideoRenderOutput>(m_pVideoProcessor.Load())) {
        // Only the link from the cropper to this render is cut. The engine keeps feeding the
        // cropper for the other renders until ReleaseCaptureEngine.
        pOutput->RemoveRender(pRender);
    }
    return KRO_S_OK;
}

// Puts this track in front of the arguments, so an observer knows which preview is meant. The
// arguments are held by value, and each observer is called with the same ones.
template <typename Method, typename... Args>
KroResult CKroVideoPreviewTrack::NotifyCapture(Method pMethod, Args... args) {
    return NotifyObservers<IKroMediaCaptureObserver>(
        [&](IKroMediaCaptureObserver& observer) { (observer.*pMethod)(this, args...); });
}

KroResult CKroVideoPreviewTrack::OnStarted(tolan::IDaxVideoCapDevice* pCapDevice, KroResult lResult) {
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnStarted, begin, pCapDevice = " << pCapDevice << ", lResult = " << lResult);
    // Observers get 0 for KRO_S_OK and 1 for anything else, KRO_S_FALSE included. The exact code
    // is found only in the log.
    const KroResult result = NotifyCapture(&IKroMediaCaptureObserver::OnCaptureStarted, lResult != KRO_S_OK ? 1U : 0U);
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnStarted, end, result = " << result);
    return result;
}

KroResult CKroVideoPreviewTrack::OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) {
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnCaptureResolutionChanged begin, uWidth=" << uWidth << KRO_PAIR(uHeight));
    // The observers' result is dropped: the engine is told KRO_S_OK whatever they answer. The same
    // holds for the camera events below, but not for OnStarted.
    NotifyCapture(&IKroMediaCaptureObserver::OnCaptureResolutionChanged, uWidth, uHeight);
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::OnCaptureFPSChanged(uint32_t uFPS) {
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnCaptureFPSChanged begin, uFPS = " << uFPS);
    NotifyCapture(&IKroMediaCaptureObserver::OnCaptureFPSChanged, uFPS);
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::OnCameraRuntimeDie(tolan::IDaxVideoCapDevice* pCapDevice) {
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnCameraRuntimeDie, pCapDevice: " << pCapDevice);
    // The track does not stop itself here. m_eState stays as it was, so a live track counts as
    // live until someone calls Stop.
    NotifyCapture(&IKroMediaCaptureObserver::OnCameraRuntimeDie);
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::OnCameraNoAuth(tolan::IDaxVideoCapDevice* pCapDevice) {
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnCameraNoAuth, pCapDevice: " << pCapDevice);
    NotifyCapture(&IKroMediaCaptureObserver::OnCameraNoAuth);
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::OnCameraResume(tolan::IDaxVideoCapDevice* pCapDevice) {
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnCameraResume, pCapDevice: " << pCapDevice);
    NotifyCapture(&IKroMediaCaptureObserver::OnCameraResume);
    return KRO_S_OK;
}

// This event and the next two end in the log: no observer is called and the state does not change.
KroResult CKroVideoPreviewTrack::OnNotifyGLRenderError(void*) {
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnNotifyGLRenderError");
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::OnCameraErrorEvicted(tolan::IDaxVideoCapDevice*) {
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnNotifyErrorEvicted");
    return KRO_S_OK;
}

KroResult CKroVideoPreviewTrack::OnHWEncoderError(void*) {
    KRO_INFO_THIS("CKroVideoPreviewTrack::OnHWEncoderError");
    return KRO_S_OK;
}

}  // namespace kro
