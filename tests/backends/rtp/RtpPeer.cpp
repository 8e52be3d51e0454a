#include "RtpPeer.h"

namespace kro::test {
namespace {

/// Holds its packet behind a few other bytes, as a host's package may.
class OffsetPackage final : public CKroObject<Offers<>, IKroMediaPackage> {
public:
    explicit OffsetPackage(Buffer packet) : m_data(std::move(packet)) { m_data.insert(m_data.begin(), kOffset, 0xFF); }

    KroResult GetDataPointer(uint8_t** ppData) override { return Give(ppData, m_data.data()); }
    KroResult GetDataOffset(uint32_t* pOffset) override { return Give(pOffset, kOffset); }
    KroResult GetDataSize(uint32_t* pSize) override { return Give(pSize, static_cast<uint32_t>(m_data.size())); }
    KroResult GetDataLength(uint32_t* pLength) override {
        return Give(pLength, static_cast<uint32_t>(m_data.size() - kOffset));
    }
    KroResult GetTimestamp(uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult SetTimestamp(uint32_t) override { return KRO_E_NOTIMPL; }
    KroResult GetFormatType(KroMediaFormatType*) override { return KRO_E_NOTIMPL; }
    KroResult GetFormatSize(uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetFormatPointer(uint8_t**) override { return KRO_E_NOTIMPL; }
    KroResult SetDataOffset(uint32_t) override { return KRO_E_NOTIMPL; }
    KroResult SetDataLength(uint32_t) override { return KRO_E_NOTIMPL; }

private:
    static constexpr uint32_t kOffset = 3;

    template <typename T>
    static KroResult Give(T* pOut, T value) {
        *pOut = value;
        return KRO_S_OK;
    }

    Buffer m_data;
};

RefPtr<IKroMediaPackage> Wrap(const Buffer& packet) {
    return new OffsetPackage(packet);
}

}  // namespace

RtpPeer::RtpPeer(uint32_t uLabel)
    : pClient(nasp::NASPCreateRTPSessionClient({nasp::SessionType::Application, 1, {}, this}, false)),
      pChannel(pClient->CreateRTPChannel(uLabel, &uSsrc)) {
    pClient->SetTransport(this);
    pClient->SetSink(this);
    pClient->RegisterSessionConfigObserver(this);
    pChannel->SetMediaDataRecvSink(this);
}

RtpPeer::~RtpPeer() {
    pChannel = nullptr;
    pClient = nullptr;
}

KroResult RtpPeer::Send(nasp::MediaKind eKind, KroCodecType eCodec, const Buffer& data, uint32_t uRtpTime,
                        uint32_t uCaptureMs) {
    const uint8_t uVid = 7;
    nasp::RTPMediaData record{};
    record.eKind = eKind;
    record.eCodecType = eCodec;
    record.uTimestamp = uCaptureMs;
    record.uRTPTimestamp = uRtpTime;
    record.bMarker = 1;
    record.pData = data.data();
    record.uLength = static_cast<uint32_t>(data.size());
    record.uCSRCCount = 1;  // With a null pointer, as the gamestate track has it.
    record.uVIDCount = 1;
    record.pVIDs = &uVid;
    record.audio.bVoice = 1;
    record.audio.uLevel = 30;
    return pChannel->SendMediaData(&record);
}

KroResult RtpPeer::SendAudio(uint32_t uIndex) {
    return Send(nasp::MediaKind::Audio, KroCodecType_G711_ULAW, Buffer(160, 0x55), 1000 + uIndex * 160,
                5000 + uIndex * 20);
}

KroResult RtpPeer::Receive(const Buffer& packet) const {
    return pChannel->ReceiveRTPPacket(packet.data(), static_cast<uint32_t>(packet.size()), 0);
}

KroResult RtpPeer::ReceiveRtcp(const Buffer& packet) const {
    return pClient->ReceiveRTCPPacket(Wrap(packet).Get());
}

void RtpPeer::PassRtpTo(const RtpPeer& other, KroResult eAnswer) {
    for (const Buffer& packet : rtp.Take()) {
        EXPECT_EQ(other.pChannel->ReceiveRTPPackage(Wrap(packet).Get()), eAnswer);
    }
}

void RtpPeer::PassRtcpTo(const RtpPeer& other) {
    yqControl::Settle();
    for (const Buffer& packet : rtcp.Take()) {
        EXPECT_OK(other.ReceiveRtcp(packet));
    }
}

KroSessionStatistics RtpPeer::Statistics() const {
    KroSessionStatistics statistics{};
    EXPECT_OK(pClient->GetSessionStatistics(&statistics));
    return statistics;
}

KroResult RtpPeer::OnRecvMediaData(nasp::RTPMediaData* pData, void*, const nasp::RecvAudioExtraInfo*) {
    if (onMedia) {
        onMedia();
    }
    // The failure must not become the channel's answer.
    return Note(
        media,
        {*pData, {pData->pData, pData->pData + pData->uLength}, {pData->pCSRCs, pData->pCSRCs + pData->uCSRCCount}},
        KRO_E_FAIL);
}

}  // namespace kro::test
