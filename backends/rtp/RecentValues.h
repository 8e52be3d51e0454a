#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace nasp {

/// The last N values that were added. Plain data: the owner locks.
template <class T, size_t N>
class RecentValues {
public:
    void Add(const T& value) { m_values[m_uAdded++ % N] = value; }

    size_t Size() const { return static_cast<size_t>(std::min<uint64_t>(m_uAdded, N)); }
    uint64_t Added() const { return m_uAdded; }

    /// Age 0 is the newest value; the age must be below Size().
    const T& AtAge(size_t uAge) const { return m_values[(m_uAdded - 1 - uAge) % N]; }

    template <class Matches>
    const T* FindNewest(Matches matches) const {
        for (size_t uAge = 0; uAge < Size(); ++uAge) {
            if (matches(AtAge(uAge))) {
                return &AtAge(uAge);
            }
        }
        return nullptr;
    }

private:
    std::array<T, N> m_values{};
    uint64_t m_uAdded = 0;
};

}  // namespace nasp
