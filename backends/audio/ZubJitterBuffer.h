#pragma once

#include <array>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "backends/util/YqStreamContinuity.h"
#include "kro/KroSessionOptions.h"
#include "platform/audio/ZubCodecTable.h"
#include "platform/audio/ZubRecords.h"

namespace zub {

/// Puts the packets of one stream back in order, in a fixed amount of memory. Its owner serialises the calls.
///
/// It holds a span of time, kSpanMs, whatever the packets' length: a waiting packet's samples lie at its timestamp
/// in a ring of one byte a sample, so one long packet takes as much room as many short ones with the same audio.
/// When a packet would reach more than kSpanMs beyond the oldest that waits, the oldest make way. Apart from that,
/// a packet must lie within kSlots sequence numbers of the next one to play.
///
/// Play goes by the sequence numbers, so a packet in order whose timestamp leaps back onto what waits, or so far
/// ahead that what waits would have to make way, takes its place in the ring after the newest, and those that follow
/// it keep that distance. Room is left between them for packets older than the one behind the leap that come after
/// it: those that the newest before the leap did not follow take their places there, and an older one counts as
/// late.
///
/// A new stream of the source, or another source, does not throw away what waits of the stream before it: that stays
/// in the ring and plays first, to its end (up to kSlots packets more, kept aside), and the new stream's packets take
/// their places after it, with room before its first to arrive for the packets older than that one that come later.
class CJitterBuffer {
public:
    /// The largest payload: no packet is larger than a datagram.
    static constexpr uint32_t kMaxPayloadBytes = kro::kKroMaxPacketSize;
    /// The most packets that wait at once. Fewer than half of what 16-bit sequence numbers count, so that no distance
    /// between them is ambiguous.
    static constexpr int32_t kSlots = kZubMaxWaitingPackets;
    /// As long as the largest payload lasts at the slowest clock of a codec, one byte a sample.
    static constexpr uint32_t kSpanMs = 8189;

    struct Packet {
        const AudioCodecRow* pCodec = nullptr;  ///< Null in a slot that never held a packet.
        uint32_t uTimestamp = 0;
        uint32_t uPlace = 0;  ///< Where its samples lie in the ring: its timestamp, moved past the stream's leaps.
        uint32_t uLength = 0;
        uint16_t uSequence = 0;
        bool bWaiting = false;    ///< A played packet stays in its slot, to tell a duplicate from a latecomer.
        bool bAfterLeap = false;  ///< It took its place after a leap of the timestamps.
    };
    /// The payload of a packet, in two pieces where the ring wraps; the second may be empty.
    using Payload = std::array<std::span<const uint8_t>, 2>;

    /// What an Insert took.
    struct Taken {
        bool bKeptAll = true;            ///< False when older audio was dropped to make room.
        std::optional<uint16_t> uFirst;  ///< The number of the first packet that it stored, if any.
        uint32_t uFirstArrivalMs = 0;    ///< When that one came: a stray came before the packet that told of it.
        bool bBegan = false;             ///< A new stream began with that packet.
    };

    CJitterBuffer();

    /// The payload has 1 to kMaxPayloadBytes bytes. A stray is kept until the packet after it shows what it is: the
    /// first packet of a new stream, which is then stored before this one, or a late packet of the stream.
    Taken Insert(const ZubAudioPacket& packet, const AudioCodecRow& codec);
    /// The oldest waiting packet, or null, and the number of packets missing ahead of it.
    const Packet* Peek(uint32_t& uMissing) const;
    /// Valid until the next Insert.
    Payload PayloadOf(const Packet& packet) const;
    /// Moves past the packet that Peek gave; those missing ahead of it count as lost.
    void Pop();
    /// For a listener in real time, after each Pop: drops a backlog that never drains, which would stay as delay.
    void CatchUp();

    /// Whether a packet of this stream, newer than all others, breaks its time line: its timestamp lies before the
    /// end of the newest, or beyond what the numbers between them could fill. A pause, a leap or a sender that
    /// started afresh does that.
    bool Leaps(const ZubAudioPacket& packet) const;
    /// Whether a packet of this stream comes right after the newest, without a pause: its number is the next, and its
    /// timestamp lies at the end of the newest's audio.
    bool Follows(const ZubAudioPacket& packet) const;
    /// Whether the packet of that number waits to be played, in the stream that goes on.
    bool Waits(uint16_t uSequence) const;
    /// Whether the packets of these numbers wait, the first before the second, and the audio of the numbers between
    /// them would fill the time between them without a pause: the first begins what the second does.
    bool LeadsInto(uint16_t uSequence, uint16_t uLater) const;
    /// Whether the oldest waiting packet is of a stream that a new one has followed.
    bool PlaysAnEndedStream() const { return !m_ended.empty(); }
    /// The length of the audio that waits.
    uint64_t WaitingUs() const { return m_uWaitingUs; }

    /// The lowest sequence number that can still be played; -1 before the first packet.
    int32_t NextSequence() const { return m_uSSRC ? m_uNext : -1; }
    uint32_t SSRC() const { return m_uSSRC.value_or(0); }
    void FillStatistics(ZubJitterStatistics& statistics) const;

private:
    /// The least audio that was left waiting while the last uPlayedUs were played.
    struct Backlog {
        uint64_t uLowestUs = UINT64_MAX;
        uint64_t uPlayedUs = 0;
    };

    /// How far a packet newer than all others lies after the newest of the same source: in numbers, and in ticks from
    /// the end of the newest's audio, negative when it begins before that.
    struct Step {
        int32_t iNumbers = 0;
        int64_t iTicks = 0;
        uint32_t uNewestLength = 0;
    };
    using Verdict = CYqStreamContinuity::Verdict;
    /// A packet as it came, with its codec.
    struct Arrived {
        ZubAudioPacket packet;
        const AudioCodecRow* pCodec = nullptr;
    };
    /// A stray, with its own copy of the payload.
    struct HeldStray : Arrived {
        std::vector<uint8_t> payload;
    };
    /// A waiting packet of a stream that a new one has followed; its payload stays in the ring.
    struct Ended {
        Packet packet;
        uint32_t uMissing = 0;  ///< The numbers of its stream missing ahead of it.
    };

    static CYqStreamContinuity::Packet Judged(const Arrived& arrived);
    Taken Take(const Arrived& arrived, Verdict eVerdict);
    void BeginAfresh(const ZubAudioPacket& packet, const AudioCodecRow& codec);
    /// Sets aside the packets of the stream that waits, in their order, to be played before the next stream's.
    void SetAsideWhatWaits();
    Packet& SlotOf(uint16_t uSequence) { return m_slots[uSequence % kSlots]; }
    const Packet& SlotOf(uint16_t uSequence) const { return m_slots[uSequence % kSlots]; }
    /// Nothing for a packet of another source, one no newer than the newest, or before the first.
    std::optional<Step> StepAfterNewest(const ZubAudioPacket& packet) const;
    bool Admit(const ZubAudioPacket& packet, const AudioCodecRow& codec);
    /// Whether the packet's audio and all that waits fit in the span, when the packet is no newer than the newest.
    bool FitsBefore(const ZubAudioPacket& packet, const AudioCodecRow& codec) const;
    void MakeRoomFor(const ZubAudioPacket& packet, const AudioCodecRow& codec);
    void Store(const ZubAudioPacket& packet, const AudioCodecRow& codec);
    /// Moves past the oldest packet, or missing number, of the stream that a new one followed, or else of this one.
    bool Advance();
    bool AdvanceInStream();
    void Discard();
    void CountDiscarded(bool bWaited);
    /// Whether a packet older than the newest would come before one that took its place after a leap, and finds no
    /// place between that one and the newest before the leap.
    bool FindsNoPlaceBeforeALeap(const ZubAudioPacket& packet) const;
    /// Room in the ring before a packet that begins anew after uEnd, for packets older than it that come after it.
    uint32_t LeadInAfter(uint32_t uEnd, const ZubAudioPacket& packet, const AudioCodecRow& codec) const;
    /// Whether the packet's place in the ring lies before the end of the audio that an ended stream left waiting.
    bool ReachesIntoTheEnded(const ZubAudioPacket& packet) const;
    /// For a packet newer than all others, before it becomes the newest.
    void PlaceAfterALeap(const ZubAudioPacket& packet, const AudioCodecRow& codec);

    std::vector<Packet> m_slots;
    std::deque<Ended> m_ended;       ///< Of streams that new ones have followed, oldest first.
    std::vector<uint8_t> m_samples;  ///< The ring of payload bytes, at their timestamps.
    uint32_t m_uShift = 0;           ///< From a timestamp to its place in the ring, since the latest leap.
    uint16_t m_uLeap = 0;            ///< The sequence number of the packet placed after the latest leap.
    uint16_t m_uBeforeLeap = 0;      ///< That of the newest before it.
    uint32_t m_uLeapFloor = 0;       ///< Where the newest before it ends in the ring.
    bool m_bLeapt = false;           ///< The packet being admitted is placed after a leap.
    std::optional<uint32_t> m_uSSRC;
    CYqStreamContinuity m_continuity;
    std::optional<HeldStray> m_stray;
    uint32_t m_uStream = 0;  ///< The number of the source's stream, from the RTP library.
    uint16_t m_uNext = 0;
    uint16_t m_uHighest = 0;
    uint32_t m_uWaiting = 0;    ///< Of this stream.
    uint64_t m_uWaitingUs = 0;  ///< Of this stream and those set aside.
    uint64_t m_uPoppedUs = 0;   ///< The length of the packet that Pop moved past.
    bool m_bPlaying = false;
    Backlog m_backlog;
    std::array<uint32_t, ZubJitterStatistics::CounterCount> m_counters = {};
};

}  // namespace zub
