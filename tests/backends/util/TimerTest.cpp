/*
 * Checks when a timer's ticks fall, how a timer ends and what cancelling it guarantees. The
 * fixture is the sink itself: a tick runs on the thread named ticker, raises the count and then
 * calls onTick, which a test sets before it schedules. The deadline test freezes the clock and
 * moves it by hand.
 */
#include <future>

#include "backends/util/YqControl.h"
#include "platform/util/YqTimer.h"
#include "support/Results.h"
#include "support/Wait.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using yqControl::AdvanceClock;

constexpr CYqTimeValue kPeriod = CYqTimeValue::FromMs(10);

class Timers : public testing::Test, public CYqTimerWrapperIDSink {
protected:
    void OnTimer() override {
        EXPECT_EQ(yqControl::CurrentThreadName(), "ticker");
        ++iTicks;
        onTick();
    }

    std::atomic<int> iTicks{0};
    std::function<void()> onTick = [] {};
    const YqTaskThread pThread = MakeTaskThread("ticker");
    // Declared last, so it is destroyed first, while the thread and onTick still exist.
    CYqTimerWrapperID timer;
};

TEST_F(Timers, TheClockStartsLateAndMovesWhenAdvanced) {
    const yqControl::FrozenClock frozen;
    const int64_t iStart = tick_policy::now();
    EXPECT_GT(iStart, 10'000'000);
    AdvanceClock(1500us);
    EXPECT_EQ(tick_policy::now() - iStart, 1500);
}

TEST_F(Timers, TicksFallOnAbsoluteDeadlinesAndLateOnesAreMadeUp) {
    const yqControl::FrozenClock frozen;
    ASSERT_OK(SendInvokeEvent(pThread.get(), [&] { return timer.Schedule(this, kPeriod, 0); }));
    AdvanceClock(9ms);
    EXPECT_EQ(iTicks, 0);
    AdvanceClock(10ms);
    EXPECT_EQ(iTicks, 1);
    // The first tick was made up at 19 ms, yet the second is due at 20 ms, not at 29.
    AdvanceClock(1ms);
    EXPECT_EQ(iTicks, 2);
    // The clock now stands at 1,020 ms, which makes 102 deadlines of 10 ms.
    AdvanceClock(1s);
    EXPECT_EQ(iTicks, 102);
}

TEST_F(Timers, ACountedTimerFiresInRealTimeAndEnds) {
    EXPECT_EQ(timer.Schedule(this, kPeriod, 3), KRO_E_NOTREADY) << "this thread runs no timers";
    ASSERT_OK(timer.ScheduleInThread(pThread.get(), this, kPeriod, 3));
    EXPECT_TRUE(WaitFor([&] { return iTicks == 3; }));
    AdvanceClock(1s);
    EXPECT_EQ(iTicks, 3);
}

TEST_F(Timers, ATickMayCancelItsTimer) {
    onTick = [&] { timer.Cancel(); };
    ASSERT_OK(timer.ScheduleInThread(pThread.get(), this, kPeriod));
    AdvanceClock(1s);
    EXPECT_EQ(iTicks, 1);
}

TEST_F(Timers, CancelOnAnotherThreadWaitsForTheRunningTick) {
    std::promise<void> finish;
    // The future is shared because std::function needs a callable that can be copied.
    onTick = [finished = finish.get_future().share()] { finished.wait(); };
    ASSERT_OK(timer.ScheduleInThread(pThread.get(), this, kPeriod, 1));
    ASSERT_TRUE(WaitFor([&] { return iTicks == 1; }));
    auto cancelled = std::async(std::launch::async, [&] { return timer.Cancel(); });
    EXPECT_EQ(cancelled.wait_for(50ms), std::future_status::timeout);
    finish.set_value();
    EXPECT_OK(cancelled.get());
}

}  // namespace
}  // namespace kro::test
