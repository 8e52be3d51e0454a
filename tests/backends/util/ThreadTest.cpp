/*
 * Checks the order in which a task thread runs its events, and how threads stop, destroy
 * themselves, are shared by name and follow the library's init and cleanup. Where the order
 * matters, a gate event first blocks the worker, so that what is posted next piles up in the queue
 * until the test opens the gate.
 */
#include <future>

#include <gmock/gmock.h>

#include "backends/util/YqControl.h"
#include "platform/util/YqThread.h"
#include "support/Recorder.h"
#include "support/Results.h"

namespace kro::test {
namespace {

using testing::ElementsAre;

/// Keeps a thread busy until Open, so that a test can fill its queue.
class Gate {
public:
    // Returns only once the blocking event runs on the thread, so whatever is posted afterwards
    // has to queue behind it.
    explicit Gate(AYqThread* pThread) {
        std::promise<void> entered;
        std::future<void> inside = entered.get_future();
        PostInvokeEvent(pThread, [entered = std::move(entered), open = m_open.get_future()]() mutable {
            entered.set_value();
            open.wait();
        });
        inside.wait();
    }

    // May be called once only, as a promise takes its value a single time.
    void Open() { m_open.set_value(); }

private:
    std::promise<void> m_open;
};

TEST(Threads, EventsRunByPriorityThenInOrderAndASentOneOvertakesNone) {
    const YqTaskThread pThread = MakeTaskThread("worker");
    std::string order;
    Gate gate(pThread.get());
    // Posted as d, b, c, a: 0xFF runs first, the two of 0x80 keep their order, and 1 comes last.
    const std::pair<char, uint32_t> events[] = {{'d', 1}, {'b', 0x80}, {'c', 0x80}, {'a', 0xFF}};
    for (const auto& event : events) {
        PostInvokeEvent(
            pThread.get(), [&, c = event.first] { order += c; }, event.second);
    }
    // The gate has to open before the send, which waits for its event to run and would otherwise
    // never return.
    gate.Open();
    const KroResult result = SendInvokeEvent(pThread.get(), [&] {
        order += " on " + yqControl::CurrentThreadName();
        return KRO_S_FALSE;
    });
    EXPECT_EQ(result, KRO_S_FALSE);
    EXPECT_EQ(order, "abcd on worker");
}

TEST(Threads, OnItsOwnThreadAPostWaitsItsTurnAndASendRunsInline) {
    const YqTaskThread pThread = MakeTaskThread("worker");
    std::vector<std::string> order;
    SendInvokeEvent(pThread.get(), [&] {
        PostInvokeEvent(pThread.get(), [&] { order.emplace_back("posted"); });
        order.emplace_back("after post");
        // A send from the thread itself can't wait for its queue to be served by another. It first
        // runs what was posted before it, then its own function, and returns: "posted" and "sent"
        // both come before "after send".
        SendInvokeEvent(pThread.get(), [&] { order.emplace_back("sent"); });
        order.emplace_back("after send");
    });
    EXPECT_THAT(order, ElementsAre("after post", "posted", "sent", "after send"));
}

TEST(Threads, AStoppedThreadDestroysEventsWithoutRunningThem) {
    const YqTaskThread pThread = MakeTaskThread("worker");
    const auto pRuns = std::make_shared<int>(0);
    const auto count = [pRuns] { ++*pRuns; };
    Gate gate(pThread.get());
    EXPECT_OK(PostInvokeEvent(pThread.get(), count));
    // The first event is still queued behind the gate here, and later posts and sends must fail
    // although the thread is still busy.
    pThread->Stop();
    EXPECT_TRUE(KroFailed(PostInvokeEvent(pThread.get(), count)));
    EXPECT_TRUE(KroFailed(SendInvokeEvent(pThread.get(), count)));
    // Without this the join would wait for an event that never ends.
    gate.Open();
    pThread->Join();
    EXPECT_EQ(*pRuns, 0);
    // One holder is `pRuns`, the other the copy in `count`. A third would be an event that was
    // never destroyed.
    EXPECT_EQ(pRuns.use_count(), 2);
}

TEST(Threads, AThreadMayDestroyItself) {
    // Released from its owner, since the thread destroys itself and must not be destroyed a second
    // time at the end of the test.
    AYqThread* pThread = MakeTaskThread("worker").release();
    EXPECT_OK(SendInvokeEvent(pThread, [&] { pThread->Destory(); }));
    EXPECT_EQ(yqControl::RunningThreads(), 0u);
}

TEST(Threads, ASingletonThreadLivesAsLongAsItsHolders) {
    YqSingletonThread pFirst = HoldSingletonThread("shared");
    YqSingletonThread pSecond = HoldSingletonThread("shared");
    EXPECT_EQ(pFirst.get(), pSecond.get());
    // This holder is a temporary that is gone after the statement, so it doesn't count among the
    // running threads at the end.
    EXPECT_NE(HoldSingletonThread("other").get(), pFirst.get());
    pFirst.reset();
    EXPECT_OK(SendInvokeEvent(pSecond.get(), [] {}));
    pSecond.reset();
    EXPECT_EQ(yqControl::RunningThreads(), 0u);
}

TEST(Threads, ThreadZeroRunsFromEachInitToItsCleanUp) {
    for (int iRound = 0; iRound < 2; ++iRound) {
        EXPECT_EQ(GetThread(0), nullptr);
        ASSERT_OK(YqUtilInit());
        AYqThread* pThread = GetThread(0);
        Recorder<std::string> names;
        PostInvokeEvent(pThread, [&] { names.Add(yqControl::CurrentThreadName()); });
        // Waits until the event has run, so that the cleanup can't come before it.
        EXPECT_TRUE(names.WaitForCount(1));
        YqUtilCleanup();
        EXPECT_THAT(names.Items(), ElementsAre("thread-0"));
        EXPECT_TRUE(KroFailed(PostInvokeEvent(pThread, [] {})));
    }
    // After the last cleanup thread 0 is null again. Posting to it gives an error and exactly one
    // failed assertion, counted from here.
    const uint32_t uAssertions = yqControl::FailedAssertions();
    EXPECT_EQ(PostInvokeEvent(GetThread(0), [] {}), KRO_E_INVALIDARG);
    EXPECT_EQ(yqControl::FailedAssertions(), uAssertions + 1);
}

}  // namespace
}  // namespace kro::test
