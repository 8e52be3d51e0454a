// Puts the packets of one H.264 stream back in order and joins them into access units.
#pragma once

#include <optional>
#include <vector>

#include "backends/rtp/H264Payload.h"
#include "backends/rtp/RtpPacket.h"
#include "backends/util/YqRecentNeed.h"
#include "backends/util/YqStreamContinuity.h"
#include "kro/KroVideoFormat.h"

namespace nasp {

struct AccessUnit {
    uint32_t uSsrc = 0;
    uint32_t uTimestamp = 0;
    std::vector<uint8_t> data;  ///< Annex B. Empty stands for loss: something is missing at this point.
};

/// A gap in the sequence numbers is waited for by time, however many packets arrive behind it, and a packet that
/// comes after its gap was given up is late and of no use. Memory is bounded whatever arrives: what waits behind gaps
/// and what waits to be taken each stay below the largest frame. Buffers are reused, so a steady stream makes no heap
/// call, and what grew for a few large frames is given back a few frames after them. Times are in microseconds.
/// Not thread-safe: the owner locks.
class H264Assembler {
public:
    /// The largest frame that a sender of this library sends.
    static constexpr size_t kMaxUnitSize = kro::kKroMaxVideoFrameBytes;
    static constexpr size_t kMaxReadyUnits = 256;
    /// The packets that wait behind a gap stay within this many sequence numbers of it.
    static constexpr int kMaxHeldSpan = kYqMaxMisorder;
    /// Of H.264's RTP timestamps (RFC 6184).
    static constexpr uint32_t kClockRate = 90'000;

    /// A late packet came after its gap was given up, or belongs to a stream that its sender has begun afresh since; a
    /// stray is too far from the stream to be of it.
    enum class Arrival { Used, Late, Stray };

    /// `uPatience` is how long a gap is waited for.
    explicit H264Assembler(uint64_t uPatience) : m_uPatience(uPatience) {}

    /// The payload must be valid (IsValidH264Payload) or empty, as that of a padding packet is.
    Arrival Push(const RtpPacket& packet, uint64_t uNow);

    /// When the oldest gap is to be given up, if a packet waits for an earlier one.
    std::optional<uint64_t> GapDeadline() const;
    /// Gives up the gaps whose time has come.
    void GiveUpGaps(uint64_t uNow);

    /// The source has said that its stream ends. Its last packets may still be on their way: after the patience, the
    /// gaps are given up, and the unit that is left open is finished, unless this stream ends its units with a marker,
    /// so that the unit lacks its end.
    void End(uint32_t uSsrc, uint64_t uNow);

    /// Moves the oldest finished unit into `unit`, whose old buffer is kept for later ones.
    bool Pop(AccessUnit& unit);

private:
    /// What reassembly needs of a packet.
    struct Position {
        uint16_t uSequence = 0;
        uint32_t uTimestamp = 0;
        bool bMarker = false;
        uint64_t uArrival = 0;
    };
    struct Slot {
        bool bHeld = false;
        Position position;
        std::vector<uint8_t> payload;
    };
    /// Whether the marker bit ends a unit in this stream: unknown until a packet follows a marked one.
    enum class Markers { Unknown, EndUnits, Unreliable };

    static bool IsStreamStart(const Slot& slot);
    void Restart(const RtpHeader& header, uint64_t uNow);
    int Ahead(uint16_t uSequence) const { return static_cast<int16_t>(uSequence - m_uNextSequence); }
    Slot& SlotOf(uint16_t uSequence) { return m_ring[uSequence & (m_ring.size() - 1)]; }
    void Hold(const Position& position, Bytes payload);
    void MakeRoom(int iAhead);
    void ReleaseHeld();
    void FindFirstHeld();
    uint64_t WaitedSince() const;
    void SkipGap();
    void TrimHeld();
    void Consume(const Position& position, Bytes payload);
    void FinishUnit();
    void FinishStream();
    void Emit(bool bLost);

    uint64_t m_uPatience;
    std::optional<uint32_t> m_uSsrc;
    uint16_t m_uNextSequence = 0;
    bool m_bStarted = false;  ///< Until then it is not known which packet is the stream's first.
    uint64_t m_uFirstArrival = 0;
    std::optional<uint64_t> m_uEndAt;
    CYqStreamContinuity m_continuity;

    /// The packets that wait: a ring indexed by sequence number, whose size is a power of two beyond their span.
    std::vector<Slot> m_ring;
    size_t m_uHeldCount = 0;
    size_t m_uHeldBytes = 0;
    uint16_t m_uFirstHeld = 0;
    uint16_t m_uLastHeld = 0;
    size_t m_uPeakSpan = 0;  ///< The largest span of the packets held since the last unit was finished.
    CYqRecentNeed m_spanNeed;

    bool m_bAfterGap = false;
    bool m_bUnitOpen = false;
    bool m_bUnitDamaged = false;
    bool m_bUnitHasSlice = false;
    uint32_t m_uTimestamp = 0;
    Markers m_eMarkers = Markers::Unknown;
    std::optional<uint32_t> m_uMarkedTimestamp;  ///< That of the unit that a marker has just ended.
    H264Depacketizer m_depacketizer;
    std::vector<uint8_t> m_unit;

    std::vector<AccessUnit> m_ready;
    size_t m_uReadyBytes = 0;
    std::vector<uint8_t> m_spare;
    CYqRecentNeed m_unitNeed;
};

}  // namespace nasp
