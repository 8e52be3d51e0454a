/*
 * Drives CAudioDataTransport directly, between a FakeRTPChannel, whose last record is kept in
 * m_record, and an audio engine that the wrapper manager holds for the call. SendPacket turns a
 * packet into a record, passes it to the channel and gives the channel's result back to the
 * caller. Without a channel or an engine the answer is kNotSent. The last test concerns the config
 * entity that follows the identity.
 */
#include "audio_send/KroAudioDataTransport.h"
#include "backends/audio/ZubControl.h"
#include "backends/config/ConfigControl.h"
#include "backends/util/YqProbe.h"
#include "platform/audio/ZubEngineWrapper.h"
#include "support/FakeRTPChannel.h"
#include "support/Results.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

class AudioTransportTest : public ::testing::Test {
protected:
    static constexpr uint32_t kCallId = 7;

    AudioTransportTest() {
        m_channel.onSend = [this](nasp::RTPMediaData& record) { m_record = record; };
        m_packet.pPayload = m_payload;
        m_packet.uLength = sizeof(m_payload);
    }
    // The transport has just a weak reference to the engine, so the manager's instance keeps it
    // alive until it is released here.
    ~AudioTransportTest() override { CZubAudioEngineWrapperManager::ReleaseInstance(kCallId); }

    static std::weak_ptr<IZubAudioEngine> StartEngine() {
        const auto pWrapper = CZubAudioEngineWrapperManager::CreateInstance(kCallId);
        int32_t iState = 0;
        pWrapper->Initialize(kZubWidebandSampleRate, false, false, false, &iState);
        return pWrapper->GetAudioEngineInstance();
    }

    const uint8_t m_payload[3] = {1, 2, 3};
    ZubAudioPacket m_packet;
    nasp::RTPMediaData m_record{};
    FakeRTPChannel m_channel;
    // Declared last, so it is destroyed before the channel it points to.
    CAudioDataTransport m_transport{0, StartEngine()};
};

TEST_F(AudioTransportTest, TurnsAPacketIntoARecord) {
    m_transport.SetRTPChnnel(&m_channel);
    m_packet.uCaptureTimeMs = 11;
    m_packet.uRtpTimestamp = 22;
    m_packet.bMarker = 5;
    m_packet.uPayloadType = 113;
    m_packet.uSSRC = 33;
    m_packet.bVoice = 1;
    m_packet.uLevel = 0xFE;
    m_packet.sendExtension[15] = 44;
    m_channel.result = KRO_E_NOTREADY;
    EXPECT_EQ(m_transport.SendPacket(0, &m_packet), KRO_E_NOTREADY);
    // The record points at the packet's own payload and not at a copy, so it is good only as long
    // as that buffer.
    EXPECT_EQ(m_record.pData, m_payload);
    EXPECT_EQ(m_record.eCodecType, KroCodecType_OPUS);
    const nasp::AudioDataTail tail = m_record.audio;
    // The marker 5 becomes 1, and the level keeps its low seven bits: 0xFE & 0x7F = 0x7E.
    EXPECT_EQ((std::vector<uint32_t>{m_record.uTimestamp, m_record.uRTPTimestamp, m_record.bMarker, m_record.uSSRC,
                                     tail.bVoice, tail.uLevel, tail.bPrimary, tail.engineData[15]}),
              (std::vector<uint32_t>{11, 22, 1, 33, 1, 0x7E, 1, 44}));

    // Only the capture time of a codec with another clock follows the host.
    m_packet.uPayloadType = 102;
    m_transport.SetExternalTimestampBase(9000);
    TraceRecorder trace;
    m_transport.SendPacket(0, &m_packet);
    EXPECT_EQ(std::pair(m_record.uTimestamp, m_record.uRTPTimestamp), std::pair(9000U, 22U));
    // The tail was copied before the second send overwrote m_record. The sum is an int and has to
    // be cast: after 65535 the 16-bit number goes to 0, not to 65536.
    EXPECT_EQ(m_record.audio.uSequence, static_cast<uint16_t>(tail.uSequence + 1));
    EXPECT_TRUE(trace.Has("interval time(s):8sent packets:2"));
    // Two packets of 3 bytes each; they count although the channel answered KRO_E_NOTREADY to
    // both.
    EXPECT_EQ(m_transport.TakeSentByteCount(), 6U);
}

TEST_F(AudioTransportTest, SendsNothingWithoutAChannelOrAnEngine) {
    EXPECT_EQ(m_transport.SendPacket(0, nullptr), CAudioDataTransport::kNotSent);
    m_transport.m_bSendEnabled = false;
    // Switched off, the transport takes the packet with success but does not note an arrival.
    // Switched on without a channel, it reports kNotSent and yet has noted one.
    EXPECT_OK(m_transport.SendPacket(0, &m_packet));
    EXPECT_FALSE(m_transport.HasDataArrived());
    m_transport.m_bSendEnabled = true;
    EXPECT_EQ(m_transport.SendPacket(0, &m_packet), CAudioDataTransport::kNotSent);
    EXPECT_EQ(m_transport.SendDTMFPacket(1, 2, 3), CAudioDataTransport::kNotSent);
    EXPECT_TRUE(m_transport.HasDataArrived());
    EXPECT_EQ(m_transport.TakeSentByteCount(), 0U);

    m_transport.SetRTPChnnel(&m_channel);
    m_channel.result = KRO_E_NOTREADY;
    EXPECT_EQ(m_transport.SendDTMFPacket(1, 2, 3), KRO_E_NOTREADY);

    CAudioDataTransport orphan(0, {});
    orphan.SetRTPChnnel(&m_channel);
    EXPECT_EQ(orphan.SendPacket(0, &m_packet), CAudioDataTransport::kNotSent);
    EXPECT_EQ(orphan.SendDTMFPacket(1, 2, 3), CAudioDataTransport::kNotSent);
}

TEST_F(AudioTransportTest, AveragesOnlyTheSamplesThatItGot) {
    const auto values = [](const CKroSendStatistic::Summary& s) { return std::vector{s.fMax, s.fMin, s.fAverage}; };
    float fNext = -10;
    // No channel is set, yet each send samples the level. The first query fails and the other
    // three give -20, -30 and -40, whose average is -90 / 3 = -30; counting the failure as 0 would
    // give -22.5.
    zubControl::EditAnswers(kCallId, "GetVoiceLevel",
                            [&](void* pLevel, int32_t) { *static_cast<float*>(pLevel) = fNext -= 10; });
    CYqProbe probe;
    probe.Force("GetVoiceLevel", KRO_E_FAIL, 1);
    for (int i = 0; i < 4; ++i) {
        m_transport.SendPacket(0, &m_packet);
    }
    EXPECT_EQ(values(m_transport.TakeSendStatistics().voiceLevel), (std::vector<float>{-20, -40, -30}));
    // Taking the statistics resets them: without new samples the fields show start values, with
    // the maximum below the minimum.
    const CAudioDataTransport::Statistics empty = m_transport.TakeSendStatistics();
    EXPECT_EQ(values(empty.metricA), (std::vector<float>{-1, 1000, 0}));
    EXPECT_EQ(values(empty.metricB), (std::vector<float>{-100, 0, -100}));
}

TEST_F(AudioTransportTest, HoldsTheEntityOfItsIdentity) {
    m_transport.SetIdentity(KROIdentity{1, KroSessionType_AudioSlide}.Pack());
    m_transport.SetIdentity(KROIdentity{1, KroSessionType_Audio}.Pack());
    EXPECT_TRUE(configControl::FindEntity(KroMediaType_ContentAudio, 1));
    // Going to another call releases the former entity, hence the count of 1. For a video identity
    // the entity has the media type Unknown.
    m_transport.SetIdentity(KROIdentity{2, KroSessionType_Video}.Pack());
    EXPECT_TRUE(configControl::FindEntity(KroMediaType_Unknown, 2));
    EXPECT_EQ(configControl::LiveEntities(), 1U);
}

}  // namespace
}  // namespace kro::test
