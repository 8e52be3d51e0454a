// The life, the statistics and the synchronisation of the sharing track.
#include "audio_send/KroLocalAudioSharingTrack.h"

#include "track/KroAudioCodec.h"

namespace kro {
namespace {

/// Behind the shared screen, which is therefore the source of their box.
constexpr uint32_t kSyncPriority = 1;

constexpr TapRoute kRendererRoutes[] = {{KroRenderKind_CaptureBeforeEncode, ZubTapPoint_Sharing}};
constexpr TapRoute kProcessingRoutes[] = {{KroProcessLocation_CaptureInProcessing, ZubProcessingPoint_Sharing}};

constexpr AudioSendTraits kTraits{
    "CKroLocalAudioSharingTrack",
    {"CKroLocalAudioSharingTrack::StartTimer(), Failed to schedule timer",
     "CKroLocalAudioSharingTrack::StopTimer(), Failed to cancel timer", true},
    kRendererRoutes,
    {.routes = kProcessingRoutes,
     .pRefusedWord = "location",
     .pNoAdapterClass = "CKroLocalAudioTrack",
     .bLogsNullOnAdd = false},
};

}  // namespace

CKroLocalAudioSharingTrack::CKroLocalAudioSharingTrack(std::weak_ptr<IZubAudioEngine> pEngine)
    : CKroObject(kTraits, std::move(pEngine)) {
    if (const auto pLiveEngine = m_pEngine.Lock()) {
        m_pAudioChannelManager.Store(AudioChannelManagerInterface::GetChannelManagerInterfaceV11(pLiveEngine));
    }
}

CKroLocalAudioSharingTrack::~CKroLocalAudioSharingTrack() {
    Uninit();
    m_statisticsTimer.ReleaseThread();
    if (const auto pManager = m_pAudioChannelManager.Load()) {
        pManager->SetAudioSyncInterface(nullptr);
    }
}

KroResult CKroLocalAudioSharingTrack::Init(const uint32_t& uCallId) {
    KRO_DETAIL_CID("CKroLocalAudioSharingTrack::Init(), begin");
    m_status.SetCallId(uCallId);
    const auto pEngine = m_pEngine.LockOrExpired("Init");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    if (m_bInitialized) {
        return KRO_S_OK;
    }
    // The identity learns the call id further down, so this is "0" on a new track.
    AnnounceCallId(ZubProcessOption_SendCallId, m_uCallId);
    const auto pManager = m_pAudioChannelManager.Load();
    if (!pManager) {
        KRO_ERROR_THIS("CKroLocalAudioSharingTrack::SetSyncController, invalid audio channel");
        return KRO_E_FAIL;
    }
    const auto result =
        OpenSendPath(kTraits.pClass, [&] { return pManager->CreateSharingChannel(kZubDefaultChannelFlags); });
    if (!result) {
        return KRO_E_FAIL;
    }
    pManager->SetAudioSyncInterface(this);
    m_uCallId = uCallId;
    m_eSessionType = KroSessionType_AudioSlide;
    UpdateIdentityToInstances();
    m_bInitialized = true;
    KRO_INFO_CID("CKroLocalAudioSharingTrack::Init(), end CodecChannelID =" << m_iChannelId_Record);
    return *result;
}

KroResult CKroLocalAudioSharingTrack::Uninit() {
    KRO_DETAIL_CID("CKroLocalAudioSharingTrack::Uninit(), begin");
    // The media engine hears of no stop from here on; its own Uninit ends the sharing.
    ForgetStatusSink();
    const auto pEngine = m_pEngine.LockOrExpired("UnInit");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    if (!m_bInitialized.exchange(false)) {
        return KRO_S_OK;
    }
    ReleaseStatisticsThread();
    m_sync.SetController(nullptr);
    Stop();
    CloseMediaDevice();
    CloseSendPath();
    KRO_INFO_CID("CKroLocalAudioSharingTrack::Uninit(), end");
    m_pEngine.Reset();
    return KRO_S_OK;
}

// A step of Uninit alone, which has forgotten the status sink by then: there is nobody left to tell.
void CKroLocalAudioSharingTrack::CloseMediaDevice() {
    KRO_DETAIL_CID("CKroLocalAudioSharingTrack::CloseMediaDevice(), begin");
    m_bStoped = true;
    KRO_INFO_CID("CKroLocalAudioSharingTrack::CloseMediaDevice(), end");
}

void CKroLocalAudioSharingTrack::SetSendEnabled(bool bEnabled) {
    if (const TransportPtr pTransport = Transport()) {
        pTransport->m_bSendEnabled = bEnabled;
    }
}

KroResult CKroLocalAudioSharingTrack::Start(bool /*bStartDevice*/) {
    KRO_DETAIL_CID("CKroLocalAudioSharingTrack::Start, start");
    SetSendEnabled(true);
    const auto answer = m_status.Report(KroAudioTrackStatus_StartSharing);
    if (!answer) {
        return KRO_E_FAIL;
    }
    if (*answer != KRO_S_OK) {
        const KroResult result = MapStartError(*answer, KRO_E_AUDIO_START_CAPTURE);
        KRO_ERROR_THIS("CKroLocalAudioSharingTrack::Start, StartSend failure, fail code "
                       << *answer << ", return error: " << result << ". Stop sending in transport.");
        SetSendEnabled(false);
        return result;
    }
    m_bStoped = false;
    m_uBitRate = 0;
    if (const KroResult result = m_statisticsTimer.SendStart(); result != KRO_S_OK) {
        KRO_ERROR_THIS(
            "CKroLocalAudioSharingTrack::Start, Failed to send start event to statics thread, ret = " << result);
    }
    KRO_INFO_THIS("CKroLocalAudioSharingTrack::Start end, ret=" << KRO_S_OK);
    return KRO_S_OK;
}

KroResult CKroLocalAudioSharingTrack::Stop() {
    if (m_bStoped) {
        return KRO_S_OK;
    }
    KRO_DETAIL_CID("CKroLocalAudioSharingTrack::Stop, start");
    SetSendEnabled(false);
    KroResult ret = m_statisticsTimer.SendStop();
    if (ret != KRO_S_OK) {
        KRO_ERROR_THIS("CKroLocalAudioSharingTrack::Stop, Failed to send stop event to sending thread"
                       << KRO_PAIR(ret));
    }
    if (const auto answer = m_status.Report(KroAudioTrackStatus_StopSharing)) {
        ret = *answer;
        KRO_INFO_THIS("CKroLocalAudioSharingTrack::Stop, StopSharing() return " << ret);
    }
    EndSending();
    m_bStoped = true;
    KRO_INFO_CID("CKroLocalAudioSharingTrack::Stop, end" << KRO_PAIR(ret));
    return ret;
}

KroResult CKroLocalAudioSharingTrack::AddMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    KRO_INFO_THIS("CKroLocalAudioSharingTrack::AddMediaExternalProcessing() Begin");
    return m_taps.AddProcessing(kTraits.processing, pProcessing);
}

void CKroLocalAudioSharingTrack::OnTimer(uint32_t uElapsedMs) {
    if (MeasureBitRate(uElapsedMs)) {
        const uint32_t uValue = m_pAudioChannelManager.Load()->GetSharingStatisticValue();
        if (const auto pEntity = m_pAudioStatInfo.Get()) {
            pEntity->SetSharingValue(uValue);
        }
    }
    const auto pEngine = m_pEngine.LockOrLog("OnTimer", " m_pEngine expired!");
    if (!pEngine) {
        return;
    }
    if (CheckSendingAtTick()) {
        ReportAudioMetrics(pEngine, ZubMetricsId_Sharing,
                           {.eEvent = ZubMetricsEvent_SharingBitRate, .uSendBitRate = m_uBitRate});
    }
    KRO_DETAIL_THIS("CKroLocalAudioSharingTrack::OnTimer(), statistics BitRate=" << m_uBitRate);
}

KroResult CKroLocalAudioSharingTrack::GetStatistics(KroAudioStatistics* pStatistics) {
    if (!pStatistics) {
        return KRO_E_INVALIDARG;
    }
    const auto pEngine =
        m_pEngine.LockOrLog("GetStatistics", ", Audio engine [m_pEngine] is NULL", KroTraceLevel_Error);
    const auto pManager = m_pAudioChannelManager.Load();
    if (!pEngine || !pManager) {
        return KRO_E_INVALIDPOINTER;
    }
    ZubSendStatistics sent;
    pManager->GetSharingSendStatistics(&sent);
    FillStatistics(sent, *pStatistics);
    if (const KroCodecType eCodecType = StatisticsCodecType(sent.iPayloadType); eCodecType != KroCodecType_Unknown) {
        pStatistics->eCodecType = eCodecType;
    }
    return KRO_S_OK;
}

KroResult CKroLocalAudioSharingTrack::UpdateIdentityToInstances() {
    KRO_INFO_CID("CKroLocalAudioSharingTrack::UpdateIdentityToInstances()");
    return CKroAudioSendTrack::UpdateIdentityToInstances();
}

KroResult CKroLocalAudioSharingTrack::CreateZindleEntity() {
    const KroResult result = m_pAudioStatInfo.Acquire(KroMediaType_ContentAudio, m_uCallId);
    if (result == KRO_S_FALSE) {
        KRO_INFO_CID("CKroLocalAudioSharingTrack::CreateZindleEntity, same CallId to create. Do nothing");
    } else if (KroFailed(result)) {
        KRO_ERROR_THIS("CKroLocalAudioSharingTrack::InCreateZindleEntity, create ZindleEntity failed!");
    } else {
        KRO_INFO_CID("CKroLocalAudioSharingTrack::CreateZindleEntity, zindle created with callId="
                     << m_uCallId << "mediaEntityType = KroMediaType_ContentAudio m_pAudioStatInfo = "
                     << m_pAudioStatInfo.Get().get());
    }
    return result;
}

KroResult CKroLocalAudioSharingTrack::GetSyncObjectType(uint32_t* pPriority) {
    return WriteOut(pPriority, kSyncPriority);
}

KroResult CKroLocalAudioSharingTrack::SetSyncSource(bool bSyncSource) {
    m_sync.SetSource(bSyncSource);
    KRO_INFO_THIS("CKroLocalAudioSharingTrack::SetSyncSource, bSyncSource = " << bSyncSource);
    return KRO_S_OK;
}

KroResult CKroLocalAudioSharingTrack::SetSyncController(IKroMediaSyncController* pController) {
    KRO_INFO_THIS("CKroLocalAudioSharingTrack::SetSyncController, begin, pController = " << pController);
    m_sync.SetController(pController);
    KRO_INFO_THIS("CKroLocalAudioSharingTrack::SetSyncController, end");
    return KRO_S_OK;
}

ZubResult CKroLocalAudioSharingTrack::GetTimestampDelay(uint32_t uTimestamp, uint32_t* puDelay) {
    const RefPtr<IKroMediaSyncController> pController = m_sync.Controller();
    if (!pController) {
        return KRO_E_INVALIDPOINTER;
    }
    const KroResult result = pController->GetTimestampDelay(uTimestamp, puDelay);
    return result == KRO_E_NOTREADY ? KRO_E_NOSYNCSOURCE : result;
}

}  // namespace kro
