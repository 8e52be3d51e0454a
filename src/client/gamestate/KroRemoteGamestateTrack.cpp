#include "gamestate/KroRemoteGamestateTrack.h"

namespace kro {
namespace {

/// One in so many buffers is logged, counted over all tracks.
constexpr uint32_t kLoggedBufferPeriod = 20;
constexpr KroResult kNothingPlays = static_cast<KroResult>(-1);

}  // namespace

CKroRemoteGamestateTrack::CKroRemoteGamestateTrack() : CKroObject(KroTrackRole_Remote) {
    KRO_DETAIL_THIS("CKroRemoteGamestateTrack::CKroRemoteGamestateTrack  begin");
    m_eState = KroTrackState_Constructed;
    KRO_INFO_THIS("CKroRemoteGamestateTrack::CKroRemoteGamestateTrack  end");
}

CKroRemoteGamestateTrack::~CKroRemoteGamestateTrack() {
    KRO_DETAIL_CID("CKroRemoteGamestateTrack::~CKroRemoteGamestateTrack begin");
    Uninit();
    // Uninit does nothing the second time, and the track may have been given a channel since the first.
    DropReceiveChannel();
    KRO_INFO_CID("CKroRemoteGamestateTrack::~CKroRemoteGamestateTrack end");
}

KroResult CKroRemoteGamestateTrack::Init(uint32_t uCallId) {
    if (!m_bInitialized) {
        KRO_INFO_THIS("CKroRemoteGamestateTrack::Init, Call ID = " << uCallId);
        KRO_DETAIL_CID("CKroRemoteGamestateTrack::Init(), begin");
        if (!m_pObserverManager) {
            m_eState = KroTrackState_Error;
            return NullPointer("CKroRemoteGamestateTrack::Init", "m_pObserverManager");
        }
        AddObserverGroup<IKroRemoteGamestateTrackObserver>();
        m_eState = KroTrackState_Ready;
        m_bInitialized = true;
    }
    KRO_INFO_CID("CKroRemoteGamestateTrack::Init(), end");
    return KRO_S_OK;
}

KroResult CKroRemoteGamestateTrack::Start(bool) {
    KRO_DETAIL_CID("CKroRemoteGamestateTrack::Start(), begin");
    if (!GoLive()) {
        return KRO_E_FAIL;
    }
    KRO_INFO_CID("CKroRemoteGamestateTrack::Start(), end");
    return KRO_S_OK;
}

KroResult CKroRemoteGamestateTrack::Stop() {
    KRO_DETAIL_CID("CKroRemoteGamestateTrack::Stop(), begin");
    m_eState = KroTrackState_Stopped;
    KRO_INFO_CID("CKroRemoteGamestateTrack::Stop(), end[" << m_uQSBId << "]");
    return KRO_S_OK;
}

KroResult CKroRemoteGamestateTrack::Uninit() {
    if (m_bInitialized.exchange(false)) {
        KRO_INFO_CID("CKroRemoteGamestateTrack::Uninit(), begin, m_eState:" << m_eState);
        RemoveObserverGroup<IKroRemoteGamestateTrackObserver>();
        Stop();
        DropReceiveChannel();
        KRO_INFO_THIS("CKroRemoteGamestateTrack::Uninit, delete playback channel");
        m_eState = KroTrackState_Constructed;
    }
    KRO_INFO_CID("CKroRemoteGamestateTrack::Uninit(), end");
    return KRO_S_OK;
}

KroResult CKroRemoteGamestateTrack::SetRTPChannel(nasp::IRTPChannel* pChannel) {
    KRO_DETAIL_CID("CKroRemoteGamestateTrack::SetRTPChannel, pRTPChannel = " << pChannel);
    SetReceiveChannel(pChannel, this);
    return KRO_S_OK;
}

KroResult CKroRemoteGamestateTrack::OnRecvMediaData(nasp::RTPMediaData* pData, void*, const nasp::RecvAudioExtraInfo*) {
    if (pData->eCodecType != KroCodecType_Gamestate) {
        // It is delivered all the same.
        KRO_ERROR_THIS("CKroRemoteGamestateTrack::OnRecvMediaData, codecType is wrong: "
                       << static_cast<int32_t>(pData->eCodecType));
    }
    const uint32_t uVid = pData->uCSRCCount != 0 ? pData->pCSRCs[0] : 0;
    const KroResult result = NotifyObservers<IKroRemoteGamestateTrackObserver>(
        [&](auto& observer) { observer.OnRecvMediaData(pData->pData, pData->uLength, pData->uTimestamp, uVid); });

    static CallCounter s_buffers;
    if (s_buffers.Every(kLoggedBufferPeriod)) {
        KRO_INFO("CKroRemoteGamestateTrack::OnRecvMediaData codetype is "
                 << pData->eCodecType << ", ssrc is " << pData->uSSRC << ", timestamp is " << pData->uTimestamp
                 << ", dataSize is " << pData->uLength);
    }
    return result;
}

KroResult CKroRemoteGamestateTrack::GetPlayingSSRCAndSeq(uint32_t*, uint16_t*) {
    return kNothingPlays;
}

}  // namespace kro
