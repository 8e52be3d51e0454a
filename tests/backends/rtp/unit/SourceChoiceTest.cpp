#include <functional>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

#include "backends/rtp/SourceChoice.h"

namespace nasp {
namespace {

constexpr uint64_t kMs = 1'000;
constexpr uint32_t kAudioRate = 8'000;
constexpr uint32_t kVideoRate = 90'000;

/// A source whose packets the test makes come, in order unless it says otherwise.
class Source {
public:
    explicit Source(bool bVideo = false) : m_bVideo(bVideo), m_uRate(bVideo ? kVideoRate : kAudioRate) {}
    /// Audio at another clock rate, from these numbers and timestamps on.
    Source(uint32_t uRate, uint16_t uSequence, uint32_t uTimestamp)
        : m_bVideo(false), m_uRate(uRate), m_uSequence(uSequence), m_uTimestamp(uTimestamp) {}

    /// A packet at `uAt`, `uNumbers` on from the last and `uAfter` after its timestamp.
    Source& Packet(uint64_t uAt, uint64_t uAfter, uint16_t uNumbers = 1) {
        const uint32_t uRate = m_uRate;
        m_uSequence = static_cast<uint16_t>(m_uSequence + uNumbers);
        m_uTimestamp += static_cast<uint32_t>(uAfter * uRate / 1'000'000);
        timing.NoteArrival(
            {m_uSequence, m_uTimestamp, uRate, m_bVideo ? kMaxPictureInterval : kStreamPacketGap, timing.uPackets == 0},
            uAt);
        timing.uLastHeard = uAt;
        m_uLastAt = uAt;
        return *this;
    }
    /// `uCount` packets of 20 ms audio, the first `uFirstAfter` after the last one's.
    Source& Talk(uint64_t uFrom, uint32_t uCount, uint64_t uFirstAfter = 20 * kMs) {
        for (uint32_t i = 0; i < uCount; ++i) {
            Packet(uFrom + i * 20 * kMs, i == 0 ? uFirstAfter : 20 * kMs);
        }
        return *this;
    }
    /// `uCount` packets of 20 ms audio that come together at `uAt`, as the network lets go what it held.
    Source& Burst(uint64_t uAt, uint32_t uCount) {
        for (uint32_t i = 0; i < uCount; ++i) {
            Packet(uAt, 20 * kMs);
        }
        return *this;
    }
    /// `uCount` pictures of five packets, 2 ms apart, `uInterval` apart.
    Source& Show(uint64_t uFrom, uint32_t uCount, uint64_t uInterval) {
        for (uint32_t i = 0; i < uCount; ++i) {
            for (uint64_t j = 0; j < 5; ++j) {
                Packet(uFrom + i * uInterval + j * 2 * kMs, j == 0 ? uInterval : 0);
            }
        }
        return *this;
    }
    uint64_t LastAt() const { return m_uLastAt; }

    SourceTiming timing;

private:
    bool m_bVideo;
    uint32_t m_uRate;
    uint16_t m_uSequence = 1000;
    uint32_t m_uTimestamp = 0;
    uint64_t m_uLastAt = 0;
};

// Each row: how the followed source and another have sent, what becomes of the other's latest packet, and when the
// other would take the track by the followed one's silence alone. Times are counted from 10 s on.
TEST(SourceChoice, FollowsTheRulesOfItsTable) {
    constexpr uint64_t t = 10'000 * kMs;
    const struct {
        const char* sName;
        std::function<void(Source& followed, Source& source)> send;
        Choice eChoice;
        std::optional<uint64_t> uTakeOverAfter;  ///< After the followed one's last packet.
    } kRows[] = {
        {"the followed one said goodbye",
         [](Source& f, Source& s) {
             f.Talk(t, 50);
             f.timing.uGoodbyeAt = f.LastAt();
             s.Talk(f.LastAt() + 5 * kMs, 1);
         },
         Choice::TakeOver, 0},
        {"a speaker that lost the track in its pause comes back, its timestamps showing the pause",
         [](Source& f, Source& s) {
             s.Talk(t, 50);
             f.Talk(s.LastAt() + 300 * kMs, 30);
             s.timing.uDisplacedAt = f.LastAt();
             s.Talk(s.LastAt() + 1000 * kMs, 1, 1000 * kMs);
         },
         Choice::TakeOver, kSourceSilence},
        {"a late packet of a stream that has lost the track is no return",
         [](Source& f, Source& s) {
             s.Talk(t, 50);
             f.Talk(s.LastAt() + 20 * kMs, 5);
             s.timing.uDisplacedAt = f.LastAt();
             s.Packet(s.LastAt() + 110 * kMs, 40 * kMs, 2);
         },
         Choice::SetAside, kSourceSilence},
        {"a stream that went on beside the one that took its track does not come back after its next pause",
         [](Source& f, Source& s) {
             s.Talk(t, 50);
             f.Talk(s.LastAt() + 20 * kMs, 5);
             s.timing.uDisplacedAt = f.LastAt();
             s.Talk(f.LastAt() + 200 * kMs, 10);
             f.Talk(f.LastAt() + 20 * kMs, 20);
             s.Talk(s.LastAt() + 1000 * kMs, 1, 1000 * kMs);
         },
         Choice::SetAside, kSourceSilence},
        {"a stream that lost the track by its silence goes on, held by the network, past where a stop's late packets "
         "reach",
         [](Source& f, Source& s) {
             s.Talk(t, 50);
             f.Talk(s.LastAt() + 10 * kMs, 2);
             s.timing.LoseTrack(s.LastAt() + 35 * kMs,
                                false);  // 20 ms, a quarter more and 10 ms, its pace with margin.
             f.Talk(f.LastAt() + 20 * kMs, 13);
             s.Burst(s.LastAt() + 300 * kMs, 10);  // 170 ms on: the silence, its pace with margin, and 100 ms.
         },
         Choice::TakeOver, kSourceSilence},
        {"the packets that the network held of a stream that stopped, which another followed, are no return",
         [](Source& f, Source& s) {
             s.Talk(t, 35);                      // And 15 more that the network holds.
             f.Talk(s.LastAt() + 320 * kMs, 2);  // 20 ms after the last that it sent.
             s.timing.LoseTrack(f.LastAt(), false);
             f.Talk(f.LastAt() + 20 * kMs, 14);
             s.Burst(f.LastAt(), 15);  // 300 ms behind the other's first.
         },
         Choice::SetAside, kSourceSilence},
        {"a stream that lost the track by its silence goes on past the wrap of its numbers and timestamps, at 48 kHz",
         [](Source& f, Source& s) {
             s = Source(48'000, 65'483, 0xFFFF'4380);  // To 65,533 and 0xFFFF'FF00.
             s.Talk(t, 50);
             f.Talk(s.LastAt() + 10 * kMs, 2);
             s.timing.LoseTrack(s.LastAt() + 35 * kMs, false);
             s.Talk(s.LastAt() + 60 * kMs, 10);
         },
         Choice::TakeOver, kSourceSilence},
        {"a stream that lost the track, late but to one that came back, does not come back by going on",
         [](Source& f, Source& s) {
             s.Talk(t, 50);
             f.Talk(t, 50, 0);
             s.timing.LoseTrack(s.LastAt() + 40 * kMs, true);
             s.Talk(s.LastAt() + 40 * kMs, 20);
         },
         Choice::SetAside, kSourceSilence},
        {"a stream that lost the track by its silence and said goodbye does not come back by going on",
         [](Source& f, Source& s) {
             s.Talk(t, 50);
             f.Talk(s.LastAt() + 10 * kMs, 2);
             s.timing.LoseTrack(s.LastAt() + 35 * kMs, false);
             s.timing.uGoodbyeAt = s.LastAt() + 40 * kMs;
             s.Burst(s.LastAt() + 300 * kMs, 15);
         },
         Choice::SetAside, kSourceSilence},
        {"a picture after a pause of 2 s comes back",
         [](Source& f, Source& s) {
             s = Source(true);
             f = Source(true);
             s.Show(t, 3, 2000 * kMs);
             f.Show(s.LastAt() + 300 * kMs, 10, 40 * kMs);
             s.timing.uDisplacedAt = f.LastAt();
             s.Packet(s.LastAt() + 2000 * kMs, 2000 * kMs);
         },
         Choice::TakeOver, kSourceSilence},
        {"the first packet of a source beside a stream is kept",
         [](Source& f, Source& s) {
             f.Talk(t, 50);
             s.Talk(f.LastAt() + 5 * kMs, 1);
         },
         Choice::Keep, std::nullopt},
        {"a packet a second beside a stream is set aside",
         [](Source& f, Source& s) {
             f.Talk(t, 50);
             s.Packet(f.LastAt() + 5 * kMs, 0).Packet(f.LastAt() + 1005 * kMs, 1000 * kMs);
         },
         Choice::SetAside, std::nullopt},
        {"no stream beside no stream",
         [](Source& f, Source& s) {
             f.Packet(t, 0).Packet(t + 1000 * kMs, 1000 * kMs);
             s.Packet(f.LastAt() + 5 * kMs, 0).Packet(f.LastAt() + 1005 * kMs, 1000 * kMs);
         },
         Choice::Keep, kSourceSilence},
        {"a stream against a single packet",
         [](Source& f, Source& s) {
             f.Packet(t, 0);
             s.Talk(t + 5 * kMs, 2);
         },
         Choice::Keep, kReorderPatience},
        {"a stream against a source that is none",
         [](Source& f, Source& s) {
             f.Packet(t, 0).Packet(t + 1000 * kMs, 1000 * kMs);
             s.Talk(f.LastAt() + 5 * kMs, 2);
         },
         Choice::TakeOver, 0},
        {"a stream that follows audio in 20 ms packets, before that is overdue",
         [](Source& f, Source& s) {
             f.Talk(t, 50);
             s.Packet(f.LastAt() + 10 * kMs, 0).Packet(f.LastAt() + 30 * kMs, 20 * kMs);
         },
         Choice::Keep, ReorderPatience::WithMargin(20 * kMs)},
        {"a stream that follows audio in 20 ms packets, once that is overdue",
         [](Source& f, Source& s) {
             f.Talk(t, 50);
             s.Talk(f.LastAt() + 20 * kMs, 2);
         },
         Choice::TakeOver, ReorderPatience::WithMargin(20 * kMs)},
        {"a stream that begins between pictures at 1 fps",
         [](Source& f, Source& s) {
             f = Source(true);
             s = Source(true);
             f.Show(t, 3, 1000 * kMs);
             s.Show(f.LastAt() + 300 * kMs, 2, 40 * kMs);
         },
         Choice::Keep, ReorderPatience::WithMargin(1000 * kMs)},
        {"a stream that begins between pictures every 1.5 s",
         [](Source& f, Source& s) {
             f = Source(true);
             s = Source(true);
             f.Show(t, 3, 1500 * kMs);
             s.Show(f.LastAt() + 300 * kMs, 2, 40 * kMs);
         },
         Choice::Keep, ReorderPatience::WithMargin(1500 * kMs)},
        {"a stream that was already sending",
         [](Source& f, Source& s) {
             s.Talk(t, 10);
             f.Talk(t + 10 * kMs, 50);
             s.Talk(f.LastAt() + 10 * kMs, 1);
         },
         Choice::SetAside, kSourceSilence},
    };
    for (const auto& row : kRows) {
        Source followed;
        Source source;
        row.send(followed, source);
        const uint64_t uNow = std::max(followed.LastAt(), source.LastAt());
        EXPECT_EQ(ChooseFor(&followed.timing, source.timing, uNow), row.eChoice) << row.sName;
        const std::optional<uint64_t> uAt = TakeOverTime(followed.timing, source.timing);
        EXPECT_EQ(uAt ? std::optional(*uAt - followed.LastAt()) : std::nullopt, row.uTakeOverAfter) << row.sName;
    }
    Source first;
    first.Talk(0, 1);
    EXPECT_EQ(ChooseFor(nullptr, first.timing, 0), Choice::TakeOver) << "a source takes a track that follows none";
}

// Two streams of one kind fill its bound, after a packet of the other kind: the oldest of that kind give way, whatever
// their source, and the other kind's packet stays; forgetting one source leaves the other's packets as they were.
TEST(SourceChoice, KeepsEachKindWithinItsOwnBoundTheOldestOfThatKindGivingWay) {
    for (const auto& [eKind, eOther, uBound] : {std::tuple(MediaKind::Audio, MediaKind::Video, kMaxKeptAudioBytes),
                                                std::tuple(MediaKind::Video, MediaKind::Audio, kMaxKeptVideoBytes)}) {
        KeptPackets kept;
        constexpr size_t kPacketBytes = 60'000;
        const std::vector<uint8_t> packet(kPacketBytes, 7);
        const std::vector<uint8_t> other(100, 9);
        constexpr size_t kCost = kPacketBytes + kKeptPacketOverhead;
        const size_t uFit = uBound / kCost;
        kept.Keep(1, 0, other, eOther, true, 0);
        for (uint32_t i = 1; i <= uFit + 3; ++i) {
            kept.Keep(i % 2 == 0 ? 1 : 2, 0, packet, eKind, true, i);
        }
        EXPECT_EQ(kept.Cost(eKind), uFit * kCost);
        EXPECT_EQ(kept.Cost(eOther), other.size() + kKeptPacketOverhead);
        kept.Drop(2);
        EXPECT_FALSE(kept.Holds(2));
        const size_t uKeptOf1 = (uFit + 3) / 2 - 1;  // From the fourth on.
        EXPECT_EQ(kept.Cost(eKind), uKeptOf1 * kCost) << "2's are gone, and 1's are as they were";
        const std::vector<KeptPacket> taken = kept.Take(1);
        ASSERT_EQ(taken.size(), uKeptOf1 + 1);
        EXPECT_EQ(taken[0].bytes, other) << "the other kind's packet stays, and comes first, as it came";
        EXPECT_EQ(taken[1].uArrival, 4U) << "the oldest three gave way";
        for (size_t i = 1; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].uArrival, 2 * i + 2) << "in the order in which they came";
        }
        EXPECT_TRUE(kept.IsEmpty());
        EXPECT_EQ(kept.Cost(), 0U);
    }
}

// Of a source that has not come as a stream, only the newest packets that it sends in the longest wait are kept; once
// it comes as one, its packets are bounded by their kind alone. Another source's are not touched.
TEST(SourceChoice, KeepsOfASourceThatIsNoStreamOnlyItsNewestPackets) {
    KeptPackets kept;
    const std::vector<uint8_t> packet(20, 7);
    for (uint32_t i = 0; i < 10; ++i) {
        kept.Keep(1, 0, packet, MediaKind::Audio, false, i);
        kept.Keep(2, 0, packet, i % 2 == 0 ? MediaKind::Audio : MediaKind::Video, true, i);
    }
    EXPECT_EQ(kept.Cost(), (kMaxKeptOfNoStream + 10) * (packet.size() + kKeptPacketOverhead));
    std::vector<KeptPacket> taken = kept.Take(1);
    ASSERT_EQ(taken.size(), kMaxKeptOfNoStream);
    EXPECT_EQ(taken.front().uArrival, 10 - kMaxKeptOfNoStream);
    EXPECT_EQ(kept.Take(2).size(), 10U);

    for (uint32_t i = 0; i < 10; ++i) {
        kept.Keep(1, 0, packet, MediaKind::Video, i >= 2, i);
    }
    EXPECT_EQ(kept.Take(1).size(), 10U);
}

}  // namespace
}  // namespace nasp
