#include "backends/rtp/H264Assembler.h"

#include <algorithm>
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
    const CYqStreamContinuity::Judgement judgement =
        m_continuity.Judge({header.uSequence, header.uTimestamp, kClockRate, uNow});
    if (judgement.stray && m_stray.position.uSequence == judgement.stray->uSequence &&
        m_stray.position.uArrival == judgement.stray->uArrival) {
        Take(judgement.eStray, m_stray.header, m_stray.position, m_stray.payload);
    }
    const Position position{header.uSequence, header.uTimestamp, header.bMarker, uNow};
    if (judgement.eVerdict == CYqStreamContinuity::Verdict::Stray) {
        // Kept until the next packet tells whether it begins a new stream.
        m_stray.header = header;
        m_stray.position = position;
        m_stray.payload.assign(packet.payload.begin(), packet.payload.end());
        return Arrival::Stray;
    }
    const Arrival eArrival = Take(judgement.eVerdict, header, position, packet.payload);
    GiveUpGaps(uNow);
    return eArrival;
}

H264Assembler::Arrival H264Assembler::Take(CYqStreamContinuity::Verdict eVerdict, const RtpHeader& header,
                                           const Position& position, Bytes payload) {
    switch (eVerdict) {
        case CYqStreamContinuity::Verdict::Stray:
            return Arrival::Stray;
        case CYqStreamContinuity::Verdict::Straggler:
            return Arrival::Late;
        case CYqStreamContinuity::Verdict::BeginsAfresh:
            Restart(header, position.uArrival);
            break;
        case CYqStreamContinuity::Verdict::Continues:
            LearnLateness(header, position.uArrival);
            break;
    }
    m_uLastArrival = position.uArrival;
    Arrival eArrival = Arrival::Used;
    if (!m_bStarted) {
        // Until the stream's first packet is known, m_uNextSequence is the earliest that has come.
        m_uNextSequence = Ahead(header.uSequence) < 0 ? header.uSequence : m_uNextSequence;
        Hold(position, payload);
        m_bStarted = IsStreamStart(SlotOf(m_uNextSequence));
    } else if (Ahead(header.uSequence) == 0) {
        Consume(position, payload);
    } else if (Ahead(header.uSequence) > 0) {
        Hold(position, payload);
    } else {
        eArrival = Arrival::Late;
    }
    if (m_bStarted) {
        ReleaseHeld();
    }
    return eArrival;
}

/// A packet that closes a gap, or comes after its gap was given up, shows how late the stream's packets are.
void H264Assembler::LearnLateness(const RtpHeader& header, uint64_t uNow) {
    if (header.uSsrc != m_uSsrc) {
        return;
    }
    if (const std::optional<uint64_t> uSince = WaitedFor(header.uSequence, uNow)) {
        m_patience.Note(uNow - *uSince, uNow);
    }
}

/// Since when the packets after this one have waited for it, if it is missing.
std::optional<uint64_t> H264Assembler::WaitedFor(uint16_t uSequence, uint64_t uNow) const {
    const int iAhead = Ahead(uSequence);
    if (iAhead < 0) {
        const auto gap = std::find_if(m_givenUp.begin(), m_givenUp.end(), [&](const GivenUpGap& given) {
            return IsRemembered(given, uNow) && static_cast<uint16_t>(uSequence - given.uFirst) < given.uCount;
        });
        return gap != m_givenUp.end() ? std::optional(gap->uSince) : std::nullopt;
    }
    if (m_uHeldCount == 0 || iAhead >= Ahead(m_uLastHeld) || m_ring[uSequence & (m_ring.size() - 1)].bHeld) {
        return std::nullopt;
    }
    if (iAhead < Ahead(m_uFirstHeld)) {
        return WaitedSince();
    }
    const Slot& next = m_ring[(uSequence + 1U) & (m_ring.size() - 1)];
    return next.bHeld ? std::optional(next.position.uArrival) : std::nullopt;
}

/// Whether a gap that was given up can still tell the lateness of its packets: for kLatenessMemory, and while its
/// numbers lie within reach behind the stream, so are not those of packets to come.
bool H264Assembler::IsRemembered(const GivenUpGap& gap, uint64_t uNow) const {
    return gap.uCount != 0 && gap.uSince + ReorderPatience::kLatenessMemory > uNow &&
           static_cast<uint16_t>(m_uNextSequence - gap.uFirst) < kMaxHeldSpan;
}

/// The first gaps are kept rather than the latest when there are many: their packets come first, and teach.
void H264Assembler::RememberGap(const GivenUpGap& gap) {
    const auto free = std::find_if(m_givenUp.begin(), m_givenUp.end(),
                                   [&](const GivenUpGap& old) { return !IsRemembered(old, gap.uSince); });
    if (free != m_givenUp.end()) {
        *free = gap;
    }
}

/// Whether nothing of use can come before this packet, so that the stream need not wait for an earlier one.
bool H264Assembler::IsStreamStart(const Slot& slot) {
    return slot.bHeld && !slot.payload.empty() && OpensH264AccessUnit(slot.payload);
}

void H264Assembler::Restart(const RtpHeader& header, uint64_t uNow) {
    // The receiver begins afresh for another source by itself; a sender that begins afresh on its SSRC needs a loss to
    // part its pictures from those before.
    const bool bSameSource = m_uSsrc == header.uSsrc;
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
    m_markers = {};
    m_givenUp = {};
    m_uToldBefore.reset();
    m_uLastTold.reset();
    m_uWatches = 0;
    m_uWholeKeyFrame.reset();
    if (bSameSource) {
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
    ReopenGap(position.uSequence);
    WatchKeyFrames(position.uSequence);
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
    if (m_uHeldCount == 0) {
        m_uToldBefore.reset();
        m_uLastTold.reset();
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

/// When the wait for the gap before this held packet began.
uint64_t H264Assembler::WaitedSince(uint16_t uBehindGap) const {
    return uBehindGap == m_uFirstHeld ? WaitedSince() : HeldSlot(uBehindGap)->position.uArrival;
}

/// Follows the key frames that may begin with this packet or the next, or go on with it, while packets wait behind
/// a gap.
void H264Assembler::WatchKeyFrames(uint16_t uSequence) {
    for (const uint16_t uFirst : {uSequence, static_cast<uint16_t>(uSequence + 1)}) {
        KeyFrameWatch* const pEnd = m_watches.data() + m_uWatches;
        const bool bWatched =
            std::any_of(m_watches.data(), pEnd, [&](const auto& watch) { return watch.uFirst == uFirst; });
        if (BeginsKeyFrame(uFirst)) {
            if (!bWatched && m_uWatches == m_watches.size()) {
                std::move(m_watches.begin() + 1, m_watches.end(), m_watches.begin());
                --m_uWatches;
            }
            if (!bWatched) {
                m_watches[m_uWatches++] = {uFirst, uFirst, false};
            }
        } else if (m_uWholeKeyFrame == uFirst) {
            m_uWholeKeyFrame.reset();  // More of its picture has come before it.
        }
    }
    size_t uKept = 0;
    for (size_t i = 0; i < m_uWatches; ++i) {
        KeyFrameWatch& watch = m_watches[i];
        const std::optional<bool> bWhole = BeginsKeyFrame(watch.uFirst) ? ReadKeyFrame(watch) : std::optional(false);
        if (!bWhole) {
            m_watches[uKept++] = watch;
        } else if (*bWhole && (!HoldsWholeKeyFrame() || Ahead(watch.uFirst) < Ahead(*m_uWholeKeyFrame))) {
            m_uWholeKeyFrame = watch.uFirst;
        }
    }
    m_uWatches = uKept;
}

const H264Assembler::Slot* H264Assembler::HeldSlot(uint16_t uSequence) const {
    const Slot& slot = m_ring[uSequence & (m_ring.size() - 1)];
    return slot.bHeld && slot.position.uSequence == uSequence ? &slot : nullptr;
}

/// Whether a key frame may begin with this held packet: it opens an access unit, or it begins a key picture after a
/// packet of another picture, or as the earliest packet of a stream whose first packet is not known yet.
bool H264Assembler::BeginsKeyFrame(uint16_t uSequence) const {
    const Slot* pSlot = HeldSlot(uSequence);
    if (!pSlot || pSlot->payload.empty()) {
        return false;
    }
    if (OpensH264AccessUnit(pSlot->payload)) {
        return true;
    }
    if (!CanBeginH264Picture(pSlot->payload) || H264SlicesOf(pSlot->payload) != H264Slices::Key) {
        return false;
    }
    const Slot* pBefore = HeldSlot(static_cast<uint16_t>(uSequence - 1));
    if (!pBefore) {
        return !m_bStarted && uSequence == m_uNextSequence;
    }
    return pBefore->position.uTimestamp != pSlot->position.uTimestamp ||
           (pBefore->position.bMarker && m_markers.eMarkers == Markers::EndUnits);
}

/// Reads on through the unit that the watch begins, as far as its packets have all come: whether it is a whole key
/// frame, or nothing while that is not known yet. The unit ends where the next timestamp begins, or at a marker while
/// markers end units. Before the stream's first packet is known, nothing tells yet what its markers mean: one after a
/// key slice, at the end of a unit, ends the key frame too, so that the stream need not wait for the next picture.
std::optional<bool> H264Assembler::ReadKeyFrame(KeyFrameWatch& watch) const {
    const uint32_t uTimestamp = HeldSlot(watch.uFirst)->position.uTimestamp;
    while (const Slot* pSlot = HeldSlot(watch.uNext)) {
        if (pSlot->position.uTimestamp != uTimestamp) {
            return watch.bKeySlice;
        }
        const H264Slices eSlices = pSlot->payload.empty() ? H264Slices::None : H264SlicesOf(pSlot->payload);
        if (eSlices == H264Slices::Other) {
            return false;
        }
        watch.bKeySlice = watch.bKeySlice || eSlices == H264Slices::Key;
        ++watch.uNext;
        if (pSlot->position.bMarker && m_markers.eMarkers == Markers::EndUnits) {
            return watch.bKeySlice;
        }
        if (pSlot->position.bMarker && !m_bStarted && watch.bKeySlice && !pSlot->payload.empty() &&
            EndsH264Unit(pSlot->payload)) {
            return true;
        }
    }
    return std::nullopt;
}

/// Whether a whole key frame waits at the front of the stream, or behind a gap.
bool H264Assembler::HoldsWholeKeyFrame() const {
    return m_uWholeKeyFrame && HeldSlot(*m_uWholeKeyFrame) && Ahead(*m_uWholeKeyFrame) >= (m_bStarted ? 1 : 0);
}

/// Whether the oldest gap has been told to be overdue.
bool H264Assembler::IsToldOverdue() const {
    return m_uToldBefore && Ahead(*m_uToldBefore) > Ahead(m_uFirstHeld);
}

/// Where the first packet behind a gap that has not been told of is looked for.
uint16_t H264Assembler::NextToTell() const {
    return IsToldOverdue() ? *m_uToldBefore : m_uFirstHeld;
}

/// Tells of each gap, the oldest first, once the patience has passed since the first packet behind it came, however
/// long the older ones are kept: the key frame that answered an older gap may have been hit as well.
void H264Assembler::TellOverdueGaps(uint64_t uNow) {
    if (m_uLastTold && Ahead(*m_uLastTold) < 0) {
        m_uLastTold.reset();  // Its gap has been passed.
    }
    if (m_uHeldCount == 0) {
        return;
    }
    uint16_t uNext = NextToTell();
    for (; Ahead(uNext) <= Ahead(m_uLastHeld); ++uNext) {
        if (!IsBehindGap(uNext)) {
            continue;
        }
        if (WaitedSince(uNext) + Patience() > uNow) {
            break;
        }
        TellOverdue();
        m_uLastTold = uNext;
    }
    m_uToldBefore = uNext;
}

/// Whether this packet is held, and the one before it missing.
bool H264Assembler::IsBehindGap(uint16_t uSequence) const {
    return uSequence == m_uFirstHeld || (HeldSlot(uSequence) && !HeldSlot(static_cast<uint16_t>(uSequence - 1)));
}

/// A packet that comes into the first gap that has not been told of leaves the rest of that gap before it, to be told
/// of in its turn. Between the last packet behind a gap that was told of and the next one lies that gap alone.
void H264Assembler::ReopenGap(uint16_t uSequence) {
    const bool bBeforeUntold = m_uToldBefore && Ahead(uSequence) < Ahead(*m_uToldBefore);
    if (bBeforeUntold && (!m_uLastTold || Ahead(uSequence) > Ahead(*m_uLastTold))) {
        m_uToldBefore = uSequence;
    }
}

/// Tells that a gap is overdue, so that a key frame is asked for in case its packet never comes.
void H264Assembler::TellOverdue() {
    if (m_ready.size() < kMaxReadyUnits) {
        m_ready.push_back({*m_uSsrc, m_uTimestamp, {}, true});
    }
}

/// Gives up every gap before the earliest whole key frame that waits.
void H264Assembler::SkipToKeyFrame() {
    do {
        SkipGap();
    } while (m_uHeldCount != 0 && Ahead(*m_uWholeKeyFrame) > 0);
}

std::optional<uint64_t> H264Assembler::GapDeadline() const {
    std::optional<uint64_t> uDue;
    if (m_uHeldCount != 0) {
        uDue = WaitedSince() + (HoldsWholeKeyFrame() ? Patience() : m_patience.Ceiling());
        if (HeldSlot(NextToTell())) {
            uDue = std::min(*uDue, WaitedSince(NextToTell()) + Patience());
        }
    } else if (m_bUnitOpen && m_markers.eMarkers != Markers::EndUnits) {
        uDue = m_uLastArrival + Patience();  // When the stream has been silent for long enough.
    }
    if (m_uEndAt && (!uDue || *m_uEndAt < *uDue)) {
        uDue = m_uEndAt;
    }
    return uDue;
}

void H264Assembler::GiveUpGaps(uint64_t uNow) {
    m_patience.Age(uNow);
    const bool bEnds = m_uEndAt && *m_uEndAt <= uNow;
    while (m_uHeldCount != 0 && (bEnds || WaitedSince() + m_patience.Ceiling() <= uNow)) {
        SkipGap();
    }
    // What an overdue gap holds up can be shown no sooner than a whole key frame behind it.
    if (m_uHeldCount != 0 && HoldsWholeKeyFrame() && IsOverdue(uNow)) {
        SkipToKeyFrame();
    }
    TellOverdueGaps(uNow);
    if (bEnds) {
        m_uEndAt.reset();
    }
    if (bEnds || (m_uHeldCount == 0 && m_uLastArrival + Patience() <= uNow)) {
        FinishUnmarkedUnit();
    }
    TrimHeld();
}

void H264Assembler::SkipGap() {
    if (!m_bStarted) {
        // Nothing is known of what came before, but a packet that can begin a picture loses no part of it.
        const Slot& first = SlotOf(m_uFirstHeld);
        m_bAfterGap = !first.payload.empty() && !CanBeginH264Picture(first.payload);
    }
    if (m_bStarted && m_uFirstHeld != m_uNextSequence) {
        RememberGap({m_uNextSequence, static_cast<uint16_t>(m_uFirstHeld - m_uNextSequence), WaitedSince()});
    }
    m_bAfterGap = m_bAfterGap || m_uFirstHeld != m_uNextSequence;
    m_uNextSequence = m_uFirstHeld;
    m_bStarted = true;
    ReleaseHeld();
}

void H264Assembler::End(uint32_t uSsrc, uint64_t uNow) {
    if (uSsrc == m_uSsrc && !m_uEndAt) {
        m_uEndAt = uNow + Patience();
        m_continuity.OnGoodbye(uNow);
    }
}

void H264Assembler::Stop() {
    while (m_uHeldCount != 0) {
        SkipGap();
    }
    m_uEndAt.reset();
    FinishUnmarkedUnit();
}

/// The unit left open is whole, unless markers end this stream's units and its marked packet has not come.
void H264Assembler::FinishUnmarkedUnit() {
    if (m_bUnitOpen && m_markers.eMarkers != Markers::EndUnits) {
        FinishUnit();
    }
}

void H264Assembler::Consume(const Position& position, Bytes payload) {
    m_uNextSequence = static_cast<uint16_t>(position.uSequence + 1);
    if (payload.empty()) {
        return;
    }
    // What follows a finished unit with its timestamp belongs to it, and is of no use, unless it begins a picture:
    // then the sender has given two pictures one timestamp.
    const bool bRemnant = !m_bUnitOpen && m_uFinishedTimestamp == position.uTimestamp && !CanBeginH264Picture(payload);
    ReadMarkers(position.uTimestamp, bRemnant);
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
    if (!position.bMarker) {
        return;
    }
    // A marker inside a unit, or before any slice, cannot end a picture: the sender marks more than their ends.
    if (!m_bUnitDamaged && (!m_bUnitHasSlice || m_depacketizer.IsInsideUnit())) {
        Distrust();
        return;
    }
    m_markers.uMarkedTimestamp = position.uTimestamp;
    if (m_markers.eMarkers != Markers::Unreliable) {
        FinishUnit();
    }
}

/// Learns from the packet after a marked one whether markers end this stream's units.
void H264Assembler::ReadMarkers(uint32_t uTimestamp, bool bRemnant) {
    // What was lost after a marked packet may have been more of its unit, or another unit.
    const std::optional<uint32_t> uMarked = std::exchange(m_markers.uMarkedTimestamp, std::nullopt);
    if (!uMarked || m_bAfterGap) {
        if (m_bUnitOpen && uTimestamp != m_uTimestamp) {
            m_markers.uUnitsEnded = 0;  // A unit ends without its marker.
        }
        return;
    }
    if (*uMarked == uTimestamp && (m_bUnitOpen || bRemnant)) {
        Distrust();  // More of the marked unit comes.
    } else if (m_markers.eMarkers != Markers::Unreliable || ++m_markers.uUnitsEnded >= kUnitsToTrustMarkers) {
        m_markers.eMarkers = Markers::EndUnits;
    }
}

void H264Assembler::Distrust() {
    m_markers.eMarkers = Markers::Unreliable;
    m_markers.uUnitsEnded = 0;
}

void H264Assembler::FinishUnit() {
    m_bUnitOpen = false;
    m_uFinishedTimestamp = m_uTimestamp;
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
    m_ready.push_back({*m_uSsrc, m_uTimestamp, {}, false});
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
