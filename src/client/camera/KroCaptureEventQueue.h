#pragma once

#include <deque>
#include <functional>
#include <thread>

#include "platform/util/YqMutex.h"
#include "platform/video/DaxCapture.h"

namespace kro {

/// Brings a camera's events to one track, in order and one at a time, with no lock held.
///
/// The thread that has an event delivers it, unless another is delivering already and so takes it along. The capture
/// thread therefore never waits for an observer on another thread, and that observer may stop the camera.
/// Any thread may call it; m_mutex is a leaf lock that guards all members.
class CKroCaptureEventQueue {
public:
    using Event = std::function<void(tolan::IDaxVideoCapEngineSink&)>;

    explicit CKroCaptureEventQueue(tolan::IDaxVideoCapEngineSink& owner) : m_owner(owner) {}

    void Open();
    /// Drops what is waiting, takes no more, and returns when no other thread is inside the owner.
    void Close();

    /// Only stores the event, so it may be called under a lock.
    void Push(Event event);

    /// Reserves the next delivery for this thread; false when a thread has it already. True obliges to call Deliver.
    [[nodiscard]] bool Claim();
    void Deliver();

    /// Whether another thread is delivering, which Close would wait for.
    bool IsBusyElsewhere();

private:
    tolan::IDaxVideoCapEngineSink& m_owner;
    CYqMutexThread m_mutex;
    CYqConditionVariable m_deliveryEnded;
    std::deque<Event> m_events;
    std::thread::id m_deliveringThread;
    bool m_bOpen = false;
};

}  // namespace kro
