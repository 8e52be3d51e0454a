#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "backends/rtp/SourceStatistics.h"

namespace nasp {
namespace {

TEST(SourceStatistics, CountsLossDuplicatesAndReordering) {
    const struct {
        const char* sName;
        std::vector<uint16_t> sequence;
        uint32_t uLost, uDuplicates, uReordered;
        std::optional<size_t> uGoodbyeBefore;  ///< The index of the packet before which the source says BYE.
    } kCases[] = {
        {"across the wrap", {65534, 65535, 1, 2}, 1, 0, 0},
        {"late, then again", {10, 12, 11, 11, 12}, 0, 2, 1},
        {"the first is overtaken", {0, 65535, 1}, 0, 0, 1},
        {"a number is new again after the history", {5, 1030, 1029}, 1023, 0, 1},
        {"late beyond the history, yet received", {10, 3010, 11}, 2998, 0, 1},
        {"from long before the first", {20000, 20001, 20002, 1000}, 0, 0, 1},
        {"a stray", {10, 30000, 11, 13}, 1, 0, 0},
        {"the sender starts afresh", {10, 12, 30000, 30001, 30003}, 2, 0, 0},
        // One instant and one timestamp for all: by its timing, each packet after the BYE could have been sent before
        // it.
        {"a new stream ahead after a BYE", {10, 11, 1011, 1012, 1010}, 0, 0, 1, 2},
        {"a sender that goes on after its BYE", {10, 11, 40, 41}, 28, 0, 0, 2},
        {"what a BYE overtook", {10, 11, 13, 12}, 0, 0, 1, 2},
    };
    for (const auto& test : kCases) {
        SourceStatistics statistics;
        for (size_t i = 0; i < test.sequence.size(); ++i) {
            if (i == test.uGoodbyeBefore) {
                statistics.OnGoodbye(0);
            }
            statistics.OnPacket(test.sequence[i], 0, 8000, 0);
        }
        EXPECT_EQ(statistics.Lost(), test.uLost) << test.sName;
        EXPECT_EQ(statistics.Duplicates(), test.uDuplicates) << test.sName;
        EXPECT_EQ(statistics.Reordered(), test.uReordered) << test.sName;
    }
}

TEST(SourceStatistics, AStrayCountsOnceTheNextPacketTellsWhatItWas) {
    SourceStatistics statistics;
    // Packets of 20 ms, which come as they are sent, but for the timestamps and times that are given.
    const auto receive = [&](uint16_t uSequence, int64_t iTimestampMs, int64_t iAtMs) {
        return statistics.OnPacket(uSequence, static_cast<uint32_t>(iTimestampMs * 8), 8000,
                                   static_cast<uint64_t>(10'000'000 + iAtMs * 1000));
    };
    for (uint16_t uSequence = 100; uSequence < 110; ++uSequence) {
        if (uSequence != 107 && uSequence != 108) {
            receive(uSequence, (uSequence - 100) * 20, (uSequence - 100) * 20);
        }
    }
    // Two behind, before another that has not come, its timestamp half a second ahead; then the stream goes on: it
    // was a late packet.
    EXPECT_EQ(receive(107, 640, 181).eArrival, Arrival::Aside);
    Arrivals arrivals = receive(110, 200, 200);
    EXPECT_EQ(arrivals.eArrival, Arrival::InOrder);
    EXPECT_EQ(arrivals.eStray, Arrival::Reordered);
    EXPECT_EQ(receive(108, 160, 201).eArrival, Arrival::Reordered);
    EXPECT_EQ(statistics.Lost(), 0U);
    EXPECT_EQ(statistics.Reordered(), 2U);

    // A sender that begins afresh half a second later, numbers and timestamps behind: its first is confirmed.
    EXPECT_EQ(receive(50, -40'000, 700).eArrival, Arrival::Aside);
    arrivals = receive(51, -39'980, 720);
    EXPECT_EQ(arrivals.eStray, Arrival::InOrder);
    EXPECT_EQ(statistics.Lost(), 0U) << "the new stream is counted from its first packet";
    EXPECT_EQ(statistics.StreamNumber(), 2U);
}

TEST(SourceStatistics, ReportsTheLossOfEachIntervalAndTheJitter) {
    SourceStatistics statistics;
    const auto receive = [&](uint32_t uIndex) {
        // Packets of 20 ms, of which every other one is 10 ms late.
        statistics.OnPacket(static_cast<uint16_t>(65533 + uIndex), uIndex * 160, 8000,
                            uIndex * 20'000 + uIndex % 2 * 10'000);
    };
    for (const uint32_t uIndex : {0U, 1U, 3U}) {
        receive(uIndex);
    }
    ReportBlock block = statistics.TakeReport();
    EXPECT_EQ(block.uFractionLost, 64);
    EXPECT_EQ(block.uHighestSequence, 0x10000U);
    EXPECT_FALSE(statistics.HasNewsToReport());

    for (uint32_t uIndex = 4; uIndex < 200; ++uIndex) {
        receive(uIndex);
    }
    block = statistics.TakeReport();
    EXPECT_EQ(block.uFractionLost, 0);
    EXPECT_EQ(block.iCumulativeLost, 1);
    EXPECT_NEAR(block.uJitter, 80, 1);
    EXPECT_NEAR(statistics.JitterMs(), 10, 1);
}

TEST(TrafficMeter, TheBitRateIsThatOfTheLastSecond) {
    TrafficMeter meter;
    uint64_t uNow = 50'000'000;
    for (int i = 0; i < 150; ++i, uNow += 20'000) {
        meter.Add(160, uNow);
    }
    EXPECT_NEAR(meter.BitRate(uNow), 64'000, 1500);
    EXPECT_EQ(meter.BitRate(uNow + 1'000'000), 0U);
    EXPECT_EQ(meter.TotalBytes(), 24'000U);
}

}  // namespace
}  // namespace nasp
