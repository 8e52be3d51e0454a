// All that a session and its channels know. Plain data, guarded as a whole by the lock of RtpSession.
// Times are microseconds of the library's clock.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/rtp/HeaderExtensions.h"
#include "backends/rtp/MessagePieces.h"
#include "backends/rtp/PayloadTypeMap.h"
#include "backends/rtp/PeerTable.h"
#include "backends/rtp/RecentValues.h"
#include "backends/rtp/ReorderPatience.h"
#include "backends/rtp/SimulcastMessages.h"
#include "backends/rtp/SourceChoice.h"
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
/// What one UDP datagram can carry.
constexpr size_t kMaxDatagramSize = kro::kKroMaxPacketSize;

inline uint64_t Now() {
    return static_cast<uint64_t>(tick_policy::now());
}

/// Never 0.
uint32_t RandomId();

/// One SSRC that a channel hears.
struct ReceivedSource : SourceTiming {
    /// It said goodbye kGoodbyeLinger ago or longer: it counts no more, and a packet of its SSRC begins afresh.
    bool IsGone(uint64_t uNow) const { return uGoodbyeAt && *uGoodbyeAt + kGoodbyeLinger <= uNow; }
    /// Our reports name a source that has said goodbye only for what came after it.
    bool HasNewsToReport() const { return statistics.HasNewsToReport() && (!uGoodbyeAt || bHeardSinceGoodbye); }
    /// The number of the stream that goes on now, which grows each time the sender begins afresh.
    uint32_t Streams() const { return uStreamsBefore + statistics.StreamNumber(); }

    uint32_t uSsrc = 0;
    uint32_t uStreamsBefore = 0;  ///< Of the SSRC, before it was last forgotten.
    /// Of its packets, those that a channel set aside and has not played; they stay set aside when it is forgotten.
    uint32_t uSetAsidePackets = 0;
    uint32_t uSetAsideBytes = 0;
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

struct ChannelState {
    static constexpr size_t kMaxSources = 16;

    /// Makes room, when it must, by forgetting a source that is gone or else the one that has been silent longest;
    /// never the followed one. What it kept of a source that it forgets is dropped.
    ReceivedSource& SourceFor(uint32_t uSsrc, uint64_t uNow);
    /// What the channel does with a packet of this source, which has just been heard (see ChooseFor). When the source
    /// takes over, it is followed from here on, and the one it replaces is displaced.
    Choice Weigh(ReceivedSource& source, uint64_t uNow);
    /// The soonest that a source whose packets the channel keeps takes over.
    std::optional<uint64_t> TakeOverAt() const;
    /// The source whose packets the channel keeps that takes over by now, if any: it is followed from here on.
    std::optional<uint32_t> TakeOverDue(uint64_t uNow);
    /// Drops what was kept of the sources that cannot take over any more.
    void DropStale(uint64_t uNow);
    /// False when the channel has not heard the source, or heard its goodbye already.
    bool OnGoodbye(uint32_t uSsrc, uint64_t uNow);
    /// Null before the first packet.
    const ReceivedSource* Followed() const;
    const ReceivedSource* Find(uint32_t uSsrc) const;
    ReceivedSource* Find(uint32_t uSsrc) {
        return const_cast<ReceivedSource*>(static_cast<const ChannelState*>(this)->Find(uSsrc));
    }

    uint32_t uLabel = 0;
    SentStream sent;
    std::vector<ReceivedSource> sources;
    std::optional<uint32_t> uFollowed;
    KeptPackets kept;
    CsrcList speakers;
    std::weak_ptr<RtpReceiver> pReceiver;  ///< Told when a source says goodbye.

private:
    /// The source is followed from here on, coming back or else by the other's silence; the one that it replaces,
    /// unless that said goodbye, is displaced (SourceTiming::LoseTrack).
    void Follow(ReceivedSource& source, uint64_t uNow, bool bComesBack);
    /// The source whose packets the channel keeps that would take over first, should nothing more come, and when.
    std::optional<std::pair<uint32_t, uint64_t>> SoonestToTakeOver() const;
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
