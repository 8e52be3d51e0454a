#include "Stream.h"

#include <vector>

#include "kro/KroSessionOptions.h"

namespace {

constexpr KroCodecPayloadTypeMap kH264{KroCodecType_AVC, kVideoPayloadType, {}, 90000};
constexpr auto kStopCheckPeriod = 20ms;
constexpr int kPortPairAttempts = 20;
constexpr uint32_t kRtpHeaderBytes = 12;
constexpr uint8_t kRtcpBye = 203;
constexpr size_t kRtcpHeaderBytes = 4;

/// Whether one of the packets of a compound RTCP packet is a BYE.
bool HoldsBye(std::span<const uint8_t> compound) {
    for (size_t uAt = 0; uAt + kRtcpHeaderBytes <= compound.size();) {
        if (compound[uAt + 1] == kRtcpBye) {
            return true;
        }
        uAt += (size_t{compound[uAt + 2]} << 8 | compound[uAt + 3]) * 4 + kRtcpHeaderBytes;  // Its length, in words.
    }
    return false;
}

template <typename Value>
void SetOption(IKroMediaSession& session, KroSessionOption eOption, Value value) {
    Check(session.SetOption(eOption, &value, sizeof(value)), "configure the session");
}

}  // namespace

Stream::Stream(const Engine& engine, KroSessionType eType, Address local, std::optional<Address> peer, int32_t iFps)
    : m_peer(peer) {
    Bind(local);
    if (peer) {
        m_rtcpPeer = peer->NextPortUp();
        if (iFps > 0) {
            m_pacer.emplace(*m_rtp, *peer, std::chrono::microseconds(std::chrono::seconds(1)) / iFps);
        }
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
    if (m_pacer) {
        m_pacer->Flush();  // Whether or not a BYE has waited for it already.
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
            // RTCP goes to the sender of the stream that the library takes, on the port above its RTP.
            if (KroSucceeded(m_pSession->ReceiveRTPPacket(m_pTrack, packet.data(), *uSize, 0))) {
                const std::lock_guard lock(m_mutex);
                m_rtcpPeer = from.NextPortUp();
            }
        }
    }
}

void Stream::ReceiveRtcp() {
    // Whoever sends it, RTCP moves nothing: anyone could send some.
    std::vector<uint8_t> packet(kKroMaxPacketSize);
    for (Address from; m_bReceiving;) {
        if (const auto uSize = m_rtcp->Receive(packet, from, kStopCheckPeriod)) {
            m_pSession->ReceiveRTCPPacket(packet.data(), *uSize);
        }
    }
}

KroResult Stream::SendRTPPacket(uint32_t, const uint8_t* pData, uint32_t uSize) {
    if (!m_peer) {
        return KRO_E_FAIL;
    }
    if (m_pacer) {
        m_pacer->Send({pData, uSize});
        return KRO_S_OK;
    }
    return m_rtp->Send(*m_peer, {pData, uSize}) ? KRO_S_OK : KRO_E_FAIL;
}

KroResult Stream::SendRTCPPacket(const uint8_t* pData, uint32_t uSize) {
    // The peer ends the stream at its BYE, which must not overtake the last pictures.
    if (m_pacer && HoldsBye({pData, uSize})) {
        m_pacer->Flush();
    }
    const std::lock_guard lock(m_mutex);
    return m_rtcpPeer && m_rtcp->Send(*m_rtcpPeer, {pData, uSize}) ? KRO_S_OK : KRO_E_FAIL;
}

KroResult Stream::OnPictureLossIndication(IKroMediaSession*, uint32_t, uint32_t, KroKeyFrameRequest* pRequest) {
    return m_pTrack->SendEvent(KroTrackEvent_ForceKeyFrame, pRequest, sizeof(*pRequest));
}
