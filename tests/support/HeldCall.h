#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "backends/util/YqControl.h"
#include "support/Wait.h"

namespace kro::test {

/// Holds the first call that comes on the named thread of the library until the test lets it go, and sees whether two
/// calls were ever in flight at once. A callback enters at its beginning and leaves at its end.
class HeldCall {
public:
    explicit HeldCall(std::string thread) : m_thread(std::move(thread)) {}

    void Enter() {
        if (m_uInFlight.fetch_add(1) != 0) {
            m_bOverlapped = true;
        }
        std::unique_lock lock(m_mutex);
        if (yqControl::CurrentThreadName() == m_thread && !std::exchange(m_bHeld, true)) {
            m_changed.notify_all();
            EXPECT_TRUE(m_changed.wait_for(lock, kWaitLimit, [&] { return m_bLetGo; })) << "held for good";
        }
    }
    void Leave() { --m_uInFlight; }

    /// False when no call has been held by the time limit.
    [[nodiscard]] bool Holds() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kWaitLimit, [&] { return m_bHeld; });
    }
    /// The held call goes on, and a call that comes later is not held.
    void LetGo() {
        const std::lock_guard lock(m_mutex);
        m_bLetGo = true;
        m_changed.notify_all();
    }
    bool Overlapped() const { return m_bOverlapped; }

private:
    const std::string m_thread;
    std::atomic<uint32_t> m_uInFlight = 0;
    std::atomic<bool> m_bOverlapped = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bHeld = false;
    bool m_bLetGo = false;
};

}  // namespace kro::test
