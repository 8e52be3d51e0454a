#include "backends/video/Worker.h"

#include <algorithm>

namespace tolan {

bool CWorker::Send(const std::function<bool()>& task) {
    std::unique_lock lock(m_mutex);
    AYqThread* pThread = ThreadLocked();
    lock.unlock();
    bool bAnswer = false;
    SendInvokeEvent(pThread, [&] { bAnswer = task(); });
    return bAnswer;
}

void CWorker::WakeAt(int64_t iTimeMs) {
    const std::lock_guard lock(m_mutex);
    if (m_alarmMs && *m_alarmMs <= iTimeMs) {
        return;
    }
    if (AYqThread* pThread = ThreadLocked()) {
        m_alarmMs = iTimeMs;
        const int64_t iMicroseconds = std::max<int64_t>(0, iTimeMs * 1000 - tick_policy::now());
        m_timer.ScheduleInThread(pThread, this, CYqTimeValue(0, iMicroseconds), 1);
    }
}

AYqThread* CWorker::ThreadLocked() {
    if (!m_pThread && !m_bFinished) {
        m_pThread = MakeTaskThread(m_pName);
    }
    return m_pThread.get();
}

bool CWorker::IsCurrent() {
    const std::lock_guard lock(m_mutex);
    return m_pThread && m_pThread->IsCurrent();
}

void CWorker::Finish() {
    YqTaskThread pThread;  // Joined after the lock, which the running task may want.
    const std::lock_guard lock(m_mutex);
    m_bFinished = true;
    pThread = std::move(m_pThread);
}

void CWorker::OnTimer() {
    {
        const std::lock_guard lock(m_mutex);
        m_alarmMs.reset();
    }
    m_onAlarm();
}

}  // namespace tolan
