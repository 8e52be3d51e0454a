/*
 * Drives a session's regular RTCP reports and its speaker indications from one timer, and shuts
 * the session down. Locked's methods note what is due under the lock and arm the timer; OnTimer
 * collects that work under the lock, then sends and calls back once the lock is released.
 */
#include "backends/rtp/RtpSession.h"

#include <utility>

namespace nasp {
namespace {

constexpr size_t kMaxPendingSpeakerChanges = 64;

/// A random name, as RFC 7022 asks: it tells nothing about the user or the machine.
std::string RandomCName() {
    constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string sName(16, ' ');
    std::generate(sName.begin(), sName.end(), [&] { return kLetters[RandomId() % kLetters.size()]; });
    return sName;
}

}  // namespace

void RtpSession::Locked::ReportSoon() {
    m_session.m_uNextReport = Now();
    m_session.SetTimer();
}

void RtpSession::Locked::StartReports() {
    if (!m_session.m_uNextReport) {
        m_session.m_uNextReport = Now() + kReportInterval;
        m_session.SetTimer();
    }
}

void RtpSession::Locked::IndicateSpeakers(const kro::KroActiveSpeakerIndication& indication) {
    auto& changes = m_session.m_speakerChanges;
    // A full list loses its oldest indication, so the latest changes still get through.
    if (changes.size() == kMaxPendingSpeakerChanges) {
        changes.erase(changes.begin());
    }
    changes.push_back(indication);
    m_session.SetTimer();
}

RtpSession::RtpSession(bool bRtcpEnabled, YqSingletonThread pTimerThread)
    : m_bRtcpEnabled(bRtcpEnabled), m_pTimerThread(std::move(pTimerThread)) {
    m_state.sCName = RandomCName();
}

// The slots are emptied before the lock is taken, since none may be set under it. The extensions
// are swapped out for the same reason: their handlers are withdrawn after the lock is gone.
// m_bClosed is set before Cancel, so a tick still running cannot arm the timer again.
void RtpSession::Close() {
    const auto withdraw = [](auto&... slots) { (slots.Set(nullptr), ...); };
    withdraw(m_callbacks.transport, m_callbacks.networkStatus, m_callbacks.filter, m_callbacks.indications,
             m_callbacks.sendingFilter, m_callbacks.configObserver, m_callbacks.announcements,
             m_callbacks.subscriptions);

    ExtensionRegistry extensions;
    {
        const Locked state = Lock();
        m_bClosed = true;
        std::swap(extensions, state->extensions);
    }
    extensions.WithdrawHandlers();
    m_timer.Cancel();
}

kro::KroResult RtpSession::SendRtcp(const RtcpBatch& batch) {
    // The temporary lock ends with this condition, so the transport below is called without it.
    if (!m_bRtcpEnabled || Lock()->sending.IsBlocked()) {
        return kro::KRO_E_FAIL;
    }
    uint32_t uSent = 0;
    batch.ForEach([&](Bytes compound) {
        m_callbacks.transport.Call([&](auto& transport) {
            uSent += transport.SendRTCPPacket(compound.data(), static_cast<uint32_t>(compound.size())) == kro::KRO_S_OK;
        });
    });
    Lock()->sending.uRtcpPackets += uSent;
    return uSent == batch.Count() ? kro::KRO_S_OK : kro::KRO_E_FAIL;
}

/// Call with the lock held.
void RtpSession::SetTimer() {
    if (!m_bClosed && (m_uNextReport || !m_speakerChanges.empty())) {
        // A waiting speaker change fires at once. An overdue report gives a negative wait, which
        // is raised to zero below: due at 1000, now 1500, gives -500, then 0.
        const int64_t iWait = m_speakerChanges.empty() ? static_cast<int64_t>(*m_uNextReport - Now()) : 0;
        m_timer.ScheduleInThread(TimerThread(), this, CYqTimeValue(0, std::max<int64_t>(iWait, 0)), 1);
    }
}

void RtpSession::OnTimer() {
    const auto pKeepAlive = shared_from_this();  // A callback may release the client.
    std::vector<kro::KroActiveSpeakerIndication> speakerChanges;
    m_reports.Clear();
    {
        const Locked state = Lock();
        const uint64_t uNow = Now();
        // Must come before SetTimer, which would otherwise see the old changes and fire again
        // without a wait.
        speakerChanges.swap(m_speakerChanges);
        if (m_uNextReport && *m_uNextReport <= uNow) {
            ComposeReports(*state, uNow, m_reports);
            // Counted from now, not from the missed due time, so a late tick is not followed by a
            // burst.
            m_uNextReport = uNow + kReportInterval;
        }
        SetTimer();
    }
    SendRtcp(m_reports);
    for (const kro::KroActiveSpeakerIndication& indication : speakerChanges) {
        m_callbacks.indications.Call([&](auto& sink) { sink.OnActiveSpeakerIndication(&indication); });
    }
}

}  // namespace nasp
