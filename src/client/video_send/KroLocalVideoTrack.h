#pragma once

#include <functional>
#include <memory>

#include "camera/KroCameraAssistant.h"
#include "core/KroOptionTable.h"
#include "kro/KroCaptureObservers.h"
#include "video_encode/KroEncodingVideoTrack.h"
#include "video_send/KroPortraitAttachment.h"

namespace kro {

/// The track that sends a camera: its share of the camera feeds the processing stage, and that the encoder and the
/// renders. No picture passes through the track itself.
///
/// The host's threads control it, and so does thread 0, where it retries a start or gives up the hardware encoder. The
/// recursive control lock serialises Start, Stop, Uninit, the choice of camera and those two actions. The video
/// engine's threads call the sinks, which never take it. All else is atomic or has a leaf lock.
class CKroLocalVideoTrack final
    : public CKroObject<Offers<IKroLocalVideoTrack, IKroMediaEventNotifier, IKroRTPPackObject>,
                        WithObservers<CKroEncodingVideoTrack<IKroLocalVideoTrack>, IKroLocalVideoTrackObserver,
                                      IKroVideoRenderObserver, IKroRenderThreadObserver, IKroMediaCaptureObserver>,
                        tolan::IDaxVideoCapEngineSink, tolan::IDaxVideoProcessingNotifySink,
                        tolan::IDaxVideoGestureFilterSink, tolan::IDaxFenraFilterSink> {
public:
    CKroLocalVideoTrack();
    ~CKroLocalVideoTrack() override;

    KroResult Init(uint32_t uCallId);

    KroResult Start(bool) override;
    KroResult Stop() override;
    KroResult Uninit() override;
    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) override;
    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) override;

    KroResult GetStatistics(KroVideoStatistics* pStatistics, bool) override;
    KroResult AddEffect(IKroVideoEffect* pEffect) override;
    KroResult RemoveEffect(IKroVideoEffect* pEffect) override;
    KroResult GetProcessingStatistics(KroVideoStatistics* pStatistics) override;
    KroResult CreateZindleEntity() override;
    KroResult OnEffectParamChange(uint32_t, void* pParam, uint32_t) override;

    KroResult SetCaptureDevice(IKroMediaDevice* pDevice) override;
    KroResult GetCaptureDevice(IKroMediaDevice** ppDevice) override;
    KroResult SetCaptureFormat(const KroVideoRawFormat* pFormat) override;
    KroResult GetCaptureFormat(KroVideoRawFormat* pFormat) override;
    KroResult GetCaptureDriverInfo(KroCameraDriverInfo* pInfo) override;
    KroResult TakePhoto() override;

    // The camera.
    KroResult OnStarted(tolan::IDaxVideoCapDevice* pCapDevice, KroResult lResult) override;
    KroResult OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) override;
    KroResult OnCaptureFPSChanged(uint32_t uFPS) override;
    KroResult OnCaptureVideoTypeChanged(int32_t eVideoType) override;
    KroResult OnCameraRuntimeDie(tolan::IDaxVideoCapDevice* pCapDevice) override;
    KroResult OnNotifyGLRenderError(void* pSource) override;
    KroResult OnCameraNoAuth(tolan::IDaxVideoCapDevice* pCapDevice) override;
    KroResult OnCameraErrorEvicted(tolan::IDaxVideoCapDevice* pCapDevice) override;
    KroResult OnCaptureStartTime(uint32_t captureStartTime) override;
    KroResult OnCameraProperty(const KroCameraProperty* pProperty) override;
    KroResult OnCapturePhotoOutput(tolan::IDaxVideoSample* pPhoto) override;
    KroResult OnHWEncoderError(void* pSource) override;
    KroResult OnCameraResume(tolan::IDaxVideoCapDevice* pCapDevice) override;

    // The encoder, the processing stage and the filters.
    KroResult OnCaptureParameterChanged(const KroVideoCapability* pWanted) override;
    KroResult OnNotifySourceFlag(bool bFlag) override;
    KroResult OnProcessingOutputChanged(const KroProcessingOutputInfo* pInfo) override;
    KroResult DisableDenoise(bool bDisable) override;
    KroResult OnNotifyProcessingValue(uint32_t uValue) override;
    KroResult OnGestureDetectionResult(int32_t iGestureIndex) override;
    KroResult OnBrbResult(bool bAway) override;

private:
    /// Shared with the actions that wait on thread 0, which hold no reference on the track.
    struct Control {
        CYqMutexThreadRecursive mutex;
        CKroLocalVideoTrack* pTrack = nullptr;  ///< Null from Uninit on, which cancels them.
    };

    static constexpr int32_t kNoEncoderSpeed = -1;

    void OnReferenceDestory() override;

    /// The track's share of its camera, or null. The look-up takes a process-wide lock.
    RefPtr<CCaptureInstance> CaptureInstance();
    RefPtr<CCaptureInstance> AttachCamera();
    void DetachCamera();
    KroResult MissingCamera(const char* pMethod) const;
    KroResult GetDefaultCamera();
    KroResult CheckFormat(const char* pMethod, const char* pVerb, const KroVideoRawFormat& format);

    KroResult StartCamera();
    KroResult SearchDefaultCaptureFormat(KroVideoRawFormat& format);
    KroVideoRawFormat ChooseCaptureFormat(CCaptureInstance& camera, const KroVideoRawFormat& defaultFormat);
    void ConfigureCamera(CCaptureInstance& camera, const KroVideoRawFormat& format);
    void ConnectCamera(CCaptureInstance& camera, const KroVideoRawFormat& format);

    KroResult StartUnderLock();
    KroResult StopUnderLock();
    KroResult ChangeCameraUnderLock(IKroMediaDevice* pDevice);
    KroResult UninitUnderLock();
    /// Takes the control lock, but does not wait for it inside an observer: its holder may be waiting for that very
    /// observer to return. A caller that is left without the lock posts its work instead.
    std::unique_lock<CYqMutexThreadRecursive> LockControl() const;
    /// The same for a call that may stop the camera, which waits for the reports and pictures on their way to this
    /// track. Inside an observer or renderer it also leaves the caller without the lock while another thread is
    /// bringing a camera report to this track or is inside one of its observers or external renderers: that thread may
    /// be stopping the track whose observer or renderer this thread is in.
    std::unique_lock<CYqMutexThreadRecursive> LockControlToStop();

    /// Runs the action on thread 0, under the control lock, unless Uninit comes first.
    KroResult PostAction(std::function<void(CKroLocalVideoTrack&)> action);
    void onCaptureStartRetryCallback();
    void onHWEncoderErrorCallback();
    KroResult ReportCameraEvent(const char* pMethod, const void* pCapDevice,
                                KroResult (IKroMediaCaptureObserver::*pReport)(IKroMediaEventNotifier*));
    template <typename F>
    KroResult NotifyWhileLive(const char* pMethod, F notify);

    KroResult AddGestureFilter(IKroVideoEffect& effect);
    void ReleaseGestureFilter();

    KroResult appendVideoRender(tolan::IDaxVideoDeliverer* pRender) override;
    KroResult removeVideoRender(tolan::IDaxVideoDeliverer* pRender) override;
    /// Null stands for the renders that are attached already.
    void SetPreviewHorizontalMirror(tolan::IDaxVideoDeliverer* pRender);
    void SetRenderOptionForImmersiveShare(tolan::IDaxVideoDeliverer* pRender);

    // The option table of SetOption, and the handlers of the option tables.
    static OptionTable<CKroLocalVideoTrack> SetRows();
    KroResult SetCameraOption(tolan::CapEngineOption eOption, const void* pValue, uint32_t uSize);
    template <tolan::CapEngineOption eOption>
    void ToCamera(void* pValue, uint32_t uSize);
    template <tolan::CapEngineOption eOption>
    void FromCamera(void* pValue, uint32_t uSize);
    template <auto pField, tolan::CapEngineOption eOption>
    void StoreCameraFlag(bool bOn);
    KroResult SetCVO(bool bOn);
    void SetMirror(bool bOn);
    KroResult SetCid(void* pValue, uint32_t uSize);
    KroResult SetImmersiveShare(uint32_t uOn);
    void SetAV1EncoderSpeed(int32_t iSpeed);
    KroResult SetProcessingStrategy(KroVideoStrategyItem item);
    void SetProcessingSwitch7(void* pValue, uint32_t);
    void SetProcessingSwitch8(void* pValue, uint32_t);
    KroResult SetHostDefinedProcessing(void* pValue, uint32_t uSize);
    template <tolan::ProcessingOption eParam>
    void ReadPortraitText(void* pValue, uint32_t uSize);

    const std::shared_ptr<Control> m_pControl = std::make_shared<Control>();
    /// Changed under the control lock.
    CYqGuarded<RefPtr<IKroMediaDevice>> m_pCapDevice;
    /// Count the starts begun and the stops ended in the host's own calls, which a posted stop or start must not undo.
    std::atomic<uint32_t> m_uStarts{0};
    std::atomic<uint32_t> m_uStops{0};
    /// One soft failure between two stops is answered by opening the camera again.
    std::atomic<bool> m_bCaptureRetryArmed{true};

    CYqGuarded<KroVideoRawFormat> m_CaptureFormat;
    CYqGuarded<KroVideoRawFormat> m_StartedCaptureFormat;

    std::atomic<bool> m_bVideoFrameTimestampAdjustment{false};
    std::atomic<bool> m_bEnableUpdateCapParam{true};
    std::atomic<bool> m_bEnableSelfPreviewHorizontalMirror{false};
    std::atomic<bool> m_bEnableCscUseExternalVp{false};
    std::atomic<bool> m_bForceEnableDataCallback{false};
    std::atomic<bool> m_bVideoProcessingSwitch7{false};
    std::atomic<bool> m_bEnableLipDetect{false};
    std::atomic<int32_t> m_iAV1EncoderSpeed{kNoEncoderSpeed};
    std::atomic<uint32_t> m_eVideoBoostingMode{0};

    CKroPortraitAttachment m_portrait{this};
    std::atomic<bool> m_bGestureFilterAdded{false};
    CYqGuarded<RefPtr<tolan::IDaxVideoGestureFilter>> m_pGestureFilter;
};

}  // namespace kro
