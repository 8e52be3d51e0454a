// What RTCP has told of the SSRCs that a session hears. Plain data: the owner locks. Times are microseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "backends/rtp/RtcpPacket.h"

namespace nasp {

/// What RTCP has told of one SSRC.
struct Peer {
    uint64_t uLastHeard = 0;
    std::string sCName;
    std::optional<SenderInfo> senderInfo;
    uint64_t uSenderInfoAt = 0;
    std::optional<uint32_t> uAnnouncementVersion;
    std::optional<uint32_t> uSubscriptionsVersion;
};

/// At most kCapacity peers. A new one takes the place of the peer that has gone longest without news, passing over
/// those that the caller holds on to, so that reports which name ever new SSRCs cannot push out what a source of media
/// has said. Each call takes constant time beside what the caller's test costs, and a full table uses the heap no more.
class PeerTable {
public:
    static constexpr size_t kCapacity = 1024;

    /// True for a peer that must stay.
    using HoldsOn = std::function<bool(uint32_t uSsrc)>;

    PeerTable() { m_peers.reserve(kCapacity); }

    const Peer* Find(uint32_t uSsrc) const;
    /// The peer, with news as of uNow. Null when the table is full of peers that `holdsOn` keeps.
    Peer* Touch(uint32_t uSsrc, uint64_t uNow, const HoldsOn& holdsOn);
    void Erase(uint32_t uSsrc);
    size_t Size() const { return m_peers.size(); }

private:
    using Ages = std::list<uint32_t>;
    struct Entry {
        Peer peer;
        Ages::iterator age;
    };

    Peer& Refresh(Entry& entry, uint64_t uNow);

    std::unordered_map<uint32_t, Entry> m_peers;
    Ages m_ages;  ///< The SSRCs, the one that has gone longest without news first.
};

}  // namespace nasp
