#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/PlatformExport.h"

#if defined(_WIN32)
#include <algorithm>
#include <atomic>
#endif

class CYqConditionVariable;

/// The lock of the project; std::lock_guard and std::unique_lock take it. Destroyed, it leaves nothing behind.
///
/// Elsewhere a standard mutex, inline. On Windows a slim lock of the system, which allocates nothing: the standard
/// mutex of MinGW's thread library allocates on first use and does not free on destruction.
class CYqMutexThread {
public:
    constexpr CYqMutexThread() noexcept = default;
    CYqMutexThread(const CYqMutexThread&) = delete;
    CYqMutexThread& operator=(const CYqMutexThread&) = delete;

#if defined(_WIN32)
    KRO_PLATFORM_API void lock() noexcept;
    KRO_PLATFORM_API bool try_lock() noexcept;
    KRO_PLATFORM_API void unlock() noexcept;

private:
    friend class CYqConditionVariable;
    void* m_pLock = nullptr;  ///< The system's lock, which is one pointer, all zero when free.
#else
    void lock() {
        m_mutex.lock();
    }
    bool try_lock() {
        return m_mutex.try_lock();
    }
    void unlock() {
        m_mutex.unlock();
    }

private:
    friend class CYqConditionVariable;
    std::mutex m_mutex;
#endif
};

/// A lock that its holder may take again; it is free once each lock has had its unlock.
class CYqMutexThreadRecursive {
public:
    CYqMutexThreadRecursive() = default;
    CYqMutexThreadRecursive(const CYqMutexThreadRecursive&) = delete;
    CYqMutexThreadRecursive& operator=(const CYqMutexThreadRecursive&) = delete;

#if defined(_WIN32)
    KRO_PLATFORM_API void lock() noexcept;
    KRO_PLATFORM_API bool try_lock() noexcept;
    KRO_PLATFORM_API void unlock() noexcept;

private:
    CYqMutexThread m_mutex;
    std::atomic<uint32_t> m_uOwner{0};  ///< The holder's thread id; 0 is no thread's.
    uint32_t m_uDepth = 0;              ///< Changed by the holder alone.
#else
    void lock() {
        m_mutex.lock();
    }
    bool try_lock() {
        return m_mutex.try_lock();
    }
    void unlock() {
        m_mutex.unlock();
    }

private:
    std::recursive_mutex m_mutex;
#endif
};

/// What std::condition_variable is to std::mutex, for CYqMutexThread. On Windows the system's own, which allocates
/// nothing. Waits may end spuriously, as the standard ones may.
class CYqConditionVariable {
public:
    using Lock = std::unique_lock<CYqMutexThread>;

    CYqConditionVariable() = default;
    CYqConditionVariable(const CYqConditionVariable&) = delete;
    CYqConditionVariable& operator=(const CYqConditionVariable&) = delete;

    template <typename Predicate>
    void wait(Lock& lock, Predicate ready) {
        while (!ready()) {
            wait(lock);
        }
    }

    template <typename Rep, typename Period, typename Predicate>
    bool wait_for(Lock& lock, const std::chrono::duration<Rep, Period>& timeout, Predicate ready) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!ready()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                return ready();
            }
            wait_for(lock, deadline - now);
        }
        return true;
    }

#if defined(_WIN32)
    KRO_PLATFORM_API void notify_one() noexcept;
    KRO_PLATFORM_API void notify_all() noexcept;
    KRO_PLATFORM_API void wait(Lock& lock);

    template <typename Rep, typename Period>
    std::cv_status wait_for(Lock& lock, const std::chrono::duration<Rep, Period>& timeout) {
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
        return WaitMilliseconds(
                   lock, static_cast<uint32_t>(std::clamp<decltype(milliseconds)>(milliseconds, 0, kLongestWait)))
                   ? std::cv_status::no_timeout
                   : std::cv_status::timeout;
    }

private:
    static constexpr uint32_t kLongestWait = 0xFFFFFFFE;  ///< The system reads one more as no limit.

    /// False when the time ran out.
    KRO_PLATFORM_API bool WaitMilliseconds(Lock& lock, uint32_t uMilliseconds);

    void* m_pCondition = nullptr;  ///< The system's, which is one pointer, all zero at first.
#else
    void notify_one() noexcept {
        m_condition.notify_one();
    }
    void notify_all() noexcept {
        m_condition.notify_all();
    }

    void wait(Lock& lock) {
        Inner inner(lock);
        m_condition.wait(inner.lock);
    }

    template <typename Rep, typename Period>
    std::cv_status wait_for(Lock& lock, const std::chrono::duration<Rep, Period>& timeout) {
        Inner inner(lock);
        return m_condition.wait_for(inner.lock, timeout);
    }

private:
    /// The standard lock under the caller's, which stays the owner.
    struct Inner {
        explicit Inner(Lock& outer) : lock(outer.mutex()->m_mutex, std::adopt_lock) {}
        Inner(const Inner&) = delete;
        Inner& operator=(const Inner&) = delete;
        ~Inner() { lock.release(); }
        std::unique_lock<std::mutex> lock;
    };

    std::condition_variable m_condition;
#endif
};
