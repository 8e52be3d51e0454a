// The life of a remote audio track.
#include "audio_receive/KroRemoteAudioTrackImp.h"
#include "platform/audio/ZubAudioEngine.h"
#include "track/KroAudioCodec.h"

namespace kro {

// Only wires up the members. The timer's callback captures this object, but its thread is taken in
// Init and given back in ReleaseResources, which the destructor calls as well.
CKroRemoteAudioTrack::CKroRemoteAudioTrack(std::weak_ptr<IZubAudioEngine> pEngine, IKroExternalRef* pExternalRef)
    : CKroObject("IKroRemoteAudioTrack", KroTrackRole_Remote),
      m_pEngine(std::move(pEngine), "CKroRemoteAudioTrack", ThisTag{this}),
      m_pExternalRef(pExternalRef),
      m_timer(ThisTag{this},
              {"CKroRemoteAudioTrack::StartTimer(): failed to schedule timer.",
               "CKroRemoteAudioTrack::StopTimer(): failed to cancel timer.", false},
              [this](uint32_t uElapsedMs) { OnTimer(uElapsedMs); }) {
    KRO_DETAIL_THIS("CKroRemoteAudioTrack::CKroRemoteAudioTrack  begin");
    m_eState = KroTrackState_Constructed;
    KRO_INFO_THIS("CKroRemoteAudioTrack::CKroRemoteAudioTrack  end");
}

CKroRemoteAudioTrack::~CKroRemoteAudioTrack() {
    KRO_DETAIL_CID("CKroRemoteAudioTrack::~CKroRemoteAudioTrack begin");
    Uninit();
    // Uninit does nothing once the audio engine is gone, nor about what the host has done after an earlier Uninit.
    ReleaseResources();
    // A negative id means that there is no playback channel.
    if (m_iPlaybackChannelID >= 0) {
        ReleasePlaybackChannel();
    }
    m_taps.WithdrawAll();
    KRO_INFO_THIS("CKroRemoteAudioTrack::~CKroRemoteAudioTrack end");
}

KroResult CKroRemoteAudioTrack::Init(uint32_t uCallId) {
    // A second Init succeeds without looking at its call id; a new id takes effect only after
    // Uninit.
    if (m_bInitialized) {
        KRO_INFO_CID("CKroRemoteAudioTrack::Init(), end");
        return KRO_S_OK;
    }
    m_uQSBId = 0;
    m_status.SetCallId(uCallId);
    m_iLastDataTime = 0;
    if (!m_pEngine.LockOrNull("Init")) {
        return KRO_E_FAIL;
    }
    KRO_INFO_THIS("CKroRemoteAudioTrack::Init, Call ID = " << uCallId);
    KRO_DETAIL_THIS("CKroRemoteAudioTrack::Init(), begin");
    m_eState = KroTrackState_Init;
    if (!m_pObserverManager) {
        m_eState = KroTrackState_Error;
        return NullPointer("CKroRemoteAudioTrack::Init", "m_pObserverManager");
    }
    AddObserverGroup<IKroRemoteAudioTrackObserver>();
    // The engine is told the id that the track had so far; KroTrackOption_Cid gives it the real one.
    AnnounceCallId(ZubProcessOption_ReceiveCallId, m_uCallId);
    // StartPlaybackEngine starts the timer only while this thread is held.
    if (!m_timer.HoldThread()) {
        KRO_ERROR_THIS("CKroRemoteAudioTrack::Init(): failed to GetSingletonThread a statics thread.");
        return KRO_E_FAIL;
    }
    m_uCallId = uCallId;
    m_eSessionType = KroSessionType_Audio;
    m_eState = KroTrackState_Ready;
    // Set last, so that an Init which failed on the way can be tried again.
    m_bInitialized = true;
    KRO_INFO_CID("CKroRemoteAudioTrack::Init(), end");
    return KRO_S_OK;
}

KroResult CKroRemoteAudioTrack::Uninit() {
    if (m_bInitialized) {
        // Without the engine the track stays marked as initialised, and the destructor does the
        // remaining cleanup. A track that was never initialised answers success instead.
        if (!m_pEngine.LockOrNull("UnInit")) {
            return KRO_E_FAIL;
        }
        KRO_INFO_CID("CKroRemoteAudioTrack::Uninit(), begin, m_eState:" << m_eState.load());
        // Has to come before the rest: it sends the timer its stop while the thread is still held,
        // and returns the external references through m_pExternalRef, which is cleared below.
        Stop();
        m_uQSBId = 0;
        if (ReleaseResources()) {
            KRO_INFO_THIS("CKroRemoteAudioTrack::Uninit, delete playback channel");
        }
        RemoveObserverGroup<IKroRemoteAudioTrackObserver>();
        m_pExternalRef = nullptr;
        m_status.SetCallId(CKroAudioStatusReporter::kNoCallId);
        m_iLastDataTime = 0;
        m_eState = KroTrackState_Constructed;
        m_bInitialized = false;
    }
    KRO_INFO_CID("CKroRemoteAudioTrack::Uninit(), end");
    return KRO_S_OK;
}

// Runs in Uninit and again in the destructor, so each step must bear being repeated. A thread that
// cannot be released is logged and does not hold up the steps after it. The answer tells whether
// there was a receive channel to drop.
bool CKroRemoteAudioTrack::ReleaseResources() {
    const bool bHadChannel = DropReceiveChannel();
    if (m_timer.ReleaseThread() != KRO_S_OK) {
        KRO_ERROR_THIS("CKroRemoteAudioTrack::Uninit(): failed to send stop event to sending thread.");
    }
    m_pAudioStatInfo.Reset();
    RemovePlatform();
    return bHadChannel;
}

void CKroRemoteAudioTrack::LeaveMediaEngine() {
    // The references go back before the pointer to their counter is cleared, since they could not
    // be returned afterwards. Stop names this track as the sink for that; here there is none.
    ReturnExternalRefs(nullptr);
    m_pExternalRef = nullptr;
    m_status.ForgetSink();
}

KroResult CKroRemoteAudioTrack::InitKroConfig(uint32_t callId, KroSessionType sessionType, int32_t dir) {
    KRO_INFO_CID("kro::CKroRemoteAudioTrack::InitKroConfig" << KRO_PAIR(callId) << KRO_PAIR(sessionType)
                                                            << KRO_PAIR(dir));
    // Anything but KRO_S_OK counts as failure, even a success code such as KRO_S_FALSE. A missing
    // engine, on the other hand, does not make the call fail.
    if (BindConfig(callId, sessionType) != KRO_S_OK) {
        return KRO_E_FAIL;
    }
    if (const auto pEngine = m_pEngine.Lock()) {
        pEngine->InitTrackConfig(callId, sessionType, static_cast<uint32_t>(dir));
    }
    return KRO_S_OK;
}

KroResult CKroRemoteAudioTrack::UpdateIdentityToInstances() {
    KRO_INFO_CID("CKroRemoteAudioTrack::UpdateIdentityToInstances()");
    // KRO_S_FALSE, the answer for an unchanged call id, also ends the call here, so the playback
    // channel is given an identity only after a new entity was acquired.
    if (const KroResult result = CreateZindleEntity(); result != KRO_S_OK) {
        return result;
    }
    const auto pEngine = m_pEngine.Lock();
    // Held over both the test and the call, because Stop releases the channel under the same lock
    // and the id could otherwise become stale in between.
    const std::lock_guard lock(m_channelLock);
    if (pEngine && m_iPlaybackChannelID >= 0) {
        pEngine->SetPlayChannelIdentity(m_iPlaybackChannelID, Identity().Pack());
    }
    return KRO_S_OK;
}

KroResult CKroRemoteAudioTrack::CreateZindleEntity() {
    const KROIdentity identity = Identity();
    const KroResult result = m_pAudioStatInfo.Acquire(AudioStatisticsKind(identity.eSessionType), identity.uCallId);
    // Not an error: the statistics entity for this call id is already there and stays in use.
    if (result == KRO_S_FALSE) {
        KRO_INFO_CID("CKroRemoteAudioTrack::CreateZindleEntity, same CallId to create. Do nothing");
        return result;
    }
    KRO_INFO_THIS("CKroRemoteAudioTrack::CreateZindleEntity, zindle created with callId=" << identity.uCallId);
    if (KroFailed(result)) {
        KRO_ERROR_THIS("CKroRemoteAudioTrack::InCreateZindleEntity, create ZindleEntity failed!");
    }
    return result;
}

}  // namespace kro
