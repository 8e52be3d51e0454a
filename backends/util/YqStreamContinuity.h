#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

/// How far behind the newest packet of its stream a packet may come, in sequence numbers, and still be told from one of
/// the next round of 16-bit numbers.
constexpr int kYqMaxMisorder = 32768 - 1024;
/// How far ahead of the newest packet of its stream a packet may come and still be of it (RFC 3550, A.1).
constexpr int kYqMaxDropout = 3000;
/// How late a packet may come after the newest of its stream, and still be of it: a BYE that overtakes the last packets
/// is followed by them within this time, and nothing of a stream comes after it has been silent for longer.
/// Microseconds.
constexpr uint64_t kYqMaxLateness = 2'000'000;
/// How many numbers in a row a stream may have lost at its end: a packet that its BYE overtook, or with which its
/// sender goes on where it stopped, lies no further ahead of the newest.
constexpr int kYqMaxResumeGap = 100;
/// How far a packet's timestamp may lie after that of the newest packet while its number lies before: pictures that a
/// sender numbers in another order than their timestamps. Microseconds.
constexpr int64_t kYqMaxTimestampLead = 200'000;

/// Tells the packets of one RTP stream, however late, reordered or duplicated, from those of a stream that its sender
/// has begun afresh on the same SSRC. A sender that restarts, after its BYE or after a crash, takes new random sequence
/// numbers and timestamps, as often behind the old ones as ahead, so the numbers alone cannot tell. What tells:
/// - A packet ahead of the newest, up to kYqMaxDropout, continues the stream whatever its timestamp: a sender may
///   pause, lose packets and leap (RFC 3550 section 5.1).
/// - A packet behind it whose number has not come, while the number after it has (both from the stream's first packet
///   on, and no further back than 1,024), lies between two packets of the stream and can only be its own, however far
///   its timestamp lies: it continues the stream while the stream may still send it (for kYqMaxLateness after the
///   newest came, or after the BYE).
/// - Another packet behind it, up to kYqMaxMisorder, continues the stream when its timing fits: it comes no more than
///   kYqMaxLateness later than it would have beside the newest, and its timestamp lies no further after the stream's
///   leading one (the furthest ahead so far) than the stream's own order has shown its timestamps to go back, plus
///   kYqMaxTimestampLead. Pictures numbered out of the order of their timestamps, as with B-frames, go back by up to
///   the span of their references. A packet in order that goes back further than kYqMaxLateness and that reach is
///   taken for a leap of the sender's clock, until the stream comes back past where it went back from sooner than
///   its clock would have: then it was the stream's order (B-frames at a low rate), and its span is the reach. A
///   packet whose timestamp lies further ahead is a stray that the stream keeps: the sender's clock may have gone on
///   while its numbers went back, or the stream's order may reach further than it has shown so far. The number after
///   it tells: if it comes next, the stray began a new stream, unless that number lies between two packets of the
///   stream, which makes both the stream's; if the stream goes on instead, the stray was a late packet of it. A packet
///   that is later than that is a new stream's when the stream has been silent for kYqMaxLateness, and a stray
///   otherwise.
/// - After a BYE, a packet continues the stream when, for kYqMaxLateness, it was sent before the BYE and is missing:
///   its number lies ahead of the newest by up to kYqMaxResumeGap, or behind it but not before the stream's first
///   packet nor further than 1,024, and has not come; its timestamp lies between kYqMaxLateness before the newest's
///   and kYqMaxTimestampLead after the moment of the BYE. (A sender that begins afresh with its numbers behind its old
///   ones, and timestamps that tell nothing, lands on numbers that have come or that the old stream never used; one
///   whose numbers lie further ahead skips more than a stream loses at its end, whatever its timestamps.) It continues
///   it too when the sender goes on where it stopped: its number comes within kYqMaxResumeGap after the newest's, and
///   its timestamp after the newest's by no more than the time since (and kYqMaxTimestampLead). Any other begins a
///   new stream at once.
/// - A stray, and any packet further from the newest, begins a new stream when the number after it follows (RFC 3550,
///   A.1), and is then that stream's first packet; so does any packet after kYqMaxLateness of silence. Without a BYE
///   or a silence, one packet alone never begins a stream.
/// - For kYqMaxLateness after a stream begins afresh, a packet that the stream before it could have sent, by the same
///   test as after a BYE (or, without one, with a timestamp no more than kYqMaxTimestampLead after its newest's), is
///   a straggler of that one, and does not disturb the new; unless its number comes right after the new one's newest.
/// Every stage that follows a stream keeps one, and all that see the same packets begin afresh on the same one. A stage
/// keeps its own copy of the last stray until the packet after it tells what the stray was. Times are microseconds of
/// one clock. Plain data: the owner locks.
class CYqStreamContinuity {
public:
    enum class Verdict {
        Continues,     ///< Of the stream: its sequence number places it, ahead, behind or as a duplicate.
        BeginsAfresh,  ///< The first of a new stream: what was kept of the old one is of no more use.
        Straggler,     ///< Of the stream before the last new beginning; of no use to the new one.
        Stray,         ///< Of no stream so far; it begins one if the number after it follows, and is not the stream's.
    };

    struct Packet {
        uint16_t uSequence = 0;
        uint32_t uTimestamp = 0;
        uint32_t uClockRate = 0;  ///< Of the timestamp, in Hz.
        uint64_t uArrival = 0;
    };

    /// What a packet is, and what the stray before it turned out to be, now that the packet tells.
    struct Judgement {
        Verdict eVerdict = Verdict::Continues;  ///< Of the packet.
        /// The stray judged last, once a packet has told what it was; it comes before the packet. Each stray is told
        /// of once, unless the stream is reset first.
        std::optional<Packet> stray;
        /// BeginsAfresh: the first of the stream that the packet continues. Continues: a late packet of the stream.
        /// Stray: of no stream.
        Verdict eStray = Verdict::Stray;
    };

    Judgement Judge(const Packet& packet);
    /// The source has said that its stream ends.
    void OnGoodbye(uint64_t uNow);
    /// Forgets the stream, so that the next packet begins one.
    void Reset() { *this = {}; }

    /// A BYE has ended the stream, and no new one has begun since, nor has it gone on.
    bool HasEnded() const { return m_uGoodbyeAt.has_value(); }
    /// How many streams have begun: the number of the one that goes on now.
    uint32_t Streams() const { return m_uStreams; }

private:
    /// How far behind the newest packet a number that has come is told from one that has not.
    static constexpr size_t kHistory = 1024;

    struct Stream {
        /// Whether the packet lies within the stream's numbers, and its timestamp no more than kYqMaxLateness before
        /// the newest's and iLatestLead after it.
        bool Fits(const Packet& packet, int64_t iLatestLead) const;
        /// Whether the stream's own order of timestamps places a packet behind the newest.
        bool Explains(const Packet& packet) const;
        /// Whether the number is one that the stream may have sent and that has not come: one up to kYqMaxResumeGap
        /// after the newest, or one behind it, back to the stream's first packet, that is missing.
        bool Lacks(uint16_t uSequence) const;
        /// Whether the number lies behind the newest and is lacking, and the one after it has come.
        bool Encloses(uint16_t uSequence) const;
        void Note(const Packet& packet);

        /// A packet in order that stepped further back behind uLeading than kYqMaxLateness and iReachBack.
        struct StepBack {
            uint32_t uFrom = 0;  ///< uLeading before the step.
            Packet packet;
        };

        Packet newest;
        int iReach = 0;  ///< How far behind the newest the stream's first packet lies, up to kHistory less one.
        std::bitset<kHistory> seen;  ///< By sequence number, of those up to iReach behind the newest.
        /// The timestamp furthest ahead so far; one in order further behind it than kYqMaxLateness and iReachBack, a
        /// leap back, takes its place.
        uint32_t uLeading = 0;
        /// How far behind uLeading the timestamps of packets in order have gone, or gone and come back from sooner
        /// than the stream's clock would have; microseconds.
        int64_t iReachBack = 0;
        std::optional<StepBack> stepBack;  ///< The last leap back, until the stream comes back past where it was.
    };
    /// A stray that the next packet will tell about.
    struct Pending {
        Packet packet;
        bool bFitsStream =
            false;  ///< All but its timestamp fit the stream: a late packet, unless its successor follows.
    };
    /// A stream that has been followed by a new one.
    struct Ended {
        Stream stream;
        int64_t iLatestLead = 0;  ///< Of its stragglers' timestamps, in microseconds after the newest's.
        uint64_t uUntil = 0;      ///< When nothing more of it can come.
    };

    bool IsEnclosed(const Packet& packet) const;
    bool IsStraggler(const Packet& packet) const;
    int64_t LeadUntil(uint64_t uMoment) const;
    Verdict JudgeAlone(const Packet& packet);
    Verdict HoldStray(const Packet& packet, bool bFitsStream);
    Verdict Continue(const Packet& packet);
    Verdict BeginAfresh(const Packet& packet);

    std::optional<Stream> m_stream;
    std::optional<Ended> m_previous;
    std::optional<uint64_t> m_uGoodbyeAt;
    std::optional<Pending> m_stray;
    uint32_t m_uStreams = 0;
};
