#include "backends/video/SourceChannel.h"

#include "backends/video/EncoderAdvice.h"

namespace tolan {
namespace {

EncoderConfig DefaultConfig() {
    EncoderConfig config{};
    for (const uint32_t uBitRate : {100000U, 300000U, 800000U, 2500000U}) {
        VideoLayerConfig& layer = config.layers[config.uLayerCount];
        layer.uWidth = 160U << config.uLayerCount;
        layer.uHeight = 90U << config.uLayerCount;
        layer.fFrameRate = 30;
        layer.uMaxBitRate = uBitRate;
        ++config.uLayerCount;
    }
    return config;
}

KroResult Send(nasp::IRTPChannel& channel, h264::Bytes stream, uint32_t uTimestamp) {
    nasp::RTPMediaData data{};
    data.eKind = nasp::MediaKind::Video;
    data.eCodecType = KroCodecType_AVC;
    data.uTimestamp = uTimestamp;
    data.uRTPTimestamp = uTimestamp * kRtpTicksPerMs;
    data.bMarker = 1;
    data.pData = stream.data();
    data.uLength = static_cast<uint32_t>(stream.size());
    const KroResult result = channel.SendMediaData(&data);
    const auto pHolder = RefPtr<IKroUnknown>::Adopt(data.pHolder);
    return result;
}

}  // namespace

CSourceChannel::CSourceChannel(uint32_t uId, uint32_t eSourceType, IDaxVideoSampleAllocator* pAllocator)
    : m_uId(uId), m_samples(pAllocator) {
    m_settings.eSourceType = eSourceType;
    m_settings.config.Store(DefaultConfig());
}

void CSourceChannel::Close() {
    m_bClosed = true;
    m_gate.Close();
    m_feedback.OnStopped();
    m_feedback.sink.Set(nullptr);
    m_renderers.Clear();
    m_pRtpChannel.Store(nullptr);
}

KroResult CSourceChannel::DeliverImage(IDaxVideoSample* pSample) {
    if (!pSample) {
        return KRO_E_INVALIDARG;
    }
    const RefPtr<CSourceChannel> pSelf(this);  // The transport or a renderer may delete the channel.
    const std::lock_guard lock(m_encodeMutex);
    if (std::exchange(m_bEncoding, true)) {
        return KRO_E_INVALIDSTATE;  // Fed from inside its own output.
    }
    KroResult result = KRO_S_OK;
    m_gate.Pass([&] { result = EncodeAndSend(*pSample); });
    m_bEncoding = false;
    return result;
}

KroResult CSourceChannel::EncodeAndSend(IDaxVideoSample& sample) {
    const RefPtr<nasp::IRTPChannel> pChannel = m_pRtpChannel.Load();
    if (!pChannel && m_renderers.IsEmpty()) {
        return KRO_S_OK;
    }
    const std::optional<MappedSample> input = m_samples.InType(sample, KroI420);
    if (!input) {
        return KRO_E_INVALIDARG;
    }
    const uint32_t uRun = m_gate.Run();
    const VideoFormat format = FormatOf(sample);
    const h264::EncodedPicture picture =
        m_encoder.Encode(input->picture, IsKeyFrameDue(), m_settings.params.Value(DAX_MAX_PAYLOAD_SIZE));
    m_uSinceKeyFrame = picture.bKeyFrame ? 0 : m_uSinceKeyFrame + 1;
    const KroResult result = pChannel ? Send(*pChannel, picture.stream, format.uTimestamp) : KRO_S_OK;
    if (KroFailed(result)) {
        m_bKeyFrameWanted = true;  // The far side lacks what the next picture would refer to.
    }
    if (uRun == m_gate.Run()) {
        const float fFrameRate = format.fFrameRate > 0
                                     ? format.fFrameRate
                                     : RequiredSource(m_settings.params, m_settings.TopLayer()).fFrameRate;
        m_feedback.OnEncoded(picture, fFrameRate, KroSucceeded(result));
        HandToRenderers(picture, format);
    }
    return result;
}

bool CSourceChannel::IsKeyFrameDue() {
    const auto uInterval = m_settings.params.Data<uint32_t>(DAX_PERIAD_INTRA_CODING);
    return m_bKeyFrameWanted.exchange(false) || (uInterval != 0 && m_uSinceKeyFrame + 1 >= uInterval);
}

void CSourceChannel::HandToRenderers(const h264::EncodedPicture& picture, VideoFormat description) {
    description.iWidth = static_cast<int32_t>(picture.uWidth);
    description.iHeight = static_cast<int32_t>(picture.uHeight);
    m_renderers.ForEach([&](const RefPtr<IDaxVideoTransport>& pRenderer) {
        SendAccessUnit(*pRenderer, description, picture.stream, picture.bKeyFrame);
    });
}

KroResult CSourceChannel::AddRender(IDaxVideoDeliverer* pRender) {
    YQ_PROBE("SourceChannel::AddRender");
    const RefPtr<IDaxVideoTransport> pTransport = Query<IDaxVideoTransport>(pRender);
    if (!pTransport) {
        return KRO_E_INVALIDARG;
    }
    if (m_renderers.Add(pTransport)) {
        m_bKeyFrameWanted = true;
    }
    return KRO_S_OK;
}

KroResult CSourceChannel::RemoveRender(IDaxVideoDeliverer* pRender) {
    YQ_PROBE("SourceChannel::RemoveRender");
    m_renderers.Remove(Query<IDaxVideoTransport>(pRender));
    return KRO_S_OK;
}

KroResult CSourceChannel::GetMetrics(uint32_t eType, void* pBuffer, uint32_t uSize) {
    YQ_PROBE("SourceChannel::GetMetrics", eType, uSize);
    return eType == MetricsGetter_Common ? Answer(pBuffer, uSize, m_feedback.Totals()) : KRO_E_NOTAVAILABLE;
}

KroResult CSourceChannel::StartSend() {
    YQ_PROBE("SourceChannel::StartSend");
    if (m_bClosed) {
        return KRO_E_INVALIDSTATE;
    }
    m_gate.Open();
    return KRO_S_OK;
}

KroResult CSourceChannel::StopSend() {
    YQ_PROBE("SourceChannel::StopSend");
    m_gate.Close();
    m_bKeyFrameWanted = true;
    m_feedback.OnStopped();
    return KRO_S_OK;
}

KroResult CSourceChannel::SetNotifySink(IDaxVideoSourceChannelNotifySink* pSink) {
    m_feedback.sink.Set(pSink);
    return KRO_S_OK;
}

KroResult CSourceChannel::ForceKeyFrame(bool bInstant, uint32_t uResolutionIndex, uint32_t uTimestamp,
                                        int32_t iReason) {
    YQ_PROBE("SourceChannel::ForceKeyFrame", bInstant, uResolutionIndex, uTimestamp, iReason);
    m_feedback.OnKeyFrameRequested();
    m_bKeyFrameWanted = true;
    return KRO_S_OK;
}

KroResult CSourceChannel::SetConfigParams(const EncoderConfig* pConfig) {
    YQ_PROBE("SourceChannel::SetConfigParams");
    if (!pConfig || pConfig->uLayerCount == 0 || pConfig->uLayerCount > kMaxEncoderLayers) {
        return KRO_E_INVALIDARG;
    }
    m_settings.config.Store(*pConfig);
    m_feedback.OnLimitsChanged();
    return KRO_S_OK;
}

KroResult CSourceChannel::GetConfigParams(EncoderConfig* pConfig) {
    YQ_PROBE("SourceChannel::GetConfigParams");
    return Answer(pConfig, m_settings.config.Load());
}

KroResult CSourceChannel::SetParams(uint32_t eParam, uint32_t uValue, void* pData, uint32_t uSize) {
    YQ_PROBE("SourceChannel::SetParams", eParam, uValue, uSize);
    if (eParam == DAX_EXTERNAL_CODEC_TYPE && uValue != KroCodecType_AVC && uValue != KroCodecType_SVC) {
        return KRO_E_NOTIMPL;
    }
    if (eParam == DAX_SUBSCRIBE_MULTI_STREAM) {
        return Subscribe(pData, uSize);
    }
    if (eParam == DAX_SHARE_SPC_FPS_INFO && pData && uSize == sizeof(KroShareSpcFpsInfo)) {
        // Kept as the count and the rows, since the pointer dies with the call.
        const auto& info = *static_cast<const KroShareSpcFpsInfo*>(pData);
        m_settings.params.Store(eParam, info.uCount, info.pEntries,
                                info.uCount * uint32_t{sizeof(KroShareSpcFpsEntry)});
        return KRO_S_OK;
    }
    m_settings.params.Store(eParam, uValue, pData, uSize);
    if (eParam == DAX_IDENTITY) {
        m_settings.uCallId = KROIdentity::Unpack(m_settings.params.Data<uint64_t>(eParam)).uCallId;
    } else if (eParam == DAX_NEW_SHARE_DPC_STATUS) {
        m_feedback.OnPerformanceStatus(m_settings.params.Data<uint32_t>(eParam));
    }
    return KRO_S_OK;
}

KroResult CSourceChannel::Subscribe(void* pData, uint32_t uSize) {
    auto* pSubscription = static_cast<KroVideoMultiStreamSubscription*>(pData);
    if (!pSubscription || uSize != sizeof(*pSubscription) || pSubscription->uNumbStreams > KRO_MAX_VIDEO_STREAMS) {
        return KRO_E_INVALIDARG;
    }
    for (KroVideoCapabilityRecord& stream : std::span(pSubscription->streams, pSubscription->uNumbStreams)) {
        stream.uStreamResult = 1;
    }
    m_settings.params.Store(DAX_SUBSCRIBE_MULTI_STREAM, 0, pData, uSize);
    m_feedback.OnLimitsChanged();
    return KRO_S_OK;
}

KroResult CSourceChannel::GetParams(uint32_t eParam, uint32_t& uValue, void* pData, uint32_t uSize) {
    YQ_PROBE("SourceChannel::GetParams", eParam, uSize);
    const CSettings& params = m_settings.params;
    switch (eParam) {
        case DAX_SOURCE_INFO:
            return Answer(pData, uSize, RequiredSource(params, m_settings.TopLayer()));
        case DAX_SOURCE_CHANNEL_STATISTICS:
            return Answer(pData, uSize, SourceChannelStatistics{{}, m_feedback.KeyFramesSent(), 0});
        case DAX_VIDEO_DYNAMIC_PERF:
            return Answer(pData, uSize, params.Value(eParam, KroVideoQuality_720P));
        default:
            uValue = params.Value(eParam);
            return pData ? params.Load(eParam, pData, uSize) : KRO_S_OK;
    }
}

KroResult CSourceChannel::UpdateUpLinkStat(const UpLinkStat* pStat, uint32_t) {
    if (!pStat) {
        return KRO_E_INVALIDARG;
    }
    YQ_PROBE("SourceChannel::UpdateUpLinkStat", pStat->loss_ratio, pStat->delay, pStat->jitter, pStat->recv_rate,
             pStat->dwEvaluateBandwidth, pStat->nCongestStatus, pStat->dwUplinkMaxBandwidth);
    return KRO_S_OK;
}

KroResult CSourceChannel::UpdateStreamInfo(const StreamInfo* pInfo) {
    if (!pInfo || !pInfo->vidArray) {
        return KRO_E_INVALIDARG;
    }
    EncodedStreamInfo stream{};
    stream.DID = pInfo->DID;
    stream.uVidCount = std::min<uint8_t>(pInfo->vidCount, sizeof(stream.uVids));
    std::memcpy(&stream.uVids, pInfo->vidArray, stream.uVidCount);
    stream.uMaxBandwidth = std::min(pInfo->uBandwidth, UINT32_MAX / 8) * 8;
    YQ_PROBE("SourceChannel::UpdateStreamInfo", pInfo->DID, pInfo->vidCount, stream.uVids, pInfo->uBandwidth);
    // The session repeats it with every receiver report; only news is passed on.
    const EncodedStreamInfo before = m_settings.stream.Exchange(stream);
    if (before.DID != stream.DID || before.uVids != stream.uVids || before.uMaxBandwidth != stream.uMaxBandwidth) {
        m_feedback.OnLimitsChanged();
    }
    return KRO_S_OK;
}

KroResult CSourceChannel::UpdateSendingFilterInfo(uint32_t eType, uint32_t uTotalLength, const void*,
                                                  uint32_t uInfoLength) {
    return YqJournal("SourceChannel::UpdateSendingFilterInfo", eType, uTotalLength, uInfoLength).value_or(KRO_S_OK);
}

KroResult CSourceChannel::UpdateSendingBufferStatus(uint32_t uUsedSize, uint32_t uFrames, uint32_t uTotalSize,
                                                    uint32_t uDid) {
    return YqJournal("SourceChannel::UpdateSendingBufferStatus", uUsedSize, uFrames, uTotalSize, uDid)
        .value_or(KRO_S_OK);
}

KroResult CSourceChannel::SetCaptureCameraCapability(uint32_t uCount, const KroVideoCapability*) {
    return YqJournal("SourceChannel::SetCaptureCameraCapability", uCount).value_or(KRO_S_OK);
}

KroResult CSourceChannel::GetCaptureCapability(uint32_t uCount, const KroVideoCapability* pList,
                                               KroVideoCapability* pChoice) {
    YQ_PROBE("SourceChannel::GetCaptureCapability", uCount);
    const std::optional<KroVideoCapability> choice =
        ChooseCaptureFormat({pList, pList ? uCount : 0}, m_settings.params);
    return choice ? Answer(pChoice, *choice) : KRO_E_CAMERA_NO_CAPABILITY;
}

KroResult CSourceChannel::SetRTPChannel(nasp::IRTPChannel* pChannel) {
    YQ_PROBE("SourceChannel::SetRTPChannel", pChannel != nullptr);
    if (m_pRtpChannel.Exchange(pChannel) != pChannel) {
        m_bKeyFrameWanted = true;
    }
    return KRO_S_OK;
}

KroResult CSourceChannel::SetCallId(uint32_t uCallId) {
    YQ_PROBE("SourceChannel::SetCallId", uCallId);
    m_settings.uCallId = uCallId;
    return KRO_S_OK;
}

KroResult CSourceChannel::InitKroConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) {
    return YqJournal("SourceChannel::InitKroConfig", uCallId, eSessionType, eDirection).value_or(KRO_S_OK);
}

bool CSourceChannel::Raise(const daxControl::Raise<IDaxVideoSourceChannelNotifySink>& raise) {
    return m_worker.Send([&] { return m_feedback.sink.Call(raise); });
}

daxControl::StageState CSourceChannel::Inspect() const {
    return {m_gate.IsOpen(),
            m_feedback.Totals().uFrames,
            m_renderers.Size(),
            m_feedback.sink.IsSet(),
            m_settings.uCallId,
            m_settings.params.All(),
            {},
            {},
            m_settings.config.Load()};
}

}  // namespace tolan

std::vector<daxControl::StageState> daxControl::SourceChannels() {
    return tolan::CListed<tolan::CSourceChannel>::InspectAll();
}

size_t daxControl::RaiseOnSourceChannels(const Raise<tolan::IDaxVideoSourceChannelNotifySink>& raise) {
    return tolan::CListed<tolan::CSourceChannel>::RaiseOnAll(raise);
}
