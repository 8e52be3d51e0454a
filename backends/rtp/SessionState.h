// All that a session and its channels know. Plain data, guarded as a whole by the lock of RtpSession.
// Times are microseconds of the library's clock.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/rtp/HeaderExtensions.h"
#include "backends/rtp/MessagePieces.h"
#include "backends/rtp/PayloadTypeMap.h"
#include "backends/rtp/PeerTable.h"
#include "backends/rtp/RecentValues.h"
#include "backends/rtp/ReorderPatience.h"
#include "backends/rtp/SimulcastMessages.h"
#include "backends/rtp/SourceStatistics.h"
#include "backends/rtp/StoredSettings.h"
#include "backends/rtp/UnitTimestamps.h"
#include "kro/KroSessionOptions.h"
#include "kro/KroSessionRecords.h"
#include "platform/rtp/RTPStatistics.h"
#include "platform/util/YqClock.h"

namespace nasp {

constexpr uint64_t kReportInterval = 500'000;
/// How long a source that has said goodbye is kept. A BYE may overtake the last packets of its stream: those that come
/// within this time count as received, and after it the SSRC begins a new stream. One that comes sooner begins one
/// too, unless its timing fits the old stream (see CYqStreamContinuity).
constexpr uint64_t kGoodbyeLinger = kYqMaxLateness;
/// How long the source whose audio or video a channel delivers may be silent before a stream of another SSRC that
/// was already sending takes its place. One that begins once it has fallen silent takes it sooner (see
/// ChannelState::Weigh).
constexpr uint64_t kSourceSilence = 2'000'000;
/// The longest that a media stream leaves between two packets in a row: audio in packets of up to half a second, and
/// pictures in several packets each. A source whose packets come further apart, as a keep-alive's once a second do,
/// does not show itself a stream.
constexpr uint64_t kStreamPacketGap = 500'000;
/// What a channel keeps of the sources that it weighs, all of them together; beyond it the oldest packets give way.
/// A stream shows itself with its second packet, so that this is needed only when its packets come out of order, are
/// lost, or a lone packet of the followed source holds the channel for a while.
constexpr size_t kMaxWeighedPackets = 1024;
constexpr size_t kMaxWeighedBytes = 1 << 20;
/// How long a received video packet waits for an earlier one, however many come after it, while its stream shows no
/// late packets; the wait then follows their lateness up to kMaxReorderPatience. A source that has sent a single packet
/// holds a channel for kReorderPatience against a stream of another SSRC, since its next packet may be as late: of
/// such a source nothing shows how late its packets are.
constexpr uint64_t kReorderPatience = 100'000;
constexpr uint64_t kMaxReorderPatience = 1'000'000;
/// What one UDP datagram can carry.
constexpr size_t kMaxDatagramSize = kro::kKroMaxPacketSize;

inline uint64_t Now() {
    return static_cast<uint64_t>(tick_policy::now());
}

/// Never 0.
uint32_t RandomId();

/// How long a source leaves between two packets while it sends: the longest gap between the arrivals of two in a row
/// (the second one number on), or between their timestamps, up to kStreamPacketGap (a longer one is a pause), in the
/// last one to two seconds. Until two packets in a row have shown a step of the timestamps, nothing shows how long it
/// leaves between two of its pictures, and the pace may be as long as kStreamPacketGap. Plain data.
class PaceMeter {
public:
    /// Of a packet that came uGap after the one before it, whose number it follows, and whose timestamp lies uStep
    /// after that one's (0 when it does not lie after it).
    void Note(uint64_t uGap, uint64_t uStep, uint64_t uNow);
    /// How long a silence after its last packet shows that it has missed its next: its pace with
    /// ReorderPatience::WithMargin.
    uint64_t Overdue() const;

private:
    static constexpr uint64_t kWindow = 1'000'000;

    bool m_bStepped = false;
    uint64_t m_uWindow = 0;                ///< The number of the window that uLongest[0] is of.
    std::array<uint64_t, 2> m_uLongest{};  ///< Of that window and of the one before it.
};

/// One SSRC that a channel hears.
struct ReceivedSource {
    /// It said goodbye kGoodbyeLinger ago or longer: it counts no more, and a packet of its SSRC begins afresh.
    bool IsGone(uint64_t uNow) const { return uGoodbyeAt && *uGoodbyeAt + kGoodbyeLinger <= uNow; }
    /// Our reports name a source that has said goodbye only for what came after it.
    bool HasNewsToReport() const { return statistics.HasNewsToReport() && (!uGoodbyeAt || bHeardSinceGoodbye); }
    /// The number of the stream that goes on now, which grows each time the sender begins afresh.
    uint32_t Streams() const { return uStreamsBefore + statistics.StreamNumber(); }

    /// Two of its packets in a row have come as a media stream's do: the second one number on, and within
    /// kStreamPacketGap.
    bool ComesAsAStream() const { return uPairedAt.has_value(); }
    /// A packet of it that is not a duplicate has come, at a timestamp of that clock rate.
    void NoteArrival(const RtpHeader& header, uint32_t uClockRate, uint64_t uNow);

    uint32_t uSsrc = 0;
    uint32_t uStreamsBefore = 0;  ///< Of the SSRC, before it was last forgotten.
    uint64_t uLastHeard = 0;
    uint16_t uLastSequence = 0;  ///< Of the packet that came last, duplicates aside.
    uint32_t uLastTimestamp = 0;
    uint64_t uStreamBegan = 0;  ///< When the stream that goes on began: its first packet, or the one that told of it.
    std::optional<uint64_t> uPairedAt;  ///< When the first of the latest two such packets came.
    PaceMeter pace;
    /// Of its packets, those that a channel set aside and has not played; they stay set aside when it is forgotten.
    uint32_t uSetAsidePackets = 0;
    uint32_t uSetAsideBytes = 0;
    std::optional<uint64_t> uGoodbyeAt;
    bool bHeardSinceGoodbye = false;
    bool bTaken = false;  ///< A track has taken its media; the session's loss figures are of such sources.
    CsrcList csrcs;
    TrafficMeter traffic;
    SourceStatistics statistics;
};

/// What the peer reports about a stream of ours.
struct PeerReport {
    float fLossRatio = 0;
    uint32_t uJitterMs = 0;
    uint32_t uRoundTripMs = 0;
};

/// The stream that a channel sends.
struct SentStream {
    struct ReportTime {
        uint32_t uCompactNtp = 0;
        uint64_t uSentAt = 0;
    };

    uint32_t uSsrc = RandomId();
    uint16_t uNextSequence = static_cast<uint16_t>(RandomId());
    TrafficMeter traffic;
    uint32_t uPayloadBytes = 0;
    uint32_t uFailedPackets = 0;
    /// A packet has left since the stream began or last said goodbye, so the peer hears of it in reports.
    bool bLive = false;

    // The latest frame, from which sender reports go on. The clock rate is 0 until there is one.
    uint32_t uClockRate = 0;
    uint32_t uCaptureTimeMs = 0;
    uint32_t uRtpTimestamp = 0;
    uint64_t uSentAt = 0;
    std::vector<uint8_t> vids;
    /// What the receiver has joined so far of the access unit at uRtpTimestamp, while no marker has ended it.
    size_t uOpenUnitBytes = 0;
    /// Of the video units sent, each with a timestamp of its own.
    UnitTimestamps unitTimes;
    /// Room for the units of a frame that is cut into packets, kept between frames so that sending needs no heap. A
    /// sender takes it for the time of its frame and gives it back empty.
    std::vector<Bytes> unitRoom;

    /// Reports carry the capture clock, so the round trip is measured from when each one left.
    RecentValues<ReportTime, 16> reportTimes;
    PeerReport peerReport;
    /// Sender and number of the last full intra request, to know a repetition.
    std::optional<std::pair<uint32_t, uint8_t>> lastIntraRequest;

    bool IsActive() const { return uClockRate != 0; }
};

class RtpReceiver;

/// What the remote tracks of a session set aside and have not played.
struct SetAsideTally {
    void Add(ReceivedSource& source, size_t uBytes);
    /// A packet that was set aside has been played after all.
    void Remove(ReceivedSource& source, size_t uBytes);

    uint32_t uPackets = 0;
    uint32_t uBytes = 0;
    uint32_t uSources = 0;
};

/// A packet of a source that a channel weighs, as it came.
struct WeighedPacket {
    uint32_t uSsrc = 0;
    uint64_t uArrival = 0;
    uint32_t uStream = 0;  ///< The number of the source's stream when it came.
    std::vector<uint8_t> bytes;
};

struct ChannelState {
    static constexpr size_t kMaxSources = 16;

    /// What becomes of a packet of audio or video that is not a duplicate.
    enum class Choice {
        Deliver,   ///< Of the followed source.
        TakeOver,  ///< Its source follows the followed one: what the channel kept of it plays first, then this packet.
        Keep,      ///< Set aside, and kept while its source may still take over.
        SetAside,
    };

    /// Makes room, when it must, by forgetting a source that is gone or else the one that has been silent longest;
    /// never the followed one. What it kept of a source that it forgets is dropped.
    ReceivedSource& SourceFor(uint32_t uSsrc, uint64_t uNow);
    /// What the channel does with a packet of this source, which has just been heard. A track plays one stream of
    /// audio or video at a time, and which it follows changes only thus:
    /// - Any source takes a channel that follows none, or whose source has said goodbye.
    /// - A source that comes as a stream (ComesAsAStream) and begins after the last packet of the followed one, or
    ///   no more than kReorderPatience before it, takes it once two of its packets in a row have come since that last
    ///   packet and the followed one has missed its next (PaceMeter::Overdue), or kSourceSilence if that is
    ///   sooner: a sender that follows another without a goodbye. Until then its packets are kept, and a timer
    ///   (TakeOverAt) lets it take over when that time comes, should no packet come first.
    /// - A stream that was already sending takes it once the followed source has been silent for kSourceSilence.
    /// - A stream takes it at once from a source that has never come as one, and after kReorderPatience from one that
    ///   has sent a single packet, since its next one may be as late; the packets of the stream are kept meanwhile.
    /// - A source that does not come as a stream takes it from one that does not either, once that one has been
    ///   silent for kSourceSilence; never from a stream, however long that pauses.
    Choice Weigh(const ReceivedSource& source, uint64_t uNow);
    /// When this source will take over, unless a packet comes first; none when it never does by silence alone.
    std::optional<uint64_t> TakeOverAt(const ReceivedSource& source) const;
    /// The soonest that a source whose packets the channel keeps takes over.
    std::optional<uint64_t> TakeOverAt() const;
    /// The source whose packets the channel keeps that takes over by now, if any: it is followed from here on.
    std::optional<uint32_t> TakeOverDue(uint64_t uNow);
    /// Keeps a copy of a packet that Weigh chose to keep, making room as kMaxWeighedPackets and kMaxWeighedBytes say.
    void Keep(const ReceivedSource& source, Bytes bytes, uint64_t uNow);
    /// Hands over, in the order in which they came, the packets kept of a source that has taken over.
    std::vector<WeighedPacket> TakeKept(uint32_t uSsrc);
    /// The followed source has been heard: drops what was kept of the sources that cannot take over any more.
    void DropStale();
    /// False when the channel has not heard the source, or heard its goodbye already.
    bool OnGoodbye(uint32_t uSsrc, uint64_t uNow);
    /// Null before the first packet.
    const ReceivedSource* Followed() const;
    const ReceivedSource* Find(uint32_t uSsrc) const;
    ReceivedSource* Find(uint32_t uSsrc) {
        return const_cast<ReceivedSource*>(static_cast<const ChannelState*>(this)->Find(uSsrc));
    }
    /// Drops the kept packets for which `drop` (taking a WeighedPacket&) says so.
    template <typename Predicate>
    void DropKeptIf(Predicate drop) {
        std::erase_if(kept, [&](WeighedPacket& packet) {
            const size_t uBytes = packet.bytes.size();  // `drop` may take them.
            const bool bDrop = drop(packet);
            uKeptBytes -= bDrop ? uBytes : 0;
            return bDrop;
        });
    }

    uint32_t uLabel = 0;
    SentStream sent;
    std::vector<ReceivedSource> sources;
    std::optional<uint32_t> uFollowed;
    std::deque<WeighedPacket> kept;  ///< Oldest first.
    size_t uKeptBytes = 0;
    CsrcList speakers;
    std::weak_ptr<RtpReceiver> pReceiver;  ///< Told when a source says goodbye.
};

/// Sending or receiving.
struct Direction {
    static constexpr size_t kHistorySize = 128;

    void Count(const RtpHeader& header, size_t uSize, uint64_t uNow);
    /// The host has asked for protection that we cannot give, so nothing may pass.
    bool IsBlocked() const { return bPacketProtectionAsked || bFrameProtectionAsked; }

    PayloadTypeMap payloadTypes;
    bool bPacketProtectionAsked = false;
    bool bFrameProtectionAsked = false;
    TrafficMeter traffic;
    uint32_t uRtcpPackets = 0;
    RecentValues<kro::KroRTPPacketRecord, kHistorySize> history;
};

struct SessionState {
    /// The most payload that fits a packet beside its header, one CSRC and the extensions.
    uint32_t MaxPayloadSize() const;
    /// The configured bandwidth less the loss that the peer reports, in bytes per second.
    uint32_t EstimatedBandwidth() const;
    bool IsQosRunning() const { return bQosEnabled && !bQosPaused; }

    ChannelState* FindSender(uint32_t uSsrc) const;
    /// The SSRC that a channel with this label follows, or else heard last.
    std::optional<uint32_t> LatestSourceOf(uint32_t uLabel) const;
    /// A channel hears media of this SSRC.
    bool IsSource(uint32_t uSsrc) const;
    /// Makes room, when it must, by forgetting the peer that has gone longest without news, though never a source of
    /// media; null when there is none but those.
    Peer* PeerFor(uint32_t uSsrc, uint64_t uNow);
    /// An RTP timestamp on the sender's capture clock; nothing before its first sender report.
    std::optional<uint32_t> CaptureTimeOf(uint32_t uSsrc, uint32_t uTimestamp, uint32_t uClockRate) const;

    // Settings.
    std::string sCName;
    uint32_t uSsrc = RandomId();     ///< Signs the RTCP that belongs to no sent stream.
    uint16_t uMaxPacketSize = 1200;  ///< Of RTP and RTCP; never below MinPacketSize(sCName).
    kro::KroPacketizationMode ePacketizationMode = kro::KroPacketizationMode_SingleUnit;
    uint32_t uInitialBandwidth = 250'000;
    uint32_t uFecLevelScheme = 0;
    uint32_t uFeatureToggles = 0;
    uint8_t bRecordLoss = 0;
    bool bQosEnabled = false;
    bool bQosPaused = false;
    ExtensionRegistry extensions;
    StoredSettings stored;

    // Streams. Each channel enters and removes its own state.
    std::vector<ChannelState*> channels;
    PeerTable peers;
    MessageJoiner peerAnnouncements;
    MessageJoiner peerSubscriptions;
    Direction sending;
    Direction receiving;

    // Totals, which outlast the channels.
    uint32_t uFailedPackets = 0;
    uint32_t uProcessedPackets = 0;
    uint32_t uMalformedPackets = 0;
    uint32_t uDuplicatePackets = 0;
    uint32_t uReorderedPackets = 0;
    uint32_t uLostPackets = 0;
    uint32_t uLatePackets = 0;  ///< Video packets that came after their gap was given up.
    SetAsideTally setAside;
    PeerReport uplink;  ///< The worst values in the last RTCP packet that reported on us.
    RecentValues<LossEntry, kro::kKroLossGroups * kro::kKroLossGroupEntries> lossHistory;

    // What we tell the peer.
    uint8_t uIntraRequestNumber = 0;
    Subscriptions subscriptions;
    OutgoingMessage announcementMessage;
    OutgoingMessage subscriptionsMessage;
};

}  // namespace nasp
