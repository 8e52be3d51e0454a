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
    const bool bFollows =
        source.uStreamBegan + kReorderPatience > followed.uLastHeard && *source.uPairedAt > followed.uLastHeard;
    return bFollows ? std::min(followed.pace.Overdue(), kSourceSilence) : kSourceSilence;
}

/// How far the RTP timestamp lies after the other, in microseconds: before it when negative; 0 without a clock rate.
int64_t MicrosecondsAfter(uint32_t uTimestamp, uint32_t uOther, uint32_t uClockRate) {
    const auto iTicks = static_cast<int32_t>(uTimestamp - uOther);
    return uClockRate == 0 ? 0 : int64_t{iTicks} * static_cast<int64_t>(kMicrosecondsPerSecond) / uClockRate;
}

}  // namespace

void PaceMeter::Note(uint64_t uGap, uint64_t uStep, uint64_t uCeiling, uint64_t uNow) {
    m_bStepped = m_bStepped || uStep > 0;
    m_uCeiling = uCeiling;
    const uint64_t uWindow = uNow / kWindow;
    if (uWindow != m_uWindow) {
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

void SourceTiming::NoteArrival(const Packet& packet, uint64_t uNow) {
    bReturns = false;
    if (packet.bBeginsStream) {
        silentLoss.reset();  // What its numbers and timestamps were tells nothing of the new ones.
    }
    if (uPackets != 0) {
        const auto uAhead = static_cast<uint16_t>(packet.uSequence - uLastSequence);
        const auto uStep = static_cast<uint64_t>(
            std::max<int64_t>(MicrosecondsAfter(packet.uTimestamp, uLastTimestamp, packet.uClockRate), 0));
        const bool bGoesOn = uAhead != 0 && uAhead <= kYqMaxResumeGap;
        if (silentLoss && bGoesOn && !uGoodbyeAt) {
            bReturns = MicrosecondsAfter(packet.uTimestamp, silentLoss->uTimestamp, packet.uClockRate) >
                       static_cast<int64_t>(silentLoss->uReach);
        }
        if (uDisplacedAt && bGoesOn) {
            // Measured before this packet counts in the pace, which a pause does not fit.
            bReturns = bReturns || uStep >= pace.Overdue() + kReorderPatience;
            uDisplacedAt = bReturns || uNow > *uDisplacedAt + kReorderPatience ? std::nullopt : uDisplacedAt;
        }
        if (uAhead == 1) {
            pace.Note(uNow - uLastHeard, uStep, packet.uCeiling, uNow);
            uPairedAt = uNow - uLastHeard <= kStreamPacketGap ? std::optional(uLastHeard) : uPairedAt;
        }
        const auto iAfter = int64_t{static_cast<int32_t>(packet.uTimestamp - uFurthestTimestamp)};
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
    const bool bSilent = uNow >= uLastHeard + pace.Overdue();
    silentLoss =
        bSilent && !bToOneThatComesBack ? std::optional(SilentLoss{uFurthestTimestamp, StopReach(uNow)}) : std::nullopt;
}

Choice ChooseFor(const SourceTiming* pFollowed, const SourceTiming& source, uint64_t uNow) {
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
    return source.ComesAsAStream() || uNow < source.uStreamBegan + kStreamPacketGap;
}

void KeptPackets::Keep(uint32_t uSsrc, uint32_t uStream, Bytes bytes, uint64_t uNow) {
    m_packets.push_back({uSsrc, uNow, uStream, {bytes.begin(), bytes.end()}});
    m_uCost += bytes.size() + kKeptPacketOverhead;
    const auto count = CountOf(uSsrc);
    if (count == m_counts.end()) {
        m_counts.emplace_back(uSsrc, 1);
    } else {
        ++count->second;
    }
    while (m_uCost > kMaxKeptBytes) {
        Uncount(m_packets.front());
        m_packets.pop_front();
    }
}

std::vector<KeptPacket> KeptPackets::Take(uint32_t uSsrc) {
    return Holds(uSsrc) ? Extract({uSsrc}) : std::vector<KeptPacket>{};
}

bool KeptPackets::Holds(uint32_t uSsrc) const {
    return std::any_of(m_counts.begin(), m_counts.end(), [&](const auto& count) { return count.first == uSsrc; });
}

std::vector<KeptPacket> KeptPackets::Extract(const std::vector<uint32_t>& ssrcs) {
    std::vector<KeptPacket> taken;
    if (ssrcs.empty()) {
        return taken;
    }
    std::erase_if(m_packets, [&](KeptPacket& packet) {
        const bool bTaken = std::find(ssrcs.begin(), ssrcs.end(), packet.uSsrc) != ssrcs.end();
        if (bTaken) {
            Uncount(packet);
            taken.push_back(std::move(packet));
        }
        return bTaken;
    });
    return taken;
}

std::vector<std::pair<uint32_t, uint32_t>>::iterator KeptPackets::CountOf(uint32_t uSsrc) {
    return std::find_if(m_counts.begin(), m_counts.end(), [&](const auto& count) { return count.first == uSsrc; });
}

void KeptPackets::Uncount(const KeptPacket& packet) {
    m_uCost -= packet.bytes.size() + kKeptPacketOverhead;
    const auto count = CountOf(packet.uSsrc);
    if (--count->second == 0) {
        m_counts.erase(count);
    }
}

}  // namespace nasp
