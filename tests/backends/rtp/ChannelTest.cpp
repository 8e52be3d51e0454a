#include <algorithm>
#include <cstring>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "RtpPeer.h"
#include "backends/rtp/RtpReceiver.h"
#include "backends/rtp/SessionState.h"
#include "kro/KroExternalMedia.h"
#include "kro/KroSessionOptions.h"
#include "kro/KroVideoFormat.h"
#include "platform/util/YqThread.h"
#include "support/HeldCall.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using nasp::MediaKind;
using RtpChannel = RtpPeers;

/// A parameter set and one slice of the given size.
Buffer Picture(size_t uSliceSize) {
    Buffer picture = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x65};
    for (size_t i = 1; i < uSliceSize; ++i) {
        picture.push_back(static_cast<uint8_t>(0x80 | i % 101));
    }
    return picture;
}

KroResult SendPicture(RtpPeer& peer, size_t uSliceSize, uint32_t uRtpTime = 0) {
    return peer.Send(MediaKind::Video, KroCodecType_SVC, Picture(uSliceSize), uRtpTime, uRtpTime / 90);
}

TEST_F(RtpChannel, GamestateIsOneStandardPacketWithTheVidAsItsCsrc) {
    const KroRTPChannelConfig config{0x01020304};
    ASSERT_OK(a.pChannel->Configure(&config));
    ASSERT_OK(a.Send(MediaKind::Gamestate, KroCodecType_Gamestate, {'h', 'i'}, 0x0A0B0C0D));
    const Buffer packet = a.rtp.Items().at(0);
    EXPECT_EQ(packet,
              (Buffer{0x81, 0x80 | 100, packet[2], packet[3], 10, 11, 12, 13, 1, 2, 3, 4, 0, 0, 0, 7, 'h', 'i'}));

    a.PassRtpTo(b);
    EXPECT_OK(b.Receive(packet));
    ASSERT_EQ(b.media.Count(), 1U) << "the duplicate is dropped";
    const ReceivedMedia got = b.media.Items()[0];
    EXPECT_EQ(got.data, (Buffer{'h', 'i'}));
    EXPECT_EQ(got.record.eKind, MediaKind::Gamestate);
    EXPECT_EQ(got.record.uTimestamp, 0x0A0B0C0DU);
    EXPECT_EQ(got.record.uSSRC, config.uSSRC);
    EXPECT_EQ(got.csrcs, std::vector<uint32_t>{7});
}

/// An RTCP packet of the peer with SSRC 9: an empty report, and a BYE for `uSsrc`.
Buffer GoodbyeFor(uint32_t uSsrc) {
    return {0x80,
            201,
            0,
            1,
            0,
            0,
            0,
            9,
            0x81,
            203,
            0,
            1,
            static_cast<uint8_t>(uSsrc >> 24),
            static_cast<uint8_t>(uSsrc >> 16),
            static_cast<uint8_t>(uSsrc >> 8),
            static_cast<uint8_t>(uSsrc)};
}

uint32_t SsrcAt(const Buffer& packet, size_t uAt) {
    return uint32_t{packet.at(uAt)} << 24 | uint32_t{packet.at(uAt + 1)} << 16 | uint32_t{packet.at(uAt + 2)} << 8 |
           packet.at(uAt + 3);
}

TEST_F(RtpChannel, AStreamEndsWithOneGoodbyeAndMayBeginAgain) {
    char name[kKroCNameSize] = {};
    EXPECT_EQ(a.pChannel->EndSending(), KRO_S_FALSE) << "nothing has been sent";
    EXPECT_EQ(a.rtcp.Count(), 0U);
    ASSERT_OK(a.SendAudio(0));
    a.PassRtpTo(b);
    a.PassRtcpTo(b);
    ASSERT_OK(b.pClient->QueryRemoteCName(a.uSsrc, name));

    ASSERT_OK(a.pChannel->EndSending());
    const Buffer goodbye = a.rtcp.Items().at(0);
    EXPECT_EQ(goodbye[1], 200) << "a sender report comes first";
    EXPECT_EQ(SsrcAt(goodbye, 4), a.uSsrc);
    const Buffer expected = GoodbyeFor(a.uSsrc);
    EXPECT_EQ(Buffer(goodbye.end() - 8, goodbye.end()), Buffer(expected.begin() + 8, expected.end()));
    EXPECT_EQ(a.pChannel->EndSending(), KRO_S_FALSE);
    EXPECT_EQ(a.rtcp.Count(), 1U);

    // The goodbye arrives while the receiver has yet to report on the packet that came before it.
    a.PassRtcpTo(b);
    EXPECT_EQ(b.pClient->QueryRemoteCName(a.uSsrc, name), KRO_E_NOTFOUND);
    b.rtcp.Take();
    yqControl::AdvanceClock(500ms);
    EXPECT_EQ(b.rtcp.Items().at(0)[0] & 0x1F, 0) << "the receiver reports on it no more";
    const std::vector<Buffer> reports = a.rtcp.Items();
    EXPECT_FALSE(reports.empty()) << "the session goes on reporting";
    for (const Buffer& report : reports) {
        EXPECT_TRUE(report[1] != 200 || SsrcAt(report, 4) != a.uSsrc) << "an ended stream is reported no more";
    }

    ASSERT_OK(a.SendAudio(1));
    EXPECT_EQ(SsrcAt(a.rtp.Items().at(0), 8), a.uSsrc);
    a.PassRtpTo(b);
    EXPECT_EQ(b.media.Count(), 2U) << "what comes after the goodbye is a stream again";
    b.rtcp.Take();
    yqControl::AdvanceClock(500ms);
    EXPECT_EQ(b.rtcp.Items().at(0)[0] & 0x1F, 1);

    const auto lastGoodbye = [&] {
        const std::vector<Buffer> sent = a.rtcp.Take();
        EXPECT_EQ(sent.size(), 1U);
        const Buffer last = sent.empty() ? Buffer(8) : sent.back();
        return std::pair(last[last.size() - 7], SsrcAt(last, last.size() - 4));
    };
    a.rtcp.Take();
    const KroRTPChannelConfig other{a.uSsrc + 1};
    ASSERT_OK(a.pChannel->Configure(&other));
    EXPECT_EQ(lastGoodbye(), std::pair(uint8_t{203}, a.uSsrc)) << "another SSRC ends the stream of the old one";
    ASSERT_OK(a.SendAudio(2));
    yqControl::Settle();
    a.rtcp.Take();
    a.pChannel = nullptr;
    EXPECT_EQ(lastGoodbye(), std::pair(uint8_t{203}, other.uSSRC)) << "a channel that goes ends its stream";
}

TEST_F(RtpChannel, AGoodbyeEndsOnlyTheSourcesThatItNames) {
    RtpPeer c(3);
    ASSERT_OK(b.SendAudio(0));
    yqControl::Settle();
    ASSERT_OK(a.SendAudio(0));
    ASSERT_OK(c.SendAudio(0));
    a.PassRtpTo(b);
    c.PassRtpTo(b, KRO_E_FAIL);  // Counted, and set aside while a is heard.
    EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(a.uSsrc)));
    EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(b.uSsrc))) << "its own stream is no peer's to end";
    EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(12345)));
    b.rtcp.Take();
    yqControl::AdvanceClock(500ms);

    const Buffer report = b.rtcp.Items().at(0);
    EXPECT_EQ(report[1], 200);
    EXPECT_EQ(SsrcAt(report, 4), b.uSsrc);
    ASSERT_EQ(report[0] & 0x1F, 1);
    EXPECT_EQ(SsrcAt(report, 28), c.uSsrc);
    ASSERT_OK(b.SendAudio(1));
    EXPECT_EQ(b.rtp.Count(), 2U);
}

/// Has `peer` send the `uIndex`th frame of audio to `receiver`, which answers `eAnswer` for each of its packets.
void SendAudioTo(RtpPeer& peer, const RtpPeer& receiver, uint32_t uIndex, KroResult eAnswer) {
    ASSERT_OK(peer.SendAudio(uIndex));
    for (const Buffer& packet : peer.rtp.Take()) {
        EXPECT_EQ(receiver.Receive(packet), eAnswer) << "packet " << uIndex << " of " << peer.uSsrc;
    }
}

std::vector<uint32_t> SourcesOf(const std::vector<ReceivedMedia>& media) {
    std::vector<uint32_t> ssrcs;
    for (const ReceivedMedia& got : media) {
        ssrcs.push_back(got.record.uSSRC);
    }
    return ssrcs;
}

TEST_F(RtpChannel, AudioComesFromOneSourceUntilItSaysGoodbyeOrFallsSilent) {
    RtpPeer c(3);
    // A packet that is set aside answers KRO_E_FAIL, so that the host knows which stream the track takes.
    SendAudioTo(c, b, 0, KRO_S_OK);
    SendAudioTo(a, b, 0, KRO_E_FAIL);
    SendAudioTo(a, b, 1, KRO_E_FAIL);  // c's next packet may still be on its way.
    yqControl::AdvanceClock(100ms);
    SendAudioTo(a, b, 2, KRO_S_OK);
    SendAudioTo(c, b, 1, KRO_E_FAIL);
    SendAudioTo(a, b, 3, KRO_S_OK);
    EXPECT_EQ(SourcesOf(b.media.Take()), (std::vector{c.uSsrc, a.uSsrc, a.uSsrc, a.uSsrc, a.uSsrc}))
        << "a lone packet holds out another, and a stream for a while, which keeps what it sent; a stream holds out all";
    const KroSessionStatistics statistics = b.Statistics();
    EXPECT_EQ(statistics.receive.uPackets, 6U) << "what is set aside is counted";
    EXPECT_EQ(statistics.receive.uProcessedPackets, 5U) << "but not as handed on";
    EXPECT_EQ(statistics.uLibraryValues[KroLibraryValue_SetAsidePackets], 1U);

    yqControl::AdvanceClock(1999ms);
    SendAudioTo(c, b, 2, KRO_E_FAIL);
    EXPECT_EQ(b.media.Count(), 0U) << "a source may pause";
    yqControl::AdvanceClock(1ms);
    SendAudioTo(c, b, 3, KRO_S_OK);
    SendAudioTo(a, b, 4, KRO_E_FAIL);
    EXPECT_EQ(SourcesOf(b.media.Take()), std::vector{c.uSsrc}) << "a silent one is replaced, and waits in turn";

    EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(c.uSsrc)));
    SendAudioTo(a, b, 5, KRO_S_OK);
    SendAudioTo(c, b, 4, KRO_E_FAIL);
    EXPECT_EQ(SourcesOf(b.media.Take()), std::vector{a.uSsrc}) << "one that said goodbye is replaced at once";

    for (RtpPeer* pPeer : {&a, &c}) {
        ASSERT_OK(pPeer->Send(MediaKind::Gamestate, KroCodecType_Gamestate, {'h', 'i'}));
        pPeer->PassRtpTo(b);
    }
    EXPECT_EQ(SourcesOf(b.media.Take()), (std::vector{a.uSsrc, c.uSsrc})) << "application data comes from all";
}

/// A packet of SendAudio, header included.
constexpr uint32_t kPacketBytes = 12 + 160;

// A sender that hands the call to another without a goodbye, a keep-alive of a third SSRC, and a fourth stream that
// sends beside the followed one.
TEST_F(RtpChannel, AStreamThatBeginsOnceTheFollowedOneFallsSilentTakesOverWithAllItSent) {
    RtpPeer c(3);
    RtpPeer keepAlive(4);
    RtpPeer beside(5);
    const auto setAside = [&] {
        const KroSessionStatistics statistics = b.Statistics();
        return std::vector(statistics.uLibraryValues, statistics.uLibraryValues + KroLibraryValue_SetAsideSources + 1);
    };
    // A second of a's stream shows that it sends every 20 ms.
    constexpr uint32_t kPackets = 60;
    for (uint32_t i = 0; i < kPackets; ++i) {
        SendAudioTo(a, b, i, KRO_S_OK);
        if (i + 4 >= kPackets) {
            SendAudioTo(beside, b, i, KRO_E_FAIL);  // Never two in a row after the followed one's last.
        }
        yqControl::AdvanceClock(i + 1 == kPackets ? 10ms : 20ms);
    }
    SendAudioTo(c, b, 0, KRO_E_FAIL);
    yqControl::AdvanceClock(20ms);
    SendAudioTo(c, b, 1, KRO_E_FAIL);  // a may still send its next.
    EXPECT_EQ(setAside(), (std::vector{6U, 6U * kPacketBytes, 2U}));
    yqControl::AdvanceClock(20ms);
    SendAudioTo(c, b, 2, KRO_S_OK);
    EXPECT_EQ(setAside(), (std::vector{4U, 4U * kPacketBytes, 1U})) << "what it sent first was played after all";
    const std::vector<uint32_t> sources = SourcesOf(b.media.Take());
    EXPECT_EQ(std::vector(sources.end() - 4, sources.end()), (std::vector{a.uSsrc, c.uSsrc, c.uSsrc, c.uSsrc}))
        << "it plays from its first packet";
    SendAudioTo(a, b, kPackets, KRO_E_FAIL);
    SendAudioTo(beside, b, kPackets, KRO_E_FAIL);

    // The keep-alive sends one packet a second while the stream pauses, however long.
    for (uint32_t i = 0; i < 4; ++i) {
        yqControl::AdvanceClock(1s);
        SendAudioTo(keepAlive, b, i, KRO_E_FAIL);
    }
    yqControl::AdvanceClock(20ms);
    SendAudioTo(c, b, 3, KRO_S_OK);
    EXPECT_EQ(SourcesOf(b.media.Take()), std::vector{c.uSsrc});
    EXPECT_EQ(setAside(), (std::vector{10U, 10U * kPacketBytes, 3U}))
        << "five of beside, one of a, four of the keep-alive";

    // After a goodbye it may take the track; a stream that begins takes it from it at once.
    EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(c.uSsrc)));
    yqControl::AdvanceClock(1s);
    SendAudioTo(keepAlive, b, 4, KRO_S_OK);
    RtpPeer d(6);
    SendAudioTo(d, b, 0, KRO_E_FAIL);
    yqControl::AdvanceClock(20ms);
    SendAudioTo(d, b, 1, KRO_S_OK);
    yqControl::AdvanceClock(1s);
    SendAudioTo(keepAlive, b, 5, KRO_E_FAIL);
    EXPECT_EQ(SourcesOf(b.media.Take()), (std::vector{keepAlive.uSsrc, d.uSsrc, d.uSsrc}));
}

// The followed stream sends two packets every 250 ms, as ffmpeg sends its audio. Another that begins between them does
// not take it while it goes on; one that begins once it has stopped takes it when its next two are overdue, though
// nothing more comes.
TEST_F(RtpChannel, AStreamThatBeginsBetweenTheFollowedOnesPacketsTakesItOnlyOnceThoseAreOverdue) {
    RtpPeer c(3);
    RtpPeer d(4);
    for (uint32_t i = 0; i < 16; i += 2) {
        if (i == 14) {
            yqControl::AdvanceClock(50ms);
            SendAudioTo(c, b, 0, KRO_E_FAIL);
            SendAudioTo(c, b, 1, KRO_E_FAIL);
            yqControl::AdvanceClock(200ms);
        } else if (i > 0) {
            yqControl::AdvanceClock(250ms);
        }
        SendAudioTo(a, b, i, KRO_S_OK);
        SendAudioTo(a, b, i + 1, KRO_S_OK);
    }
    yqControl::AdvanceClock(25ms);
    SendAudioTo(c, b, 2, KRO_E_FAIL);
    b.media.Take();
    yqControl::AdvanceClock(25ms);
    SendAudioTo(d, b, 0, KRO_E_FAIL);
    SendAudioTo(d, b, 1, KRO_E_FAIL);
    yqControl::AdvanceClock(250ms);
    EXPECT_EQ(b.media.Count(), 0U) << "a's next packets may still come";
    yqControl::AdvanceClock(50ms);
    EXPECT_EQ(SourcesOf(b.media.Take()), (std::vector{d.uSsrc, d.uSsrc}));
    EXPECT_EQ(b.Statistics().uLibraryValues[KroLibraryValue_SetAsidePackets], 3U) << "c's";
}

TEST_F(RtpChannel, ASourceWhosePacketsAreKeptTakesOverAtTheFollowedOnesGoodbye) {
    RtpPeer c(3);
    for (uint32_t i = 0; i < 60; ++i) {
        ASSERT_OK(a.SendAudio(i));
        a.PassRtpTo(b);
        yqControl::AdvanceClock(20ms);
    }
    b.media.Take();
    for (uint32_t i = 0; i < 2; ++i) {
        ASSERT_OK(c.SendAudio(i));
        c.PassRtpTo(b, KRO_E_FAIL);  // a's next packet is not overdue yet.
    }
    EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(a.uSsrc)));
    yqControl::Settle();
    EXPECT_EQ(SourcesOf(b.media.Take()), (std::vector{c.uSsrc, c.uSsrc}));
}

/// A PCMU packet of `uPayload` bytes.
Buffer AudioPacket(uint32_t uSsrc, uint16_t uSequence, uint32_t uTimestamp, size_t uPayload) {
    Buffer packet = {0x80, 0};
    for (const auto& [uValue, uBytes] : {std::pair<uint32_t, int>{uSequence, 2}, {uTimestamp, 4}, {uSsrc, 4}}) {
        for (int i = uBytes - 1; i >= 0; --i) {
            packet.push_back(static_cast<uint8_t>(uValue >> (8 * i)));
        }
    }
    packet.resize(packet.size() + uPayload, 0x55);
    return packet;
}

uint32_t ProcessedBy(const RtpPeer& receiver) {
    return receiver.Statistics().receive.uProcessedPackets;
}

/// Lets time pass on a thread of its own, so that the takeover's timer hands the kept packets on, and hands `next` to
/// the receiver on a host's thread once the first call on the timer's thread is held: then lets that go once the first
/// of them waits for its turn, or, unless `bHeld`, lets it go first, so that the two run at the same time. Answers the
/// host's thread's id.
std::thread::id TakeOverByTheTimerBeside(const RtpPeer& receiver, std::chrono::milliseconds silence,
                                         const std::vector<Buffer>& next, HeldCall& hold, bool bHeld) {
    std::jthread clock([&] { yqControl::AdvanceClock(silence); });
    EXPECT_TRUE(hold.Holds()) << "the timer hands nothing on";
    if (!bHeld) {
        hold.LetGo();
    }
    const uint32_t uProcessed = ProcessedBy(receiver);
    std::jthread host([&] {
        for (const Buffer& packet : next) {
            EXPECT_OK(receiver.Receive(packet));
        }
    });
    EXPECT_TRUE(WaitFor([&] { return ProcessedBy(receiver) > uProcessed; }));
    hold.LetGo();
    return host.get_id();
}

std::vector<uint32_t> RtpTimesOf(const std::vector<ReceivedMedia>& media) {
    std::vector<uint32_t> times;
    for (const ReceivedMedia& got : media) {
        times.push_back(got.record.uRTPTimestamp);
    }
    return times;
}

// The followed source sends every 20 ms and stops; another one's first two packets are kept, and the timer hands them
// on once the followed one has missed its next, while the next packets of the new source come: with the sink held on
// the timer's thread until their calls have returned, and with the two at the same time.
TEST_F(RtpChannel, KeptPacketsThatTheTimerHandsOnAndThoseAfterThemReachTheSinkInOrderOneAtATime) {
    for (const bool bHeld : {true, false}) {
        RtpPeer sender(3);
        RtpPeer receiver(4);
        RtpPeer c(5);
        for (uint32_t i = 0; i < 60; ++i) {
            SendAudioTo(sender, receiver, i, KRO_S_OK);
            yqControl::AdvanceClock(20ms);
        }
        SendAudioTo(c, receiver, 0, KRO_E_FAIL);
        SendAudioTo(c, receiver, 1, KRO_E_FAIL);
        for (uint32_t i = 2; i < 5; ++i) {
            ASSERT_OK(c.SendAudio(i));
        }
        receiver.media.Take();
        HeldCall hold("rtp-timer");
        std::mutex mutex;
        std::vector<std::thread::id> threads;
        receiver.onMedia = [&] {
            hold.Enter();
            const std::lock_guard lock(mutex);
            threads.push_back(std::this_thread::get_id());
            hold.Leave();
        };
        const std::thread::id host = TakeOverByTheTimerBeside(receiver, 20ms, c.rtp.Take(), hold, bHeld);
        const std::vector<ReceivedMedia> got = receiver.media.Take();
        EXPECT_EQ(SourcesOf(got), std::vector<uint32_t>(5, c.uSsrc)) << bHeld;
        EXPECT_EQ(RtpTimesOf(got), (std::vector<uint32_t>{1000, 1160, 1320, 1480, 1640})) << bHeld;
        EXPECT_FALSE(hold.Overlapped()) << bHeld;
        ASSERT_EQ(threads.size(), 5U);
        EXPECT_NE(threads[0], host) << "the timer's";
        if (bHeld) {
            EXPECT_EQ(threads[1], host) << "the timer's thread lets the host's, which waits, pass what comes first";
        }
        EXPECT_EQ(std::vector(threads.begin() + 2, threads.end()), std::vector(3, host))
            << bHeld << ": the host's packets are passed inside their own calls";
        receiver.onMedia = nullptr;
    }
}

TEST_F(RtpChannel, APacketThatTheSinkHandsInFromInsideItsCallReachesItAfterThatCall) {
    ASSERT_OK(a.SendAudio(0));
    ASSERT_OK(a.SendAudio(1));
    const std::vector<Buffer> packets = a.rtp.Take();
    bool bFirst = true;
    b.onMedia = [&] {
        if (std::exchange(bFirst, false)) {
            EXPECT_OK(b.Receive(packets[1]));
        }
    };
    EXPECT_OK(b.Receive(packets[0]));
    EXPECT_EQ(RtpTimesOf(b.media.Take()), (std::vector<uint32_t>{1000, 1160}));
    b.onMedia = nullptr;
}

/// An access unit delimiter, as many senders begin each picture with, and a slice that is not a key frame's.
Buffer DeltaPicture(size_t uSliceSize) {
    Buffer picture = {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x41};
    for (size_t i = 1; i < uSliceSize; ++i) {
        picture.push_back(static_cast<uint8_t>(0x80 | i % 89));
    }
    return picture;
}

struct HeldHook : IKroExternalRenderer {
    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void*, const uint8_t*, uint32_t) override {
        hold.Enter();
        ++uCalls;
        hold.Leave();
        return KRO_S_OK;
    }
    HeldCall hold{"rtp-timer"};
    std::atomic<size_t> uCalls = 0;
};

// The same for video: the new source's key frame is kept, and its next picture comes while the timer hands that on,
// held in the hook, before the packets reach the reassembler.
TEST_F(RtpChannel, AKeptKeyFrameThatTheTimerHandsOnIsWholeAndNotLateForThePictureThatCameAfterIt) {
    RtpPeer c(3);
    for (uint32_t i = 0; i < 25; ++i) {
        ASSERT_OK(SendPicture(a, 10, i * 3600));
        a.PassRtpTo(b);
        yqControl::AdvanceClock(40ms);
    }
    ASSERT_OK(c.pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    ASSERT_OK(SendPicture(c, 3000, 90'000));
    ASSERT_GE(c.rtp.Count(), 3U);
    c.PassRtpTo(b, KRO_E_FAIL);
    ASSERT_OK(c.Send(MediaKind::Video, KroCodecType_SVC, DeltaPicture(2000), 93'600, 1040));
    b.media.Take();
    HeldHook hook;
    ASSERT_OK(b.pChannel->AddExternalRenderer(&hook, false, false));
    TakeOverByTheTimerBeside(b, 100ms, c.rtp.Take(), hook.hold, true);
    yqControl::AdvanceClock(100ms);
    const std::vector<ReceivedMedia> got = b.media.Take();
    EXPECT_EQ(RtpTimesOf(got), (std::vector<uint32_t>{90'000, 93'600}));
    if (got.size() == 2) {
        EXPECT_TRUE(got[0].data == Picture(3000));
        EXPECT_TRUE(got[1].data == DeltaPicture(2000));
    }
    EXPECT_EQ(b.Statistics().receive.uLatePackets, 0U);
    EXPECT_FALSE(hook.hold.Overlapped());
    EXPECT_OK(b.pChannel->RemoveExternalRenderer());
}

/// A PCMU packet whose payload is these bytes.
Buffer AudioPacketOf(uint32_t uSsrc, uint16_t uSequence, uint32_t uTimestamp, const Buffer& payload) {
    Buffer packet = AudioPacket(uSsrc, uSequence, uTimestamp, 0);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// While the sink holds the timer's thread in the first kept packet, the host sends many of the new source's packets:
// each waits for its turn and is passed inside its own call, in order, none beside another.
TEST_F(RtpChannel, WhileTheTimersThreadIsHeldInTheSinkTheHostsPacketsArePassedInsideTheirOwnCalls) {
    RtpPeer c(3);
    for (uint32_t i = 0; i < 60; ++i) {
        SendAudioTo(a, b, i, KRO_S_OK);
        yqControl::AdvanceClock(20ms);
    }
    SendAudioTo(c, b, 0, KRO_E_FAIL);
    SendAudioTo(c, b, 1, KRO_E_FAIL);
    constexpr uint32_t kSent = 500;
    for (uint32_t i = 2; i < 2 + kSent; ++i) {
        ASSERT_OK(c.SendAudio(i));
    }
    const std::vector<Buffer> packets = c.rtp.Take();
    b.media.Take();
    HeldCall hold("rtp-timer");
    std::atomic<int64_t> iSending = -1;  // The host's packet whose call is under way.
    std::vector<int64_t> passed;         // For each call of the sink.
    b.onMedia = [&] {
        hold.Enter();
        passed.push_back(yqControl::CurrentThreadName().empty() ? iSending.load() : -1);
        hold.Leave();
    };
    {
        std::jthread clock([] { yqControl::AdvanceClock(20ms); });
        ASSERT_TRUE(hold.Holds());
        const uint32_t uProcessed = ProcessedBy(b);
        std::jthread host([&] {
            for (uint32_t i = 0; i < kSent; ++i) {
                iSending = i;
                EXPECT_OK(b.Receive(packets[i]));
                iSending = -1;
            }
        });
        EXPECT_TRUE(WaitFor([&] { return ProcessedBy(b) > uProcessed; }));
        hold.LetGo();
    }
    std::vector<int64_t> expected{-1, 0};  // The first on the timer's thread, the second before the host's own.
    for (uint32_t i = 0; i < kSent; ++i) {
        expected.push_back(i);
    }
    EXPECT_EQ(passed, expected);
    EXPECT_EQ(SourcesOf(b.media.Take()), std::vector<uint32_t>(kSent + 2, c.uSsrc));
    EXPECT_FALSE(hold.Overlapped());
    b.onMedia = nullptr;
}

// A successor's first picture of many packets: the timer's thread hands them on in slices, and an event posted to it
// while it passes the first slice runs before the second, on the frozen clock too. The event hands the successor's
// next picture in on that thread, which passes what is left first. Both pictures are whole.
TEST_F(RtpChannel, TheTimerHandsWhatItKeptOnInSlicesBetweenWhichItsThreadRunsOtherWork) {
    RtpPeer c(3);
    for (RtpPeer* pPeer : {&a, &c}) {
        ASSERT_OK(pPeer->pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    }
    for (uint32_t i = 0; i < 25; ++i) {
        ASSERT_OK(SendPicture(a, 3000, i * 3600));
        a.PassRtpTo(b);
        yqControl::AdvanceClock(40ms);
    }
    constexpr size_t kLarge = 3 * nasp::kTimerSlicePackets * 1000;
    ASSERT_OK(SendPicture(c, kLarge, 0));
    const std::vector<Buffer> packets = c.rtp.Take();
    ASSERT_GT(packets.size(), 2 * nasp::kTimerSlicePackets);
    for (const Buffer& packet : packets) {
        EXPECT_EQ(b.Receive(packet), KRO_E_FAIL);
    }
    ASSERT_OK(c.Send(MediaKind::Video, KroCodecType_SVC, DeltaPicture(10), 3600, 40));
    const std::vector<Buffer> next = c.rtp.Take();
    b.media.Take();
    HeldHook hook;
    ASSERT_OK(b.pChannel->AddExternalRenderer(&hook, false, false));
    const YqSingletonThread pTimerThread = HoldSingletonThread("rtp-timer");
    std::atomic<size_t> uPassedBefore = 0;
    std::vector<KroResult> answers;
    {
        std::jthread clock([] { yqControl::AdvanceClock(30ms); });
        ASSERT_TRUE(hook.hold.Holds());
        ASSERT_OK(PostInvokeEvent(pTimerThread.get(), [&] {
            uPassedBefore = hook.uCalls.load();
            for (const Buffer& packet : next) {
                answers.push_back(b.Receive(packet));
            }
        }));
        // Time goes on while the timer passes, as a real clock's would.
        const uint64_t uBefore = nasp::Now();
        std::jthread later([] { yqControl::AdvanceClock(1us); });
        EXPECT_TRUE(WaitFor([&] { return nasp::Now() > uBefore; }));
        hook.hold.LetGo();
    }
    EXPECT_EQ(uPassedBefore, nasp::kTimerSlicePackets);
    EXPECT_EQ(answers, std::vector<KroResult>(next.size(), KRO_S_OK));
    EXPECT_EQ(hook.uCalls, packets.size() + next.size());
    const std::vector<ReceivedMedia> got = b.media.Take();
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0].data, Picture(kLarge));
    EXPECT_EQ(got[1].data, DeltaPicture(10));
    EXPECT_FALSE(hook.hold.Overlapped());
    EXPECT_OK(b.pChannel->RemoveExternalRenderer());
}

// A sink that hands packets in from inside its call finds them passed after it, up to the bound; beyond it the call
// fails, and the packet counts for nothing, so that it is taken when it comes again.
TEST_F(RtpChannel, WhatTheSinkHandsInFromInsideItsCallIsBoundedAndWhatIsBeyondFails) {
    constexpr size_t kHandedIn = nasp::kMaxHandedInPackets + 1;
    for (uint32_t i = 0; i <= kHandedIn; ++i) {
        ASSERT_OK(a.SendAudio(i));
    }
    const std::vector<Buffer> packets = a.rtp.Take();
    std::vector<KroResult> answers;
    bool bFirst = true;
    b.onMedia = [&] {
        if (std::exchange(bFirst, false)) {
            for (size_t i = 1; i <= kHandedIn; ++i) {
                answers.push_back(b.Receive(packets[i]));
            }
        }
    };
    EXPECT_OK(b.Receive(packets[0]));
    std::vector<KroResult> expected(nasp::kMaxHandedInPackets, KRO_S_OK);
    expected.push_back(KRO_E_FAIL);
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(b.Statistics().receive.uProcessedPackets, nasp::kMaxHandedInPackets + 1);
    EXPECT_OK(b.Receive(packets[kHandedIn]));
    std::vector<uint32_t> times;
    for (uint32_t i = 0; i <= kHandedIn; ++i) {
        times.push_back(1000 + i * 160);
    }
    EXPECT_EQ(RtpTimesOf(b.media.Take()), times);
    b.onMedia = nullptr;
}

// One peer sends video and audio on one channel. The last picture, which no marker ends, is finished by the timer once
// the stream has been silent, and held in the sink on its thread while an audio packet comes: that waits, and comes
// after it.
TEST_F(RtpChannel, AUnitThatTheTimerFinishesAndAPacketOfAnotherKindReachTheSinkOneAtATimeInOrder) {
    ASSERT_OK(a.pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    for (uint32_t uRtpTime : {1U, 2U}) {
        ASSERT_OK(SendPicture(a, 3000, uRtpTime));
        for (Buffer packet : a.rtp.Take()) {
            packet[1] &= 0x7F;
            EXPECT_OK(b.Receive(packet));
        }
    }
    ASSERT_OK(a.SendAudio(0));
    const Buffer audio = a.rtp.Take().at(0);
    b.media.Take();
    HeldCall hold("rtp-timer");
    b.onMedia = [&] {
        hold.Enter();
        hold.Leave();
    };
    {
        std::jthread clock([] { yqControl::AdvanceClock(100ms); });
        ASSERT_TRUE(hold.Holds()) << "the timer finishes the picture";
        const uint32_t uProcessed = ProcessedBy(b);
        std::jthread host([&] { EXPECT_OK(b.Receive(audio)); });
        EXPECT_TRUE(WaitFor([&] { return ProcessedBy(b) > uProcessed; }));
        hold.LetGo();
    }
    const std::vector<ReceivedMedia> got = b.media.Take();
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0].record.eKind, MediaKind::Video);
    EXPECT_EQ(got[0].data, Picture(3000));
    EXPECT_EQ(got[1].record.eKind, MediaKind::Audio);
    EXPECT_FALSE(hold.Overlapped());
    b.onMedia = nullptr;
}

// While the followed source sends a packet every 1.9 s, another sends packets of a header and a byte on every other
// number: it never shows itself a stream until its numbers follow each other, and of what it sent meanwhile only the
// newest that a source with such gaps sends in the longest wait are kept.
TEST_F(RtpChannel, WhatIsKeptOfASourceThatIsWeighedIsBounded) {
    SendAudioTo(a, b, 0, KRO_S_OK);
    yqControl::AdvanceClock(1900ms);
    SendAudioTo(a, b, 1, KRO_S_OK);
    constexpr uint32_t kSent = 1000;
    for (uint32_t i = 0; i <= kSent; ++i) {
        EXPECT_EQ(b.Receive(AudioPacketOf(77, static_cast<uint16_t>(2 * i), i, {0x7C})), KRO_E_FAIL);
        yqControl::AdvanceClock(1ms);
    }
    b.media.Take();
    EXPECT_OK(b.Receive(AudioPacketOf(77, static_cast<uint16_t>(2 * kSent + 1), kSent + 1, {0x7C})));
    EXPECT_EQ(b.media.Count(), nasp::kMaxKeptOfNoStream + 1) << "the newest of those kept, then the one in a row";
    EXPECT_EQ(b.Statistics().uLibraryValues[KroLibraryValue_SetAsidePackets], kSent + 1 - nasp::kMaxKeptOfNoStream)
        << "the oldest gave way";
}

// A stream that begins after the followed one's last packet waits for that one to miss its next; what it sends
// meanwhile is kept within what an audio stream can need, the oldest giving way.
TEST_F(RtpChannel, WhatIsKeptOfAnAudioStreamThatMayTakeOverIsBoundedByWhatOneNeeds) {
    for (uint32_t i = 0; i < 50; ++i) {
        SendAudioTo(a, b, i, KRO_S_OK);
        yqControl::AdvanceClock(i == 49 ? 10ms : 20ms);
    }
    constexpr size_t kPayload = 1000;
    constexpr size_t kFit =
        nasp::kMaxKeptAudioBytes / (nasp::kRtpFixedHeaderSize + kPayload + nasp::kKeptPacketOverhead);
    constexpr uint32_t kSent = kFit + 10;
    for (uint32_t i = 0; i < kSent; ++i) {
        EXPECT_EQ(b.Receive(AudioPacket(77, static_cast<uint16_t>(i), 1000 * i, kPayload)), KRO_E_FAIL);
    }
    b.media.Take();
    yqControl::AdvanceClock(30ms);
    EXPECT_EQ(SourcesOf(b.media.Take()), std::vector<uint32_t>(kFit, 77)) << "a has missed its next packet";
    EXPECT_EQ(b.Statistics().uLibraryValues[KroLibraryValue_SetAsidePackets], 10U) << "the oldest gave way";
}

// A speaker that pauses loses the track to a stream that begins in the pause, and has it back with its first packet
// after it, its numbers going on and its timestamps showing the pause; the other stream goes on beside it, set aside.
TEST_F(RtpChannel, ASpeakerThatPausesHasTheTrackBackWithItsFirstPacketAfterThePause) {
    RtpPeer c(3);
    uint32_t uNext = 0;  // Of c.
    const auto talk = [&](uint32_t uFrom, uint32_t uCount, KroResult eAnswer) {
        for (uint32_t i = uFrom; i < uFrom + uCount; ++i) {
            SendAudioTo(a, b, i, eAnswer);
            if (uNext > 0) {
                SendAudioTo(c, b, uNext++, KRO_E_FAIL);
            }
            yqControl::AdvanceClock(20ms);
        }
    };
    talk(0, 50, KRO_S_OK);
    yqControl::AdvanceClock(280ms);
    SendAudioTo(c, b, uNext++, KRO_E_FAIL);
    yqControl::AdvanceClock(20ms);
    SendAudioTo(c, b, uNext++, KRO_S_OK);  // a has missed its next packet.
    for (int i = 0; i < 34; ++i) {
        yqControl::AdvanceClock(20ms);
        SendAudioTo(c, b, uNext++, KRO_S_OK);
    }
    yqControl::AdvanceClock(20ms);
    b.media.Take();
    talk(100, 50, KRO_S_OK);
    EXPECT_EQ(SourcesOf(b.media.Take()), std::vector<uint32_t>(50, a.uSsrc)) << "from its first packet back";
    for (int i = 0; i < 50; ++i) {  // a keeps the track through a pause of 1 s.
        SendAudioTo(c, b, uNext++, KRO_E_FAIL);
        yqControl::AdvanceClock(20ms);
    }
    talk(200, 50, KRO_S_OK);
    EXPECT_EQ(b.media.Count(), 50U);
}

// A call on hold: another source sends for 3 s from 20 ms after the speaker's last packet, then the speaker goes on
// 20 ms after the other's last. Late packets of the speaker that come behind the other's first are no return.
TEST_F(RtpChannel, ASpeakerPutOnHoldIsFollowedAgainWhenItGoesOnAndNotForItsLatePackets) {
    RtpPeer music(3);
    for (uint32_t i = 0; i < 100; ++i) {
        ASSERT_OK(a.SendAudio(i));
    }
    const std::vector<Buffer> spoken = a.rtp.Take();
    for (size_t i = 0; i < 97; ++i) {
        ASSERT_OK(b.Receive(spoken[i]));
        yqControl::AdvanceClock(20ms);
    }
    for (uint32_t i = 0; i < 150; ++i) {
        SendAudioTo(music, b, i, i == 0 ? KRO_E_FAIL : KRO_S_OK);
        if (i >= 3 && i < 6) {
            EXPECT_EQ(b.Receive(spoken[94 + i]), KRO_E_FAIL) << "sent before the music's first, 40 to 80 ms late";
        }
        yqControl::AdvanceClock(20ms);
    }
    b.media.Take();
    SendAudioTo(a, b, 100 + 152, KRO_S_OK);
    SendAudioTo(music, b, 150, KRO_E_FAIL);
    SendAudioTo(a, b, 100 + 153, KRO_S_OK);
    EXPECT_EQ(SourcesOf(b.media.Take()), (std::vector{a.uSsrc, a.uSsrc}));
    EXPECT_EQ(b.Statistics().uLibraryValues[KroLibraryValue_SetAsidePackets], 4U)
        << "the 3 late ones of a, 1 of the music";
}

/// Of what came from `uSsrc`, the index of each of SendAudio's frames, in the order in which they came.
std::vector<uint32_t> FramesOf(const std::vector<ReceivedMedia>& media, uint32_t uSsrc) {
    std::vector<uint32_t> frames;
    for (const ReceivedMedia& got : media) {
        if (got.record.uSSRC == uSsrc) {
            frames.push_back((got.record.uRTPTimestamp - 1000) / 160);
        }
    }
    return frames;
}

/// Whether nothing of `uOther` came after the first of `uSsrc`.
bool HoldsTrackFromItsFirst(const std::vector<ReceivedMedia>& media, uint32_t uSsrc, uint32_t uOther) {
    const auto first =
        std::find_if(media.begin(), media.end(), [&](const auto& got) { return got.record.uSSRC == uSsrc; });
    return std::none_of(first, media.end(), [&](const auto& got) { return got.record.uSSRC == uOther; });
}

// The network holds a speaker's packets for a moment and lets them go together, or loses them, while another live
// stream begins: the other takes the track once the speaker has missed its next packet, and the speaker, going on with
// its numbers and timestamps, has it back and plays on from there.
TEST_F(RtpChannel, ASpeakerThatTheNetworkHoldsOrLosesForAMomentHasTheTrackBackAndPlaysOn) {
    const struct {
        std::chrono::milliseconds held;  ///< From when its next packet was due.
        bool bLost;
    } kCases[] = {{60ms, false}, {150ms, false}, {300ms, false}, {100ms, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.held.count() << " ms " << (c.bLost ? "lost" : "held"));
        RtpPeer speaker(3);
        RtpPeer other(4);
        constexpr uint32_t kBefore = 50;
        constexpr uint32_t kAfter = 60;
        for (uint32_t i = 0; i < kBefore; ++i) {
            SendAudioTo(speaker, b, i, KRO_S_OK);
            yqControl::AdvanceClock(i + 1 == kBefore ? 10ms : 20ms);
        }
        b.media.Take();
        // In steps of 10 ms from 10 ms after the speaker's last packet: the other stream begins there, and the
        // speaker's next packet is due 10 ms on.
        std::vector<Buffer> held;
        uint32_t uOther = 0;
        for (auto since = 0ms; since < kAfter * 20ms; since += 10ms) {
            if (since % 20ms == 0ms) {
                ASSERT_OK(other.SendAudio(uOther++));
                std::ignore = b.Receive(other.rtp.Take().at(0));
            } else {
                ASSERT_OK(speaker.SendAudio(kBefore + static_cast<uint32_t>(since / 20ms)));
                held.push_back(speaker.rtp.Take().at(0));
                if (since - 10ms >= c.held) {
                    for (const Buffer& packet : c.bLost ? std::vector<Buffer>{held.back()} : held) {
                        std::ignore = b.Receive(packet);
                    }
                    held.clear();
                }
            }
            yqControl::AdvanceClock(10ms);
        }
        const std::vector<ReceivedMedia> got = b.media.Take();
        const std::vector<uint32_t> frames = FramesOf(got, speaker.uSsrc);
        EXPECT_FALSE(FramesOf(got, other.uSsrc).empty()) << "the other took the track";
        EXPECT_GE(frames.size(), kAfter - 10) << "of its next " << kAfter;
        if (!frames.empty()) {
            EXPECT_EQ(frames.back(), kBefore + kAfter - 1);
            EXPECT_EQ(frames.size(), frames.back() - frames.front() + 1) << "it plays on from its return, in order";
            EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
            EXPECT_TRUE(HoldsTrackFromItsFirst(got, speaker.uSsrc, other.uSsrc));
        }
        EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(speaker.uSsrc)));
        EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(other.uSsrc)));
        yqControl::AdvanceClock(3s);
        b.media.Take();
    }
}

// A sender stops, and another follows it, from 20 ms after its last packet or from 40 ms before. The network held the
// old one's last packets, and lets them go, in order or not, up to 300 ms behind the new one's first: they are no
// return, and the new one plays whole.
TEST_F(RtpChannel, TheLatePacketsOfASenderThatStoppedAreNoReturnHoweverManyAndLate) {
    const struct {
        uint32_t uLate;                   ///< Of its last packets.
        std::chrono::milliseconds after;  ///< The new one's first.
        int iBegins;                      ///< The new one's first packet, in steps of 20 ms after the old one's last.
        bool bReversed;
    } kCases[] = {{5, 100ms, 1, false}, {5, 300ms, 1, true}, {15, 300ms, 1, false}, {5, 100ms, -2, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.uLate << " packets " << c.after.count() << " ms late, the new one from "
                                        << c.iBegins * 20 << " ms" << (c.bReversed ? ", reversed" : ""));
        RtpPeer old(3);
        RtpPeer successor(4);
        const uint32_t uSetAsideBefore = b.Statistics().uLibraryValues[KroLibraryValue_SetAsidePackets];
        constexpr int kOld = 50;
        constexpr int kNew = 60;
        std::vector<Buffer> late;
        for (int i = 0; i < kOld - 1 + c.iBegins + kNew; ++i) {
            if (i < kOld) {
                ASSERT_OK(old.SendAudio(i));
                if (i + c.uLate < kOld) {
                    EXPECT_OK(b.Receive(old.rtp.Take().at(0)));
                } else {
                    late.push_back(old.rtp.Take().at(0));
                }
            }
            if (const int iNew = i - (kOld - 1 + c.iBegins); iNew >= 0) {
                ASSERT_OK(successor.SendAudio(iNew));
                std::ignore = b.Receive(successor.rtp.Take().at(0));
                if (iNew * 20ms == c.after) {
                    if (c.bReversed) {
                        std::reverse(late.begin(), late.end());
                    }
                    for (const Buffer& packet : late) {
                        EXPECT_EQ(b.Receive(packet), KRO_E_FAIL);
                    }
                }
            }
            yqControl::AdvanceClock(20ms);
        }
        const std::vector<ReceivedMedia> got = b.media.Take();
        EXPECT_EQ(FramesOf(got, old.uSsrc).size(), kOld - c.uLate);
        std::vector<uint32_t> whole(kNew);
        std::iota(whole.begin(), whole.end(), 0);
        EXPECT_EQ(FramesOf(got, successor.uSsrc), whole);
        EXPECT_EQ(b.Statistics().uLibraryValues[KroLibraryValue_SetAsidePackets] - uSetAsideBefore, c.uLate);
        EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(successor.uSsrc)));
        yqControl::AdvanceClock(3s);
        b.media.Take();
    }
}

// A stream of 25 pictures a second that the network holds for 0.5 s, while another begins, has its track back and
// shows its pictures from there on.
TEST_F(RtpChannel, VideoThatTheNetworkHoldsForAMomentHasTheTrackBackAndPlaysOn) {
    RtpPeer screen(3);
    RtpPeer other(4);
    for (RtpPeer* pPeer : {&screen, &other}) {
        ASSERT_OK(pPeer->pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    }
    constexpr uint32_t kBefore = 25;
    constexpr uint32_t kHeld = 12;
    constexpr uint32_t kPictures = 75;
    std::vector<Buffer> held;
    uint32_t uOther = 0;
    for (uint32_t i = 0; i < kPictures; ++i) {
        ASSERT_OK(SendPicture(screen, 3000, i * 3600));
        for (Buffer& packet : screen.rtp.Take()) {
            held.push_back(std::move(packet));
        }
        if (i < kBefore || i >= kBefore + kHeld) {
            for (const Buffer& packet : held) {
                std::ignore = b.Receive(packet);
            }
            held.clear();
        }
        yqControl::AdvanceClock(20ms);
        if (i + 1 == kBefore) {
            b.media.Take();
        } else if (i > kBefore) {  // From 140 ms after the screen's last packet.
            ASSERT_OK(SendPicture(other, 3000, uOther++ * 3600));
            for (const Buffer& packet : other.rtp.Take()) {
                std::ignore = b.Receive(packet);
            }
        }
        yqControl::AdvanceClock(20ms);
    }
    const std::vector<ReceivedMedia> got = b.media.Take();
    std::vector<uint32_t> pictures;
    for (const ReceivedMedia& picture : got) {
        if (picture.record.uSSRC == screen.uSsrc) {
            pictures.push_back(picture.record.uRTPTimestamp / 3600);
        }
    }
    EXPECT_GT(got.size(), pictures.size()) << "the other took the track";
    ASSERT_FALSE(pictures.empty()) << "nothing more of the screen was shown";
    EXPECT_EQ(pictures.back(), kPictures - 1);
    EXPECT_EQ(pictures.size(), pictures.back() - pictures.front() + 1) << "it plays on from its return, in order";
    EXPECT_GE(pictures.size(), kPictures - kBefore - kHeld) << "every picture after the hold at least";
    EXPECT_TRUE(HoldsTrackFromItsFirst(got, screen.uSsrc, other.uSsrc));
}

// A shared screen at one picture a second, or one every 1.5 s, keeps its track against a stream of 25 pictures a
// second that begins between two of its pictures and goes on beside it.
TEST_F(RtpChannel, VideoKeepsItsTrackBetweenItsPicturesAgainstAStreamThatBeginsThere) {
    for (const auto interval : {1000ms, 1500ms}) {
        RtpPeer screen(3);
        RtpPeer other(4);
        for (RtpPeer* pPeer : {&screen, &other}) {
            ASSERT_OK(pPeer->pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
        }
        const auto show = [&](RtpPeer& peer, uint32_t uIndex, std::chrono::milliseconds apart, KroResult eAnswer) {
            ASSERT_OK(SendPicture(peer, 3000, uIndex * static_cast<uint32_t>(apart.count()) * 90));
            for (const Buffer& packet : peer.rtp.Take()) {
                EXPECT_EQ(b.Receive(packet), eAnswer) << "picture " << uIndex << " of " << peer.uSsrc;
            }
        };
        std::chrono::milliseconds elapsed{};
        uint32_t uOther = 0;
        for (uint32_t i = 0; i < 5; ++i) {
            show(screen, i, interval, KRO_S_OK);
            for (elapsed = 0ms; elapsed + 40ms < interval; elapsed += 40ms) {
                yqControl::AdvanceClock(40ms);
                if (i >= 2 && elapsed >= 300ms) {
                    show(other, uOther++, 40ms, KRO_E_FAIL);
                }
            }
            yqControl::AdvanceClock(interval - elapsed);
        }
        const std::vector<uint32_t> sources = SourcesOf(b.media.Take());
        EXPECT_EQ(std::count(sources.begin(), sources.end(), screen.uSsrc), 5) << interval.count() << " ms";
        EXPECT_EQ(std::count(sources.begin(), sources.end(), other.uSsrc), 0) << interval.count() << " ms";
        EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(screen.uSsrc)));
        EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(other.uSsrc)));
        yqControl::AdvanceClock(3s);
        b.media.Take();
    }
}

// A successor's first picture is larger than a packet count or a megabyte: it is kept whole while the followed stream
// may still send, and shown when that has missed its next picture.
TEST_F(RtpChannel, ASuccessorsLargeFirstPictureIsKeptWhole) {
    RtpPeer c(3);
    for (RtpPeer* pPeer : {&a, &c}) {
        ASSERT_OK(pPeer->pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    }
    for (uint32_t i = 0; i < 25; ++i) {
        ASSERT_OK(SendPicture(a, 3000, i * 3600));
        a.PassRtpTo(b);
        yqControl::AdvanceClock(40ms);
    }
    constexpr size_t kLarge = 5'000'000;
    ASSERT_OK(SendPicture(c, kLarge, 0));
    const std::vector<Buffer> packets = c.rtp.Take();
    ASSERT_GT(packets.size(), 4000U);
    for (const Buffer& packet : packets) {
        EXPECT_EQ(b.Receive(packet), KRO_E_FAIL);
    }
    b.media.Take();
    yqControl::AdvanceClock(30ms);
    const std::vector<ReceivedMedia> got = b.media.Take();
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0].record.uSSRC, c.uSsrc);
    EXPECT_EQ(got[0].data, Picture(kLarge));
    EXPECT_EQ(b.Statistics().uLibraryValues[KroLibraryValue_SetAsidePackets], 0U);
}

// Beside a stream, a source whose packets come a second apart can never take the track by silence: it is set aside, not
// kept, so that nothing of it plays when the stream says goodbye.
TEST_F(RtpChannel, ASourceThatNeverCameAsAStreamBesideOneIsNotKept) {
    RtpPeer keepAlive(3);
    for (uint32_t i = 0; i < 50; ++i) {
        SendAudioTo(a, b, i, KRO_S_OK);
        yqControl::AdvanceClock(20ms);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        SendAudioTo(keepAlive, b, i, KRO_E_FAIL);
        yqControl::AdvanceClock(1s);
    }
    b.media.Take();
    EXPECT_OK(b.ReceiveRtcp(GoodbyeFor(a.uSsrc)));
    yqControl::Settle();
    EXPECT_EQ(b.media.Count(), 0U);
    SendAudioTo(keepAlive, b, 3, KRO_S_OK);
    EXPECT_EQ(SourcesOf(b.media.Take()), std::vector{keepAlive.uSsrc});
    EXPECT_EQ(b.Statistics().uLibraryValues[KroLibraryValue_SetAsidePackets], 3U);
}

// A kept packet is checked when its source takes over as one that arrives then: one whose payload type is gone
// meanwhile, or names H.264 now, which its payload is not, is counted malformed and never played. Each kept packet
// counts once: as played, set aside or malformed.
TEST_F(RtpChannel, AKeptPacketIsCheckedAsOneThatArrivesWhenItsSourceTakesOver) {
    const struct {
        const char* sName;
        std::optional<std::pair<KroCodecType, uint8_t>> remap;  ///< The codec and payload type set meanwhile.
        uint32_t uPlayed;
    } cases[] = {
        {"nothing changes", std::nullopt, 2},
        {"payload type 0 is gone", std::pair(KroCodecType_G711_ULAW, 100), 0},
        {"payload type 0 is H.264", std::pair(KroCodecType_AVC, 0), 0},
    };
    for (const auto& row : cases) {
        RtpPeer sender(3);
        RtpPeer receiver(4);
        for (uint32_t i = 0; i < 50; ++i) {
            yqControl::AdvanceClock(i == 0 ? 0ms : 20ms);
            SendAudioTo(sender, receiver, i, KRO_S_OK);
        }
        for (uint16_t i = 0; i < 2; ++i) {
            yqControl::AdvanceClock(10ms);
            // A fragment's header without the fragment's own: no H.264 payload.
            EXPECT_EQ(receiver.Receive(AudioPacketOf(77, i, 160 * i, {0x7C})), KRO_E_FAIL) << row.sName;
        }
        if (row.remap) {
            ASSERT_OK(receiver.pClient->SetCodecPayloadTypeMap(row.remap->first, row.remap->second, 8000,
                                                               KroStreamDirection_Receive));
        }
        receiver.media.Take();
        yqControl::AdvanceClock(20ms);
        EXPECT_EQ(receiver.media.Count(), row.uPlayed) << row.sName << ": 77 takes over";
        const KroSessionStatistics statistics = receiver.Statistics();
        EXPECT_EQ(statistics.receive.uProcessedPackets, 50U + row.uPlayed) << row.sName;
        EXPECT_EQ(statistics.receive.uMalformedPackets, 2U - row.uPlayed) << row.sName;
        EXPECT_EQ(statistics.uLibraryValues[KroLibraryValue_SetAsidePackets], 0U) << row.sName;
    }
}

TEST_F(RtpChannel, TheLossOfASourceThatIsSetAsideIsNotTheSessions) {
    RtpPeer c(3);
    for (uint32_t i = 0; i < 40; ++i) {
        ASSERT_OK(a.SendAudio(i));
        ASSERT_OK(c.SendAudio(i));
        a.PassRtpTo(b);
        const Buffer packet = c.rtp.Take().at(0);
        if (i % 5 == 4) {  // Of the other stream, most packets are missing.
            EXPECT_EQ(b.Receive(packet), KRO_E_FAIL);
        }
    }
    const KroTransportStatistics received = b.Statistics().receive;
    EXPECT_EQ(received.uLostPackets, 0U);
    EXPECT_EQ(received.fLossRatio, 0.0F);
}

TEST_F(RtpChannel, PacketsThatAGoodbyeOvertookCountAsReceivedForAWhile) {
    for (uint32_t i = 0; i < 10; ++i) {
        ASSERT_OK(a.SendAudio(i));
    }
    const std::vector<Buffer> packets = a.rtp.Take();
    for (const size_t i : {0U, 1U, 2U, 4U, 5U, 7U, 8U, 9U}) {
        ASSERT_OK(b.Receive(packets[i]));
    }
    ASSERT_OK(a.pChannel->EndSending());
    a.PassRtcpTo(b);
    ASSERT_OK(b.Receive(packets[6]));
    yqControl::AdvanceClock(1999ms);
    ASSERT_OK(b.Receive(packets[3]));
    EXPECT_EQ(b.media.Count(), 10U);
    const KroSessionStatistics statistics = b.Statistics();
    EXPECT_EQ(statistics.receive.uProcessedPackets, 10U);
    EXPECT_EQ(statistics.receive.uLostPackets, 0U);

    // The next report tells of them: no loss in the interval, and none in all.
    b.rtcp.Take();
    yqControl::AdvanceClock(500ms);
    const Buffer report = b.rtcp.Items().at(0);
    EXPECT_EQ(report[1], 201) << "b sends nothing";
    ASSERT_EQ(report[0] & 0x1F, 1);
    EXPECT_EQ(SsrcAt(report, 8), a.uSsrc);
    EXPECT_EQ(SsrcAt(report, 12), 0U) << "fraction and cumulative number lost";

    // After that while, the SSRC begins a new stream: the old one is counted no more.
    ASSERT_OK(a.SendAudio(20));
    a.PassRtpTo(b);
    std::vector<nasp::StreamStatistics> streams(2);
    uint32_t uCount = 2;
    ASSERT_OK(b.pClient->GetReceiveStreamStatistics(streams.data(), &uCount));
    ASSERT_EQ(uCount, 1U);
    EXPECT_EQ(streams[0].uCounters[KroStreamCounter_Packets], 1U);
    EXPECT_EQ(streams[0].uCounters[KroStreamCounter_LostPackets], 0U);
}

/// An empty receiver report of SSRC 9, and a description that gives each of the 31 SSRCs from `uFirst` on a CNAME.
Buffer NamesOf(uint32_t uFirst) {
    constexpr uint8_t kCount = 31;
    Buffer packet = {0x80, 201, 0, 1, 0, 0, 0, 9, 0x80 | kCount, 202, 0, kCount * 3};
    for (uint32_t uSsrc = uFirst; uSsrc < uFirst + kCount; ++uSsrc) {
        packet.insert(packet.end(),
                      {static_cast<uint8_t>(uSsrc >> 24), static_cast<uint8_t>(uSsrc >> 16),
                       static_cast<uint8_t>(uSsrc >> 8), static_cast<uint8_t>(uSsrc), 1, 2, 'n', 'o', 0, 0, 0, 0});
    }
    return packet;
}

TEST_F(RtpChannel, ReportsThatNameEverNewSourcesForgetNothingOfASourceOfMedia) {
    ASSERT_OK(a.SendAudio(0));
    a.PassRtpTo(b);
    a.PassRtcpTo(b);
    constexpr uint32_t kFloods = 40;  // Well beyond the table.
    for (uint32_t i = 0; i < kFloods; ++i) {
        yqControl::AdvanceClock(1ms);  // So that the source of media has gone longest without news.
        ASSERT_OK(b.ReceiveRtcp(NamesOf(1000 + i * 31)));
    }
    ASSERT_OK(a.SendAudio(1));
    a.PassRtpTo(b);
    EXPECT_TRUE(b.media.Items().at(1).record.bCommonTimeValid) << "its sender report still counts";
    char name[kKroCNameSize] = {};
    EXPECT_OK(b.pClient->QueryRemoteCName(a.uSsrc, name));
    EXPECT_OK(b.pClient->QueryRemoteCName(1000 + kFloods * 31 - 1, name));
    EXPECT_EQ(b.pClient->QueryRemoteCName(1000, name), KRO_E_NOTFOUND) << "the one without news longest went";
}

TEST_F(RtpChannel, RefusesWhatItCannotSendWhole) {
    EXPECT_NE(a.Send(MediaKind::Gamestate, KroCodecType_Gamestate, Buffer(1185)), KRO_S_OK);
    EXPECT_NE(a.Send(MediaKind::Gamestate, KroCodecType_Gamestate, {}), KRO_S_OK);
    EXPECT_NE(a.Send(MediaKind::Video, KroCodecType_AV1, Picture(10)), KRO_S_OK);
    EXPECT_NE(SendPicture(a, 1185), KRO_S_OK) << "no fragments in the default mode";
    EXPECT_EQ(a.rtp.Count(), 0U);

    EXPECT_OK(a.Send(MediaKind::Gamestate, KroCodecType_Gamestate, Buffer(1184)));
    EXPECT_OK(SendPicture(a, 1184));
    ASSERT_OK(a.pClient->SetMaxPacketSize(4016));
    EXPECT_EQ(a.payloadLimits.Items(), std::vector<uint32_t>{4000});
    EXPECT_OK(a.Send(MediaKind::Gamestate, KroCodecType_Gamestate, Buffer(4000)));
    EXPECT_EQ(a.rtp.Items().back().size(), 4016U);

    a.transportAnswer = 1;
    EXPECT_EQ(a.SendAudio(), KRO_E_FAIL);
    EXPECT_EQ(a.Statistics().send.uFailedIOPackets, 1U);
    a.transportAnswer = KRO_S_OK;
    a.pClient = nullptr;
    EXPECT_EQ(a.SendAudio(), KRO_E_FAIL) << "the channel has outlived its client";
}

TEST_F(RtpChannel, APieceOfAFrameThatIsRefusedLeavesTheFrameOpenAndUncounted) {
    ASSERT_OK(a.pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    ASSERT_OK(a.pClient->SetMaxPacketSize(kKroMaxPacketSize));
    // A start code and one slice of an IDR picture, `uSize` bytes in all.
    const auto piece = [](size_t uSize, uint8_t uFill) {
        Buffer nal(uSize, uFill);
        std::fill_n(nal.begin(), 3, 0);
        nal[3] = 1;
        nal[4] = 0x65;
        return nal;
    };
    const Buffer first = piece(kKroMaxVideoFrameBytes / 3, 0xC1);
    const Buffer second = piece(kKroMaxVideoFrameBytes / 3, 0x42);
    const Buffer tooLarge = piece(kKroMaxVideoFrameBytes - first.size() + 1, 0x43);
    const auto push = [&](const Buffer& nal, bool bMarker) {
        nasp::RTPMediaData data{};
        data.eKind = MediaKind::Video;
        data.eCodecType = KroCodecType_SVC;
        data.uRTPTimestamp = 90'000;
        data.bMarker = bMarker ? 1 : 0;
        data.pData = nal.data();
        data.uLength = static_cast<uint32_t>(nal.size());
        return a.pChannel->SendMediaData(&data);
    };

    ASSERT_OK(push(first, false));
    ASSERT_OK(a.pClient->SetPacketizationMode(KroPacketizationMode_SingleUnit));
    EXPECT_EQ(push(second, true), KRO_E_FAIL) << "a unit this large leaves in fragments only";
    ASSERT_OK(a.pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    EXPECT_EQ(push(tooLarge, true), KRO_E_FAIL) << "the receiver still holds the first piece, and would drop the frame";
    ASSERT_OK(push(second, true)) << "nothing of the refused piece left, so it fits as well as before";

    a.PassRtpTo(b);
    yqControl::AdvanceClock(100ms);  // A stream that does not begin with a parameter set waits for earlier packets.
    ASSERT_EQ(b.media.Count(), 1U);
    const Buffer got = b.media.Items()[0].data;
    ASSERT_EQ(got.size(), first.size() + second.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), got.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), got.begin() + static_cast<ptrdiff_t>(first.size())));
}

TEST_F(RtpChannel, PayloadTypesFollowTheMapOfEachDirection) {
    ASSERT_OK(a.pClient->SetCodecPayloadTypeMap(KroCodecType_AVC, 101, 90000, KroStreamDirection_Send));
    EXPECT_NE(a.pClient->SetCodecPayloadTypeMap(KroCodecType_AVC, 128, 90000, KroStreamDirection_Send), KRO_S_OK);
    ASSERT_OK(SendPicture(a, 10));
    EXPECT_EQ(a.rtp.Items().at(0)[1], 101);

    ASSERT_OK(b.pClient->SetCodecPayloadTypeMap(KroCodecType_SVC, 101, 90000, KroStreamDirection_Receive));
    a.PassRtpTo(b);
    EXPECT_EQ(b.media.Items().at(0).record.eCodecType, KroCodecType_AVC) << "and no longer the audio codec";

    ASSERT_OK(SendPicture(b, 10));
    const Buffer unmapped = b.rtp.Items().at(0);
    EXPECT_EQ(unmapped[1], 97);
    EXPECT_NE(b.Receive(unmapped), KRO_S_OK);
}

TEST_F(RtpChannel, MediaGetsTheSendersCaptureTimeOnceAReportHasCome) {
    ASSERT_OK(a.SendAudio(0));
    a.PassRtpTo(b);
    a.PassRtcpTo(b);
    ASSERT_OK(a.SendAudio(1));
    a.PassRtpTo(b);
    yqControl::AdvanceClock(733ms);
    a.PassRtcpTo(b);
    ASSERT_OK(a.SendAudio(2));
    a.PassRtpTo(b);

    const auto got = b.media.Take();
    ASSERT_EQ(got.size(), 3U);
    EXPECT_FALSE(got[0].record.bCommonTimeValid);
    EXPECT_TRUE(got[1].record.bCommonTimeValid);
    EXPECT_EQ(got[1].record.uTimestamp, 5020U);
    EXPECT_EQ(got[2].record.uTimestamp, 5040U);
    EXPECT_EQ(got[2].record.uRTPTimestamp, 1320U);
    EXPECT_EQ(got[2].record.audio.uSequence, static_cast<uint16_t>(got[0].record.audio.uSequence + 2));
    EXPECT_EQ(got[2].record.audio.uReceiveTimeMs - got[1].record.audio.uReceiveTimeMs, 733U);
    EXPECT_EQ(got[2].record.audio.uLevel, nasp::kSilentAudioLevel);

    ASSERT_OK(SendPicture(b, 10, 90'000));
    b.PassRtcpTo(a);
    ASSERT_OK(SendPicture(b, 10, 99'000));
    b.PassRtpTo(a);
    EXPECT_EQ(a.media.Items().at(1).record.uTimestamp, 1100U);
}

TEST_F(RtpChannel, FragmentedVideoSurvivesReorderingAndLossIsReportedInTime) {
    ASSERT_OK(a.pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    ASSERT_OK(SendPicture(a, 100'000, 1));
    std::vector<Buffer> packets = a.rtp.Take();
    std::swap(packets[0], packets[2]);
    std::reverse(packets.end() - 20, packets.end());
    for (const Buffer& packet : packets) {
        EXPECT_LE(packet.size(), 1200U);
        EXPECT_OK(b.Receive(packet));
    }
    EXPECT_TRUE(b.media.Take().at(0).data == Picture(100'000));

    ASSERT_OK(SendPicture(a, 3000, 2));
    ASSERT_OK(SendPicture(a, 3000, 3));
    packets = a.rtp.Take();
    packets.erase(packets.begin() + 2);
    for (const Buffer& packet : packets) {
        EXPECT_OK(b.Receive(packet));
    }
    yqControl::AdvanceClock(99ms);
    EXPECT_EQ(b.media.Count(), 0U);
    yqControl::AdvanceClock(1ms);
    const auto got = b.media.Take();
    ASSERT_EQ(got.size(), 2U);
    EXPECT_EQ(got[0].record.uLength, 0U);
    EXPECT_EQ(got[0].record.uSSRC, a.uSsrc);
    EXPECT_EQ(got[1].data, Picture(3000));
    EXPECT_EQ(got[1].record.uRTPTimestamp, 3U);
}

TEST_F(RtpChannel, AStreamWhoseMarkersTellNothingYieldsWholePicturesAndItsLastOneWithItsGoodbye) {
    // Markers on no packet, on every packet of fragmented slices, and on every slice of a picture of two slices.
    enum class Markers { None, Every, EverySlice };
    Buffer twoSlices = Picture(500);
    for (const uint8_t uByte : {0, 0, 0, 1, 0x65, 0x40, 0x11}) {
        twoSlices.push_back(uByte);
    }
    for (const Markers eMarkers : {Markers::None, Markers::Every, Markers::EverySlice}) {
        RtpPeer sender{3};
        RtpPeer receiver{4};
        const bool bSlices = eMarkers == Markers::EverySlice;
        ASSERT_OK(sender.pClient->SetPacketizationMode(bSlices ? KroPacketizationMode_SingleUnit
                                                               : KroPacketizationMode_Fragmented));
        const Buffer picture = bSlices ? twoSlices : Picture(5000);
        for (uint32_t uRtpTime = 1; uRtpTime <= 3; ++uRtpTime) {
            ASSERT_OK(sender.Send(MediaKind::Video, KroCodecType_SVC, picture, uRtpTime, uRtpTime));
        }
        for (Buffer packet : sender.rtp.Take()) {
            packet[1] = static_cast<uint8_t>((packet[1] & 0x7F) | (eMarkers == Markers::None ? 0 : 0x80));
            EXPECT_OK(receiver.Receive(packet));
        }
        // The marker on the parameter set, which begins each picture, shows that the markers tell nothing.
        std::vector<ReceivedMedia> got = receiver.media.Take();
        std::vector<std::pair<uint32_t, bool>> timesAndWhole;
        for (const ReceivedMedia& media : got) {
            timesAndWhole.emplace_back(media.record.uRTPTimestamp, media.data == picture);
        }
        const std::vector<std::pair<uint32_t, bool>> kExpected = {{1, true}, {2, true}};
        EXPECT_EQ(timesAndWhole, kExpected) << static_cast<int>(eMarkers);

        ASSERT_OK(sender.pChannel->EndSending());
        sender.PassRtcpTo(receiver);
        yqControl::AdvanceClock(99ms);
        EXPECT_EQ(receiver.media.Count(), 0U) << "the last packets may still be on their way";
        yqControl::AdvanceClock(1ms);
        got = receiver.media.Take();
        ASSERT_EQ(got.size(), 1U) << static_cast<int>(eMarkers);
        EXPECT_EQ(got[0].record.uRTPTimestamp, 3U);
        EXPECT_TRUE(got[0].data == picture);
    }
}

TEST_F(RtpChannel, AStreamWithoutMarkersYieldsItsLastPictureOnceSilentAndWhenItsReceiverStops) {
    ASSERT_OK(a.pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    const auto sendUnmarked = [&](uint32_t uRtpTime) {
        ASSERT_OK(SendPicture(a, 3000, uRtpTime));
        for (Buffer packet : a.rtp.Take()) {
            packet[1] &= 0x7F;
            EXPECT_OK(b.Receive(packet));
        }
    };
    sendUnmarked(1);
    sendUnmarked(2);
    ASSERT_EQ(b.media.Count(), 1U);
    yqControl::AdvanceClock(99ms);
    EXPECT_EQ(b.media.Count(), 1U);
    yqControl::AdvanceClock(1ms);
    std::vector<ReceivedMedia> got = b.media.Take();
    ASSERT_EQ(got.size(), 2U) << "silent for the patience, with no goodbye";
    EXPECT_EQ(got[1].record.uRTPTimestamp, 2U);
    EXPECT_EQ(got[1].data, Picture(3000));

    sendUnmarked(3);
    ASSERT_OK(b.pChannel->SetMediaDataRecvSink(nullptr));
    got = b.media.Take();
    ASSERT_EQ(got.size(), 1U) << "the sink that leaves gets what has come";
    EXPECT_EQ(got[0].record.uRTPTimestamp, 3U);
    EXPECT_EQ(got[0].data, Picture(3000));
}

struct HostExtension : IKroRTPExtensionBuilder, IKroRTPExtensionParser {
    uint32_t BuildExtension(uint32_t uLabel, uint8_t* pValue, uint32_t uCapacity) override {
        std::memset(pValue, static_cast<int>(uLabel), uCapacity);
        return uCapacity;
    }
    void ParseExtension(uint32_t, const uint8_t* pValue, uint32_t uSize) override {
        values.Add({pValue, pValue + uSize});
    }
    Recorder<Buffer> values;
};

TEST_F(RtpChannel, HeaderExtensionsTravelInBothFormsAndTakeFromThePayloadLimit) {
    HostExtension extension;
    const KroRTPExtensionType eLevel = KroRTPExtension_AudioLevel;
    for (RtpPeer* pPeer : {&a, &b}) {
        ASSERT_OK(pPeer->pClient->TurnOnRTPHeaderExtensions(nasp::SessionType::Audio, &eLevel, 1));
    }
    ASSERT_OK(a.SendAudio());
    const Buffer packet = a.rtp.Items().at(0);
    EXPECT_EQ(Buffer(packet.begin() + 12, packet.begin() + 20), (Buffer{0xBE, 0xDE, 0, 1, 0x10, 0x80 | 30, 0, 0}));

    for (RtpPeer* pPeer : {&a, &b}) {
        EXPECT_NE(pPeer->pClient->RegisterHeaderExtension("urn:test", 1, KroStreamDirection_Both), KRO_S_OK)
            << "id taken";
        ASSERT_OK(pPeer->pClient->RegisterHeaderExtension("urn:test", 200, KroStreamDirection_Both));
        ASSERT_OK(pPeer->pClient->RegisterRTPExtensionProcessFunc("urn:test", &extension, &extension));
    }
    ASSERT_OK(a.SendAudio());
    ASSERT_OK(a.pClient->HeaderExtensionControl("urn:test", false));
    ASSERT_OK(a.SendAudio());
    a.PassRtpTo(b);
    EXPECT_EQ(a.payloadLimits.Items(), (std::vector<uint32_t>{1176, 1156, 1176}));
    EXPECT_EQ(extension.values.Items(), std::vector<Buffer>{Buffer(16, 1)});
    ASSERT_EQ(b.media.Count(), 3U);
    for (const ReceivedMedia& got : b.media.Items()) {
        EXPECT_EQ(got.record.audio.uLevel, 30);
        EXPECT_TRUE(got.record.audio.bVoice);
        EXPECT_EQ(got.data, Buffer(160, 0x55));
    }
    a.pClient = b.pClient = nullptr;  // Before the extension goes.
}

struct PacketHook : IKroExternalRenderer {
    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(uint32_t uTimestamp, KroMediaFormatType eType, const void*, const uint8_t* pData,
                              uint32_t uLength) override {
        EXPECT_EQ(uTimestamp, 1000U);
        EXPECT_EQ(eType, KroMediaFormatType_RTPPacket);
        packets.Add({pData, pData + uLength});
        return KRO_S_OK;
    }
    Recorder<Buffer> packets;
};

TEST_F(RtpChannel, TheHookSeesWholePacketsAndMayKeepThemFromTheSink) {
    for (const bool bTerminated : {false, true}) {
        PacketHook hook;
        ASSERT_OK(b.pChannel->AddExternalRenderer(&hook, bTerminated, false));
        EXPECT_NE(b.pChannel->AddExternalRenderer(&hook, bTerminated, false), KRO_S_OK);
        ASSERT_OK(a.SendAudio());
        const std::vector<Buffer> sent = a.rtp.Items();
        a.PassRtpTo(b);
        EXPECT_NE(b.Receive({0x80, 0}), KRO_S_OK);
        EXPECT_EQ(hook.packets.Items(), sent);
        EXPECT_EQ(b.media.Take().size(), bTerminated ? 0U : 1U);
        EXPECT_OK(b.pChannel->RemoveExternalRenderer());
        EXPECT_NE(b.pChannel->RemoveExternalRenderer(), KRO_S_OK);
    }
}

TEST_F(RtpChannel, TheTableOfSourcesIsBoundedAndKeepsTheFollowedOne) {
    for (uint8_t uSsrc = 0; uSsrc < 200; ++uSsrc) {
        EXPECT_EQ(b.Receive({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, uSsrc, 0xFF}), uSsrc == 0 ? KRO_S_OK : KRO_E_FAIL);
    }
    std::vector<nasp::StreamStatistics> streams(kKroMaxStreams);
    uint32_t uCount = kKroMaxStreams;
    ASSERT_OK(b.pClient->GetReceiveStreamStatistics(streams.data(), &uCount));
    EXPECT_EQ(b.media.Count(), 1U) << "only the first source is heard while it lives";
    ASSERT_EQ(uCount, 16U);
    EXPECT_EQ(streams[0].uSSRC, 0U);
    EXPECT_EQ(streams[uCount - 1].uSSRC, 199U);
}

TEST_F(RtpChannel, FramesSentAndReceivedOnSeveralThreadsStayWhole) {
    const auto onThreads = [](auto work) {
        std::vector<std::jthread> threads;
        for (uint32_t i = 0; i < 4; ++i) {
            threads.emplace_back(work, i);
        }
    };
    ASSERT_OK(a.pClient->SetPacketizationMode(KroPacketizationMode_Fragmented));
    ASSERT_OK(SendPicture(a, 10, 100));
    a.PassRtpTo(b);
    onThreads([&](uint32_t uThread) {
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_OK(SendPicture(a, 4000, uThread * 3 + i));
        }
    });
    const std::vector<Buffer> packets = a.rtp.Take();  // Few enough for the reordering window.
    onThreads([&](uint32_t uThread) {
        for (size_t i = uThread; i < packets.size(); i += 4) {
            EXPECT_OK(b.Receive(packets[i]));
        }
    });
    std::set<uint32_t> times;
    for (const ReceivedMedia& got : b.media.Items()) {
        EXPECT_TRUE(got.data == Picture(got.record.uRTPTimestamp == 100 ? 10 : 4000));
        times.insert(got.record.uRTPTimestamp);
    }
    EXPECT_EQ(times.size(), 13U);
}

TEST_F(RtpChannel, ASinkMayReleaseEverythingOnTheTimersThread) {
    ASSERT_OK(SendPicture(a, 10));
    ASSERT_OK(b.Receive(a.rtp.Items().at(0)));
    ASSERT_OK(SendPicture(a, 10, 1));
    ASSERT_OK(b.Receive(a.rtp.Items().at(3)));
    b.onMedia = [&] {
        EXPECT_EQ(yqControl::CurrentThreadName(), "rtp-timer");
        b.pChannel = nullptr;
        b.pClient = nullptr;
    };
    yqControl::AdvanceClock(100ms);
    yqControl::AdvanceClock(100ms);
    EXPECT_EQ(b.media.Count(), 1U);
}

}  // namespace
}  // namespace kro::test
