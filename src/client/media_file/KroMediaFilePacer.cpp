#include "media_file/KroMediaFilePacer.h"

#include "media_file/KroMediaFileFormats.h"

namespace kro {

bool CKroMediaFilePacer::Init() {
    m_pThread = MakeTaskThread("f-capture");
    if (!m_pThread) {
        KRO_ERROR("CKroMediaFileCapturer::Init, failed to create a user thread" << m_owner);
        return false;
    }
    KRO_INFO("CKroMediaFileCapturer::Init, create a user task thread" << m_owner);
    if (KroFailed(SendInvokeEvent(Thread(), [this] { improveThreadPriority(); }))) {
        KRO_ERROR("CKroMediaFileCapturer::Init(): failed to set thread priority event to user thread" << m_owner);
    }
    return true;
}

void CKroMediaFilePacer::Uninit() {
    m_Timer.Cancel();
    m_pThread.reset();
}

void CKroMediaFilePacer::improveThreadPriority() const {
    const YqPriorityChange change = YqSetThreadPriority(kYqTimeCriticalPriority);
    if (change.uError != 0) {
        KRO_ERROR("CKroMediaFileCapturer::improveThreadPriority, SetThreadPriority failed! error = " << change.uError
                                                                                                     << m_owner);
    } else {
        KRO_INFO("CKroMediaFileCapturer::improveThreadPriority, Priority from " << change.iBefore << " to "
                                                                                << change.iAfter << m_owner);
    }
}

KroResult CKroMediaFilePacer::Start(bool bVideo, uint32_t uPeriodMs) {
    if (m_bEnableTimer && KroFailed(SendInvokeEvent(Thread(), [&] { StartTimer(bVideo, uPeriodMs); }))) {
        KRO_ERROR("CKroMediaFileCapturer::Start(): failed to send start event to user thread" << m_owner);
        return KRO_E_FAIL;
    }
    return KRO_S_OK;
}

void CKroMediaFilePacer::Stop() {
    if ((m_bEnableTimer || m_ePace != Pace::None) && KroFailed(SendInvokeEvent(Thread(), [this] { StopTimer(); }))) {
        KRO_ERROR("CKroMediaFileCapturer::Stop(): failed to send stop event to user thread" << m_owner);
    }
}

void CKroMediaFilePacer::StartTimer(bool bVideo, uint32_t uPeriodMs) {
    if (KroFailed(m_Timer.Schedule(&m_sink, CYqTimeValue::FromMs(bVideo ? uPeriodMs : kAudioChunkMs)))) {
        KRO_ERROR("CKroMediaFileCapturer::StartTimer, failed to schedule timer" << m_owner);
        return;
    }
    m_ePace = bVideo ? Pace::Video : Pace::Audio;
    KRO_INFO("CKroMediaFileCapturer::StartTimer," << (bVideo ? "m_uMilliSeconds_OneFrame=" : " m_uResolution=")
                                                  << uPeriodMs << m_owner);
}

void CKroMediaFilePacer::StopTimer() {
    m_Timer.Cancel();
    const Pace ePace = m_ePace.exchange(Pace::None);
    const char* pAudioDetail = ePace == Pace::Audio ? ", stop m_gsMultiMediaTimer" : ",  m_gsMultiMediaTimer is null";
    KRO_INFO("CKroMediaFileCapturer::StopTimer" << (ePace == Pace::Video ? "" : pAudioDetail) << m_owner);
}

}  // namespace kro
