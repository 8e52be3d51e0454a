#include "backends/video/ListenChannel.h"

namespace tolan {
namespace {

using Sink = IDaxVideoListenChannelNotifySink;

/// The size of an option's value; 0 for an unknown option.
uint32_t SizeOfOption(uint32_t eOption) {
    switch (eOption) {
        case ListenChannelOption_EnableFaceDetect:
        case ListenChannelOption_RequestIDR:
        case ListenChannelOption_ExternalDecoder:
            return sizeof(uint8_t);
        case ListenChannelOption_RecvBufferSize:
        case ListenChannelOption_MinRecvBufferTime:
        case ListenChannelOption_ConcealmentMetricStatus:
        case ListenChannelOption_HardwareDecoderSupports:
            return sizeof(uint32_t);
        default:
            return 0;
    }
}

}  // namespace

CListenChannel::CListenChannel(uint32_t uId, KroVideoRawType eOutputType, uint32_t eCodec,
                               IDaxVideoSampleAllocator* pAllocator)
    : m_state{uId, eOutputType, eCodec == EngineCodec_H264 || eCodec == EngineCodec_H264Svc,
              CSampleSource(pAllocator)} {}

void CListenChannel::Close() {
    m_bClosed = true;
    Connect(nullptr);
    Halt();
    m_state.sink.Set(nullptr);
    m_state.sync.Set(nullptr);
    m_state.renders.Clear();
    m_state.transports.Clear();
}

KroResult CListenChannel::Start() {
    YQ_PROBE("ListenChannel::Start");
    if (!m_bClosed && m_state.gate.Open()) {
        WakeUp();
    }
    return KRO_S_OK;
}

KroResult CListenChannel::Stop() {
    YQ_PROBE("ListenChannel::Stop");
    Halt();
    return KRO_S_OK;
}

void CListenChannel::Halt() {
    if (m_state.gate.Close()) {
        m_state.queue.Clear();
        m_state.figures.Lock()->held = {};
        WakeUp();  // To free the decoder.
    }
}

KroResult CListenChannel::OnRecvMediaData(nasp::RTPMediaData* pData, void*, const nasp::RecvAudioExtraInfo*) {
    if (!pData || pData->eKind != nasp::MediaKind::Video) {
        return KRO_E_INVALIDARG;
    }
    if (m_state.gate.IsOpen()) {
        m_state.queue.Push(*pData);
        WakeUp();
    }
    return KRO_S_OK;
}

void CListenChannel::WakeUp() {
    m_worker.WakeAt(YqNowMs());  // The alarm, unlike a posted task, costs no heap call.
}

void CListenChannel::Work() {
    const bool bRunning = m_state.gate.Pass([this] {
        if (!m_receiver || !m_receiver->IsCurrent()) {
            m_receiver.emplace(m_state);
        }
        if (m_bKeyFrameWanted.exchange(false)) {
            m_receiver->RequestKeyFrame();
        }
        if (const std::optional<int64_t> nextMs = m_receiver->Work()) {
            m_worker.WakeAt(*nextMs);
        }
    });
    if (!bRunning) {
        m_receiver.reset();
        if (m_bKeyFrameWanted.exchange(false)) {
            CReceiver(m_state).RequestKeyFrame();
        }
    }
}

KroResult CListenChannel::SetRTPChannel(nasp::IRTPChannel* pChannel) {
    YQ_PROBE("ListenChannel::SetRTPChannel", pChannel != nullptr);
    Connect(m_bClosed ? nullptr : pChannel);
    return KRO_S_OK;
}

void CListenChannel::Connect(nasp::IRTPChannel* pChannel) {
    if (const RefPtr<nasp::IRTPChannel> pOld = m_pRtpChannel.Exchange(pChannel)) {
        pOld->SetMediaDataRecvSink(nullptr);
    }
    if (pChannel) {
        pChannel->SetMediaDataRecvSink(this);
    }
}

KroResult CListenChannel::AddRender(IDaxVideoDeliverer* pRender) {
    YQ_PROBE("ListenChannel::AddRender");
    return m_state.renders.Add(pRender);
}

KroResult CListenChannel::RemoveRender(IDaxVideoDeliverer* pRender) {
    YQ_PROBE("ListenChannel::RemoveRender");
    return m_state.renders.Remove(pRender);
}

KroResult CListenChannel::SetRenderMinInterval(IDaxVideoDeliverer* pRender, uint32_t uIntervalMs) {
    YQ_PROBE("ListenChannel::SetRenderMinInterval", uIntervalMs);
    m_state.renders.SetMinInterval(pRender, uIntervalMs);
    return KRO_S_OK;
}

KroResult CListenChannel::SetExternalRender(IDaxVideoTransport* pTransport, bool bAdd) {
    YQ_PROBE("ListenChannel::SetExternalRender", bAdd);
    if (!pTransport) {
        return KRO_E_INVALIDARG;
    }
    const ListenState::EncodedConsumer consumer{pTransport, std::make_shared<uint64_t>(0)};
    if (bAdd) {
        m_state.transports.Add(consumer);
    } else {
        m_state.transports.Remove(consumer);
    }
    return KRO_S_OK;
}

KroResult CListenChannel::SetNotifySink(Sink* pSink) {
    m_state.sink.Set(pSink);
    return KRO_S_OK;
}

KroResult CListenChannel::SetSyncListenController(IAVSyncListenController* pController, uint32_t) {
    YQ_PROBE("ListenChannel::SetSyncListenController", pController != nullptr);
    // A track hands over the same one again under a lock of its own, and must not wait for a decision in flight then.
    if (m_pController.exchange(pController) != pController) {
        m_state.sync.Set(pController);
    }
    return KRO_S_OK;
}

KroResult CListenChannel::SetOption(uint32_t eOption, const void* pValue) {
    YQ_PROBE("ListenChannel::SetOption", eOption);
    if (!pValue || SizeOfOption(eOption) == 0) {
        return KRO_E_INVALIDARG;
    }
    m_state.options.Store(eOption, 0, pValue, SizeOfOption(eOption));
    if (eOption == ListenChannelOption_RequestIDR && *static_cast<const uint8_t*>(pValue) != 0) {
        m_bKeyFrameWanted = true;
        WakeUp();
    }
    return KRO_S_OK;
}

KroResult CListenChannel::SetParams(uint32_t eParam, uint32_t uValue, void* pData, uint32_t uSize) {
    YQ_PROBE("ListenChannel::SetParams", eParam, uValue, uSize);
    m_state.params.Store(eParam, uValue, pData, uSize);
    if (eParam == DAX_BLOCK_THRESDHOLD && m_state.gate.IsOpen()) {
        WakeUp();
    }
    return KRO_S_OK;
}

KroResult CListenChannel::GetParams(uint32_t eParam, uint32_t& uValue, void* pData, uint32_t uSize) {
    YQ_PROBE("ListenChannel::GetParams", eParam, uSize);
    if (eParam == DAX_LISTEN_CHANNEL_STATISTICS) {
        uValue = 1;
        return Answer(pData, uSize, Statistics());
    }
    uValue =
        eParam == DAX_LATEST_DECODED_TIMESTAMP ? m_state.figures.Lock()->uLastDecodedMs : m_state.params.Value(eParam);
    return pData ? m_state.params.Load(eParam, pData, uSize) : KRO_S_OK;
}

KroResult CListenChannel::GetStatistics(uint32_t eType, void* pValue, uint32_t uSize) {
    return eType == ListenChannelStatistic_BufferDepth ? Answer(pValue, uSize, Depth().uQueuedFrames)
                                                       : KRO_E_NOTAVAILABLE;
}

KroResult CListenChannel::GetMetrics(uint32_t eType, void* pBuffer, uint32_t uSize) {
    YQ_PROBE("ListenChannel::GetMetrics", eType, uSize);
    switch (eType) {
        case MetricsGetter_Common:
            return Answer(pBuffer, uSize, m_state.queue.GetCounts().totals);
        case MetricsGetter_VideoCacheDuration:
            return Answer(pBuffer, uSize, Depth());
        case MetricsGetter_VideoIDR:
            return Answer(pBuffer, uSize, m_state.figures.Lock()->keyFrames);
        default:
            return KRO_E_NOTAVAILABLE;
    }
}

KroVideoCacheMetrics CListenChannel::Depth() const {
    const KroVideoCacheMetrics queued = m_state.queue.Depth();
    const KroVideoCacheMetrics held = m_state.figures.Lock()->held;
    return {queued.uQueuedFrames + held.uQueuedFrames, queued.uQueuedMs + held.uQueuedMs};
}

ListenChannelStatistics CListenChannel::Statistics() const {
    const int64_t iNowMs = YqNowMs();
    const CFrameQueue::Counts counts = m_state.queue.GetCounts();
    const ListenState::Figures figures = m_state.figures.Load();
    const uint32_t uExpected = std::max(1U, counts.totals.uFrames + counts.uFramesLost);
    ListenChannelStatistics statistics{};
    statistics.uWidth = figures.uWidth;
    statistics.uHeight = figures.uHeight;
    statistics.fFrameRate = counts.frameRate.PerSecond(iNowMs);
    statistics.fBitRate = counts.bitRate.PerSecond(iNowMs);
    statistics.uFramesReceived = counts.totals.uFrames;
    statistics.uFramesLost = counts.uFramesLost;
    statistics.frame_drop_ratio =
        100.0F * static_cast<float>(counts.totals.uFramesDropped) / static_cast<float>(uExpected);
    statistics.uDecDepthBufferX100 = std::min(100U, Depth().uQueuedFrames * 100 / uint32_t{CFrameQueue::kMaxFrames});
    return m_forcedStatistics.Load().value_or(statistics);
}

KroResult CListenChannel::EnableSmoothPlay(uint8_t bEnable) {
    return YqJournal("ListenChannel::EnableSmoothPlay", bEnable).value_or(KRO_S_OK);
}

KroResult CListenChannel::SendEvent(uint8_t bEnable) {
    YQ_PROBE("ListenChannel::SendEvent", bEnable);
    m_state.bPaused = bEnable == 0;
    return KRO_S_OK;
}

KroResult CListenChannel::SendEvent(IDaxVideoSample* pSample, uint32_t) {
    if (!pSample) {
        return KRO_E_INVALIDARG;
    }
    const auto uWidth = static_cast<uint32_t>(FormatOf(*pSample).iWidth);
    const auto uHeight = static_cast<uint32_t>(FormatOf(*pSample).iHeight);
    YQ_PROBE("ListenChannel::SendOcrSample", uWidth, uHeight);
    // Nothing is recognised, so the size is all that is kept of the picture.
    m_worker.Post(
        [this, uWidth, uHeight] { m_state.sink.Call([&](Sink& sink) { sink.OnOcrOutput(uWidth, uHeight, 0, ""); }); });
    return KRO_S_OK;
}

KroResult CListenChannel::SetCallId(uint32_t uCallId) {
    m_uCallId = uCallId;
    return KRO_S_OK;
}

KroResult CListenChannel::InitKroConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) {
    return YqJournal("ListenChannel::InitKroConfig", uCallId, eSessionType, eDirection).value_or(KRO_S_OK);
}

KroResult CListenChannel::OnRenderNotify(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight,
                                         const void*) {
    return YqJournal("ListenChannel::OnRenderNotify", uLeft, uTop, uWidth, uHeight).value_or(KRO_S_OK);
}

bool CListenChannel::Raise(const daxControl::Raise<Sink>& raise) {
    return m_worker.Send([&] { return m_state.sink.Call(raise); });
}

daxControl::StageState CListenChannel::Inspect() const {
    return {m_state.gate.IsOpen(),
            m_state.queue.GetCounts().totals.uFrames,
            m_state.renders.Size() + m_state.transports.Size(),
            m_state.sink.IsSet(),
            m_uCallId,
            m_state.params.All(),
            m_state.options.All()};
}

}  // namespace tolan

std::vector<daxControl::StageState> daxControl::ListenChannels() {
    return tolan::CListed<tolan::CListenChannel>::InspectAll();
}

size_t daxControl::RaiseOnListenChannels(const Raise<tolan::IDaxVideoListenChannelNotifySink>& raise) {
    return tolan::CListed<tolan::CListenChannel>::RaiseOnAll(raise);
}

void daxControl::ForceListenStatistics(const tolan::ListenChannelStatistics& statistics) {
    for (const auto& pChannel : tolan::CListed<tolan::CListenChannel>::All()) {
        pChannel->ForceStatistics(statistics);
    }
}
