#pragma once

#include "backends/video/FrameQueue.h"
#include "backends/video/H264Decoder.h"
#include "backends/video/H264StreamContext.h"
#include "backends/video/Sample.h"

namespace tolan {

/// What a listen channel's callers and its thread share. Each member locks for itself or is atomic.
struct ListenState {
    struct EncodedConsumer {
        RefPtr<IDaxVideoTransport> pTransport;
        /// The unbroken run of frames that it has joined at a key frame; 0 for none. The channel's thread alone uses
        /// it.
        std::shared_ptr<uint64_t> pJoined;

        bool operator==(const EncodedConsumer& other) const { return pTransport == other.pTransport; }
    };

    struct Figures {
        uint32_t uWidth = 0;
        uint32_t uHeight = 0;
        uint32_t uLastDecodedMs = 0;
        KroVideoIdrMetrics keyFrames{};
        /// The frames that wait for their time to be shown.
        KroVideoCacheMetrics held{};
    };

    const uint32_t uId;
    const KroVideoRawType eOutputType;
    const bool bH264;
    const CSampleSource samples;

    CGate gate{};
    CFrameQueue queue{};
    CSettings params{};
    CSettings options{};
    std::atomic<bool> bPaused{false};
    CYqGuarded<Figures> figures{};
    /// Counts the unbroken runs of frames, across stops too. The channel's thread alone uses it.
    uint64_t uStretch = 0;

    CFanOut renders{};
    CYqSinkList<EncodedConsumer> transports{};
    CYqSinkSlot<IDaxVideoListenChannelNotifySink*> sink{};
    CYqSinkSlot<IAVSyncListenController*> sync{};
};

/// One run of a listen channel, from a start to a stop: turns received frames into callbacks, encoded frames and
/// pictures. Lives on the channel's thread, behind its gate, and has no lock.
class CReceiver {
public:
    explicit CReceiver(ListenState& state);

    /// False once the channel has been stopped, even from inside a callback.
    bool IsCurrent() const { return m_uRun == m_state.gate.Run(); }

    /// Works off what has arrived and what has become due, and says when it next has something to do by itself.
    std::optional<int64_t> Work();

    /// Asks for a key frame whatever has been asked before, and goes on showing pictures.
    void RequestKeyFrame();

private:
    using Sink = IDaxVideoListenChannelNotifySink;

    /// What begins anew when the sender changes.
    struct Stream {
        h264::CStreamContext context;
        h264::CDecoder decoder;
        std::optional<uint64_t> extendedTimestamp;
        /// From a loss to the next sequence parameter set or picture.
        bool bSetsMayBeLost = false;
        bool bErrorReported = false;
    };

    /// From the moment a key frame is missed until one comes.
    struct KeyFrameWait {
        int64_t iSinceMs;
        int64_t iLastRequestMs;
        bool bTimedOut;
        /// More was lost since the last request, perhaps its answer; a sender at rest gives no other cause to ask.
        bool bAskAgain;
    };

    template <typename F>
    void Tell(F&& call);
    void Admit(ReceivedFrame frame);
    /// Whether the frame begins or continues an unbroken run. If not, a key frame is missed.
    bool ContinuesRun(const ReceivedFrame& frame, const h264::AccessUnitInfo& info);
    void DropHeldFrames();
    void FollowSender(ReceivedFrame& frame);
    void ServeTransports(const ReceivedFrame& frame, const h264::AccessUnitInfo& info, h264::Bytes completed);
    void MissKeyFrame();
    void PlayDueFrames();
    uint32_t Decide(const ReceivedFrame& frame);
    void Decode(const ReceivedFrame& frame, bool bShow);
    void Show(const ReceivedFrame& frame);
    void NotePresented(uint32_t uWidth, uint32_t uHeight);
    void ReportSize(ListenParameter eType, uint32_t& uReported, uint32_t uWidth, uint32_t uHeight);
    void ReportUndecodable(DecodeErrorReason eReason);
    std::optional<int64_t> WatchDeadlines();

    ListenState& m_state;
    const uint32_t m_uRun;
    Stream m_stream;
    uint32_t m_uSsrc = 0;
    uint32_t m_uRtpTimestamp = 0;
    /// Whether every frame since the last key frame has come.
    bool m_bUnbroken = false;
    std::optional<KeyFrameWait> m_wait;
    FrameList m_held;
    size_t m_uHeldBytes = 0;
    uint32_t m_uDecodedSize = 0;
    uint32_t m_uRenderedSize = 0;
    int64_t m_iLastPictureMs;
    bool m_bPresented = false;
    bool m_bBlocked = false;
};

}  // namespace tolan
