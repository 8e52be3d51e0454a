// What a session reports about its packets. Clear a record before handing it in: a field that does not apply to a
// direction is either set to 0 or left as it was. A value that the RTP library does not measure reads 0.
#pragma once

#include <cstdint>

#include "kro/KroRTPTypes.h"
#include "kro/KroResult.h"

namespace kro {

/// One direction of a session. Times are milliseconds, rates bits per second, ratios 0 to 1.
/// [R] marks what applies to receiving only, [S] to sending only.
struct KroTransportStatistics {
    uint8_t bActive;  ///< A packet has passed.
    float fLossRatio;
    uint32_t uJitter;
    uint32_t uRoundTripTime;
    uint32_t uBytes;
    uint32_t uPackets;
    uint32_t uFailedIOPackets;   ///< [S] Refused by the transport.
    uint32_t uProcessedPackets;  ///< [R] Handed on to a track.
    uint32_t uBitRate;
    uint32_t uOOOPackets;      ///< [R] Arrived out of order.
    uint32_t uDupPackets;      ///< [R]
    uint32_t uLostPackets;     ///< [R]
    uint32_t uLossEvents;      ///< [R]
    uint32_t uMaxLossBurst;    ///< [R]
    uint32_t uLatePackets;     ///< [R]
    uint32_t uRRtimeWindowMs;  ///< [R] Time between receiver reports.
    uint32_t uFECLevel;
    uint32_t uFECRecoveredPackets;  ///< [R]
    uint32_t uFECBitRate;
    float fRTPDropRatio;   ///< [R] 0 in packetization mode 0.
    uint32_t uQueueDelay;  ///< [S]
    uint32_t uEvaluatedBW;
    float fFECOverhead;          ///< [S]
    uint32_t uFECBW;             ///< [S]
    float fResidualLoss;         ///< [R] Loss after repair.
    float fResidualLossAfterJB;  ///< [R] Loss after the jitter buffer.
    uint32_t uRTXBitRate;
    uint32_t uInputBitRate;         ///< [S] What the tracks hand in.
    uint32_t uInputBytes;           ///< [S]
    uint32_t uInputFrames;          ///< [S]
    uint32_t uDroppedFrames;        ///< [S]
    uint32_t uRTXRequests;          ///< [R]
    uint32_t uRTXRecoveredPackets;  ///< [R]
    uint8_t bFECEnabled;
    uint32_t uFECPackets;
    uint32_t uFECUnusedPackets;  ///< [R]
    uint8_t bRTXEnabled;
    uint32_t uRTXPackets;
    uint32_t uRTXBytes;
    uint32_t uPaddingBitRate;    ///< [S]
    uint32_t uMalformedPackets;  ///< [R]
    uint32_t uDecryptFailures;   ///< [R]
    uint32_t reserved;
    uint32_t uPacingDelay;         ///< [S]
    uint32_t uMaxReorderDistance;  ///< [R]
    float fBurstLossRatio;         ///< [R]
    uint32_t uRTCPPackets;
    uint32_t uMaxJitter;      ///< [R]
    uint32_t uMaxArrivalGap;  ///< [R]
};

/// One direction as the Orva congestion control sees it. With KroSessionQosSwitch::bUseOrva these values also stand
/// in for the loss ratio, the jitter and the sender's round-trip time of KroTransportStatistics.
struct KroOrvaStatistics {
    uint32_t uReceiveRate;
    uint32_t uQdelay;  ///< Queueing delay in milliseconds.
    uint32_t uRtt;     ///< [S]
    float fLossRatio;
    float fCongestionRatio;
};

/// Indexes of KroSessionStatistics::uLibraryValues. Those without a name read 0.
enum KroLibraryValue : uint32_t {
    /// [R] Packets of another SSRC than the one that a remote audio or video track follows, which the track set aside
    /// and has not played; not counted in `uProcessedPackets`. A packet that the track kept while it weighed its
    /// source,
    /// and played once that source took the track, no longer counts.
    KroLibraryValue_SetAsidePackets = 0,
    KroLibraryValue_SetAsideBytes = 1,  ///< [R] Of those packets, headers included.
    /// [R] The sources that those packets came from. One that the library forgot, among more than it keeps for a track,
    /// counts again when it is heard again.
    KroLibraryValue_SetAsideSources = 2,
};

/// Filled by IKroMediaSession::GetStatistics.
struct KroSessionStatistics {
    KroTransportStatistics receive;
    KroTransportStatistics send;
    KroOrvaStatistics receiveOrva;
    KroOrvaStatistics sendOrva;
    uint8_t bQosActive;
    uint32_t uLibraryValues[8];  ///< Diagnostics of the RTP library, by KroLibraryValue.
};

/// One hop of a packet's way, as the RTP library records it.
struct KroE2EDelayHop {
    uint16_t uTraversalDelay;
    uint16_t uTransmitDelay;  ///< In half units.
    uint32_t uNodeId;
    uint32_t reserved1;
    uint8_t uAddress[6];
    uint16_t reserved2;
};

/// A packet's way as the RTP library records it: the input of IKroMediaSession::GetE2EDStatistics.
struct KroE2EDelayRecord {
    uint64_t reserved;
    uint32_t uTotalDelay;
    uint32_t uHopCount;
    const KroE2EDelayHop* pHops;
};

/// One hop of a packet's way, for the host.
struct KroE2EDelayNode {
    uint32_t traversalDelay;  ///< Spent inside the node.
    uint32_t transmitDelay;   ///< Spent on the way to it.
    char nodeType[32];        ///< Zero-terminated; left as it was when the name is empty or does not fit.
    uint8_t address[6];
    uint8_t reserved[2];
};

inline constexpr uint32_t kKroMaxE2EDelayNodes = 8;  ///< Hops beyond this many are not reported.

/// A packet's way from end to end.
struct KroE2EDelayStatistics {
    uint32_t totalDelay;
    uint32_t nodeNum;  ///< Entries filled in `nodes`.
    KroE2EDelayNode nodes[kKroMaxE2EDelayNodes];
};

/// Indexes of KroStreamStatistics::uCounters. Those without a name are the RTP library's own.
enum KroStreamCounter : uint32_t {
    KroStreamCounter_Packets = 0,
    KroStreamCounter_LostPackets = 1,  ///< [R]
    KroStreamCounter_DupPackets = 2,   ///< [R]
    KroStreamCounter_OOOPackets = 3,   ///< [R]
    KroStreamCounter_Bytes = 6,
    KroStreamCounter_BitRate = 7,           ///< Bits per second.
    KroStreamCounter_Jitter = 8,            ///< Milliseconds.
    KroStreamCounter_RoundTripTime = 9,     ///< Milliseconds.
    KroStreamCounter_FailedIOPackets = 10,  ///< [S]
    KroStreamCounter_Label = 21,            ///< Label of the stream's track.
    KroStreamCounter_Count = 33,
};

inline constexpr uint32_t kKroMaxStreams = 84;     ///< The most streams that one call reports.
inline constexpr uint32_t kKroMaxStreamVIDs = 64;  ///< Capacity of KroStreamStatistics::uVIDs.

/// One RTP stream, filled by IKroMediaSession::GetStreamStatistics.
struct KroStreamStatistics {
    uint8_t uCSRCCount;             ///< [R]
    uint32_t uCSRCs[kKroMaxCSRCs];  ///< [R]
    uint32_t uSSRC;
    uint8_t uVIDs[kKroMaxStreamVIDs];
    uint8_t uVIDCount;
    uint16_t uLastSequence;  ///< [S]
    uint32_t uCounters[KroStreamCounter_Count];
    KroE2EDelayStatistics e2eDelay;  ///< [R]
};

/// Loss in one interval; recorded while KroSessionOption_RecordLossData is on.
struct KroLossEntry {
    uint32_t uTimeMs;
    uint32_t uExpectedPackets;
    uint32_t uLostPackets;
};

inline constexpr uint32_t kKroLossEntries = 20;       ///< Entries of KroLossRawData.
inline constexpr uint32_t kKroLossGroups = 6;         ///< Groups of KroGroupedLossData.
inline constexpr uint32_t kKroLossGroupEntries = 10;  ///< Entries of each group.

/// Filled by IKroMediaSession::GetLossRawData.
struct KroLossRawData {
    KroLossEntry entries[kKroLossEntries];
};

/// Filled by IKroMediaSession::GetGroupedRawData.
struct KroGroupedLossData {
    KroLossEntry groups[kKroLossGroups][kKroLossGroupEntries];
};

/// One packet that was sent or received.
struct KroRTPPacketRecord {
    uint64_t uTimeUs;  ///< When, on the library's monotonic clock.
    uint32_t uSSRC;
    uint32_t uTimestamp;
    uint32_t uSize;  ///< Bytes, header included.
    uint16_t uSequence;
    uint8_t uPayloadType;
    uint8_t bMarker;
};

/// Looks into the short history of one direction's packets; from IKroMediaSession::GetRTPPacketQuerier. It belongs
/// to the session and ends with it. A query that finds nothing answers KRO_E_FAIL.
class KRO_INTERFACE IKroRTPPacketQuerier {
public:
    /// The packet `uAge` places before the newest.
    virtual KroResult PacketQuery1(KroRTPPacketRecord* pPacket, uint16_t uAge) = 0;
    /// How many packets the history holds.
    virtual uint32_t PacketQuery2() = 0;
    /// The newest packet with this sequence number.
    virtual KroResult PacketQuery3(uint16_t uSequence, KroRTPPacketRecord* pPacket) = 0;
    /// The oldest packet that is not older than `uTimeUs`.
    virtual KroResult PacketQuery4(uint64_t uTimeUs, KroRTPPacketRecord* pPacket) = 0;
    /// How many packets have passed since the session began.
    virtual uint32_t PacketQuery5() = 0;
    /// When the newest packet with this sequence number passed.
    virtual KroResult PacketQuery6(uint16_t uSequence, uint64_t* pTimeUs) = 0;
    /// The times of the oldest and the newest packet.
    virtual KroResult PacketQuery7(uint64_t* pOldestUs, uint64_t* pNewestUs) = 0;
    /// The bytes of all packets in the history.
    virtual uint32_t PacketQuery8() = 0;

protected:
    virtual ~IKroRTPPacketQuerier() = default;
};

}  // namespace kro
