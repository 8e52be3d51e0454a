// Puts the packets of one H.264 stream back in order and joins them into access units.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "backends/rtp/H264Payload.h"
#include "backends/rtp/ReorderPatience.h"
#include "backends/rtp/RtpPacket.h"
#include "backends/util/YqRecentNeed.h"
#include "backends/util/YqStreamContinuity.h"
#include "kro/KroVideoFormat.h"

namespace nasp {

struct AccessUnit {
    uint32_t uSsrc = 0;
    uint32_t uTimestamp = 0;
    std::vector<uint8_t> data;  ///< Annex B. Empty stands for loss: something is missing at this point.
    /// With no data: a packet is overdue, so a key frame is wanted, but nothing is lost yet. What comes behind the
    /// packet is kept for it; the units that follow are whole and in order if it comes, and a loss comes first if not.
    bool bOverdue = false;
};

/// A gap in the sequence numbers is waited for by time, however many packets arrive behind it. For the patience, which
/// follows the lateness of the packets that closed gaps or came after theirs was given up (ReorderPatience), it holds
/// up what comes behind it; then it is overdue, and an overdue unit says so. Each gap is told of once the patience has
/// passed since the first packet behind it came, however long older ones are kept, since the key frame that answered
/// them may be hit as well. What waits behind the oldest gap is still kept, with what comes behind it, until its packet
/// comes after all (then the units follow, whole and in order, later), until a key frame behind it is whole while it
/// is overdue (every gap before the key frame is given up: what lies there could be shown no sooner), or until the
/// patience's ceiling has passed since it began. A packet that comes after its gap was given up is late and of no
/// use. Memory is bounded whatever arrives: what waits behind gaps and what waits to be taken each stay below the
/// largest frame, and what waits spans fewer than kMaxHeldSpan numbers, or gaps are given up sooner. Buffers are
/// reused, so a steady stream makes no heap call, and what grew for a few large frames is given back a few frames
/// after them. Times are in microseconds. Not thread-safe: the owner locks.
///
/// The marker bit ends a unit while the stream is seen to mark only the last packet of its units. A marker inside a
/// unit, before its first slice, or followed by more of its timestamp shows that the sender marks more; units then end
/// at a new timestamp, and the last one once the stream has been silent for the patience, has ended, or is stopped.
/// Markers end units again once they have ended kUnitsToTrustMarkers units in a row.
class H264Assembler {
public:
    /// The largest frame that a sender of this library sends.
    static constexpr size_t kMaxUnitSize = kro::kKroMaxVideoFrameBytes;
    static constexpr size_t kMaxReadyUnits = 256;
    /// The packets that wait behind a gap stay within this many sequence numbers of it.
    static constexpr int kMaxHeldSpan = kYqMaxMisorder;
    /// Of H.264's RTP timestamps (RFC 6184).
    static constexpr uint32_t kClockRate = 90'000;
    /// How many units in a row markers must end before they are trusted again, once they have been seen to mark more.
    static constexpr uint32_t kUnitsToTrustMarkers = 8;

    /// A late packet came after its gap was given up, or belongs to a stream that its sender has begun afresh since; a
    /// stray is too far from the stream to be of it.
    enum class Arrival { Used, Late, Stray };

    /// A gap is waited for at least `uPatience`, and at most `uMaxPatience` when the stream shows late packets.
    H264Assembler(uint64_t uPatience, uint64_t uMaxPatience) : m_patience(uPatience, uMaxPatience) {}

    /// The payload must be valid (IsValidH264Payload) or empty, as that of a padding packet is.
    Arrival Push(const RtpPacket& packet, uint64_t uNow);

    /// How long a gap is waited for now.
    uint64_t Patience() const { return m_patience.Current(); }

    /// When GiveUpGaps has something to do: tell that a gap is overdue, or give gaps up, if a packet waits for an
    /// earlier one, or finish the unit of a stream that has gone silent or ended.
    std::optional<uint64_t> GapDeadline() const;
    /// Tells of each gap once it is overdue, gives up the gaps whose time has come, and finishes the unit that
    /// the stream left open, once it has been silent for the patience, unless this stream ends its units with a marker,
    /// so that the unit lacks its end.
    void GiveUpGaps(uint64_t uNow);

    /// The source has said that its stream ends. Its last packets may still be on their way: after the patience, the
    /// gaps are given up, and the unit that is left open is finished as above.
    void End(uint32_t uSsrc, uint64_t uNow);
    /// Nobody waits any more: the gaps are given up at once, and the unit that is left open is finished as above.
    void Stop();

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
    /// A packet that the stream continuity has set aside until the next one tells what it is.
    struct HeldStray {
        RtpHeader header;
        Position position;
        std::vector<uint8_t> payload;
    };
    /// Whether the marker bit ends a unit in this stream: unknown until a packet follows a marked one.
    enum class Markers { Unknown, EndUnits, Unreliable };
    struct MarkerReading {
        Markers eMarkers = Markers::Unknown;
        std::optional<uint32_t> uMarkedTimestamp;  ///< That of the last packet, if it was marked where a unit can end.
        uint32_t uUnitsEnded = 0;                  ///< Units in a row that markers ended, while they are unreliable.
    };
    /// A part of the sequence that was given up: it began at uFirst, and was waited for since uSince. A packet of it
    /// that comes after all shows how much longer it should have been waited for.
    struct GivenUpGap {
        uint16_t uFirst = 0;
        uint16_t uCount = 0;
        uint64_t uSince = 0;
    };
    /// A key frame among the packets that wait behind a gap, followed from its first packet as far as all have come.
    struct KeyFrameWatch {
        uint16_t uFirst = 0;
        uint16_t uNext = 0;  ///< The first of its numbers that has not been looked at.
        bool bKeySlice = false;
    };
    /// The key frames that are followed at once; a newer one takes the place of the oldest.
    static constexpr size_t kWatchedKeyFrames = 4;

    Arrival Take(CYqStreamContinuity::Verdict eVerdict, const RtpHeader& header, const Position& position,
                 Bytes payload);
    static bool IsStreamStart(const Slot& slot);
    void LearnLateness(const RtpHeader& header, uint64_t uNow);
    std::optional<uint64_t> WaitedFor(uint16_t uSequence, uint64_t uNow) const;
    bool IsRemembered(const GivenUpGap& gap, uint64_t uNow) const;
    void RememberGap(const GivenUpGap& gap);
    void Restart(const RtpHeader& header, uint64_t uNow);
    int Ahead(uint16_t uSequence) const { return static_cast<int16_t>(uSequence - m_uNextSequence); }
    Slot& SlotOf(uint16_t uSequence) { return m_ring[uSequence & (m_ring.size() - 1)]; }
    void Hold(const Position& position, Bytes payload);
    void MakeRoom(int iAhead);
    void ReleaseHeld();
    void FindFirstHeld();
    uint64_t WaitedSince() const;
    uint64_t WaitedSince(uint16_t uBehindGap) const;
    bool IsOverdue(uint64_t uNow) const { return WaitedSince() + Patience() <= uNow; }
    bool IsToldOverdue() const;
    uint16_t NextToTell() const;
    void TellOverdueGaps(uint64_t uNow);
    bool IsBehindGap(uint16_t uSequence) const;
    void ReopenGap(uint16_t uSequence);
    void TellOverdue();
    void SkipToKeyFrame();
    void WatchKeyFrames(uint16_t uSequence);
    const Slot* HeldSlot(uint16_t uSequence) const;
    bool BeginsKeyFrame(uint16_t uSequence) const;
    std::optional<bool> ReadKeyFrame(KeyFrameWatch& watch) const;
    bool HoldsWholeKeyFrame() const;
    void SkipGap();
    void TrimHeld();
    void Consume(const Position& position, Bytes payload);
    void ReadMarkers(uint32_t uTimestamp, bool bRemnant);
    void Distrust();
    void FinishUnit();
    void FinishUnmarkedUnit();
    void Emit(bool bLost);

    ReorderPatience m_patience;
    std::array<GivenUpGap, 64> m_givenUp{};
    std::optional<uint32_t> m_uSsrc;
    uint16_t m_uNextSequence = 0;
    bool m_bStarted = false;  ///< Until then it is not known which packet is the stream's first.
    uint64_t m_uFirstArrival = 0;
    std::optional<uint64_t> m_uEndAt;
    uint64_t m_uLastArrival = 0;
    CYqStreamContinuity m_continuity;
    HeldStray m_stray;

    /// The packets that wait: a ring indexed by sequence number, whose size is a power of two beyond their span.
    std::vector<Slot> m_ring;
    size_t m_uHeldCount = 0;
    size_t m_uHeldBytes = 0;
    uint16_t m_uFirstHeld = 0;
    uint16_t m_uLastHeld = 0;
    size_t m_uPeakSpan = 0;  ///< The largest span of the packets held since the last unit was finished.
    CYqRecentNeed m_spanNeed;
    /// The gaps that lie before this number have been told to be overdue; the next one is told of at its patience.
    std::optional<uint16_t> m_uToldBefore;
    std::optional<uint16_t> m_uLastTold;  ///< The first packet behind the last gap that has been told of.
    std::array<KeyFrameWatch, kWatchedKeyFrames> m_watches{};
    size_t m_uWatches = 0;
    std::optional<uint16_t> m_uWholeKeyFrame;  ///< The first packet of the earliest key frame held whole.

    bool m_bAfterGap = false;
    bool m_bUnitOpen = false;
    bool m_bUnitDamaged = false;
    bool m_bUnitHasSlice = false;
    uint32_t m_uTimestamp = 0;
    std::optional<uint32_t> m_uFinishedTimestamp;  ///< That of the last unit finished, while no other is open.
    MarkerReading m_markers;
    H264Depacketizer m_depacketizer;
    std::vector<uint8_t> m_unit;

    std::vector<AccessUnit> m_ready;
    size_t m_uReadyBytes = 0;
    std::vector<uint8_t> m_spare;
    CYqRecentNeed m_unitNeed;
};

}  // namespace nasp
