#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "kro/KroResult.h"
#include "platform/PlatformExport.h"

/// The priority of ordinary events; higher ones run first.
inline constexpr uint32_t kYqNormalPriority = 0x80;

/// Work for another thread.
class IYqEvent {
public:
    virtual kro::KroResult OnEventFire() = 0;
    /// Called exactly once, whether or not the event ran.
    virtual void OnDestorySelf() { delete this; }

protected:
    virtual ~IYqEvent() = default;
};

/// The queue of a thread. Both methods take over the event, also when they fail because the thread has stopped.
class IYqEventQueue {
public:
    /// Never runs the event inline. Events of equal priority run in the order of posting.
    virtual kro::KroResult PostEvent(IYqEvent* pEvent, uint32_t uPriority = kYqNormalPriority) = 0;
    /// Waits for the event and answers its result. Every event posted earlier runs first; called on the thread
    /// itself, it runs those and then the event inline.
    virtual kro::KroResult SendEvent(IYqEvent* pEvent) = 0;

protected:
    ~IYqEventQueue() = default;
};

/// A thread that runs events and timers, and sleeps when there are none.
class AYqThread {
public:
    virtual IYqEventQueue* GetEventQueue() = 0;
    /// True on this very thread.
    virtual bool IsCurrent() const = 0;
    /// Ends the thread after the running event or tick. Waiting events are destroyed without running.
    virtual void Stop() = 0;
    /// Waits for a stopped thread to end; does not wait on the thread itself.
    virtual void Join() = 0;
    /// Stops, joins and frees a task thread. The thread itself may call it.
    virtual void Destory() = 0;

protected:
    ~AYqThread() = default;
};

/// The highest thread priority; 0 is normal.
inline constexpr int32_t kYqTimeCriticalPriority = 15;

struct YqPriorityChange {
    int32_t iBefore = 0;
    int32_t iAfter = 0;
    uint32_t uError = 0;  ///< The operating system's code when it refused.
};

/// Sets the calling thread's priority, as far as the system lets it.
KRO_PLATFORM_API YqPriorityChange YqSetThreadPriority(int32_t iPriority);

/// Starts thread 0. Calls are counted.
KRO_PLATFORM_API kro::KroResult YqUtilInit();
/// The last call stops thread 0. Task and singleton threads need neither function.
KRO_PLATFORM_API void YqUtilCleanup();

/// Thread 0 between YqUtilInit and YqUtilCleanup, else null. The pointer stays valid after the clean-up.
KRO_PLATFORM_API AYqThread* GetThread(int32_t iNumber);

/// Starts a thread that the caller owns and ends with Destory.
KRO_PLATFORM_API kro::KroResult CreateUserTaskThread(const char* pName, AYqThread** ppThread);

struct YqThreadDeleter {
    void operator()(AYqThread* pThread) const { pThread->Destory(); }
};
using YqTaskThread = std::unique_ptr<AYqThread, YqThreadDeleter>;

/// CreateUserTaskThread with an owner; null on failure.
inline YqTaskThread MakeTaskThread(const char* pName) {
    AYqThread* pThread = nullptr;
    CreateUserTaskThread(pName, &pThread);
    return YqTaskThread(pThread);
}

/// Threads shared by name. A thread runs from its first holder's get to its last holder's release.
class KRO_PLATFORM_API AYqThreadSingletonFactory {
public:
    static AYqThreadSingletonFactory* Instance();

    virtual kro::KroResult GetSingletonThread(const char* pName, AYqThread*& pThread) = 0;
    virtual kro::KroResult ResleseSingletonThread(const char* pName, AYqThread* pThread) = 0;

protected:
    ~AYqThreadSingletonFactory() = default;
};

struct YqSingletonThreadReleaser {
    const char* pName = nullptr;
    void operator()(AYqThread* pThread) const {
        AYqThreadSingletonFactory::Instance()->ResleseSingletonThread(pName, pThread);
    }
};
using YqSingletonThread = std::unique_ptr<AYqThread, YqSingletonThreadReleaser>;

/// One hold on the singleton thread of that name, which must be a literal; null on failure.
inline YqSingletonThread HoldSingletonThread(const char* pName) {
    AYqThread* pThread = nullptr;
    AYqThreadSingletonFactory::Instance()->GetSingletonThread(pName, pThread);
    return YqSingletonThread(pThread, {pName});
}

/// An event that runs a closure, which answers a result or nothing.
template <typename F>
class CYqInvokeEvent final : public IYqEvent {
public:
    explicit CYqInvokeEvent(F function) : m_function(std::move(function)) {}

    kro::KroResult OnEventFire() override {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            m_function();
            return kro::KRO_S_OK;
        } else {
            return m_function();
        }
    }

private:
    F m_function;
};

/// The thread's queue; null, with an assertion report, when there is no thread or no queue.
KRO_PLATFORM_API IYqEventQueue* YqCheckedEventQueue(AYqThread* pThread);

/// Runs the closure on the thread, later. A closure that never runs is still destroyed, so let it own what it needs.
template <typename F>
kro::KroResult PostInvokeEvent(AYqThread* pThread, F function, uint32_t uPriority = kYqNormalPriority) {
    IYqEventQueue* pQueue = YqCheckedEventQueue(pThread);
    return pQueue ? pQueue->PostEvent(new (std::nothrow) CYqInvokeEvent<F>(std::move(function)), uPriority)
                  : kro::KRO_E_INVALIDARG;
}

/// Runs the closure on the thread and waits for its result.
template <typename F>
kro::KroResult SendInvokeEvent(AYqThread* pThread, F function) {
    IYqEventQueue* pQueue = YqCheckedEventQueue(pThread);
    return pQueue ? pQueue->SendEvent(new (std::nothrow) CYqInvokeEvent<F>(std::move(function)))
                  : kro::KRO_E_INVALIDARG;
}
