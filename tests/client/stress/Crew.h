#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace kro::test {

/// Notes what the calling thread is about to do. Both texts must outlive the thread's Watchdog.
void Announce(const char* pSubject, const char* pAction);

/// Watches the thread that creates it. When that announces nothing for a long time, it prints what every watched thread
/// is doing and, after leaving time to attach a debugger, aborts.
class Watchdog {
public:
    explicit Watchdog(const char* pThreadName);
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog();

private:
    friend void Announce(const char* pSubject, const char* pAction);

    void Watch();
    static void ReportAll();

    const char* const m_pThreadName;
    // Relaxed, so that being watched hides no race.
    std::atomic<const char*> m_pSubject{""};
    std::atomic<const char*> m_pAction{""};
    std::atomic<uint64_t> m_uAnnouncements{0};
    std::mutex m_mutex;  ///< Guards m_bDone.
    std::condition_variable m_done;
    bool m_bDone = false;
    std::thread m_thread;
};

/// Watched threads that repeat a step until the crew is destroyed. For the test's thread.
class Crew {
public:
    explicit Crew(uint32_t uSeed) : m_uSeed(uSeed) {}
    ~Crew();

    /// The thread rests up to `longestRest` between steps, which lets media flow in between.
    void Hire(const char* pName, std::chrono::microseconds longestRest, std::function<void()> step);

private:
    const uint32_t m_uSeed;
    std::atomic<bool> m_bDismissed{false};
    std::list<std::thread> m_threads;
};

}  // namespace kro::test
