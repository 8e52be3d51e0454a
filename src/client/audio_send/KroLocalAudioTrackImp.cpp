// The life of the microphone track: Init, starting and stopping, Uninit.
#include "audio_send/KroLocalAudioTrackImp.h"

#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubDevices.h"

namespace kro {
namespace {

constexpr TapRoute kRendererRoutes[] = {
    {KroRenderKind_CaptureFromHardware, ZubTapPoint_Captured},
    {KroRenderKind_CaptureBeforeProcessing, ZubTapPoint_Captured},
    {KroRenderKind_CaptureBeforeEncode, ZubTapPoint_Processed},
    {KroRenderKind_CaptureInProcessing, ZubTapPoint_EncoderInput},
};

constexpr TapRoute kProcessingRoutes[] = {
    {KroProcessLocation_CaptureBeforeProcessing, ZubProcessingPoint_CaptureEarly},
    {KroProcessLocation_CaptureBeforeEncode, ZubProcessingPoint_CaptureLate},
    {KroProcessLocation_CaptureInProcessing, ZubProcessingPoint_Sharing},
};

constexpr AudioSendTraits kTraits{
    "CKroLocalAudioTrack",
    {"CKroLocalAudioTrack::StartTimer(), Failed to schedule timer",
     "CKroLocalAudioTrack::StopTimer(), Failed to cancel timer", true},
    kRendererRoutes,
    {.routes = kProcessingRoutes},
};

}  // namespace

CKroLocalAudioTrack::CKroLocalAudioTrack(std::weak_ptr<IZubAudioEngine> pEngine)
    : CKroAudioSendTrack(kTraits, std::move(pEngine)), m_dumps(*this, TraceThis()) {
    KRO_DETAIL_THIS("CKroLocalAudioTrack::CKroLocalAudioTrack begin");
    KRO_INFO_THIS("CKroLocalAudioTrack::CKroLocalAudioTrack end");
}

CKroLocalAudioTrack::~CKroLocalAudioTrack() {
    UnsubscribeAll();
    CKroLocalAudioTrack::Uninit();
    m_statisticsTimer.ReleaseThread();
}

KroResult CKroLocalAudioTrack::Init(const uint32_t& uCallId) {
    KRO_DETAIL_CID("CKroLocalAudioTrack::Init(), begin");
    m_status.SetCallId(uCallId);
    m_uQSBId = 0;
    const auto pEngine = m_pEngine.LockOrExpired("Init");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    if (m_bInitialized) {
        return KRO_S_OK;
    }
    // This is the identity's call id, which only the host sets: "0" on a new track.
    AnnounceCallId(ZubProcessOption_SendCallId, m_uCallId);
    const auto result =
        OpenSendPath(kTraits.pClass, [&] { return pEngine->CreateRecordChannel(kZubDefaultChannelFlags); });
    if (!result) {
        return KRO_E_FAIL;
    }
    TakeManagers(pEngine);
    m_bInitialized = true;
    KRO_INFO_CID("CKroLocalAudioTrack::Init(), end");
    return *result;
}

void CKroLocalAudioTrack::TakeManagers(const AudioEnginePtr& pEngine) {
    m_pAudioChannelManager.Store(AudioChannelManagerInterface::GetChannelManagerInterfaceV11(pEngine));
    m_pAudioDeviceManager = DeviceManagerInterface::GetInterfaceV11(pEngine);
}

KroResult CKroLocalAudioTrack::Uninit() {
    const auto pEngine = m_pEngine.LockOrExpired("UnInit");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    if (!m_bInitialized) {
        return KRO_S_OK;
    }
    KRO_DETAIL_THIS("CKroLocalAudioTrack::Uninit(), begin");
    ReleaseStatisticsThread();
    m_pAudioChannelManager.Store(nullptr);
    m_pAudioDeviceManager.reset();
    Stop();
    CloseMediaDevice();
    CloseSendPath();
    m_status.SetCallId(CKroAudioStatusReporter::kNoCallId);
    m_uQSBId = 0;
    m_bInitialized = false;
    KRO_INFO_THIS("CKroLocalAudioTrack::Uninit(), end");
    m_pEngine.Reset();
    return KRO_S_OK;
}

KroResult CKroLocalAudioTrack::InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) {
    KRO_INFO_CID("kro::CKroLocalAudioTrack::InitKroConfig, callId=" << uCallId << ", sessionType=" << eSessionType
                                                                    << ", dir=" << iDirection);
    if (BindConfig(uCallId, eSessionType) != KRO_S_OK) {
        return KRO_E_FAIL;
    }
    if (const auto pEngine = m_pEngine.Lock()) {
        pEngine->InitTrackConfig(uCallId, eSessionType, static_cast<uint32_t>(iDirection));
    }
    SubscribeConfig("VesnaAEC", [&engine = m_pEngine](const kroStore::KroConfigEvent& event) {
        if (const auto pEngine = engine.Lock()) {
            pEngine->EnableVesnaAEC(event.value.ToBool());
        }
    });
    return KRO_S_OK;
}

KroResult CKroLocalAudioTrack::SetRTPChannel(nasp::IRTPChannel* pChannel) {
    CKroAudioSendTrack::SetRTPChannel(pChannel);
    if (const TransportPtr pTransport = Transport()) {
        pTransport->SetQSBIdForSI(m_uQSBId);
        KRO_INFO_THIS("CKroLocalAudioTrack::SetRTPChannel  SetQSBIdForSI, CSI = " << m_uQSBId);
    }
    return KRO_S_OK;
}

KroResult CKroLocalAudioTrack::AddMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    KRO_INFO_THIS("CKroLocalAudioTrack::AddMediaExternalProcessing(),processing:" << pProcessing);
    return m_taps.AddProcessing(kTraits.processing, pProcessing);
}

KroResult CKroLocalAudioTrack::Start(bool bStartDevice) {
    const auto pEngine = m_pEngine.LockOrExpired("Start");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    KRO_DETAIL_CID("CKroLocalAudioTrack::Start, start");
    m_uLastCaptureCount = 0;
    if (!HasChannel()) {
        KRO_ERROR_THIS("CKroLocalAudioTrack::Start, m_iChannelId_Record is " << m_iChannelId_Record);
        return KRO_E_FAIL;
    }
    int32_t iMicrophones = 0;
    if (const KroResult result = CountMicrophones(*pEngine, iMicrophones); result != KRO_S_OK) {
        return result;
    }
    pEngine->SetDropSeconds(m_iChannelId_Record, kZubDropSecondsIntervalMs, m_bEnableDropSeconds);
    const TransportPtr pTransport = Transport();
    if (const auto pChannel = RTPChannel(); pTransport && pChannel) {
        pTransport->SetRTPChnnel(pChannel.Get());
    }
    KRO_DETAIL_THIS("CKroLocalAudioTrack::Start, Start send, m_iChannelId_Record = " << m_iChannelId_Record);
    if (!m_status.HasSink()) {
        return KRO_E_FAIL;
    }
    const KroResult result = bStartDevice ? StartCaptureEngine() : KRO_S_OK;
    m_uStartTime = YqNowMs();
    KRO_INFO_THIS("CKroLocalAudioTrack::Start(bStartDevice) end"
                  << KRO_PAIR(result) << ",bStartDevice = " << bStartDevice << ",  there are " << iMicrophones
                  << " microphones in this system.");
    return result;
}

KroResult CKroLocalAudioTrack::CountMicrophones(IZubAudioEngine& engine, int32_t& iCount) const {
    RefPtr<IZubAudioDeviceEnumerator> pEnumerator;
    engine.GetDeviceEnumerator(pEnumerator.Receive());
    if (!pEnumerator) {
        KRO_ERROR_THIS("CKroLocalAudioTrack::Start, can't get device enumerator. ");
        return KRO_E_FAIL;
    }
    iCount = pEnumerator->GetCaptureDeviceNumber();
    if (iCount <= 0) {
        KRO_ERROR_THIS("CKroLocalAudioTrack::Start, it hasn't any audio capture devices, return error: "
                       << KRO_E_AUDIO_NO_CAPTURE_DEVICE);
        return KRO_E_AUDIO_NO_CAPTURE_DEVICE;
    }
    return KRO_S_OK;
}

KroResult CKroLocalAudioTrack::Stop() {
    if (m_bStoped) {
        return KRO_S_OK;
    }
    const auto pEngine = m_pEngine.LockOrExpired("Stop");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    m_dumps.EndRunning();
    KRO_DETAIL_CID("CKroLocalAudioTrack::Stop, start");
    m_uLastCaptureCount = 0;
    const KroResult ret = m_statisticsTimer.SendStop();
    if (ret != KRO_S_OK) {
        KRO_ERROR_THIS("CKroLocalAudioTrack::Stop, Failed to send stop event to sending thread" << KRO_PAIR(ret));
    }
    if (HasChannel()) {
        if (const TransportPtr pTransport = Transport(); pTransport && RTPChannel()) {
            pTransport->SetRTPChnnel(nullptr);
        }
        ReportStop("Stop");
        EndSending();
    }
    m_bStoped = true;
    m_uStartTime = 0;
    KRO_INFO_CID("CKroLocalAudioTrack::Stop, end" << KRO_PAIR(ret));
    return KRO_S_OK;
}

KroResult CKroLocalAudioTrack::CloseMediaDevice() {
    KRO_DETAIL_THIS("CKroLocalAudioTrack::CloseMediaDevice(), begin");
    if (!m_bStoped) {
        ReportStop("CloseMediaDevice");
    }
    m_bStoped = true;
    m_iChannelId_Record = kZubNoChannel;
    KRO_INFO_THIS("CKroLocalAudioTrack::CloseMediaDevice(), end");
    return KRO_S_OK;
}

void CKroLocalAudioTrack::ReportStop(const char* pOperation) const {
    if (m_status.Report(KroAudioTrackStatus_StopSend, m_iChannelId_Record).value_or(KRO_S_OK) != KRO_S_OK) {
        KRO_ERROR_THIS("CKroLocalAudioTrack::" << pOperation << ", Stop record unsuccessfully:" << m_iChannelId_Record);
    }
}

KroResult CKroLocalAudioTrack::StartCaptureEngine() {
    KRO_INFO_CID("CKroLocalAudioTrack::StartCaptureEngine(), begin");
    KroResult result = KRO_E_FAIL;
    const auto answer =
        HasChannel() ? m_status.Report(KroAudioTrackStatus_StartSend, m_iChannelId_Record) : std::nullopt;
    if (answer == KRO_S_OK) {
        m_bStoped = false;
        result = KRO_S_OK;
    } else if (answer) {
        result = MapStartError(*answer, KRO_E_AUDIO_START_CAPTURE);
        KRO_ERROR_THIS("CKroLocalAudioTrack::Start, StartSend failure, fail code " << *answer
                                                                                   << ", return error: " << result);
    }
    m_uBitRate = 0;
    // The timer also runs after a refused start, until Uninit.
    if (m_statisticsTimer.HasThread()) {
        const KroResult posted = m_statisticsTimer.PostStart();
        KRO_INFO_CID("CKroLocalAudioTrack::StartCaptureEngine(bStartDevice), post start event to statics thread, ret = "
                     << posted);
    }
    return result;
}

KroResult CKroLocalAudioTrack::StopCaptureEngine() {
    KRO_INFO_THIS("CKroLocalAudioTrack::StopCaptureEngine(), begin");
    if (!HasChannel()) {
        return KRO_E_FAIL;
    }
    const KroResult result = m_status.Report(KroAudioTrackStatus_StopSend, m_iChannelId_Record).value_or(KRO_E_FAIL);
    if (result == KRO_S_OK) {
        m_bStoped = true;
    }
    return result;
}

KroResult CKroLocalAudioTrack::DisposeAudioUnit4IOS() {
    KRO_INFO_THIS("CKroLocalAudioTrack::DisposeAudioUnit4IOS(), begin");
    return RequestWithChannel(KroAudioTrackStatus_DisposeCaptureUnit, m_iChannelId_Record);
}

KroResult CKroLocalAudioTrack::MandatoryStartOrStopAudioUnit(bool bStart) {
    KRO_INFO_THIS("CKroLocalAudioTrack::MandatoryStartOrStopAudioUnit(),bStart" << bStart);
    return RequestWithChannel(
        bStart ? KroAudioTrackStatus_ForceStartCaptureUnit : KroAudioTrackStatus_ForceStopCaptureUnit, 0);
}

KroResult CKroLocalAudioTrack::SpecialInit4LocalAudioTrack() {
    return RequestWithChannel(KroAudioTrackStatus_SpecialInitCapture, m_iChannelId_Record);
}

KroResult CKroLocalAudioTrack::RequestWithChannel(KroAudioTrackStatus eStatus, int32_t iValue) const {
    return HasChannel() ? m_status.Request(eStatus, iValue) : KRO_E_FAIL;
}

}  // namespace kro
