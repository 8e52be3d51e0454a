#pragma once

#include <array>

#include <gmock/gmock.h>

#include "backends/audio/ZubControl.h"
#include "backends/util/YqControl.h"
#include "kro/KroRemoteAudioTrack.h"
#include "platform/util/YqClock.h"
#include "support/AudioRenderers.h"
#include "support/Engine.h"
#include "support/FakeRTPChannel.h"
#include "support/TraceRecorder.h"
#include "support/Wait.h"

namespace kro::test {

using namespace std::chrono_literals;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

inline RefPtr<IKroRemoteAudioTrack> NewRemoteTrack(IKroMediaEngineInternal& engine) {
    RefPtr<IKroRemoteAudioTrack> pTrack;
    EXPECT_OK(engine.CreateRemoteAudioTrack(pTrack.Receive()));
    return pTrack;
}

inline KroAudioStatistics StatisticsOf(const RefPtr<IKroRemoteAudioTrack>& pTrack) {
    KroAudioStatistics statistics{};
    EXPECT_OK(pTrack->GetStatistics(&statistics));
    return statistics;
}

/// A track whose RTP channel is the test, on a clock that stands still.
class RemoteAudioTest : public ::testing::Test {
protected:
    static constexpr uint32_t kCallId = 7;
    static constexpr uint32_t kSSRC = 0x1234;
    static constexpr uint32_t kPacketSamples = 160;
    /// Every sample of every packet, and its PCMU code.
    static constexpr int16_t kLevel = 7932;
    static constexpr uint8_t kLevelCode = 0xA0;

    RemoteAudioTest() {
        m_payload.fill(kLevelCode);
        m_pTrack->SetTrackRTPChannel(&m_channel);
    }

    /// The next 20 ms of the stream.
    nasp::RTPMediaData NextPacket() {
        nasp::RTPMediaData data{};
        data.eKind = nasp::MediaKind::Audio;
        data.eCodecType = KroCodecType_G711_ULAW;
        data.uRTPTimestamp = m_uPackets * kPacketSamples;
        data.uLength = kPacketSamples;
        data.pData = m_payload.data();
        data.uSSRC = kSSRC;
        data.audio.uSequence = static_cast<uint16_t>(m_uPackets++);
        data.audio.uReceiveTimeMs = YqNowMs32();
        return data;
    }

    KroResult Deliver(nasp::RTPMediaData data) { return m_channel.pSink->OnRecvMediaData(&data, nullptr, nullptr); }
    KroResult Deliver() { return Deliver(NextPacket()); }

    /// Makes the track live and gives it a playback channel, which holds one packet.
    void Begin() {
        ASSERT_OK(m_pTrack->Start());
        yqControl::Settle();
        ASSERT_OK(Deliver());
    }

    /// Streams for a while, and answers the peak of what the speaker played at the end of it.
    int32_t SpeakerPeak() {
        for (int i = 0; i < 10; ++i) {
            zubControl::ListenToSpeaker(kCallId);
            zubControl::TakeSpeakerOutput(kCallId);
            Deliver();
            RunFor(20ms);
        }
        return Peak(zubControl::TakeSpeakerOutput(kCallId));
    }

    KroTrackState State() {
        KroTrackState eState{};
        m_pTrack->GetTrackState(&eState);
        return eState;
    }

    static zubControl::Attachments Attached() { return zubControl::GetAttachments(kCallId); }
    static std::vector<int64_t> Stored(const char* pSetter, int64_t iKey = 0) {
        return zubControl::Stored(kCallId, pSetter, iKey);
    }

    /// Lets a test change what one of the audio engine's getters answers.
    template <typename T, typename F>
    static void Edit(const char* pGetter, F edit) {
        zubControl::EditAnswers(kCallId, pGetter, [=](void* pAnswer, int32_t) { edit(*static_cast<T*>(pAnswer)); });
    }

    zubControl::ScopedReset m_reset;
    yqControl::FrozenClock m_clock;
    FakeRTPChannel m_channel;
    std::array<uint8_t, kPacketSamples> m_payload;
    uint32_t m_uPackets = 0;
    Library m_library;
    RefPtr<IKroMediaEngineInternal> m_pEngine = NewEngine(kCallId);
    RefPtr<IKroRemoteAudioTrack> m_pTrack = NewRemoteTrack(*m_pEngine);
};

}  // namespace kro::test
