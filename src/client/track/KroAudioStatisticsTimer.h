#pragma once

#include <functional>

#include "core/KroTrace.h"
#include "platform/util/YqTimer.h"

namespace kro {

/// The one-second timer of an audio track, on the thread "low-pri-stat" that all audio tracks share.
///
/// The track's control thread calls the methods. The timer is scheduled, cancelled and fired on the statistics thread
/// alone, so it needs no lock. The track's destructor calls ReleaseThread before what a tick uses goes away.
class CKroAudioStatisticsTimer final : private CYqTimerWrapperIDSink {
public:
    /// The error lines of a timer that cannot be scheduled or cancelled.
    struct FailureTexts {
        const char* pSchedule;
        const char* pCancel;
        bool bWithCode;  ///< The line goes on with ", ret=" and the code.
    };
    /// Gets the time since the previous tick, which is never 0.
    using Tick = std::function<void(uint32_t uElapsedMs)>;

    CKroAudioStatisticsTimer(ThisTag track, FailureTexts texts, Tick tick);
    ~CKroAudioStatisticsTimer() override;

    /// Takes a hold on the thread unless it has one; false when there is none to be had.
    bool HoldThread();
    bool HasThread() const { return m_pThread != nullptr; }
    /// Stops the timer like SendStop and gives the thread back.
    KroResult ReleaseThread();

    /// These three answer the event queue's result, and KRO_S_OK without a thread. A running timer is not restarted.
    KroResult PostStart();
    KroResult SendStart();
    /// When it returns, no tick is running or will come.
    KroResult SendStop();

private:
    KroResult StartTimer();
    KroResult StopTimer();
    void OnTimer() override;
    void LogFailure(const char* pText, KroResult ret) const;

    const ThisTag m_track;
    const FailureTexts m_texts;
    const Tick m_tick;
    YqSingletonThread m_pThread;
    CYqTimerWrapperID m_timer;
    bool m_bTimerStarted = false;
    uint32_t m_uLastTimerTick = 0;
};

constexpr uint32_t BitsPerSecond(uint32_t uBytes, uint32_t uElapsedMs) {
    return static_cast<uint32_t>(uint64_t{uBytes} * 8 * 1000 / uElapsedMs);
}

}  // namespace kro
