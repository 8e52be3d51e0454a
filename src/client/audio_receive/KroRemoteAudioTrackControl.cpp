// Starting, stopping and shaping the playback of a remote audio track.
#include "audio_receive/KroRemoteAudioTrackImp.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubDevices.h"

namespace kro {
namespace {

// Writes the engine's own result code to the log before the caller gets the simpler track result.
// The operation name appears in the message as it is passed.
KroResult OkOrLoggedFail(ZubResult result, const char* pOperation, ThisTag track) {
    if (result != ZUB_OK) {
        KRO_ERROR("CKroRemoteAudioTrack::" << pOperation << ", error,ret:" << result << track);
    }
    return OkOrFail(result);
}

}  // namespace

KroResult CKroRemoteAudioTrack::Start(bool bStartDevice) {
    KRO_DETAIL_CID("CKroRemoteAudioTrack::Start(), begin,bStartDevice = " << bStartDevice);
    const auto pEngine = m_pEngine.LockOrNull("Start");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    int32_t iSpeakers = 0;
    // Comes before any change of state, so a track refused for want of a speaker stays as it was.
    // With `bStartDevice` false the track still goes live, but no playback start is reported, no
    // external reference is taken and the timer is not started.
    if (const KroResult result = CheckSpeakers(*pEngine, iSpeakers); result != KRO_S_OK) {
        return result;
    }
    if (bStartDevice) {
        StartPlaybackEngine();  // The track goes live also when this fails: a renderer can still pull.
    }
    // Also replaces the KroTrackState_Error that a failed StartPlaybackEngine has just set.
    m_eState = KroTrackState_Live;
    ReportAudioMetrics(pEngine, ZubMetricsId_Receive, {.eEvent = ZubMetricsEvent_ReceiveStart});
    KRO_INFO_CID("CKroRemoteAudioTrack::Start(), end, there are " << iSpeakers << " speakers in this system["
                                                                  << m_uQSBId.load() << "]");
    return KRO_S_OK;
}

KroResult CKroRemoteAudioTrack::CheckSpeakers(IZubAudioEngine& engine, int32_t& iSpeakers) {
    RefPtr<IZubAudioDeviceEnumerator> pEnumerator;
    engine.GetDeviceEnumerator(pEnumerator.Receive());
    iSpeakers = pEnumerator ? pEnumerator->GetPlayDeviceNumber() : 0;
    // The flag lets the track start without any speaker, and even without an enumerator. If it is
    // not set, a missing enumerator gives KRO_E_FAIL, and an enumerator that counts 0 devices
    // gives KRO_E_AUDIO_NO_PLAYBACK_DEVICE.
    if (iSpeakers > 0 || m_track_audio_no_device) {
        return KRO_S_OK;
    }
    if (!pEnumerator) {
        KRO_ERROR_THIS("CKroRemoteAudioTrack::Start, can't get device enumerator. ");
        return KRO_E_FAIL;
    }
    KRO_ERROR_THIS("CKroRemoteAudioTrack::Start, it hasn't any audio play devices, return error: "
                   << KRO_E_AUDIO_NO_PLAYBACK_DEVICE);
    return KRO_E_AUDIO_NO_PLAYBACK_DEVICE;
}

KroResult CKroRemoteAudioTrack::StartPlaybackEngine() {
    KRO_INFO_CID("CKroRemoteAudioTrack::StartPlaybackEngine()");
    // There may be no answer at all, for instance when this is not the main channel. Then no
    // reference is taken and the state stays, but the statistics are still reset and the timer
    // started.
    if (const auto answer = ReportStatus(KroAudioTrackStatus_StartPlayback)) {
        if (*answer != KRO_S_OK) {
            const KroResult result = MapStartError(*answer, KRO_E_AUDIO_START_PLAYBACK);
            KRO_ERROR_THIS("CKroRemoteAudioTrack::StartPlaybackEngine failed, fail code : "
                           << *answer << ", return error: " << result);
            m_eState = KroTrackState_Error;
            return result;
        }
        if (IKroExternalRef* pCounter = m_pExternalRef) {
            pCounter->AddExternalRef(this);
            // Counted because each successful start takes a reference of its own: after three
            // starts without a stop, ReturnExternalRefs gives back three.
            ++m_uExternalRefsTaken;
        }
        m_eState = KroTrackState_Live;
    }
    // Reset before the timer is told to start, so that the new run counts from zero.
    m_uBitRate = 0;
    m_uByteCount = 0;
    KRO_INFO_THIS("CKroRemoteAudioTrack::StartPlaybackEngine(), ResetStatistic done.");
    if (m_timer.HasThread()) {
        // A failed post is only logged; playback counts as started all the same.
        const KroResult ret = m_timer.PostStart();
        KRO_INFO_THIS("CKroRemoteAudioTrack::StartPlaybackEngine(): post start event to statics thread, ret = " << ret);
    }
    return KRO_S_OK;
}

KroResult CKroRemoteAudioTrack::StopPlaybackEngine() {
    KRO_INFO_CID("CKroRemoteAudioTrack::StopPlaybackEngine()");
    // No answer counts as success, since there was nothing to stop.
    return ReportStatus(KroAudioTrackStatus_StopPlayback).value_or(KRO_S_OK);
}

KroResult CKroRemoteAudioTrack::Stop() {
    KRO_DETAIL_CID("CKroRemoteAudioTrack::Stop(), begin");
    // The timer is stopped before the channel is released. If that fails, the rest of the stop
    // still goes ahead.
    if (m_timer.SendStop() != KRO_S_OK) {
        KRO_ERROR_THIS("CKroRemoteAudioTrack::Stop(): failed to send stop event to sending thread.");
    }
    m_eState = KroTrackState_Stopped;
    m_uPlayAngle = 0;
    ReturnExternalRefs(this);
    {
        // The channel and its settings go under one lock, so SetPlayBufferTime never meets a
        // released channel with the old settings. The block ends before the status is reported, so
        // the status sink is not called with the lock held.
        const std::lock_guard lock(m_channelLock);
        ReleasePlaybackChannel();
        // The buffer times fall back to their defaults, and must be set again for the next
        // playback.
        m_settings = {};
    }
    ReportStatus(KroAudioTrackStatus_StopPlayback);
    // A missing engine costs only the metrics event; Stop succeeds without it.
    if (const auto pEngine = m_pEngine.LockOrNull("Stop")) {
        ReportAudioMetrics(pEngine, ZubMetricsId_Receive, {.eEvent = ZubMetricsEvent_ReceiveStop});
    }
    KRO_INFO_CID("CKroRemoteAudioTrack::Stop(), end[" << m_uQSBId.load() << "]");
    return KRO_S_OK;
}

void CKroRemoteAudioTrack::ReturnExternalRefs(IKroExternalRefSink* pSink) {
    IKroExternalRef* pCounter = m_pExternalRef;
    // Taking the count and zeroing it is one atomic step, so of two simultaneous callers one gets,
    // say, 2 and the other 0, and no reference is returned twice. Without a counter the count is
    // still cleared.
    for (uint32_t uTaken = m_uExternalRefsTaken.exchange(0); pCounter && uTaken > 0; --uTaken) {
        pCounter->ReleaseExternalRef(pSink);
    }
}

uint32_t CKroRemoteAudioTrack::OnRefReleased(uint32_t uCount) {
    // Only a count of 0 stops playback. The report goes straight to m_status, past the main
    // channel test in ReportStatus.
    if (uCount == 0 && m_status.HasSink()) {
        KRO_INFO_THIS("CKroRemoteAudioTrack::OnRefReleased, stop audio playback");
        m_status.Report(KroAudioTrackStatus_StopPlayback);
    }
    return KRO_S_OK;
}

std::optional<KroResult> CKroRemoteAudioTrack::ReportStatus(KroAudioTrackStatus eStatus) {
    // Off the main channel the answer is empty rather than an error, so starting and stopping
    // carry on there.
    return IsMainChannel() ? m_status.Report(eStatus) : std::nullopt;
}

KroResult CKroRemoteAudioTrack::RequestStatus(KroAudioTrackStatus eStatus) {
    // Unlike a report, a request off the main channel fails, which tells the host that it was not
    // passed on.
    return IsMainChannel() ? m_status.Request(eStatus) : KRO_E_FAIL;
}

KroResult CKroRemoteAudioTrack::DisposeAudioUnit4IOS() {
    KRO_INFO_CID("CKroRemoteAudioTrack::DisposeAudioUnit4IOS()");
    return RequestStatus(KroAudioTrackStatus_DisposePlaybackUnit);
}

KroResult CKroRemoteAudioTrack::SpecialInit4RemoteAudioTrack() {
    KRO_INFO_CID("CKroRemoteAudioTrack::SpecialInit4RemoteAudioTrack()");
    return RequestStatus(KroAudioTrackStatus_SpecialInitPlayback);
}

KroResult CKroRemoteAudioTrack::MandatoryStartOrStopAudioUnit(bool bStart) {
    KRO_INFO_CID("CKroRemoteAudioTrack::MandatoryStartOrStopAudioUnit(),bStart" << bStart);
    return RequestStatus(bStart ? KroAudioTrackStatus_ForceStartPlaybackUnit
                                : KroAudioTrackStatus_ForceStopPlaybackUnit);
}

KroResult CKroRemoteAudioTrack::SetAudioTrackStatusSink(IKroAudioTrackStatusSink* pSink) {
    return m_status.SetSink(pSink, "CKroRemoteAudioTrack", ThisTag{this});
}

KroResult CKroRemoteAudioTrack::PausePlaybackAudio(bool bPause) {
    KRO_INFO_CID("CKroRemoteAudioTrack::PausePlaybackAudio(),bPause" << bPause);
    const auto pEngine = m_pEngine.LockOrNull("PausePlaybackAudio");
    // The call names no channel, so it is the engine's playback that is muted and not just this
    // track.
    return pEngine ? OkOrLoggedFail(pEngine->MutePlayback(bPause), "PausePlaybackAudio", ThisTag{this}) : KRO_E_FAIL;
}

KroResult CKroRemoteAudioTrack::SetPlayAngle(uint32_t uAngle) {
    // Remembered even when the engine is gone and the call fails; Stop sets it back to 0.
    m_uPlayAngle = uAngle;
    const auto pEngine = m_pEngine.LockOrNull("SetPlayAngle");
    return pEngine ? OkOrLoggedFail(pEngine->SetPlaybackAngle(uAngle), "SetPlayAngle", ThisTag{this}) : KRO_E_FAIL;
}

KroResult CKroRemoteAudioTrack::SetPlayBufferTime(uint32_t nMin, uint32_t nMax) {
    // Held until the engine has answered, so that Stop cannot release the channel between reading
    // its id and using it.
    const std::lock_guard lock(m_channelLock);
    const int32_t iChannel = m_iPlaybackChannelID;
    KRO_INFO_THIS("CKroRemoteAudioTrack::SetPlayBufferTime()," << KRO_PAIR(nMin) << KRO_PAIR(nMax)
                                                               << ", m_iPlaybackChannelID=" << iChannel);
    // Stored before anything can fail, so GetPlayBufferTime answers these values even if the
    // engine refuses them. The two are not compared with each other here.
    m_settings.uBufferMin = nMin;
    m_settings.uBufferMax = nMax;
    // With no channel yet, storing the values is all there is to do, and that counts as success.
    if (iChannel < 0) {
        return KRO_S_OK;
    }
    const auto pEngine = m_pEngine.LockOrNull("SetPlayBufferTime");
    if (!pEngine) {
        return KRO_E_FAIL;
    }
    const ZubResult result = pEngine->SetPlayChannelBufferTime(iChannel, nMin, nMax);
    return OkOrLoggedFail(result, "SetPlayBufferTime()", ThisTag{this});
}

KroResult CKroRemoteAudioTrack::GetPlayBufferTime(uint32_t* pMin, uint32_t* pMax) {
    if (!pMin || !pMax) {
        return KRO_E_INVALIDARG;
    }
    // Makes sure that both values come from the same SetPlayBufferTime call, or both from the
    // reset in Stop.
    const std::lock_guard lock(m_channelLock);
    *pMin = m_settings.uBufferMin;
    *pMax = m_settings.uBufferMax;
    return KRO_S_OK;
}

}  // namespace kro
