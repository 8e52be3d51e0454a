#include "audio_send/KroAudioSendTrack.h"

#include "audio_send/KroAudioOptionCall.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubCodecTable.h"
#include "track/KroAudioCodec.h"

#define SEND_TRACE(level, message) KRO_TRACE(level, m_traits.pClass << "::" << message << TraceThis())
#define SEND_INFO(message) SEND_TRACE(KroTraceLevel_Info, message)

namespace kro {
namespace {

std::optional<int32_t> PayloadTypeOf(IKroMediaCodec& codec) {
    KroMediaType eMediaType = KroMediaType_Unknown;
    KroCodecType eCodecType = KroCodecType_Unknown;
    if (codec.GetMediaType(&eMediaType) != KRO_S_OK || codec.GetCodecType(&eCodecType) != KRO_S_OK ||
        eMediaType != KroMediaType_MainAudio) {
        return std::nullopt;
    }
    const int32_t iPayloadType = PayloadTypeOfAudioCodec(eCodecType);
    const bool bSendable = iPayloadType != ZubPayloadType_None && iPayloadType != ZubPayloadType_ComfortNoise;
    return bSendable ? iPayloadType : ZubPayloadType_Opus;
}

void WriteSummary(const CKroSendStatistic::Summary& summary, float& fMax, float& fMin, float& fAverage) {
    fMax = summary.fMax;
    fMin = summary.fMin;
    fAverage = summary.fAverage;
}

}  // namespace

uint32_t FixedOpusBandwidth(int32_t iBitrate) {
    constexpr double kHeaderKilobytes = 2.0;
    const double dKilobytes = iBitrate * 0.125 / 1000.0;
    return static_cast<uint32_t>(static_cast<int64_t>((dKilobytes + kHeaderKilobytes) * 1024.0));
}

KroAdaptiveBandwidthConfig AdaptiveBandwidth(IZubAudioEngine& engine) {
    KroAdaptiveBandwidthConfig config;
    engine.GetAdaptiveBandwidthConfig(&config);
    return config;
}

CKroAudioSendTrack::CKroAudioSendTrack(const AudioSendTraits& traits, std::weak_ptr<IZubAudioEngine> pEngine)
    : CKroObject("IKroLocalAudioTrack", KroTrackRole_Local),
      m_traits(traits),
      m_pEngine(std::move(pEngine), traits.pClass, TraceThis()),
      m_taps(*this, m_pEngine),
      m_statisticsTimer(TraceThis(), traits.timerFailures, [this](uint32_t uElapsedMs) { OnTimer(uElapsedMs); }) {}

KroResult CKroAudioSendTrack::SetAudioTrackStatusSink(IKroAudioTrackStatusSink* pSink) {
    return m_status.SetSink(pSink, m_traits.pClass, TraceThis());
}

std::optional<KroResult> CKroAudioSendTrack::OpenSendPath(const char* pClass,
                                                          const std::function<int32_t()>& createChannel) {
    if (HasChannel()) {
        KRO_ERROR_THIS(pClass << "::Init(), Record channle has existed! m_iChannelId_Record=" << m_iChannelId_Record);
        return std::nullopt;
    }
    m_iChannelId_Record = createChannel();
    KroResult result = KRO_S_OK;
    if (HasChannel() && !Transport()) {
        m_pRecordTransport.Store(std::make_shared<CAudioDataTransport>(m_iChannelId_Record, m_pEngine.Weak()));
    } else {
        KRO_ERROR_THIS(pClass << "::Init(), m_pRecordTransport is NULL! m_pRecordTransport=" << Transport().get());
        result = KRO_E_FAIL;
    }
    if (!m_statisticsTimer.HoldThread()) {
        KRO_ERROR_THIS(pClass << "::Init(), Failed to GetSingletonThread a statics thread");
        return std::nullopt;
    }
    return result;
}

void CKroAudioSendTrack::ReleaseStatisticsThread() {
    if (const KroResult ret = m_statisticsTimer.ReleaseThread(); ret != KRO_S_OK) {
        SEND_TRACE(KroTraceLevel_Error, "Uninit(), Failed to send stop event to sending thread" << KRO_PAIR(ret));
    }
}

void CKroAudioSendTrack::CloseSendPath() {
    m_taps.WithdrawAll();
    if (const TransportPtr pTransport = m_pRecordTransport.Exchange(nullptr)) {
        pTransport->SetRTPChnnel(nullptr);
        TakeRTPChannel();
    }
    m_pAudioStatInfo.Reset();
}

KroResult CKroAudioSendTrack::SetRTPChannel(nasp::IRTPChannel* pChannel) {
    CKroAudioTrack::SetRTPChannel(pChannel);
    if (const TransportPtr pTransport = Transport()) {
        pTransport->SetRTPChnnel(pChannel);
    }
    return KRO_S_OK;
}

KroResult CKroAudioSendTrack::UpdateIdentityToInstances() {
    // An unchanged call id ends it here, so a new session type alone reaches nobody.
    if (const KroResult result = CreateZindleEntity(); result != KRO_S_OK) {
        return result;
    }
    const uint64_t uIdentity = Identity().Pack();
    if (const auto pEngine = m_pEngine.Lock()) {
        pEngine->SetTrackIdentity(m_iChannelId_Record, uIdentity);
    }
    if (const TransportPtr pTransport = Transport()) {
        pTransport->SetIdentity(uIdentity);
    }
    return KRO_S_OK;
}

bool CKroAudioSendTrack::MeasureBitRate(uint32_t uElapsedMs) {
    const TransportPtr pTransport = Transport();
    if (!pTransport) {
        return false;
    }
    const uint32_t uBitRate = BitsPerSecond(pTransport->TakeSentByteCount(), uElapsedMs);
    m_uBitRate = uBitRate;
    if (const auto pEntity = m_pAudioStatInfo.Get()) {
        pEntity->SetBitRate(uBitRate);
    }
    return true;
}

bool CKroAudioSendTrack::CheckSendingAtTick() const {
    const bool bStopped = m_bStoped;
    if (bStopped) {
        SEND_TRACE(KroTraceLevel_Error,
                   "OnTimer, GetAudioStatus false while audio is not init or start, pEngine = nullptr, m_bStoped = "
                       << bStopped);
    }
    return !bStopped;
}

void CKroAudioSendTrack::FillStatistics(const ZubSendStatistics& sent, KroAudioStatistics& statistics) {
    statistics.bySendValue0 = sent.byValue0;
    statistics.uSendValue1 = sent.uValue1;
    statistics.uSendValue3 = sent.uValue3;
    statistics.uSendValue4 = sent.uValue4;
    statistics.uSendValue5 = sent.uValue5;
    statistics.uSendValue6 = sent.uValue6;
    statistics.uBitRate = m_uBitRate;
    statistics.uSendCounter5 = 0;
    // Every track that a factory has handed out has its transport for as long as it has the engine.
    if (const TransportPtr pTransport = Transport()) {
        const CAudioDataTransport::Statistics taken = pTransport->TakeSendStatistics();
        WriteSummary(taken.metricA, statistics.fMetricAMax, statistics.fMetricAMin, statistics.fMetricAAvg);
        WriteSummary(taken.metricB, statistics.fMetricBMax, statistics.fMetricBMin, statistics.fMetricBAvg);
        WriteSummary(taken.voiceLevel, statistics.fVoiceLevelMax, statistics.fVoiceLevelMin, statistics.fVoiceLevelAvg);
    }
}

std::optional<int32_t> CKroAudioSendTrack::ChoosePayloadType(IKroMediaCodec* pCodec, AudioEnginePtr& pEngine) {
    if (pCodec) {
        m_pCodec.Store(pCodec);
    }
    pEngine = m_pEngine.LockOrExpired("SetCodec");
    if (!pEngine) {
        return std::nullopt;
    }
    const RefPtr<IKroMediaCodec> pKept = m_pCodec.Load();
    const std::optional<int32_t> payloadType = pKept ? PayloadTypeOf(*pKept) : ZubPayloadType_Opus;
    const bool bPellit =
        payloadType && (*payloadType == ZubPayloadType_PellitHP || *payloadType == ZubPayloadType_PellitULP);
    if (!m_bEnablePellit && bPellit) {
        SEND_TRACE(KroTraceLevel_Warning, "SetCodec, failed to set codec because Pellit is disabled");
        return std::nullopt;
    }
    return payloadType;
}

AudioCodecEntry CKroAudioSendTrack::LookUpCodec(IZubAudioEngine& engine, int32_t iPayloadType) {
    const int32_t iCount = engine.GetNumOfCodecs();
    for (int32_t iIndex = 0; iIndex < iCount; ++iIndex) {
        AudioCodecEntry entry;
        engine.GetCodecByIndex(iIndex, &entry);
        if (entry.iPayloadType == iPayloadType) {
            return entry;
        }
    }
    AudioCodecEntry codec = SendCodec();
    codec.iPayloadType = iPayloadType;
    return codec;
}

AudioCodecEntry CKroAudioSendTrack::SendCodec() {
    const std::lock_guard lock(m_audioTrackLock);
    return m_stCodec;
}

void CKroAudioSendTrack::StoreSendCodec(const AudioCodecEntry& codec) {
    const std::lock_guard lock(m_audioTrackLock);
    m_stCodec = codec;
}

AudioOptionCall CKroAudioSendTrack::BeginOption(const char* pOperation, AudioEnginePtr pEngine, void* pValue,
                                                uint32_t uSize) const {
    return {
        pOperation, TraceThis(), std::move(pEngine), m_pAudioChannelManager.Load(), Transport(), m_iChannelId_Record,
        pValue,     uSize};
}

KroResult CKroAudioSendTrack::AddExternalRenderer(IKroExternalRenderer* pRenderer, KroAudioRawFormat* /*pFormat*/) {
    SEND_INFO("AddExternalRenderer() Begin");
    if (!pRenderer) {
        return KRO_E_INVALIDARG;
    }
    const auto pEngine = m_pEngine.LockOrExpired("AddExternalRenderer");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    const KroRenderKind eKind = pRenderer->GetRenderKind();
    SEND_INFO("AddExternalRenderer() eType = " << eKind);
    CKroAudioDataExternalTransport* pAdapter = AddExternalAudioDataRender(pRenderer, eKind);
    if (!pAdapter) {
        SEND_TRACE(KroTraceLevel_Warning, "AddExternalRenderer() tansport = NULL");
        return KRO_E_OUTOFMEMORY;
    }
    SEND_INFO("AddExternalRenderer() tansport = " << pAdapter);
    const auto point = FindTapPoint(m_traits.rendererRoutes, eKind);
    if (!point) {
        SEND_INFO("AddExternalRenderer() not support type");
        return KRO_E_FAIL;
    }
    const KroResult result = CKroAudioTaps::Attach(*pEngine, *pAdapter, *point);
    SEND_INFO("AddExternalRenderer() pEngine->AddAudioLocalDataTransport = " << result);
    return result;
}

KroResult CKroAudioSendTrack::RemoveExternalRenderer(IKroExternalRenderer* pRenderer) {
    if (!pRenderer) {
        return KRO_E_INVALIDARG;
    }
    const auto pEngine = m_pEngine.LockOrLog("RemoveExternalRenderer()", " pEngine = NULL");
    if (!pEngine) {
        return KRO_E_INVALIDPOINTER;
    }
    const KroRenderKind eKind = pRenderer->GetRenderKind();
    SEND_INFO("RemoveExternalRenderer() eType = " << eKind);
    const auto point = FindTapPoint(m_traits.rendererRoutes, eKind);
    if (!point) {
        SEND_INFO("RemoveExternalRenderer() not support type");
        return KRO_E_FAIL;
    }
    m_taps.Detach(*pEngine, pRenderer, *point);
    return KRO_S_OK;
}

KroResult CKroAudioSendTrack::RemoveMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) {
    SEND_INFO("RemoveMediaExternalProcessing(),processing:" << pProcessing);
    return m_taps.RemoveProcessing(m_traits.processing, pProcessing);
}

}  // namespace kro
