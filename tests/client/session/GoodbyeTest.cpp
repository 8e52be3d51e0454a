// A stream that ends tells the peer so, through the host's transport, with an RTCP BYE.
#include <functional>

#include <gmock/gmock.h>

#include "backends/audio/ZubControl.h"
#include "backends/util/YqControl.h"
#include "kro/KroExternalMedia.h"
#include "kro/KroGamestateTrack.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroLocalVideoTrack.h"
#include "kro/KroMediaCodec.h"
#include "support/Endpoints.h"
#include "support/Engine.h"
#include "support/VideoCall.h"
#include "support/Wait.h"

namespace kro::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Lines = std::vector<std::string>;

constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kGoodbye = 203;

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t uAt) {
    return uint32_t{bytes.at(uAt)} << 24 | uint32_t{bytes.at(uAt + 1)} << 16 | uint32_t{bytes.at(uAt + 2)} << 8 |
           bytes.at(uAt + 3);
}

/// What the packets say, in order: "rtp SSRC" for each run of RTP packets of a source, and "bye SSRC" for each source
/// that an RTCP BYE names in a compound that begins with that source's sender report, as often as it is named.
Lines Goodbyes(const std::vector<Packet>& packets) {
    Lines seen;
    for (const Packet& packet : packets) {
        if (!packet.bRtcp) {
            seen.push_back("rtp " + std::to_string(packet.Ssrc()));
            continue;
        }
        const std::vector<uint8_t>& bytes = packet.bytes;
        for (size_t uAt = 0; uAt + 4 <= bytes.size(); uAt += (size_t{bytes[uAt + 2]} << 8 | bytes[uAt + 3]) * 4 + 4) {
            for (size_t i = 0; bytes[uAt + 1] == kGoodbye && i < (bytes[uAt] & 0x1FU); ++i) {
                const uint32_t uSsrc = BigEndian(bytes, uAt + 4 + 4 * i);
                const bool bReported = bytes.at(1) == kSenderReport && BigEndian(bytes, 4) == uSsrc;
                seen.push_back((bReported ? "bye " : "bye without a report ") + std::to_string(uSsrc));
            }
        }
    }
    // Only a run of RTP is one line: a BYE said twice is seen twice.
    const auto bothRtp = [](const std::string& a, const std::string& b) { return a == b && a.starts_with("rtp "); };
    seen.erase(std::unique(seen.begin(), seen.end(), bothRtp), seen.end());
    return seen;
}

class Goodbye : public EngineTest {
protected:
    struct Sender {
        const char* pName;
        KroSessionType eSession;
        RefPtr<IKroMediaTrack> pTrack;
        std::function<void()> send;  ///< Until a packet has left.
        bool bStopEnds;              ///< Whether Stop ends what the track sends.
    };

    Sender Microphone() {
        RefPtr<IKroLocalAudioTrack> pTrack;
        EXPECT_OK(m_pEngine->CreateLocalAudioTrack(pTrack.Receive()));
        RefPtr<IKroMediaCodecEnumerator> pCodecs;
        RefPtr<IKroMediaCodec> pPcmu;
        EXPECT_OK(m_pEngine->CreateMediaCodecEnumerator(KroMediaType_MainAudio, pCodecs.Receive()));
        EXPECT_OK(pCodecs->GetCodec(0, pPcmu.Receive()));
        EXPECT_OK(pTrack->SetCodec(pPcmu.Get()));
        return {"microphone", KroSessionType_Audio, pTrack, [this] { UntilSent([] {}); }, true};
    }

    Sender HostFedVideo() {
        RefPtr<IKroLocalVideoExternalTrack> pTrack;
        EXPECT_OK(m_pEngine->CreateLocalVideoExternalTrack(pTrack.Receive(), {}));
        RefPtr<IKroExternalInputter> pInputter;
        EXPECT_OK(pTrack->GetExternalInputter(pInputter.Receive()));
        return {"host-fed video", KroSessionType_Video, pTrack,
                [this, pInputter, uTime = uint32_t{0}]() mutable {
                    UntilSent([&] { EXPECT_OK(NoisePicture(64, 36, uTime += 33).PushInto(*pInputter)); });
                },
                true};
    }

    Sender ApplicationData() {
        RefPtr<IKroGamestateTrack> pTrack;
        EXPECT_OK(m_pEngine->CreateLocalGamestateTrack(pTrack.Receive()));
        return {"application data", KroSessionType_Gamestate, pTrack,
                [this, pTrack] {
                    UntilSent([&] { EXPECT_OK(pTrack->SendMediaData(reinterpret_cast<const uint8_t*>("hi"), 2, 0)); });
                },
                false};  // It sends whenever the host hands it data, started or not.
    }

    RefPtr<IKroMediaTrack> Silent(KroSessionType eSession) {
        RefPtr<IKroLocalAudioTrack> pAudio;
        RefPtr<IKroLocalVideoExternalTrack> pVideo;
        RefPtr<IKroGamestateTrack> pData;
        if (eSession == KroSessionType_Audio) {
            EXPECT_OK(m_pEngine->CreateLocalAudioExternalTrack(pAudio.Receive(), false));
            return pAudio;
        }
        if (eSession == KroSessionType_Video) {
            EXPECT_OK(m_pEngine->CreateLocalVideoExternalTrack(pVideo.Receive(), {}));
            return pVideo;
        }
        EXPECT_OK(m_pEngine->CreateLocalGamestateTrack(pData.Receive()));
        return pData;
    }

    void UntilSent(const std::function<void()>& send) {
        const size_t uBefore = m_call.a.transport.SentRtp();
        send();
        ASSERT_TRUE(RunUntil([&] { return m_call.a.transport.SentRtp() > uBefore; }));
        yqControl::Settle();
    }

    zubControl::ScopedReset m_reset;
    yqControl::FrozenClock m_clock;
    Connection m_call{*m_pEngine, *m_pEngine, KroSessionType_Audio};
};

TEST_F(Goodbye, EachStreamThatSentEndsWithAByeOnStopAndWhenTheSessionGoes) {
    for (Sender sender : {Microphone(), HostFedVideo(), ApplicationData()}) {
        SCOPED_TRACE(sender.pName);
        Endpoint& near = m_call.a;
        near.pSession.Reset();
        ASSERT_OK(m_pEngine->CreateMediaSession(sender.eSession, near.pSession.Receive()));
        ASSERT_OK(near->SetTransport(&near.transport));
        ASSERT_OK(near.Add(sender.pTrack));
        constexpr uint32_t kSsrc = 0x5EED;
        const KroRTPChannelConfig config{kSsrc};
        ASSERT_OK(sender.pTrack->ConfigRTPChannel(&config));
        const std::string bye = "bye " + std::to_string(kSsrc);

        // A track of the same kind that never sends, beside it, says nothing at all.
        const RefPtr<IKroMediaTrack> pSilent = Silent(sender.eSession);
        ASSERT_OK(near.Add(pSilent, 2));
        ASSERT_OK(pSilent->Start());

        ASSERT_OK(sender.pTrack->Start());
        sender.send();
        near.transport.Take();
        ASSERT_OK(sender.pTrack->Stop());
        EXPECT_EQ(Goodbyes(near.transport.Take()), sender.bStopEnds ? Lines{bye} : Lines{});
        ASSERT_OK(sender.pTrack->Stop());
        EXPECT_THAT(Goodbyes(near.transport.Take()), IsEmpty()) << "a stream ends once";

        // A track that leaves its session while it sends ends its stream.
        ASSERT_OK(sender.pTrack->Start());
        sender.send();
        near.transport.Take();
        ASSERT_OK(near.Remove(sender.pTrack));
        EXPECT_EQ(Goodbyes(near.transport.Take()), Lines{bye}) << "on RemoveTrack";
        ASSERT_OK(sender.pTrack->Stop());
        ASSERT_OK(near.Add(sender.pTrack));
        ASSERT_OK(sender.pTrack->ConfigRTPChannel(&config));

        ASSERT_OK(sender.pTrack->Start());
        sender.send();
        // The session goes with its transport still set, which its end takes away.
        near.pSession.Reset();
        EXPECT_THAT(Goodbyes(near.transport.Take()), ElementsAre("rtp " + std::to_string(kSsrc), bye));
        sender.pTrack->Uninit();
        pSilent->Uninit();
    }
}

}  // namespace
}  // namespace kro::test
