// Traffic counters and the reception statistics of RFC 3550 (A.1, A.3, A.8). Plain data: the owner locks.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "backends/rtp/RtcpPacket.h"
#include "backends/rtp/RtpPacket.h"
#include "backends/util/YqStreamContinuity.h"

namespace nasp {

/// Packets and bytes in total, and the bit rate of the last second. Times are microseconds.
class TrafficMeter {
public:
    void Add(size_t uBytes, uint64_t uNow);

    uint32_t Packets() const { return m_uPackets; }
    uint32_t TotalBytes() const { return m_uBytes; }
    uint32_t BitRate(uint64_t uNow) const;

private:
    struct Slice {
        uint64_t uIndex = 0;
        uint64_t uBytes = 0;
    };
    static constexpr size_t kSlicesPerSecond = 10;
    static constexpr uint64_t kSliceDuration = kMicrosecondsPerSecond / kSlicesPerSecond;

    uint32_t m_uPackets = 0;
    uint32_t m_uBytes = 0;
    std::array<Slice, kSlicesPerSecond> m_slices{};
};

/// Aside: a stray, or a straggler of a stream that its sender has begun afresh since, which counts for nothing.
enum class Arrival { InOrder, Reordered, Duplicate, Aside };

/// What became of a packet, and of the stray before it, when the packet has told what that was.
struct Arrivals {
    Arrival eArrival = Arrival::Aside;
    std::optional<Arrival> eStray;
};

/// Loss, duplicates, reordering and jitter of one received source.
class SourceStatistics {
public:
    /// uNow is in microseconds, uClockRate the rate of uTimestamp in Hz. A stray is set aside until the packet after it
    /// shows what it is; then it counts, as the first packet of a new stream or as a late one, before this packet.
    Arrivals OnPacket(uint16_t uSequence, uint32_t uTimestamp, uint32_t uClockRate, uint64_t uNow);
    /// The source has said that its stream ends: what comes after it counts only if its BYE overtook it.
    void OnGoodbye(uint64_t uNow) { m_continuity.OnGoodbye(uNow); }
    /// Since the BYE, the sender has not begun again.
    bool HasEnded() const { return m_continuity.HasEnded(); }
    /// Grows each time the sender begins afresh.
    uint32_t StreamNumber() const { return m_continuity.Streams(); }

    /// The loss and jitter fields of the next report block; begins a new reporting interval.
    ReportBlock TakeReport();
    bool HasNewsToReport() const { return m_iReceived != m_iReceivedAtReport; }
    uint32_t ExpectedInInterval() const;
    uint32_t LostInInterval() const;

    uint32_t Lost() const;
    /// Of the last reporting interval; of all that came so far while there has been no report.
    float LossRatio() const { return m_fReportedLoss.value_or(IntervalLoss()); }
    uint32_t Duplicates() const { return m_uDuplicates; }
    uint32_t Reordered() const { return m_uReordered; }
    uint32_t JitterMs() const;

private:
    /// How far back a packet is still told from its duplicate. One that comes later, up to kYqMaxMisorder behind the
    /// newest, is received all the same.
    static constexpr int kHistory = 1024;

    Arrival Count(const CYqStreamContinuity::Packet& packet, CYqStreamContinuity::Verdict eVerdict);
    void Restart(uint16_t uSequence);
    void UpdateJitter(uint32_t uTimestamp, uint32_t uClockRate, uint64_t uNow);
    int64_t Expected() const { return m_iExpectedBefore + m_iHighest - m_iLowest + 1; }
    float IntervalLoss() const;

    int64_t m_iLowest = 0;  ///< Sequence numbers are extended beyond 16 bits.
    int64_t m_iHighest = -1;
    int64_t m_iExpectedBefore = 0;  ///< From before the sender's last restart.
    int64_t m_iReceived = 0;
    std::bitset<kHistory> m_seen;
    CYqStreamContinuity m_continuity;
    uint32_t m_uDuplicates = 0;
    uint32_t m_uReordered = 0;

    int64_t m_iExpectedAtReport = 0;
    int64_t m_iReceivedAtReport = 0;
    std::optional<float> m_fReportedLoss;

    uint32_t m_uClockRate = 0;
    uint32_t m_uTransit = 0;
    double m_dJitter = 0;  ///< In timestamp units.
};

}  // namespace nasp
