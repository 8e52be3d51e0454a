#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "backends/util/YqStreamContinuity.h"

namespace {

using Verdict = CYqStreamContinuity::Verdict;

constexpr uint32_t kClockRate = 8000;

/// A packet or a BYE, at a time in milliseconds; numbers and timestamps (in milliseconds) count from the stream's
/// first packet.
struct Step {
    int iNumber = 0;
    int64_t iTimestampMs = 0;
    int64_t iAtMs = 0;
    std::optional<Verdict> expected;  ///< None for a BYE.
    /// What the stray judged before it turned out to be, when this packet tells.
    std::optional<Verdict> strayWas = std::nullopt;
};

Step Bye(int64_t iAtMs) {
    return {0, 0, iAtMs, std::nullopt};
}

TEST(StreamContinuity, TellsLatePacketsFromASenderThatBeganAfresh) {
    // After 100 packets of 20 ms, one every 20 ms, of which five have not come: the newest is number 99, of 1,980 ms,
    // which came at 1,980 ms.
    const std::set<int> missing = {84, 85, 94, 97, 98};
    const struct {
        const char* pName;
        std::vector<Step> steps;
    } rows[] = {
        {"two in a row 300 ms late", {{84, 1680, 1985, Verdict::Continues}, {85, 1700, 1986, Verdict::Continues}}},
        {"5,300 numbers behind and 300 ms late", {{99 - 5300, 1680, 1985, Verdict::Continues}}},
        {"a leap of the timestamps ahead",
         {{100, 10500, 2000, Verdict::Continues}, {101, 10520, 2020, Verdict::Continues}}},
        {"numbers behind while the clock went on: the new stream begins with the first of them",
         {{-400, 2480, 2480, Verdict::Stray}, {-399, 2500, 2500, Verdict::Continues, Verdict::BeginsAfresh}}},
        {"one behind with its timestamp far ahead, its successor come: the stream's at once",
         {{98, 9000, 1990, Verdict::Continues}, {100, 2000, 2000, Verdict::Continues}}},
        {"one behind with its timestamp far behind, its successor come: the stream's at once",
         {{98, -3000, 1990, Verdict::Continues}}},
        {"two behind with its timestamp ahead, its successor missing, and then the stream goes on: a late packet",
         {{97, 2400, 1990, Verdict::Stray},
          {100, 2000, 2000, Verdict::Continues, Verdict::Continues},
          {101, 2020, 2020, Verdict::Continues}}},
        {"a stray whose successor comes next, lacking in the stream between two it has had: both the stream's",
         {{97, 2400, 1990, Verdict::Stray}, {98, 1960, 1995, Verdict::Continues, Verdict::Continues}}},
        {"a missing number whose successor came, after 2 s of silence", {{98, -3000, 4000, Verdict::BeginsAfresh}}},
        {"a late packet between a stray and its successor",
         {{-400, 2480, 2480, Verdict::Stray},
          {97, 1940, 2485, Verdict::Continues},
          {-399, 2500, 2500, Verdict::Continues, Verdict::BeginsAfresh}}},
        {"a leap of the timestamps 3 s back, from which the clock comes back, and then numbers behind while it went on",
         {{100, -1000, 2000, Verdict::Continues},
          {101, 2100, 5100, Verdict::Continues},
          {-400, 2400, 5110, Verdict::Stray},
          {-399, 2420, 5130, Verdict::Continues, Verdict::BeginsAfresh}}},
        {"numbers behind after 3 s of silence", {{-400, -90000, 5000, Verdict::BeginsAfresh}}},
        {"a packet much too late, and then its successor",
         {{-400, -90000, 2000, Verdict::Stray}, {-399, -89980, 2020, Verdict::Continues, Verdict::BeginsAfresh}}},
        {"far ahead, and then its successor",
         {{5000, 2000, 2000, Verdict::Stray},
          {100, 2000, 2000, Verdict::Continues, Verdict::Stray},
          {6000, 2020, 2020, Verdict::Stray},
          {6001, 2040, 2040, Verdict::Continues, Verdict::BeginsAfresh}}},
        {"stragglers that a BYE overtook",
         {Bye(1990),
          {97, 1940, 2100, Verdict::Continues},
          {100, 2000, 3900, Verdict::Continues},
          {98, 1960, 4000, Verdict::BeginsAfresh}}},
        {"a new stream just behind the old numbers after a BYE, its timestamps like the old",
         {Bye(1990),
          {49, 980, 2490, Verdict::BeginsAfresh},
          {50, 1000, 2490, Verdict::Continues},
          {100, 2000, 2500, Verdict::Continues},
          {101, 2020, 2500, Verdict::Continues}}},
        {"a new stream before the old one's first number after a BYE, its timestamps from the same start",
         {Bye(1990), {-2000, 0, 2490, Verdict::BeginsAfresh}, {-1999, 20, 2510, Verdict::Continues}}},
        {"a new stream ahead of the old numbers after a BYE",
         {Bye(1990), {150, 12345678, 2490, Verdict::BeginsAfresh}, {151, 12345698, 2510, Verdict::Continues}}},
        {"the sender goes on after its BYE",
         {Bye(1990), {100, 2500, 2490, Verdict::Continues}, {94, 1880, 2500, Verdict::Continues}}},
        {"the old stream's stragglers after a new beginning",
         {Bye(1990),
          {-400, 2490, 2490, Verdict::BeginsAfresh},
          {98, 1960, 2495, Verdict::Straggler},
          {-399, 2510, 2510, Verdict::Continues},
          {97, 1940, 4600, Verdict::Continues}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pName);
        CYqStreamContinuity continuity;
        const auto judge = [&](const Step& step) {
            const uint32_t uTimestamp = 1234 + static_cast<uint32_t>(step.iTimestampMs * kClockRate / 1000);
            return continuity.Judge({static_cast<uint16_t>(65000 + step.iNumber), uTimestamp, kClockRate,
                                     static_cast<uint64_t>(7'000'000 + step.iAtMs * 1000)});
        };
        for (int i = 0; i < 100; ++i) {
            if (!missing.contains(i)) {
                ASSERT_EQ(judge({i, 20 * i, 20 * i}).eVerdict, i == 0 ? Verdict::BeginsAfresh : Verdict::Continues);
            }
        }
        std::optional<uint16_t> uStray;
        for (const Step& step : row.steps) {
            if (!step.expected) {
                continuity.OnGoodbye(static_cast<uint64_t>(7'000'000 + step.iAtMs * 1000));
                continue;
            }
            const CYqStreamContinuity::Judgement judgement = judge(step);
            EXPECT_EQ(judgement.eVerdict, *step.expected) << "packet " << step.iNumber << " at " << step.iAtMs << " ms";
            EXPECT_EQ(judgement.stray.has_value(), step.strayWas.has_value()) << "packet " << step.iNumber;
            if (judgement.stray && step.strayWas) {
                EXPECT_EQ(judgement.eStray, *step.strayWas) << "the stray before packet " << step.iNumber;
                EXPECT_EQ(judgement.stray->uSequence, uStray) << "the stray before packet " << step.iNumber;
            }
            if (judgement.eVerdict == Verdict::Stray) {
                uStray = static_cast<uint16_t>(65000 + step.iNumber);
            }
        }
    }
}

/// A packet of a picture in a stream with two packets a picture: the picture's number in display order, and 0 or 1.
using PacketOf = std::pair<int, int>;

/// A packet that comes right after another instead of in its place.
struct Move {
    PacketOf packet;
    PacketOf after;
};

TEST(StreamContinuity, PicturesNumberedOutOfTheOrderOfTheirTimestampsStayInTheirStream) {
    // In decoding order with three B-frames, I0 P4 B2 B1 B3, P8 B6 B5 B7, ...: a B picture's timestamp lies up to
    // three pictures behind the P picture's before it, and four at the first. Each picture's packets are sent at once,
    // a picture interval after the last; one that comes later than its place comes with the packet it follows.
    const struct {
        const char* pName;
        uint32_t uFps;
        bool bEachEndAfterNextStart;  ///< Each picture's last packet comes right after the next picture's first.
        std::vector<Move> moves;
        std::set<PacketOf> held;  ///< Strays, each of which the next packet shows to be of the stream.
    } rows[] = {
        // Nothing in the first group has shown yet how far the stream's order reaches, so P4's first packet waits for
        // its second.
        {"5 fps, each P picture after the B picture behind it",
         5,
         false,
         {{{4, 0}, {2, 1}},
          {{4, 1}, {4, 0}},
          {{8, 0}, {6, 1}},
          {{8, 1}, {8, 0}},
          {{12, 0}, {10, 1}},
          {{12, 1}, {12, 0}}},
         {{4, 0}}},
        {"1 fps, neighbours swapped at every picture's end", 1, true, {}, {}},
        {"1 fps, a P picture's last packet after the two behind its successor, which comes after it",
         1,
         false,
         {{{12, 1}, {9, 0}}, {{10, 0}, {12, 1}}},
         {}},
        {"1 fps, a B picture's last packet after the next picture's second, whose first comes after it",
         1,
         false,
         {{{3, 1}, {8, 1}}, {{8, 0}, {3, 1}}},
         {{3, 1}}},
    };
    std::vector<int> pictures = {0};
    for (int iGroup = 0; iGroup < 4; ++iGroup) {
        const int iP = 4 * (iGroup + 1);
        pictures.insert(pictures.end(), {iP, iP - 2, iP - 3, iP - 1});
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pName);
        const uint64_t uInterval = 1'000'000 / row.uFps;
        std::vector<PacketOf> sent;  // In the order of their numbers.
        for (const int iPicture : pictures) {
            sent.insert(sent.end(), {{iPicture, 0}, {iPicture, 1}});
        }
        std::vector<PacketOf> arrivals = sent;
        const auto move = [&](const PacketOf& packet, const PacketOf& after) {
            arrivals.erase(std::find(arrivals.begin(), arrivals.end(), packet));
            arrivals.insert(std::find(arrivals.begin(), arrivals.end(), after) + 1, packet);
        };
        for (size_t i = 0; row.bEachEndAfterNextStart && i + 1 < pictures.size(); ++i) {
            move({pictures[i], 1}, {pictures[i + 1], 0});
        }
        for (const Move& m : row.moves) {
            move(m.packet, m.after);
        }
        CYqStreamContinuity continuity;
        uint64_t uNow = 5'000'000;
        std::optional<PacketOf> stray;
        for (const PacketOf& packet : arrivals) {
            const size_t uNumber = static_cast<size_t>(std::find(sent.begin(), sent.end(), packet) - sent.begin());
            uNow = std::max(uNow, 5'000'000 + uInterval * (uNumber / 2));
            const uint32_t uTimestamp = static_cast<uint32_t>(packet.first) * (90'000 / row.uFps);
            const CYqStreamContinuity::Judgement judgement =
                continuity.Judge({static_cast<uint16_t>(65500 + uNumber), uTimestamp, 90'000, uNow});
            SCOPED_TRACE(testing::Message() << "picture " << packet.first << ", packet " << packet.second);
            const Verdict expected = uNumber == 0                ? Verdict::BeginsAfresh
                                     : row.held.contains(packet) ? Verdict::Stray
                                                                 : Verdict::Continues;
            EXPECT_EQ(judgement.eVerdict, expected);
            EXPECT_EQ(judgement.stray.has_value(), stray.has_value());
            if (judgement.stray) {
                EXPECT_EQ(judgement.eStray, Verdict::Continues);
            }
            stray = judgement.eVerdict == Verdict::Stray ? std::optional<PacketOf>(packet) : std::nullopt;
        }
        EXPECT_EQ(continuity.Streams(), 1U);
    }
}

}  // namespace
