#include <gtest/gtest.h>

#include "backends/util/YqControl.h"
#include "platform/util/YqClock.h"
#include "screen/KroContentTypeState.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using State = CKroContentTypeState;

constexpr eKroContentType kText = KroContentType_Text;
constexpr eKroContentType kVideo = KroContentType_Video;

uint64_t Now() {
    return static_cast<uint64_t>(YqNowMs());
}

TEST(ContentTypeState, AChangeNeedsTwoReports) {
    struct Row {
        eKroContentType eReport;
        bool bMoves;
        State::Detection eAfter;
    };
    constexpr Row kRows[] = {
        {kText, true, State::Detection_Middle},  // The first report, although it is what is in effect.
        {kText, true, State::Detection_Text},    {kText, false, State::Detection_Text},
        {kVideo, true, State::Detection_Middle}, {kText, true, State::Detection_Text},
        {kVideo, true, State::Detection_Middle}, {kVideo, true, State::Detection_Video},
        {kVideo, false, State::Detection_Video}, {kText, true, State::Detection_Middle},
        {kVideo, true, State::Detection_Video},
    };
    State state;
    for (const Row& row : kRows) {
        SCOPED_TRACE(&row - kRows);
        EXPECT_EQ(state.Report(row.eReport).has_value(), row.bMoves);
        EXPECT_EQ(state.State(), row.eAfter);
    }
    state.RestartDetection();
    EXPECT_TRUE(state.Report(kVideo));
    EXPECT_TRUE(state.IsInMiddleState());
}

TEST(ContentTypeState, SettlesTenSecondsAfterADecisionAndNeverInTheMiddleState) {
    const yqControl::FrozenClock clock;
    State state;
    EXPECT_TRUE(state.IsSettled(Now()));
    state.MarkDecision();
    EXPECT_TRUE(state.IsSettled(Now() - 1));
    yqControl::AdvanceClock(9999ms);
    EXPECT_FALSE(state.IsSettled(Now()));
    yqControl::AdvanceClock(1ms);
    EXPECT_TRUE(state.IsSettled(Now()));
    state.Report(kVideo);
    EXPECT_FALSE(state.IsSettled(Now()));
}

TEST(ContentTypeState, CommitsTheLongestDelayOfEachPeriod) {
    const yqControl::FrozenClock clock;
    State state;
    const auto commit = [&] {
        state.CommitDelay();
        const State::Delay delay = state.CommittedDelay();
        return std::vector<uint32_t>{delay.uDelayMs, delay.uType, delay.uMethod};
    };
    EXPECT_EQ(state.RecordDelay(kVideo, Now() - 300, 1), 300U);
    EXPECT_FALSE(state.RecordDelay(kText, Now() - 200, 2));
    EXPECT_EQ(state.CommittedDelay().uDelayMs, 0U);
    EXPECT_EQ(commit(), (std::vector<uint32_t>{300, kVideo, 1}));

    state.RecordDelay(kVideo, Now() - 100, 1);
    state.RecordDelay(kText, Now() - 100, 0x20003);
    EXPECT_EQ(commit(), (std::vector<uint32_t>{100, kText, 3}));
    EXPECT_EQ(commit(), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(state.RecordDelay(kText, Now() + 1, 0), UINT32_MAX);
}

}  // namespace
}  // namespace kro::test
