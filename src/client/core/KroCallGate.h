#pragma once

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/util/YqMutex.h"

namespace kro {

/// Lets calls from any thread pass while it is open. m_mutex guards the members and is not held during a call.
class CKroCallGate {
public:
    void Open() {
        const std::lock_guard lock(m_mutex);
        m_bOpen = true;
    }

    /// Returns when the calls that other threads have passed are over.
    void Close() {
        std::unique_lock lock(m_mutex);
        m_bOpen = false;
        m_callEnded.wait(lock, [this] { return m_bOpen || !HasOtherCallers(); });
    }

    /// Whether a call is passing on another thread.
    bool IsBusyElsewhere() const {
        const std::lock_guard lock(m_mutex);
        return HasOtherCallers();
    }

    /// Waits for a moment at which none is; the gate stays as it is.
    void WaitForOthers() {
        std::unique_lock lock(m_mutex);
        m_callEnded.wait(lock, [this] { return !HasOtherCallers(); });
    }

    bool IsOpen() const {
        const std::lock_guard lock(m_mutex);
        return m_bOpen;
    }

    /// False, without the call, when the gate is closed.
    template <typename F>
    bool Pass(F call) {
        std::unique_lock lock(m_mutex);
        if (!m_bOpen) {
            return false;
        }
        m_callers.push_back(std::this_thread::get_id());
        lock.unlock();
        call();
        lock.lock();
        m_callers.erase(std::ranges::find(m_callers, std::this_thread::get_id()));
        m_callEnded.notify_all();
        return true;
    }

private:
    bool HasOtherCallers() const {
        return std::ranges::count(m_callers, std::this_thread::get_id()) != std::ssize(m_callers);
    }

    mutable CYqMutexThread m_mutex;
    CYqConditionVariable m_callEnded;
    std::vector<std::thread::id> m_callers;
    bool m_bOpen = false;
};

}  // namespace kro
