#pragma once

#include <atomic>
#include <optional>

#include "kro/KroLocalScreenShareTrack.h"
#include "kro/KroScreenCapture.h"
#include "screen/KroContentTypeState.h"
#include "screen/KroShareCamera.h"
#include "screen/KroSharePerformanceControl.h"
#include "screen/KroShareSelection.h"
#include "sync/KroSyncMembership.h"
#include "video_encode/KroLocalVideoTrackBase.h"

namespace kro {

/// The local screen-share track. Pictures go from a capture engine through DeliverImage, or straight from a camera, to
/// a processing stage and on to the encoder; the encoder's feedback steers the size and the rate of the capture.
///
/// The host's threads control it. It is also called by the capturing thread, the capture engine's callback thread, the
/// camera's, the encoder's and the configuration store's; Uninit returns when all of them have left. There is no lock
/// around the whole: settings are atomic, and objects are called through a counted copy with no lock held. Only
/// m_videoProcessorMutex (a picture in the processing stage) and m_contentDetectionMutex (its two fields) are held
/// across calls into the video engine, never across one into the capture engine or an observer.
class CKroLocalScreenShareTrackNew final
    : public CKroObject<Offers<IKroMediaEventNotifier, IKroRTPPackObject, IKroMediaSyncObject, IKroLocalScreenSource,
                               IKroLocalSourceBase, IKroScreenCaptureEngineEventObserver>,
                        CKroLocalVideoTrackBase<IKroLocalScreenShareTrack>, IKroAsScreenCaptureEngineDeliverer,
                        IKroScreenCaptureEngineEventObserver, tolan::IDaxVideoProcessingNotifySink, CKroShareCameraSink,
                        IKroMediaSyncObject> {
    using Base = CKroLocalVideoTrackBase<IKroLocalScreenShareTrack>;
    using CaptureObserver = IKroScreenCaptureEngineEventObserver;
    using Engine = IKroScreenCaptureEngine;

public:
    CKroLocalScreenShareTrackNew();
    ~CKroLocalScreenShareTrackNew() override;

    // Life (KroLocalScreenShareTrack.cpp).
    KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) override;
    KroResult Init(uint32_t uCallId);
    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) override;
    KroResult Start(bool bStartDevice) override;
    KroResult Uninit() override;
    KroResult GetExternalInputter(IKroExternalInputter** ppInputter) override;
    KroResult ScreenShareMethod39(uint64_t uValue) override;
    KroResult ScreenShareMethod40(uint64_t uValue, uint32_t uArgument) override;
    KroResult GetSyncObjectType(uint32_t* pPriority) override;
    KroResult SetSyncSource(bool bSyncSource) override;
    KroResult SetSyncController(IKroMediaSyncController* pController) override;

    // The way of a picture (KroLocalScreenShareTrackPipeline.cpp).
    KroResult DeliverImage(tolan::IDaxVideoSample* pSample) override;
    KroResult OnProcessingOutputChanged(const KroProcessingOutputInfo*) override { return KRO_S_OK; }
    KroResult DisableDenoise(bool) override { return KRO_E_NOTIMPL; }
    KroResult OnNotifyProcessingValue(uint32_t) override { return KRO_E_NOTIMPL; }

    // A shared camera (KroLocalScreenShareTrackCamera.cpp).
    KroResult OnStarted(tolan::IDaxVideoCapDevice* pCapDevice, KroResult lResult) override;
    KroResult OnCaptureResolutionChanged(uint32_t uWidth, uint32_t uHeight) override;
    KroResult OnCaptureFPSChanged(uint32_t uFPS) override;

    // Observers, sources and the capture engine's reports (KroLocalScreenShareTrackSources.cpp).
    KroResult AddObserver(IKroVideoRenderObserver* p) override { return RegisterObserver(p); }
    KroResult AddObserver(IKroLocalVideoTrackObserver* p) override { return RegisterObserver(p); }
    KroResult AddObserver(CaptureObserver* p) override { return RegisterObserver(p); }
    KroResult RemoveObserver(IKroVideoRenderObserver* p) override { return UnregisterObserver(p); }
    KroResult RemoveObserver(IKroLocalVideoTrackObserver* p) override { return UnregisterObserver(p); }
    KroResult RemoveObserver(CaptureObserver* p) override { return UnregisterObserver(p); }
    KroResult AddScreenSource(IKroScreenSource* pSource) override;
    KroResult RemoveScreenSource(IKroScreenSource* pSource) override;
    KroResult IsDesktopSharing() override;
    KroResult IsApplicationShared(uint32_t uProcessId, bool* pShared) override;
    KroResult IsWindowShared(void* pWindow, bool* pShared) override;
    KroResult IsDisplayShared(uint64_t uDisplayId, bool* pShared) override;
    KroResult GetSharedAppCount(uint32_t* pCount) override;
    KroResult OnCaptureStatus(IKroMediaEventNotifier* pNotifier, eKroExternalCapturerStatus eStatus) override;
    KroResult OnCaptureSourceNotify(IKroMediaEventNotifier* pNotifier, const uint64_t* pWindows,
                                    uint32_t uCount) override;
    KroResult OnCaptureSizeChanged(IKroMediaEventNotifier* pNotifier, const uint32_t* pSize) override;
    KroResult OnCaptureError(IKroMediaEventNotifier* pNotifier, KroResult error) override;
    KroResult OnCaptureRegionChanged(IKroMediaEventNotifier* pNotifier, uint32_t x, uint32_t y, uint32_t uWidth,
                                     uint32_t uHeight) override;
    KroResult OnCaptureEvent(IKroMediaEventNotifier* pNotifier, uint32_t uEventType, uint32_t uEventData,
                             void* pDetail) override;

    // The encoder's feedback and the size and rate of the capture (KroLocalScreenShareTrackEncodeControl.cpp).
    KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) override;
    KroResult ApplySourceCodecParams() override;
    KroResult OnSourceParameterChanged(uint32_t uChannelId, uint32_t eParamType, uintptr_t uValue) override;
    KroResult OnCaptureParameterChanged(const KroVideoCapability* pWanted) override;
    KroResult OnNotifyProcessingSwitch(uint8_t uValue) override;
    KroResult OnNotifyVideoEncoderBitrateInfo(uint32_t, uint32_t) override { return KRO_S_OK; }
    KroResult OnNotifyIDRInfo(uint32_t, uint32_t, uint32_t) override { return KRO_S_OK; }
    KroResult OnNotifyReserved12() override { return KRO_S_OK; }

    // Content type and performance (KroLocalScreenShareTrackAdaptation.cpp).
    KroResult OnNotifyVideoContentType(int32_t eType, uint64_t uDetectTimeMs, uint32_t eMethod) override;
    KroResult OnNotifyContentDetectionCommit() override;
    KroResult OnNewShareDpcStatus(uint32_t uStatus, uint64_t dpcTimePoint) override;

    // Statistics (KroLocalScreenShareTrackStatistics.cpp).
    using Base::GetStatistics;
    KroResult CreateZindleEntity() override;
    KroResult GetStatistics(KroScreenShareStatistics* pStatistics) override;
    KroResult GetVideoslideMetrics(KroScreenShareStatistics* pStatistics) override;

    // Options (KroLocalScreenShareTrack*Options.cpp).
    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;

private:
    class OptionCall;
    class EncoderSetter;
    class CaptureSetter;
    class Getter;

    struct FrameSize {
        int32_t iWidth;
        int32_t iHeight;
        bool IsEmpty() const { return iWidth <= 0 || iHeight <= 0; }
        bool operator==(const FrameSize&) const = default;
    };

    static constexpr int32_t kDefaultFps = 5;
    /// An argument of _UpdateEncodeControlSourceInfo that keeps the stored value.
    static constexpr int32_t kUnchanged = 0;
    /// What the encoder and the processing stage expect until they have seen a picture.
    static constexpr FrameSize kNominalSize{1920, 1080};
    /// The largest capture, by m_eMaxSharingVideoQuality.
    static constexpr FrameSize kMaxCaptureSizes[] = {{2880, 1800}, {4096, 2160}, {5120, 2880}, {8192, 4320}};

    static constexpr TrackOperation Own(const char* pMethod, const char* pSubject = nullptr) {
        return {"CKroLocalScreenShareTrackNew", pMethod, pSubject};
    }

    /// Calls the capture engine, or answers `otherwise` when there is none.
    template <typename Method, typename... Args>
    KroResult CallEngine(KroResult otherwise, Method pMethod, Args... args) const {
        const RefPtr<Engine> pEngine = m_pScreenCapturer.Load();
        return pEngine ? (pEngine.Get()->*pMethod)(args...) : otherwise;
    }
    template <typename Method, typename... Args>
    void TellEngine(Method pMethod, Args... args) const {
        CallEngine(KRO_S_OK, pMethod, args...);
    }
    /// The capture engine, unless a camera is shared.
    RefPtr<Engine> ScreenEngine() const { return _IsScreenCapture() ? m_pScreenCapturer.Load() : nullptr; }

    /// A parameter that travels in the data block. Without a channel nothing is sent, and 0 read.
    template <typename T>
    KroResult SendBlock(tolan::ChannelParam eParam, T block) const {
        return SetChannelParam(BlockSetting(eParam, block));
    }
    template <typename T>
    KroResult ReadBlock(tolan::ChannelParam eParam, T& block) const {
        const auto pChannel = SourceChannel();
        uint32_t uValue = 0;
        return pChannel ? pChannel->GetParams(eParam, uValue, &block, sizeof(T)) : KRO_E_INVALIDPOINTER;
    }
    uint32_t ReadWord(tolan::ChannelParam eParam) const;

    // Life.
    KroResult CreateDefaultVideoCodec() override;
    void GetDefaultEncodeConfig(tolan::EncoderConfig& config) override;
    KroVideoSourceType GetSourceType() const override;
    KroCodecType GetDefaultCodecType() const override { return KroCodecType_AVC; }
    uint32_t SourceKindMethod() const override { return kSourceKindScreenShare; }
    KroResult StartCapturer() override;
    KroResult StopCapturer() override;
    KroResult StartScreen();
    KroResult StartCamera();
    void LeaveScreenForCamera();
    bool _IsScreenCapture() const;

    // The way of a picture.
    KroResult appendVideoRender(tolan::IDaxVideoDeliverer* pRender) override;
    KroResult removeVideoRender(tolan::IDaxVideoDeliverer* pRender) override;
    KroResult ConfigVideoRenderMinInterval(tolan::IDaxVideoDeliverer* pRender, uint32_t uInterval) override;
    KroResult _CreateScreenCapturer();
    void _DestroyScreenCapturer();
    void ApplyMaxSharingVideoQuality();
    KroResult _InitScreenCapturer();
    void _FinitScreenCapturer();
    KroResult CreateProcessor(const TrackOperation& operation, tolan::ProcessingKind eKind);
    void ConfigureProcessor(const tolan::ProcessingConfig& config);
    tolan::VideoFormat NominalFormat(KroVideoRawType eType) const;
    /// Closes the camera, if one is open, and lets the processing stage go.
    void ReleasePipeline();
    RefPtr<tolan::IDaxVideoSample> AdaptFrame(tolan::IDaxVideoSample& sample, const tolan::VideoFormat& format) const;
    void SendSourceResolution(tolan::VideoFormat format, tolan::IDaxVideoSample* pAdapted);

    // A shared camera.
    KroResult _SetCameraCaptureDevice(const std::string& strUniqueId);
    KroResult _InitCameraCapturer();
    KroResult OpenCamera(const TrackOperation& operation, const tolan::VideoFormat& format);
    void StopCamera();
    void _FinitCameraCapturer();

    // Sources.
    KroResult MissingEngine(const char* pMethod) const;
    template <typename Method, typename... Args>
    KroResult AskEngine(const char* pName, Method pMethod, Args... args) const;

    // The size and rate of the capture.
    void _UpdateEncodeControlSourceInfo(int32_t iWidth, int32_t iHeight, int32_t iFpsMax);
    void OnSourceSize(uint32_t uWidth, uint32_t uHeight);
    void SendSourceInfo(FrameSize size, int32_t iFps) const;
    void SendLimit(tolan::ChannelParam eParam, int32_t iLimit) const;
    void _UpdateMaxFrameSizeFpsToCapture(bool bUpdateSize = true);
    void FollowEncodeDimensions(bool bUpdateSize);
    void FollowEncodeControl(bool bUpdateSize);
    void WarnOfUnknownSource(const char* pMethod) const;
    int32_t _ClampNormalShareFps(int32_t iFps) const;
    bool _IsCaptureDownsampleDisabled() const;
    void OnEncodeDimensionsChanged(FrameSize size);
    void _UpdateShareOverVideoPipeline(bool bEnable);

    // Content type and performance.
    void OnVideoContentTypeChanged(eKroContentType eType);
    void _VideoContentTypeChangedNoMiddleState(eKroContentType eType, uint64_t uDetectTimeMs, uint32_t eMethod);
    void _UpdateKroContentType(eKroContentType eType, bool bApplyToEncoder);
    void ReportContentType(eKroContentType eType);
    void _switchCapturerPolicy();
    void _UpdateKroContentTypePreferred(eKroContentType eType);
    /// Stores one of the two fields under m_contentDetectionMutex, and tells the encoder.
    void _UpdateCaptureContentAutoDetectionStatus(uint32_t& uField, uint32_t uValue);
    std::optional<ShareLoad> ScreenLoad(const char* pMethod, bool bAsked = true) const;
    std::optional<ShareLoad> SettledScreenLoad(const char* pMethod) const;
    bool _GetNewShareDpcCanDown() const;
    bool _GetNewShareDpcCanUp() const;
    KroResult SetOwnFlag(KroTrackOption eOption, bool bValue);

    // Statistics.
    void ReadCameraStatistics(KroScreenCaptureStatistics& statistics);
    void ReadEncoderStatistics(KroScreenCaptureStatistics& statistics) const;
    void ReadContentStatistics(KroScreenCaptureStatistics& statistics);

    // Options.
    std::optional<KroResult> SetCaptureOption(KroTrackOption eOption, void* pValue, uint32_t uSize);
    KroResult SetShareOption(const KroShareTrackOptionData& record);
    KroResult _HandleKroShareTrackOptionData(const KroShareTrackOptionData& record);
    void SetMaxResolution(uint32_t uResolution);
    KroResult SwitchToModuleCapturer(uint8_t bSwitch);

    CYqGuarded<RefPtr<Engine>> m_pScreenCapturer;
    std::atomic<bool> m_bExternalCapturer{false};
    CYqGuarded<ShareSelection> m_selection;

    // What every new capture engine is told.
    std::atomic<eKroScreenCaptureMode> m_eKroScreenCaptureMode{KroScreenCaptureMode_Default};
    std::atomic<bool> m_bEnableCheckDup{false};
    std::atomic<bool> m_bWindowBaseContent{false};
    std::atomic<bool> m_bDisableSystemAnimation{false};
    std::atomic<bool> m_bExcludeMenuBar{false};
    std::atomic<bool> m_bCatchMagAPIException{true};
    std::atomic<uint32_t> m_nMagCapturerMaxExcludeWindowCount{0};
    std::atomic<uint32_t> m_eMaxSharingVideoQuality{0};

    CYqGuarded<ShareCameraChoice> m_camera;
    CYqGuarded<RefPtr<tolan::IDaxVideoCapEngine>> m_pVideoCapEngine;
    CYqGuarded<CameraFrameCount> m_cameraFrames{{.uFps = kDefaultFps, .uIntervalMs = 1000 / kDefaultFps}};

    // Sizes, which Stop clears: the source's, the one that the encoder asks for in a normal share, and the one that it
    // encodes in a share over the video pipeline.
    std::atomic<int32_t> m_nSourceWidth{0};
    std::atomic<int32_t> m_nSourceHeight{0};
    CYqGuarded<FrameSize> m_requiredCaptureSize;
    CYqGuarded<FrameSize> m_encodeMaxSize;
    std::atomic<uint32_t> m_uSourceCapturerInfo{0};

    // The rate agreed with the encoder, and the host's limits.
    std::atomic<int32_t> m_nFPS{kDefaultFps};
    std::atomic<int32_t> m_nFPSMax{kDefaultFps};
    std::atomic<uint32_t> m_nNormalShareCaptureMaxFps{kDefaultFps};
    std::atomic<int32_t> m_nCaptureDownSampleMinHeight{0};
    std::atomic<int32_t> m_nCaptureDownSampleMaxHeight{0};
    std::atomic<int32_t> m_nCaptureMaxFs{0};
    std::atomic<uint32_t> m_uMaxResolution{0};
    std::atomic<bool> m_bDisableCaptureDownsample{false};

    // The encoder's settings.
    std::atomic<bool> m_bShareOverVideoPipeline{false};
    std::atomic<uint32_t> m_eScreenCodecMode{1};
    std::atomic<uint32_t> m_nTemporalLayerNum{0};
    std::atomic<int32_t> m_nAV1EncoderSpeed{-1};
    std::atomic<bool> m_bAdjustResolutionByUplink{false};
    std::atomic<bool> m_bEnableAV1{false};
    std::atomic<bool> m_bEnableAV1RGBEncoding{false};
    std::atomic<bool> m_bDisableAV1Encode{false};
    std::atomic<bool> m_bDisableAV1EncodeInNormalShare{false};

    std::atomic<bool> m_bEnableAutoContentTypeDetect{false};
    std::atomic<bool> m_bEnableAutoContentMiddleState{false};
    CKroContentTypeState m_content;
    CKroSharePerformanceControl m_performance{this};

    CYqMutexThreadRecursive m_contentDetectionMutex;
    uint32_t m_uCaptureStatus = 0;
    uint32_t m_uContentDetectionEvent = 0;

    CYqMutexThreadRecursive m_videoProcessorMutex;
    CKroSyncMembership m_sync;
};

}  // namespace kro
