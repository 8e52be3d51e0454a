#pragma once

#include <array>
#include <optional>

#include "platform/audio/ZubCodecTable.h"
#include "platform/audio/ZubRecords.h"

namespace zub {

/// Puts the packets of one stream back in order, in a fixed amount of memory. Its owner serialises the calls.
class CJitterBuffer {
public:
    static constexpr int32_t kCapacity = 128;
    static constexpr uint32_t kMaxPayloadBytes = 1500;

    struct Packet {
        const AudioCodecRow* pCodec = nullptr;  ///< Null in a slot that never held a packet.
        uint32_t uTimestamp = 0;
        uint32_t uLength = 0;
        uint16_t uSequence = 0;
        bool bWaiting = false;  ///< A played packet stays in its slot, to tell a duplicate from a latecomer.
        uint8_t payload[kMaxPayloadBytes] = {};
    };

    /// The payload has 1 to kMaxPayloadBytes bytes. Answers false when older audio was dropped to make room.
    bool Insert(const ZubAudioPacket& packet, const AudioCodecRow& codec);
    /// The oldest waiting packet, or null, and the number of packets missing ahead of it.
    const Packet* Peek(uint32_t& uMissing) const;
    /// Moves past the packet that Peek gave; those missing ahead of it count as lost.
    void Pop();
    /// For a listener in real time, after each Pop: drops a backlog that never drains, which would stay as delay.
    void CatchUp();

    /// The lowest sequence number that can still be played; -1 before the first packet.
    int32_t NextSequence() const { return m_uSSRC ? m_uNext : -1; }
    uint32_t SSRC() const { return m_uSSRC.value_or(0); }
    void FillStatistics(ZubJitterStatistics& statistics) const;

private:
    /// The fewest packets that were left waiting while the last iPlayed were played.
    struct Backlog {
        uint32_t uLowest = kCapacity;
        int32_t iPlayed = 0;
    };

    Packet& SlotOf(uint16_t uSequence) { return m_slots[uSequence % kCapacity]; }
    bool Follow(const ZubAudioPacket& packet);
    bool Admit(uint16_t uSequence);
    bool Advance();
    void Discard();

    std::array<Packet, kCapacity> m_slots;
    std::optional<uint32_t> m_uSSRC;
    std::optional<uint16_t> m_uAfterJump;  ///< The sequence number that would confirm a jump.
    uint16_t m_uNext = 0;
    uint16_t m_uHighest = 0;
    uint32_t m_uWaiting = 0;
    bool m_bPlaying = false;
    Backlog m_backlog;
    std::array<uint32_t, ZubJitterStatistics::CounterCount> m_counters = {};
};

}  // namespace zub
