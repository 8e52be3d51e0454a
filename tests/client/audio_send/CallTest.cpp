// Sending tracks in a call, and at its end.
#include <thread>

#include "SendFixture.h"
#include "kro/KroRemoteAudioTrack.h"
#include "support/Endpoints.h"

namespace kro::test {
namespace {

class SendCallTest : public SendTest {
protected:
    /// What a peer hears of the track while feed() runs.
    template <typename Feed>
    Samples Heard(const TrackPtr& pTrack, KroSessionType eType, KroCodecType eCodec, Feed feed) {
        const auto pPeer = NewEngine(kCallId + 1);
        PushedAudio listener(KroRenderKind_PlaybackToHardware);
        RefPtr<IKroRemoteAudioTrack> pRemote;
        EXPECT_OK(pPeer->CreateRemoteAudioTrack(pRemote.Receive()));
        Connection call(*m_pEngine, *pPeer, eType);
        EXPECT_OK(call.a.Add(pTrack));
        EXPECT_OK(call.b.Add(pRemote));
        EXPECT_OK(pRemote->AddExternalRenderer(&listener, nullptr));
        EXPECT_OK(pRemote->Start());
        EXPECT_OK(pTrack->SetCodec(Codec(eCodec).Get()));
        EXPECT_OK(pTrack->Start());
        for (uint32_t uMs = 0; uMs < 400; uMs += 20) {
            if (uMs == 200) {
                listener.Take();
            }
            feed(uMs);
            call.RunFor(20ms);
        }
        EXPECT_OK(pTrack->Stop());
        EXPECT_OK(pRemote->RemoveExternalRenderer(&listener));
        return listener.Take();
    }

    /// Of a tone in the 200 ms that Heard gives.
    static double Amplitude(const Samples& heard, double dHertz) {
        return AmplitudeAt(heard, dHertz, static_cast<uint32_t>(heard.size() * 5));
    }
};

TEST_F(SendCallTest, EachSourceArrivesAsItsSignal) {
    const auto nothing = [](uint32_t) {};
    EXPECT_NEAR(Amplitude(Heard(Microphone(), KroSessionType_Audio, KroCodecType_G711_ULAW, nothing),
                          zubControl::kMicrophoneToneHz),
                8192, 200);
    EXPECT_NEAR(
        Amplitude(Heard(Sharing(), KroSessionType_AudioSlide, KroCodecType_OPUS, nothing), zubControl::kSharingToneHz),
        8192, 200);
    const TrackPtr pHostFed = HostFed();
    const auto push = [&](uint32_t uMs) {
        EXPECT_OK(Push(pHostFed, uMs, {KroAudioRawType_PCM, 1, 48000, 16}, Sine(300, 48000, 960)));
    };
    EXPECT_NEAR(Amplitude(Heard(pHostFed, KroSessionType_Audio, KroCodecType_G711_ALAW, push), 300), 8192, 200);
}

TEST_F(SendCallTest, G711LeavesAsStandardRtp) {
    Endpoint endpoint(*m_pEngine, KroSessionType_Audio);
    const TrackPtr pTrack = HostFed();
    ASSERT_OK(endpoint.Add(pTrack));
    const struct {
        KroCodecType eCodec;
        uint8_t uPayloadType, uCodeOfLoudest;
    } kLaws[] = {{KroCodecType_G711_ULAW, 0, 0x80}, {KroCodecType_G711_ALAW, 8, 0xAA}};
    for (const auto& law : kLaws) {
        EXPECT_OK(pTrack->SetCodec(Codec(law.eCodec).Get()));
        EXPECT_OK(Push(pTrack, 0, kNarrowband, Samples(320, INT16_MAX)));
        const std::vector<Packet> packets = endpoint.transport.TakeRtp();
        ASSERT_EQ(packets.size(), 2U);
        EXPECT_EQ(packets[1].PayloadType(), law.uPayloadType);
        EXPECT_EQ(packets[1].Payload(), std::vector<uint8_t>(160, law.uCodeOfLoudest));
        EXPECT_EQ(packets[1].Timestamp() - packets[0].Timestamp(), 160U);
    }
}

TEST_F(SendCallTest, TracksOutliveTheirEngine) {
    const size_t uThreads = yqControl::RunningThreads();
    std::vector<TrackPtr> tracks{Started(Microphone()), Started(Sharing()), Started(HostFed())};
    Set(tracks[0], KroTrackOption_KROIdentity, uint64_t{41});
    Set(tracks[2], KroTrackOption_KROIdentity, uint64_t{42});
    m_pEngine.Reset();
    RunFor(1s);

    EXPECT_EQ(Push(tracks[2], 0, kNarrowband, Samples(160)), KRO_E_FAIL);
    EXPECT_EQ(tracks[0]->StartCaptureEngine(), KRO_E_FAIL);
    EXPECT_EQ(tracks[1]->Start(), KRO_E_FAIL);
    EXPECT_EQ(tracks[0]->Uninit(), KRO_E_FAIL);
    EXPECT_EQ(tracks[1]->Uninit(), KRO_E_FAIL);
    int32_t iLevel = 0;
    EXPECT_EQ(tracks[0]->GetVoiceLevel(&iLevel), KRO_E_FAIL);
    EXPECT_EQ(iLevel, -127);
    for (const TrackPtr& pTrack : tracks) {
        EXPECT_EQ(Set(pTrack, KroTrackOption_SendingData, true), KRO_E_FAIL);
        EXPECT_EQ(pTrack->SetCodec(nullptr), KRO_E_FAIL);
    }

    tracks.clear();
    TraceRecorder trace;
    RunFor(2s);
    EXPECT_FALSE(trace.Has("OnTimer"));
    EXPECT_EQ(configControl::LiveEntities(), 0U);
    EXPECT_EQ(m_channel.uReferences, 0U);
    EXPECT_EQ(yqControl::RunningThreads(), uThreads);
}

TEST_F(SendCallTest, ATrackThatOnlyTheEngineHoldsStopsWithIt) {
    Started(Microphone());
    Started(Sharing());
    EXPECT_OK(m_pEngine->Uninit());
    EXPECT_EQ(m_probe.Names({"StopSend", "StopSharing"}), (Calls{"StopSend", "StopSharing"}));
    EXPECT_EQ(m_channel.uReferences, 0U);
}

TEST_F(SendCallTest, TheHostMayEndATrackWhileItsPacketIsBeingSent) {
    const TrackPtr pHostFed = HostFed();
    for (const TrackPtr& pTrack : {Microphone(), Sharing(), pHostFed}) {
        std::atomic<uint32_t> uPackets{0};
        m_channel.onSend = [&](nasp::RTPMediaData&) {
            ++uPackets;
            EXPECT_OK(pTrack->Uninit());
        };
        Started(pTrack);
        if (pTrack == pHostFed) {
            EXPECT_OK(Push(pTrack, 0, kNarrowband, Samples(800)));
        }
        RunFor(100ms);
        EXPECT_EQ(uPackets, 1U);
        EXPECT_EQ(m_channel.uReferences, 0U);
    }
}

TEST_F(SendCallTest, TheHostMayControlAndEndTracksWhileAudioFlows) {
    Endpoint endpoint(*m_pEngine, KroSessionType_Audio);
    const TrackPtr pMicrophone = Microphone();
    const TrackPtr pHostFed = HostFed();
    const RefPtr<IKroMediaCodec> pCodec = Codec(KroCodecType_G711_ULAW);
    ASSERT_OK(endpoint.Add(pMicrophone, 1));
    ASSERT_OK(endpoint.Add(pHostFed, 2));
    std::atomic<bool> bDone{false};
    std::thread media([&] {
        for (uint32_t uMs = 0; !bDone; uMs += 500) {
            Push(pHostFed, uMs, kNarrowband, Samples(160));
            KroUpLinkStat uplink{};
            pMicrophone->SendEvent(KroTrackEvent_UpLinkStat, &uplink, sizeof(uplink));
            RunFor(500ms, 500ms);
        }
    });
    for (uint64_t uRound = 1; uRound <= 10; ++uRound) {
        for (const TrackPtr& pTrack : {pMicrophone, pHostFed}) {
            EXPECT_OK(pTrack->Start());
            EXPECT_OK(pTrack->SetCodec(pCodec.Get()));
            EXPECT_OK(Set(pTrack, KroTrackOption_KROIdentity, uRound));
            EXPECT_OK(Set(pTrack, KroTrackOption_EnableKey_Dumpfile, 1));
            const size_t uSent = endpoint.transport.SentRtp();
            EXPECT_TRUE(WaitFor([&] { return endpoint.transport.SentRtp() > uSent + 1; }));
            Statistics(pTrack);
            EXPECT_OK(uRound < 10 ? pTrack->Stop() : pTrack->Uninit());
        }
    }
    EXPECT_OK(m_pEngine->Uninit());
    bDone = true;
    media.join();
}

}  // namespace
}  // namespace kro::test
