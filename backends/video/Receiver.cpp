/*
 * Turns the frames queued for one run of a listen channel into encoded units for transports and
 * decoded pictures for renderers. Work moves each frame from the queue through Admit, which tracks
 * sender, parameter sets and losses, into a held list, from which PlayDueFrames decodes in order.
 * Once a loss breaks the run, frames are refused until a key frame comes, and requests for one are
 * spaced out. Callbacks may stop the channel at any point, so IsCurrent is asked again after them.
 * Work ends by returning the next moment at which it must be called without new input.
 */
#include "backends/video/Receiver.h"

#include "platform/util/YqClock.h"

namespace tolan {
namespace {

constexpr int64_t kRequestIntervalMs = 500;
constexpr int64_t kKeyFrameTimeoutMs = 3000;
// Stands in while the caller's threshold is 0.
constexpr uint32_t kDefaultBlockThresholdMs = 2000;
// Counted from a frame's arrival. After that it is played even if the sync controller would still
// buffer it.
constexpr int64_t kMaxHoldMs = 5000;
// The controller's answer carries no due time, so held frames are offered to it again at this
// interval.
constexpr int64_t kAskAgainMs = 10;

}  // namespace

// The run number is taken once; when the gate moves on, IsCurrent turns false for good. The
// picture clock starts now, so a run that never shows anything is reported as blocked too.
CReceiver::CReceiver(ListenState& state) : m_state(state), m_uRun(state.gate.Run()), m_iLastPictureMs(YqNowMs()) {}

template <typename F>
void CReceiver::Tell(F&& call) {
    if (IsCurrent()) {
        m_state.sink.Call(call);
    }
}

std::optional<int64_t> CReceiver::Work() {
    PlayDueFrames();
    // Only what is there now: a flood must not keep the thread from its other tasks.
    for (uint32_t uLeft = m_state.queue.Depth().uQueuedFrames; uLeft != 0 && IsCurrent(); --uLeft) {
        if (std::optional<ReceivedFrame> frame = m_state.queue.Pop()) {
            Admit(std::move(*frame));
            PlayDueFrames();
        }
    }
    // After a stop the figures show nothing held, whatever is still in the list.
    m_state.figures.Lock()->held = IsCurrent() ? DepthOf(m_held) : KroVideoCacheMetrics{};
    return WatchDeadlines();
}

void CReceiver::Admit(ReceivedFrame frame) {
    // Must come first: a new sender replaces m_stream, whose context and decoder the steps below
    // use.
    FollowSender(frame);
    if (frame.bOverdue) {
        // In case the packet never comes; until then the run goes on. It may be that of the key frame asked for.
        if (m_wait && !m_state.bPaused) {
            m_wait->bAskAgain = true;
        }
        MissKeyFrame();
        return m_state.queue.Recycle(std::move(frame));
    }
    h264::SplitAnnexB(frame.stream, frame.nals);
    // Observed before the run is checked, so parameter sets are learned even from a frame that is
    // then refused.
    const h264::AccessUnitInfo info = m_stream.context.Observe(frame.nals);
    // The old value is kept because it applies to this frame. After a loss, a key frame without
    // its own sets still sees true here, although its slices clear the flag for the next frame.
    const bool bSetsMayBeLost = m_stream.bSetsMayBeLost;
    m_stream.bSetsMayBeLost = frame.stream.empty() || (bSetsMayBeLost && !info.bHasSps && !info.bHasSlices);
    if (!ContinuesRun(frame, info)) {
        return;
    }
    std::vector<uint8_t> completed;
    if (info.LacksParameterSets()) {
        completed = m_stream.context.WithParameterSets(frame.nals);
    }
    ServeTransports(frame, info, completed.empty() ? frame.stream : completed);
    if (!info.bHasSlices) {
        return m_state.queue.Recycle(std::move(frame));
    }
    if (m_state.options.Data<uint8_t>(ListenChannelOption_ExternalDecoder) != 0) {
        // The decoder misses this frame, so what it has can never be built on.
        m_stream.decoder = {};
        DropHeldFrames();
        // Counts as a picture although nothing is drawn here, which keeps the blocked notice away
        // and reports the size.
        NotePresented(m_stream.context.Width(), m_stream.context.Height());
        return m_state.queue.Recycle(std::move(frame));
    }
    // Older sets could give a scrambled picture of the older size. Without any, the decoder asks for another key frame.
    if (!completed.empty() && !bSetsMayBeLost) {
        frame.stream = std::move(completed);
        // Decode reads the NAL list and not the stream, so the list must be split anew from the
        // completed bytes.
        h264::SplitAnnexB(frame.stream, frame.nals);
    }
    // Capacity is the memory really held. PlayDueFrames subtracts the same figure, so a held
    // frame's stream must not be resized.
    m_uHeldBytes += frame.stream.capacity();
    m_held.push_back(std::move(frame));
}

bool CReceiver::ContinuesRun(const ReceivedFrame& frame, const h264::AccessUnitInfo& info) {
    if (m_state.bPaused || frame.stream.empty()) {
        m_bUnbroken = false;
        if (m_wait && !m_state.bPaused) {
            m_wait->bAskAgain = true;
        }
        MissKeyFrame();
    } else if (info.bIdr) {
        // Only a key frame that starts a new run raises the number. If run 4 breaks, the next key
        // frame opens run 5 and every transport that joined 4 must join again; a key frame inside
        // run 4 changes nothing.
        m_state.uStretch += std::exchange(m_bUnbroken, true) ? 0U : 1U;
        m_wait.reset();
        ++m_state.figures.Lock()->keyFrames.uReceived;
        ReportSize(DAX_LISTEN_CHANNEL_DECODED_SIZE, m_uDecodedSize, m_stream.context.Width(),
                   m_stream.context.Height());
    } else if (!m_bUnbroken && info.bHasSlices) {
        m_state.queue.CountDropped();
        MissKeyFrame();
    }
    return m_bUnbroken;
}

void CReceiver::DropHeldFrames() {
    m_held.clear();
    m_uHeldBytes = 0;
}

void CReceiver::FollowSender(ReceivedFrame& frame) {
    // Held frames build on the old sender's decoder state and go with it. An open key frame wait
    // stays, so its timeout keeps counting across the change.
    if (std::exchange(m_uSsrc, frame.uSsrc) != frame.uSsrc) {
        m_stream = {};
        m_bUnbroken = false;
        DropHeldFrames();
    }
    // The signed difference survives the wrap of the 32-bit timestamp: from 0xFFFFFF00 to
    // 0x00000100 the step is 512. A frame out of order gives a negative step.
    const auto iStep = static_cast<int32_t>(frame.uRtpTimestamp - std::exchange(m_uRtpTimestamp, frame.uRtpTimestamp));
    std::optional<uint64_t>& extended = m_stream.extendedTimestamp;
    // -1 means there is nothing to extend. The first frame, or a step back beyond zero, starts
    // from the raw timestamp.
    const int64_t iNext = extended ? static_cast<int64_t>(*extended) + iStep : -1;
    extended = iNext >= 0 ? static_cast<uint64_t>(iNext) : frame.uRtpTimestamp;
    frame.uTimestampMs = static_cast<uint32_t>(*extended / kRtpTicksPerMs);
}

void CReceiver::ServeTransports(const ReceivedFrame& frame, const h264::AccessUnitInfo& info, h264::Bytes completed) {
    VideoFormat description = TightFormat(KroVideoUnknown, m_stream.context.Width(), m_stream.context.Height()).format;
    description.uTimestamp = frame.uTimestampMs;
    bool bSomeoneWaits = false;
    m_state.transports.ForEach([&](const ListenState::EncodedConsumer& consumer) {
        // A transport takes part only from a key frame on. The one that joins now gets the unit
        // completed with parameter sets, while those already in the run get the bytes as they
        // came.
        const bool bJoined = *consumer.pJoined == m_state.uStretch;
        if (!bJoined && !info.bIdr) {
            bSomeoneWaits = true;
        } else if (IsCurrent()) {
            *consumer.pJoined = m_state.uStretch;
            SendAccessUnit(*consumer.pTransport, description, bJoined ? frame.stream : completed, info.bIdr);
        }
    });
    if (bSomeoneWaits) {
        MissKeyFrame();
    }
}

void CReceiver::MissKeyFrame() {
    if (m_state.bPaused) {
        return;
    }
    const int64_t iNowMs = YqNowMs();
    if (!m_wait) {
        // The last request is dated back by one interval so that the first miss asks at once. A
        // wait opened at 10000 asks then, stays silent at 10200 and may ask again from 10500.
        m_wait = {iNowMs, iNowMs - kRequestIntervalMs, false, false};
    }
    if (iNowMs - m_wait->iLastRequestMs >= kRequestIntervalMs) {
        m_wait->iLastRequestMs = iNowMs;
        m_wait->bAskAgain = false;
        RequestKeyFrame();
    }
}

void CReceiver::RequestKeyFrame() {
    ++m_state.figures.Lock()->keyFrames.uRequested;
    bool bMsync = false;
    Tell([&](Sink& sink) { sink.OnKeyFrameLost(m_uRtpTimestamp, m_uSsrc, false, &bMsync); });
}

void CReceiver::PlayDueFrames() {
    while (!m_held.empty() && IsCurrent()) {
        const uint32_t eDecision = Decide(m_held.front());
        // One frame that must wait holds back all behind it, since decoding has to follow the
        // order of arrival.
        if (eDecision == PlayDecision_Buffer) {
            return;
        }
        ReceivedFrame frame = TakeFirst(m_held);
        m_uHeldBytes -= frame.stream.capacity();
        // A dropped frame is decoded all the same, because later frames may refer to it; it is
        // only not shown.
        Decode(frame, eDecision != PlayDecision_Drop);
        m_state.queue.Recycle(std::move(frame));
    }
}

uint32_t CReceiver::Decide(const ReceivedFrame& frame) {
    uint32_t eDecision = m_state.bPaused ? PlayDecision_Drop : PlayDecision_Play;
    if (frame.captureMs && eDecision == PlayDecision_Play) {
        m_state.sync.Call([&](IAVSyncListenController& controller) {
            eDecision = controller.GetPlayDecision(m_state.uId, frame.uSsrc, frame.uRtpTimestamp, *frame.captureMs);
        });
    }
    // Without these limits on age, count and bytes a controller that keeps buffering would let the
    // list grow without end. A frame that arrived at 1000 can be held at 5999 but is played at
    // 6000.
    const bool bCanHold = YqNowMs() - frame.iArrivalMs < kMaxHoldMs && m_held.size() < CFrameQueue::kMaxFrames &&
                          m_uHeldBytes < CFrameQueue::kMaxBytes;
    return eDecision == PlayDecision_Buffer && !bCanHold ? PlayDecision_Play : eDecision;
}

void CReceiver::Decode(const ReceivedFrame& frame, bool bShow) {
    const h264::DecodeResult eResult =
        m_state.bH264 ? m_stream.decoder.Decode(frame.nals) : h264::DecodeResult::Unsupported;
    if (eResult == h264::DecodeResult::Complete) {
        m_state.figures.Lock()->uLastDecodedMs = frame.uTimestampMs;
    }
    if (eResult == h264::DecodeResult::Complete && bShow) {
        return Show(frame);
    }
    // Reached by frames that decoded but were not to be shown as well as by failures.
    m_state.queue.CountDropped();
    if (eResult == h264::DecodeResult::Broken) {
        MissKeyFrame();
    } else if (eResult == h264::DecodeResult::Unsupported) {
        ReportUndecodable(m_state.bH264 ? DecodeError_UnsupportedStream : DecodeError_UnsupportedCodec);
    }
}

void CReceiver::Show(const ReceivedFrame& frame) {
    const h264::CDecoder& decoder = m_stream.decoder;
    VideoFormat format = TightFormat(KroI420, decoder.Width(), decoder.Height()).format;
    format.uTimestamp = frame.uTimestampMs;
    format.fFrameRate = m_state.queue.GetCounts().frameRate.PerSecond(YqNowMs());
    std::optional<MappedSample> output = m_state.samples.Get(format);
    if (output) {
        decoder.CopyTo(output->picture);
        output = m_state.samples.InType(*output->pSample, m_state.eOutputType);
    }
    if (!output) {
        return m_state.queue.CountDropped();
    }
    NotePresented(decoder.Width(), decoder.Height());
    // NotePresented calls the sink, which may have stopped the channel, so the run is checked
    // again before delivery.
    if (IsCurrent()) {
        m_state.renders.Deliver(output->pSample.Get());
    }
}

void CReceiver::NotePresented(uint32_t uWidth, uint32_t uHeight) {
    m_iLastPictureMs = YqNowMs();
    if (std::exchange(m_bBlocked, false)) {
        Tell([&](Sink& sink) { sink.OnRenderBlocked(m_state.uId, false, m_uSsrc); });
    }
    if (!std::exchange(m_bPresented, true)) {
        Tell([&](Sink& sink) { sink.OnRenderIndication(m_state.uId); });
    }
    ReportSize(DAX_LISTEN_CHANNEL_RENDERED_SIZE, m_uRenderedSize, uWidth, uHeight);
}

void CReceiver::ReportSize(ListenParameter eType, uint32_t& uReported, uint32_t uWidth, uint32_t uHeight) {
    const uint32_t uSize = PackSize(uWidth, uHeight);
    if (std::exchange(uReported, uSize) == uSize) {
        return;
    }
    if (eType == DAX_LISTEN_CHANNEL_DECODED_SIZE) {
        const auto figures = m_state.figures.Lock();
        figures->uWidth = uWidth;
        figures->uHeight = uHeight;
    }
    Tell([&](Sink& sink) { sink.OnListenParameterChanged(m_state.uId, eType, uSize); });
}

void CReceiver::ReportUndecodable(DecodeErrorReason eReason) {
    // The flag lives in m_stream, so an error is reported once per sender.
    if (!std::exchange(m_stream.bErrorReported, true)) {
        Tell([&](Sink& sink) { sink.OnVideoListenChannelError(KRO_E_VIDEO_DECODE_FAILED, eReason); });
    }
}

std::optional<int64_t> CReceiver::WatchDeadlines() {
    const int64_t iNowMs = YqNowMs();
    std::optional<int64_t> next;
    // Besides answering, this notes a deadline still ahead as a candidate for the next wake-up.
    // With now at 10000 and deadlines at 10300 and 12000, next becomes 10300. The conditions
    // before each call keep settled deadlines from waking the thread.
    const auto isDue = [&](int64_t iDeadlineMs) {
        if (iDeadlineMs > iNowMs) {
            next = std::min(iDeadlineMs, next.value_or(iDeadlineMs));
        }
        return iDeadlineMs <= iNowMs;
    };
    if (m_wait && m_wait->bAskAgain && isDue(m_wait->iLastRequestMs + kRequestIntervalMs)) {
        MissKeyFrame();
    }
    if (m_wait && !m_wait->bTimedOut && isDue(m_wait->iSinceMs + kKeyFrameTimeoutMs)) {
        m_wait->bTimedOut = true;
        Tell([](Sink& sink) { sink.OnKeyFrameLostTimeout(); });
    }
    const uint32_t uThresholdMs = m_state.params.Value(DAX_BLOCK_THRESDHOLD);
    if (!m_bBlocked && isDue(m_iLastPictureMs + (uThresholdMs != 0 ? uThresholdMs : kDefaultBlockThresholdMs))) {
        m_bBlocked = true;
        Tell([&](Sink& sink) { sink.OnRenderBlocked(m_state.uId, true, m_uSsrc); });
    }
    if (!m_held.empty()) {
        // Called only to register the wake-up; the deadline is ahead of now, so the answer does
        // not matter.
        isDue(iNowMs + kAskAgainMs);
    }
    return next;
}

}  // namespace tolan
