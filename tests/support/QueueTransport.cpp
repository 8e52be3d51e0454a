/*
 * Turns what a session sends into a queue that a test empties. An RTP packet is copied, counted,
 * exposed to seeded loss and to the filter, then queued, perhaps one place early; RTCP meets the
 * filter alone. Dropped packets still answer KRO_S_OK, so the sender cannot tell.
 */
#include "support/QueueTransport.h"

#include <algorithm>

namespace kro::test {

uint32_t Packet::BigEndian(size_t uFirst, size_t uSize) const {
    uint32_t uValue = 0;
    for (size_t i = uFirst; i < uFirst + uSize; ++i) {
        uValue = uValue << 8 | bytes.at(i);
    }
    return uValue;
}

std::vector<uint8_t> Packet::Payload() const {
    const bool bExtension = (bytes.at(0) & 0x10) != 0;
    // With a first byte of 0x92 (extension, two CSRCs) this gives 20; an extension length of 1 at
    // offset 22 adds 8, so the payload starts at 28.
    size_t uHeader = 12 + 4 * size_t{bytes[0] & 0x0FU};
    if (bExtension) {
        uHeader += 4 + 4 * size_t{BigEndian(uHeader + 2, 2)};
    }
    return {bytes.data() + std::min(uHeader, bytes.size()), bytes.data() + bytes.size()};
}

KroResult QueueTransport::SendRTPPacket(uint32_t uLabel, const uint8_t* pData, uint32_t uSize) {
    Packet packet{false, uLabel, {pData, pData + uSize}};
    const auto state = m_state.Lock();
    ++state->uSentRtp;
    // Both draws happen for each packet, even a lost one, so changing one percentage does not
    // shift the random numbers of later packets.
    const bool bLost = state->Draw(state->impairment.uLossPercent);
    const bool bOvertakes = state->Draw(state->impairment.uReorderPercent);
    if (bLost || state->Filters(packet)) {
        ++state->uLostRtp;
        return KRO_S_OK;
    }
    auto& queue = state->queue;
    // With A and B waiting, an overtaking C gives A, C, B.
    queue.insert(bOvertakes && !queue.empty() ? queue.end() - 1 : queue.end(), std::move(packet));
    return KRO_S_OK;
}

KroResult QueueTransport::SendRTCPPacket(const uint8_t* pData, uint32_t uSize) {
    Packet packet{true, 0, {pData, pData + uSize}};
    const auto state = m_state.Lock();
    if (!state->Filters(packet)) {
        state->queue.push_back(std::move(packet));
    }
    return KRO_S_OK;
}

void QueueTransport::Impair(const Impairment& impairment) {
    const auto state = m_state.Lock();
    state->impairment = impairment;
    state->random.seed(impairment.uSeed);
}

void QueueTransport::DropIf(std::function<bool(const Packet&)> filter) {
    m_state.Lock()->dropFilter = std::move(filter);
}

std::vector<Packet> QueueTransport::Take() {
    return std::exchange(m_state.Lock()->queue, {});
}

std::vector<Packet> QueueTransport::TakeRtp() {
    std::vector<Packet> packets = Take();
    std::erase_if(packets, [](const Packet& packet) { return packet.bRtcp; });
    return packets;
}

}  // namespace kro::test
