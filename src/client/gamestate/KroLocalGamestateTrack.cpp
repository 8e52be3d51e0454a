#include "gamestate/KroLocalGamestateTrack.h"

#include "track/KroTrackOptionTable.h"

namespace kro {
namespace {

/// What the track claims of the uplink, in bytes per second.
constexpr uint32_t kBandwidth = 62500;

}  // namespace

CKroLocalGamestateTrack::CKroLocalGamestateTrack() : CKroObject(KroTrackRole_Local) {
    KRO_DETAIL_THIS("CKroLocalGamestateTrack::CKroLocalGamestateTrack begin");
    KRO_INFO_THIS("CKroLocalRemteGamestateTrack::CKroLocalGamestateTrack end");
}

CKroLocalGamestateTrack::~CKroLocalGamestateTrack() {
    KRO_DETAIL_CID("CKroLocalGamestateTrack::~CKroLocalGamestateTrack begin");
    Uninit();
    KRO_INFO_CID("CKroLocalGamestateTrack::~CKroLocalGamestateTrack end");
}

KroResult CKroLocalGamestateTrack::Init(uint32_t uCallId) {
    KRO_DETAIL_CID("CKroLocalGamestateTrack::Init begin");
    m_uCallId = uCallId;
    SetCallId(uCallId);
    if (!m_pObserverManager) {
        m_eState = KroTrackState_Error;
        return NullPointer("CKroLocalGamestateTrack::Init", "m_pObserverManager");
    }
    m_eState = KroTrackState_Ready;
    KRO_INFO_CID("CKroLocalGamestateTrack::Init end");
    return KRO_S_OK;
}

KroResult CKroLocalGamestateTrack::InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) {
    KRO_INFO_CID("kro::CKroLocalGamestateTrack::InitKroConfig, callId=" << uCallId << ", sessionType=" << eSessionType
                                                                        << ", dir=" << iDirection);
    return CKroGamestateTrack::InitKroConfig(uCallId, eSessionType, iDirection) == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CKroLocalGamestateTrack::Start(bool) {
    KRO_INFO_CID("CKroLocalGamestateTrack::Start begin, m_eState=" << m_eState);
    if (!GoLive()) {
        return KRO_E_FAIL;
    }
    KRO_INFO_CID("CKroLocalGamestateTrack::Start end, m_eState=" << m_eState);
    return KRO_S_OK;
}

KroResult CKroLocalGamestateTrack::Stop() {
    KRO_INFO_CID("CKroLocalGamestateTrack::Stop begin, m_eState=" << m_eState);
    // From every state, so hosts can revive a track after Uninit.
    if (m_eState.exchange(KroTrackState_Ready) == KroTrackState_Ready) {
        KRO_WARNING_CID("CKroLocalGamestateTrack::Stop, already stopped");
    } else {
        KRO_INFO_CID("CKroLocalGamestateTrack::Stop end, m_eState=" << m_eState << ", ret=" << KRO_S_OK);
    }
    return KRO_S_OK;
}

KroResult CKroLocalGamestateTrack::Uninit() {
    KRO_INFO_CID("CKroLocalGamestateTrack::Uninit begin");
    Stop();
    m_eState = KroTrackState_Stopped;
    KRO_INFO_CID("CKroLocalGamestateTrack::Uninit end");
    return KRO_S_OK;
}

KroResult CKroLocalGamestateTrack::SendMediaData(const uint8_t* pData, uint32_t uLength, uint32_t uTimestamp) {
    const RefPtr<nasp::IRTPChannel> pChannel = RTPChannel();
    if (!pChannel) {
        KRO_ERROR_THIS("CKroLocalGamestateTrack::SendMediaData, Invalid RTP channnel");
        return KRO_E_INVALIDPOINTER;
    }
    const std::optional<uint8_t> vid = m_vid.Load();
    // Padded, so that the VID reads the same at any width.
    alignas(uint64_t) const uint8_t vidBytes[sizeof(uint64_t)] = {vid.value_or(0)};

    nasp::RTPMediaData data{};
    data.eKind = nasp::MediaKind::Gamestate;
    data.uTimestamp = uTimestamp;
    data.uRTPTimestamp = uTimestamp;
    data.eCodecType = KroCodecType_Gamestate;
    data.bMarker = 1;
    data.uLength = uLength;
    data.pData = pData;
    data.uCSRCCount = 1;
    data.uVIDCount = vid ? 1 : 0;
    data.pVIDs = vidBytes;

    const KroResult result = pChannel->SendMediaData(&data);
    const auto pHolder = RefPtr<IKroUnknown>::Adopt(data.pHolder);
    return result;
}

KroResult CKroLocalGamestateTrack::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Self = CKroLocalGamestateTrack;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_VID), Exactly<KroVidList>(Method<&Self::SetVids>)},
    };
    const OptionLog log{"CKroLocalGamestateTrack::SetOption", this, kRefuseWithValue};
    const auto result = ApplyTrackOption(kRows, *this, log, eOption, pValue, uSize);
    if (!result) {
        return CKroGamestateTrack::SetOption(eOption, pValue, uSize);
    }
    if (KroFailed(*result)) {
        // A bad list does not leave the old one in force.
        m_vid.Store(std::nullopt);
    }
    return *result;
}

KroResult CKroLocalGamestateTrack::SetVids(const KroVidList& list) {
    if (list.count != 0 && !list.vids) {
        return KRO_E_INVALIDARG;
    }
    m_vid.Store(list.count != 0 ? std::optional(list.vids[0]) : std::nullopt);
    return KRO_S_OK;
}

KroResult CKroLocalGamestateTrack::GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
    using Self = CKroLocalGamestateTrack;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackOption_SendingData), Yields<bool>([](Self&) { return true; })},
        {KRO_OPTION(KroTrackOption_Bandwidth), Fills<KroTrackBandwidth>([](Self&, KroTrackBandwidth& bandwidth) {
             bandwidth.uMaxBandwidth = kBandwidth;
             bandwidth.uMinBandwidth = kBandwidth;
         })},
    };
    const OptionLog log{"CKroLocalGamestateTrack::GetOption", this, kRefuseWithGivenSize};
    const auto result = ApplyTrackOption(kRows, *this, log, eOption, pValue, uSize);
    return result ? *result : CKroGamestateTrack::GetOption(eOption, pValue, uSize);
}

}  // namespace kro
