#pragma once

#include <cstddef>
#include <new>
#include <utility>

/// Holds a function-local static that stays usable while other statics, a host's among them, are being destroyed.
template <typename T>
class CYqNeverDestroyed {
public:
    template <typename... Args>
    explicit CYqNeverDestroyed(Args&&... args) : m_pValue(new (m_storage) T(std::forward<Args>(args)...)) {}
    CYqNeverDestroyed(const CYqNeverDestroyed&) = delete;
    CYqNeverDestroyed& operator=(const CYqNeverDestroyed&) = delete;

    T& operator*() const { return *m_pValue; }
    T* operator->() const { return m_pValue; }

private:
    alignas(T) std::byte m_storage[sizeof(T)];
    T* const m_pValue;
};
