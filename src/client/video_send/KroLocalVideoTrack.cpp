// The camera track's life.
#include "video_send/KroLocalVideoTrack.h"

#include <algorithm>

#include "platform/util/YqThread.h"

namespace kro {
namespace {

constexpr EncoderLayer kDefaultLayers[] = {
    {160, 90, 6.0F, 100'000}, {320, 180, 12.0F, 200'000}, {640, 360, 30.0F}, {1280, 720, 30.0F, 2'500'000}};

}  // namespace

CKroLocalVideoTrack::CKroLocalVideoTrack() : CKroObject("IKroLocalVideoTrack", kCameraEncoder) {
    KRO_DETAIL_THIS("CKroLocalVideoTrack::CKroLocalVideoTrack begin");
    m_pControl->pTrack = this;
    KRO_INFO_THIS("CKroLocalVideoTrack::CKroLocalVideoTrack end");
}

CKroLocalVideoTrack::~CKroLocalVideoTrack() {
    UnsubscribeAll();
    KRO_DETAIL_CID("CKroLocalVideoTrack::~CKroLocalVideoTrack begin");
    {
        // OnReferenceDestory has seen to it that this does not wait inside an observer.
        const std::lock_guard lock(m_pControl->mutex);
        UninitUnderLock();
    }
    KRO_INFO_CID("CKroLocalVideoTrack::~CKroLocalVideoTrack end");
}

void CKroLocalVideoTrack::OnReferenceDestory() {
    const std::shared_ptr<Control> pControl = m_pControl;  // The lock outlives the track.
    const auto destroy = [](CKroLocalVideoTrack* pTrack) { pTrack->CKroEncodingVideoTrack::OnReferenceDestory(); };
    if (!CKroObserverManager::IsDelivering()) {
        destroy(this);
    } else if (const auto lock = LockControlToStop()) {
        destroy(this);
    } else {
        // A posted action holds the lock, or another thread reports to the track, and may be waiting for this
        // observer. The track goes with the next event.
        PostInvokeEvent(GetThread(0), [pLast = std::shared_ptr<CKroLocalVideoTrack>(this, destroy)] {});
    }
}

KroResult CKroLocalVideoTrack::Init(uint32_t uCallId) {
    const TrackOperation init = Operation("Init");
    m_uCallId = uCallId;
    KRO_INFO_CID(init << " begin");
    SetCallId(uCallId);
    if (!m_pObserverManager) {
        return FailTrack(Missing(init, "m_pObserverManager"));
    }
    KroResult result = CreateCodec(init, kDefaultSendCodec);
    result = result == KRO_S_OK ? CreateSourceChannel(init) : result;
    if (result == KRO_S_OK) {
        PrepareSourceChannel(kDefaultSendCodec.eCodecType);
        m_stEncodeConfig.Store(ApplyLayers(tolan::EngineCodec_H264Svc, kDefaultLayers));
        result = CreateCameraProcessing(init, this);
    }
    if (result == KRO_S_OK) {
        m_eState = KroTrackState_Ready;
        KRO_INFO_CID(init << " end");
    }
    return result;
}

KroResult CKroLocalVideoTrack::InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) {
    const KroResult result = CKroEncodingVideoTrack::InitKroConfig(uCallId, eSessionType, iDirection);
    if (result == KRO_S_OK) {
        SubscribeConfig("EnableMLFaceDetect", [this](const kroStore::KroConfigEvent& event) {
            SetProcessingOption(tolan::DAX_PROCESSING_OPTION_ML_FACE_DETECT, event.value.ToBool());
        });
    }
    return result;
}

std::unique_lock<CYqMutexThreadRecursive> CKroLocalVideoTrack::LockControl() const {
    if (CKroObserverManager::IsDelivering()) {
        return {m_pControl->mutex, std::try_to_lock};
    }
    return std::unique_lock(m_pControl->mutex);
}

std::unique_lock<CYqMutexThreadRecursive> CKroLocalVideoTrack::LockControlToStop() {
    auto lock = LockControl();
    if (!lock || !CKroObserverManager::IsDelivering()) {
        return lock;
    }
    // A camera report may be on its way to the observers, or they may be hearing one, for instance inside a picture;
    // or a renderer may be inside a picture of the camera.
    const auto pCamera = CaptureInstance();
    if ((pCamera && pCamera->Events().IsBusyElsewhere()) ||
        (m_pObserverManager && m_pObserverManager->IsDeliveringElsewhere()) || IsRenderingElsewhere()) {
        lock.unlock();
    }
    return lock;
}

KroResult CKroLocalVideoTrack::Start(bool) {
    const uint32_t uStops = m_uStops;
    if (const auto lock = LockControl()) {
        ++m_uStarts;
        return StartUnderLock();
    }
    return PostAction([uStops](CKroLocalVideoTrack& track) {
        if (track.m_uStops == uStops) {
            track.StartUnderLock();
        }
    });
}

KroResult CKroLocalVideoTrack::StartUnderLock() {
    const auto pDevice = m_pCapDevice.Load();
    if (const auto result = BeginStart(pDevice.Get())) {
        return *result;
    }
    if (!pDevice) {
        if (const KroResult result = GetDefaultCamera(); result != KRO_S_OK) {
            return Checked(Operation("Start"), "GetDefaultCamera()", result);
        }
    } else if (const auto pCamera = CaptureInstance()) {
        KRO_INFO_THIS("CKroLocalVideoTrack::start pCaptureSource: " << pCamera);
    } else if (!AttachCamera()) {
        return FailTrack(MissingCamera("Start"));
    }

    if (int32_t iSpeed = m_iAV1EncoderSpeed; iSpeed != kNoEncoderSpeed) {
        SetChannelParam(BlockSetting(tolan::DAX_AV1_ENCODER_SPEED, iSpeed));
    }
    if (const KroResult result = StartCamera(); result != KRO_S_OK) {
        DetachCamera();
        return result;
    }
    SetProcessingOption(tolan::DAX_PROCESSING_OPTION_SWITCH7, m_bVideoProcessingSwitch7.load());
    return FinishStart();
}

KroResult CKroLocalVideoTrack::Stop() {
    if (const auto lock = LockControlToStop()) {
        const KroResult result = StopUnderLock();
        ++m_uStops;
        return result;
    }
    return PostAction([uStarts = m_uStarts.load()](CKroLocalVideoTrack& track) {
        if (track.m_uStarts == uStarts) {
            track.StopUnderLock();
        }
    });
}

KroResult CKroLocalVideoTrack::StopUnderLock() {
    if (const auto result = BeginStop()) {
        return *result;
    }
    const auto pCamera = CaptureInstance();
    if (!pCamera) {
        return FailTrack(MissingCamera("Stop"));
    }
    const CKroObserverManager::DropOtherEvents dropping(m_pObserverManager);
    StopSending();
    if (const KroResult result = pCamera->Stop(); result != KRO_S_OK) {
        KRO_WARNING_THIS("CKroLocalVideoTrack::Stop, video capture engine stop return error - " << result);
    }
    removeAllRenders();
    stopAllRenders();

    const auto pProcessor = m_pVideoProcessor.Load();
    RemoveFromOutput(pProcessor.Get(), SourceChannel().Get());
    pCamera->RemoveVideoDeliverer(pProcessor.Get());
    DetachCamera();
    KRO_INFO_THIS("CKroLocalVideoTrack::Stop, release m_pVideoCapEngine");
    m_bCaptureRetryArmed = true;
    return FinishStop();
}

KroResult CKroLocalVideoTrack::Uninit() {
    if (const auto lock = LockControlToStop()) {
        return UninitUnderLock();
    }
    return PostAction([](CKroLocalVideoTrack& track) { track.UninitUnderLock(); });
}

KroResult CKroLocalVideoTrack::UninitUnderLock() {
    KRO_INFO_CID("CKroLocalVideoTrack::Uninit begin");
    const CKroObserverManager::DropOtherEvents dropping(m_pObserverManager);
    m_pControl->pTrack = nullptr;
    if (StopUnderLock() != KRO_S_OK) {
        // A track that has lost its camera while live is still sending, and connected.
        StopSending();
        removeAllRenders();
    }
    if (const auto pProcessor = m_pVideoProcessor.Load()) {
        RemoveFromOutput(pProcessor.Get(), SourceChannel().Get());
        pProcessor->SetNotifySink(nullptr);
    }
    m_portrait.Release();
    ReleaseGestureFilter();
    m_pCapDevice.Store(nullptr);
    m_pCodec.Store(nullptr);
    UnInitEngineAndSourceChannel("Uninit");

    RemoveObserverGroup<IKroMediaCaptureObserver>();
    RemoveObserverGroup<IKroRenderThreadObserver>();
    RemoveObserverGroup<IKroLocalVideoTrackObserver>();
    DetachCamera();
    m_zindleEntity.Reset();
    m_eState = KroTrackState_Stopped;
    KRO_INFO_CID("CKroLocalVideoTrack::Uninit end");
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::PostAction(std::function<void(CKroLocalVideoTrack&)> action) {
    return PostInvokeEvent(GetThread(0), [pControl = m_pControl, run = std::move(action)] {
        const std::lock_guard lock(pControl->mutex);
        if (pControl->pTrack) {
            run(*pControl->pTrack);
        }
    });
}

KroResult CKroLocalVideoTrack::SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) {
    const KroResult result = CKroEncodingVideoTrack::SendEvent(eEvent, pValue, uSize);
    return eEvent == KroTrackEvent_RenderingType ? KRO_S_OK : result;
}

KroResult CKroLocalVideoTrack::CreateZindleEntity() {
    return AcquireStatisticsEntity(
        KroMediaType_MainVideo, {"CKroLocalVideoTrack::CreateZindleEntity", "CKroLocalVideoTrack::CreateZindleEntity",
                                 "CKroLocalVideoTrack::InCreateZindleEntity"});
}

KroResult CKroLocalVideoTrack::GetStatistics(KroVideoStatistics* pStatistics, bool) {
    const KroResult result = ReadEntityStatistics(pStatistics);
    if (m_zindleEntity.Get()) {
        GetProcessingStatistics(pStatistics);
    }
    return result;
}

KroResult CKroLocalVideoTrack::GetProcessingStatistics(KroVideoStatistics* pStatistics) {
    if (!pStatistics) {
        return KRO_E_INVALIDARG;
    }
    tolan::ProcessingStatistics processing{};
    tolan::ProcessingStatistics portrait{};
    int32_t iFaces = 0;
    if (const auto pProcessor = m_pVideoProcessor.Load()) {
        pProcessor->GetOption(tolan::DAX_PROCESSING_OPTION_STATISTICS, &processing, sizeof(processing));
        pProcessor->GetOption(tolan::DAX_PROCESSING_OPTION_FACE_COUNT, &iFaces, sizeof(iFaces));
    }
    if (const auto pFilter = m_portrait.Filter()) {
        pFilter->GetParam(tolan::DAX_PROCESSING_OPTION_STATISTICS, &portrait, sizeof(portrait));
    }
    std::ranges::copy(processing.uCounters, pStatistics->uProcessingValues0);
    pStatistics->uProcessingValue64 = processing.uFramesDropped;
    pStatistics->iProcessingPeak = std::max(pStatistics->iProcessingPeak, iFaces);
    pStatistics->uPortraitValue0 = portrait.uCounters[0];
    pStatistics->uPortraitValue48 = portrait.uFilterTimeMs;
    pStatistics->uPortraitValue52 = portrait.uFilterWidth;
    pStatistics->uPortraitValue56 = portrait.uFilterHeight;
    pStatistics->byPortraitValue60 = portrait.bFilterActive;
    return KRO_S_OK;
}

}  // namespace kro
