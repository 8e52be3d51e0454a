#pragma once

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/util/YqMutex.h"

namespace kro {

/// Owns one adapter per host object, in the order of their making. Any thread may call it; its recursive lock guards
/// the list, and a caller takes Lock() to make several steps one.
template <typename Adapter>
class CKroAdapterList {
public:
    [[nodiscard]] auto Lock() const { return std::unique_lock(m_lock); }

    /// Null when the object has no adapter.
    Adapter* Find(const void* pHost) const {
        const auto lock = Lock();
        const auto found = std::find_if(m_adapters.begin(), m_adapters.end(),
                                        [&](const auto& pAdapter) { return pAdapter->Host() == pHost; });
        return found != m_adapters.end() ? found->get() : nullptr;
    }

    /// A new adapter, still without its host object; null without memory.
    Adapter* Append() {
        const auto lock = Lock();
        std::unique_ptr<Adapter> pAdapter(new (std::nothrow) Adapter);
        return pAdapter ? m_adapters.emplace_back(std::move(pAdapter)).get() : nullptr;
    }

    void Delete(const Adapter* pAdapter) {
        const auto lock = Lock();
        std::erase_if(m_adapters, [&](const auto& pListed) { return pListed.get() == pAdapter; });
    }

    /// Empties the list; the adapters live as long as the result.
    std::vector<std::unique_ptr<Adapter>> TakeAll() {
        const auto lock = Lock();
        return std::exchange(m_adapters, {});
    }

private:
    mutable CYqMutexThreadRecursive m_lock;
    std::vector<std::unique_ptr<Adapter>> m_adapters;
};

}  // namespace kro
