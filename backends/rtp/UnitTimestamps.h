#pragma once

#include <cstdint>
#include <optional>

namespace nasp {

/// Gives each access unit of a video stream an RTP timestamp of its own (RFC 6184: one access unit, one timestamp),
/// whatever times its caller gives. The timestamp follows the caller's time while that advances. A unit whose time
/// repeats or goes back goes out one tick after the unit before it, and later units follow the caller's steps from
/// there, so that a clock which starts again does not hold the stream still. Plain data: the owner locks.
class UnitTimestamps {
public:
    /// The timestamp of a new unit, to which the caller gave `uGiven`.
    uint32_t Begin(uint32_t uGiven) {
        uint32_t uSent = uGiven;
        if (m_last) {
            const auto iStep = static_cast<int32_t>(uGiven - m_last->uGiven);  // Modulo 2^32, as RTP counts.
            uSent = m_last->uSent + (iStep > 0 ? static_cast<uint32_t>(iStep) : 1U);
        }
        m_last = Stamp{uGiven, uSent};
        return uSent;
    }

    /// Whether the caller gave `uGiven` to the last unit too, as it does to each further piece of a unit.
    bool IsOfLastUnit(uint32_t uGiven) const { return m_last && m_last->uGiven == uGiven; }

    /// The timestamp with which the last unit went out; 0 before the first.
    uint32_t Last() const { return m_last ? m_last->uSent : 0; }

private:
    struct Stamp {
        uint32_t uGiven = 0;
        uint32_t uSent = 0;
    };

    std::optional<Stamp> m_last;
};

}  // namespace nasp
