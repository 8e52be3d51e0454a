#include "Crew.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Dice.h"
#include "platform/util/YqGuarded.h"

namespace kro::test {
namespace {

constexpr std::chrono::seconds kPatience{30};
constexpr auto kRelaxed = std::memory_order_relaxed;

thread_local Watchdog* t_pWatchdog = nullptr;
CYqGuarded<std::list<Watchdog*>> g_watchdogs;

}  // namespace

void Announce(const char* pSubject, const char* pAction) {
    t_pWatchdog->m_pSubject.store(pSubject, kRelaxed);
    t_pWatchdog->m_pAction.store(pAction, kRelaxed);
    t_pWatchdog->m_uAnnouncements.fetch_add(1, kRelaxed);
}

Watchdog::Watchdog(const char* pThreadName) : m_pThreadName(pThreadName), m_thread([this] { Watch(); }) {
    t_pWatchdog = this;
    g_watchdogs.Lock()->push_back(this);
}

Watchdog::~Watchdog() {
    g_watchdogs.Lock()->remove(this);
    {
        const std::lock_guard lock(m_mutex);
        m_bDone = true;
    }
    m_done.notify_one();
    m_thread.join();
}

void Watchdog::Watch() {
    std::unique_lock lock(m_mutex);
    uint64_t uSeen = 0;
    bool bReported = false;
    while (!m_done.wait_for(lock, kPatience, [this] { return m_bDone; })) {
        const uint64_t uNow = m_uAnnouncements.load(kRelaxed);
        const bool bStuck = std::exchange(uSeen, uNow) == uNow;
        if (bStuck) {
            std::fprintf(stderr, "Deadlock: the thread \"%s\" is stuck.\n", m_pThreadName);
            ReportAll();
            if (bReported) {
                std::abort();
            }
        }
        bReported = bStuck;
    }
}

void Watchdog::ReportAll() {
    const auto watchdogs = g_watchdogs.Lock();
    for (const Watchdog* p : *watchdogs) {
        std::fprintf(stderr, "  %-10s in %s: %s\n", p->m_pThreadName, p->m_pSubject.load(kRelaxed),
                     p->m_pAction.load(kRelaxed));
    }
}

Crew::~Crew() {
    Announce("crew", "join");
    m_bDismissed.store(true, kRelaxed);
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void Crew::Hire(const char* pName, std::chrono::microseconds longestRest, std::function<void()> step) {
    m_threads.emplace_back([=, this, uNumber = static_cast<uint32_t>(m_threads.size() + 1)] {
        const Watchdog watchdog(pName);
        SeedDice(m_uSeed, uNumber);
        while (!m_bDismissed.load(kRelaxed)) {
            step();
            Announce(pName, "rest");
            std::this_thread::sleep_for(longestRest * Below(100) / 100);
        }
    });
}

}  // namespace kro::test
