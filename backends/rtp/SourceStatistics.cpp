/*
 * Keeps sliding-window traffic totals and turns each received packet into loss, duplicate,
 * reordering and jitter figures. A packet first goes to the continuity judge, whose verdict
 * decides whether it is counted, set aside or starts the numbering again. Counting extends the
 * sequence number and updates the state from which the reports are derived. Taking a report moves
 * the interval marks, so it changes what the interval figures measure next.
 */
#include "backends/rtp/SourceStatistics.h"

#include <cmath>
#include <limits>

namespace nasp {
namespace {

constexpr double kJitterGain = 1.0 / 16;

// Negative values become 0 even for a signed T, and values too large become its maximum.
template <class T>
T Saturate(int64_t iValue) {
    return static_cast<T>(std::clamp<int64_t>(iValue, 0, std::numeric_limits<T>::max()));
}

}  // namespace

void TrafficMeter::Add(size_t uBytes, uint64_t uNow) {
    ++m_uPackets;
    m_uBytes += static_cast<uint32_t>(uBytes);
    const uint64_t uIndex = uNow / kSliceDuration;
    // Slots are reused in a ring: at 1,250,000 us the index is 12 and the slot 2, where bytes left
    // from index 2 are dropped, not added to.
    Slice& slice = m_slices[uIndex % kSlicesPerSecond];
    slice = {uIndex, (slice.uIndex == uIndex ? slice.uBytes : 0) + uBytes};
}

uint32_t TrafficMeter::BitRate(uint64_t uNow) const {
    uint64_t uBytes = 0;
    for (const Slice& slice : m_slices) {
        // Adding to the slice's index, not subtracting from the current one, avoids unsigned wrap
        // in the first second.
        uBytes += slice.uIndex + kSlicesPerSecond > uNow / kSliceDuration ? slice.uBytes : 0;
    }
    // The newest slice has only begun, so the window is a little short of a second.
    const uint64_t uWindow = (kSlicesPerSecond - 1) * kSliceDuration + uNow % kSliceDuration;
    return Saturate<uint32_t>(static_cast<int64_t>(uBytes * 8 * kMicrosecondsPerSecond / uWindow));
}

Arrivals SourceStatistics::OnPacket(uint16_t uSequence, uint32_t uTimestamp, uint32_t uClockRate, uint64_t uNow) {
    const CYqStreamContinuity::Packet packet{uSequence, uTimestamp, uClockRate, uNow};
    const CYqStreamContinuity::Judgement judgement = m_continuity.Judge(packet);
    Arrivals arrivals;
    if (judgement.stray) {
        arrivals.eStray = Count(*judgement.stray, judgement.eStray);  // It was set aside when it came.
    }
    arrivals.eArrival = Count(packet, judgement.eVerdict);
    return arrivals;
}

Arrival SourceStatistics::Count(const CYqStreamContinuity::Packet& packet, CYqStreamContinuity::Verdict eVerdict) {
    using Verdict = CYqStreamContinuity::Verdict;
    if (eVerdict == Verdict::Stray || eVerdict == Verdict::Straggler) {
        return Arrival::Aside;
    }
    const uint16_t uSequence = packet.uSequence;
    if (eVerdict == Verdict::BeginsAfresh) {
        Restart(uSequence);
    }
    // The signed 16-bit difference carries the number across a wrap: with 65535 highest, packet 2
    // is 3 ahead and becomes 65538.
    const int iAhead = static_cast<int16_t>(uSequence - static_cast<uint16_t>(m_iHighest));
    const int64_t iSequence = m_iHighest + iAhead;
    // One too far back to be told from a duplicate is received all the same, as a late packet is. The stream may still
    // turn out to begin earlier than its first packet, but not by more than that.
    const bool bRecent = iAhead > -kHistory;
    if (bRecent) {
        // Clears the bits of skipped numbers too; one left from 1024 numbers earlier would make a
        // late packet look like a duplicate.
        while (m_iHighest < iSequence) {
            m_seen.reset(static_cast<uint64_t>(++m_iHighest) % kHistory);
        }
        // This is a bitset reference, not a copy, so assigning to it below marks the packet in
        // m_seen.
        auto seen = m_seen[uSequence % kHistory];
        if (seen) {
            ++m_uDuplicates;
            return Arrival::Duplicate;
        }
        seen = true;
    }
    ++m_iReceived;
    m_iLowest = bRecent ? std::min(m_iLowest, iSequence) : m_iLowest;
    UpdateJitter(packet.uTimestamp, packet.uClockRate, packet.uArrival);
    if (iAhead < 0) {
        ++m_uReordered;
        return Arrival::Reordered;
    }
    return Arrival::InOrder;
}

void SourceStatistics::Restart(uint16_t uSequence) {
    // Must come before the bounds change, since Expected() reads them. With 100 expected so far,
    // the new stream's first packet makes it 101.
    m_iExpectedBefore = Expected();
    m_iLowest = m_iHighest = uSequence;
    m_seen.reset();
    m_uClockRate = 0;
}

void SourceStatistics::UpdateJitter(uint32_t uTimestamp, uint32_t uClockRate, uint64_t uNow) {
    // Whole seconds and the remainder are scaled apart to keep the products small: 1,500,000 us at
    // 90,000 Hz gives 90,000 + 45,000.
    const uint64_t uArrival = uNow / kMicrosecondsPerSecond * uClockRate +
                              uNow % kMicrosecondsPerSecond * uClockRate / kMicrosecondsPerSecond;
    const uint32_t uTransit = static_cast<uint32_t>(uArrival) - uTimestamp;
    // Transits at different clock rates are in different units, so after a change the new one is
    // stored without touching the jitter.
    if (uClockRate == m_uClockRate) {
        const double dChange = std::fabs(static_cast<double>(static_cast<int32_t>(uTransit - m_uTransit)));
        m_dJitter += (dChange - m_dJitter) * kJitterGain;
    }
    m_uClockRate = uClockRate;
    m_uTransit = uTransit;
}

uint32_t SourceStatistics::ExpectedInInterval() const {
    return Saturate<uint32_t>(Expected() - m_iExpectedAtReport);
}

uint32_t SourceStatistics::LostInInterval() const {
    // Late packets from before the interval can make more received than expected, which gives 0.
    return Saturate<uint32_t>(ExpectedInInterval() - (m_iReceived - m_iReceivedAtReport));
}

float SourceStatistics::IntervalLoss() const {
    return static_cast<float>(LostInInterval()) / static_cast<float>(std::max(ExpectedInInterval(), 1U));
}

ReportBlock SourceStatistics::TakeReport() {
    // Taken before the marks move, which would leave the interval empty.
    m_fReportedLoss = IntervalLoss();
    m_iExpectedAtReport = Expected();
    m_iReceivedAtReport = m_iReceived;

    ReportBlock block;
    block.uFractionLost = Saturate<uint8_t>(static_cast<int64_t>(*m_fReportedLoss * kFractionLostScale));
    block.iCumulativeLost = Saturate<int32_t>(Lost());
    block.uHighestSequence = static_cast<uint32_t>(m_iHighest);
    block.uJitter = static_cast<uint32_t>(m_dJitter);
    return block;
}

uint32_t SourceStatistics::Lost() const {
    return Saturate<uint32_t>(Expected() - m_iReceived);
}

uint32_t SourceStatistics::JitterMs() const {
    // 450 units at 90,000 Hz are 5 ms.
    return m_uClockRate == 0 ? 0 : Saturate<uint32_t>(static_cast<int64_t>(m_dJitter * 1000 / m_uClockRate));
}

}  // namespace nasp
