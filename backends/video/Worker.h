#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "platform/util/YqMutex.h"
#include "platform/util/YqTimer.h"

namespace tolan {

/// The thread of one object, started when it is first needed, with one alarm on the utility library's clock.
///
/// Any thread may call it; m_mutex guards its members and is not held while a task runs. Tasks hold no reference on the
/// owner, whose last release ends in Retire instead of `delete`.
class CWorker final : private CYqTimerWrapperIDSink {
public:
    /// The name must be a literal.
    explicit CWorker(const char* pName, std::function<void()> onAlarm = {})
        : m_pName(pName), m_onAlarm(std::move(onAlarm)) {}

    template <typename F>
    void Post(F task) {
        const std::lock_guard lock(m_mutex);
        if (AYqThread* pThread = ThreadLocked()) {
            PostInvokeEvent(pThread, std::move(task));
        }
    }

    /// Runs the task on the thread and gives its answer. The caller must hold a reference on the owner.
    bool Send(const std::function<bool()>& task);

    /// Sets the alarm to that time of YqNowMs, unless it is set to an earlier one.
    void WakeAt(int64_t iTimeMs);

    /// Deletes the owner once no task runs: now, or after the running task when called from inside it.
    template <typename Owner>
    void Retire(Owner* pOwner) {
        if (IsCurrent()) {
            Post([this, pOwner] {
                Finish();
                delete pOwner;
            });
        } else {
            Finish();
            delete pOwner;
        }
    }

private:
    AYqThread* ThreadLocked();
    bool IsCurrent();
    void Finish();
    void OnTimer() override;

    const char* const m_pName;
    const std::function<void()> m_onAlarm;
    CYqMutexThread m_mutex;
    bool m_bFinished = false;
    std::optional<int64_t> m_alarmMs;
    YqTaskThread m_pThread;
    CYqTimerWrapperID m_timer;
};

}  // namespace tolan
