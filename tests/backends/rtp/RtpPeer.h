/*
 * Stands in for the network and the application around a session client and its channel. The
 * object is itself their transport, media sink and observer, so the calls they make land in
 * recorders that a test can read afterwards. Sending starts with Send or SendAudio, and the
 * packets stay in `rtp` and `rtcp` until PassRtpTo or PassRtcpTo hands them to another peer.
 * Delivery is therefore a separate step, and a test may inspect, withhold or alter packets in
 * between.
 */
#pragma once

#include <vector>

#include "backends/util/YqControl.h"
#include "kro/KroMediaPackage.h"
#include "kro/KroMediaTransport.h"
#include "platform/rtp/RTPChannel.h"
#include "platform/rtp/RTPSessionClient.h"
#include "platform/util/KroObject.h"
#include "platform/util/RefPtr.h"
#include "support/Recorder.h"
#include "support/Results.h"

namespace kro::test {

using Buffer = std::vector<uint8_t>;

/// A record as a sink saw it, with copies of what it pointed to.
struct ReceivedMedia {
    // The struct as it was handed over; the bytes and contributing sources are held in the vectors
    // beside it, so they outlast the callback.
    nasp::RTPMediaData record;
    Buffer data;
    std::vector<uint32_t> csrcs;
};

struct PictureRequest {
    uint32_t uLabel;
    uint32_t uSsrc;
    bool bFir;
    bool operator==(const PictureRequest&) const = default;
};

/// A session client with one channel, and a record of all that the two call.
class RtpPeer : public IKroMediaTransport,
                public nasp::IMediaDataRecvSink,
                public nasp::INetworkStatusObserver,
                public nasp::IRTPPayloadSpecificIndicationSink,
                public nasp::IRTPSessionConfigObserver {
public:
    explicit RtpPeer(uint32_t uLabel);
    ~RtpPeer() override;

    KroResult Send(nasp::MediaKind eKind, KroCodecType eCodec, const Buffer& data, uint32_t uRtpTime = 0,
                   uint32_t uCaptureMs = 0);
    /// A frame of PCMU: the `uIndex`th of 20 ms, counted from capture time 5000 and RTP time 1000.
    KroResult SendAudio(uint32_t uIndex = 0);
    KroResult Receive(const Buffer& packet) const;
    KroResult ReceiveRtcp(const Buffer& packet) const;
    /// Hand over what has been sent so far, expecting `eAnswer` for each packet.
    void PassRtpTo(const RtpPeer& other, kro::KroResult eAnswer = kro::KRO_S_OK);
    void PassRtcpTo(const RtpPeer& other);
    KroSessionStatistics Statistics() const;

    Recorder<Buffer> rtp;
    Recorder<Buffer> rtcp;
    Recorder<ReceivedMedia> media;
    Recorder<nasp::NetworkStatus> uplink;
    Recorder<std::pair<uint32_t, uint32_t>> labelsAndShares;
    Recorder<PictureRequest> pictureRequests;
    Recorder<KroActiveSpeakerIndication> speakers;
    Recorder<uint32_t> payloadLimits;
    // What SendRTPPacket returns. The packet is recorded first, so one that is refused still
    // appears in `rtp`. RTCP does not heed it.
    KroResult transportAnswer = KRO_S_OK;
    std::function<void()> onMedia;

    uint32_t uSsrc = 0;
    // Declared after the recorders, so references still held at destruction are dropped first, the
    // channel's before the client's, and a call made meanwhile still finds its recorder alive.
    RefPtr<nasp::IRTPSessionClient> pClient;
    RefPtr<nasp::IRTPChannel> pChannel;

private:
    // T is deduced from the recorder alone, because type_identity_t takes `item` out of deduction.
    // That is what lets callers pass a braced list such as {p, p + uSize}.
    template <typename T>
    static KroResult Note(Recorder<T>& recorder, std::type_identity_t<T> item, KroResult result = KRO_S_OK) {
        recorder.Add(std::move(item));
        return result;
    }

    KroResult SendRTPPacket(uint32_t, const uint8_t* p, uint32_t uSize) override {
        return Note(rtp, {p, p + uSize}, transportAnswer);
    }
    KroResult SendRTCPPacket(const uint8_t* p, uint32_t uSize) override { return Note(rtcp, {p, p + uSize}); }
    KroResult OnRecvMediaData(nasp::RTPMediaData* pData, void*, const nasp::RecvAudioExtraInfo*) override;
    KroResult GetPlayingSSRCAndSeq(uint32_t*, uint16_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetPlayingSSRCAndFlag(uint32_t*, uint8_t*) override { return KRO_E_NOTIMPL; }
    void OnUplinkStatus(const nasp::NetworkStatus& status) override { uplink.Add(status); }
    void NotifyStreamBandwidth(const nasp::StreamDescription& stream, uint32_t uShare) override {
        labelsAndShares.Add({stream.uLabel, uShare});
    }
    void OnReceiverBandwidthUpdate(uint32_t) override {}
    KroResult OnPictureLossIndication(uint32_t uLabel, uint32_t uStream, const nasp::PictureLoss* pLoss) override {
        // Any nonzero bFir becomes true, so requests compare equal whatever value the flag had.
        return Note(pictureRequests, {uLabel, uStream, pLoss->bFir != 0});
    }
    KroResult OnActiveSpeakerIndication(const KroActiveSpeakerIndication* p) override { return Note(speakers, *p); }
    void OnMaxRTPPayloadSizeUpdated(uint32_t uSize) override { payloadLimits.Add(uSize); }
    // Accepted but not recorded, so a test cannot observe it here.
    KroResult OnOrvaDredRecommended(bool) override { return KRO_S_OK; }
};

/// Two peers, between which only the test moves packets and time.
class RtpPeers : public testing::Test {
protected:
    // Must stay ahead of the peers: members are built in order and destroyed in reverse, so the
    // clock exists for the whole life of both.
    yqControl::FrozenClock m_clock;
    RtpPeer a{1};
    RtpPeer b{2};
};

}  // namespace kro::test
