#include "backends/rtp/PeerTable.h"

namespace nasp {

const Peer* PeerTable::Find(uint32_t uSsrc) const {
    const auto found = m_peers.find(uSsrc);
    return found == m_peers.end() ? nullptr : &found->second.peer;
}

Peer& PeerTable::Refresh(Entry& entry, uint64_t uNow) {
    m_ages.splice(m_ages.end(), m_ages, entry.age);
    entry.peer.uLastHeard = uNow;
    return entry.peer;
}

Peer* PeerTable::Touch(uint32_t uSsrc, uint64_t uNow, const HoldsOn& holdsOn) {
    if (const auto found = m_peers.find(uSsrc); found != m_peers.end()) {
        return &Refresh(found->second, uNow);
    }
    if (m_peers.size() < kCapacity) {
        m_ages.push_back(uSsrc);
        return &Refresh(m_peers[uSsrc] = {{}, std::prev(m_ages.end())}, uNow);
    }
    // A peer that is held on to goes to the back, so that it is not looked at again before all the others.
    for (size_t uLooked = 0; uLooked < m_ages.size(); ++uLooked) {
        const Ages::iterator oldest = m_ages.begin();
        if (!holdsOn(*oldest)) {
            auto node = m_peers.extract(*oldest);  // Its memory serves the new peer.
            node.key() = *oldest = uSsrc;
            node.mapped().peer = {};
            return &Refresh(m_peers.insert(std::move(node)).position->second, uNow);
        }
        m_ages.splice(m_ages.end(), m_ages, oldest);
    }
    return nullptr;
}

void PeerTable::Erase(uint32_t uSsrc) {
    if (const auto found = m_peers.find(uSsrc); found != m_peers.end()) {
        m_ages.erase(found->second.age);
        m_peers.erase(found);
    }
}

}  // namespace nasp
