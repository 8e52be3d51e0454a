#pragma once

#include <memory>

#include "platform/util/YqClock.h"
#include "platform/util/YqMutex.h"
#include "platform/util/YqThread.h"

class CYqEventLoop;

class CYqTimerWrapperIDSink {
public:
    virtual void OnTimer() = 0;
    virtual ~CYqTimerWrapperIDSink() = default;
};

/// A fixed-rate timer on absolute deadlines: late ticks are made up for. Ticks allocate nothing. Scheduling again
/// replaces the earlier schedule; a count of 0 repeats until Cancel. Every method works from any thread.
class KRO_PLATFORM_API CYqTimerWrapperID {
public:
    CYqTimerWrapperID() = default;
    /// Cancels.
    ~CYqTimerWrapperID();

    /// Fires on the calling thread, which must be an AYqThread.
    kro::KroResult Schedule(CYqTimerWrapperIDSink* pSink, CYqTimeValue interval, uint32_t uCount = 0);
    /// Fires on the given thread; fails when that is null or has stopped.
    kro::KroResult ScheduleInThread(AYqThread* pThread, CYqTimerWrapperIDSink* pSink, CYqTimeValue interval,
                                    uint32_t uCount = 0);
    /// No tick begins afterwards. Waits for a running one, except on the timer's own thread. Always succeeds.
    kro::KroResult Cancel();

private:
    kro::KroResult ScheduleOn(const std::shared_ptr<CYqEventLoop>& pLoop, CYqTimerWrapperIDSink* pSink,
                              CYqTimeValue interval, uint32_t uCount);

    CYqMutexThread m_mutex;  ///< Guards m_pLoop.
    std::shared_ptr<CYqEventLoop> m_pLoop;
};
