#include "backends/rtp/H264Assembler.h"

#include <bit>
#include <utility>

namespace nasp {
namespace {

/// The ring never shrinks below this many slots, so that a stream that reorders a little keeps its room.
constexpr size_t kKeptSlots = 256;
/// A slot keeps room for a packet of the size that crosses a network path; the room of a larger one goes back once it
/// has been used, so that what stays held is no more than what waits.
constexpr size_t kKeptSlotBytes = 1500;

void Empty(std::vector<uint8_t>& payload) {
    payload.clear();
    if (payload.capacity() > kKeptSlotBytes) {
        std::vector<uint8_t>().swap(payload);
    }
}

}  // namespace

H264Assembler::Arrival H264Assembler::Push(const RtpPacket& packet, uint64_t uNow) {
    const RtpHeader& header = packet.header;
    if (header.uSsrc != m_uSsrc) {
        m_continuity.Reset();
    }
    switch (m_continuity.Judge({header.uSequence, header.uTimestamp, kClockRate, uNow})) {
        case CYqStreamContinuity::Verdict::Stray:
            return Arrival::Stray;
        case CYqStreamContinuity::Verdict::Straggler:
            return Arrival::Late;
        case CYqStreamContinuity::Verdict::BeginsAfresh:
            Restart(header, uNow);
            break;
        case CYqStreamContinuity::Verdict::Continues:
            break;
    }
    const Position position{header.uSequence, header.uTimestamp, header.bMarker, uNow};
    Arrival eArrival = Arrival::Used;
    if (!m_bStarted) {
        // Until the stream's first packet is known, m_uNextSequence is the earliest that has come.
        m_uNextSequence = Ahead(header.uSequence) < 0 ? header.uSequence : m_uNextSequence;
        Hold(position, packet.payload);
        m_bStarted = IsStreamStart(SlotOf(m_uNextSequence));
    } else if (Ahead(header.uSequence) == 0) {
        Consume(position, packet.payload);
    } else if (Ahead(header.uSequence) > 0) {
        Hold(position, packet.payload);
    } else {
        eArrival = Arrival::Late;
    }
    if (m_bStarted) {
        ReleaseHeld();
    }
    GiveUpGaps(uNow);
    return eArrival;
}

/// Whether nothing of use can come before this packet, so that the stream need not wait for an earlier one.
bool H264Assembler::IsStreamStart(const Slot& slot) {
    return slot.bHeld && !slot.payload.empty() && OpensH264AccessUnit(slot.payload);
}

void H264Assembler::Restart(const RtpHeader& header, uint64_t uNow) {
    const bool bWasRunning = m_uSsrc.has_value();
    while (m_uHeldCount != 0) {
        SkipGap();  // What the old source sent is not waited for any more.
    }
    m_uSsrc = header.uSsrc;
    m_uNextSequence = header.uSequence;
    m_uTimestamp = header.uTimestamp;
    for (Slot& slot : m_ring) {
        slot.bHeld = false;
        Empty(slot.payload);
    }
    m_uHeldCount = m_uHeldBytes = 0;
    m_uFirstArrival = uNow;
    m_uEndAt.reset();
    m_bStarted = m_bAfterGap = m_bUnitOpen = false;
    m_eMarkers = Markers::Unknown;
    m_uMarkedTimestamp.reset();
    if (bWasRunning) {
        Emit(true);
    }
}

void H264Assembler::Hold(const Position& position, Bytes payload) {
    while (m_uHeldCount != 0 && Ahead(position.uSequence) >= kMaxHeldSpan) {
        SkipGap();
    }
    if (Ahead(position.uSequence) < 0) {
        return;  // Too far behind the others at the start.
    }
    if (Ahead(position.uSequence) >= kMaxHeldSpan) {
        m_bAfterGap = true;
        m_uNextSequence = position.uSequence;
    }
    MakeRoom(Ahead(position.uSequence));
    Slot& slot = SlotOf(position.uSequence);
    if (slot.bHeld) {
        return;
    }
    slot.bHeld = true;
    slot.position = position;
    slot.payload.assign(payload.begin(), payload.end());
    m_uHeldBytes += payload.size();
    if (m_uHeldCount++ == 0 || Ahead(position.uSequence) < Ahead(m_uFirstHeld)) {
        m_uFirstHeld = position.uSequence;
    }
    if (m_uHeldCount == 1 || Ahead(position.uSequence) > Ahead(m_uLastHeld)) {
        m_uLastHeld = position.uSequence;
    }
    m_uPeakSpan = std::max(m_uPeakSpan, static_cast<size_t>(Ahead(m_uLastHeld)) + 1);
    while (m_uHeldBytes > kMaxUnitSize) {
        SkipGap();
    }
}

/// Grows the ring so that the held packets and one `iAhead` of the next sequence number each have a slot of their own.
void H264Assembler::MakeRoom(int iAhead) {
    const int iSpan = std::max(iAhead, m_uHeldCount != 0 ? Ahead(m_uLastHeld) : 0) + 1;
    if (static_cast<size_t>(iSpan) <= m_ring.size()) {
        return;
    }
    std::vector<Slot> ring(std::max(kKeptSlots, std::bit_ceil(static_cast<size_t>(iSpan))));
    for (Slot& slot : m_ring) {
        if (slot.bHeld) {
            ring[slot.position.uSequence & (ring.size() - 1)] = std::move(slot);
        }
    }
    m_ring.swap(ring);
}

void H264Assembler::ReleaseHeld() {
    bool bReleased = false;
    while (m_uHeldCount != 0 && SlotOf(m_uNextSequence).bHeld) {
        Slot& slot = SlotOf(m_uNextSequence);
        slot.bHeld = false;
        --m_uHeldCount;
        m_uHeldBytes -= slot.payload.size();
        Consume(slot.position, slot.payload);
        Empty(slot.payload);
        bReleased = true;
    }
    if (bReleased && m_uHeldCount != 0) {
        FindFirstHeld();
    }
}

void H264Assembler::FindFirstHeld() {
    m_uFirstHeld = m_uNextSequence;
    while (!SlotOf(m_uFirstHeld).bHeld) {
        ++m_uFirstHeld;
    }
}

/// When the wait for the oldest gap began: at the arrival of the first packet behind it, or of the stream's first.
uint64_t H264Assembler::WaitedSince() const {
    return m_bStarted ? m_ring[m_uFirstHeld & (m_ring.size() - 1)].position.uArrival : m_uFirstArrival;
}

std::optional<uint64_t> H264Assembler::GapDeadline() const {
    if (m_uHeldCount == 0) {
        return m_uEndAt;
    }
    return std::min(WaitedSince() + m_uPatience, m_uEndAt.value_or(UINT64_MAX));
}

void H264Assembler::GiveUpGaps(uint64_t uNow) {
    const bool bEnds = m_uEndAt && *m_uEndAt <= uNow;
    while (m_uHeldCount != 0 && (bEnds || WaitedSince() + m_uPatience <= uNow)) {
        SkipGap();
    }
    if (bEnds) {
        FinishStream();
    }
    TrimHeld();
}

void H264Assembler::SkipGap() {
    if (!m_bStarted) {
        // Nothing is known of what came before, but a packet that can begin a picture loses no part of it.
        const Slot& first = SlotOf(m_uFirstHeld);
        m_bAfterGap = !first.payload.empty() && !CanBeginH264Picture(first.payload);
    }
    m_bAfterGap = m_bAfterGap || m_uFirstHeld != m_uNextSequence;
    m_uNextSequence = m_uFirstHeld;
    m_bStarted = true;
    ReleaseHeld();
}

void H264Assembler::End(uint32_t uSsrc, uint64_t uNow) {
    if (uSsrc == m_uSsrc && !m_uEndAt) {
        m_uEndAt = uNow + m_uPatience;
        m_continuity.OnGoodbye(uNow);
    }
}

void H264Assembler::FinishStream() {
    m_uEndAt.reset();
    if (m_bUnitOpen && m_eMarkers != Markers::EndUnits) {
        FinishUnit();
    }
}

void H264Assembler::Consume(const Position& position, Bytes payload) {
    m_uNextSequence = static_cast<uint16_t>(position.uSequence + 1);
    if (payload.empty()) {
        return;
    }
    // A sender that marks more than the last packet of a unit tells nothing by its markers. What follows the
    // packet that it marked belongs to a unit that has been finished without it, so it is of no use.
    const std::optional<uint32_t> uMarked = std::exchange(m_uMarkedTimestamp, std::nullopt);
    const bool bRemnant = uMarked == position.uTimestamp;
    if (uMarked) {
        m_eMarkers = bRemnant ? Markers::Unreliable : std::max(m_eMarkers, Markers::EndUnits);
    }
    const bool bAfterGap = std::exchange(m_bAfterGap, false);
    const bool bGapHasVictim = m_bUnitOpen;
    m_bUnitDamaged = m_bUnitDamaged || bAfterGap;
    if (m_bUnitOpen && position.uTimestamp != m_uTimestamp) {
        FinishUnit();
    }
    if (!m_bUnitOpen) {
        m_uTimestamp = position.uTimestamp;
        m_bUnitOpen = true;
        m_bUnitDamaged = bRemnant || (bAfterGap && !CanBeginH264Picture(payload));
        m_bUnitHasSlice = false;
        m_depacketizer = {};
        m_unit.clear();
        m_unitNeed.Trim(m_unit);
        if (bAfterGap && !bGapHasVictim && !m_bUnitDamaged) {
            Emit(true);  // Whole pictures are missing between two sound ones.
        }
    }
    m_bUnitDamaged = m_bUnitDamaged || !m_depacketizer.Append(payload, m_unit) || m_unit.size() > kMaxUnitSize;
    m_bUnitHasSlice = m_bUnitHasSlice || CarriesH264Slice(payload);
    // A marker inside a unit, or before any slice, cannot end a picture.
    const bool bCanEnd = m_bUnitDamaged || (m_bUnitHasSlice && !m_depacketizer.IsInsideUnit());
    if (position.bMarker && bCanEnd && m_eMarkers != Markers::Unreliable) {
        m_uMarkedTimestamp = position.uTimestamp;
        FinishUnit();
    }
}

void H264Assembler::FinishUnit() {
    m_bUnitOpen = false;
    m_unitNeed.Note(m_unit.size());
    m_spanNeed.Note(std::exchange(m_uPeakSpan, 0));
    Emit(m_bUnitDamaged || m_depacketizer.IsInsideUnit());
}

/// Gives back the slots that the stream has not needed of late, while none is in use.
void H264Assembler::TrimHeld() {
    const size_t uNeeded = std::max(kKeptSlots, std::bit_ceil(m_spanNeed.Largest()));
    if (m_uHeldCount == 0 && m_ring.size() > 2 * uNeeded) {
        std::vector<Slot>(uNeeded).swap(m_ring);
    }
}

void H264Assembler::Emit(bool bLost) {
    if (m_ready.size() == kMaxReadyUnits || m_uReadyBytes > kMaxUnitSize) {
        // Nobody is taking the units: all that waits becomes one loss.
        m_ready.clear();
        m_uReadyBytes = 0;
        bLost = true;
    }
    m_ready.push_back({*m_uSsrc, m_uTimestamp, {}});
    if (!bLost) {
        m_uReadyBytes += m_unit.size();
        m_ready.back().data = std::exchange(m_unit, std::exchange(m_spare, {}));
    }
}

bool H264Assembler::Pop(AccessUnit& unit) {
    if (unit.data.capacity() > m_spare.capacity()) {
        m_spare.swap(unit.data);
        m_spare.clear();
    }
    m_unitNeed.Trim(m_spare);
    if (m_ready.empty()) {
        return false;
    }
    unit = std::move(m_ready.front());
    m_ready.erase(m_ready.begin());
    m_uReadyBytes -= unit.data.size();
    return true;
}

}  // namespace nasp
