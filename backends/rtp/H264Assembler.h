// Puts the packets of one H.264 stream back in order and joins them into access units.
#pragma once

#include <optional>
#include <vector>

#include "backends/rtp/H264Payload.h"
#include "backends/rtp/RtpPacket.h"
#include "kro/KroVideoFormat.h"

namespace nasp {

struct AccessUnit {
    uint32_t uSsrc = 0;
    uint32_t uTimestamp = 0;
    std::vector<uint8_t> data;  ///< Annex B. Empty stands for loss: something is missing at this point.
};

/// Memory is bounded whatever arrives, and buffers are reused, so a steady stream makes no heap call.
/// Not thread-safe: the owner locks.
class H264Assembler {
public:
    static constexpr size_t kMaxHeldPackets = 64;
    /// The largest frame that a sender of this library sends.
    static constexpr size_t kMaxUnitSize = kro::kKroMaxVideoFrameBytes;
    static constexpr size_t kMaxReadyUnits = 4 * kMaxHeldPackets;

    /// The payload must be valid (IsValidH264Payload) or empty, as that of a padding packet is.
    void Push(const RtpPacket& packet);

    /// The sequence number of the first packet that waits for an earlier one, if any does.
    std::optional<uint16_t> FirstHeld() const;
    /// Stops waiting for the packets that precede FirstHeld().
    void SkipGap();

    /// Moves the oldest finished unit into `unit`, whose old buffer is kept for later ones.
    bool Pop(AccessUnit& unit);

private:
    /// What reassembly needs of a packet.
    struct Position {
        uint16_t uSequence = 0;
        uint32_t uTimestamp = 0;
        bool bMarker = false;
    };
    struct HeldPacket {
        Position position;
        std::vector<uint8_t> payload;
    };

    void Restart(const RtpHeader& header);
    int Ahead(uint16_t uSequence) const { return static_cast<int16_t>(uSequence - m_uNextSequence); }
    void Hold(const Position& position, Bytes payload);
    void ReleaseHeld();
    void Consume(const Position& position, Bytes payload);
    void FinishUnit();
    void Emit(bool bLost);

    std::optional<uint32_t> m_uSsrc;
    uint16_t m_uNextSequence = 0;
    bool m_bStarted = false;         ///< Until then it is not known which packet is the stream's first.
    std::vector<HeldPacket> m_held;  ///< The first m_uHeldCount are in use, in order; the rest are spare.
    size_t m_uHeldCount = 0;

    bool m_bAfterGap = false;
    bool m_bUnitOpen = false;
    bool m_bUnitDamaged = false;
    uint32_t m_uTimestamp = 0;
    H264Depacketizer m_depacketizer;
    std::vector<uint8_t> m_unit;

    std::vector<AccessUnit> m_ready;
    size_t m_uReadyBytes = 0;
    std::vector<uint8_t> m_spare;
};

}  // namespace nasp
