// The locks on Windows: the system's slim lock and condition variable, which allocate nothing and so leave nothing
// behind. Elsewhere the header's inline forms serve.
#include "platform/util/YqMutex.h"

#if defined(_WIN32)

#include <windows.h>

namespace {

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

PSRWLOCK Native(void*& pLock) {
    return reinterpret_cast<PSRWLOCK>(&pLock);
}

PCONDITION_VARIABLE NativeCondition(void*& pCondition) {
    return reinterpret_cast<PCONDITION_VARIABLE>(&pCondition);
}

}  // namespace

void CYqMutexThread::lock() noexcept {
    AcquireSRWLockExclusive(Native(m_pLock));
}

bool CYqMutexThread::try_lock() noexcept {
    return TryAcquireSRWLockExclusive(Native(m_pLock)) != 0;
}

void CYqMutexThread::unlock() noexcept {
    ReleaseSRWLockExclusive(Native(m_pLock));
}

void CYqMutexThreadRecursive::lock() noexcept {
    const uint32_t uSelf = GetCurrentThreadId();
    // Only this thread stores its own id, so a stale value is never it.
    if (m_uOwner.load(std::memory_order_relaxed) != uSelf) {
        m_mutex.lock();
        m_uOwner.store(uSelf, std::memory_order_relaxed);
    }
    ++m_uDepth;
}

bool CYqMutexThreadRecursive::try_lock() noexcept {
    const uint32_t uSelf = GetCurrentThreadId();
    if (m_uOwner.load(std::memory_order_relaxed) != uSelf) {
        if (!m_mutex.try_lock()) {
            return false;
        }
        m_uOwner.store(uSelf, std::memory_order_relaxed);
    }
    ++m_uDepth;
    return true;
}

void CYqMutexThreadRecursive::unlock() noexcept {
    if (--m_uDepth == 0) {
        m_uOwner.store(0, std::memory_order_relaxed);
        m_mutex.unlock();
    }
}

void CYqConditionVariable::notify_one() noexcept {
    WakeConditionVariable(NativeCondition(m_pCondition));
}

void CYqConditionVariable::notify_all() noexcept {
    WakeAllConditionVariable(NativeCondition(m_pCondition));
}

void CYqConditionVariable::wait(Lock& lock) {
    WaitMilliseconds(lock, INFINITE);
}

bool CYqConditionVariable::WaitMilliseconds(Lock& lock, uint32_t uMilliseconds) {
    return SleepConditionVariableSRW(NativeCondition(m_pCondition), Native(lock.mutex()->m_pLock), uMilliseconds, 0) !=
           0;
}

#endif
