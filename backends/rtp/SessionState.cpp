#include "backends/rtp/SessionState.h"

#include <cmath>
#include <random>

namespace nasp {
namespace {

/// Many extensions in a small packet must not leave the payload without room.
constexpr size_t kMinPayloadSize = 16;

}  // namespace

uint32_t RandomId() {
    std::random_device device;
    return std::uniform_int_distribution<uint32_t>(1)(device);
}

ReceivedSource& ChannelState::SourceFor(uint32_t uSsrc) {
    for (ReceivedSource& source : sources) {
        if (source.uSsrc == uSsrc) {
            return source;
        }
    }
    if (sources.size() == kMaxSources) {
        sources.erase(std::min_element(sources.begin(), sources.end(),
                                       [](const auto& a, const auto& b) { return a.uLastHeard < b.uLastHeard; }));
    }
    sources.emplace_back().uSsrc = uSsrc;
    return sources.back();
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
    for (const ChannelState* pChannel : channels) {
        for (const ReceivedSource& source : pChannel->sources) {
            if (pChannel->uLabel == uLabel && (pLatest == nullptr || source.uLastHeard >= pLatest->uLastHeard)) {
                pLatest = &source;
            }
        }
    }
    return pLatest == nullptr ? std::nullopt : std::optional(pLatest->uSsrc);
}

Peer& SessionState::PeerFor(uint32_t uPeerSsrc, uint64_t uNow) {
    if (peers.size() == kMaxPeers && !peers.contains(uPeerSsrc)) {
        peers.erase(std::min_element(peers.begin(), peers.end(), [](const auto& a, const auto& b) {
            return a.second.uLastHeard < b.second.uLastHeard;
        }));
    }
    Peer& peer = peers[uPeerSsrc];
    peer.uLastHeard = uNow;
    return peer;
}

std::optional<uint32_t> SessionState::CaptureTimeOf(uint32_t uSenderSsrc, uint32_t uTimestamp,
                                                    uint32_t uClockRate) const {
    const auto found = peers.find(uSenderSsrc);
    if (found == peers.end() || !found->second.senderInfo) {
        return std::nullopt;
    }
    const SenderInfo& info = *found->second.senderInfo;
    const auto iTicks = static_cast<int32_t>(uTimestamp - info.uRtpTimestamp);
    return MillisecondsFromNtp(info.ntpTime) + static_cast<uint32_t>(std::llround(iTicks * 1000.0 / uClockRate));
}

}  // namespace nasp
