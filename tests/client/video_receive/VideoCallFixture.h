#pragma once

#include "RemoteVideoFixture.h"
#include "kro/KroLocalVideoTrack.h"
#include "kro/KroRTPTypes.h"
#include "support/Endpoints.h"

namespace kro::test {

inline constexpr uint32_t kSsrc = 4242;

/// A host-fed track at one end of a call, and the remote track with its renderer at the other; both are live.
class VideoCallTest : public RemoteVideoTest {
protected:
    VideoCallTest() {
        m_pSender = StartSender(m_call.a);
        EXPECT_OK(m_pSender->GetExternalInputter(m_pInputter.Receive()));
        StartReceiver(m_call.b, m_pTrack, m_renderer);
    }

    RefPtr<IKroLocalVideoExternalTrack> StartSender(Endpoint& endpoint) const {
        RefPtr<IKroLocalVideoExternalTrack> pSender;
        EXPECT_OK(m_pEngine->CreateLocalVideoExternalTrack(pSender.Receive(), {}));
        EXPECT_OK(endpoint.Add(pSender, kLabel));
        KroRTPChannelConfig config{};
        config.uSSRC = &endpoint == &m_call.a ? kSsrc : kSsrc + 1;
        EXPECT_OK(pSender->ConfigRTPChannel(&config));
        EXPECT_OK(pSender->Start());
        return pSender;
    }

    static void StartReceiver(Endpoint& endpoint, const RefPtr<IKroRemoteVideoTrack>& pTrack, VideoRecorder& renderer) {
        EXPECT_OK(endpoint.Add(pTrack, kLabel));
        EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));
        EXPECT_OK(pTrack->Start());
    }

    /// Returns when the other end has dealt with what has been sent.
    void Deliver() {
        m_call.Pump();
        yqControl::Settle();
    }

    VideoPicture Send(VideoPicture picture) {
        EXPECT_OK(picture.PushInto(*m_pInputter));
        Deliver();
        return picture;
    }

    VideoPicture SendNoise(uint32_t uTimestamp) { return Send(NoisePicture(64, 36, uTimestamp)); }

    /// Encodes the picture and gives the packets that it leaves in, which the test hands on.
    std::vector<Packet> Encode(const VideoPicture& picture) {
        EXPECT_OK(picture.PushInto(*m_pInputter));
        yqControl::Settle();
        return m_call.a.transport.TakeRtp();
    }

    Connection m_call{*m_pEngine, *m_pEngine, KroSessionType_Video};
    RefPtr<IKroLocalVideoExternalTrack> m_pSender;
    RefPtr<IKroExternalInputter> m_pInputter;
};

}  // namespace kro::test
