#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

/// How much room the buffers of a stream have needed of late: the largest size noted in this round of kRound notes
/// and in the one before. A buffer that grew for a few large frames gives its memory back within two rounds of
/// smaller ones, while one that a steady stream fills keeps its room, so a steady stream makes no heap call. Room up
/// to kKeptBytes is always kept: frames of up to that size may come and go at any rate without a heap call.
/// Plain data: the owner locks.
class CYqRecentNeed {
public:
    static constexpr uint32_t kRound = 4;
    static constexpr size_t kKeptBytes = size_t{4} << 20;

    void Note(size_t uSize) {
        m_uThisRound = std::max(m_uThisRound, uSize);
        if (++m_uNotes == kRound) {
            m_uLastRound = std::exchange(m_uThisRound, 0);
            m_uNotes = 0;
        }
    }

    size_t Largest() const { return std::max(m_uThisRound, m_uLastRound); }

    /// Whether room for `uCount` of what was noted, of `uSize` bytes each, is far more than the stream needs: more
    /// than twice the need, and beyond kKeptBytes.
    bool HoldsTooMuch(size_t uCount, size_t uSize = 1) const {
        return uCount * uSize > kKeptBytes && uCount > 2 * Largest();
    }

    /// Gives back the memory of a buffer that holds far more than the stream needs. Its elements are kept.
    template <typename T>
    void Trim(std::vector<T>& buffer) const {
        if (HoldsTooMuch(buffer.capacity(), sizeof(T))) {
            std::vector<T>(std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end())).swap(buffer);
        }
    }

private:
    size_t m_uThisRound = 0;
    size_t m_uLastRound = 0;
    uint32_t m_uNotes = 0;
};
