// Whole calls between two engines, through sessions and RTP.
#include <atomic>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>

#include "RemoteAudioFixture.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroMediaSync.h"
#include "kro/KroRTPTypes.h"
#include "platform/audio/ZubAudioEngine.h"
#include "platform/audio/ZubRecords.h"
#include "support/Endpoints.h"
#include "support/HeldCall.h"
#include "support/Recorder.h"

namespace kro::test {
namespace {

constexpr uint32_t kRate = 8000;
// 20 ms at 8 kHz. G.711 takes one byte per sample, so this is also the payload size in bytes and
// the step of the RTP timestamp from packet to packet.
constexpr size_t kPacketSamples = 160;
// Places in the engine's list of codecs, not RTP payload types, in which PCMA is 8.
constexpr int32_t kPcmuIndex = 0;
constexpr int32_t kPcmaIndex = 1;

// NameOf uses these values as indexes into its array of names, so the two must keep the same
// order.
enum class Source { Microphone, Pushed, Shared };

/// One participant, who sends one stream and plays one.
struct Party {
    // The members' initializers have already made the engine and the receiver when this body runs.
    // Only the sender differs by source. The checks are EXPECTs because a constructor cannot hold
    // an ASSERT, which returns a value-less `return` from its function.
    Party(uint32_t uId, Source eSource, int32_t iCodec) : uCallId(uId) {
        switch (eSource) {
            case Source::Microphone:
                EXPECT_OK(pEngine->CreateLocalAudioTrack(pSender.Receive()));
                break;
            case Source::Pushed:
                EXPECT_OK(pEngine->CreateLocalAudioExternalTrack(pSender.Receive(), false));
                EXPECT_OK(pSender->GetExternalInputter(pInputter.Receive()));
                break;
            case Source::Shared:
                EXPECT_OK(pEngine->CreateLocalAudioSharingTrack(pSender.Receive()));
                break;
        }
        RefPtr<IKroMediaCodecEnumerator> pCodecs;
        EXPECT_OK(pEngine->CreateMediaCodecEnumerator(KroMediaType_MainAudio, pCodecs.Receive()));
        EXPECT_OK(pCodecs->GetCodec(iCodec, pCodec.Receive()));
    }

    // Both tracks enter the session before either starts, and the sender has its codec by the time
    // it starts. A failed ASSERT leaves only this function, so the Call's constructor goes on
    // regardless.
    void Join(Endpoint& endpoint) {
        ASSERT_OK(endpoint.Add(pSender));
        ASSERT_OK(endpoint.Add(pReceiver));
        ASSERT_OK(pSender->SetCodec(pCodec.Get()));
        ASSERT_OK(pReceiver->Start());
        ASSERT_OK(pSender->Start());
        zubControl::ListenToSpeaker(uCallId);
    }

    void Push(std::span<const int16_t> samples, uint32_t uRate = kRate) {
        const KroAudioRawFormat format{
            .iChannels = 1, .iSampleRate = static_cast<int32_t>(uRate), .iBitsPerSample = 16};
        EXPECT_OK(pInputter->InputMediaData(uPushedMs, KroMediaFormatType_AudioRaw, &format,
                                            reinterpret_cast<const uint8_t*>(samples.data()),
                                            static_cast<uint32_t>(samples.size_bytes())));
        // The capture time of the next push follows from the length of this one: 160 samples at 8
        // kHz or 960 at 48 kHz are 20 ms. A length that is not a whole number of milliseconds
        // would lose its fraction here and let the timestamps drift.
        uPushedMs += static_cast<uint32_t>(samples.size() * 1000 / uRate);
    }

    // The order of these members matters: the engine is made from `uCallId` and the receiver from
    // the engine. In the reverse order the tracks, the inputter and the codec are let go before
    // the engine.
    const uint32_t uCallId;
    RefPtr<IKroMediaEngineInternal> pEngine = NewEngine(uCallId);
    RefPtr<IKroRemoteAudioTrack> pReceiver = NewRemoteTrack(*pEngine);
    RefPtr<IKroLocalAudioTrack> pSender;
    // Set only for Source::Pushed; elsewhere a null inputter tells that the engine captures the
    // audio by itself and nothing is to be pushed.
    RefPtr<IKroExternalInputter> pInputter;
    RefPtr<IKroMediaCodec> pCodec;
    uint32_t uPushedMs = 1000;
};

/// Alice sends PCMU, and Bob PCMA.
struct Call {
    explicit Call(Source eSource)
        : alice(1, eSource, kPcmuIndex),
          bob(2, eSource, kPcmaIndex),
          wire(*alice.pEngine, *bob.pEngine,
               eSource == Source::Shared ? KroSessionType_AudioSlide : KroSessionType_Audio) {
        alice.Join(wire.a);
        bob.Join(wire.b);
    }

    // Members are destroyed from the bottom up: the connection goes first, while both parties
    // still exist, then the parties, while the library and the frozen clock still do, and the
    // reset comes last of all.
    zubControl::ScopedReset reset;
    yqControl::FrozenClock clock;
    Library library;
    Party alice;
    Party bob;
    Connection wire;
};

/// Each side says a tone of its own.
class Conversation {
public:
    // The 200 ms that ExpectOnly measures hold 80 whole periods of one tone and 50 of the other,
    // so neither leaks into the amplitude measured for the other.
    static constexpr double kAliceHz = 400;
    static constexpr double kBobHz = 250;

    explicit Conversation(Call& call) : m_call(call) {
        // Both engine signals are set whatever the source of the call is; a party with an inputter
        // gets its tone from Run instead.
        for (const auto& [pParty, dHertz] : Speakers()) {
            zubControl::SetMicrophoneSignal(pParty->uCallId, zubControl::Tone(dHertz));
            zubControl::SetSharingSignal(pParty->uCallId, zubControl::Tone(dHertz));
        }
    }

    // Goes in steps of one packet, so a duration is rounded up to a multiple of 20 ms. Each push
    // begins its sine anew, which still makes an unbroken tone since 20 ms hold 8 periods of 400
    // Hz and 5 of 250 Hz. Another pitch might click at every packet.
    void Run(std::chrono::milliseconds duration) {
        for (; duration > 0ms; duration -= 20ms) {
            for (const auto& [pParty, dHertz] : Speakers()) {
                if (pParty->pInputter) {
                    pParty->Push(Sine(dHertz, kRate, kPacketSamples));
                }
            }
            m_call.wire.RunFor(20ms);
        }
    }

private:
    std::array<std::pair<Party*, double>, 2> Speakers() { return {{{&m_call.alice, kAliceHz}, {&m_call.bob, kBobHz}}}; }

    Call& m_call;
};

/// The samples hold that tone, unbroken and at its full strength, and not the other.
void ExpectOnly(const Samples& samples, uint32_t uRate, double dHertz, double dOtherHertz) {
    // Between G.711's samples, a band-limited conversion of its errors may reach a little beyond them.
    constexpr int32_t kBetweenSamples = 64;
    // The callers let 200 ms pass or pull that much, so a fifth of a second has to be there, 1600
    // samples at 8 kHz. More or fewer mean that audio was repeated or dropped.
    ASSERT_EQ(samples.size(), uRate / 5);
    EXPECT_NEAR(AmplitudeAt(samples, dHertz, uRate), zubControl::kToneAmplitude, 200);
    EXPECT_LT(AmplitudeAt(samples, dOtherHertz, uRate), 50);
    // The other checks look at two frequencies only; the peak also catches a click or any sound on
    // top of the tone.
    EXPECT_LE(Peak(samples), zubControl::kToneAmplitude + kG711Error + kBetweenSamples);
}

class AudioCallTest : public ::testing::TestWithParam<Source> {};

TEST_P(AudioCallTest, EachSideHearsTheOtherAtTheSpeakerAndAtPushedAndPullingRenderers) {
    constexpr double kAliceHz = Conversation::kAliceHz;
    constexpr double kBobHz = Conversation::kBobHz;
    // Declared before the call, so that they outlive the tracks that are given their addresses.
    PushedAudio pushed(KroRenderKind_PlaybackBeforeProcessing);
    PulledAudio pulled;
    Call call(GetParam());
    Conversation conversation(call);
    const auto uEngineRate = static_cast<uint32_t>(zubControl::GetEngine(call.bob.uCallId)->GetSampleRate());

    // The first 200 ms hold the start of the streams. Taking the speaker output and dropping it
    // leaves a clean start for the stretch that is measured, and the pushed renderer joins at that
    // same moment so that it covers the same 200 ms.
    conversation.Run(200ms);
    zubControl::TakeSpeakerOutput(call.alice.uCallId);
    zubControl::TakeSpeakerOutput(call.bob.uCallId);
    ASSERT_OK(call.bob.pReceiver->AddExternalRenderer(&pushed, nullptr));
    conversation.Run(200ms);
    ExpectOnly(zubControl::TakeSpeakerOutput(call.alice.uCallId), uEngineRate, kBobHz, kAliceHz);
    ExpectOnly(zubControl::TakeSpeakerOutput(call.bob.uCallId), uEngineRate, kAliceHz, kBobHz);
    ExpectOnly(pushed.Take(), static_cast<uint32_t>(pushed.Format().iSampleRate), kAliceHz, kBobHz);

    ASSERT_OK(call.alice.pReceiver->AddExternalRenderer(&pulled, &pulled.format));
    // 40 ms more than the 200 ms pulled next, so the check does not hang on the last two packets
    // having arrived.
    conversation.Run(240ms);
    ExpectOnly(pulled.Pull(kRate / 5), kRate, kBobHz, kAliceHz);

    // The bit rate needs a longer run to settle. It counts payload alone: 50 packets a second of
    // 160 bytes are 64,000 bit/s, and the tolerance of 1280 is one packet.
    conversation.Run(1400ms);
    EXPECT_EQ(StatisticsOf(call.bob.pReceiver).eCodecType, KroCodecType_G711_ULAW);
    EXPECT_EQ(StatisticsOf(call.alice.pReceiver).eCodecType, KroCodecType_G711_ALAW);
    EXPECT_NEAR(StatisticsOf(call.bob.pReceiver).uBitRate, 64000, 1280);
}

TEST_P(AudioCallTest, EnginesMayGoBeforeTheirRunningTracks) {
    Call call(GetParam());
    Conversation(call).Run(100ms);
    // Takes a packet from Alice while her engine still runs, to be delivered after both engines
    // are gone. A pushed call needs a push for it, the others only time. at(0) throws if no packet
    // was sent.
    const Packet packet = [&] {
        call.alice.pInputter ? call.alice.Push(Samples(kPacketSamples)) : RunFor(20ms);
        return call.wire.a.transport.TakeRtp().at(0);
    }();
    // Two ways for an engine to go: Alice's is shut down while still referenced, and Bob's loses
    // the reference that his party holds. His tracks must then take packets, live through more
    // than a second of timers, and stop.
    call.alice.pEngine->Uninit();
    call.bob.pEngine.Reset();
    EXPECT_FALSE(zubControl::GetEngine(call.bob.uCallId));

    EXPECT_OK(call.wire.b.Receive(packet));
    call.wire.RunFor(1100ms);
    EXPECT_OK(call.bob.pReceiver->Stop());
    call.bob.pSender->Stop();
    // Stop has to give the channel back even without an engine; -1 means that the track has none.
    EXPECT_EQ(call.bob.pReceiver->GetChannelId(), -1);
    EXPECT_EQ(call.alice.pReceiver->Uninit(), KRO_E_FAIL);
}

std::string NameOf(const ::testing::TestParamInfo<Source>& source) {
    return std::array{"Microphone", "Pushed", "Shared"}[static_cast<size_t>(source.param)];
}

INSTANTIATE_TEST_SUITE_P(, AudioCallTest, ::testing::Values(Source::Microphone, Source::Pushed, Source::Shared),
                         NameOf);

/// Alice pushes and Bob pulls, with the test as the network.
class AudioNetworkTest : public ::testing::Test {
protected:
    AudioNetworkTest() { EXPECT_OK(m_call.bob.pReceiver->AddExternalRenderer(&m_pulled, &m_pulled.format)); }

    /// No two packets of it are alike.
    static Samples Speech(size_t uPackets) { return Sine(331, kRate, uPackets * kPacketSamples); }

    // Pushes packet by packet and returns the RTP packets in the order they were sent; none has
    // reached Bob yet, so the test decides what arrives. The clock is not advanced. The sample
    // count must be a multiple of kPacketSamples, or the last subspan would reach past the end.
    std::vector<Packet> Send(const Samples& samples) {
        for (size_t i = 0; i < samples.size(); i += kPacketSamples) {
            m_call.alice.Push(std::span(samples).subspan(i, kPacketSamples));
        }
        return m_call.wire.a.transport.TakeRtp();
    }

    // The counters run on over the whole test, so a test with several rows or rounds has to expect
    // totals.
    uint32_t Counter(ZubJitterStatistics::Counter eCounter) {
        return StatisticsOf(m_call.bob.pReceiver).uJitterValues[eCounter];
    }

    // Declared before the call, so that it outlives Bob's track, which keeps its address.
    PulledAudio m_pulled;
    Call m_call{Source::Pushed};
};

// Fills the field from its last byte backwards and drops what does not fit, so a 2-byte field
// wraps by itself: 65,536 is written as 0. The callers use it on the RTP header, with the sequence
// number at byte 2, the timestamp at 4 and the SSRC at 8.
void WriteBigEndian(std::span<uint8_t> field, uint32_t uValue) {
    for (auto byte = field.rbegin(); byte != field.rend(); ++byte, uValue >>= 8) {
        *byte = static_cast<uint8_t>(uValue);
    }
}

TEST_F(AudioNetworkTest, LossDuplicatesAndReorderingAcrossBothWrapsCostOnlyTheLostPacket) {
    Samples speech = Speech(10);
    std::vector<Packet> packets = Send(speech);
    ASSERT_EQ(packets.size(), 10u);
    for (uint32_t i = 0; i < packets.size(); ++i) {
        // The subtraction wraps on purpose: the packets are numbered 65533, 65534, 65535, 0 and so
        // on, while the timestamps pass zero two packets later, between packets 4 and 5. The two
        // wraps are thus tested apart.
        WriteBigEndian(std::span(packets[i].bytes).subspan(2, 2), i - 3);
        WriteBigEndian(std::span(packets[i].bytes).subspan(4, 4), (i - 5) * uint32_t{kPacketSamples});
    }
    // Packet 7 never comes, 3 and 9 come twice, and 2 and 4 come after a later one. That gives the
    // one lost, two duplicate and two reordered packets expected below.
    for (const size_t i : {0u, 1u, 3u, 2u, 3u, 5u, 4u, 6u, 8u, 9u, 9u}) {
        EXPECT_OK(m_call.wire.b.Receive(packets[i]));
    }
    // The gap is expected to play as 20 ms of silence in its proper place, with the samples after
    // it unmoved.
    std::fill_n(&speech[7 * kPacketSamples], kPacketSamples, 0);
    EXPECT_LE(MaxDifference(m_pulled.Pull(speech.size()), speech), kG711Error);

    EXPECT_EQ(Counter(ZubJitterStatistics::Lost), 1u);
    KroSessionStatistics session{};  // Duplicates end there, and never reach the track.
    EXPECT_OK(m_call.wire.b->GetStatistics(&session));
    EXPECT_EQ(session.receive.uDupPackets, 2u);
    EXPECT_EQ(Counter(ZubJitterStatistics::Reordered), 2u);
    const auto concealment = Get<KroAudioConcealmentMetrics>(
        m_call.bob.pReceiver, KroTrackOption_GetConcealmentMetrics_BetweenPreviousQueryAndNow);
    // One packet of the ten is concealed, 20 ms, and the other nine make 180 ms.
    EXPECT_EQ(concealment.uConcealedMs, 20u);
    EXPECT_EQ(concealment.uActiveSpeechMs, 180u);
}

/// A well-formed packet of another source, as loud as PCMU can be.
Packet Stray(const Packet& real, uint32_t uSsrc, uint32_t uSequence) {
    Packet stray = real;
    // Number and timestamp go up together, by 1 and 160, so that strays of one SSRC with rising
    // numbers look like a real stream.
    WriteBigEndian(std::span(stray.bytes).subspan(2, 2), uSequence);
    WriteBigEndian(std::span(stray.bytes).subspan(4, 4), uSequence * uint32_t{kPacketSamples});
    WriteBigEndian(std::span(stray.bytes).subspan(8, 4), uSsrc);
    // The payload is the last 160 bytes. At this loudness a single stray that got into the
    // playback would exceed the error allowed for G.711 many times over.
    std::fill(stray.bytes.end() - kPacketSamples, stray.bytes.end(), uint8_t{0x80});
    return stray;
}

/// What comes after the `i`th packet of the stream, which carries 20 ms.
using StrayTraffic = std::function<std::vector<Packet>(const Packet& real, uint32_t i)>;

const std::pair<const char*, StrayTraffic> kStrayTraffic[] = {
    {"one foreign packet a second",
     [](const Packet& real, uint32_t i) {
         // 50 packets make a second, so the stray comes with packets 0, 50, 100, 150 and 200,
         // numbered 0 to 4 in sequence.
         return i % 50 == 0 ? std::vector{Stray(real, 0xF0F0, i / 50)} : std::vector<Packet>{};
     }},
    {"another stream at the same rate",
     [](const Packet& real, uint32_t i) { return std::vector{Stray(real, 0xB0B, 7000 + i)}; }},
    {"100,000 SSRCs in 5 s",
     [](const Packet& real, uint32_t i) {
         std::vector<Packet> flood;
         // 400 after each of the 250 packets make 100,000. The offset i * 400 + k differs for each
         // of them, so no SSRC comes twice.
         for (uint32_t k = 0; k < 400; ++k) {
             flood.push_back(Stray(real, 0x10000 + i * 400 + k, k));
         }
         return flood;
     }},
};

TEST_F(AudioNetworkTest, PacketsOfOtherSourcesCostTheStreamNothing) {
    // Audio is pulled after every 100 ms, which keeps little of it waiting in the track.
    constexpr uint32_t kBurst = 5;
    constexpr uint32_t kPackets = 250;
    std::vector<uint32_t> setAside(3);  // Packets, bytes and sources, of all rows so far.
    std::unordered_set<uint32_t> sources;
    for (const auto& [pName, strays] : kStrayTraffic) {
        const Samples speech = Speech(kPackets);
        Samples heard;
        for (uint32_t i = 0; i < kPackets; i += kBurst) {
            const std::vector<Packet> packets =
                Send(Samples(speech.begin() + i * kPacketSamples, speech.begin() + (i + kBurst) * kPacketSamples));
            for (uint32_t k = 0; k < packets.size(); ++k) {
                EXPECT_OK(m_call.wire.b.Receive(packets[k]));
                for (const Packet& stray : strays(packets[k], i + k)) {
                    // The result is left unchecked, as a stray may be refused. What matters is the
                    // tally of what was set aside and the sound that Bob hears.
                    m_call.wire.b.Receive(stray);
                    ++setAside[0];
                    setAside[1] += static_cast<uint32_t>(stray.bytes.size());
                    // A set, as the first two rows use one SSRC each for all their strays. After
                    // the last row the tally is 5 + 250 + 100,000 packets from 1 + 1 + 100,000
                    // sources.
                    sources.insert(stray.Ssrc());
                }
            }
            const Samples pulled = m_pulled.Pull(kBurst * kPacketSamples);
            heard.insert(heard.end(), pulled.begin(), pulled.end());
        }
        EXPECT_LE(MaxDifference(heard, speech), kG711Error) << pName;
        EXPECT_EQ(Counter(ZubJitterStatistics::Lost), 0u) << pName;
        setAside[2] = static_cast<uint32_t>(sources.size());
        EXPECT_EQ(m_call.wire.b.SetAside(), setAside) << pName;
    }
}

TEST_F(AudioNetworkTest, ASenderThatStartsAgainWithAnotherSsrcIsFollowed) {
    // Given an SSRC, the packets get numbers and timestamps of their own too, far ahead of the sender's, and come as
    // they are due, every 20 ms.
    const auto deliver = [&](const Samples& samples, std::optional<uint32_t> uSsrc) {
        std::vector<Packet> packets = Send(samples);
        for (size_t i = 0; i < packets.size(); ++i) {
            Packet& packet = packets[i];
            if (uSsrc) {
                WriteBigEndian(std::span(packet.bytes).subspan(2, 2), packet.Sequence() + 20'000U);
                WriteBigEndian(std::span(packet.bytes).subspan(4, 4), packet.Timestamp() + 800'000);
                WriteBigEndian(std::span(packet.bytes).subspan(8, 4), *uSsrc);
            }
            // The first packet of a source that begins after another may be held until its next shows a stream.
            EXPECT_TRUE(m_call.wire.b.Receive(packet) == KRO_S_OK || (uSsrc && i == 0)) << "packet " << i;
            // Only a source that has to prove itself needs time between its packets; the others
            // are delivered in one go.
            yqControl::AdvanceClock(uSsrc ? 20ms : 0ms);
        }
        return m_pulled.Pull(samples.size());
    };
    const Samples speech = Speech(5);
    EXPECT_LE(MaxDifference(deliver(speech, std::nullopt), speech), kG711Error);

    // With a goodbye, at once.
    const KroRTPChannelConfig config{0xA1};
    ASSERT_OK(m_call.alice.pSender->ConfigRTPChannel(&config));
    // Take hands over the RTCP as well, unlike the TakeRtp in Send, and so brings the goodbye for
    // the old SSRC to Bob before the new stream begins.
    for (const Packet& packet : m_call.wire.a.transport.Take()) {
        EXPECT_OK(m_call.wire.b.Receive(packet));
    }
    EXPECT_LE(MaxDifference(deliver(speech, std::nullopt), speech), kG711Error);

    // Without a goodbye, as when another sender takes over, 20 ms after the old one's last packet: at its second
    // packet, from its first, and nothing counts as lost or set aside.
    yqControl::AdvanceClock(20ms);
    EXPECT_LE(MaxDifference(deliver(speech, 0xA2), speech), kG711Error);
    KroSessionStatistics session{};
    ASSERT_OK(m_call.wire.b->GetStatistics(&session));
    // Had the new numbers been set against the old stream's, the jump of 20,000 would show up here
    // as loss.
    EXPECT_EQ(session.receive.uLostPackets, 0u);
    EXPECT_EQ(Counter(ZubJitterStatistics::Lost), 0u);
    EXPECT_THAT(m_call.wire.b.SetAside(), ElementsAre(0, 0, 0));
}

/// The track's RTP-data renderer, which notes the source and number of each packet, after holding its call as `hold`
/// says.
/// The packet as a source of this SSRC sends it, which gives the packets numbers and timestamps of its own.
Packet As(Packet packet, uint32_t uSsrc) {
    // Only the low 16 bits of the number are kept: SSRC 0xA1, or 161, shifts it by 161,000, which
    // is 29,928 after wrapping. The next SSRC shifts by 1000 more, so two sources never continue
    // each other's numbers.
    WriteBigEndian(std::span(packet.bytes).subspan(2, 2), packet.Sequence() + uSsrc * 1000);
    WriteBigEndian(std::span(packet.bytes).subspan(4, 4), packet.Timestamp() + uSsrc * 100'000);
    WriteBigEndian(std::span(packet.bytes).subspan(8, 4), uSsrc);
    return packet;
}

struct PacketNotes : IKroExternalRenderer {
    KroRenderKind GetRenderKind() override { return KroRenderKind_RtpData; }
    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void*, const uint8_t* pData,
                              uint32_t uLength) override {
        // The hold comes before the note, so while the call is held its packet is not in the list
        // yet. The note falls between Enter and Leave, where Overlapped can tell whether a second
        // call came in meanwhile.
        hold.Enter();
        // The renderer gets bare bytes; a Packet is built around them to read the header fields.
        const Packet packet{false, 0, {pData, pData + uLength}};
        packets.Add({packet.Ssrc(), packet.Sequence()});
        hold.Leave();
        return KRO_S_OK;
    }
    HeldCall hold{"rtp-timer"};
    Recorder<std::pair<uint32_t, uint16_t>> packets;
};

// A sender hands the call to another without a goodbye. The new one's first two packets are kept, and the timer hands
// them on once the old one has missed its next, while the new one's next packets come: with the renderer held on the
// timer's thread until the first of them waits for its turn, and with the two at the same time.
TEST_F(AudioNetworkTest, WhatTheTimerHandsOnOfANewSenderAndWhatComesMeanwhileReachTheTrackInOrderOneAtATime) {
    for (const bool bHeld : {true, false}) {
        // The old sender of the second round is the new one of the first, 0xA2. Alice's numbers go
        // on and As shifts them alike, so its stream continues without a gap.
        const uint32_t uOld = bHeld ? 0xA1 : 0xA2;
        const uint32_t uNew = uOld + 1;
        const Samples speech = Speech(25);
        for (const Packet& packet : Send(speech)) {
            m_call.wire.b.Receive(As(packet, uOld));  // The first one's first packet may wait for its next.
            yqControl::AdvanceClock(20ms);
        }
        m_pulled.Pull(speech.size());

        const Samples next = Speech(5);
        std::vector<Packet> packets = Send(next);
        std::vector<std::pair<uint32_t, uint16_t>> expected;
        for (Packet& packet : packets) {
            packet = As(packet, uNew);
            expected.emplace_back(uNew, packet.Sequence());
        }
        // The code says failure although the packet is kept: the old sender still counts as alive,
        // since its next packet is only now due.
        EXPECT_EQ(m_call.wire.b.Receive(packets[0]), KRO_E_FAIL);
        EXPECT_EQ(m_call.wire.b.Receive(packets[1]), KRO_E_FAIL) << "kept, as the old one's next may still come";
        PacketNotes notes;
        ASSERT_OK(m_call.bob.pReceiver->AddExternalRenderer(&notes, nullptr));
        {
            // Moves the clock on a thread of its own, so that the test can go on while the timer's
            // call is held in the renderer. Both threads are joined at the end of this block,
            // before the notes are read.
            std::jthread clock([] { yqControl::AdvanceClock(20ms); });
            EXPECT_TRUE(notes.hold.Holds()) << "the timer hands nothing on";
            if (!bHeld) {
                notes.hold.LetGo();
            }
            const auto processed = [&] {
                KroSessionStatistics session{};
                EXPECT_OK(m_call.wire.b->GetStatistics(&session));
                return session.receive.uProcessedPackets;
            };
            // The session counts a packet before the packet waits for its turn at the track. A
            // rise in this figure therefore shows that the host's thread has got into its call,
            // with no need to sleep and hope.
            const uint32_t uProcessed = processed();
            // The host's calls wait for their turn while the renderer holds it.
            std::jthread host([&] {
                for (size_t i = 2; i < packets.size(); ++i) {
                    EXPECT_OK(m_call.wire.b.Receive(packets[i]));
                }
            });
            EXPECT_TRUE(WaitFor([&] { return processed() > uProcessed; }));
            // Has to come before the block ends: with the renderer still held, the joins would
            // wait for threads that cannot finish.
            notes.hold.LetGo();
        }
        EXPECT_EQ(notes.packets.Items(), expected) << bHeld;
        EXPECT_FALSE(notes.hold.Overlapped()) << bHeld;
        // The notes live only for this round, so the track must forget their address before the
        // next one.
        EXPECT_OK(m_call.bob.pReceiver->RemoveExternalRenderer(&notes));
        m_pulled.Pull(next.size());
    }
    // Two rounds of 25 packets from the old sender and 5 from the new one.
    EXPECT_EQ(Counter(ZubJitterStatistics::Received), 60u) << "all that both senders sent";
    for (const auto eCounter : {ZubJitterStatistics::Reordered, ZubJitterStatistics::Late, ZubJitterStatistics::Lost}) {
        EXPECT_EQ(Counter(eCounter), 0u) << eCounter;
    }
}

/// An RTP-data renderer that takes itself off its track once the first packet has come, held on the timer's thread.
struct RemovesItselfOnce : IKroExternalRenderer {
    KroRenderKind GetRenderKind() override { return KroRenderKind_RtpData; }
    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void*, const uint8_t*, uint32_t) override {
        hold.Enter();
        hold.Leave();
        // The exchange lets only the first call remove the renderer, even if another call gets in
        // before the removal takes effect.
        if (!bRemoved.exchange(true)) {
            removal = pTrack->RemoveExternalRenderer(this);
        }
        return KRO_S_OK;
    }
    // Must be set before the renderer is added, as the first packet already uses it.
    IKroRemoteAudioTrack* pTrack = nullptr;
    HeldCall hold{"rtp-timer"};
    std::atomic<bool> bRemoved = false;
    // Written on the timer's thread and read by the test, hence atomic. It starts as a failure, so
    // a removal that never ran does not pass for one that worked.
    std::atomic<KroResult> removal = KRO_E_FAIL;
};

// While the timer's thread hands a new sender's kept packets to the track's renderer, the host's next packet waits for
// its turn; the renderer calls the track meanwhile, which takes the track's lock, and the two go on.
TEST_F(AudioNetworkTest, ARendererOnTheTimersThreadMayCallItsTrackWhileTheHostsPacketWaitsForItsTurn) {
    const Samples speech = Speech(25);
    for (const Packet& packet : Send(speech)) {
        m_call.wire.b.Receive(As(packet, 0xB1));
        yqControl::AdvanceClock(20ms);
    }
    m_pulled.Pull(speech.size());
    std::vector<Packet> packets = Send(Speech(3));
    for (Packet& packet : packets) {
        packet = As(packet, 0xB2);
    }
    EXPECT_EQ(m_call.wire.b.Receive(packets[0]), KRO_E_FAIL);
    EXPECT_EQ(m_call.wire.b.Receive(packets[1]), KRO_E_FAIL);
    RemovesItselfOnce renderer;
    renderer.pTrack = m_call.bob.pReceiver.Get();
    ASSERT_OK(m_call.bob.pReceiver->AddExternalRenderer(&renderer, nullptr));
    {
        std::jthread clock([] { yqControl::AdvanceClock(20ms); });
        // From here the timer's thread is inside the renderer. The host's packet comes next and
        // must wait, and only then is the renderer let go to call its track. If the waiting host
        // kept the track's lock, neither thread could go on and the joins would hang.
        ASSERT_TRUE(renderer.hold.Holds()) << "the timer hands nothing on";
        KroSessionStatistics session{};
        EXPECT_OK(m_call.wire.b->GetStatistics(&session));
        const uint32_t uProcessed = session.receive.uProcessedPackets;
        std::jthread host([&] { EXPECT_OK(m_call.wire.b.Receive(packets[2])); });
        EXPECT_TRUE(WaitFor([&] {
            EXPECT_OK(m_call.wire.b->GetStatistics(&session));
            return session.receive.uProcessedPackets > uProcessed;
        }));
        renderer.hold.LetGo();
    }
    EXPECT_EQ(renderer.removal, KRO_S_OK);
    EXPECT_EQ(m_call.bob.pReceiver->RemoveExternalRenderer(&renderer), KRO_E_NOTFOUND) << "it is gone";
    // 25 from the old sender and 3 from the new one: taking the renderer off costs the track no
    // packet.
    EXPECT_EQ(Counter(ZubJitterStatistics::Received), 28u) << "all that both senders sent";
}

TEST_F(AudioNetworkTest, ASparseSourceThatTookTheTrackAfterAByeGivesItAtOnceToANewStream) {
    const Samples speech = Speech(50);
    const std::vector<Packet> packets = Send(speech);
    for (const Packet& packet : packets) {
        EXPECT_OK(m_call.wire.b.Receive(packet));
    }
    EXPECT_LE(MaxDifference(m_pulled.Pull(speech.size()), speech), kG711Error);
    ASSERT_OK(m_call.alice.pSender->Stop());
    // Delivers the goodbye that Stop has sent. Without it the old stream would still own the
    // track, and a packet a second would be set aside as foreign.
    for (const Packet& packet : m_call.wire.a.transport.Take()) {
        EXPECT_OK(m_call.wire.b.Receive(packet));
    }
    ASSERT_OK(m_call.alice.pSender->Start());

    // Once the stream has said goodbye, a source that sends one packet a second, its numbers in sequence, is heard.
    for (uint32_t i = 0; i < 3; ++i) {
        yqControl::AdvanceClock(1s);
        EXPECT_OK(m_call.wire.b.Receive(Stray(packets[0], 0x5A5A, i)));
        // The stray's payload is far louder than the speech, so a high peak proves that this very
        // packet was played.
        EXPECT_GT(Peak(m_pulled.Pull(kPacketSamples)), 30000) << "its packet " << i;
    }

    // Half a second after its last packet, a stream of another SSRC begins.
    yqControl::AdvanceClock(500ms);
    for (Packet packet : Send(speech)) {
        // The numbers and timestamps stay Alice's; the SSRC alone marks the stream as a new one.
        WriteBigEndian(std::span(packet.bytes).subspan(8, 4), 0xC0C);
        m_call.wire.b.Receive(packet);
    }
    EXPECT_LE(MaxDifference(m_pulled.Pull(speech.size()), speech), kG711Error) << "from its first packet";
    KroSessionStatistics session{};
    ASSERT_OK(m_call.wire.b->GetStatistics(&session));
    EXPECT_EQ(session.receive.uLostPackets, 0u);
    // The sparse source's three packets were played, so they do not count as set aside, and
    // neither does the start of the stream that replaced it.
    EXPECT_THAT(m_call.wire.b.SetAside(), ElementsAre(0, 0, 0));
}

TEST_F(AudioNetworkTest, PacketsThatTheGoodbyeOvertookAreReceivedAndNotLost) {
    // The last two of 200 packets come 100 ms late, after the goodbye.
    const std::vector<Packet> packets = Send(Speech(200));
    // Holds back packets 198 and 199, which are delivered after the goodbye.
    for (size_t i = 0; i + 2 < packets.size(); ++i) {
        EXPECT_OK(m_call.wire.b.Receive(packets[i]));
        yqControl::AdvanceClock(20ms);
    }
    ASSERT_OK(m_call.alice.pSender->Stop());
    yqControl::AdvanceClock(20ms);
    for (const Packet& packet : m_call.wire.a.transport.Take()) {
        EXPECT_OK(m_call.wire.b.Receive(packet));
    }
    yqControl::AdvanceClock(40ms);
    EXPECT_OK(m_call.wire.b.Receive(packets[198]));
    EXPECT_OK(m_call.wire.b.Receive(packets[199]));
    KroSessionStatistics session{};
    ASSERT_OK(m_call.wire.b->GetStatistics(&session));
    EXPECT_EQ(session.receive.uProcessedPackets, 200u);
    // The stream's end must stay open for a while: counting the gap as final at the goodbye would
    // leave two packets lost for good.
    EXPECT_EQ(session.receive.uLostPackets, 0u);
}

TEST_F(AudioNetworkTest, ASenderThatBeginsAfreshOnItsSsrcIsHeardAtOnceWhateverItsNumbers) {
    // Each row is a sender that stops and begins again on the same SSRC with new numbers behind the old ones, and
    // timestamps that go on with the time, begin where the old ones began, lie 40 s behind, or are new.
    enum class Timestamps { GoOn, StartAgain, Behind, New };
    // `uBehind` is counted from the first number of the stream before, not from its last. With 10
    // behind, the new stream thus uses 40 of the old numbers a second time, and these must not be
    // taken for duplicates.
    const struct {
        const char* pName;
        uint16_t uBehind;
        bool bGoodbye;
        std::chrono::milliseconds pause;
        Timestamps eTimestamps;
    } rows[] = {
        {"50 behind, after a BYE and 0.5 s", 50, true, 500ms, Timestamps::GoOn},
        {"500 behind, after a BYE and 0.5 s", 500, true, 500ms, Timestamps::New},
        {"2,005 behind, after a BYE and 0.5 s", 2005, true, 500ms, Timestamps::StartAgain},
        {"14,742 behind, after a BYE and 0.5 s", 14742, true, 500ms, Timestamps::StartAgain},
        {"16,000 behind, after a BYE and 3 s", 16000, true, 3s, Timestamps::GoOn},
        {"1,000 behind, after 3 s of silence", 1000, false, 3s, Timestamps::GoOn},
        {"30,000 behind, after 3 s of silence", 30000, false, 3s, Timestamps::New},
        {"10 behind, 0.5 s later", 10, false, 500ms, Timestamps::Behind},
        {"500 behind, 1 s later", 500, false, 1s, Timestamps::Behind},
        {"15,000 behind, 0.5 s later", 15000, false, 500ms, Timestamps::Behind},
        {"500 behind, 0.5 s later, the clock gone on", 500, false, 500ms, Timestamps::GoOn},
    };
    constexpr uint32_t kPackets = 50;
    constexpr uint32_t kStart = 7;
    uint16_t uSequence = 40000;
    uint32_t uTimestamp = kStart;
    // Counts over all rows, like the session's own figure. A packet dropped as a duplicate or as
    // too old would leave the session behind.
    uint32_t uProcessed = 0;
    const auto deliver = [&](const std::string& sName) {
        const Samples speech = Speech(kPackets);
        for (Packet& packet : Send(speech)) {
            WriteBigEndian(std::span(packet.bytes).subspan(2, 2), uSequence++);
            WriteBigEndian(std::span(packet.bytes).subspan(4, 4), uTimestamp);
            uTimestamp += kPacketSamples;
            EXPECT_OK(m_call.wire.b.Receive(packet)) << sName;
            ++uProcessed;
        }
        EXPECT_LE(MaxDifference(m_pulled.Pull(speech.size()), speech), kG711Error) << sName;
    };
    deliver("the first stream");
    for (const auto& row : rows) {
        if (row.bGoodbye) {
            ASSERT_OK(m_call.alice.pSender->Stop());
            for (const Packet& packet : m_call.wire.a.transport.Take()) {
                EXPECT_OK(m_call.wire.b.Receive(packet));
            }
            ASSERT_OK(m_call.alice.pSender->Start());
        }
        yqControl::AdvanceClock(row.pause);
        // `uSequence` stands one past the last number sent. Taking off kPackets leads back to that
        // stream's first number: the first row goes from 40,050 to 40,000 and then to 39,950. The
        // cast wraps it at 16 bits.
        uSequence = static_cast<uint16_t>(uSequence - kPackets - row.uBehind);
        // All of this is modulo 2^32. `uTimestamp` already points past the last packet, so going
        // on with the time adds only the pause, at 8 ticks per ms: 0.5 s adds 4000. 40 s behind
        // takes off 320,000, and the product lands far from the old values.
        uTimestamp = row.eTimestamps == Timestamps::New          ? uTimestamp * 2654435761U
                     : row.eTimestamps == Timestamps::StartAgain ? kStart
                     : row.eTimestamps == Timestamps::Behind     ? uTimestamp - 40 * kRate
                                                                 : uTimestamp + 8 * row.pause.count();
        deliver(row.pName);
        EXPECT_EQ(Counter(ZubJitterStatistics::Late), 0u) << row.pName;
        KroSessionStatistics session{};
        ASSERT_OK(m_call.wire.b->GetStatistics(&session));
        EXPECT_EQ(session.receive.uProcessedPackets, uProcessed) << row.pName;
        EXPECT_EQ(session.receive.uLostPackets, 0u) << row.pName << ": each stream is counted from its first packet";
    }
}

/// The cumulative number lost and the extended highest sequence number that a receiver report in `packets` gives
/// of the source.
std::optional<std::pair<uint32_t, uint32_t>> ReportedOn(uint32_t uSsrc, const std::vector<Packet>& packets) {
    constexpr uint8_t kSenderReport = 200;
    constexpr uint8_t kReceiverReport = 201;
    constexpr size_t kBlockBytes = 24;
    // Reads a big-endian number; at() throws if a report is cut short, which fails the test
    // instead of reading past the end.
    const auto read = [](const std::vector<uint8_t>& bytes, size_t uAt, size_t uSize) {
        uint32_t uValue = 0;
        for (size_t i = uAt; i < uAt + uSize; ++i) {
            uValue = uValue << 8 | bytes.at(i);
        }
        return uValue;
    };
    // Each match overwrites the one before, so the newest report counts. It stays empty if none
    // speaks of the source.
    std::optional<std::pair<uint32_t, uint32_t>> reported;
    for (const Packet& packet : packets) {
        const std::vector<uint8_t>& bytes = packet.bytes;
        // One datagram may hold several RTCP packets in a row. Their length field counts 32-bit
        // words less one: a receiver report with one block is 8 + 24 = 32 bytes and says 7, so the
        // next packet starts at 7 * 4 + 4.
        for (size_t uAt = 0; packet.bRtcp && uAt + 4 <= bytes.size(); uAt += read(bytes, uAt + 2, 2) * 4 + 4) {
            const uint8_t uType = bytes[uAt + 1];
            // The low five bits of the first byte give the number of report blocks; other packet
            // types are skipped as if they had none.
            const size_t uBlocks = uType == kSenderReport || uType == kReceiverReport ? bytes[uAt] & 0x1FU : 0;
            for (size_t i = 0; i < uBlocks; ++i) {
                // A sender report has 20 bytes about the sender between its 8-byte header and the
                // blocks, so they begin at 28.
                const size_t uBlock = uAt + (uType == kSenderReport ? 28 : 8) + i * kBlockBytes;
                if (read(bytes, uBlock, 4) == uSsrc) {
                    // A block holds the SSRC in 4 bytes, the fraction lost in 1, the cumulative
                    // loss in 3 and the highest number in 4, which gives the offsets 5 and 8.
                    reported = std::pair(read(bytes, uBlock + 5, 3), read(bytes, uBlock + 8, 4));
                }
            }
        }
    }
    return reported;
}

/// A sender that sends 50 packets on its SSRC and then, 0.1 s later, begins with numbers ahead of its newest.
struct Resumption {
    const char* pName;
    // Counted from the last number sent, so 1 would continue the stream without a gap.
    uint16_t uAhead;
    bool bGoodbye;
    bool bClockGoesOn;  ///< Its timestamps go on with the time; otherwise they are new.
    uint32_t uLost;
};

class AudioResumptionTest : public AudioNetworkTest, public ::testing::WithParamInterface<Resumption> {};

TEST_P(AudioResumptionTest, EveryFigureCountsTheStreamAfterAByeFromItsOwnFirstPacket) {
    const Resumption& row = GetParam();
    constexpr uint32_t kPackets = 50;
    const Samples speech = Speech(kPackets);
    uint16_t uSequence = 40000;
    uint32_t uTimestamp = 7;
    uint32_t uSsrc = 0;
    const auto deliver = [&] {
        for (Packet& packet : Send(speech)) {
            WriteBigEndian(std::span(packet.bytes).subspan(2, 2), uSequence++);
            WriteBigEndian(std::span(packet.bytes).subspan(4, 4), uTimestamp);
            uTimestamp += kPacketSamples;
            // The sender picks its SSRC itself, so it is read from the packets for the report to
            // be looked up later.
            uSsrc = packet.Ssrc();
            EXPECT_OK(m_call.wire.b.Receive(packet));
        }
        return m_pulled.Pull(speech.size());
    };
    EXPECT_LE(MaxDifference(deliver(), speech), kG711Error);
    if (row.bGoodbye) {
        ASSERT_OK(m_call.alice.pSender->Stop());
        for (const Packet& packet : m_call.wire.a.transport.Take()) {
            EXPECT_OK(m_call.wire.b.Receive(packet));
        }
        ASSERT_OK(m_call.alice.pSender->Start());
    }
    yqControl::AdvanceClock(100ms);
    // 40,050 - 1 + 1000 is 41,049 for a jump of 1000. A jump of 30 gives 40,079 and leaves out
    // 40,050 to 40,078, the 29 packets that the third row counts as lost.
    uSequence = static_cast<uint16_t>(uSequence - 1 + row.uAhead);
    uTimestamp = row.bClockGoesOn ? uTimestamp + 8 * 100 : uTimestamp * 2654435761U;
    deliver();

    KroSessionStatistics session{};
    ASSERT_OK(m_call.wire.b->GetStatistics(&session));
    EXPECT_EQ(session.receive.uProcessedPackets, 2 * kPackets);
    EXPECT_EQ(session.receive.uLostPackets, row.uLost);
    KroStreamStatistics stream{};
    // Room for one stream goes in; the test uses one SSRC throughout, so the two runs share one
    // entry.
    uint32_t uCount = 1;
    ASSERT_OK(m_call.wire.b->GetStreamStatistics(&stream, &uCount, KroStreamDirection_Receive, false));
    EXPECT_EQ(stream.uCounters[KroStreamCounter_LostPackets], row.uLost);
    EXPECT_EQ(Counter(ZubJitterStatistics::Lost), row.uLost);
    // Throws away the reports sent so far, so that what is found half a second later was made
    // after the second run.
    m_call.wire.b.transport.Take();
    yqControl::AdvanceClock(500ms);
    // The report has to agree with the three figures above. The highest number is 41,098 after a
    // jump of 1000; no wrap has occurred, so its upper 16 bits are zero.
    EXPECT_EQ(ReportedOn(uSsrc, m_call.wire.b.transport.Take()), std::pair(row.uLost, uint32_t{uSequence - 1U}));
}

// After a goodbye, a jump of 1000 begins a new count whichever way the clock went, while one of 30
// with the clock gone on is the same stream, and its gap is loss. Without a goodbye even the gap
// of 999 is loss.
INSTANTIATE_TEST_SUITE_P(, AudioResumptionTest,
                         ::testing::Values(Resumption{"AByeAndANewClock", 1000, true, false, 0},
                                           Resumption{"AByeAndTheClockGoneOn", 1000, true, true, 0},
                                           Resumption{"TheSenderGoesOnAfterItsBye", 30, true, true, 29},
                                           Resumption{"NoBye", 1000, false, true, 999}),
                         [](const auto& info) { return std::string(info.param.pName); });

TEST_F(AudioNetworkTest, WhatWaitsOfAStreamPlaysToItsEndBeforeTheOneThatBeginsAfterItOnItsSsrc) {
    // The sender begins afresh twice while 20 of its last 50 packets wait, each time with numbers 1,000 behind and
    // timestamps 40 s behind: first without a BYE, then after one.
    constexpr size_t kPackets = 50;
    constexpr size_t kWaiting = 20;
    uint16_t uSequence = 40000;
    uint32_t uTimestamp = 7;
    const auto deliver = [&](const Samples& speech) {
        for (Packet& packet : Send(speech)) {
            WriteBigEndian(std::span(packet.bytes).subspan(2, 2), uSequence++);
            WriteBigEndian(std::span(packet.bytes).subspan(4, 4), uTimestamp);
            uTimestamp += kPacketSamples;
            EXPECT_OK(m_call.wire.b.Receive(packet));
        }
    };
    const auto restart = [&] {
        // Back over the 50 packets just sent and 1000 more, from 40,050 to 39,000. The timestamp
        // falls below zero the first time and wraps, which RTP arithmetic has to bear.
        uSequence = static_cast<uint16_t>(uSequence - kPackets - 1000);
        uTimestamp -= 40 * kRate;
    };
    const auto part = [](const Samples& samples, size_t uFrom, size_t uTo) {
        return Samples(samples.begin() + uFrom * kPacketSamples, samples.begin() + uTo * kPacketSamples);
    };
    const Samples speech = Speech(kPackets);
    // Another pitch than the speech, so that the comparison tells which of the two streams is
    // playing.
    const Samples other = Sine(500, kRate, kPackets * kPacketSamples);
    deliver(speech);
    EXPECT_LE(
        MaxDifference(m_pulled.Pull((kPackets - kWaiting) * kPacketSamples), part(speech, 0, kPackets - kWaiting)),
        kG711Error);
    restart();
    deliver(other);
    // 20 packets of the old stream are still to come, then 30 of the new one. This leaves 20
    // waiting once more for the second restart.
    Samples expected = part(speech, kPackets - kWaiting, kPackets);
    expected.insert(expected.end(), other.begin(), other.end() - kWaiting * kPacketSamples);
    EXPECT_LE(MaxDifference(m_pulled.Pull(expected.size()), expected), kG711Error) << "without a BYE";

    ASSERT_OK(m_call.alice.pSender->Stop());
    for (const Packet& packet : m_call.wire.a.transport.Take()) {
        EXPECT_OK(m_call.wire.b.Receive(packet));
    }
    ASSERT_OK(m_call.alice.pSender->Start());
    restart();
    deliver(speech);
    // This time everything is pulled: the 20 that waited and the whole third run.
    expected = part(other, kPackets - kWaiting, kPackets);
    expected.insert(expected.end(), speech.begin(), speech.end());
    EXPECT_LE(MaxDifference(m_pulled.Pull(expected.size()), expected), kG711Error) << "after a BYE";
    // An old stream cut off early, or a new one judged by the old numbers, would show in one of
    // these.
    for (const auto eCounter :
         {ZubJitterStatistics::Lost, ZubJitterStatistics::Late, ZubJitterStatistics::Overflowed}) {
        EXPECT_EQ(Counter(eCounter), 0u) << eCounter;
    }
}

TEST_F(AudioNetworkTest, ABadNetworkNeitherStopsPlaybackNorBuildsUpDelay) {
    constexpr size_t kBurst = 5;
    const Samples speech = Speech(kBurst);
    m_call.wire.a.transport.Impair({.uLossPercent = 10, .uReorderPercent = 20});
    for (int i = 0; i < 200; ++i) {
        for (const Packet& packet : Send(speech)) {
            m_call.wire.b.Receive(packet);
        }
        m_pulled.Pull(speech.size());
        // `uSendCounter5` gives the waiting audio in ms, the unit the next test relies on too.
        // Each round sends and pulls 100 ms, so a delay that grew by a little per round would soon
        // pass the limit.
        ASSERT_LE(StatisticsOf(m_call.bob.pReceiver).uSendCounter5, 100u);
    }
    m_call.wire.a.transport.Impair({});
    // A last burst on a good network brings numbers past every gap, so packets lost at the very
    // end are noticed as well and the two loss counts can agree.
    for (const Packet& packet : Send(speech)) {
        m_call.wire.b.Receive(packet);
    }
    // Pulls twice the burst to get past what still waits from before. The peak shows that speech
    // comes out and not silence.
    EXPECT_GT(Peak(m_pulled.Pull(2 * speech.size())), 8000);
    EXPECT_GT(Counter(ZubJitterStatistics::Reordered), 50u);
    EXPECT_EQ(Counter(ZubJitterStatistics::Lost), m_call.wire.a.transport.LostRtp());
}

TEST_F(AudioNetworkTest, AudioThatNobodyPullsIsDroppedOldestFirst) {
    constexpr size_t kSent = 500;  // 10 s, of which the buffer holds some 8.
    const Samples speech = Speech(kSent);
    for (const Packet& packet : Send(speech)) {
        m_call.wire.b.Receive(packet);
    }
    // Milliseconds divided by 20 give packets.
    const size_t uKept = StatisticsOf(m_call.bob.pReceiver).uSendCounter5 / 20;
    EXPECT_LT(uKept, kSent);
    EXPECT_GE(uKept, 400u);
    // What is neither kept nor counted as dropped here would have vanished unnoticed; with 400
    // kept, 100 must have overflowed.
    EXPECT_EQ(Counter(ZubJitterStatistics::Overflowed), kSent - uKept);
    const size_t uCount = uKept * kPacketSamples;
    // The newest audio has to survive, so the pull is compared with the end of the speech.
    EXPECT_LE(MaxDifference(m_pulled.Pull(uCount), std::span(speech).last(uCount)), kG711Error);
}

TEST_F(AudioNetworkTest, ATrackMayBeTakenDownWhilePacketsArriveAndAudioIsPulled) {
    const std::vector<Packet> packets = Send(Speech(50));
    // A reference of its own keeps the track alive while the engine goes and the session lets go
    // of it.
    const auto pTrack = m_call.bob.pReceiver;
    std::atomic<size_t> uRounds = 0;
    std::atomic<bool> bDone = false;
    // Until the join below, the test may use only EXPECT: an ASSERT would return with the thread
    // still running, and destroying a std::thread that was not joined ends the process.
    std::thread network([&] {
        while (!bDone) {
            const Packet& packet = packets[uRounds % packets.size()];
            // The result is not looked at, since the track may be stopped or removed at that
            // moment; the call only has to return.
            m_call.wire.b->ReceiveRTPPacket(pTrack.Get(), packet.bytes.data(),
                                            static_cast<uint32_t>(packet.bytes.size()), 0);
            m_pulled.Pull(kPacketSamples);
            ++uRounds;
        }
    });
    const auto letTrafficFlow = [&] {
        // Waits for more than 20 further rounds, so that traffic surely runs in each state of the
        // track and not just around the change.
        const size_t uTarget = uRounds + 20;
        EXPECT_TRUE(WaitFor([&] { return uRounds > uTarget; }));
    };
    letTrafficFlow();
    RunFor(1s, 100ms);
    EXPECT_OK(pTrack->Stop());
    EXPECT_OK(pTrack->Start());
    letTrafficFlow();
    m_call.bob.pEngine.Reset();
    letTrafficFlow();
    EXPECT_OK(m_call.wire.b->RemoveTrack(pTrack.Get()));
    EXPECT_OK(pTrack->Stop());
    bDone = true;
    network.join();
    EXPECT_EQ(pTrack->GetChannelId(), -1);
}

/// Alice pushes audio at 48 kHz, which leaves as PCMU, and Bob takes it at 48 kHz from a renderer, as a host does.
class AudioBandTest : public ::testing::Test {
protected:
    static constexpr uint32_t kHostRate = 48000;
    static constexpr size_t kPushSamples = kHostRate / 50;
    // 160 ms. Only the last 100 ms are measured, which leaves 60 ms for the filters to forget the
    // tone before.
    static constexpr size_t kToneSamples = 8 * kPushSamples;
    /// The filters on either side have long settled into the tone by then, and it holds whole periods of every
    /// frequency that is a multiple of 10 Hz.
    static constexpr size_t kMeasuredSamples = kHostRate / 10;
    /// Near the top of G.711, so that as little as can be of what is left of a tone above the band hides below its
    /// smallest step.
    static constexpr int16_t kAmplitude = 24000;

    AudioBandTest() {
        // The rate has to be set before the renderer is added, as the format is passed along with
        // it.
        m_pulled.format.iSampleRate = kHostRate;
        EXPECT_OK(m_call.bob.pReceiver->AddExternalRenderer(&m_pulled, &m_pulled.format));
    }

    /// The end of what arrives of a sine of that frequency.
    Samples Arrival(double dHertz) {
        const Samples sine = Sine(dHertz, kHostRate, kToneSamples, kAmplitude);
        for (size_t i = 0; i < sine.size(); i += kPushSamples) {
            m_call.alice.Push(std::span(sine).subspan(i, kPushSamples), kHostRate);
        }
        for (const Packet& packet : m_call.wire.a.transport.TakeRtp()) {
            EXPECT_OK(m_call.wire.b.Receive(packet));
        }
        const Samples arrived = m_pulled.Pull(kToneSamples);
        EXPECT_EQ(arrived.size(), kToneSamples);
        // The minimum keeps the start inside the samples if too few arrived, because the EXPECT
        // above reports that but does not stop.
        return {arrived.end() - static_cast<std::ptrdiff_t>(std::min(kMeasuredSamples, arrived.size())), arrived.end()};
    }

    PulledAudio m_pulled;
    Call m_call{Source::Pushed};
};

// For ratios of amplitudes, so a tenth is -20 dB. A ratio of 0 gives minus infinity, which still
// passes a check for an upper limit.
double Decibels(double dRatio) {
    return 20 * std::log10(dRatio);
}

double Rms(std::span<const int16_t> samples) {
    double dSum = 0;
    for (const int16_t iSample : samples) {
        dSum += static_cast<double>(iSample) * iSample;
    }
    // The lower bound of 1 makes the result 0 for no samples instead of dividing by zero.
    return std::sqrt(dSum / static_cast<double>(std::max<size_t>(samples.size(), 1)));
}

TEST_F(AudioBandTest, TheTelephoneBandArrivesWholeAndWhatLiesAboveItFoldsNotIntoIt) {
    // All gains are set against 1 kHz, so a level change common to the whole path is judged once,
    // here, and does not blur the shape of the band.
    const Samples reference = Arrival(1000);
    const double dReference = AmplitudeAt(reference, 1000, kHostRate);
    EXPECT_NEAR(Decibels(dReference / kAmplitude), 0, 1);
    std::cout << std::fixed << std::setprecision(2);
    for (const double dHertz : {300, 400, 600, 800, 1500, 2000, 2500, 3000, 3200, 3400}) {
        const double dGain = Decibels(AmplitudeAt(Arrival(dHertz), dHertz, kHostRate) / dReference);
        std::cout << static_cast<int>(dHertz) << " Hz arrives " << dGain << " dB against 1 kHz\n";
        EXPECT_NEAR(dGain, 0, 1) << dHertz << " Hz";
    }
    // At 8 kHz, 6000 Hz would fold to 8000 - 6000 = 2000 Hz, in the middle of speech. The RMS
    // takes in whatever arrives at any frequency, and -40 dB allows it a hundredth of the
    // reference.
    const double dFolded = Rms(Arrival(6000));
    if (dFolded > 0) {
        std::cout << "6000 Hz arrives " << Decibels(dFolded / Rms(reference)) << " dB against 1 kHz, in all\n";
    } else {
        std::cout << "6000 Hz arrives as silence\n";
    }
    EXPECT_LE(Decibels(dFolded / Rms(reference)), -40);
}

TEST(AudioSyncTest, TheSendersReportsPutTheBoxOnTheCaptureTimeOfWhatIsBeingHeard) {
    Call call(Source::Microphone);
    RefPtr<IKroMediaSyncBox> pBox;
    ASSERT_OK(call.bob.pEngine->CreateMediaSyncBox(pBox.Receive()));
    ASSERT_OK(pBox->AddTrack(call.bob.pReceiver.Get()));
    KroMediaSyncStatistics statistics{};
    // The box has no common timestamp at first; it takes the sender's reports to tie RTP
    // timestamps to the clock, so the test runs until one is valid.
    ASSERT_TRUE(call.wire.RunUntil([&] {
        pBox->GetStatistics(&statistics);
        return statistics.bCommonTimestampValid;
    }));
    call.wire.RunFor(200ms);
    pBox->GetStatistics(&statistics);
    // Both sides share this clock, so the difference is the delay from microphone to speaker.
    const uint32_t uDelayMs = statistics.uLastUpdateTick - statistics.uCommonTimestamp;
    // Between two and four packets of 20 ms. The difference is unsigned, so a timestamp ahead of
    // the clock would wrap to a huge delay and fail the upper limit.
    EXPECT_GE(uDelayMs, 40u);
    EXPECT_LE(uDelayMs, 80u);
}

}  // namespace
}  // namespace kro::test
