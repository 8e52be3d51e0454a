#include "audio_send/KroAudioDataTransport.h"

#include <cstring>

#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubCodecTable.h"
#include "platform/util/YqClock.h"
#include "track/KroAudioCodec.h"

namespace kro {
namespace {

constexpr uint32_t kLogIntervalMs = 5000;
constexpr uint32_t kPacketsPerQSBLine = 3000;
constexpr uint8_t kLevelMask = 0x7F;

KroCodecType PayloadTypeToCodecKind(uint8_t uPayloadType) {
    const KroCodecType eType = AudioCodecTypeOfPayload(uPayloadType);
    return eType == KroCodecType_Unknown ? KroCodecType_OPUS : eType;
}

}  // namespace

uint32_t ExternalTimestampScale(int32_t iPayloadType) {
    switch (iPayloadType) {
        case ZubPayloadType_PCMU:
        case ZubPayloadType_PCMA:
        case ZubPayloadType_G722:
            return 8;
        case ZubPayloadType_Opus:
            return 48;
        default:
            return 0;
    }
}

CAudioDataTransport::CAudioDataTransport(int32_t iChannelId, std::weak_ptr<IZubAudioEngine> pEngine)
    : m_pEngine(std::move(pEngine), "CAudioDataTransport", ThisTag{this}),
      m_iChannelId(iChannelId),
      m_usNextSequence(static_cast<uint16_t>(YqNowMs())) {
    KRO_DETAIL_THIS("CAudioDataTransport::CAudioDataTransport begin");
    if (const auto pLiveEngine = m_pEngine.Lock()) {
        pLiveEngine->RegisterSendTransport(m_iChannelId, this);
    }
    KRO_INFO_THIS("CAudioDataTransport::CAudioDataTransport end");
}

CAudioDataTransport::~CAudioDataTransport() {
    KRO_DETAIL_THIS("CAudioDataTransport::~CAudioDataTransport begin");
    if (const auto pEngine = m_pEngine.Lock()) {
        pEngine->UnregisterSendTransport(m_iChannelId, this);
    }
    KRO_INFO_THIS("CAudioDataTransport::~CAudioDataTransport end");
}

ZubResult CAudioDataTransport::SendPacket(uint32_t /*uChannel*/, const ZubAudioPacket* pPacket) {
    if (m_bStopSend || !m_bSendEnabled) {
        return ZUB_OK;
    }
    // Null while the destructor runs, which waits for this call.
    const auto pSelf = weak_from_this().lock();
    const auto pEngine = m_pEngine.LockOrNull("SendPacket");
    if (!pEngine || !pPacket || !pPacket->pPayload) {
        return kNotSent;
    }
    m_bDataArrived = true;
    if (m_uIntervalStart == kNoInterval) {
        m_uIntervalStart = pPacket->uCaptureTimeMs;
    }
    nasp::RTPMediaData record = MakeRecord(*pPacket);
    const VidList vids = m_vecVIDs.Load();
    record.uVIDCount = vids.uCount;
    record.pVIDs = vids.uCount != 0 ? vids.ids.data() : nullptr;
    SampleMeasures(*pEngine);
    return Deliver(record);
}

nasp::RTPMediaData CAudioDataTransport::MakeRecord(const ZubAudioPacket& packet) {
    nasp::RTPMediaData record{};
    record.eKind = nasp::MediaKind::Audio;
    record.uTimestamp = packet.uCaptureTimeMs;
    record.uRTPTimestamp = packet.uRtpTimestamp;
    record.eCodecType = PayloadTypeToCodecKind(packet.uPayloadType);
    record.bMarker = packet.bMarker != 0;
    record.uLength = packet.uLength;
    record.pData = packet.pPayload;
    record.uSSRC = packet.uSSRC;
    record.audio = {};
    record.audio.uSequence = m_usNextSequence++;
    record.audio.bVoice = packet.bVoice;
    record.audio.uLevel = packet.uLevel & kLevelMask;
    record.audio.bPrimary = 1;
    record.audio.uQSBId = NextQSBId();
    static_assert(sizeof(record.audio.engineData) == sizeof(packet.sendExtension));
    std::memcpy(record.audio.engineData, packet.sendExtension, sizeof(packet.sendExtension));
    if (m_bExternalTimestamp) {
        ApplyExternalTimestamp(record, packet.uPayloadType);
    }
    return record;
}

void CAudioDataTransport::ApplyExternalTimestamp(nasp::RTPMediaData& record, uint8_t uPayloadType) {
    record.uTimestamp = m_uExternalTimestampBase.fetch_add(kAudioPacketMs);
    if (const uint32_t uScale = ExternalTimestampScale(uPayloadType); uScale != 0) {
        record.uRTPTimestamp = record.uTimestamp * uScale;
    }
}

uint8_t CAudioDataTransport::NextQSBId() {
    static CallCounter s_packets;
    if (const uint32_t uId = m_uPacketQSBId; uId <= UINT8_MAX) {
        if (s_packets.Every(kPacketsPerQSBLine)) {
            KRO_INFO_THIS(" CAudioDataTransport::SendPacket Extension QSBID = " << uId);
        }
        m_uSentQSBId = static_cast<uint8_t>(uId);
    }
    return m_uSentQSBId;
}

void CAudioDataTransport::SampleMeasures(IZubAudioEngine& engine) {
    const auto sample = [&](ZubResult (IZubAudioEngine::*pMeasure)(float*), CKroSendStatistic Measures::*pStatistic) {
        float fValue = 0;
        if ((engine.*pMeasure)(&fValue) == ZUB_OK) {
            (*m_measures.Lock().*pStatistic).Add(fValue);
        }
    };
    sample(&IZubAudioEngine::GetSendMetricA, &Measures::metricA);
    sample(&IZubAudioEngine::GetSendMetricB, &Measures::metricB);
    sample(&IZubAudioEngine::GetVoiceLevel, &Measures::voiceLevel);
}

ZubResult CAudioDataTransport::Deliver(nasp::RTPMediaData& record) {
    const std::lock_guard lock(m_channelLock);
    // The host's transport may take the channel away from inside the call.
    const RefPtr<nasp::IRTPChannel> pChannel = m_pRTPchanel;
    if (!pChannel) {
        KRO_INFO_THIS("CAudioDataTransport::SendPacket, m_pRTPchanel is NULL!!!");
        return kNotSent;
    }
    const KroResult result = pChannel->SendMediaData(&record);
    const auto pLeftByChannel = RefPtr<IKroUnknown>::Adopt(record.pHolder);
    CountPacket(record);
    return result;
}

void CAudioDataTransport::CountPacket(const nasp::RTPMediaData& record) {
    ++m_uIntervalPackets;
    if (const uint32_t uIntervalMs = record.uTimestamp - m_uIntervalStart; uIntervalMs > kLogIntervalMs) {
        KRO_INFO_THIS("CAudioDataTransport::SendPacket, interval time(s):" << uIntervalMs / 1000
                                                                           << "sent packets:" << m_uIntervalPackets);
        m_uIntervalStart = record.uTimestamp;
        m_uIntervalPackets = 0;
    }
    if ((m_nTotalBytesend += record.uLength) == 0) {
        KRO_INFO_THIS("CAudioDataTransport::SendPacket, m_nTotalBytesend length is ZERO!!!");
    }
}

ZubResult CAudioDataTransport::SendDTMFPacket(int32_t iKey, uint16_t uVolume, uint16_t uDuration) {
    if (!m_pEngine.LockOrNull("SendDTMFPacket()")) {
        return kNotSent;
    }
    const std::lock_guard lock(m_channelLock);
    const RefPtr<nasp::IRTPChannel> pChannel = m_pRTPchanel;
    if (!pChannel) {
        KRO_WARNING_THIS("CAudioDataTransport::SendDTMFPacket(), m_pRTPchanel is NULL!!!");
        return kNotSent;
    }
    const KroResult result = pChannel->SendDTMF(static_cast<uint8_t>(iKey), uDuration, static_cast<uint8_t>(uVolume));
    KRO_INFO_THIS("CAudioDataTransport::SendDTMFPacket(), keyvalue = " << iKey << " durantion = " << uDuration
                                                                       << " volume = " << uVolume);
    return result;
}

void CAudioDataTransport::SetRTPChnnel(nasp::IRTPChannel* pChannel) {
    KRO_DETAIL_THIS("CAudioDataTransport::SetRTPChnnel begin, pRTPchnnel = " << pChannel);
    if (!pChannel) {
        m_bDataArrived = false;
    }
    {
        const std::lock_guard lock(m_channelLock);
        m_pRTPchanel = pChannel;
    }
    KRO_DETAIL_THIS("CAudioDataTransport::SetRTPChnnel end");
}

void CAudioDataTransport::SetExternalTimestampBase(uint32_t uBase) {
    m_uExternalTimestampBase = uBase;
    m_bExternalTimestamp = true;
    KRO_DETAIL_THIS("CAudioDataTransport::SetExternalTimestampBase,new timestamp base:" << uBase);
}

void CAudioDataTransport::SetVIDs(const uint8_t* pIds, uint8_t uCount) {
    VidList vids;
    if (pIds) {
        vids.uCount = uCount;
        std::copy_n(pIds, uCount, vids.ids.begin());
    }
    m_vecVIDs.Store(vids);
}

CAudioDataTransport::Statistics CAudioDataTransport::TakeSendStatistics() {
    const auto pMeasures = m_measures.Lock();
    return {pMeasures->metricA.Take(), pMeasures->metricB.Take(), pMeasures->voiceLevel.Take()};
}

void CAudioDataTransport::SetIdentity(uint64_t uIdentity) {
    dtCreateZindleEntity(KROIdentity::Unpack(uIdentity));
}

void CAudioDataTransport::dtCreateZindleEntity(KROIdentity identity) {
    const KroMediaType eKind = AudioStatisticsKind(identity.eSessionType);
    const bool bHadEntity = m_pAudioStatInfo.Get() != nullptr;
    const KroResult result = m_pAudioStatInfo.Acquire(eKind, identity.uCallId);
    if (result == KRO_S_FALSE) {
        KRO_INFO_THIS("CAudioDataTransport::dtCreateZindleEntity, same CallId to create. Do nothing");
        return;
    }
    if (bHadEntity) {
        KRO_INFO_THIS("CAudioDataTransport::dtCreateZindleEntity, release old AudioStatInfo");
    }
    if (KroFailed(result)) {
        KRO_INFO_THIS("CAudioDataTransport::dtCreateZindleEntity, create ZindleEntity callId=" << identity.uCallId
                                                                                               << " failed!");
        return;
    }
    KRO_INFO_THIS("CAudioDataTransport::dtCreateZindleEntity, create ZindleEntity on callId="
                  << identity.uCallId << " mediaEntityType = " << eKind
                  << " m_pAudioStatInfo = " << m_pAudioStatInfo.Get().get());
}

}  // namespace kro
