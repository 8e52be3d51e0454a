#pragma once

#include <concepts>
#include <cstddef>
#include <new>
#include <utility>

#include "kro/KroUnknown.h"

namespace kro {

/// Owns one reference on an object with AddRef and Release. Like a raw pointer, one RefPtr is not safe to change
/// while another thread reads it.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    /// Adds a reference of its own.
    RefPtr(T* p) : m_p(p) {
        if (m_p) {
            m_p->AddRef();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other.m_p) {}
    RefPtr(RefPtr&& other) noexcept : m_p(other.Detach()) {}
    template <typename U>
    requires std::convertible_to<U*, T*> RefPtr(RefPtr<U> other) : m_p(other.Detach()) {}
    ~RefPtr() {
        if (T* p = Detach()) {
            p->Release();
        }
    }

    /// References the new object before it releases the old one, and is already changed when that release runs.
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(m_p, other.m_p);
        return *this;
    }

    /// Takes over a reference that the caller owns.
    static RefPtr Adopt(T* p) {
        RefPtr result;
        result.m_p = p;
        return result;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const RefPtr& other) const { return m_p == other.m_p; }
    bool operator==(const T* p) const { return m_p == p; }

    void Reset() { *this = RefPtr(); }

    /// Gives the reference to the caller, typically for an out-pointer.
    [[nodiscard]] T* Detach() { return std::exchange(m_p, nullptr); }

    /// Empties the pointer and gives its address, for a call that hands out one reference.
    T** Receive() {
        Reset();
        return &m_p;
    }

private:
    T* m_p = nullptr;
};

/// A new object with its first reference; null without memory.
template <typename T, typename... Args>
RefPtr<T> MakeRef(Args&&... args) {
    return RefPtr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

/// The object's interface I; null when it does not offer it or is null itself.
template <typename I, typename T>
RefPtr<I> Query(T* pObject) {
    void* pInterface = nullptr;
    if (pObject) {
        pObject->QueryInterface(KroInterfaceId(KroInterfaceTag<I>{}), &pInterface);
    }
    return RefPtr<I>::Adopt(static_cast<I*>(pInterface));
}

template <typename I, typename T>
RefPtr<I> Query(const RefPtr<T>& pObject) {
    return Query<I>(pObject.Get());
}

}  // namespace kro
