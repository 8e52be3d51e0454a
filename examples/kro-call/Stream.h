#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "Host.h"
#include "Pacer.h"
#include "UdpSocket.h"
#include "kro/KroMediaSession.h"
#include "kro/KroMediaTrack.h"
#include "kro/KroMediaTransport.h"

/// The RTP payload type of video, which is H.264 in packetization mode 1.
inline constexpr uint8_t kVideoPayloadType = 96;

/// One end of one flow: a session with a single track, and the two sockets that carry its RTP and RTCP.
///
/// The library sends from its own threads, and each socket has a thread that receives; a BYE that it sends waits until
/// the pacer has sent the stream's last picture. m_mutex guards m_rtcpPeer.
class Stream final : private IKroMediaTransport, private IKroMediaMessageTransmitterObserver {
    static constexpr uint8_t kPayloadTypeBits = 0x7F;

public:
    /// Port 0 takes a free pair of ports. RTCP goes to the port above the peer's; without a peer nothing but RTCP is
    /// sent, to the port above the one that the RTP which the library takes comes from, whoever else sends RTCP.
    /// With `iFps`, the pictures that a stream of video sends at that rate have their packets spaced out.
    Stream(const Engine& engine, KroSessionType eType, Address local, std::optional<Address> peer = std::nullopt,
           int32_t iFps = 0);
    ~Stream() override;

    IKroMediaSession& Session() const { return *m_pSession; }
    Address LocalAddress() const { return m_rtp->LocalAddress(); }
    KroSessionStatistics Statistics() const;
    /// That of the newest RTP packet to arrive, once one has.
    std::optional<uint8_t> PayloadType() const;
    /// Whether an RTP packet of this payload type has arrived.
    bool HasArrived(uint8_t uPayloadType) const { return m_arrived[uPayloadType & kPayloadTypeBits]; }

    /// Adds the track, of which the session keeps a reference, and lets media flow.
    void Start(IKroMediaTrack& track, bool bStartDevice = true);
    /// The reverse; it may be repeated.
    void Stop();
    /// Of the RTP packets that the library handed over to be spaced out, those that the socket refused.
    uint32_t FailedPackets() const { return m_pacer ? m_pacer->FailedPackets() : 0; }

private:
    void Bind(Address local);
    void ReceiveRtp();
    void ReceiveRtcp();

    KroResult SendRTPPacket(uint32_t uLabel, const uint8_t* pData, uint32_t uSize) override;
    KroResult SendRTCPPacket(const uint8_t* pData, uint32_t uSize) override;

    KroResult OnPictureLossIndication(IKroMediaSession*, uint32_t, uint32_t, KroKeyFrameRequest* pRequest) override;
    KroResult OnActiveSpeakerIndication(const KroActiveSpeakerIndication*) override { return KRO_S_OK; }
    KroResult OnReceiverBandwidthUpdate(uint32_t) override { return KRO_S_OK; }
    KroResult OnOrvaDredRecommended(bool) override { return KRO_S_OK; }

    const std::optional<Address> m_peer;
    std::optional<UdpSocket> m_rtp;
    std::optional<UdpSocket> m_rtcp;
    std::mutex m_mutex;
    std::optional<Address> m_rtcpPeer;
    std::optional<Pacer> m_pacer;
    std::atomic<int32_t> m_iPayloadType{-1};
    std::array<std::atomic<bool>, kPayloadTypeBits + 1> m_arrived{};

    Ref<IKroMediaSession> m_pSession;
    IKroMediaTrack* m_pTrack = nullptr;
    std::atomic<bool> m_bReceiving{false};
    std::thread m_rtpThread;
    std::thread m_rtcpThread;
};
