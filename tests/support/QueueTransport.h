#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "kro/KroMediaTransport.h"
#include "platform/util/YqGuarded.h"

namespace kro::test {

struct Packet {
    bool bRtcp = false;
    uint32_t uLabel = 0;
    std::vector<uint8_t> bytes;

    // Fields of the RTP header.
    uint8_t PayloadType() const { return bytes.at(1) & 0x7F; }
    bool Marker() const { return (bytes.at(1) & 0x80) != 0; }
    uint16_t Sequence() const { return static_cast<uint16_t>(BigEndian(2, 2)); }
    uint32_t Timestamp() const { return BigEndian(4, 4); }
    uint32_t Ssrc() const { return BigEndian(8, 4); }
    /// What follows the header, its CSRCs and its extension.
    std::vector<uint8_t> Payload() const;

private:
    uint32_t BigEndian(size_t uFirst, size_t uSize) const;
};

/// What a network does to RTP; RTCP always gets through. The same seed hits the same packets on every platform.
struct Impairment {
    uint32_t uLossPercent = 0;
    uint32_t uReorderPercent = 0;  ///< Such a packet overtakes the one before it, if that is still waiting.
    uint32_t uSeed = 1;
};

/// A transport whose packets wait until the test takes them. Any thread may call it; one leaf lock guards all.
class QueueTransport final : public IKroMediaTransport {
public:
    KroResult SendRTPPacket(uint32_t uLabel, const uint8_t* pData, uint32_t uSize) override;
    KroResult SendRTCPPacket(const uint8_t* pData, uint32_t uSize) override;

    void Impair(const Impairment& impairment);
    /// Loses the packets, RTCP too, for which the filter answers true. It runs under the lock; null removes it.
    void DropIf(std::function<bool(const Packet&)> filter);

    /// The waiting packets, in the order of arrival.
    std::vector<Packet> Take();
    /// The same without RTCP, which is thrown away.
    std::vector<Packet> TakeRtp();

    /// RTP packets handed in so far, and how many of them were lost.
    size_t SentRtp() const { return m_state.Lock()->uSentRtp; }
    size_t LostRtp() const { return m_state.Lock()->uLostRtp; }

private:
    struct State {
        std::vector<Packet> queue;
        Impairment impairment;
        std::minstd_rand random;
        std::function<bool(const Packet&)> dropFilter;
        size_t uSentRtp = 0;
        size_t uLostRtp = 0;

        bool Draw(uint32_t uPercent) { return random() % 100 < uPercent; }
        bool Filters(const Packet& packet) const { return dropFilter && dropFilter(packet); }
    };

    CYqGuarded<State> m_state;
};

}  // namespace kro::test
