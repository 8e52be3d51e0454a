/*
 * Runs the events and timers of one thread. Other threads add work under m_mutex and wake Run,
 * which picks the next event or tick and releases the mutex while client code runs. An event given
 * to a loop is destroyed once, whether it runs, is refused or is left over at Stop. Open and Stop
 * keep the process-wide list of loops, which owns a share of each one in it.
 */
#include "backends/util/YqEventLoop.h"

#include <algorithm>

#include "platform/util/YqNeverDestroyed.h"

using namespace kro;

namespace {

// Set only while Run is executing on this thread.
thread_local CYqEventLoop* t_pCurrentLoop = nullptr;

struct OpenLoops {
    CYqMutexThread mutex;
    std::vector<std::shared_ptr<CYqEventLoop>> loops;
};

OpenLoops& TheOpenLoops() {
    static CYqNeverDestroyed<OpenLoops> s_loops;
    return *s_loops;
}

/// Destroys an event that has not been queued, also when queueing runs out of memory.
struct UnqueuedEvent {
    // Null once somebody else has taken over the event.
    IYqEvent* pEvent;
    ~UnqueuedEvent() {
        if (pEvent) {
            pEvent->OnDestorySelf();
        }
    }
};

}  // namespace

std::shared_ptr<CYqEventLoop> CYqEventLoop::Current() {
    return t_pCurrentLoop ? t_pCurrentLoop->shared_from_this() : nullptr;
}

// Returns a copy, so callers can send events to the loops without blocking Open and Stop.
std::vector<std::shared_ptr<CYqEventLoop>> CYqEventLoop::All() {
    const std::lock_guard lock(TheOpenLoops().mutex);
    return TheOpenLoops().loops;
}

bool CYqEventLoop::IsCurrent() const {
    return t_pCurrentLoop == this;
}

void CYqEventLoop::Open() {
    const std::lock_guard lock(TheOpenLoops().mutex);
    TheOpenLoops().loops.push_back(shared_from_this());
}

void CYqEventLoop::Run() {
    t_pCurrentLoop = this;
    Lock lock(m_mutex);
    while (!m_bStopped) {
        const auto itTimer = std::ranges::min_element(m_timers, {}, &Timer::iDeadline);
        // A waiting event lets only those ticks go first that were due when it was posted. With an
        // event posted at 500, a timer due at 400 fires before it and one due at 600 after it.
        const int64_t iHorizon = m_events.empty() ? tick_policy::now() : m_events.front().iPostedAt;
        if (itTimer != m_timers.end() && itTimer->iDeadline <= iHorizon) {
            Fire(lock, itTimer);
        } else if (!m_events.empty()) {
            RunFirstEvent(lock);
        } else if (itTimer != m_timers.end()) {
            // The queue is empty here, so the horizon is the present time. Waking early does no
            // harm, as the loop then looks at everything again.
            m_work.wait_for(lock, std::chrono::microseconds(itTimer->iDeadline - iHorizon));
        } else {
            m_work.wait(lock);
        }
    }
    // Enqueue refuses events once m_bStopped is set, so nothing can be added after this. Finishing
    // the rest wakes senders that would otherwise wait for ever.
    const std::deque<Event> undelivered = std::exchange(m_events, {});
    lock.unlock();
    for (const Event& event : undelivered) {
        Finish(event, KRO_E_NOTREADY);
    }
    t_pCurrentLoop = nullptr;
}

// Does not wait for Run to return; a callback in progress is completed first. The two locks are
// taken one after the other, never together.
void CYqEventLoop::Stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_bStopped = true;
        m_work.notify_one();
    }
    const std::lock_guard lock(TheOpenLoops().mutex);
    std::erase(TheOpenLoops().loops, shared_from_this());
}

KroResult CYqEventLoop::PostEvent(IYqEvent* pEvent, uint32_t uPriority) {
    return Enqueue({pEvent, uPriority, tick_policy::now(), nullptr});
}

KroResult CYqEventLoop::SendEvent(IYqEvent* pEvent) {
    UnqueuedEvent unqueued{pEvent};
    const auto pSelf = shared_from_this();  // The event may destroy the thread.
    const auto pResult = std::make_shared<Result>();
    const KroResult queued =
        Enqueue({std::exchange(unqueued.pEvent, nullptr), kYqNormalPriority, tick_policy::now(), pResult});
    if (KroFailed(queued)) {
        return queued;
    }
    // Waiting here would block the very thread that has to run the event. So the queue is run from
    // the front until this event has left it, which runs earlier events too, but no timers.
    if (IsCurrent()) {
        Lock lock(m_mutex);
        while (std::ranges::count(m_events, pResult, &Event::pResult) != 0) {
            RunFirstEvent(lock);
        }
    }
    std::unique_lock lock(pResult->mutex);
    // The result is shared with the queued event, so Finish can still unlock its mutex after this
    // call has returned.
    pResult->set.wait(lock, [&] { return pResult->value.has_value(); });
    return *pResult->value;
}

KroResult CYqEventLoop::AddTimer(const CYqTimerWrapperID* pId, CYqTimerWrapperIDSink* pSink, int64_t iInterval,
                                 uint32_t uCount) {
    const std::lock_guard lock(m_mutex);
    if (m_bStopped) {
        return KRO_E_NOTREADY;
    }
    // An id has one timer at most; adding it again replaces the old one. A count of 0 repeats
    // until cancelled.
    std::erase_if(m_timers, [&](const Timer& timer) { return timer.pId == pId; });
    m_timers.push_back({pId, pSink, iInterval, tick_policy::now() + iInterval, uCount});
    m_work.notify_one();
    return KRO_S_OK;
}

void CYqEventLoop::CancelTimer(const CYqTimerWrapperID* pId) {
    Lock lock(m_mutex);
    const auto remove = [&] { std::erase_if(m_timers, [&](const Timer& timer) { return timer.pId == pId; }); };
    remove();
    // Another thread waits for a tick in progress, so the sink is not in use after the return. The
    // loop's own thread would wait for itself, so it does not wait.
    while (m_pFiring == pId && !IsCurrent()) {
        m_tickEnded.wait(lock);
        remove();  // The tick may have scheduled the timer again.
    }
}

void CYqEventLoop::Finish(const Event& event, KroResult result) {
    // The event is destroyed before the sender wakes, so the sender can rely on its being gone.
    event.pEvent->OnDestorySelf();
    if (event.pResult) {
        const std::lock_guard lock(event.pResult->mutex);
        event.pResult->value = result;
        event.pResult->set.notify_all();
    }
}

KroResult CYqEventLoop::Enqueue(Event event) {
    if (!event.pEvent) {
        return KRO_E_INVALIDARG;
    }
    UnqueuedEvent unqueued{event.pEvent};  // Destroyed after the lock is released.
    Lock lock(m_mutex);
    if (m_bStopped) {
        return KRO_E_NOTREADY;
    }
    auto it = m_events.end();
    // Posted events pass those of lower priority and stay behind equals: 3 added to 5, 5, 1 gives
    // 5, 5, 3, 1. A sent event goes to the end, behind everything already queued.
    while (!event.pResult && it != m_events.begin() && std::prev(it)->uPriority < event.uPriority) {
        --it;
    }
    m_events.insert(it, std::move(event));
    // Only now does the queue own the event; if insert throws, the guard still destroys it.
    unqueued.pEvent = nullptr;
    m_work.notify_one();
    return KRO_S_OK;
}

// Needs the lock held and a non-empty queue. The event is taken out before unlocking, since the
// callback may change the queue.
void CYqEventLoop::RunFirstEvent(Lock& lock) {
    const Event event = std::move(m_events.front());
    m_events.pop_front();
    lock.unlock();
    Finish(event, event.pEvent->OnEventFire());
    lock.lock();
}

void CYqEventLoop::Fire(Lock& lock, std::vector<Timer>::iterator itTimer) {
    // What is needed later is copied now, because the iterator may be invalid once the timer is
    // erased or the lock released.
    CYqTimerWrapperIDSink* pSink = itTimer->pSink;
    m_pFiring = itTimer->pId;
    // Counts from the old deadline, not from now, so ticks do not drift and late ones are made up.
    // With an interval of 100 and a first deadline of 100, a loop that resumes at 350 ticks three
    // times in a row.
    itTimer->iDeadline += itTimer->iInterval;
    if (itTimer->uRemaining != 0 && --itTimer->uRemaining == 0) {
        m_timers.erase(itTimer);
    }
    lock.unlock();
    pSink->OnTimer();
    lock.lock();
    m_pFiring = nullptr;
    m_tickEnded.notify_all();
}
