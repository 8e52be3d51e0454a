#pragma once

#include <vector>

#include "platform/util/YqGuarded.h"
#include "support/Wait.h"

namespace kro::test {

/// What callbacks report, from any thread, in the order of arrival.
template <typename T>
class Recorder {
public:
    void Add(T item) { m_items.Lock()->push_back(std::move(item)); }

    std::vector<T> Items() const { return m_items.Load(); }
    /// The items so far, which are then forgotten.
    std::vector<T> Take() { return m_items.Exchange({}); }
    size_t Count() const { return m_items.Lock()->size(); }

    /// False when fewer have arrived by the time limit.
    [[nodiscard]] bool WaitForCount(size_t uCount) const {
        return WaitFor([&] { return Count() >= uCount; });
    }

private:
    CYqGuarded<std::vector<T>> m_items;
};

}  // namespace kro::test
