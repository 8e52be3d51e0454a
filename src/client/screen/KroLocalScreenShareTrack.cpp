/*
 * Builds a share up and takes it down again, with either the screen or a camera as its source.
 * Init creates the capture engine and Uninit destroys it, so that several starts can use the same
 * one. _IsScreenCapture picks the branch in both StartCapturer and StopCapturer, and the two have
 * to agree for a share to be undone by the side that began it. The engine is reached through
 * CallEngine, whose first argument is the answer for the case that there is none.
 */
#include "screen/KroLocalScreenShareTrack.h"

#include "core/KroOutPointer.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

constexpr CodecDescriptor kShareCodec = MakeCodecDescriptor(KroCodecType_AVC, "H264", 96);
constexpr uint32_t kShareBitRate = 1'400'000;
constexpr uint32_t kSyncPriority = 0;

}  // namespace

CKroLocalScreenShareTrackNew::CKroLocalScreenShareTrackNew() : CKroObject("IKroLocalScreenShareTrack") {
    KRO_DETAIL_THIS("CKroLocalScreenShareTrackNew::CKroLocalScreenShareTrackNew begin");
    m_bEnalbeSimulcastAVC = false;
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::CKroLocalScreenShareTrackNew end");
}

CKroLocalScreenShareTrackNew::~CKroLocalScreenShareTrackNew() {
    KRO_DETAIL_THIS("CKroLocalScreenShareTrackNew::~CKroLocalScreenShareTrackNew begin");
    // This also runs after an Uninit by the host, so every step in there has to bear being
    // repeated.
    CKroLocalScreenShareTrackNew::Uninit();
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::~CKroLocalScreenShareTrackNew end");
}

KroResult CKroLocalScreenShareTrackNew::QueryInterface(const _tagUUID& iid, void** ppInterface) {
    return ppInterface ? CKroObject::QueryInterface(iid, ppInterface) : KRO_E_INVALIDARG;
}

KroResult CKroLocalScreenShareTrackNew::Init(uint32_t uCallId) {
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::Init begin");
    m_uCallId = uCallId;
    SetCallId(uCallId);
    m_eState = KroTrackState_Init;
    if (const KroResult result = _CreateScreenCapturer(); result != KRO_S_OK) {
        KRO_SHARE_ERROR("CKroLocalScreenShareTrackNew::Init, create screen capturer fail, result = " << result);
        return FailTrack(result);
    }
    if (!m_pObserverManager) {
        return FailTrack(Missing(Own("Init"), "m_pObserverManager"));
    }
    AddObserverGroup<IKroLocalVideoTrackObserver>();
    AddObserverGroup<CaptureObserver>();
    if (const KroResult result = InitEngineAndSourceChannel(); result != KRO_S_OK) {
        return result;
    }
    // No picture has come yet, so the nominal size stands in for the source's.
    SendSourceInfo(kNominalSize, m_nFPS);
    SetChannelParam({tolan::DAX_VIDEO_CONTENT_DETECT, m_bEnableAutoContentTypeDetect});
    m_eState = KroTrackState_Ready;
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::Init end");
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::CreateDefaultVideoCodec() {
    return CreateCodec(Own("Init"), kShareCodec);
}

void CKroLocalScreenShareTrackNew::GetDefaultEncodeConfig(tolan::EncoderConfig& config) {
    Base::GetDefaultEncodeConfig(config);
    // The only layer: with the default rate that is 1920 x 1080 at 5 frames per second and a bit
    // rate of 1,400,000.
    const EncoderLayer layer{kNominalSize.iWidth, kNominalSize.iHeight, static_cast<float>(m_nFPS), kShareBitRate};
    SetEncoderLayers(config, tolan::EngineCodec_H264, {&layer, 1});
}

KroVideoSourceType CKroLocalScreenShareTrackNew::GetSourceType() const {
    return m_bShareOverVideoPipeline ? Kro_SourceType_ShareOverVideo : Kro_SourceType_ScreenShare;
}

KroResult CKroLocalScreenShareTrackNew::InitKroConfig(uint32_t callId, KroSessionType sessionType, int32_t dir) {
    KRO_INFO_THIS("kro::CKroLocalScreenShareTrackNew::InitKroConfig" << KRO_PAIR(callId) << KRO_PAIR(sessionType)
                                                                     << KRO_PAIR(dir));
    if (Base::InitKroConfig(callId, sessionType, dir) != KRO_S_OK) {
        return KRO_E_FAIL;
    }
    TellEngine(&Engine::InitKroConfig, callId, sessionType, static_cast<uint32_t>(dir));
    // The handler holds a bare `this` and runs on the store's thread, so the subscription must end
    // before the track does; Uninit sees to that.
    SubscribeConfig("ScreenMaxCaptureFps", [this](const kroStore::KroConfigEvent& event) {
        const uint32_t nFps = event.value.ToUInt32();
        KRO_SHARE_CHECKPOINT("CKroLocalScreenShareTrackNew::(VIDEOSLIDE_CONFIG_ScreenMaxCaptureFps), nFps = " << nFps);
        // Only the rate is passed on. A configured 0 equals kUnchanged and therefore leaves the
        // stored rate as it was.
        _UpdateEncodeControlSourceInfo(kUnchanged, kUnchanged, static_cast<int32_t>(nFps));
    });
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::Start(bool bStartDevice) {
    const KroResult result = Base::Start(bStartDevice);
    // Undoes the preparation by _InitScreenCapturer, also when it was not the capture that failed.
    // Engine::Stop is not called here, which is why StartScreen has to cope with an engine that is
    // already running.
    if (result != KRO_S_OK && _IsScreenCapture()) {
        _FinitScreenCapturer();
    }
    return result;
}

bool CKroLocalScreenShareTrackNew::_IsScreenCapture() const {
    // While the track is live, the camera engine in use decides; choosing a camera during a screen
    // share does not change the answer as long as none is stored there. In any other state the
    // choice for the next Start decides, and an empty id means the screen.
    return m_eState == KroTrackState_Live ? !m_pVideoCapEngine.Load() : m_camera.Lock()->strUniqueId.empty();
}

KroResult CKroLocalScreenShareTrackNew::StartCapturer() {
    const KroResult result = _IsScreenCapture() ? StartScreen() : StartCamera();
    if (result == KRO_S_OK) {
        // Renders are attached only to a source that has started; StopCapturer takes them off
        // again.
        appendAllRenders();
        ReportContentType(m_content.Type());
    }
    return result;
}

KroResult CKroLocalScreenShareTrackNew::StartScreen() {
    KroResult result = _InitScreenCapturer();
    if (result == KRO_S_OK) {
        // Without an engine this yields KRO_E_INVALIDPOINTER, so the start fails rather than
        // passing for a silent success.
        result = CallEngine(KRO_E_INVALIDPOINTER, &Engine::Start);
    }
    // A Start whose encoder refused to send has left the capture running, and this one carries on from there.
    if (result == KRO_S_FALSE && m_eState == KroTrackState_Error) {
        result = KRO_S_OK;
    }
    // KRO_S_FALSE in a state other than Error ends up here as well and goes back to the caller,
    // and StartCapturer then attaches no renders.
    if (result != KRO_S_OK) {
        KRO_SHARE_ERROR("CKroLocalScreenShareTrackNew::Start, start screen capture fail, pScreenCapturer ="
                        << m_pScreenCapturer.Load().Get());
    }
    return result;
}

/// A screen capture that a failed Start has left running must neither mix with the camera nor outlive Stop. One that
/// was only chosen is still there at the next Start, and must then hide what the track is about to forget.
void CKroLocalScreenShareTrackNew::LeaveScreenForCamera() {
    const RefPtr<Engine> pEngine = m_pScreenCapturer.Load();
    if (pEngine && m_eState == KroTrackState_Error) {
        pEngine->Stop();
    } else if (pEngine) {
        m_selection.Load().Hide(*pEngine);
    }
}

KroResult CKroLocalScreenShareTrackNew::StartCamera() {
    LeaveScreenForCamera();
    const KroResult result = _InitCameraCapturer();
    if (result != KRO_S_OK) {
        KRO_SHARE_ERROR(
            "CKroLocalScreenShareTrackNew::Start, start camera source capture fail, m_strCameraDeviceUniqueId ="
            << m_camera.Load().strUniqueId);
        // Clears away whatever _InitCameraCapturer had set up before it failed.
        _FinitCameraCapturer();
    }
    return result;
}

KroResult CKroLocalScreenShareTrackNew::StopCapturer() {
    if (_IsScreenCapture()) {
        _FinitScreenCapturer();
        // A failure is only logged. The renders and sizes below must be cleared all the same, or
        // the next Start would begin with those of this share.
        if (CallEngine(KRO_E_INVALIDPOINTER, &Engine::Stop) != KRO_S_OK) {
            KRO_SHARE_ERROR("CKroLocalScreenShareTrackNew::Stop, stop screen capture fail, pScreenCapturer ="
                            << m_pScreenCapturer.Load().Get());
        }
    } else {
        _FinitCameraCapturer();
        // Has to come before m_selection is emptied below, because Hide works on that selection.
        LeaveScreenForCamera();
    }
    removeAllRenders();
    stopAllRenders();

    // These values belong to the source that has just gone; the next one may have another size.
    m_nSourceWidth = 0;
    m_nSourceHeight = 0;
    m_requiredCaptureSize.Store({});
    m_encodeMaxSize.Store({});
    m_cameraFrames.Store({});
    m_selection.Store({});
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::Uninit() {
    KRO_DETAIL_THIS("CKroLocalScreenShareTrackNew::Uninit begin");
    // Comes first so that no configuration handler can reach the track while the rest is taken
    // apart.
    UnsubscribeAll();
    // Stop needs the engine for Engine::Stop, hence its place before _DestroyScreenCapturer.
    if (m_pScreenCapturer.Load()) {
        Stop();
    }
    _FinitCameraCapturer();  // A camera that was chosen and never started.
    _DestroyScreenCapturer();
    Base::Uninit();
    RemoveObserverGroup<IKroLocalVideoTrackObserver>();
    RemoveObserverGroup<CaptureObserver>();
    m_sync.SetController(nullptr);
    m_zindleEntity.Reset();
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::GetExternalInputter(IKroExternalInputter** ppInputter) {
    if (!ppInputter) {
        return KRO_E_FAIL;
    }
    m_bExternalCapturer = true;
    _CreateScreenCapturer();
    // The result of the creation is not looked at; what counts is whether the stored engine offers
    // the interface, and KRO_E_FAIL is the answer for when it does not.
    return HandOut(Query<IKroExternalInputter>(m_pScreenCapturer.Load()), ppInputter, KRO_E_FAIL);
}

KroResult CKroLocalScreenShareTrackNew::ScreenShareMethod39(uint64_t uValue) {
    return CallEngine(KRO_E_NOTREADY, &Engine::CaptureEngineMethod63, uValue);
}

KroResult CKroLocalScreenShareTrackNew::ScreenShareMethod40(uint64_t uValue, uint32_t uArgument) {
    // Without an engine this reports success, unlike ScreenShareMethod39, which answers
    // KRO_E_NOTREADY.
    return CallEngine(KRO_S_OK, &Engine::CaptureEngineMethod64, uValue, uArgument);
}

KroResult CKroLocalScreenShareTrackNew::GetSyncObjectType(uint32_t* pPriority) {
    return WriteOut(pPriority, kSyncPriority);
}

KroResult CKroLocalScreenShareTrackNew::SetSyncSource(bool bSyncSource) {
    m_sync.SetSource(bSyncSource);
    // False is stored like true and only leaves a trace in the log; the call still succeeds.
    if (!bSyncSource) {
        KRO_WARNING_THIS("CKroLocalScreenShareTrackNew::SetSyncSource,m_bSyncSource is false");
    }
    return KRO_S_OK;
}

KroResult CKroLocalScreenShareTrackNew::SetSyncController(IKroMediaSyncController* pController) {
    KRO_INFO_THIS("CKroLocalScreenShareTrackNew::SetSyncController,pController = " << pController);
    m_sync.SetController(pController);
    return KRO_S_OK;
}

}  // namespace kro
