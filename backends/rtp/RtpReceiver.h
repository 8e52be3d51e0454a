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

/// What a sink, a hook or a parser may hand in from inside its call, or the RTP library's timer thread to a channel
/// that another thread passes for: copies that wait for their turn behind that call, per channel. Beyond it such a call
/// fails, and the packet counts for nothing.
constexpr size_t kMaxHandedInPackets = 64;
/// The timer's thread hands a channel's kept packets on in slices of at most this many, and this long (microseconds,
/// on the library's clock), plus the call that it is in; between two, other sessions' timers and events run.
constexpr uint32_t kTimerSlicePackets = 256;
constexpr uint64_t kTimerSlice = 10'000;

/// The receiving half of a channel. Packets come on the host's threads, and the timer's thread gives up a gap in a
/// video stream that no further packet closes, ends a stream whose source has said goodbye, and hands the channel to a
/// source whose packets it kept once the followed one has fallen silent.
///
/// What the channel takes of a packet, and the video units that it finishes, go to the hook, the host's extension
/// parsers and on to the sink one at a time, in one order: the order in which the session's lock admitted the packets,
/// with the units where the reassembler finished them. The thread that has the turn passes its own, then what comes
/// after it, and lets the turn go once nothing does. A host's thread that finds another passing leaves its place in
/// the order and waits until that thread hands it the turn, then passes its own packet inside its own Receive, and
/// goes on from there; the packet stays the host's. A thread that already has a turn (one that calls from inside a
/// sink's, a hook's or a parser's call) and the timer's thread never wait: they leave a copy (kMaxHandedInPackets)
/// for the thread that has the turn. The timer's thread passes what it kept in slices (kTimerSlicePackets,
/// kTimerSlice), and lets the turn go to a host's thread that waits for it, which then passes what comes before its
/// own packet; what is left it goes on with at its next tick. Units of video are delivered on the turn too: the gap
/// timer, finding it taken, leaves a mark, and the thread that has it gives the gaps up (once no kept packet, which
/// came before, waits in front) and delivers what that finishes before it lets the turn go.
///
/// The session's lock guards the channel's state. m_turnMutex guards the turn and the order, and is taken only under
/// the session's lock or alone; the turn is taken only under the session's lock. m_takeOverMutex guards the two
/// members after it, and m_videoMutex the members after that, each taken alone. None is held while a sink, a hook, a
/// parser or a renderer is called.
class RtpReceiver final : public CYqTimerWrapperIDSink, public std::enable_shared_from_this<RtpReceiver> {
public:
    /// The channel's state outlives the receiver's use of it: Close comes first.
    RtpReceiver(std::shared_ptr<RtpSession> pSession, ChannelState& channel, uint32_t uLabel)
        : m_pSession(std::move(pSession)), m_channel(channel), m_uLabel(uLabel) {}

    /// KRO_E_FAIL for a packet that the channel takes nothing of: malformed, blocked, or of a source that it does not
    /// follow, or not yet; and for one handed in beyond kMaxHandedInPackets. A duplicate is KRO_S_OK. Returns once the
    /// packet is passed, unless it is handed in from inside a call or on the timer's thread.
    kro::KroResult Receive(Bytes bytes);

    /// The source has said goodbye: what it sent last is delivered, once its last packets have had time to come, and a
    /// source whose packets the channel keeps takes over. Called without the session's lock.
    void EndStream(uint32_t uSsrc);

    /// The channel is gone: returns when nothing is called any more. The sink gets the video that waits first; what
    /// still waits for its turn is dropped.
    void Close();

    /// Null stops the receiver: what waits for its turn, and the video that waits for a gap or for the end of its
    /// unit, go to the old sink first; from inside a call of the channel's, they go to no sink.
    void SetSink(IMediaDataRecvSink* pSink);
    /// False when there already is a hook.
    bool AddHook(kro::IKroExternalRenderer* pRenderer, bool bDataTerminated);
    /// False when there is none.
    bool RemoveHook();

private:
    enum class Hook { None, Tap, Terminal };

    /// What the calling thread does with what it has to pass.
    enum class Turn {
        Free,    ///< It has the turn, with nothing before it: it passes its own now.
        Placed,  ///< Its place is in the order: it waits for the turn, if another has it, and passes what comes first.
        Left,    ///< Another thread passes it, a copy or what was moved, or delivers the units.
    };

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
        Turn eTurn = Turn::Free;
    };

    /// A packet that the channel kept while it weighed its source, and its admission now that the source has taken
    /// over.
    struct Replay {
        KeptPacket packet;
        Admission admission;
    };

    /// The place of a host's thread in the order, on its stack. Only that thread reads what it passes.
    struct Place {
        bool bWaits = false;    ///< For another thread to hand it the turn.
        bool bGranted = false;  ///< It has the turn.
        const RtpPacket* pPacket = nullptr;
        Bytes bytes;
        const Admission* pAdmission = nullptr;
        bool bStops = false;  ///< The reassembler stops once its turn comes, and what it finishes is delivered.
    };

    /// What waits for its turn: a packet that the channel holds, or the place of a thread that passes its own.
    struct Waiting {
        std::vector<uint8_t> bytes;
        Admission admission;
        Place* pPlace = nullptr;
        bool bHandedIn = false;  ///< A copy, counted in m_uHandedIn.
    };

    /// Calls the takeover timer's OnTimer.
    struct TakeOverTick final : CYqTimerWrapperIDSink {
        explicit TakeOverTick(RtpReceiver& receiver) : m_receiver(receiver) {}
        void OnTimer() override { m_receiver.OnTakeOverTimer(); }
        RtpReceiver& m_receiver;
    };

    /// Sets `uTakeOverAt` when a packet is kept, to when its source will take over if nothing else comes.
    std::optional<Admission> Admit(const std::optional<RtpPacket>& packet, Bytes bytes, std::vector<Replay>& replays,
                                   std::optional<uint64_t>& uTakeOverAt, Place& place);
    void CollectKept(SessionState& state, ReceivedSource& source, std::vector<Replay>& replays);
    void ScheduleTakeOver(std::optional<uint64_t> uAt);
    void OnTakeOverTimer();
    void PassAll(uint32_t uLabel, const std::vector<Replay>& replays);

    /// The calling thread would leave a copy of its packet, and that many are waiting already. Under the session's
    /// lock, before the packet is admitted: the turn is taken under that lock, and copies only leave meanwhile.
    bool IsHandInFull();
    /// Whether the calling thread gives up waiting for the turn: it has one, or is the timer's.
    bool MustNotWait() const;
    bool IsTimerThread() const;
    /// Under m_turnMutex: the replays go to the end of the order, unless the channel is closed.
    void MoveIn(std::vector<Replay>& replays);
    /// Under the session's lock, with what the calling thread has to pass, in the order of admission: the replays,
    /// then the host's packet. Free leaves the replays to the caller, Placed puts them in the order
    /// before `place`, Left moves them there and copies the packet.
    Turn TakeTurn(std::vector<Replay>& replays, Place& place, Bytes bytes, const Admission& admission);
    /// Under the session's lock: the timer's, with what it moves into the order. True when it has the turn.
    bool TakeTurnForTimer(std::vector<Replay>& replays);
    /// Under m_turnMutex: puts the place in the order, with the turn if it is free.
    Turn PlaceIn(Place& place);
    /// Under the session's lock: Placed, or Left for a thread that must not wait.
    Turn TakeTurnToStop(Place& place);
    /// The reassembler's gaps are due to be given up, and what it finishes delivered, on the turn: this thread takes
    /// it if it is free, else the thread that has it does so before it lets it go.
    void OnGapsDue();
    /// With the turn, or with `pPlace` in the order: waits for the turn if it must, and passes what comes first, the
    /// place's packet, and what comes after it, until nothing does or another thread has the turn.
    void PassOn(uint32_t uLabel, Place* pPlace);
    /// Under m_turnMutex: another thread has the turn now.
    void Grant(Place& place);
    /// Under m_turnMutex, which orders them; IsHandInFull alone reads the flag without it, and checks again under it.
    bool Passing() const { return m_bPassing.load(std::memory_order_relaxed); }
    void SetPassing(bool bPassing) { m_bPassing.store(bPassing, std::memory_order_relaxed); }

    static Admission AdmissionOf(const SessionState& state, const RtpHeader& header, const PayloadFormat& format,
                                 uint64_t uArrival, uint32_t uStream);
    /// Hands a packet that the channel takes to the hook and on to the sink.
    void Pass(uint32_t uLabel, const RtpPacket& packet, Bytes bytes, const Admission& admission);
    void DeliverPacket(const RtpPacket& packet, const Admission& admission, const AudioDataTail& audio);
    void Deliver(RTPMediaData& data, Bytes content, std::optional<uint32_t> uCaptureTimeMs);

    /// With the turn: pushes the packet into the reassembler and delivers what it finishes.
    H264Assembler::Arrival Assemble(const RtpPacket& packet, const PayloadFormat& format, uint64_t uNow);
    void OnTimer() override;
    /// Sees to it that the timer gives up a gap that nothing else closes.
    void ScheduleGapTimer();
    /// With the turn and m_videoMutex: delivers the finished units.
    void DeliverVideo(std::unique_lock<CYqMutexThread>& lock);
    void DeliverUnit(const PayloadFormat& format);

    const std::shared_ptr<RtpSession> m_pSession;
    ChannelState& m_channel;
    const uint32_t m_uLabel;  ///< The channel's, also once a sink has released it.
    CYqSinkSlot<IMediaDataRecvSink*> m_sink;
    CYqSinkSlot<kro::IKroExternalRenderer*> m_hook;
    std::atomic<Hook> m_eHook = Hook::None;

    CYqMutexThread m_turnMutex;
    std::atomic<bool> m_bPassing = false;  ///< A thread has the turn; read alone, it may be stale once it is let go.
    std::deque<Waiting> m_waiting;         ///< Oldest first. A place waits in it only while a thread has the turn.
    size_t m_uPlaces = 0;                  ///< Of threads that wait for the turn.
    size_t m_uHandedIn = 0;
    bool m_bGapsDue = false;  ///< For the thread that has the turn, once no kept packet comes first.
    bool m_bTurnClosed = false;
    CYqConditionVariable m_turnGranted;

    CYqMutexThread m_takeOverMutex;
    std::optional<uint64_t> m_uTakeOverAt;  ///< When the takeover timer fires next, if it is set.
    bool m_bTakeOverClosed = false;         ///< It is set no more.
    TakeOverTick m_takeOverTick{*this};
    CYqTimerWrapperID m_takeOverTimer;

    CYqMutexThread m_videoMutex;
    H264Assembler m_assembler{kReorderPatience, kMaxReorderPatience};
    PayloadFormat m_videoFormat;
    std::optional<uint64_t> m_uTimerAt;  ///< When the timer fires next, if it is set.
    bool m_bClosed = false;              ///< No timer is set any more.
    AccessUnit m_unit;                   ///< The turn's, also while it has let go of the lock.
    CYqTimerWrapperID m_gapTimer;
};

}  // namespace nasp
