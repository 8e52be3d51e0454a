#include "video_encode/KroVideoEncoder.h"

#include "track/KroDescriptorCodec.h"

namespace kro {
namespace {

constexpr EncoderLayer kSingleLayer[] = {{1280, 720, 30.0F, 1'400'000}};
constexpr EncoderLayer kExternalSingleLayer[] = {{1280, 720, 30.0F, 1'440'000}};
constexpr EncoderLayer kExternalLayers[] = {
    {160, 90, 6.0F, 96'000}, {320, 180, 12.0F, 330'000}, {640, 360, 30.0F, 600'000}, {1280, 720, 30.0F, 1'440'000}};

}  // namespace

CYqTextFormator& operator<<(CYqTextFormator& line, const TrackOperation& operation) {
    line << operation.pClass << "::" << operation.pMethod;
    return operation.pSubject ? line << "(" << operation.pSubject << ")" : line;
}

CYqTextFormator& operator<<(CYqTextFormator& line, const EncoderTail& tail) {
    line << tail.pTrackTag << tail.pSourceTag;
    if (tail.call) {
        line << *tail.call;
    }
    return line << tail.track;
}

const void* AddToOutput(tolan::IVxUnknown* pStage, tolan::IDaxVideoDeliverer* pConsumer) {
    const auto pOutput = Query<tolan::IDaxVideoRenderOutput>(pStage);
    if (pOutput && pConsumer) {
        pOutput->AddRender(pConsumer);
    }
    return pOutput.Get();
}

const void* RemoveFromOutput(tolan::IVxUnknown* pStage, tolan::IDaxVideoDeliverer* pConsumer) {
    const auto pOutput = Query<tolan::IDaxVideoRenderOutput>(pStage);
    if (pOutput && pConsumer) {
        pOutput->RemoveRender(pConsumer);
    }
    return pOutput.Get();
}

CKroVideoEncoder::CKroVideoEncoder(EncoderKind eKind, const TrackLinks& links)
    : m_eVideoQualityType(eKind == kExternalEncoder ? KroVideoQuality_360P : KroVideoQuality_720P),
      m_eKind(eKind),
      m_links(links) {}

TrackOperation CKroVideoEncoder::Operation(const char* pMethod, const char* pSubject) const {
    return {ByKind("CKroLocalVideoTrack", "CKroLocalVideoExternalTrack", "CKroLocalVideoTrackBase"), pMethod, pSubject};
}

EncoderTail CKroVideoEncoder::Tail() const {
    EncoderTail tail{"", "", std::nullopt, m_links.base.TraceThis()};
    if (Is(kShareEncoder)) {
        tail.pTrackTag = SourceKindMethod() == kSourceKindScreenShare ? ",[ScreenShare]" : ",[Video]";
        tail.pSourceTag = GetSourceType() == Kro_SourceType_ScreenShare ? "[share]" : "[camera]";
    }
    return tail;
}

EncoderTail CKroVideoEncoder::TailWithCall() const {
    EncoderTail tail = Tail();
    tail.call = m_links.base.TraceCall();
    return tail;
}

KroResult CKroVideoEncoder::Missing(const TrackOperation& operation, const char* pName) const {
    KRO_ERROR(operation << ", Invalid pointer, " << pName << " = NULL" << m_links.base.TraceThis());
    return KRO_E_INVALIDPOINTER;
}

KroResult CKroVideoEncoder::MissingChannel(const TrackOperation& operation) const {
    return Missing(operation, "m_pVideoSourceChannel");
}

KroResult CKroVideoEncoder::Checked(const TrackOperation& operation, const char* pCall, KroResult result) const {
    if (result != KRO_S_OK) {
        KRO_ERROR(operation << ", " << pCall << " return " << result << m_links.base.TraceThis());
    }
    return result;
}

KroResult CKroVideoEncoder::CheckedChannel(const TrackOperation& operation, const char* pCall, KroResult result) const {
    if (result != KRO_S_OK && pCall) {
        CYqTextFormator call;
        Checked(operation, (call << "m_pVideoSourceChannel->" << pCall).Text(), result);
    }
    return result;
}

KroResult CKroVideoEncoder::FailTrack(KroResult result) {
    m_links.eState = KroTrackState_Error;
    return result;
}

KroResult CKroVideoEncoder::RequireParam(const TrackOperation& operation, const char* pCall,
                                         const ChannelSetting& setting) const {
    return CallChannel(operation, pCall, [&](tolan::IDaxVideoSourceChannel& channel) {
        return channel.SetParams(setting.eParam, setting.uValue, setting.pData, setting.uSize);
    });
}

KroResult CKroVideoEncoder::SetChannelParam(const ChannelSetting& setting, KroResult withoutChannel) const {
    const auto pChannel = SourceChannel();
    return pChannel ? pChannel->SetParams(setting.eParam, setting.uValue, setting.pData, setting.uSize)
                    : withoutChannel;
}

KroResult CKroVideoEncoder::SetProcessingOption(tolan::ProcessingOption eOption, const void* pValue,
                                                uint32_t uSize) const {
    const auto pProcessor = m_links.pProcessor.Load();
    return pProcessor ? pProcessor->SetOption(eOption, pValue, uSize) : KRO_S_OK;
}

KroResult CKroVideoEncoder::CreateCodec(const TrackOperation& operation, const CodecDescriptor& descriptor) {
    const auto pCodec = MakeRef<CKroVideoCodec>(descriptor);
    m_links.pCodec.Store(pCodec);
    return pCodec ? KRO_S_OK : FailTrack(Missing(operation, "m_pCodec"));
}

KroResult CKroVideoEncoder::CreateSourceChannel(const TrackOperation& operation) {
    RefPtr<tolan::IDaxEngine> pEngine;
    KroResult result = tolan::TolanDaxCreateEngine(pEngine.Receive());
    if (Checked(operation, "tolan::TolanDaxCreateEngine(&m_pEngine)", result) != KRO_S_OK || !pEngine) {
        return FailTrack(result != KRO_S_OK ? result : Missing(operation, "m_pEngine"));
    }
    m_pEngine.Store(pEngine);

    const KroVideoSourceType eType = GetSourceType();
    tolan::IDaxVideoSourceChannel* pChannel = nullptr;
    result =
        pEngine->CreateVideoSourceChannel(m_links.base.Label(), tolan::DAX_REALTIME_APP, eType, nullptr, &pChannel);
    if (result != KRO_S_OK) {
        KRO_ERROR(operation << ", m_pEngine->CreateVideoSourceChannel("
                            << ByKind("m_uLabel, DAX_REALTIME_APP, kro::Kro_SourceType_Meeting_Camera",
                                      "m_uLabel, DAX_REALTIME_APP, m_eSourceType",
                                      "this->m_uLabel, DAX_REALTIME_APP, GetSourceType()")
                            << ", NULL, &m_pVideoSourceChannel) return " << result << m_links.base.TraceThis());
        return FailTrack(result);
    }
    if (!pChannel) {
        return FailTrack(MissingChannel(operation));
    }
    m_pVideoSourceChannel.Store(pChannel);
    CYqTextFormator type;
    if (Is(kExternalEncoder)) {
        type << ", eType = " << eType;
    }
    KRO_INFO(operation << ", CreateVideoSourceChannel, m_pVideoSourceChannel=" << pChannel << type.Text()
                       << TailWithCall());
    pChannel->SetNotifySink(this);
    return KRO_S_OK;
}

void CKroVideoEncoder::PrepareSourceChannel(KroCodecType eCodecType) const {
    SourceChannel()->SetCallId(m_links.base.Identity().uCallId);
    SetChannelParam({tolan::DAX_HARDWARE_ACCELERATOR, m_bEnableHardwareAccelerator});
    SetChannelParam({tolan::DAX_EXTERNAL_CODEC_TYPE, eCodecType});
}

KroResult CKroVideoEncoder::CreateCameraProcessing(const TrackOperation& operation,
                                                   tolan::IDaxVideoProcessingNotifySink* pSink) {
    RefPtr<tolan::IDaxVideoProcessing> pProcessor;
    const KroResult result =
        Checked(operation,
                "tolan::TolanDaxCreateVideoProcessing(videotype, 0, &m_pVideoProcessor,m_bEnableHardwareAccelerator)",
                tolan::TolanDaxCreateVideoProcessing(tolan::ProcessingKind_Camera, 0, pProcessor.Receive(),
                                                     m_bEnableHardwareAccelerator));
    if (result != KRO_S_OK || !pProcessor) {
        return FailTrack(result != KRO_S_OK ? result : Missing(operation, "m_pVideoProcessor"));
    }
    m_links.pProcessor.Store(pProcessor);
    pProcessor->SetNotifySink(pSink);
    return KRO_S_OK;
}

KroVideoEncodeConfiguration CKroVideoEncoder::ApplyLayers(uint32_t eEngineCodec,
                                                          std::span<const EncoderLayer> layers) const {
    const auto pChannel = SourceChannel();
    if (!pChannel) {
        return {};
    }
    tolan::EncoderConfig config{};
    pChannel->GetConfigParams(&config);
    SetEncoderLayers(config, eEngineCodec, layers);
    pChannel->SetConfigParams(&config);
    return TopLayerOf(config);
}

void CKroVideoEncoder::UnInitEngineAndSourceChannel(const char* pMethod) {
    const auto pEngine = m_pEngine.Exchange(nullptr);
    if (!pEngine) {
        return;
    }
    if (const auto pChannel = m_pVideoSourceChannel.Exchange(nullptr)) {
        pEngine->DeleteVideoSourceChannel(pChannel->GetChannelId());
    }
    if (!Is(kExternalEncoder)) {
        KRO_ENCODER_LOG(Info, Operation(pMethod) << ", release m_pEngine");
    }
}

std::optional<KroResult> CKroVideoEncoder::BeginStart(const void* pCapDevice) {
    const TrackOperation start = Operation("Start");
    const auto pChannel = SourceChannel();
    CYqTextFormator device;
    if (Is(kCameraEncoder)) {
        device << ",m_pCapDevice=" << pCapDevice;
    }
    KRO_ENCODER_LOG(Info, start << " begin, m_eState=" << m_links.eState << ",m_pVideoSourceChannel=" << pChannel
                                << device.Text() << ",m_pVideoProcessor=" << m_links.pProcessor.Load()
                                << ",m_bEnableHardwareAccelerator=" << m_bEnableHardwareAccelerator
                                << ", m_bEnalbeSimulcastAVC" << m_bEnalbeSimulcastAVC);
    if (m_links.eState == KroTrackState_Live) {
        KRO_ENCODER_LOG(Info, start << ", already live");
        return KRO_S_OK;
    }
    return pChannel ? std::nullopt : std::optional(FailTrack(MissingChannel(start)));
}

KroResult CKroVideoEncoder::FinishStart() {
    const TrackOperation start = Operation("Start");
    if (m_bSendingData) {
        const KroResult result = CallChannel(start, "StartSend()", [](auto& channel) { return channel.StartSend(); });
        if (result != KRO_S_OK) {
            return FailTrack(result);
        }
    }
    m_links.eState = KroTrackState_Live;
    KRO_ENCODER_LOG(Info, start << " end, m_eState=" << m_links.eState);
    return KRO_S_OK;
}

std::optional<KroResult> CKroVideoEncoder::BeginStop() {
    const TrackOperation stop = Operation("Stop");
    KRO_ENCODER_LOG(Info, stop << " begin, m_eState=" << m_links.eState);
    if (m_links.eState == KroTrackState_Ready) {
        KRO_ENCODER_LOG(Warning, stop << ", already stopped");
        return KRO_S_OK;
    }
    return SourceChannel() ? std::nullopt : std::optional(FailTrack(MissingChannel(stop)));
}

void CKroVideoEncoder::StopSending() {
    const auto pChannel = SourceChannel();
    const KroResult result = pChannel ? pChannel->StopSend() : KRO_S_OK;
    if (result != KRO_S_OK && Is(kExternalEncoder)) {
        KRO_ENCODER_LOG(Error, Operation("Stop") << ", video source channel stop send fail");
    } else if (result != KRO_S_OK) {
        KRO_ENCODER_LOG(Warning, Operation("Stop") << ", video source channel stop send return error - " << result);
    }
    m_links.base.EndSending();
}

KroResult CKroVideoEncoder::FinishStop() {
    ClearEncoderStatistics();
    m_links.eState = KroTrackState_Ready;
    KRO_ENCODER_LOG(Info, Operation("Stop") << " end, m_eState=" << m_links.eState << ", ret=" << KRO_S_OK);
    return KRO_S_OK;
}

void CKroVideoEncoder::ClearEncoderStatistics() {
    m_uiMaxEncWidth_STAT = 0;
    m_uiMaxEncHeight_STAT = 0;
    m_uiMaxEncFramerate_STAT = 0;
}

KroResult CKroVideoEncoder::ChangeCodec(IKroMediaCodec* pCodec) {
    if (!pCodec) {
        return KRO_E_INVALIDARG;
    }
    const TrackOperation operation = Operation("SetCodec");
    KRO_ENCODER_LOG(Detail, operation << " begin");
    m_links.pCodec.Store(pCodec);

    KroCodecType eCodecType{};
    pCodec->GetCodecType(&eCodecType);
    if (!Is(kExternalEncoder)) {
        if (const KroResult result = ApplyCodec(eCodecType); result != KRO_S_OK) {
            return result;
        }
    } else if (SourceChannel()) {
        ApplyExternalCodec(eCodecType);
    } else {
        KRO_ENCODER_LOG(Error, operation << " error, source channel is NULL");
        return KRO_E_INVALIDPOINTER;
    }
    SetChannelParam({tolan::DAX_ENGINE_CODEC_TYPE, MapCodecTypeToEngine(eCodecType)});
    KRO_ENCODER_LOG(Info, operation << " end, wCodecType=" << eCodecType);
    return KRO_S_OK;
}

KroResult CKroVideoEncoder::ApplyCodec(KroCodecType eCodecType) const {
    const TrackOperation operation = Operation("SetCodec");
    const KroResult result = RequireParam(operation, "SetParams(DAX_EXTERNAL_CODEC_TYPE, external_codec_type, NULL, 0)",
                                          {tolan::DAX_EXTERNAL_CODEC_TYPE, eCodecType});
    if (result != KRO_S_OK) {
        return result;
    }
    return EditEncoderConfig(operation, [&](tolan::EncoderConfig& config) {
        SetEncoderLayers(config, MapCodecTypeToEngine(eCodecType), kSingleLayer);
        return KRO_S_OK;
    });
}

void CKroVideoEncoder::ApplyExternalCodec(KroCodecType eCodecType) const {
    // A refusal does not count: the host may be going to feed frames that it has encoded itself.
    SetChannelParam({tolan::DAX_EXTERNAL_CODEC_TYPE, eCodecType});
    const uint32_t eEngineCodec = MapCodecTypeToEngine(eCodecType);
    if (eEngineCodec == tolan::EngineCodec_H264) {
        ApplyLayers(eEngineCodec, kExternalSingleLayer);
    } else {
        ApplyLayers(eEngineCodec, kExternalLayers);
    }
}

KroResult CKroVideoEncoder::SetChannelRTP(nasp::IRTPChannel* pRTPChannel) const {
    return CallChannel(Operation("SetRTPChannel"), "SetRTPChannel(pRTPChannel)",
                       [&](auto& channel) { return channel.SetRTPChannel(pRTPChannel); });
}

void CKroVideoEncoder::InitChannelConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) const {
    if (const auto pEngine = m_pEngine.Load()) {
        pEngine->InitKroConfig(uCallId, eSessionType, static_cast<uint32_t>(iDirection));
    }
    if (const auto pChannel = SourceChannel()) {
        pChannel->InitKroConfig(uCallId, eSessionType, static_cast<uint32_t>(iDirection));
    }
}

void CKroVideoEncoder::LogInitKroConfig(uint32_t callId, KroSessionType sessionType, int32_t dir) const {
    KRO_INFO("kro::" << ByKind("CKroLocalVideoTrack", "CKroLocalVideoExternalTrack",
                               "CKroLocalVideoTrackBase<class kro::IKroLocalScreenShareTrack>")
                     << "::InitKroConfig" << KRO_PAIR(callId) << KRO_PAIR(sessionType) << KRO_PAIR(dir));
}

KroResult CKroVideoEncoder::SendIdentity() const {
    uint64_t uIdentity = m_links.base.Identity().Pack();
    return SetChannelParam(BlockSetting(tolan::DAX_IDENTITY, uIdentity), KRO_E_FAIL);
}

KroResult CKroVideoEncoder::AcquireStatisticsEntity(KroMediaType eKind, const EntityLogNames& names) {
    const uint32_t uCallId = m_links.base.Identity().uCallId;
    const ThisTag track = m_links.base.TraceThis();
    const KroResult result = m_zindleEntity.Acquire(eKind, uCallId);
    if (result == KRO_S_FALSE) {
        KRO_INFO(names.pUnchanged << ", same CallId to create. Do nothing" << track);
        return result;
    }
    KRO_INFO(names.pCreated << ", zindle created with callId=" << uCallId << track);
    if (KroFailed(result)) {
        KRO_ERROR(names.pFailed << ", create ZindleEntity failed!" << track);
    }
    return result;
}

KroResult CKroVideoEncoder::ReadEntityStatistics(KroVideoStatistics* pStatistics) const {
    const auto pEntity = m_zindleEntity.Get();
    if (!pEntity) {
        return KRO_E_FAIL;
    }
    return pStatistics ? pEntity->GetStatistics(pStatistics) : KRO_E_INVALIDARG;
}

}  // namespace kro
