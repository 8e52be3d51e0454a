#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "backends/rtp/H264Assembler.h"
#include "backends/rtp/RtpSession.h"
#include "platform/rtp/RTPChannel.h"
#include "platform/util/YqMutex.h"

namespace nasp {

/// The receiving half of a channel. Packets come on the host's threads, and the timer's thread gives up a gap in a
/// video stream that no further packet closes, ends a stream whose source has said goodbye, and hands the channel to a
/// source whose packets it kept once the followed one has fallen silent.
///
/// What the channel takes of a packet goes to the hook, the host's extension parsers and on to the sink in one turn at
/// a time, in the order in which the session's lock admitted the packets: a thread whose packets are admitted while no
/// other passes takes the turn, passes its own and then what waits, and lets the turn go once nothing waits; one that
/// finds another passing leaves copies of its packets in the queue and returns. So the host's packet is passed inside
/// its own Receive, unless the timer's thread is handing kept packets on meanwhile, which then passes it right after
/// them; and a sink that hands the channel a packet from inside its call finds it passed after its own.
///
/// The session's lock guards the channel's state. m_turnMutex guards the turn and its queue, and is taken only under
/// the session's lock or alone; m_takeOverMutex guards the two members after it, and m_videoMutex the members after
/// that, each taken alone. None is held while a sink, a hook, a parser or a renderer is called.
class RtpReceiver final : public CYqTimerWrapperIDSink, public std::enable_shared_from_this<RtpReceiver> {
public:
    /// The channel's state outlives the receiver's use of it: Close comes first.
    RtpReceiver(std::shared_ptr<RtpSession> pSession, ChannelState& channel)
        : m_pSession(std::move(pSession)), m_channel(channel) {}

    /// KRO_E_FAIL for a packet that the channel takes nothing of: malformed, blocked, or of a source that it does not
    /// follow, or not yet. A duplicate is KRO_S_OK.
    kro::KroResult Receive(Bytes bytes);

    /// The source has said goodbye: what it sent last is delivered, once its last packets have had time to come, and a
    /// source whose packets the channel keeps takes over. Called without the session's lock.
    void EndStream(uint32_t uSsrc);

    /// The channel is gone: returns when nothing is called any more. The sink gets the video that waits first.
    void Close();

    /// Null stops the receiver: the video that waits, for a gap or for the end of its unit, goes to the old sink first.
    void SetSink(IMediaDataRecvSink* pSink);
    /// False when there already is a hook.
    bool AddHook(kro::IKroExternalRenderer* pRenderer, bool bDataTerminated);
    /// False when there is none.
    bool RemoveHook();

private:
    enum class Hook { None, Tap, Terminal };

    /// What the session has to say about a packet.
    struct Admission {
        bool bDuplicate = false;
        bool bForeign = false;  ///< Of a source that the channel does not follow: counted, and set aside.
        PayloadFormat format;
        MediaKind eKind{};
        uint64_t uNow = 0;
        std::optional<uint32_t> uCaptureTimeMs;
        uint32_t uStream = 0;  ///< The number of the source's stream.
        std::shared_ptr<const ActiveExtensions> pExtensions;
        bool bWaits = false;  ///< Another thread has the turn, and passes the packet after what it passes now.
    };

    /// A packet that the channel kept while it weighed its source, and its admission now that the source has taken
    /// over.
    struct Replay {
        KeptPacket packet;
        Admission admission;
    };

    /// A packet that waits for its turn to be passed: a copy of it, and its admission.
    struct Waiting {
        std::vector<uint8_t> bytes;
        Admission admission;
    };

    /// Calls the takeover timer's OnTimer.
    struct TakeOverTick final : CYqTimerWrapperIDSink {
        explicit TakeOverTick(RtpReceiver& receiver) : m_receiver(receiver) {}
        void OnTimer() override { m_receiver.OnTakeOverTimer(); }
        RtpReceiver& m_receiver;
    };

    /// Sets `uTakeOverAt` when a packet is kept, to when its source will take over if nothing else comes.
    std::optional<Admission> Admit(const std::optional<RtpPacket>& packet, Bytes bytes, std::vector<Replay>& replays,
                                   std::optional<uint64_t>& uTakeOverAt);
    void CollectKept(SessionState& state, ReceivedSource& source, std::vector<Replay>& replays);
    void ScheduleTakeOver(std::optional<uint64_t> uAt);
    void OnTakeOverTimer();
    void PassAll(uint32_t uLabel, const std::vector<Replay>& replays);
    /// Under the session's lock, with what the calling thread has to pass, in the order of admission: the replays, then
    /// the host's packet if there is one. True when the thread takes the turn and passes them itself, and then
    /// PassWaiting; false when there is nothing, or when they wait, copied, for the thread that has the turn.
    bool TakeTurn(std::vector<Replay>& replays, Bytes bytes = {}, const Admission* pAdmission = nullptr);
    /// The end of a turn: passes what waits, one at a time, until nothing does.
    void PassWaiting(uint32_t uLabel);
    static Admission AdmissionOf(const SessionState& state, const RtpHeader& header, const PayloadFormat& format,
                                 uint64_t uArrival, uint32_t uStream);
    /// Hands a packet that the channel takes to the hook and on to the sink.
    void Pass(uint32_t uLabel, const RtpPacket& packet, Bytes bytes, const Admission& admission);
    void DeliverPacket(const RtpPacket& packet, const Admission& admission, const AudioDataTail& audio);
    void Deliver(RTPMediaData& data, Bytes content, std::optional<uint32_t> uCaptureTimeMs);

    H264Assembler::Arrival Assemble(const RtpPacket& packet, const PayloadFormat& format, uint64_t uNow);
    void OnTimer() override;
    void AdvanceVideo(std::unique_lock<CYqMutexThread>& lock);
    void DeliverUnit(const PayloadFormat& format);

    const std::shared_ptr<RtpSession> m_pSession;
    ChannelState& m_channel;
    CYqSinkSlot<IMediaDataRecvSink*> m_sink;
    CYqSinkSlot<kro::IKroExternalRenderer*> m_hook;
    std::atomic<Hook> m_eHook = Hook::None;

    CYqMutexThread m_turnMutex;
    bool m_bPassing = false;        ///< A thread has the turn. Nothing waits while none has.
    std::deque<Waiting> m_waiting;  ///< Oldest first.

    CYqMutexThread m_takeOverMutex;
    std::optional<uint64_t> m_uTakeOverAt;  ///< When the takeover timer fires next, if it is set.
    bool m_bTakeOverClosed = false;         ///< It is set no more.
    TakeOverTick m_takeOverTick{*this};
    CYqTimerWrapperID m_takeOverTimer;

    CYqMutexThread m_videoMutex;
    H264Assembler m_assembler{kReorderPatience, kMaxReorderPatience};
    PayloadFormat m_videoFormat;
    std::optional<uint64_t> m_uTimerAt;  ///< When the timer fires next, if it is set.
    bool m_bDelivering = false;          ///< One thread at a time delivers, so that units keep their order.
    bool m_bClosed = false;              ///< No timer is set any more.
    AccessUnit m_unit;                   ///< Belongs to that thread, also while it has let go of the lock.
    CYqTimerWrapperID m_gapTimer;
};

}  // namespace nasp
