/*
 * Joins one channel's sending and receiving sides to the session they share. Received data goes to
 * the RtpReceiver and outgoing frames to SendFrame, while the channel itself handles the SSRC and
 * the end of its stream. The session lists a raw pointer to m_state, through which incoming RTCP
 * finds the channel, so the constructor and destructor must enter and remove it in step with the
 * object's life. Goodbyes are composed under the session's lock and sent after it is released.
 */
#include "backends/rtp/RtpChannel.h"

#include "backends/rtp/RtcpComposer.h"
#include "backends/rtp/RtpSender.h"
#include "backends/util/YqProbe.h"
#include "kro/KroMediaPackage.h"

using namespace kro;

namespace nasp {

// The result borrows the package's memory and copies nothing. The length is taken to count from
// the offset: offset 12 and length 100 give bytes 12 to 111.
std::optional<Bytes> ContentOf(IKroMediaPackage* pPackage) {
    uint8_t* pData = nullptr;
    uint32_t uOffset = 0;
    uint32_t uLength = 0;
    if (pPackage == nullptr || KroFailed(pPackage->GetDataPointer(&pData)) || pData == nullptr ||
        KroFailed(pPackage->GetDataOffset(&uOffset)) || KroFailed(pPackage->GetDataLength(&uLength))) {
        return std::nullopt;
    }
    return Bytes(pData + uOffset, uLength);
}

// Members are built in the order of their declaration, so the receiver gets a reference to m_state
// before that is constructed and may only keep it at that point. The label and receiver are filled
// in before the list makes m_state reachable from other threads.
RtpChannel::RtpChannel(std::shared_ptr<RtpSession> pSession, uint32_t uLabel)
    : m_pSession(std::move(pSession)), m_pReceiver(std::make_shared<RtpReceiver>(m_pSession, m_state, uLabel)) {
    m_state.uLabel = uLabel;
    m_state.pReceiver = m_pReceiver;
    m_pSession->Lock()->channels.push_back(&m_state);
}

RtpChannel::~RtpChannel() {
    // Says goodbye while the session still lists the channel. Close() follows because an incoming
    // BYE may hold the receiver for longer than the channel and its m_state exist.
    EndStream();
    m_pReceiver->Close();
    std::erase(m_pSession->Lock()->channels, &m_state);
}

uint32_t RtpChannel::Ssrc() const {
    const auto state = m_pSession->Lock();
    return m_state.sent.uSsrc;
}

KroResult RtpChannel::ReceiveRTPPacket(const uint8_t* pData, uint32_t uLength, uint8_t uFlag) {
    YQ_PROBE("ReceiveRTPPacket", uLength, uFlag);
    return pData == nullptr ? KRO_E_INVALIDARG : m_pReceiver->Receive({pData, uLength});
}

KroResult RtpChannel::ReceiveRTPPackage(IKroMediaPackage* pPackage) {
    YQ_PROBE("ReceiveRTPPackage");
    const std::optional<Bytes> content = ContentOf(pPackage);
    return content ? m_pReceiver->Receive(*content) : KRO_E_INVALIDARG;
}

KroResult RtpChannel::SendDTMF(uint8_t uEvent, uint16_t uDuration, uint8_t uVolume) {
    YQ_PROBE("SendDTMF", uEvent, uDuration, uVolume);
    return KRO_E_NOTIMPL;
}

KroResult RtpChannel::Configure(const KroRTPChannelConfig* pConfig) {
    YQ_PROBE("Configure");
    if (pConfig == nullptr) {
        return KRO_E_INVALIDARG;
    }
    RtcpBatch goodbye;
    {
        const auto state = m_pSession->Lock();
        // Must precede the search below, which would find this very channel and refuse its own
        // SSRC. An SSRC of 0 asks for no change.
        if (pConfig->uSSRC == 0 || pConfig->uSSRC == m_state.sent.uSsrc) {
            return KRO_S_OK;
        }
        if (state->FindSender(pConfig->uSSRC) != nullptr) {
            return KRO_E_ALREADYEXIST;
        }
        if (m_state.sent.bLive) {  // Another SSRC is another stream, so the old one ends.
            // Composed before the reset, which wipes the SSRC and counters of the old stream.
            ComposeGoodbye(*state, m_state.sent, Now(), goodbye);
        }
        m_state.sent = {};  // With counters of its own.
        m_state.sent.uSsrc = pConfig->uSSRC;
    }
    // The result is dropped: the new SSRC is in force whether or not the goodbye could leave.
    m_pSession->SendRtcp(goodbye);
    return KRO_S_OK;
}

KroResult RtpChannel::AddExternalRenderer(IKroExternalRenderer* pRenderer, bool bDataTerminated, bool bAlternateKind) {
    YQ_PROBE("AddExternalRenderer", bDataTerminated, bAlternateKind);
    if (pRenderer == nullptr) {
        return KRO_E_INVALIDARG;
    }
    return m_pReceiver->AddHook(pRenderer, bDataTerminated) ? KRO_S_OK : KRO_E_ALREADYEXIST;
}

KroResult RtpChannel::RemoveExternalRenderer() {
    YQ_PROBE("RemoveExternalRenderer");
    return m_pReceiver->RemoveHook() ? KRO_S_OK : KRO_E_NOTFOUND;
}

KroResult RtpChannel::SendMediaData(RTPMediaData* pData) {
    YQ_PROBE("SendMediaData");
    return pData == nullptr ? KRO_E_INVALIDARG : SendFrame(*m_pSession, m_state, *pData);
}

KroResult RtpChannel::EndSending() {
    YQ_PROBE("EndSending");
    return EndStream();
}

KroResult RtpChannel::EndStream() {
    RtcpBatch goodbye;
    // The lock lives to the end of the if statement, so SendRtcp runs without it. With no live
    // stream the batch stays empty and the caller gets KRO_S_FALSE.
    if (const auto state = m_pSession->Lock(); m_state.sent.bLive) {
        ComposeGoodbye(*state, m_state.sent, Now(), goodbye);
    }
    return goodbye.Count() == 0 ? KRO_S_FALSE : m_pSession->SendRtcp(goodbye);
}

KroResult RtpChannel::SetMediaDataRecvSink(IMediaDataRecvSink* pSink) {
    YQ_PROBE("SetMediaDataRecvSink", pSink != nullptr);
    m_pReceiver->SetSink(pSink);
    return KRO_S_OK;
}

}  // namespace nasp
