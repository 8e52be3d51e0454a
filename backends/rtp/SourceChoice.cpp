/*
 * Decides which source a channel plays, and holds the packets of those that may yet replace the
 * followed one. NoteArrival updates a source's timing and pace for a packet; ChooseFor then weighs
 * it against the followed source and has the packet delivered, kept or set aside, or the channel
 * taken over. LoseTrack records how a source was displaced, from which NoteArrival later tells
 * whether it returns. KeptPackets bounds what it holds by a cost for each kind of media.
 */
#include "backends/rtp/SourceChoice.h"

#include <algorithm>

#include "backends/rtp/RtcpPacket.h"
#include "backends/util/YqStreamContinuity.h"

namespace nasp {
namespace {

/// A source that has sent fewer packets may be a stray, as in RFC 3550's probation: it holds a channel against no
/// established one.
constexpr uint32_t kEstablishedPackets = 2;

/// How long the followed source must have been silent for another to take over from it; none when it never does.
std::optional<uint64_t> SilenceToTakeOver(const SourceTiming& followed, const SourceTiming& source) {
    if (followed.uGoodbyeAt) {
        return 0;
    }
    if (!source.ComesAsAStream()) {
        return followed.ComesAsAStream() ? std::nullopt : std::optional(kSourceSilence);
    }
    if (followed.uPackets < kEstablishedPackets) {
        return kReorderPatience;
    }
    if (!followed.ComesAsAStream()) {
        return 0;
    }
    // A successor began no earlier than shortly before the followed source's last packet, and both
    // packets of its pair came after that. It waits only until the followed one is overdue;
    // streams that overlap wait the full kSourceSilence.
    const bool bFollows =
        source.uStreamBegan + kReorderPatience > followed.uLastHeard && *source.uPairedAt > followed.uLastHeard;
    return bFollows ? std::min(followed.pace.Overdue(), kSourceSilence) : kSourceSilence;
}

/// How far the RTP timestamp lies after the other, in microseconds: 0 when it does not lie after it, or without a clock
/// rate. Of every packet, so it divides only when it must.
uint64_t MicrosecondsAfter(uint32_t uTimestamp, uint32_t uOther, uint32_t uClockRate) {
    // The signed difference survives the wrap of the timestamp: from 0xFFFFFFFB to 5 is 10 ticks.
    const auto iTicks = static_cast<int32_t>(uTimestamp - uOther);
    return iTicks > 0 && uClockRate != 0 ? static_cast<uint64_t>(iTicks) * kMicrosecondsPerSecond / uClockRate : 0;
}

}  // namespace

void PaceMeter::Note(uint64_t uGap, uint64_t uStep, uint64_t uCeiling, uint64_t uNow) {
    m_bStepped = m_bStepped || uStep > 0;
    m_uCeiling = uCeiling;
    const uint64_t uWindow = uNow / kWindow;
    if (uWindow != m_uWindow) {
        // The longest of this window and of the one before. From window 7 to 8 the old value moves
        // back; from 7 to 9 it is too old, and both start at 0.
        m_uLongest = {0, uWindow == m_uWindow + 1 ? m_uLongest[0] : 0};
        m_uWindow = uWindow;
    }
    for (const uint64_t uLength : {uGap, uStep}) {
        m_uLongest[0] = uLength <= uCeiling ? std::max(m_uLongest[0], uLength) : m_uLongest[0];
    }
}

uint64_t PaceMeter::Overdue() const {
    return ReorderPatience::WithMargin(m_bStepped ? std::max(m_uLongest[0], m_uLongest[1]) : m_uCeiling);
}

// uLastHeard is read as the time of the previous packet and not written here, so the caller must
// move it on only after this call.
void SourceTiming::NoteArrival(const Packet& packet, uint64_t uNow) {
    bReturns = false;
    if (packet.bBeginsStream) {
        silentLoss.reset();  // What its numbers and timestamps were tells nothing of the new ones.
    }
    if (uPackets != 0) {
        // Wraps with the 16-bit number: 65535 to 0 gives 1, a duplicate gives 0, and a packet one
        // behind gives 65535.
        const auto uAhead = static_cast<uint16_t>(packet.uSequence - uLastSequence);
        const uint64_t uStep = MicrosecondsAfter(packet.uTimestamp, uLastTimestamp, packet.uClockRate);
        const bool bGoesOn = uAhead != 0 && uAhead <= kYqMaxResumeGap;
        // A source displaced while silent is back only when its timestamp lies more than uReach
        // after the furthest one it had then.
        if (silentLoss && bGoesOn && !uGoodbyeAt) {
            bReturns =
                MicrosecondsAfter(packet.uTimestamp, silentLoss->uTimestamp, packet.uClockRate) > silentLoss->uReach;
        }
        if (uDisplacedAt && bGoesOn) {
            // Measured before this packet counts in the pace, which a pause does not fit.
            bReturns = bReturns || uStep >= pace.Overdue() + kReorderPatience;
            uDisplacedAt = bReturns || uNow > *uDisplacedAt + kReorderPatience ? std::nullopt : uDisplacedAt;
        }
        // Only neighbours in sequence measure the pace, as a gap across lost packets would look
        // too long. uPairedAt takes the arrival of the earlier of the two.
        if (uAhead == 1) {
            pace.Note(uNow - uLastHeard, uStep, packet.uCeiling, uNow);
            uPairedAt = uNow - uLastHeard <= kStreamPacketGap ? std::optional(uLastHeard) : uPairedAt;
        }
        const auto iAfter = int64_t{static_cast<int32_t>(packet.uTimestamp - uFurthestTimestamp)};
        // The next packet in sequence with a timestamp far back means a new timeline, so the
        // furthest timestamp follows it down; a smaller step back leaves it.
        const bool bLeapsBack = uAhead == 1 && -iAfter * static_cast<int64_t>(kMicrosecondsPerSecond) >
                                                   kYqMaxTimestampLead * static_cast<int64_t>(packet.uClockRate);
        if (packet.bBeginsStream || iAfter > 0 || bLeapsBack) {
            uFurthestTimestamp = packet.uTimestamp;
            uFurthestHeard = uNow;
        }
    } else {
        uFurthestTimestamp = packet.uTimestamp;
        uFurthestHeard = uNow;
    }
    ++uPackets;
    uLastSequence = packet.uSequence;
    uLastTimestamp = packet.uTimestamp;
    uStreamBegan = packet.bBeginsStream ? uNow : uStreamBegan;
}

void SourceTiming::LoseTrack(uint64_t uNow, bool bToOneThatComesBack) {
    uDisplacedAt = uNow;
    // Only a silence longer than its own pace allows leaves a silentLoss; otherwise an earlier one
    // is cleared.
    const bool bSilent = uNow >= uLastHeard + pace.Overdue();
    silentLoss =
        bSilent && !bToOneThatComesBack ? std::optional(SilentLoss{uFurthestTimestamp, StopReach(uNow)}) : std::nullopt;
}

Choice ChooseFor(const SourceTiming* pFollowed, const SourceTiming& source, uint64_t uNow) {
    // Compared by address, so both must be the channel's own entries, not copies.
    if (pFollowed == &source) {
        return Choice::Deliver;
    }
    if (pFollowed == nullptr || source.ComesBack()) {
        return Choice::TakeOver;
    }
    const std::optional<uint64_t> uAt = TakeOverTime(*pFollowed, source);
    if (uAt && *uAt <= uNow) {
        return Choice::TakeOver;
    }
    return MayTakeOver(*pFollowed, source, uNow) ? Choice::Keep : Choice::SetAside;
}

std::optional<uint64_t> TakeOverTime(const SourceTiming& followed, const SourceTiming& source) {
    const std::optional<uint64_t> uSilence = SilenceToTakeOver(followed, source);
    return uSilence ? std::optional(followed.uLastHeard + *uSilence) : std::nullopt;
}

bool MayTakeOver(const SourceTiming& followed, const SourceTiming& source, uint64_t uNow) {
    if (!followed.ComesAsAStream() || followed.uGoodbyeAt) {
        return true;
    }
    if (source.uStreamBegan + kReorderPatience <= followed.uLastHeard) {
        return false;  // It was already sending: it takes over after kSourceSilence, from the packet that does.
    }
    // A source that is not yet a stream has kStreamPacketGap from its beginning to become one;
    // after that its packets are set aside instead of kept.
    return source.ComesAsAStream() || uNow < source.uStreamBegan + kStreamPacketGap;
}

void KeptPackets::Keep(uint32_t uSsrc, uint32_t uStream, Bytes bytes, MediaKind eKind, bool bStream, uint64_t uNow) {
    auto found =
        std::find_if(m_sources.begin(), m_sources.end(), [&](const Source& source) { return source.uSsrc == uSsrc; });
    if (found == m_sources.end()) {
        found = m_sources.insert(m_sources.end(), Source{uSsrc, {}});
    }
    const size_t uKind = IndexOf(eKind);
    Source& source = *found;
    source.kinds[uKind].push_back({uSsrc, uStream, uNow, m_uNextOrder++, {bytes.begin(), bytes.end()}});
    m_uCosts[uKind] += CostOf(source.kinds[uKind].back());
    if (!bStream && source.Count() > kMaxKeptOfNoStream) {
        PopFront(source, OldestKindOf(source));  // It holds more than one, so it stays.
    }
    const size_t uBound = uKind == IndexOf(MediaKind::Video) ? kMaxKeptVideoBytes : kMaxKeptAudioBytes;
    // GiveWay may erase a source, which invalidates the reference above: do not use it from here
    // on.
    while (m_uCosts[uKind] > uBound) {
        GiveWay(uKind);
    }
}

std::vector<KeptPacket> KeptPackets::Take(uint32_t uSsrc) {
    std::vector<KeptPacket> taken;
    const auto found =
        std::find_if(m_sources.begin(), m_sources.end(), [&](const Source& source) { return source.uSsrc == uSsrc; });
    if (found == m_sources.end()) {
        return taken;
    }
    // Comes before the packets are moved out, since the cost is taken from them.
    Uncount(*found);
    auto& [audio, video] = found->kinds;
    taken.reserve(found->Count());
    // Each kind is in the order in which it came; a source rarely sends both.
    std::merge(std::make_move_iterator(audio.begin()), std::make_move_iterator(audio.end()),
               std::make_move_iterator(video.begin()), std::make_move_iterator(video.end()), std::back_inserter(taken),
               [](const KeptPacket& a, const KeptPacket& b) { return a.uOrder < b.uOrder; });
    m_sources.erase(found);
    return taken;
}

void KeptPackets::Drop(uint32_t uSsrc) {
    DropSources([&](uint32_t uKept) { return uKept == uSsrc; });
}

const KeptPackets::Source* KeptPackets::Find(uint32_t uSsrc) const {
    const auto found =
        std::find_if(m_sources.begin(), m_sources.end(), [&](const Source& source) { return source.uSsrc == uSsrc; });
    return found == m_sources.end() ? nullptr : &*found;
}

// The index 1 is video: with audio from order 7 and video from 5 it gives 1. The source must hold
// a packet, as an empty one gives 1 too.
size_t KeptPackets::OldestKindOf(const Source& source) {
    const auto& [audio, video] = source.kinds;
    return audio.empty() || (!video.empty() && video.front().uOrder < audio.front().uOrder) ? 1 : 0;
}

// Needs at least one packet of this kind, or pOldest stays null. Each queue is in order of
// arrival, so comparing the fronts is enough.
void KeptPackets::GiveWay(size_t uKind) {
    Source* pOldest = nullptr;
    for (Source& source : m_sources) {
        const auto& packets = source.kinds[uKind];
        if (!packets.empty() && (!pOldest || packets.front().uOrder < pOldest->kinds[uKind].front().uOrder)) {
            pOldest = &source;
        }
    }
    PopFront(*pOldest, uKind);
    EraseIfEmpty(*pOldest);
}

void KeptPackets::PopFront(Source& source, size_t uKind) {
    m_uCosts[uKind] -= CostOf(source.kinds[uKind].front());
    source.kinds[uKind].pop_front();
}

// Leaves the packets in place, so the source must be erased afterwards, or they would be counted
// off twice.
void KeptPackets::Uncount(const Source& source) {
    for (size_t uKind = 0; uKind < source.kinds.size(); ++uKind) {
        for (const KeptPacket& packet : source.kinds[uKind]) {
            m_uCosts[uKind] -= CostOf(packet);
        }
    }
}

void KeptPackets::EraseIfEmpty(const Source& source) {
    if (source.Count() == 0) {
        // The index comes from the address, so the source must be an element of m_sources itself.
        m_sources.erase(m_sources.begin() + (&source - m_sources.data()));
    }
}

}  // namespace nasp
