/*
 * Passes received frames from the network to the thread that uses them. Push turns each delivery
 * into one of three kinds of entry: a frame with bytes, a loss, or notice of an overdue packet.
 * Pop gives the entries out in order, and Recycle returns their buffers for Push to fill again.
 * The shared state lies behind one lock, and its byte total must match the stream capacities in
 * the list, so whatever changes the list adjusts both.
 */
#include "backends/video/FrameQueue.h"

#include "platform/util/YqClock.h"

namespace tolan {

void CFrameQueue::Push(const nasp::RTPMediaData& data) {
    const int64_t iNowMs = YqNowMs();
    const auto state = m_state.Lock();
    Counts& counts = state->counts;
    if ((!data.pData || data.uLength == 0) && data.bOverdue != 0) {
        if (state->frames.size() >= kMaxFrames) {
            return;  // A thread that has fallen this far behind will see a loss soon enough.
        }
        ReceivedFrame& overdue = state->frames.emplace_back();
        overdue.bOverdue = true;
        overdue.uSsrc = data.uSSRC;
        overdue.uRtpTimestamp = data.uRTPTimestamp;
        return;
    }
    if (!data.pData || data.uLength == 0) {
        ++counts.uFramesLost;
        ++counts.totals.uFramesDropped;
        PushLoss(*state, data);
        return;
    }
    ++counts.totals.uFrames;
    counts.totals.uBytes += data.uLength;
    counts.frameRate.Add(1, iNowMs);
    counts.bitRate.Add(uint64_t{data.uLength} * 8, iNowMs);

    state->need.Note(data.uLength);
    // Assigning into a spare's stream reuses its allocation; the fields below overwrite what the
    // spare's last use left.
    ReceivedFrame frame;
    if (!state->spares.empty()) {
        frame = std::move(state->spares.back());
        state->spares.pop_back();
    }
    frame.stream.assign(data.pData, data.pData + data.uLength);
    frame.uSsrc = data.uSSRC;
    frame.uRtpTimestamp = data.uRTPTimestamp;
    frame.captureMs = data.bCommonTimeValid != 0 ? std::optional(data.uTimestamp) : std::nullopt;
    frame.iArrivalMs = iNowMs;
    // Capacity is counted, not length, as a recycled buffer may be larger than its data. Pop
    // subtracts the same figure, since moving a vector keeps its capacity.
    const bool bFull = state->frames.size() >= kMaxFrames || state->uBytes + frame.stream.capacity() > kMaxBytes;
    // An empty queue takes even a frame that exceeds the byte limit alone.
    if (bFull && !state->frames.empty()) {
        const auto isPicture = [](const ReceivedFrame& waiting) { return !waiting.stream.empty(); };
        counts.totals.uFramesDropped += static_cast<uint32_t>(std::ranges::count_if(state->frames, isPicture));
        state->frames.clear();
        state->uBytes = 0;
        // One loss stands for all that was cleared and precedes the new frame, so the reader
        // learns of the gap first.
        PushLoss(*state, data);
    }
    state->uBytes += frame.stream.capacity();
    state->frames.push_back(std::move(frame));
}

void CFrameQueue::PushLoss(State& state, const nasp::RTPMediaData& data) {
    // Losses in a row merge into one entry with the newest timestamp. An overdue notice also has
    // no stream but is no loss, so it is left alone.
    if (state.frames.empty() || !state.frames.back().stream.empty() || state.frames.back().bOverdue) {
        state.frames.emplace_back();
    }
    state.frames.back().uSsrc = data.uSSRC;
    state.frames.back().uRtpTimestamp = data.uRTPTimestamp;
}

std::optional<ReceivedFrame> CFrameQueue::Pop() {
    const auto state = m_state.Lock();
    if (state->frames.empty()) {
        return std::nullopt;
    }
    ReceivedFrame frame = TakeFirst(state->frames);
    state->uBytes -= frame.stream.capacity();
    return frame;
}

void CFrameQueue::Recycle(ReceivedFrame frame) {
    // Clearing keeps the capacity, which is what makes the buffer worth returning.
    frame.stream.clear();
    frame.bOverdue = false;
    const auto state = m_state.Lock();
    state->need.Trim(frame.stream);
    for (ReceivedFrame& spare : state->spares) {
        state->need.Trim(spare.stream);
    }
    if (state->spares.size() < kSpareFrames) {
        state->spares.push_back(std::move(frame));
    }
}

void CFrameQueue::Clear() {
    const auto state = m_state.Lock();
    state->frames.clear();
    state->uBytes = 0;
    state->spares.clear();
}

KroVideoCacheMetrics CFrameQueue::Depth() const {
    return DepthOf(m_state.Lock()->frames);
}

ReceivedFrame TakeFirst(FrameList& frames) {
    ReceivedFrame frame = std::move(frames.front());
    frames.erase(frames.begin());
    return frame;
}

KroVideoCacheMetrics DepthOf(const FrameList& frames) {
    if (frames.empty()) {
        return {};
    }
    // The unsigned difference survives a wrap of the timestamp: from 0xFFFFFF00 to 0x80 is 384
    // ticks. If the last entry is older than the first, the span counts as zero.
    const auto iTicks = static_cast<int32_t>(frames.back().uRtpTimestamp - frames.front().uRtpTimestamp);
    return {static_cast<uint32_t>(frames.size()), static_cast<uint32_t>(std::max(iTicks, 0)) / kRtpTicksPerMs};
}

}  // namespace tolan
