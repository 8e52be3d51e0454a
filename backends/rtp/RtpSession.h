#pragma once

#include <memory>
#include <mutex>

#include "backends/rtp/RtcpComposer.h"
#include "backends/rtp/SessionCallbacks.h"
#include "backends/rtp/SessionState.h"
#include "platform/util/YqMutex.h"
#include "platform/util/YqTimer.h"

namespace nasp {

/// What a session client shares with its channels, which may outlive it. Called on any thread. One lock guards the
/// state and the members below; it is held briefly, and only the timer's lock is taken inside it.
class RtpSession final : public CYqTimerWrapperIDSink, public std::enable_shared_from_this<RtpSession> {
public:
    /// The state, with the session locked for as long as this lives.
    class Locked {
    public:
        SessionState* operator->() const { return &m_session.m_state; }
        SessionState& operator*() const { return m_session.m_state; }

        /// Sends the regular reports now, from the timer's thread.
        void ReportSoon();
        /// Begins the regular reports, which a silent session does without.
        void StartReports();
        /// Passes the indication on from the timer's thread.
        void IndicateSpeakers(const kro::KroActiveSpeakerIndication& indication);

    private:
        friend class RtpSession;
        explicit Locked(RtpSession& session) : m_session(session), m_lock(session.m_mutex) {}

        RtpSession& m_session;
        std::lock_guard<CYqMutexThread> m_lock;
    };

    RtpSession(bool bRtcpEnabled, YqSingletonThread pTimerThread);

    Locked Lock() { return Locked(*this); }
    SessionCallbacks& Callbacks() { return m_callbacks; }
    /// The one thread that runs the timers of all sessions.
    AYqThread* TimerThread() const { return m_pTimerThread.get(); }

    /// The client is gone: nothing is sent or called back any more.
    void Close();

    /// Fails when there is no transport, when it refuses, and while sending is blocked.
    kro::KroResult SendRtcp(const RtcpBatch& batch);

private:
    void OnTimer() override;
    void SetTimer();

    const bool m_bRtcpEnabled;
    const YqSingletonThread m_pTimerThread;
    SessionCallbacks m_callbacks;

    CYqMutexThread m_mutex;
    SessionState m_state;
    bool m_bClosed = false;
    std::optional<uint64_t> m_uNextReport;
    std::vector<kro::KroActiveSpeakerIndication> m_speakerChanges;

    RtcpBatch m_reports;  ///< The timer thread's own; kept so that its memory is reused.
    CYqTimerWrapperID m_timer;
};

}  // namespace nasp
