#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/util/YqMutex.h"
#include "platform/util/YqTimer.h"

/// The events and timers of one thread, which run in the order of their times.
///
/// Any thread may call it. m_mutex guards everything and is never held while an event or a tick runs. The thread and
/// every timer on it share ownership, so the loop outlives an AYqThread that is destroyed from inside an event.
class CYqEventLoop final : public IYqEventQueue, public std::enable_shared_from_this<CYqEventLoop> {
public:
    explicit CYqEventLoop(std::string name) : m_name(std::move(name)) {}

    /// The calling thread's loop, or null.
    static std::shared_ptr<CYqEventLoop> Current();
    /// The loops between Open and Stop.
    static std::vector<std::shared_ptr<CYqEventLoop>> All();

    const std::string& Name() const { return m_name; }
    bool IsCurrent() const;

    /// Lists the loop in All.
    void Open();
    /// The thread's body; returns after Stop.
    void Run();
    void Stop();

    kro::KroResult PostEvent(IYqEvent* pEvent, uint32_t uPriority) override;
    kro::KroResult SendEvent(IYqEvent* pEvent) override;

    kro::KroResult AddTimer(const CYqTimerWrapperID* pId, CYqTimerWrapperIDSink* pSink, int64_t iInterval,
                            uint32_t uCount);
    void CancelTimer(const CYqTimerWrapperID* pId);

private:
    /// What a sender waits for: a promise of the standard library would leave its lock behind on Windows.
    struct Result {
        CYqMutexThread mutex;
        CYqConditionVariable set;
        std::optional<kro::KroResult> value;
    };

    struct Event {
        IYqEvent* pEvent;
        uint32_t uPriority;
        int64_t iPostedAt;
        std::shared_ptr<Result> pResult;  ///< Set when a sender waits.
    };

    struct Timer {
        const CYqTimerWrapperID* pId;
        CYqTimerWrapperIDSink* pSink;
        int64_t iInterval;
        int64_t iDeadline;
        uint32_t uRemaining;  ///< 0 without end.
    };

    using Lock = std::unique_lock<CYqMutexThread>;

    static void Finish(const Event& event, kro::KroResult result);
    kro::KroResult Enqueue(Event event);
    void RunFirstEvent(Lock& lock);
    void Fire(Lock& lock, std::vector<Timer>::iterator itTimer);

    const std::string m_name;
    CYqMutexThread m_mutex;
    CYqConditionVariable m_work;
    CYqConditionVariable m_tickEnded;
    std::deque<Event> m_events;
    std::vector<Timer> m_timers;
    const CYqTimerWrapperID* m_pFiring = nullptr;
    bool m_bStopped = false;
};
