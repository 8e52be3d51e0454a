/*
 * Feeds numbered RTP packets into a play channel and checks what comes out when audio is pulled
 * from the engine. A payload is one constant derived from the packet's number, so the pulled
 * samples tell which packet is sounding. The usual path is Insert or InsertAll, then Play, then
 * the counters from Jitter; pulling is what moves the playout on, so the order of inserts and
 * pulls decides which packets are in time, late or lost. The later tests bring in taps,
 * processors, other output formats, the speaker and several threads. The helpers act on the
 * channel in m_iPlay, which some tests replace.
 */
#include <future>
#include <numeric>

#include "AudioFixture.h"
#include "backends/audio/ZubJitterBuffer.h"
#include "platform/audio/ZubInfoRecords.h"

namespace kro::test {
namespace {

/// Packet n is 20 ms of PCMU that decodes to the constant 8 x (n % 15 + 1). Sequence numbers and timestamps wrap
/// between packets 1 and 2.
class AudioPlayback : public AudioFixture {
protected:
    static constexpr uint32_t kSSRC = 0xABCD;
    // Unsigned wrap-around gives 2^32 - 320, two packets short of zero, so packet 2 has timestamp
    // 0.
    static constexpr uint32_t kFirstTimestamp = 0u - 320;

    void SetUp() override {
        AudioFixture::SetUp();
        // Binding the puller here lets a test pull at once; those that need another format, or the
        // speaker, bind anew.
        ASSERT_OK(m_pEngine->SetPlaybackPlatform(&m_puller));
    }

    // Builds packet uNumber and lets the change run last, so a test can override any field, the
    // payload pointer included. The payload is a local that dies with the call, while playing
    // comes later, so the engine cannot rely on the pointer after it returns.
    ZubResult Insert(
        uint32_t uNumber, const std::function<void(ZubAudioPacket&)>& change = [](ZubAudioPacket&) {}) {
        const std::vector<uint8_t> payload(160, static_cast<uint8_t>(0xFE - uNumber % 15));
        ZubAudioPacket packet{.uRtpTimestamp = kFirstTimestamp + 160 * uNumber,
                              .uLength = 160,
                              .pPayload = payload.data(),
                              .uSequence = static_cast<uint16_t>(uNumber - 2),
                              .uSSRC = kSSRC};
        change(packet);
        return m_pEngine->InsertPlayChannelPacket(m_iPlay, &packet, 0, nullptr);
    }

    // Expects success for each packet, which also holds for duplicates and late ones: those show
    // up in the counters, not in the result.
    void InsertAll(const std::vector<uint32_t>& numbers) {
        for (const uint32_t uNumber : numbers) {
            EXPECT_OK(Insert(uNumber));
        }
    }

    /// The number (modulo 15) of the packet that each 20 ms holds; -1 for silence.
    std::vector<int> Play(size_t uPackets) {
        std::vector<int> numbers;
        while (numbers.size() < uPackets) {
            // 160 samples are 20 ms at 8000 Hz, the length of one packet. Pulls of another size
            // before this would leave the blocks straddling two packets, and the check for a
            // constant block would fail.
            const Samples samples = m_puller.Pull(160);
            EXPECT_EQ(samples, Samples(160, samples[0]));
            // Undoes the payload's formula: packet 17 decodes to 24 and reads as 24 / 8 - 1 = 2,
            // and silence as 0 / 8 - 1 = -1.
            numbers.push_back(samples[0] / 8 - 1);
        }
        return numbers;
    }

    ZubJitterStatistics Jitter() {
        ZubJitterStatistics statistics;
        EXPECT_OK(m_pEngine->GetPlayChannelJitter(m_iPlay, &statistics));
        return statistics;
    }

    uint32_t PlayoutTimestamp() {
        uint32_t uTimestamp = 0;
        EXPECT_OK(m_pEngine->GetPlayChannelPlayoutTimestamp(m_iPlay, &uTimestamp));
        return uTimestamp;
    }

    // Runs once the base class is constructed and before SetUp, so m_pEngine must be usable by
    // then.
    int32_t m_iPlay = m_pEngine->CreatePlayChannel();
};

TEST_F(AudioPlayback, PutsPacketsInOrderAndKeepsTheTimeOfLostOnes) {
    InsertAll({1, 0, 3, 2, 2, 6});
    EXPECT_THAT(Play(5), ElementsAre(0, 1, 2, 3, -1));
    // Packet 3 has been played already and counts as a duplicate, the second after the repeated 2.
    // Packet 4, sent further down when its time has passed, was never received before and counts
    // as late; it stays among the two lost, 4 and 5.
    InsertAll({3, 7});
    EXPECT_THAT(Play(2), ElementsAre(-1, 6));
    InsertAll({4});
    EXPECT_THAT(Play(2), ElementsAre(7, -1));
    // Received, lost, duplicated, reordered, late, overflowed.
    EXPECT_THAT(Jitter().uCounters, ElementsAre(9, 2, 2, 2, 1, 0));

    ZubConcealmentMetrics metrics;
    EXPECT_OK(m_pEngine->GetPlayChannelConcealmentMetrics(m_iPlay, &metrics));
    // The silences of packets 4 and 5 form one gap of 40 ms, and the one after packet 7 adds 20
    // ms. Six packets were heard, 0 to 3, 6 and 7, which makes 120 ms of speech.
    EXPECT_EQ(std::tuple(metrics.uConcealedMs, metrics.uMaxConcealedMs, metrics.uActiveSpeechMs),
              std::tuple(60u, 40u, 120u));
    // Only the gap of 40 ms is in the buckets; the last 20 ms, which no packet has ended yet, are
    // not.
    EXPECT_THAT(metrics.buckets, ElementsAre(0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // Reading the metrics starts them afresh, whereas the concealment info below still holds the
    // full 60 ms.
    EXPECT_OK(m_pEngine->GetPlayChannelConcealmentMetrics(m_iPlay, &metrics));
    EXPECT_EQ(metrics.uConcealedMs, 0u);

    audio_jitter_buffer::AudioConcealmentInfo info;
    EXPECT_OK(m_pEngine->GetConcealmentInfo(&info, false));
    EXPECT_EQ(info.uWord0, 60u);
    EXPECT_EQ(info.burstLossCounts.at(1), 1u);
}

TEST_F(AudioPlayback, ALossThatWasWaitedOutAddsNoDelay) {
    InsertAll({0});
    EXPECT_THAT(Play(2), ElementsAre(0, -1));
    // The silence just played was packet 1's time. Packet 2 must therefore sound at once, without
    // a second gap for the same loss.
    InsertAll({2});
    EXPECT_THAT(Play(1), ElementsAre(2));
}

TEST_F(AudioPlayback, DropsTheOldestAudioWhenFull) {
    constexpr uint32_t kHeld = zub::CJitterBuffer::kSpanMs / 20;
    // The first kHeld packets fill the span exactly. Each of the next two is reported as an
    // overflow but still goes in, at the cost of the oldest one held.
    for (uint32_t uNumber = 0; uNumber < kHeld + 2; ++uNumber) {
        EXPECT_EQ(Insert(uNumber), uNumber < kHeld ? ZUB_OK : ZUB_E_BUFFER_OVERFLOW) << uNumber;
    }
    EXPECT_EQ(Jitter().uBufferedMs, kHeld * 20);
    EXPECT_OK(Insert(UINT32_MAX)) << "the one before the first, too early to be held with the rest";
    EXPECT_EQ(Insert(kHeld + 2), ZUB_E_BUFFER_OVERFLOW) << "the stream goes on, so that one is of no use";
    // Received, lost, duplicated, reordered, late, overflowed.
    EXPECT_THAT(Jitter().uCounters, ElementsAre(kHeld + 4, 0, 0, 0, 1, 3));
    // Three overflows pushed out packets 0, 1 and 2.
    EXPECT_THAT(Play(2), ElementsAre(3, 4));
}

TEST_F(AudioPlayback, PacketsInOrderPlayWhateverTheLeapOfTheirTimestamps) {
    constexpr int32_t kHour = 3600 * 8000;
    // Forward within the span, beyond it, the whole ring at 8000 Hz, back onto what waits, and back by an hour.
    for (const int32_t iLeap : {8000 * 8, 8000 * 17 / 2, 1 << 19, -2 * 160, -kHour}) {
        SCOPED_TRACE(iLeap);
        // A new channel for each leap keeps the counters and the timeline of one round out of the
        // next.
        ASSERT_OK(m_pEngine->DeletePlayChannel(m_iPlay));
        m_iPlay = m_pEngine->CreatePlayChannel();
        const auto leapt = [&](ZubAudioPacket& packet) { packet.uRtpTimestamp += static_cast<uint32_t>(iLeap); };
        InsertAll({0, 1});
        for (const uint32_t uNumber : {2u, 3u, 4u}) {
            EXPECT_OK(Insert(uNumber, leapt));
        }
        EXPECT_THAT(Play(6), ElementsAre(0, 1, 2, 3, 4, -1));
        // Received, lost, duplicated, reordered, late, overflowed.
        EXPECT_THAT(Jitter().uCounters, ElementsAre(5, 0, 0, 0, 0, 0));
    }
    // Those that come after a packet that leapt, and before it, take their places before it, from the first that the
    // newest before the leap did not follow; an older one has no place that is sure, and is late.
    const auto leaptAnHour = [](ZubAudioPacket& packet) { packet.uRtpTimestamp -= kHour; };
    // These go to the channel of the last round, so its five packets are part of the 11 received.
    // They carry plain timestamps, an hour ahead of the packets played before them.
    InsertAll({5, 7});
    for (const uint32_t uNumber : {10u, 8u, 9u}) {
        EXPECT_OK(Insert(uNumber, leaptAnHour));
    }
    // Packet 6 would fit the gap between 5 and 7, but its timestamp belongs to the far side of the
    // leap. It is the late one, and its place stays silent and counts as lost.
    EXPECT_OK(Insert(6, leaptAnHour));
    EXPECT_THAT(Play(7), ElementsAre(5, -1, 7, 8, 9, 10, -1));
    // Received, lost, duplicated, reordered, late, overflowed.
    EXPECT_THAT(Jitter().uCounters, ElementsAre(11, 1, 0, 2, 1, 0));
}

TEST_F(AudioPlayback, PacketsOfAnyLengthArriveWholeAndInPlace) {
    // Two seconds of PCMU waiting at once, but for the longest packet, which lasts eight. Every 7th packet is lost,
    // every 5th comes after the next, and one comes twice.
    constexpr uint32_t kLongest = zub::CJitterBuffer::kMaxPayloadBytes;
    std::array<uint8_t, 0x7F> codes;
    std::iota(codes.begin(), codes.end(), uint8_t{0});  // None of them is silent.
    EXPECT_OK(Insert(0, [&](ZubAudioPacket& packet) {
        packet.uLength = codes.size();
        packet.pPayload = codes.data();
    }));
    // Decodes each code once through the engine itself. As codes[i] equals i, law can be indexed
    // by the payload byte to get the expected sample.
    const Samples law = m_puller.Pull(codes.size());
    for (const uint32_t uLength : {1u, 8u, 16u, 24u, 32u, 160u, kLongest}) {
        SCOPED_TRACE(uLength);
        ASSERT_OK(m_pEngine->DeletePlayChannel(m_iPlay));
        m_iPlay = m_pEngine->CreatePlayChannel();
        // The longest payload exceeds 16,000 bytes, so the division gives 0 and is raised to a
        // single packet.
        const uint32_t uPackets = std::max(16'000 / uLength, 1u);
        std::vector<uint8_t> payload(uPackets * uLength);
        Samples expected(payload.size());
        for (size_t i = 0; i < payload.size(); ++i) {
            payload[i] = codes[i % codes.size()];
            expected[i] = law[payload[i]];
        }
        const auto insert = [&](uint32_t uNumber) {
            return Insert(uNumber, [&](ZubAudioPacket& packet) {
                packet.uRtpTimestamp = kFirstTimestamp + uNumber * uLength;
                packet.uLength = uLength;
                packet.pPayload = payload.data() + size_t{uNumber} * uLength;
            });
        };
        uint32_t uLost = 0, uReordered = 0, uHighest = 0;
        for (uint32_t uNumber = 0; uNumber < uPackets; ++uNumber) {
            const bool bSwapped = uNumber % 5 == 1 && uNumber + 1 < uPackets;
            // Swaps neighbours, so the sending order runs 0, 2, 1, 3, 4, 5, 7, 6. A last packet
            // with nothing after it goes in its own turn.
            const uint32_t uSent = bSwapped ? uNumber + 1 : uNumber % 5 == 2 ? uNumber - 1 : uNumber;
            if (uSent % 7 == 3) {
                std::fill_n(expected.begin() + size_t{uSent} * uLength, uLength, int16_t{0});
                ++uLost;
                continue;
            }
            EXPECT_OK(insert(uSent));
            // Compares with the highest number really sent, as a lost packet cannot make another
            // one reordered. Packet 17 is swapped ahead of 16 but lost (17 % 7 is 3), so 16
            // follows 15 in order.
            uReordered += uSent < uHighest ? 1 : 0;
            uHighest = std::max(uHighest, uSent);
        }
        // Packet 0 is never among the lost, so this is the one duplicate. It must come before the
        // pull, which plays the whole stream.
        EXPECT_OK(insert(0));
        EXPECT_TRUE(m_puller.Pull(expected.size()) == expected);
        // Received, lost, duplicated, reordered, late, overflowed.
        EXPECT_THAT(Jitter().uCounters, ElementsAre(uPackets - uLost + 1, uLost, 1, uReordered, 0, 0));
    }
}

TEST_F(AudioPlayback, FollowsAJumpOrANewSourceButNotOneStrayPacket) {
    // Packet 30000 would read as 0 if it were played, but the third block is silent: one packet
    // far ahead does not move the stream.
    InsertAll({0, 30000, 1});
    EXPECT_THAT(Play(3), ElementsAre(0, 1, -1));
    // Numbers that go back while the timestamps go on are those of a sender that began afresh: none waits.
    InsertAll({45000, 45001, 45002});
    EXPECT_THAT(Play(3), ElementsAre(0, 1, 2));
    InsertAll({50000, 50001, 50002});
    EXPECT_THAT(Play(2), ElementsAre(5, 6))
        << "numbers that leap ahead are followed, from the first of them, once the next one confirms them";
    // Packet 50002, which reads as 7, still waits here, so the new source has to queue behind it.
    EXPECT_OK(Insert(8, [](ZubAudioPacket& packet) { ++packet.uSSRC; }));
    EXPECT_THAT(Play(2), ElementsAre(7, 8)) << "what waits of the old source plays first";
}

TEST_F(AudioPlayback, IgnoresWhatItCannotPlay) {
    // Refusal is silent: the five inserts succeed, yet nothing is played. The length of UINT32_MAX
    // has only 160 real bytes behind it, so it must be turned down before the payload is read.
    EXPECT_OK(Insert(0, [](ZubAudioPacket& packet) { packet.uPayloadType = ZubPayloadType_ComfortNoise; }));
    EXPECT_OK(Insert(1, [](ZubAudioPacket& packet) { packet.uPayloadType = 255; }));
    EXPECT_OK(Insert(2, [](ZubAudioPacket& packet) { packet.uLength = 0; }));
    EXPECT_OK(Insert(3, [](ZubAudioPacket& packet) { packet.uLength = UINT32_MAX; }));
    EXPECT_OK(Insert(4, [](ZubAudioPacket& packet) { packet.pPayload = nullptr; }));
    EXPECT_THAT(Play(1), ElementsAre(-1));
    EXPECT_OK(m_pEngine->DeletePlayChannel(m_iPlay));
    // A deleted channel's number is not given to the next one, so a packet for the old number
    // cannot end up in the new channel.
    EXPECT_NE(m_pEngine->CreatePlayChannel(), m_iPlay);
    EXPECT_EQ(Insert(5), ZUB_E_CHANNEL_NOT_FOUND);
}

TEST_F(AudioPlayback, TellsWhatIsBeingPlayed) {
    InsertAll({0, 1, 2});
    EXPECT_EQ(PlayoutTimestamp(), kFirstTimestamp);
    m_puller.Pull(400);
    // 400 samples on from 2^32 - 320 wraps to 80, which lies halfway through packet 2.
    EXPECT_EQ(PlayoutTimestamp(), 80u);

    int32_t iSequence = -1;
    uint32_t uSSRC = 0, uEnergy = 0;
    ZubPlayChannelInfo info;
    EXPECT_OK(m_pEngine->UpdatePlayChannelRTPInfo(m_iPlay, 0, &iSequence, &uSSRC));
    EXPECT_OK(m_pEngine->GetPlayChannelEnergy(m_iPlay, &uEnergy));
    EXPECT_OK(m_pEngine->GetPlayChannelInfo(m_iPlay, &info));
    // Packet 2 has sequence number 0, so the 1 reported is the number after it. Its samples are 24
    // throughout, hence an energy of 24 squared.
    EXPECT_EQ(std::tuple(iSequence, uSSRC, uEnergy, info.iPayloadType), std::tuple(1, kSSRC, 24u * 24, 0));
}

TEST_F(AudioPlayback, MixesStreamsPastTapsAndProcessors) {
    Tap streams, mix;
    Adder adder(1000);
    m_pEngine->AddAudioLocalDataTransport(&streams, ZubTapPoint_StreamDecoded);
    m_pEngine->AddAudioLocalDataTransport(&mix, ZubTapPoint_PlaybackMix);
    m_pEngine->AddAudioDataExternalProcessing(&adder, ZubProcessingPoint_PlaybackLate);
    InsertAll({0});
    m_iPlay = m_pEngine->CreatePlayChannel();
    EXPECT_OK(Insert(9, [](ZubAudioPacket& packet) { packet.uSSRC = 5; }));
    EXPECT_OK(m_pEngine->SetPlayChannelVolume(kZubMaxVolume / 2 + 1, 1, m_iPlay));

    // Packet 0 gives 8, packet 9 gives 80 and is halved to 40 by its volume, and the processor
    // adds 1000: 1048 in all. The mix tap sees the same sum, so it sits after the late processor,
    // and the stream tap below already sees the halved 40.
    EXPECT_EQ(m_puller.Pull(80), Samples(80, 1048));
    EXPECT_EQ(mix.blocks.Take().at(0).samples, Samples(80, 1048));
    const std::vector<Tap::Block> blocks = streams.blocks.Take();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(std::pair(blocks[0].format.uCSI, blocks[1].format.uCSI), std::pair(kSSRC, 5u));
    EXPECT_EQ(blocks[1].samples, Samples(80, 40));
}

TEST_F(AudioPlayback, IsPulledInThePlatformsFormatOrAsSilence) {
    const auto install = [&](uint16_t nChannels, uint32_t uRate, uint16_t wBits) {
        m_puller.format = MakeEngineAudioFormat(nChannels, uRate, wBits);
        EXPECT_OK(m_pEngine->SetPlaybackPlatform(&m_puller));
    };
    InsertAll({3, 4, 5});
    install(2, 8000, 32);
    // 320 floats are 160 stereo frames, so this uses up packet 3, whose value is 32.
    EXPECT_EQ(m_puller.Pull<float>(320), std::vector<float>(320, 32 / 32768.0f));
    install(1, 44100, 16);
    // 882 samples are 20 ms at 44100 Hz. Only the last is compared, since the rate converter needs
    // time to settle on packet 4's constant.
    EXPECT_EQ(m_puller.Pull(882).back(), 40);
    install(1, 8000, 24);
    // A format that cannot be served fills the buffer with zeros, odd lengths included, and takes
    // nothing from the stream: packet 5 still sounds at the end.
    EXPECT_EQ(m_puller.Pull<uint8_t>(481), std::vector<uint8_t>(481));
    install(0, 0, 16);
    EXPECT_EQ(m_puller.Pull<uint8_t>(7), std::vector<uint8_t>(7));
    install(1, 8000, 16);
    // One whole sample of 48, low byte first, and then a zero for the byte that is half a sample.
    EXPECT_THAT(m_puller.Pull<uint8_t>(3), ElementsAre(48, 0, 0));
}

TEST_F(AudioPlayback, TheSpeakerPlaysWhileAnyoneWantsItAndNobodyPulls) {
    InsertAll({0});
    ASSERT_OK(m_pWrapper->StartPlayback());
    // Starts are counted. After the single stop below the speaker still plays, and only the second
    // stop silences it.
    ASSERT_OK(m_pWrapper->StartPlayback());
    EXPECT_EQ(Listen().size(), 0u);

    EXPECT_OK(m_pEngine->SetPlaybackPlatform(nullptr));
    EXPECT_OK(m_pWrapper->StopPlayback());
    RunFor(60ms);
    const Samples heard = zubControl::TakeSpeakerOutput(kCall);
    ASSERT_EQ(heard.size(), 6u * 480);
    // The packet inserted at the start was not used up while the puller was bound; its 20 ms fill
    // the last two of the six blocks.
    EXPECT_EQ(Peak(std::span(heard).first(4 * 480)), 0);
    EXPECT_EQ(heard.back(), 8);

    EXPECT_OK(m_pWrapper->StopPlayback());
    EXPECT_EQ(Listen().size(), 0u);
    zubControl::UnplugAll(ZubFlow_Playback);
    EXPECT_EQ(m_pWrapper->StartPlayback(), ZUB_E_NO_PLAYBACK_DEVICE);
}

TEST_F(AudioPlayback, AdaptersAndChannelsComeAndGoWhileAudioFlows) {
    LoopBack(m_transport);
    ASSERT_OK(m_pWrapper->StartSend(m_iRecord));
    std::atomic<bool> bDone = false;
    const auto repeat = [&](std::function<void()> step) {
        // The future returned by std::async waits for its thread when destroyed. Both futures are
        // declared after bDone, so they go first, and bDone must be true by then or the test would
        // hang.
        return std::async(std::launch::async, [&bDone, step] {
            while (!bDone) {
                step();
            }
        });
    };
    const auto clock = repeat([] { RunFor(10ms); });
    // The sink is copied once, so requests keep coming in the rounds that unbind the puller as
    // well.
    const auto puller = repeat([this, pSink = m_puller.pSink] {
        uint8_t buffer[160];
        pSink->RequestPlaybackData(buffer, sizeof(buffer), true);
        Insert(0);
    });
    for (int32_t iRound = 0; iRound < 40; ++iRound) {
        const auto pTap = std::make_unique<Tap>();
        // Kept apart from m_iPlay, which the other thread reads in Insert.
        const int32_t iChannel = m_pEngine->CreatePlayChannel();
        m_pEngine->SetPlaybackPlatform(iRound % 3 == 0 ? nullptr : &m_puller);
        m_pWrapper->StartPlayback();
        m_pEngine->AddAudioLocalDataTransport(pTap.get(),
                                              iRound % 2 == 0 ? ZubTapPoint_Captured : ZubTapPoint_StreamToMix);
        EXPECT_TRUE(pTap->blocks.WaitForCount(1));
        m_pEngine->DeletePlayChannel(iChannel);
        m_pWrapper->StopPlayback();
        // The tap is destroyed at the end of the round, so the engine must have let go of it when
        // this returns, even in odd rounds, where it was added at a different point.
        EXPECT_OK(m_pEngine->RemoveAudioLocalDataTransport(pTap.get(), ZubTapPoint_Captured));
    }
    bDone = true;
}

}  // namespace
}  // namespace kro::test
