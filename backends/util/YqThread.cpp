/*
 * Runs threads that each carry an event loop, and the timers that hang on those loops. Thread 0 is
 * shared and counted by its users: YqUtilInit starts it, GetThread gives it out, and the last
 * YqUtilCleanup stops it. Other threads belong to one caller or are shared by name with a count of
 * holders. Posts, sends and stops go through the thread object to the loop it has at that moment,
 * while a timer remembers its loop so that it can be cancelled there.
 */
#include "platform/util/YqThread.h"

#include <map>
#include <system_error>
#include <thread>

#include "backends/util/YqControl.h"
#include "backends/util/YqEventLoop.h"
#include "backends/util/YqNative.h"
#include "platform/util/YqMutex.h"
#include "platform/util/YqNeverDestroyed.h"

using namespace kro;

namespace {

/// Any thread may call it; m_mutex guards both members. Thread 0 is started again after a Stop, with a new loop, so
/// the thread itself is the queue that callers keep a pointer to.
class CYqThread final : public AYqThread, public IYqEventQueue {
public:
    explicit CYqThread(const char* pName) : m_pLoop(std::make_shared<CYqEventLoop>(pName)) {}

    // The loop from the constructor only supplies the name here: every start runs a fresh one.
    KroResult Start() {
        const std::lock_guard lock(m_mutex);
        m_pLoop = std::make_shared<CYqEventLoop>(m_pLoop->Name());
        try {
            // The thread holds its own reference to the loop, so a later Start that replaces
            // m_pLoop, or the deletion of this object, does not pull the loop from under Run.
            m_thread = std::thread([pLoop = m_pLoop] {
                YqNameThisThread(pLoop->Name());
                pLoop->Run();
            });
            m_pLoop->Open();
        } catch (const std::exception&) {  // No thread, or no memory to list it.
            // Open may have thrown with the thread already running. It must be stopped and joined,
            // since assigning over a joinable std::thread ends the process.
            m_pLoop->Stop();
            if (m_thread.joinable()) {
                m_thread.join();
            }
            return KRO_E_FAIL;
        }
        return KRO_S_OK;
    }

    // Hands out a reference, not a bare pointer, so the loop outlives a Start that replaces it
    // meanwhile, and m_mutex is not held while the loop works.
    std::shared_ptr<CYqEventLoop> Loop() const {
        const std::lock_guard lock(m_mutex);
        return m_pLoop;
    }

    KroResult PostEvent(IYqEvent* pEvent, uint32_t uPriority) override { return Loop()->PostEvent(pEvent, uPriority); }
    KroResult SendEvent(IYqEvent* pEvent) override { return Loop()->SendEvent(pEvent); }

    IYqEventQueue* GetEventQueue() override { return this; }
    bool IsCurrent() const override { return Loop()->IsCurrent(); }
    void Stop() override { Loop()->Stop(); }

    // Takes the thread out under the lock but waits without it, because an event still running
    // there may need m_mutex through Loop(). A second Join finds an empty thread and does nothing.
    void Join() override {
        std::unique_lock lock(m_mutex);
        std::thread thread = std::move(m_thread);
        lock.unlock();
        // A thread cannot join itself, so it is let go instead; it still holds its loop.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else if (thread.joinable()) {
            thread.join();
        }
    }

    // The object must have come from new, as in CreateUserTaskThread, and may not be used
    // afterwards.
    void Destory() override {
        Stop();
        Join();
        delete this;
    }

private:
    mutable CYqMutexThread m_mutex;
    std::shared_ptr<CYqEventLoop> m_pLoop;
    std::thread m_thread;
};

struct ThreadZero {
    CYqMutexThreadRecursive mutex;  ///< Serialises starting and stopping.
    // Atomic because GetThread reads it without the mutex.
    std::atomic<uint32_t> uUsers{0};
    CYqThread thread{"thread-0"};
};

ThreadZero& TheThreadZero() {
    static CYqNeverDestroyed<ThreadZero> s_zero;
    return *s_zero;
}

class CYqThreadSingletonFactory final : public AYqThreadSingletonFactory {
public:
    KroResult GetSingletonThread(const char* pName, AYqThread*& pThread) override {
        YQ_PROBE("GetSingletonThread", pName);
        const std::lock_guard lock(m_mutex);
        // Adds an empty entry for a new name. If no thread can be made, the entry stays without
        // holders and the next request tries again.
        Shared& shared = m_threads[pName];
        if (!shared.pThread) {
            shared.pThread = MakeTaskThread(pName);
        }
        if (!shared.pThread) {
            return KRO_E_FAIL;
        }
        ++shared.uHolders;
        pThread = shared.pThread.get();
        return KRO_S_OK;
    }

    // Name and pointer must both match, or the count stays as it is. After two requests for one
    // name uHolders is 2; the first release leaves 1, the second removes the entry.
    KroResult ResleseSingletonThread(const char* pName, AYqThread* pThread) override {
        YqTaskThread pLast;  // Joined after the lock is released.
        const std::lock_guard lock(m_mutex);
        const auto it = m_threads.find(pName);
        if (!pThread || it == m_threads.end() || it->second.pThread.get() != pThread) {
            return KRO_E_NOTFOUND;
        }
        if (--it->second.uHolders == 0) {
            pLast = std::move(it->second.pThread);
            m_threads.erase(it);
        }
        return KRO_S_OK;
    }

private:
    struct Shared {
        YqTaskThread pThread;
        uint32_t uHolders = 0;
    };

    CYqMutexThread m_mutex;
    std::map<std::string, Shared> m_threads;
};

// The text is built only when errors are traced, but the failure is counted either way.
void ReportMissing(uint32_t uLine, const char* pExpression) {
    if (YqTraceEnabled(KroTraceLevel_Error)) {
        CYqTextFormator line;
        line << "YqThread.h:" << uLine << " Assert failed: " << pExpression;
        util_adapter_trace(KroTraceLevel_Error, "Yq", line.Text());
    }
    yq_assertion_report();
}

}  // namespace

// Only the first user starts the thread. After a failed start uUsers is still 0, so the next call
// tries again.
KroResult YqUtilInit() {
    YQ_PROBE("YqUtilInit");
    ThreadZero& zero = TheThreadZero();
    const std::lock_guard lock(zero.mutex);
    const KroResult result = zero.uUsers == 0 ? zero.thread.Start() : KRO_S_OK;
    if (KroSucceeded(result)) {
        ++zero.uUsers;
    }
    return result;
}

void YqUtilCleanup() {
    YqJournal("YqUtilCleanup");
    ThreadZero& zero = TheThreadZero();
    const std::lock_guard lock(zero.mutex);
    // A call without users is ignored. The count reaches 0 before the stop, so GetThread already
    // gives null while the loop winds down.
    if (zero.uUsers != 0 && --zero.uUsers == 0) {
        zero.thread.Stop();
        zero.thread.Join();
    }
}

AYqThread* GetThread(int32_t iNumber) {
    ThreadZero& zero = TheThreadZero();
    return iNumber == 0 && zero.uUsers != 0 ? &zero.thread : nullptr;
}

// On success the caller owns the thread and ends it with Destory; on failure *ppThread is left
// alone.
KroResult CreateUserTaskThread(const char* pName, AYqThread** ppThread) {
    YQ_PROBE("CreateUserTaskThread", pName);
    if (!pName || !ppThread) {
        return KRO_E_INVALIDARG;
    }
    auto pThread = std::make_unique<CYqThread>(pName);
    const KroResult result = pThread->Start();
    if (KroSucceeded(result)) {
        *ppThread = pThread.release();
    }
    return result;
}

AYqThreadSingletonFactory* AYqThreadSingletonFactory::Instance() {
    static CYqNeverDestroyed<CYqThreadSingletonFactory> s_factory;
    return &*s_factory;
}

IYqEventQueue* YqCheckedEventQueue(AYqThread* pThread) {
    IYqEventQueue* pQueue = pThread ? pThread->GetEventQueue() : nullptr;
    if (!pThread) {
        ReportMissing(174, "pThread != NULL");
    } else if (!pQueue) {
        ReportMissing(176, "pEventQueue != NULL");
    }
    return pQueue;
}

CYqTimerWrapperID::~CYqTimerWrapperID() {
    Cancel();
}

KroResult CYqTimerWrapperID::Schedule(CYqTimerWrapperIDSink* pSink, CYqTimeValue interval, uint32_t uCount) {
    return ScheduleOn(CYqEventLoop::Current(), pSink, interval, uCount);
}

KroResult CYqTimerWrapperID::ScheduleInThread(AYqThread* pThread, CYqTimerWrapperIDSink* pSink, CYqTimeValue interval,
                                              uint32_t uCount) {
    // The cast holds only for threads made as CYqThread.
    return ScheduleOn(pThread ? static_cast<CYqThread*>(pThread)->Loop() : nullptr, pSink, interval, uCount);
}

KroResult CYqTimerWrapperID::Cancel() {
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<CYqEventLoop> pLoop = m_pLoop;
    lock.unlock();
    if (pLoop) {
        pLoop->CancelTimer(this);
    }
    return KRO_S_OK;
}

KroResult CYqTimerWrapperID::ScheduleOn(const std::shared_ptr<CYqEventLoop>& pLoop, CYqTimerWrapperIDSink* pSink,
                                        CYqTimeValue interval, uint32_t uCount) {
    YQ_PROBE("CYqTimerWrapperID::Schedule", interval.Microseconds(), uCount);
    // A zero interval needs a count: 0 with uCount 3 is accepted, 0 with uCount 0 is not.
    if (!pSink || interval.Microseconds() < 0 || (interval.Microseconds() == 0 && uCount == 0)) {
        return KRO_E_INVALIDARG;
    }
    if (!pLoop) {
        return KRO_E_NOTREADY;
    }
    std::unique_lock lock(m_mutex);
    // A timer that moves to another loop is cancelled on the earlier one, so that it does not run
    // on both. The loops are called without m_mutex.
    const std::shared_ptr<CYqEventLoop> pEarlier = std::exchange(m_pLoop, pLoop);
    lock.unlock();
    if (pEarlier && pEarlier != pLoop) {
        pEarlier->CancelTimer(this);
    }
    return pLoop->AddTimer(this, pSink, interval.Microseconds(), uCount);
}

std::string yqControl::CurrentThreadName() {
    const auto pLoop = CYqEventLoop::Current();
    return pLoop ? pLoop->Name() : std::string();
}

size_t yqControl::RunningThreads() {
    return CYqEventLoop::All().size();
}
