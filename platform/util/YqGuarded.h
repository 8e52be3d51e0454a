#pragma once

#include <mutex>
#include <utility>

#include "platform/util/YqMutex.h"

/// A value with a leaf lock of its own, for what threads share and is too large to be atomic: a record, a list, a
/// RefPtr. Call nothing that may lock while you hold it.
template <typename T>
class CYqGuarded {
public:
    /// The value, locked for as long as this lives.
    template <typename Value>
    class Access {
    public:
        Access(CYqMutexThread& mutex, Value& value) : m_lock(mutex), m_value(value) {}
        Value* operator->() const { return &m_value; }
        Value& operator*() const { return m_value; }

    private:
        std::lock_guard<CYqMutexThread> m_lock;
        Value& m_value;
    };

    CYqGuarded() = default;
    explicit CYqGuarded(T value) : m_value(std::move(value)) {}

    Access<T> Lock() { return {m_mutex, m_value}; }
    Access<const T> Lock() const { return {m_mutex, m_value}; }

    T Load() const { return *Lock(); }
    /// Answers the old value, which is therefore destroyed outside the lock.
    T Exchange(T value) { return std::exchange(*Lock(), std::move(value)); }
    void Store(T value) { Exchange(std::move(value)); }

private:
    mutable CYqMutexThread m_mutex;
    T m_value{};
};
