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
/// A source that has sent fewer packets may be a stray, as in RFC 3550's probation: it holds a channel against no
/// established one.
constexpr uint32_t kEstablishedPackets = 2;

}  // namespace

void PaceMeter::Note(uint64_t uGap, uint64_t uStep, uint64_t uNow) {
    m_bStepped = m_bStepped || uStep > 0;
    const uint64_t uWindow = uNow / kWindow;
    if (uWindow != m_uWindow) {
        m_uLongest = {0, uWindow == m_uWindow + 1 ? m_uLongest[0] : 0};
        m_uWindow = uWindow;
    }
    for (const uint64_t uLength : {uGap, uStep}) {
        m_uLongest[0] = uLength <= kStreamPacketGap ? std::max(m_uLongest[0], uLength) : m_uLongest[0];
    }
}

uint64_t PaceMeter::Overdue() const {
    return ReorderPatience::WithMargin(m_bStepped ? std::max(m_uLongest[0], m_uLongest[1]) : kStreamPacketGap);
}

uint32_t RandomId() {
    std::random_device device;
    return std::uniform_int_distribution<uint32_t>(1)(device);
}

void ReceivedSource::NoteArrival(const RtpHeader& header, uint32_t uClockRate, uint64_t uNow) {
    if (traffic.Packets() != 0) {
        const bool bInARow = header.uSequence == static_cast<uint16_t>(uLastSequence + 1);
        const auto iStep = static_cast<int32_t>(header.uTimestamp - uLastTimestamp);
        const uint64_t uStep =
            iStep > 0 && uClockRate != 0 ? static_cast<uint64_t>(iStep) * kMicrosecondsPerSecond / uClockRate : 0;
        if (bInARow) {
            pace.Note(uNow - uLastHeard, uStep, uNow);
        }
        uPairedAt = bInARow && uNow - uLastHeard <= kStreamPacketGap ? std::optional(uLastHeard) : uPairedAt;
    }
    uLastSequence = header.uSequence;
    uLastTimestamp = header.uTimestamp;
}

ReceivedSource& ChannelState::SourceFor(uint32_t uSsrc, uint64_t uNow) {
    const auto forget = [&](uint32_t uForgotten) {
        DropKeptIf([&](const WeighedPacket& packet) { return packet.uSsrc == uForgotten; });
    };
    for (ReceivedSource& source : sources) {
        if (source.uSsrc == uSsrc) {
            if (source.IsGone(uNow)) {
                forget(uSsrc);
                source = {.uSsrc = uSsrc,
                          .uStreamsBefore = source.Streams(),
                          .uSetAsidePackets = source.uSetAsidePackets,
                          .uSetAsideBytes = source.uSetAsideBytes};
            }
            return source;
        }
    }
    if (sources.size() == kMaxSources) {
        const auto keeps = [&](const ReceivedSource& source) {
            return std::tuple(source.uSsrc == uFollowed, !source.IsGone(uNow), source.uLastHeard);
        };
        const auto forgotten = std::min_element(sources.begin(), sources.end(),
                                                [&](const auto& a, const auto& b) { return keeps(a) < keeps(b); });
        forget(forgotten->uSsrc);
        sources.erase(forgotten);
    }
    sources.push_back({.uSsrc = uSsrc});
    return sources.back();
}

namespace {

/// Whether a source that is not the followed one may still take over from it, so that its packets are worth keeping.
bool MayTakeOver(const ReceivedSource& followed, const ReceivedSource& source) {
    return !followed.ComesAsAStream() || source.uStreamBegan + kReorderPatience > followed.uLastHeard;
}

/// How long the followed source must have been silent for another to take over from it; none when it never does.
std::optional<uint64_t> SilenceToTakeOver(const ReceivedSource& followed, const ReceivedSource& source) {
    if (followed.uGoodbyeAt) {
        return 0;
    }
    if (!source.ComesAsAStream()) {
        return followed.ComesAsAStream() ? std::nullopt : std::optional(kSourceSilence);
    }
    if (followed.traffic.Packets() < kEstablishedPackets) {
        return kReorderPatience;
    }
    if (!followed.ComesAsAStream()) {
        return 0;
    }
    const bool bFollows = MayTakeOver(followed, source) && *source.uPairedAt > followed.uLastHeard;
    return bFollows ? std::min(followed.pace.Overdue(), kSourceSilence) : kSourceSilence;
}

bool TakesOver(const ReceivedSource& followed, const ReceivedSource& source, uint64_t uNow) {
    const std::optional<uint64_t> uSilence = SilenceToTakeOver(followed, source);
    return uSilence && uNow - followed.uLastHeard >= *uSilence;
}

}  // namespace

const ReceivedSource* ChannelState::Followed() const {
    return uFollowed ? Find(*uFollowed) : nullptr;
}

ChannelState::Choice ChannelState::Weigh(const ReceivedSource& source, uint64_t uNow) {
    const ReceivedSource* pFollowed = Followed();
    if (pFollowed == &source) {
        return Choice::Deliver;
    }
    if (pFollowed == nullptr || TakesOver(*pFollowed, source, uNow)) {
        uFollowed = source.uSsrc;
        return Choice::TakeOver;
    }
    return MayTakeOver(*pFollowed, source) ? Choice::Keep : Choice::SetAside;
}

std::optional<uint64_t> ChannelState::TakeOverAt(const ReceivedSource& source) const {
    const ReceivedSource* pFollowed = Followed();
    const auto uSilence = pFollowed ? SilenceToTakeOver(*pFollowed, source) : std::nullopt;
    return uSilence ? std::optional(pFollowed->uLastHeard + *uSilence) : std::nullopt;
}

std::optional<uint64_t> ChannelState::TakeOverAt() const {
    std::optional<uint64_t> uAt;
    for (const WeighedPacket& packet : kept) {
        if (const std::optional<uint64_t> uSourceAt = TakeOverAt(*Find(packet.uSsrc))) {
            uAt = std::min(uAt.value_or(UINT64_MAX), *uSourceAt);
        }
    }
    return uAt;
}

std::optional<uint32_t> ChannelState::TakeOverDue(uint64_t uNow) {
    for (const WeighedPacket& packet : kept) {
        const std::optional<uint64_t> uAt = TakeOverAt(*Find(packet.uSsrc));
        if (uAt && *uAt <= uNow) {
            uFollowed = packet.uSsrc;
            return uFollowed;
        }
    }
    return std::nullopt;
}

void ChannelState::Keep(const ReceivedSource& source, Bytes bytes, uint64_t uNow) {
    kept.push_back({source.uSsrc, uNow, source.Streams(), {bytes.begin(), bytes.end()}});
    uKeptBytes += bytes.size();
    while (kept.size() > kMaxWeighedPackets || uKeptBytes > kMaxWeighedBytes) {
        uKeptBytes -= kept.front().bytes.size();
        kept.pop_front();
    }
}

std::vector<WeighedPacket> ChannelState::TakeKept(uint32_t uSsrc) {
    std::vector<WeighedPacket> taken;
    DropKeptIf([&](WeighedPacket& packet) {
        const bool bTaken = packet.uSsrc == uSsrc;
        if (bTaken) {
            taken.push_back(std::move(packet));
        }
        return bTaken;
    });
    return taken;
}

void ChannelState::DropStale() {
    const ReceivedSource* pFollowed = Followed();
    if (!kept.empty() && pFollowed != nullptr) {
        DropKeptIf([&](const WeighedPacket& packet) { return !MayTakeOver(*pFollowed, *Find(packet.uSsrc)); });
    }
}

const ReceivedSource* ChannelState::Find(uint32_t uSsrc) const {
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [&](const ReceivedSource& source) { return source.uSsrc == uSsrc; });
    return found == sources.end() ? nullptr : &*found;
}

void SetAsideTally::Add(ReceivedSource& source, size_t uBytesOfPacket) {
    uSources += source.uSetAsidePackets++ == 0 ? 1 : 0;
    source.uSetAsideBytes += static_cast<uint32_t>(uBytesOfPacket);
    ++uPackets;
    uBytes += static_cast<uint32_t>(uBytesOfPacket);
}

void SetAsideTally::Remove(ReceivedSource& source, size_t uBytesOfPacket) {
    uSources -= --source.uSetAsidePackets == 0 ? 1 : 0;
    source.uSetAsideBytes -= static_cast<uint32_t>(uBytesOfPacket);
    --uPackets;
    uBytes -= static_cast<uint32_t>(uBytesOfPacket);
}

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
    return static_cast<uint32_t>(std::max<size_t>(uMaxPacketSize, uHeaderSize + kMinPayloadSize) - uHeaderSize);
}

uint32_t SessionState::EstimatedBandwidth() const {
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

std::optional<uint32_t> SessionState::CaptureTimeOf(uint32_t uSenderSsrc, uint32_t uTimestamp,
                                                    uint32_t uClockRate) const {
    const Peer* pPeer = peers.Find(uSenderSsrc);
    if (pPeer == nullptr || !pPeer->senderInfo) {
        return std::nullopt;
    }
    const SenderInfo& info = *pPeer->senderInfo;
    const auto iTicks = static_cast<int32_t>(uTimestamp - info.uRtpTimestamp);
    return MillisecondsFromNtp(info.ntpTime) + static_cast<uint32_t>(std::llround(iTicks * 1000.0 / uClockRate));
}

}  // namespace nasp
