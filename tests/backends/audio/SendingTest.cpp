/*
 * Drives the sending side of the engine, from a microphone, a pushing platform or shared audio to
 * the packets a transport receives. Most tests start a channel, let time pass with RunFor or
 * Listen, or push samples by hand, and then count and inspect the packets; where LoopBack feeds
 * them to a play channel, the sound is checked as well. Audio moves in blocks of 10 ms, and two of
 * them make a packet, which is what the expected counts rest on.
 */
#include <future>

#include "AudioFixture.h"

namespace kro::test {
namespace {

// Adds to the fixture a way to capture from a pushing platform and a reading of the engine's block
// counter.
class AudioSending : public AudioFixture {
protected:
    void BindPusher(const EngineAudioFormat& format) {
        m_pusher.format = format;
        // The format is set before the platform is bound, so the engine cannot meet an old one. A
        // failing ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_OK(m_pEngine->SetExternalCapturePlatform(&m_pusher));
        ASSERT_OK(m_pChannels->SetSendCodec(Codec(ZubPayloadType_PCMU)));
        ASSERT_OK(m_pEngine->StartCapture());
    }

    uint32_t CapturedBlocks() {
        uint32_t uCount = 0;
        // Asks for just the first four bytes of the status, which hold the count of captured
        // blocks.
        EXPECT_OK(m_pEngine->GetAudioStatus(&uCount, sizeof(uCount), 0));
        return uCount;
    }
};

TEST_F(AudioSending, TheMicrophoneReachesTheSpeakerWithEveryCodec) {
    LoopBack(m_transport);
    ASSERT_OK(m_pWrapper->StartSend(m_iRecord));
    ASSERT_OK(m_pWrapper->StartPlayback());
    for (const AudioCodecRow& row : AudioCodecTable) {
        SCOPED_TRACE(row.internalName);
        if (row.ePayloadType == ZubPayloadType_ComfortNoise || row.ePayloadType == ZubPayloadType_Redundancy) {
            // These two rows cannot carry a call by themselves, so they are refused, and the codec
            // of the row before stays in use.
            EXPECT_EQ(m_pEngine->SetSendCodec(m_iRecord, Codec(row.ePayloadType), false), ZUB_E_INVALID_PARAMETER);
            continue;
        }
        // The codec changes while the stream runs, without a stop and a new start.
        ASSERT_OK(m_pEngine->SetSendCodec(m_iRecord, Codec(row.ePayloadType), false));
        const Samples heard = Listen();
        EXPECT_EQ(heard.size(), kRate / 10);
        EXPECT_NEAR(AmplitudeAt(heard, zubControl::kMicrophoneToneHz, kRate), zubControl::kToneAmplitude, 200);

        const std::vector<ZubAudioPacket> packets = m_transport.packets.Take();
        // Ten packets of 20 ms: Listen lets 200 ms go by, though it returns only 100 ms of sound.
        ASSERT_EQ(packets.size(), 10u);
        EXPECT_EQ(packets[0].uPayloadType, row.ePayloadType);
        // The length equals the clock ticks in 20 ms, 8000 / 50 = 160 for a clock of 8000 Hz, and
        // the timestamp advances by the same number.
        EXPECT_EQ(packets[0].uLength, static_cast<uint32_t>(row.iClockRate / 50));
        EXPECT_EQ(packets[1].uRtpTimestamp - packets[0].uRtpTimestamp, packets[0].uLength);
        EXPECT_EQ(packets[1].uCaptureTimeMs - packets[0].uCaptureTimeMs, 20u);
        // A packet holds 8.8 periods of the tone, so its level moves a little with their phase.
        EXPECT_NEAR(packets[0].uLevel, 15, 1);
    }
}

TEST_F(AudioSending, SendsOnlyBetweenStartAndStopAndCountsItsBlocks) {
    AudioCodecEntry codec = Codec(0);
    EXPECT_OK(m_pEngine->GetSendCodec(m_iRecord, &codec));
    // A channel has no codec until it is started; the packets below show that StartSend then
    // settles on Opus.
    EXPECT_EQ(codec.iPayloadType, ZubPayloadType_None);
    EXPECT_EQ(m_pWrapper->StartSend(m_iRecord + 1), ZUB_E_CHANNEL_NOT_FOUND);

    for (int iRound = 1; iRound <= 2; ++iRound) {
        ASSERT_OK(m_pWrapper->StartSend(m_iRecord));
        RunFor(50ms);
        float fLevel = 0;
        m_pEngine->GetVoiceLevel(&fLevel);
        EXPECT_NEAR(fLevel, -15, 0.5);
        ASSERT_OK(m_pWrapper->StopSend(m_iRecord));
        RunFor(50ms);
        m_pEngine->GetVoiceLevel(&fLevel);
        EXPECT_EQ(fLevel, kZubSilenceDb);

        const std::vector<ZubAudioPacket> packets = m_transport.packets.Take();
        // 50 ms are two packets and a spare block of 10 ms. The second round gives two again, not
        // three, so the spare block is dropped by the stop.
        ASSERT_EQ(packets.size(), 2u);
        // The marker is set again on the first packet after each start.
        EXPECT_TRUE(packets[0].bMarker && !packets[1].bMarker);
        EXPECT_EQ(packets[0].uPayloadType, ZubPayloadType_Opus);
        // The counter runs on over a stop, 5 and then 10, but the 50 ms spent stopped add nothing
        // to it.
        EXPECT_EQ(CapturedBlocks(), 5u * iRound);
    }
    zubControl::UnplugAll(ZubFlow_Capture);
    EXPECT_EQ(m_pWrapper->StartSend(m_iRecord), ZUB_E_NO_CAPTURE_DEVICE);
}

TEST_F(AudioSending, AStopWaitsForThePacketInFlight) {
    std::promise<void> entered;
    std::atomic<bool> bLeft = false;
    // Runs on the clock's thread and holds the packet until the main thread's StopSend has cleared
    // bSending. GetStateBytes must therefore answer while a stop is waiting. If StopSend returned
    // without waiting for this callback, bLeft could still be false.
    m_transport.onPacket = [&](const ZubAudioPacket&) {
        entered.set_value();
        AudioEngineStateRecord state;
        EXPECT_TRUE(WaitFor([&] { return m_pEngine->GetStateBytes(&state) == ZUB_OK && !state.bSending; }));
        bLeft = true;
    };
    ASSERT_OK(m_pWrapper->StartSend(m_iRecord));
    // 20 ms make exactly one packet; a second would set the promise twice, which throws.
    const auto clock = std::async(std::launch::async, [] { RunFor(20ms); });
    entered.get_future().wait();
    EXPECT_OK(m_pWrapper->StopSend(m_iRecord));
    EXPECT_TRUE(bLeft);
}

TEST_F(AudioSending, ProcessorsAndTapsRunOnceEachAtTheirPoints) {
    Adder early(100), late(10);
    Tap captured, processed;
    zubControl::SetMicrophoneSignal(kCall, Constant(1000));
    EXPECT_OK(m_pEngine->AddAudioDataExternalProcessing(&late, ZubProcessingPoint_CaptureLate));
    EXPECT_OK(m_pEngine->AddAudioDataExternalProcessing(&early, ZubProcessingPoint_CaptureEarly));
    // Adding the same processor twice at one point must not make it run twice: the tap shows 1000
    // + 100, not 1200.
    EXPECT_OK(m_pEngine->AddAudioDataExternalProcessing(&early, ZubProcessingPoint_CaptureEarly));
    EXPECT_OK(m_pEngine->AddAudioLocalDataTransport(&captured, ZubTapPoint_Captured));
    EXPECT_OK(m_pEngine->AddAudioLocalDataTransport(&processed, ZubTapPoint_Processed));
    LoopBack(m_transport);
    m_pEngine->SetPlaybackPlatform(&m_puller);
    ASSERT_OK(m_pWrapper->StartSend(m_iRecord));
    RunFor(40ms);
    EXPECT_EQ(captured.blocks.Take().at(0).samples, Samples(480, 1100));
    // The late processor was added first but runs second, as the points set the order: 1100 after
    // the early one, 1110 after both.
    EXPECT_EQ(processed.blocks.Take().at(0).samples, Samples(480, 1110));
    // The second packet: the first rings as the converter's filters leave the silence before the stream.
    const Samples heard = m_puller.Pull(320);
    EXPECT_LE(MaxDifference(std::span(heard).last(160), Samples(160, 1110)), 32);

    // Removal goes by the processor and not by the point, since early was never added at this one.
    // The next block shows 1000 + 10, so it is gone.
    EXPECT_OK(m_pEngine->RemoveAudioDataExternalProcessing(&early, ZubProcessingPoint_Sharing));
    EXPECT_OK(m_pEngine->RemoveAudioLocalDataTransport(&captured, ZubTapPoint_Captured));
    RunFor(10ms);
    EXPECT_EQ(captured.blocks.Count(), 0u);
    EXPECT_EQ(processed.blocks.Take().at(0).samples, Samples(480, 1010));
}

TEST_F(AudioSending, EveryMuteOnTheWaySilencesTheCall) {
    IZUBVolumeControl& microphone = *zubControl::GetVolumeControl(zubControl::kBuiltInMicrophone);
    IZUBVolumeControl& speaker = *zubControl::GetVolumeControl(zubControl::kBuiltInSpeaker);
    const int32_t iPlay = LoopBack(m_transport);
    // Four of these act on the engine or its play channel; the last two act on the devices' own
    // controls, which the engine does not set here.
    const std::function<void(bool)> mutes[] = {
        [&](bool bMute) { m_pEngine->MuteCapture(bMute); },
        [&](bool bMute) { m_pEngine->SetExternalDigitalMute(bMute); },
        [&](bool bMute) { m_pEngine->MutePlayback(bMute); },
        [&](bool bMute) { m_pEngine->SetPlayChannelVolume(bMute ? 0 : kZubMaxVolume, 1, iPlay); },
        [&](bool bMute) { bMute ? microphone.Mute(0) : microphone.UnMute(0); },
        [&](bool bMute) { speaker.SetVolume(bMute ? 0 : kZubMaxVolume, 1); },
    };
    ASSERT_OK(m_pWrapper->StartSend(m_iRecord));
    ASSERT_OK(m_pWrapper->StartPlayback());
    for (const auto& mute : mutes) {
        // Besides showing that there is sound to silence, this proves in the later rounds that the
        // mute before was fully undone.
        EXPECT_GT(Peak(Listen()), 8000);
        mute(true);
        EXPECT_EQ(Peak(Listen()), 0) << &mute - mutes;
        mute(false);
    }
}

TEST_F(AudioSending, PushedAudioOfAnyLengthLeavesInWholePackets) {
    LoopBack(m_transport);
    m_pEngine->SetPlaybackPlatform(&m_puller);
    BindPusher(MakeEngineAudioFormat(1, 8000, 16));
    EXPECT_TRUE(m_pusher.bOpen);

    const Samples signal = Sine(300, 8000, 900);
    const std::span<const int16_t> all(signal);
    // Pieces of 7, 500 and 393 samples, none of them a multiple of a block, so blocks and packets
    // have to be put together across pushes.
    for (const auto piece : {all.first(7), all.subspan(7, 500), all.subspan(507)}) {
        EXPECT_OK(m_pusher.Push(piece));
    }
    EXPECT_EQ(m_transport.packets.Take().size(), 5u);
    // 900 samples fill 11 blocks of 80 with 20 to spare, while only 800 of them fill packets of
    // 160.
    EXPECT_EQ(CapturedBlocks(), 11u);
    EXPECT_LE(MaxDifference(m_puller.Pull(800), all.first(800)), kG711Error);

    // The 100 samples left over do not survive a stop.
    EXPECT_OK(m_pEngine->StopCapture());
    EXPECT_FALSE(m_pusher.bOpen);
    EXPECT_NE(m_pusher.Push(signal), ZUB_OK);
    EXPECT_OK(m_pEngine->StartCapture());
    // One sample short of a packet, so even a single sample kept from before the stop would send
    // one.
    EXPECT_OK(m_pusher.Push(all.first(159)));
    EXPECT_EQ(m_transport.packets.Count(), 0u);
}

TEST_F(AudioSending, PushedStereoIsMixedDownAndResampled) {
    LoopBack(m_transport);
    m_pEngine->SetPlaybackPlatform(&m_puller);
    for (const uint32_t uRate : {11025u, 44100u, 192000u}) {
        BindPusher(MakeEngineAudioFormat(2, uRate, 16));
        Samples stereo;
        // 210 ms of sound give ten packets with 10 ms to spare for what the rate converter holds
        // back.
        for (const int16_t iLeft : Sine(400, uRate, uRate * 21 / 100)) {
            stereo.insert(stereo.end(), {iLeft, 0});
        }
        EXPECT_OK(m_pusher.Push(stereo));
        EXPECT_EQ(m_transport.packets.Take().size(), 10u) << uRate;
        // Mixing down averages the tone with an empty right channel, which halves it to 4096.
        EXPECT_NEAR(AmplitudeAt(m_puller.Pull(1600), 400, 8000), 4096, 100) << uRate;
    }
}

TEST_F(AudioSending, AbsurdPushedFormatsSendNothing) {
    for (const EngineAudioFormat& format :
         {EngineAudioFormat{}, MakeEngineAudioFormat(1, 1, 16), MakeEngineAudioFormat(1, UINT32_MAX, 16),
          MakeEngineAudioFormat(UINT16_MAX, 8000, 16), MakeEngineAudioFormat(2, 8000, 4),
          MakeEngineAudioFormat(1, 8000, 24)}) {
        BindPusher(format);
        // Binding and starting succeed even with these formats; the refusal comes with the push.
        EXPECT_EQ(m_pusher.Push(Samples(4000, 1)), ZUB_E_INVALID_PARAMETER);
    }
    EXPECT_EQ(m_transport.packets.Count(), 0u);
}

TEST_F(AudioSending, APushingPlatformLeavesTheMicrophoneAlone) {
    ASSERT_OK(m_pWrapper->StartSend(m_iRecord));
    Transport pushed;
    m_pEngine->RegisterSendTransport(m_pChannels->CreateChannel(0), &pushed);
    BindPusher(MakeEngineAudioFormat(1, 8000, 16));
    // Half a packet from the microphone. The other half comes after the push, and the single Opus
    // packet shows that the pushed samples neither joined it nor upset it.
    RunFor(10ms);
    EXPECT_OK(m_pusher.Push(Samples(160)));
    EXPECT_OK(m_pEngine->SetExternalCapturePlatform(nullptr));
    EXPECT_NE(m_pusher.Push(Samples(160)), ZUB_OK);
    RunFor(10ms);
    EXPECT_THAT(pushed.packets.Items(),
                ElementsAre(testing::Field(&ZubAudioPacket::uPayloadType, ZubPayloadType_PCMU)));
    EXPECT_THAT(m_transport.packets.Items(),
                ElementsAre(testing::Field(&ZubAudioPacket::uPayloadType, ZubPayloadType_Opus)));
}

TEST_F(AudioSending, SharingGoesOnWhateverTheSyncInterfaceAnswers) {
    struct Sync : AudioSyncInterface {
        // Writes a delay even when it reports failure, so the test can tell whether a failed
        // answer was used.
        ZubResult GetTimestampDelay(uint32_t, uint32_t* puDelay) override {
            *puDelay = ++uCalls;
            return uCalls == 3 ? ZUB_OK : KRO_E_NOSYNCSOURCE;
        }
        std::atomic<uint32_t> uCalls = 0;
    } sync;
    Transport shared;
    EXPECT_EQ(m_pWrapper->StartSharing(), ZUB_E_CHANNEL_NOT_FOUND);
    m_pEngine->RegisterSendTransport(m_pChannels->CreateSharingChannel(0), &shared);
    m_pChannels->SetAudioSyncInterface(&sync);
    m_pChannels->SetSharingSendCodec(Codec(ZubPayloadType_PCMA));
    LoopBack(shared);
    ASSERT_OK(m_pWrapper->StartSharing());
    ASSERT_OK(m_pWrapper->StartPlayback());
    EXPECT_NEAR(AmplitudeAt(Listen(), zubControl::kSharingToneHz, kRate), zubControl::kToneAmplitude, 400);
    ASSERT_OK(m_pWrapper->StopSharing());
    // Time passes after the stop to show that no more packets are sent and the sync interface is
    // not asked again.
    RunFor(40ms);

    ZubSendStatistics statistics;
    EXPECT_OK(m_pChannels->GetSharingSendStatistics(&statistics));
    EXPECT_EQ(statistics.iPayloadType, ZubPayloadType_PCMA);
    EXPECT_EQ(statistics.uValue1, 10u);
    EXPECT_EQ(sync.uCalls, 10u);
    // Only the third answer succeeded, so its delay of 3 stays; taking the failed ones too would
    // have left 10.
    EXPECT_EQ(m_pChannels->GetSharingStatisticValue(), 3u);
}

}  // namespace
}  // namespace kro::test
