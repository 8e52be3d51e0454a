#include "track/KroAudioStatisticsTimer.h"

#include "platform/util/YqClock.h"

namespace kro {
namespace {

constexpr uint32_t kIntervalMs = 1000;

}  // namespace

CKroAudioStatisticsTimer::CKroAudioStatisticsTimer(ThisTag track, FailureTexts texts, Tick tick)
    : m_track(track), m_texts(texts), m_tick(std::move(tick)) {}

CKroAudioStatisticsTimer::~CKroAudioStatisticsTimer() {
    ReleaseThread();
}

bool CKroAudioStatisticsTimer::HoldThread() {
    if (!m_pThread) {
        m_pThread = HoldSingletonThread("low-pri-stat");
    }
    return HasThread();
}

KroResult CKroAudioStatisticsTimer::ReleaseThread() {
    const KroResult result = SendStop();
    if (result != KRO_S_OK) {
        m_timer.Cancel();
    }
    m_pThread.reset();
    return result;
}

KroResult CKroAudioStatisticsTimer::PostStart() {
    return m_pThread ? PostInvokeEvent(m_pThread.get(), [this] { return StartTimer(); }) : KRO_S_OK;
}

KroResult CKroAudioStatisticsTimer::SendStart() {
    return m_pThread ? SendInvokeEvent(m_pThread.get(), [this] { return StartTimer(); }) : KRO_S_OK;
}

KroResult CKroAudioStatisticsTimer::SendStop() {
    return m_pThread ? SendInvokeEvent(m_pThread.get(), [this] { return StopTimer(); }) : KRO_S_OK;
}

KroResult CKroAudioStatisticsTimer::StartTimer() {
    if (m_bTimerStarted) {
        return KRO_S_OK;
    }
    const KroResult result = m_timer.Schedule(this, CYqTimeValue::FromMs(kIntervalMs));
    m_uLastTimerTick = YqNowMs32();
    m_bTimerStarted = result == KRO_S_OK;
    if (!m_bTimerStarted) {
        LogFailure(m_texts.pSchedule, result);
    }
    return result;
}

KroResult CKroAudioStatisticsTimer::StopTimer() {
    if (!m_bTimerStarted) {
        return KRO_S_OK;
    }
    const KroResult result = m_timer.Cancel();
    m_uLastTimerTick = 0;
    m_bTimerStarted = result != KRO_S_OK;
    if (m_bTimerStarted) {
        LogFailure(m_texts.pCancel, result);
    }
    return result;
}

void CKroAudioStatisticsTimer::OnTimer() {
    const uint32_t uNow = YqNowMs32();
    const uint32_t uPrevious = std::exchange(m_uLastTimerTick, uNow);
    m_tick(uPrevious < uNow ? uNow - uPrevious : kIntervalMs);
}

void CKroAudioStatisticsTimer::LogFailure(const char* pText, KroResult ret) const {
    if (m_texts.bWithCode) {
        KRO_ERROR(pText << KRO_PAIR(ret) << m_track);
    } else {
        KRO_ERROR(pText << m_track);
    }
}

}  // namespace kro
