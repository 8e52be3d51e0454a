#pragma once

#include "backends/util/YqRecentNeed.h"
#include "backends/video/H264Bitstream.h"
#include "backends/video/Stage.h"
#include "platform/rtp/RTPMediaData.h"

namespace tolan {

/// One received access unit, or the news that some are lost.
struct ReceivedFrame {
    /// Annex B; empty for a loss.
    std::vector<uint8_t> stream;
    /// With no stream: no loss, but a packet is overdue, and a key frame is wanted in case it never comes.
    bool bOverdue = false;
    uint32_t uSsrc = 0;
    uint32_t uRtpTimestamp = 0;
    /// The sender's capture time, once a sender report has told it.
    std::optional<uint32_t> captureMs;
    int64_t iArrivalMs = 0;

    // Filled in by the receiver.
    std::vector<h264::Bytes> nals;
    uint32_t uTimestampMs = 0;
};

/// Frames in order. A vector, as a deque takes a heap block every few frames that pass; the lists are short.
using FrameList = std::vector<ReceivedFrame>;

/// Takes the oldest frame, which must be there.
ReceivedFrame TakeFirst(FrameList& frames);

/// The frames between the network and a listen channel's thread, and the counts of what has passed. When the thread
/// falls too far behind, everything that waits is given up as lost. Any thread may call it; it has one leaf lock.
class CFrameQueue {
public:
    static constexpr size_t kMaxFrames = 512;
    /// Room for the largest frame that there may be while the one before it still waits.
    static constexpr size_t kMaxBytes = size_t{2} * kro::kKroMaxVideoFrameBytes;
    /// The thread may hand back a frame's buffers before or after the network has taken them for the next frame.
    static constexpr size_t kSpareFrames = 2;

    struct Counts {
        KroVideoCommonMetrics totals{};
        uint32_t uFramesLost = 0;
        CRateMeter frameRate;
        CRateMeter bitRate;
    };

    CFrameQueue() { m_state.Lock()->spares.reserve(kSpareFrames); }

    void Push(const nasp::RTPMediaData& data);
    std::optional<ReceivedFrame> Pop();
    /// Takes a frame's buffers back, for the next one, unless they are far larger than the frames of late.
    void Recycle(ReceivedFrame frame);
    void Clear();

    /// A frame that was received and could not be used.
    void CountDropped() { ++m_state.Lock()->counts.totals.uFramesDropped; }
    Counts GetCounts() const { return m_state.Lock()->counts; }
    KroVideoCacheMetrics Depth() const;

private:
    struct State {
        FrameList frames;
        size_t uBytes = 0;
        std::vector<ReceivedFrame> spares;
        CYqRecentNeed need;
        Counts counts;
    };

    static void PushLoss(State& state, const nasp::RTPMediaData& data);

    CYqGuarded<State> m_state;
};

/// How many frames there are and how much time they span.
KroVideoCacheMetrics DepthOf(const FrameList& frames);

}  // namespace tolan
