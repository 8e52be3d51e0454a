#include <optional>
#include <random>

#include "RemoteAudioFixture.h"
#include "platform/audio/ZubRecords.h"
#include "support/Endpoints.h"

namespace kro::test {
namespace {

/// How a talkspurt follows the one before it.
enum class Break {
    Pause,          ///< The sender is silent, then marks the next packet; its timestamps count on.
    UnmarkedPause,  ///< As a pause, but the sender marks nothing.
    MarkedPause,    ///< As a pause, but the sender marks every packet of the talkspurt, as some do.
    Outage,         ///< The packets of that time are lost.
    Leap,           ///< The timestamps leap ahead by nine seconds, while the packets come on time.
    Restart,  ///< The sender begins afresh without a BYE: its numbers go back by 1,000 and its timestamps by 40 s.
    /// As a restart, but after a BYE, so that the RTP library numbers the new stream from its first packet.
    RestartAfterBye,
    /// Another sender takes over without a BYE, on an SSRC of its own: its numbers lie 1,000 behind the old ones, and
    /// its timestamps 40 s behind.
    Handover,
    /// As a handover, but the new numbers lie 20,000 ahead, and the timestamps 100 s ahead.
    HandoverAhead,
    /// The sender before the last handover goes on, with its own numbers, and timestamps that count on through the
    /// time that the other one sent: a call taken off hold.
    Return,
};

struct Talkspurt {
    Break eBreak;
    int64_t iBreakMs;  ///< How long nothing comes.
    uint32_t uPackets;
};

/// A stream of talkspurts sent in real time, whose packets come 0 to kJitterMs late, played in steps of a
/// millisecond. Answers how long after its first packet came each talkspurt was first heard, and the gaps within them.
class RemoteAudioPlayoutTest : public RemoteAudioTest {
protected:
    static constexpr uint32_t kLabel = 1;

    static constexpr int64_t kPacketMs = 20;
    static constexpr int64_t kJitterMs = 20;
    static constexpr uint32_t kTicksPerMs = 8;
    static constexpr int64_t kBlockMs = 10;  ///< Of the speaker, and of each pull.
    static constexpr uint32_t kLeapTicks = 9000 * kTicksPerMs;
    static constexpr uint16_t kRestartNumbers = 1000;
    static constexpr uint32_t kRestartTicks = 40'000 * kTicksPerMs;
    static constexpr uint16_t kAheadNumbers = 20'000;
    static constexpr uint32_t kAheadTicks = 100'000 * kTicksPerMs;
    /// One talkspurt is heard at each level, the next at the other, and the codes that carry them.
    static constexpr std::array<int32_t, 2> kLevels = {kLevel, 1884};
    inline static const std::array<std::array<uint8_t, kPacketSamples>, 2> kPayloads = [] {
        std::array<std::array<uint8_t, kPacketSamples>, 2> payloads;
        payloads[0].fill(kLevelCode);
        payloads[1].fill(0xC0);  // PCMU's code for 1884.
        return payloads;
    }();
    static constexpr int64_t kEdgeMs = 5;     ///< What the rate converter smooths at the end of a talkspurt.
    static constexpr int64_t kAfterMs = 500;  ///< Played after the last packet was sent.
    /// The keep-alive's packets are as loud as PCMU can be, which no talkspurt is.
    static constexpr uint32_t kKeepAliveSsrc = 0x4B41;
    static constexpr uint8_t kKeepAliveCode = 0x80;
    static constexpr int32_t kLoud = 2 * kLevels[0];
    static constexpr uint32_t kPacketBytes = 12 + kPacketSamples;  ///< Header and payload.

    struct Arrival {
        nasp::RTPMediaData data;
        int64_t iAtMs = 0;
        bool bGoodbye = false;  ///< Not the packet but an RTCP BYE of its SSRC.
    };

    struct Heard {
        std::vector<int64_t> delaysMs;  ///< Of each talkspurt but those after a leap, which follow without silence.
        uint32_t uGaps = 0;             ///< Within talkspurts.
        uint32_t uLoud = 0;             ///< Samples as loud as the keep-alive's.
    };

    /// The packets of the talkspurts, the first of which begins at once, in the order they arrive.
    std::vector<Arrival> Send(const std::vector<Talkspurt>& talk) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int64_t> jitter(0, kJitterMs);
        std::vector<Arrival> arrivals;
        int64_t iSentMs = 0;
        uint32_t uTimestamp = 0;
        uint16_t uSequence = 0;
        uint32_t uSsrc = kSSRC;
        uint32_t uStream = 0;
        struct {
            uint32_t uSsrc, uTimestamp;
            uint16_t uSequence;
            int64_t iSentMs;
        } handedOver{};
        for (const Talkspurt& spurt : talk) {
            if (spurt.eBreak == Break::RestartAfterBye) {
                nasp::RTPMediaData goodbye{};
                goodbye.uSSRC = uSsrc;
                arrivals.push_back({goodbye, iSentMs + spurt.iBreakMs, true});
            }
            iSentMs += spurt.iBreakMs;
            uTimestamp +=
                spurt.eBreak == Break::Leap ? kLeapTicks : static_cast<uint32_t>(spurt.iBreakMs) * kTicksPerMs;
            uSequence += static_cast<uint16_t>(spurt.eBreak == Break::Outage ? spurt.iBreakMs / kPacketMs : 0);
            if (spurt.eBreak == Break::Handover || spurt.eBreak == Break::HandoverAhead) {
                handedOver = {uSsrc, uTimestamp, uSequence, iSentMs};
            }
            if (spurt.eBreak == Break::Return) {
                uTimestamp = handedOver.uTimestamp + static_cast<uint32_t>(iSentMs - handedOver.iSentMs) * kTicksPerMs;
                uSequence = handedOver.uSequence;
                uSsrc = handedOver.uSsrc;
            }
            if (spurt.eBreak == Break::Restart || spurt.eBreak == Break::RestartAfterBye ||
                spurt.eBreak == Break::Handover) {
                uTimestamp -= kRestartTicks;
                uSequence -= kRestartNumbers;
            }
            if (spurt.eBreak == Break::HandoverAhead) {
                uTimestamp += kAheadTicks;
                uSequence += kAheadNumbers;
            }
            uSsrc += spurt.eBreak == Break::Handover || spurt.eBreak == Break::HandoverAhead ? 1 : 0;
            uStream += spurt.eBreak == Break::RestartAfterBye ? 1 : 0;
            m_spurts.push_back({spurt.eBreak, iSentMs, iSentMs + int64_t{spurt.uPackets} * kPacketMs, 0});
            for (uint32_t i = 0; i < spurt.uPackets; ++i) {
                nasp::RTPMediaData data = NextPacket();
                data.uSSRC = uSsrc;
                data.uRTPTimestamp = uTimestamp;
                data.audio.uSequence = uSequence++;
                data.audio.uPlayoutHint = uStream;  // As the RTP library numbers the streams of an SSRC.
                data.bMarker = spurt.eBreak == Break::MarkedPause || (i == 0 && spurt.eBreak == Break::Pause);
                data.pData = kPayloads[(m_spurts.size() - 1) % 2].data();
                arrivals.push_back({data, iSentMs + jitter(random)});
                m_spurts.back().iFirstArrivalMs = i == 0 ? arrivals.back().iAtMs : m_spurts.back().iFirstArrivalMs;
                iSentMs += kPacketMs;
                uTimestamp += kPacketSamples;
            }
            if (m_uOvertaken > 0 && spurt.uPackets > m_uOvertaken) {
                const auto first = arrivals.end() - spurt.uPackets;
                const int64_t iOvertakingMs = first[m_uOvertaken].iAtMs;
                m_spurts.back().iFirstArrivalMs = iOvertakingMs;
                std::for_each(first, first + m_uOvertaken,
                              [&](Arrival& arrival) { arrival.iAtMs = iOvertakingMs + 1; });
            }
        }
        static const std::array<uint8_t, kPacketSamples> kKeepAlive = [] {
            std::array<uint8_t, kPacketSamples> payload;
            payload.fill(kKeepAliveCode);
            return payload;
        }();
        for (int64_t iAtMs = kPacketMs / 2; m_bKeepAlive && iAtMs < m_spurts.back().iEndMs; iAtMs += 1000) {
            nasp::RTPMediaData data = NextPacket();
            data.uSSRC = kKeepAliveSsrc;
            data.uRTPTimestamp = m_uKeepAlives * 1000 * kTicksPerMs;
            data.audio.uSequence = static_cast<uint16_t>(m_uKeepAlives++);
            data.pData = kKeepAlive.data();
            arrivals.push_back({data, iAtMs});
        }
        std::stable_sort(arrivals.begin(), arrivals.end(),
                         [](const Arrival& a, const Arrival& b) { return a.iAtMs < b.iAtMs; });
        return arrivals;
    }

    /// Plays the talk at the speaker, or at a renderer that begins to pull kHostLeadMs after the first packet came.
    Heard Play(const std::vector<Talkspurt>& talk, bool bAtTheSpeaker) {
        std::vector<Arrival> arrivals = Send(talk);
        const int64_t iEndMs = m_spurts.back().iEndMs + kAfterMs;
        PulledAudio pulled;
        std::vector<std::pair<int64_t, Samples>> blocks;  // When each was heard.
        if (!bAtTheSpeaker) {
            EXPECT_OK(m_pTrack->AddExternalRenderer(&pulled, &pulled.format));
        }
        EXPECT_OK(m_pTrack->Start());
        yqControl::Settle();
        zubControl::ListenToSpeaker(kCallId);
        uint32_t uRefused = 0;  // Of the first source, whose packets the session takes.
        auto next = arrivals.begin();
        for (int64_t iNowMs = 0; iNowMs < iEndMs; ++iNowMs) {
            for (; next != arrivals.end() && next->iAtMs <= iNowMs; ++next) {
                if (!m_session) {
                    next->data.audio.uReceiveTimeMs = YqNowMs32();
                    EXPECT_TRUE(next->bGoodbye || Deliver(next->data) == KRO_S_OK);
                    continue;
                }
                const KroResult result = m_session->Receive(Wire(*next));
                // A packet of another source may be held or set aside, which its answer says.
                uRefused += !next->bGoodbye && next->data.uSSRC == kSSRC && result != KRO_S_OK ? 1 : 0;
            }
            if (!bAtTheSpeaker && iNowMs >= kHostLeadMs && iNowMs % kBlockMs == 0) {
                blocks.emplace_back(iNowMs, pulled.Pull(kBlockMs * kTicksPerMs));
            }
            yqControl::AdvanceClock(1ms);
            if (bAtTheSpeaker) {
                blocks.emplace_back(iNowMs, zubControl::TakeSpeakerOutput(kCallId));
            }
        }
        EXPECT_EQ(uRefused, 0u) << "packets of the first source refused";
        return Listen(blocks);
    }

    /// Every talkspurt is heard whole, and as long after it came as the first, within a block of the listener.
    void ExpectTheFirstDelayThroughout(const Heard& heard, int64_t iLeastMs) const {
        EXPECT_EQ(heard.uGaps, 0u);
        EXPECT_EQ(heard.uLoud, 0u) << "samples of the keep-alive";
        const auto uAfterSilence = std::count_if(m_spurts.begin(), m_spurts.end(),
                                                 [](const Spurt& spurt) { return spurt.eBreak != Break::Leap; });
        ASSERT_EQ(heard.delaysMs.size(), static_cast<size_t>(uAfterSilence));
        EXPECT_GE(heard.delaysMs[0], iLeastMs);
        const int64_t iFirstMs = heard.delaysMs[0];
        EXPECT_THAT(heard.delaysMs,
                    Each(::testing::AllOf(::testing::Ge(iFirstMs - kBlockMs), ::testing::Le(iFirstMs + kBlockMs))));
    }

    /// From now on the talk reaches the track as RTP, through a session whose RTP library decides which source the
    /// track plays. Else it goes straight to the track, numbered as that library numbers the streams of one source.
    void ThroughASession() {
        m_session.emplace(*m_pEngine, KroSessionType_Audio);
        EXPECT_OK(m_session->Add(m_pTrack, kLabel));
    }

    /// Nothing was lost, by the session's count or the jitter buffer's, and of other sources only the keep-alive's
    /// packets were set aside: all that it sent.
    void ExpectNothingLostAndOnlyTheKeepAliveSetAside() {
        KroSessionStatistics session{};
        ASSERT_OK((*m_session)->GetStatistics(&session));
        EXPECT_EQ(session.receive.uLostPackets, 0u);
        EXPECT_EQ(StatisticsOf(m_pTrack).uJitterValues[ZubJitterStatistics::Lost], 0u);
        EXPECT_THAT(m_session->SetAside(),
                    ElementsAre(m_uKeepAlives, m_uKeepAlives * kPacketBytes, m_uKeepAlives > 0 ? 1 : 0));
    }

    static constexpr int64_t kHostLeadMs = 200;  // As kro-call's.
    /// How many of each talkspurt's first packets come 1 ms after the packet that follows them, in their order.
    uint32_t m_uOvertaken = 0;
    /// Another SSRC sends one packet a second, its numbers in sequence, from the start to the end of the talk.
    bool m_bKeepAlive = false;
    uint32_t m_uKeepAlives = 0;  ///< Its packets that were sent.
    /// Once the test has called ThroughASession.
    std::optional<Endpoint> m_session;

private:
    /// What the packet is as RTP or RTCP.
    static Packet Wire(const Arrival& arrival) {
        const nasp::RTPMediaData& data = arrival.data;
        const auto word = [](std::vector<uint8_t>& bytes, uint32_t uValue, int iBytes) {
            for (int i = iBytes - 1; i >= 0; --i) {
                bytes.push_back(static_cast<uint8_t>(uValue >> (8 * i)));
            }
        };
        constexpr uint8_t kReceiverReport = 201;
        constexpr uint8_t kGoodbye = 203;
        Packet packet{arrival.bGoodbye, kLabel, {}};
        if (arrival.bGoodbye) {  // A compound packet begins with a report, here one of nothing.
            packet.bytes = {0x80, kReceiverReport, 0, 1};
            word(packet.bytes, data.uSSRC, 4);
            packet.bytes.insert(packet.bytes.end(), {0x81, kGoodbye, 0, 1});
            word(packet.bytes, data.uSSRC, 4);
            return packet;
        }
        packet.bytes = {0x80, static_cast<uint8_t>(data.bMarker ? 0x80 : 0)};  // PCMU.
        word(packet.bytes, data.audio.uSequence, 2);
        word(packet.bytes, data.uRTPTimestamp, 4);
        word(packet.bytes, data.uSSRC, 4);
        packet.bytes.insert(packet.bytes.end(), data.pData, data.pData + data.uLength);
        return packet;
    }

    struct Spurt {
        Break eBreak;
        int64_t iSentMs;
        int64_t iEndMs;
        int64_t iFirstArrivalMs;
    };

    static bool IsAt(int32_t iLevel, const std::pair<double, int16_t>& sample) {
        return std::abs(std::abs(sample.second) - iLevel) < iLevel / 4;
    }

    Heard Listen(const std::vector<std::pair<int64_t, Samples>>& blocks) const {
        // When each sample was heard.
        std::vector<std::pair<double, int16_t>> heard;
        for (const auto& [iAtMs, samples] : blocks) {
            const double dPerMs = static_cast<double>(samples.size()) / kBlockMs;
            for (size_t i = 0; i < samples.size(); ++i) {
                heard.emplace_back(static_cast<double>(iAtMs) + static_cast<double>(i) / dPerMs, samples[i]);
            }
        }
        Heard result;
        result.uLoud = static_cast<uint32_t>(std::count_if(
            heard.begin(), heard.end(), [](const auto& sample) { return std::abs(sample.second) >= kLoud; }));
        auto at = heard.begin();
        for (size_t i = 0; i < m_spurts.size(); ++i) {
            const Spurt& spurt = m_spurts[i];
            const int32_t iLevel = kLevels[i % 2];
            const auto onset = std::find_if(at, heard.end(), [&](const auto& sample) { return IsAt(iLevel, sample); });
            if (onset == heard.end()) {
                ADD_FAILURE() << "talkspurt " << i << " was not heard";
                break;
            }
            if (spurt.eBreak != Break::Leap) {
                result.delaysMs.push_back(static_cast<int64_t>(onset->first) - spurt.iFirstArrivalMs);
            }
            const double dEndMs = onset->first + static_cast<double>(spurt.iEndMs - spurt.iSentMs - kEdgeMs);
            // Silence within a talkspurt is a gap, and so is the sound of the next one.
            const auto isGap = [&](const auto& sample) {
                return std::abs(sample.second) < kLevels[1] / 2 || IsAt(kLevels[(i + 1) % 2], sample);
            };
            for (bool bSound = true; at != heard.end() && at->first < dEndMs; ++at) {
                result.uGaps += bSound && isGap(*at) && at >= onset ? 1 : 0;
                bSound = !isGap(*at);
            }
        }
        return result;
    }

    std::vector<Spurt> m_spurts;
};

// After the first, the buffer runs dry before each of the next three; an outage is told by that alone. Of the three
// pauses shorter than the margin, two are told by their marker alone (their timestamps leap by less than a packet),
// the other by the leap of its timestamps alone. The last talkspurt marks every packet: its first begins anew, and
// the rest follow it.
const std::vector<Talkspurt> kTalk = {
    {Break::Pause, 0, 50}, {Break::Pause, 500, 25}, {Break::Outage, 300, 25},       {Break::Pause, 100, 25},
    {Break::Leap, 0, 25},  {Break::Pause, 15, 25},  {Break::UnmarkedPause, 30, 25}, {Break::MarkedPause, 15, 50},
};

// A talkspurt after a pause, an outage or a leap takes the margin again, so jitter leaves no gap in it. A marked
// packet that follows the one before it does not, or each bit of jitter would leave a gap.
TEST_F(RemoteAudioPlayoutTest, TheSpeakerKeepsItsDelayAfterPausesOutagesAndLeaps) {
    ExpectTheFirstDelayThroughout(Play(kTalk, true), 40);
}

TEST_F(RemoteAudioPlayoutTest, AHostThatPullsKeepsItsLeadAfterPausesOutagesAndLeaps) {
    ExpectTheFirstDelayThroughout(Play(kTalk, false), kHostLeadMs - kJitterMs);
}

// A sender that begins afresh, or hands over to another, while what it sent last still waits: that plays to its end,
// and the new stream after it, no earlier than a stream's first packet plays after it came. The new sender's first
// packet is sent 20 ms after the old one's last.
const std::vector<Talkspurt> kRestartedTalk = {
    {Break::Pause, 0, 50},    {Break::Restart, 0, 25},       {Break::Restart, 0, 25}, {Break::RestartAfterBye, 0, 25},
    {Break::Handover, 0, 25}, {Break::HandoverAhead, 0, 25}, {Break::Pause, 100, 25},
};

TEST_F(RemoteAudioPlayoutTest, TheSpeakerPlaysWhatWaitsOfAStreamBeforeTheOneThatFollowsIt) {
    ThroughASession();
    ExpectTheFirstDelayThroughout(Play(kRestartedTalk, true), 40);
    ExpectNothingLostAndOnlyTheKeepAliveSetAside();
}

TEST_F(RemoteAudioPlayoutTest, AHostThatPullsPlaysWhatWaitsOfAStreamBeforeTheOneThatFollowsIt) {
    ThroughASession();
    ExpectTheFirstDelayThroughout(Play(kRestartedTalk, false), kHostLeadMs - kJitterMs);
    ExpectNothingLostAndOnlyTheKeepAliveSetAside();
}

// A call on hold: music of another SSRC from 20 ms after the speaker's last packet for 3 s, then the speaker goes on
// 20 ms after the music's last. The speaker is followed again from its first packet back.
const std::vector<Talkspurt> kHeldTalk = {{Break::Pause, 0, 50}, {Break::Handover, 0, 150}, {Break::Return, 0, 100}};

TEST_F(RemoteAudioPlayoutTest, TheSpeakerPlaysACallTakenOffHoldWhole) {
    ThroughASession();
    ExpectTheFirstDelayThroughout(Play(kHeldTalk, true), 40);
    ExpectNothingLostAndOnlyTheKeepAliveSetAside();
}

TEST_F(RemoteAudioPlayoutTest, AHostThatPullsPlaysACallTakenOffHoldWhole) {
    ThroughASession();
    ExpectTheFirstDelayThroughout(Play(kHeldTalk, false), kHostLeadMs - kJitterMs);
    ExpectNothingLostAndOnlyTheKeepAliveSetAside();
}

// A phone that suppresses silence: talkspurts of a second and pauses of three, while another SSRC sends one packet a
// second, as a keep-alive. However long the pause, that never takes the track from the stream.
const std::vector<Talkspurt> kSuppressedTalk = {
    {Break::Pause, 0, 50},    {Break::Pause, 3000, 50}, {Break::Pause, 3000, 50}, {Break::Pause, 3000, 50},
    {Break::Pause, 3000, 50}, {Break::Pause, 3000, 50}, {Break::Pause, 3000, 50},
};

TEST_F(RemoteAudioPlayoutTest, TheSpeakerPlaysEveryTalkspurtAndNothingOfAKeepAliveBesideThem) {
    ThroughASession();
    m_bKeepAlive = true;
    ExpectTheFirstDelayThroughout(Play(kSuppressedTalk, true), 40);
    ExpectNothingLostAndOnlyTheKeepAliveSetAside();
}

TEST_F(RemoteAudioPlayoutTest, AHostThatPullsPlaysEveryTalkspurtAndNothingOfAKeepAliveBesideThem) {
    ThroughASession();
    m_bKeepAlive = true;
    ExpectTheFirstDelayThroughout(Play(kSuppressedTalk, false), kHostLeadMs - kJitterMs);
    ExpectNothingLostAndOnlyTheKeepAliveSetAside();
}

// Talkspurts whose first one or two packets come right after the next. They play in the order of their numbers, from
// the margin after the first of them came: across a leap of the timestamps too, and in a new stream after what waits
// of the one before it.
const std::vector<Talkspurt> kOvertakenTalk = {
    {Break::Pause, 0, 50},   {Break::Pause, 500, 25},         {Break::Outage, 300, 25},
    {Break::Pause, 100, 25}, {Break::UnmarkedPause, 100, 25}, {Break::MarkedPause, 100, 50},
    {Break::Leap, 0, 25},    {Break::RestartAfterBye, 0, 25},
};

class RemoteAudioOvertakenTest : public RemoteAudioPlayoutTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    RemoteAudioOvertakenTest() { m_uOvertaken = GetParam(); }
};

TEST_P(RemoteAudioOvertakenTest, TheSpeakerPlaysATalkspurtWholeWhoseFirstPacketsComeLate) {
    ExpectTheFirstDelayThroughout(Play(kOvertakenTalk, true), 40);
}

TEST_P(RemoteAudioOvertakenTest, AHostThatPullsPlaysATalkspurtWholeWhoseFirstPacketsComeLate) {
    // The stream's first packet to come, which sets the lead, may have been sent a few packets later.
    ExpectTheFirstDelayThroughout(Play(kOvertakenTalk, false),
                                  kHostLeadMs - kJitterMs - kPacketMs * static_cast<int64_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(, RemoteAudioOvertakenTest, ::testing::Values(1u, 2u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "First" + std::to_string(info.param) + "Late";
                         });

}  // namespace
}  // namespace kro::test
