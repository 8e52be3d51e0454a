#include "Stream.h"

#include <vector>

#include "kro/KroSessionOptions.h"

namespace {

constexpr KroCodecPayloadTypeMap kH264{KroCodecType_AVC, kVideoPayloadType, {}, 90000};
constexpr auto kStopCheckPeriod = 20ms;
constexpr int kPortPairAttempts = 20;
constexpr uint32_t kPacketsPerBurst = 32;
constexpr uint32_t kRtpHeaderBytes = 12;

template <typename Value>
void SetOption(IKroMediaSession& session, KroSessionOption eOption, Value value) {
    Check(session.SetOption(eOption, &value, sizeof(value)), "configure the session");
}

}  // namespace

Stream::Stream(const Engine& engine, KroSessionType eType, Address local, std::optional<Address> peer) : m_peer(peer) {
    Bind(local);
    if (peer) {
        m_rtcpPeer = peer->NextPortUp();
    }
    Check(engine->CreateMediaSession(eType, Out(m_pSession)), "create a session");
    if (eType == KroSessionType_Video || eType == KroSessionType_ScreenShare) {
        SetOption(*m_pSession, KroSessionOption_CodecPayloadTypeMap, kH264);
        SetOption(*m_pSession, KroSessionOption_PacketizationMode, KroPacketizationMode_Fragmented);
    }
    Check(m_pSession->SetTransport(this), "set the transport");
}

Stream::~Stream() {
    Stop();
    m_pSession->SetTransport(nullptr);
}

void Stream::Bind(Address local) {
    for (int iAttempt = 1; !m_rtcp; ++iAttempt) {
        try {
            m_rtp.emplace(local);
            m_rtcp.emplace(m_rtp->LocalAddress().NextPortUp());
        } catch (const std::runtime_error&) {
            // The port above a free one may be taken.
            if (local.uPort != 0 || iAttempt == kPortPairAttempts) {
                throw;
            }
        }
    }
}

KroSessionStatistics Stream::Statistics() const {
    KroSessionStatistics statistics{};
    Check(m_pSession->GetStatistics(&statistics), "read the statistics");
    return statistics;
}

std::optional<uint8_t> Stream::PayloadType() const {
    const int32_t iType = m_iPayloadType;
    return iType < 0 ? std::nullopt : std::optional(static_cast<uint8_t>(iType));
}

void Stream::Start(IKroMediaTrack& track, bool bStartDevice) {
    Check(m_pSession->AddTrack(&track), "add the track");
    m_pTrack = &track;
    Check(m_pSession->AddObserver(this), "observe the session");
    Check(track.Start(bStartDevice), "start the track");
    m_bReceiving = true;
    m_rtcpThread = std::thread(&Stream::ReceiveRtcp, this);
    if (!m_peer) {
        m_rtpThread = std::thread(&Stream::ReceiveRtp, this);
    }
}

void Stream::Stop() {
    m_bReceiving = false;
    for (std::thread* pThread : {&m_rtpThread, &m_rtcpThread}) {
        if (pThread->joinable()) {
            pThread->join();
        }
    }
    if (m_pTrack) {
        m_pSession->RemoveObserver(this);
        m_pTrack->Stop();
        m_pSession->RemoveTrack(m_pTrack);
        m_pTrack = nullptr;
    }
}

void Stream::ReceiveRtp() {
    std::vector<uint8_t> packet(kKroMaxPacketSize);
    for (Address from; m_bReceiving;) {
        if (const auto uSize = m_rtp->Receive(packet, from, kStopCheckPeriod)) {
            if (*uSize >= kRtpHeaderBytes) {
                // Marked as arrived first, so that a reader who sees the latest type also sees it among those come.
                m_arrived[packet[1] & kPayloadTypeBits] = true;
                m_iPayloadType = packet[1] & kPayloadTypeBits;
            }
            m_pSession->ReceiveRTPPacket(m_pTrack, packet.data(), *uSize, 0);
        }
    }
}

void Stream::ReceiveRtcp() {
    std::vector<uint8_t> packet(kKroMaxPacketSize);
    for (Address from; m_bReceiving;) {
        const auto uSize = m_rtcp->Receive(packet, from, kStopCheckPeriod);
        if (uSize && KroSucceeded(m_pSession->ReceiveRTCPPacket(packet.data(), *uSize)) && !m_peer) {
            const std::lock_guard lock(m_mutex);
            m_rtcpPeer = from;
        }
    }
}

KroResult Stream::SendRTPPacket(uint32_t, const uint8_t* pData, uint32_t uSize) {
    // The library does not pace, and a large picture sent at once would overflow the peer's socket.
    if (++m_uPacketsSent % kPacketsPerBurst == 0) {
        std::this_thread::sleep_for(1ms);
    }
    return m_peer && m_rtp->Send(*m_peer, {pData, uSize}) ? KRO_S_OK : KRO_E_FAIL;
}

KroResult Stream::SendRTCPPacket(const uint8_t* pData, uint32_t uSize) {
    const std::lock_guard lock(m_mutex);
    return m_rtcpPeer && m_rtcp->Send(*m_rtcpPeer, {pData, uSize}) ? KRO_S_OK : KRO_E_FAIL;
}

KroResult Stream::OnPictureLossIndication(IKroMediaSession*, uint32_t, uint32_t, KroKeyFrameRequest* pRequest) {
    return m_pTrack->SendEvent(KroTrackEvent_ForceKeyFrame, pRequest, sizeof(*pRequest));
}
