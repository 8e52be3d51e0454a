#pragma once

#include <atomic>

#include "core/KroTrace.h"
#include "platform/util/YqTimer.h"

namespace kro {

/// The capturer's thread "f-capture" and the timer that ticks on it. Start and Stop wait for that thread, so their
/// caller must hold no lock that a tick or an observer takes.
class CKroMediaFilePacer {
public:
    CKroMediaFilePacer(CYqTimerWrapperIDSink& sink, ThisTag owner) : m_sink(sink), m_owner(owner) {}

    /// False without a thread.
    bool Init();
    /// Ends the timer and the thread; the thread itself may call it.
    void Uninit();

    /// Says whether the next Start runs the timer. A running one is stopped by Stop either way.
    void Enable(bool bEnable) { m_bEnableTimer = bEnable; }
    /// Audio ticks once per chunk, whatever the period.
    KroResult Start(bool bVideo, uint32_t uPeriodMs);
    /// No tick runs afterwards, except the one that calls this.
    void Stop();

    AYqThread* Thread() const { return m_pThread.get(); }

private:
    enum class Pace { None, Audio, Video };

    void improveThreadPriority() const;
    void StartTimer(bool bVideo, uint32_t uPeriodMs);
    void StopTimer();

    CYqTimerWrapperIDSink& m_sink;
    const ThisTag m_owner;
    YqTaskThread m_pThread;
    CYqTimerWrapperID m_Timer;
    std::atomic<bool> m_bEnableTimer{true};
    std::atomic<Pace> m_ePace{Pace::None};
};

}  // namespace kro
