/*
 * Tracks the sources that each channel hears and which one it follows, and answers questions
 * across a session's channels. SourceFor finds or makes the entry for a packet's source, and Weigh
 * decides whether that source takes over at once. A source whose packets are kept can also take
 * over later, when TakeOverDue finds its time reached. Nothing here locks: callers hold the
 * session's lock.
 */
#include "backends/rtp/SessionState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>

namespace nasp {
namespace {

/// Many extensions in a small packet must not leave the payload without room.
constexpr size_t kMinPayloadSize = 16;
}  // namespace

uint32_t RandomId() {
    // The range starts at 1, so zero is never returned.
    std::random_device device;
    return std::uniform_int_distribution<uint32_t>(1)(device);
}

// Returns the source's entry, renewed if the source was gone, or a new one, which may push another
// out when the list is full. A later call can erase or overwrite entries, so the reference must
// not be held across calls.
ReceivedSource& ChannelState::SourceFor(uint32_t uSsrc, uint64_t uNow) {
    for (ReceivedSource& source : sources) {
        if (source.uSsrc == uSsrc) {
            if (source.IsGone(uNow)) {
                kept.Drop(uSsrc);
                ReceivedSource fresh;
                fresh.uSsrc = uSsrc;
                fresh.uStreamsBefore = source.Streams();
                // The set-aside counts carry over because SetAsideTally counts a source when its
                // own count leaves zero; starting afresh would count this one twice.
                fresh.uSetAsidePackets = source.uSetAsidePackets;
                fresh.uSetAsideBytes = source.uSetAsideBytes;
                source = fresh;
            }
            return source;
        }
    }
    if (sources.size() == kMaxSources) {
        const auto keeps = [&](const ReceivedSource& source) {
            // Tuples compare left to right and the smallest is forgotten: a source that is not
            // followed goes first, then one that is gone, then the one unheard for longest. Of a
            // live source last heard at 100 and a gone one last heard at 900, the gone one goes.
            return std::tuple(source.uSsrc == uFollowed, !source.IsGone(uNow), source.uLastHeard);
        };
        const auto forgotten = std::min_element(sources.begin(), sources.end(),
                                                [&](const auto& a, const auto& b) { return keeps(a) < keeps(b); });
        // Kept packets go before their entry, because DropStale looks up each kept source and
        // dereferences the result.
        kept.Drop(forgotten->uSsrc);
        sources.erase(forgotten);
    }
    sources.emplace_back().uSsrc = uSsrc;
    return sources.back();
}

const ReceivedSource* ChannelState::Followed() const {
    return uFollowed ? Find(*uFollowed) : nullptr;
}

// Only TakeOver changes what the channel follows; for any other choice the caller gets the verdict
// and the state stays as it was.
Choice ChannelState::Weigh(ReceivedSource& source, uint64_t uNow) {
    const Choice eChoice = ChooseFor(Followed(), source, uNow);
    if (eChoice == Choice::TakeOver) {
        Follow(source, uNow, source.ComesBack());
    }
    return eChoice;
}

void ChannelState::Follow(ReceivedSource& source, uint64_t uNow, bool bComesBack) {
    // A replaced source that has said goodbye is not told that it lost the track.
    if (ReceivedSource* pReplaced = uFollowed ? Find(*uFollowed) : nullptr; pReplaced && !pReplaced->uGoodbyeAt) {
        pReplaced->LoseTrack(uNow, bComesBack);
    }
    source.TakeTrack();
    uFollowed = source.uSsrc;
}

// Only sources with kept packets count, and only while another is followed; the earliest time
// wins, and on a tie the first in the list. Empty when none can take over.
std::optional<std::pair<uint32_t, uint64_t>> ChannelState::SoonestToTakeOver() const {
    const ReceivedSource* pFollowed = Followed();
    std::optional<std::pair<uint32_t, uint64_t>> soonest;
    for (const ReceivedSource& source : sources) {
        const auto uAt = pFollowed && kept.Holds(source.uSsrc) ? TakeOverTime(*pFollowed, source) : std::nullopt;
        if (uAt && (!soonest || *uAt < soonest->second)) {
            soonest = {source.uSsrc, *uAt};
        }
    }
    return soonest;
}

std::optional<uint64_t> ChannelState::TakeOverAt() const {
    const auto soonest = SoonestToTakeOver();
    return soonest ? std::optional(soonest->second) : std::nullopt;
}

std::optional<uint32_t> ChannelState::TakeOverDue(uint64_t uNow) {
    const auto soonest = SoonestToTakeOver();
    if (!soonest || soonest->second > uNow) {
        return std::nullopt;
    }
    // Find cannot fail here, since the SSRC was just read from the same list.
    Follow(*Find(soonest->first), uNow, false);
    return soonest->first;
}

void ChannelState::DropStale(uint64_t uNow) {
    const ReceivedSource* pFollowed = Followed();
    if (!kept.IsEmpty() && pFollowed != nullptr) {
        kept.DropSources([&](uint32_t uSsrc) { return !MayTakeOver(*pFollowed, *Find(uSsrc), uNow); });
    }
}

const ReceivedSource* ChannelState::Find(uint32_t uSsrc) const {
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [&](const ReceivedSource& source) { return source.uSsrc == uSsrc; });
    return found == sources.end() ? nullptr : &*found;
}

void SetAsideTally::Add(ReceivedSource& source, size_t uBytesOfPacket) {
    // The old count is tested, so only a source's first packet adds to uSources. Two packets of
    // 100 and 200 bytes from one source make 1 source, 2 packets and 300 bytes.
    uSources += source.uSetAsidePackets++ == 0 ? 1 : 0;
    source.uSetAsideBytes += static_cast<uint32_t>(uBytesOfPacket);
    ++uPackets;
    uBytes += static_cast<uint32_t>(uBytesOfPacket);
}

void SetAsideTally::Remove(ReceivedSource& source, size_t uBytesOfPacket) {
    // The new count is tested, so the source leaves the tally with its last packet. Each call must
    // undo an earlier Add of the same size.
    uSources -= --source.uSetAsidePackets == 0 ? 1 : 0;
    source.uSetAsideBytes -= static_cast<uint32_t>(uBytesOfPacket);
    --uPackets;
    uBytes -= static_cast<uint32_t>(uBytesOfPacket);
}

// False for an unknown source or a repeated goodbye, so the time of the first one stands.
bool ChannelState::OnGoodbye(uint32_t uSsrc, uint64_t uNow) {
    for (ReceivedSource& source : sources) {
        if (source.uSsrc == uSsrc && !source.uGoodbyeAt) {
            source.uGoodbyeAt = uNow;
            source.bHeardSinceGoodbye = false;
            source.statistics.OnGoodbye(uNow);
            return true;
        }
    }
    return false;
}

void Direction::Count(const RtpHeader& header, size_t uSize, uint64_t uNow) {
    traffic.Add(uSize, uNow);
    history.Add({uNow, header.uSsrc, header.uTimestamp, static_cast<uint32_t>(uSize), header.uSequence,
                 header.uPayloadType, header.bMarker});
}

uint32_t SessionState::MaxPayloadSize() const {
    const size_t uHeaderSize =
        kRtpFixedHeaderSize + kWordSize + (extensions.Sent() ? extensions.Sent()->MaxWireSize() : 0);
    // Raising the packet size first keeps the unsigned subtraction from wrapping. With a limit of
    // 50 and headers of 60, it is max(50, 76) - 60 = 16.
    return static_cast<uint32_t>(std::max<size_t>(uMaxPacketSize, uHeaderSize + kMinPayloadSize) - uHeaderSize);
}

uint32_t SessionState::EstimatedBandwidth() const {
    // The loss ratio is a fraction: 1000000 at a loss of 0.25 gives 750000.
    return static_cast<uint32_t>(uInitialBandwidth * (1.0 - static_cast<double>(uplink.fLossRatio)));
}

ChannelState* SessionState::FindSender(uint32_t uSenderSsrc) const {
    const auto found = std::find_if(channels.begin(), channels.end(),
                                    [&](const ChannelState* pChannel) { return pChannel->sent.uSsrc == uSenderSsrc; });
    return found == channels.end() ? nullptr : *found;
}

std::optional<uint32_t> SessionState::LatestSourceOf(uint32_t uLabel) const {
    const ReceivedSource* pLatest = nullptr;
    const uint64_t uNow = Now();
    for (const ChannelState* pChannel : channels) {
        for (const ReceivedSource& source : pChannel->sources) {
            // A channel that follows a source offers only that one, while one that follows none
            // offers every source not gone. Several channels may share the label; at equal times
            // the later one found wins.
            if (pChannel->uLabel == uLabel && (!pChannel->uFollowed || source.uSsrc == *pChannel->uFollowed) &&
                !source.IsGone(uNow) && (pLatest == nullptr || source.uLastHeard >= pLatest->uLastHeard)) {
                pLatest = &source;
            }
        }
    }
    return pLatest == nullptr ? std::nullopt : std::optional(pLatest->uSsrc);
}

bool SessionState::IsSource(uint32_t uSourceSsrc) const {
    const uint64_t uNow = Now();
    return std::any_of(channels.begin(), channels.end(), [&](const ChannelState* pChannel) {
        return std::any_of(pChannel->sources.begin(), pChannel->sources.end(), [&](const ReceivedSource& source) {
            return source.uSsrc == uSourceSsrc && !source.IsGone(uNow);
        });
    });
}

Peer* SessionState::PeerFor(uint32_t uPeerSsrc, uint64_t uNow) {
    return peers.Touch(uPeerSsrc, uNow, [this](uint32_t uSsrc) { return IsSource(uSsrc); });
}

// Maps an RTP timestamp to the sender's clock through its last sender info, and gives nothing
// without one. uClockRate must not be zero.
std::optional<uint32_t> SessionState::CaptureTimeOf(uint32_t uSenderSsrc, uint32_t uTimestamp,
                                                    uint32_t uClockRate) const {
    const Peer* pPeer = peers.Find(uSenderSsrc);
    if (pPeer == nullptr || !pPeer->senderInfo) {
        return std::nullopt;
    }
    const SenderInfo& info = *pPeer->senderInfo;
    // The signed difference holds across a timestamp wrap and for packets older than the report.
    // At 90000 Hz, 9000 ticks after it add 100 ms; 4500 before it give -50, which the unsigned sum
    // below still subtracts correctly.
    const auto iTicks = static_cast<int32_t>(uTimestamp - info.uRtpTimestamp);
    return MillisecondsFromNtp(info.ntpTime) + static_cast<uint32_t>(std::llround(iTicks * 1000.0 / uClockRate));
}

}  // namespace nasp
