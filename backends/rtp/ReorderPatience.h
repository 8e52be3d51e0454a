// How long a receiver waits for a packet that later ones have overtaken.
#pragma once

#include <algorithm>
#include <cstdint>

namespace nasp {

/// How long a received video packet waits for an earlier one, however many come after it, while its stream shows no
/// late packets; the wait then follows their lateness up to kMaxReorderPatience. A source that has sent a single packet
/// holds a channel for kReorderPatience against a stream of another SSRC, since its next packet may be as late: of
/// such a source nothing shows how late its packets are. Packets of two senders may cross by as much.
constexpr uint64_t kReorderPatience = 100'000;
constexpr uint64_t kMaxReorderPatience = 1'000'000;

/// The patience follows the lateness that the stream shows, as a jitter buffer's delay does. A packet's lateness is
/// how long after the first of those that overtook it it came; the patience is the largest lateness of the last
/// kLatenessMemory (of up to twice that, as the memory moves on in steps) and a quarter more, plus kLatenessMargin,
/// between a floor and a ceiling. So it rises at once with a packet that comes late, and falls back to the floor
/// once no packet has come late for kLatenessMemory to twice that. Times are in microseconds. Plain data: the owner
/// locks.
class ReorderPatience {
public:
    /// How long a lateness counts, at the least.
    static constexpr uint64_t kLatenessMemory = 4'000'000;
    /// What the patience keeps beyond the lateness, on top of a quarter of it: packets vary in their lateness.
    static constexpr uint64_t kLatenessMargin = 10'000;

    ReorderPatience(uint64_t uFloor, uint64_t uCeiling) : m_uFloor(uFloor), m_uCeiling(std::max(uFloor, uCeiling)) {}

    /// A time that packets may exceed, by the room that their variation needs: a quarter more, and kLatenessMargin.
    static constexpr uint64_t WithMargin(uint64_t uTime) { return uTime + uTime / 4 + kLatenessMargin; }

    /// How long a gap is waited for.
    uint64_t Current() const { return std::clamp(WithMargin(std::max(m_uLatest, m_uEarlier)), m_uFloor, m_uCeiling); }

    /// The most that a gap is ever waited for.
    uint64_t Ceiling() const { return m_uCeiling; }

    /// A packet came `uLateness` after the first of those that overtook it.
    void Note(uint64_t uLateness, uint64_t uNow) {
        Age(uNow);
        m_uLatest = std::max(m_uLatest, uLateness);
    }

    /// Forgets the lateness that is old enough.
    void Age(uint64_t uNow) {
        if (uNow < m_uWindowStart + kLatenessMemory) {
            return;
        }
        m_uEarlier = uNow < m_uWindowStart + 2 * kLatenessMemory ? m_uLatest : 0;
        m_uLatest = 0;
        m_uWindowStart = uNow;
    }

private:
    uint64_t m_uFloor;
    uint64_t m_uCeiling;
    uint64_t m_uWindowStart = 0;
    uint64_t m_uLatest = 0;   ///< The largest lateness since m_uWindowStart.
    uint64_t m_uEarlier = 0;  ///< The largest of the window before, if it ended kLatenessMemory ago or less.
};

}  // namespace nasp
