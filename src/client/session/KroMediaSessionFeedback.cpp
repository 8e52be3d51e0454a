// What the RTP library reports, passed on to the host's observers and to the local tracks.
#include <algorithm>
#include <array>

#include "core/KroSaturate.h"
#include "kro/KroTrackEvents.h"
#include "kro/KroTrackOptions.h"
#include "session/KroMediaSession.h"

namespace kro {
namespace {

using Observer = IKroMediaMessageTransmitterObserver;

enum KeyFrameReason : int32_t { kOrdinary = 0, kFullIntra = 1, kInstant = 2 };

constexpr uint32_t kHighestFilterType = 2;

uint32_t BytesToBits(uint32_t uBytes) {
    return SaturatingCast<uint32_t>(uBytes * 8.0);
}

uint32_t Thousandths(float fRatio) {
    return SaturatingCast<uint32_t>(fRatio * 1000.0F);
}

KroKeyFrameRequest ToKeyFrameRequest(const nasp::PictureLoss& loss) {
    const KeyFrameReason eReason = loss.bInstant ? kInstant : loss.bFir || loss.bMandatory ? kFullIntra : kOrdinary;
    return {loss.bInstant, loss.bFir, loss.bMandatory, 0, loss.uTimestamp, loss.uResolutionIndex, eReason};
}

template <typename Record>
void SendEvent(IKroMediaTrack& track, KroTrackEvent eEvent, Record record) {
    track.SendEvent(eEvent, &record, sizeof(record));
}

/// A track that refuses, or writes only some of the values, adds nothing for the others.
uint32_t BandwidthOf(IKroMediaTrack& track, uint32_t KroTrackBandwidth::*pValue) {
    KroTrackBandwidth bandwidth{};
    track.GetOption(KroTrackOption_Bandwidth, &bandwidth, sizeof(bandwidth));
    return bandwidth.*pValue;
}

}  // namespace

KroResult CKroMediaSession::IndicatePictureLoss(uint32_t uSourceId, uint32_t uSSRC, uint32_t uTimestamp, bool bFir,
                                                bool* pMsync) {
    KRO_DETAIL_THIS(KRO_SESSION("IndicatePictureLoss")
                    << ", source ID = " << uSourceId << ", SSRC = " << uSSRC << ", bFir = " << bFir);
    return WithClient({}, [&](Client& client) {
        return Report(client.IndicatePictureLoss(uSourceId, uSSRC, uTimestamp, bFir, pMsync),
                      "IndicatePictureLoss, indicate", KroTraceLevel_Detail);
    });
}

KroResult CKroMediaSession::IndicatePictureLossTimeout(uint32_t uSourceId) {
    KRO_INFO_THIS(KRO_SESSION("IndicatePictureLossTimeout") << ", source ID = " << uSourceId);
    return WithClient({}, [&](Client& client) {
        return Report(client.IndicatePictureLossTimeout(uSourceId), "IndicatePictureLossTimeout, indicate");
    });
}

KroResult CKroMediaSession::OnPictureLossIndication(uint32_t uSourceId, uint32_t uStreamId,
                                                    const nasp::PictureLoss* pLoss) {
    KRO_DETAIL_THIS(KRO_SESSION("OnPictureLossIndication, begin"));
    if (!pLoss) {
        return KRO_E_INVALIDPOINTER;
    }
    const KroResult result = NotifyObservers<Observer>([&](Observer& observer) {
        KroKeyFrameRequest request = ToKeyFrameRequest(*pLoss);
        observer.OnPictureLossIndication(this, uSourceId, uStreamId, &request);
    });
    KRO_INFO_THIS(KRO_SESSION("OnPictureLossIndication, end")
                  << ", soruce ID = " << uSourceId << ", stream ID = " << uStreamId << ", bFir = " << pLoss->bFir
                  << ", instant = " << pLoss->bInstant << ", timestamp = " << pLoss->uTimestamp
                  << ", bMandatory = " << pLoss->bMandatory);
    return Mapped(result);
}

KroResult CKroMediaSession::OnActiveSpeakerIndication(const KroActiveSpeakerIndication* pIndication) {
    KRO_DETAIL_THIS(KRO_SESSION("OnActiveSpeakerIndication, begin"));
    return Mapped(
        NotifyObservers<Observer>([&](Observer& observer) { observer.OnActiveSpeakerIndication(pIndication); }));
}

void CKroMediaSession::OnReceiverBandwidthUpdate(uint32_t uBandwidth) {
    KRO_DETAIL_THIS(KRO_SESSION("OnReceiverBandwidthUpdate, begin"));
    NotifyObservers<Observer>([&](Observer& observer) { observer.OnReceiverBandwidthUpdate(uBandwidth); });
    KRO_INFO_THIS(KRO_SESSION("OnReceiverBandwidthUpdate, end") << ",bandwidth = " << uBandwidth);
}

KroResult CKroMediaSession::OnOrvaDredRecommended(bool bDred) {
    KRO_DETAIL_THIS(KRO_SESSION("OnOrvaDredRecommended, begin"));
    const KroResult result =
        NotifyObservers<Observer>([&](Observer& observer) { observer.OnOrvaDredRecommended(bDred); });
    KRO_INFO_THIS(KRO_SESSION("OnOrvaDredRecommended") << ",isDred = " << bDred);
    return Mapped(result);
}

void CKroMediaSession::OnUplinkStatus(const nasp::NetworkStatus& status) {
    const KroUpLinkStat uplink{.loss_ratio = Thousandths(status.fLossRatio),
                               .delay = status.uDelay,
                               .jitter = status.uJitter,
                               .recv_rate = 0,
                               .dwEvaluateBandwidth = BytesToBits(status.uBandwidth),
                               .nCongestStatus = status.uCongestion};
    for (const auto& pTrack : LocalTracks()) {
        SendEvent(*pTrack, KroTrackEvent_UpLinkStat, uplink);
    }
}

void CKroMediaSession::NotifyStreamBandwidth(const nasp::StreamDescription& stream, uint32_t uBandwidth) {
    // Tracks refuse a null list, even an empty one.
    std::array<uint8_t, UINT8_MAX> vids{};
    KroStreamInfo info{};
    info.DID = stream.uDID;
    info.uBandwidth = uBandwidth;
    info.vidCount = stream.pVIDs ? stream.uVIDCount : 0;
    info.vidArray = vids.data();
    std::copy_n(stream.pVIDs, info.vidCount, vids.begin());

    for (const auto& pTrack : LocalTracks()) {
        if (HasLabel(*pTrack, stream.uLabel)) {
            SendEvent(*pTrack, KroTrackEvent_StreamInfo, info);
            KRO_INFO_THIS("CKroMediaSession::NotifyStreamBandwidth, TrackLabel = "
                          << stream.uLabel << ", DID = " << stream.uDID
                          << ", BwInBitPerSec = " << BytesToBits(uBandwidth));
        }
    }
}

KroResult CKroMediaSession::QueryTrackBandwidth(nasp::BandwidthQuery eKind, uint32_t* pBandwidth, void* pValue) {
    const Tracks tracks = LocalTracks();
    if (tracks.empty()) {
        return KRO_E_FAIL;
    }
    *pBandwidth = 0;
    for (const auto& pTrack : tracks) {
        switch (eKind) {
            case nasp::BandwidthQuery::First:
                *pBandwidth += BandwidthOf(*pTrack, &KroTrackBandwidth::uMaxBandwidth);
                break;
            case nasp::BandwidthQuery::Second:
                *pBandwidth += BandwidthOf(*pTrack, &KroTrackBandwidth::uMinBandwidth);
                break;
            case nasp::BandwidthQuery::Third:
                *pBandwidth += BandwidthOf(*pTrack, &KroTrackBandwidth::uMaxSubscribedBandwidth);
                break;
            case nasp::BandwidthQuery::AdaptiveConfig:
                pTrack->GetOption(KroTrackOption_AdaptiveBandwidthConfig, pValue, nasp::kAdaptiveConfigSize);
                break;
        }
    }
    return KRO_S_OK;
}

void CKroMediaSession::OnSendingFilterInfo(const nasp::StreamKey& key, uint32_t uType, uint32_t uTotalLen,
                                           const uint8_t* pInfoData, uint32_t uInfoDataLen) {
    if (const auto pTrack = FirstLocalTrack(key.uLabel)) {
        SendEvent(*pTrack, KroTrackEvent_SendingFilterInfo,
                  KroSendingFilterInfo{uType <= kHighestFilterType ? uType : 0, uTotalLen, pInfoData, uInfoDataLen, 0});
    }
}

void CKroMediaSession::OnSendingStatusChanged(const nasp::StreamKey& key, uint32_t uUsedBufferSize,
                                              uint32_t uCurrentBufferFrames, uint32_t uTotalBufferSize) {
    if (const auto pTrack = FirstLocalTrack(key.uLabel)) {
        SendEvent(*pTrack, KroTrackEvent_SendingStatusChanged,
                  KroSendingBufferStatus{uUsedBufferSize, uCurrentBufferFrames, uTotalBufferSize, key.uDID});
    }
}

void CKroMediaSession::OnMaxRTPPayloadSizeUpdated(uint32_t uNewMaxPayloadSize) {
    if (m_uMaxRTPPayloadSize.exchange(uNewMaxPayloadSize) == uNewMaxPayloadSize) {
        return;
    }
    KRO_INFO_THIS(KRO_SESSION("OnMaxRTPPayloadSizeUpdated") << ", newMaxPayloadSize = " << uNewMaxPayloadSize
                                                            << ", ePacketizationMode = " << m_ePacketizationMode);
    if (m_ePacketizationMode == KroPacketizationMode_SingleUnit) {
        ApplyMaxPayloadSize(uNewMaxPayloadSize);
    }
}

}  // namespace kro
