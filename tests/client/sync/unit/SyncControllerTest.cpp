/*
 * Checks how a sync controller compares a frame's timestamp with the common time and tells whether
 * to play, hold or drop it. A test reports a common timestamp, moves a frozen clock on, and asks
 * for decisions at offsets from kStart. Between reports the controller lets the common time run on
 * with the clock, so a decision depends on both the last report and the time passed since. The
 * counters and extremes that the decisions leave behind are read through the statistics and the
 * log.
 */
#include "backends/util/YqControl.h"
#include "platform/util/YqClock.h"
#include "support/Results.h"
#include "support/TraceRecorder.h"
#include "sync/KroMediaSyncController.h"

namespace kro::test {
namespace {

class SyncControllerTest : public ::testing::Test {
protected:
    /// So close to the wrap that the cases cross it.
    static constexpr uint32_t kStart = UINT32_MAX - 50;

    static void Pass(int64_t iMs) { yqControl::AdvanceClock(std::chrono::milliseconds(iMs)); }

    // The sum wraps modulo 2^32 by intent: kStart is 4294967245, so an offset of 100 becomes
    // timestamp 49 and must still count as 100 early.
    KroDecidedPlayMode Decide(int64_t iAfterStart) {
        KroDecidedPlayMode eMode{};
        EXPECT_OK(m_pController->DecidePlay(kStart + static_cast<uint32_t>(iAfterStart), &eMode));
        return eMode;
    }

    KroMediaSyncStatistics Statistics() {
        KroMediaSyncStatistics statistics{};
        EXPECT_OK(m_pController->GetStatistics(&statistics));
        return statistics;
    }

    // Declared before the controller, so it is built first and destroyed last.
    yqControl::FrozenClock m_clock;
    RefPtr<IKroMediaSyncController> m_pController = MakeRef<CKroMediaSyncController>();
};

TEST_F(SyncControllerTest, DecidesByTheDistanceFromTheCommonTimeAndCountsWhatIsNoticeablyOff) {
    // The rows sit on both sides of each limit: in sync up to 100 either way, buffered up to 5000
    // early, ahead beyond that, and dropped from 101 late. One decision can add two to the
    // decision count, as from 181 to 2000 late or when ahead, while 2001 late adds one again. A
    // distance of 2^31, half the 32-bit range, is taken as early and not as late.
    const struct {
        int64_t iEarly;
        KroDecidedPlayMode eMode;
        uint32_t uDecisions;
        uint32_t uUnsynced;
    } kCases[] = {
        {0, KroDecidedPlayMode_Sync, 1, 0},     {100, KroDecidedPlayMode_Sync, 1, 0},
        {-100, KroDecidedPlayMode_Sync, 1, 0},  {-101, KroDecidedPlayMode_Drop, 1, 0},
        {-180, KroDecidedPlayMode_Drop, 1, 0},  {-181, KroDecidedPlayMode_Drop, 2, 1},
        {-2000, KroDecidedPlayMode_Drop, 2, 1}, {-2001, KroDecidedPlayMode_Drop, 1, 1},
        {101, KroDecidedPlayMode_Buffer, 1, 0}, {5000, KroDecidedPlayMode_Buffer, 1, 0},
        {5001, KroDecidedPlayMode_Ahead, 2, 2}, {int64_t{1} << 31, KroDecidedPlayMode_Ahead, 2, 2},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.iEarly);
        // The reset clears the counts, so each row's numbers come from its one decision.
        m_pController->ResetCommonTimestamp();
        m_pController->SetCommonTimestamp(kStart);
        EXPECT_EQ(Decide(row.iEarly), row.eMode);
        EXPECT_EQ(Statistics().uDecisionCount, row.uDecisions);
        EXPECT_EQ(Statistics().uUnsyncedCount, row.uUnsynced);
    }
}

TEST_F(SyncControllerTest, ExtrapolatesUntilTheSourceIsFoundSilent) {
    // Before a first report there is no common time: the delay is refused, the 77 stays untouched,
    // and even a frame 5000 behind is played as in sync.
    uint32_t uDelay = 77;
    EXPECT_EQ(m_pController->GetTimestampDelay(0, &uDelay), KRO_E_NOTREADY);
    EXPECT_EQ(uDelay, 77u);
    EXPECT_EQ(Decide(-5000), KroDecidedPlayMode_Sync);

    TraceRecorder trace;
    m_pController->SetCommonTimestamp(kStart);
    // The common time has run on to kStart + 2000 without a new report, so offset 2000 is on time
    // and offset 0 is 2000 late.
    Pass(2000);
    EXPECT_EQ(Decide(2000), KroDecidedPlayMode_Sync);
    EXPECT_EQ(Decide(0), KroDecidedPlayMode_Drop);
    Pass(1);
    // At 2001 ms of silence the delay is still worked out: 1991 - 2001 = -10, read as a signed
    // number. It is the next decision that finds the source silent, and from then on the delay is
    // refused too.
    EXPECT_OK(m_pController->GetTimestampDelay(kStart + 1991, &uDelay));
    EXPECT_EQ(static_cast<int32_t>(uDelay), -10);
    EXPECT_EQ(Decide(0), KroDecidedPlayMode_NoSync);
    EXPECT_EQ(m_pController->GetTimestampDelay(0, &uDelay), KRO_E_NOTREADY);
    // The NoSync answer holds 999 ms after the silence was found and ends at 1000, when decisions
    // are Sync again as if there had never been a source.
    Pass(999);
    EXPECT_EQ(Decide(0), KroDecidedPlayMode_NoSync);
    Pass(1);
    EXPECT_EQ(Decide(0), KroDecidedPlayMode_Sync);
    EXPECT_EQ(trace.Count("Start with sync source"), 1u);
    EXPECT_EQ(trace.Count("Start without sync source"), 1u);

    // A source that comes back starts afresh.
    m_pController->SetCommonTimestamp(kStart);
    // Measured against the old report, this one would be 3001 ms late and a rollback, so zeros
    // show that the old state is gone.
    EXPECT_EQ(Statistics().uRollbackNumber, 0u);
    EXPECT_EQ(Statistics().uMaxUpdateInterval, 0u);
}

TEST_F(SyncControllerTest, RecordsIrregularReportsAndTakesThemAllTheSame) {
    TraceRecorder trace;
    m_pController->SetCommonTimestamp(kStart);
    // The clock predicts kStart + 1000 and the report says 950, a rollback of 50 that is counted
    // without a warning. The next prediction is 950 + 1001 = 1951 against a reported 1801, a
    // rollback of 150 that does warn, as does the gap of 1001 ms.
    Pass(1000);
    m_pController->SetCommonTimestamp(kStart + 950);
    EXPECT_FALSE(trace.Has(KroTraceLevel_Warning, "SetCommonTimestamp"));
    Pass(1001);
    m_pController->SetCommonTimestamp(kStart + 1801);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "after a long time"));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "happen to rollback"));

    const auto statistics = Statistics();
    EXPECT_EQ(statistics.uCommonTimestamp, kStart + 1801);
    EXPECT_EQ(statistics.uLastUpdateTick, YqNowMs32());
    EXPECT_EQ(statistics.uMaxUpdateInterval, 1001u);
    EXPECT_EQ(statistics.uRollbackNumber, 2u);
    EXPECT_EQ(statistics.uMinRollbackInterval, 50u);
    EXPECT_EQ(statistics.uMaxRollbackInterval, 150u);
}

TEST_F(SyncControllerTest, KeepsRatiosAndWorstCasesUntilTheirOwnReset) {
    EXPECT_FALSE(Statistics().bRatioValid);
    m_pController->SetCommonTimestamp(kStart);
    // These seven decisions add up to eight, because the one that is 80000 early counts twice;
    // hence the eighths below.
    for (const int64_t iEarly : {0, 0, 0, -150, 300, -70000, 80000}) {
        Decide(iEarly);
    }
    auto statistics = Statistics();
    EXPECT_TRUE(statistics.bRatioValid);
    EXPECT_EQ(statistics.fSyncRatio, 3 / 8.0f);
    EXPECT_EQ(statistics.fDropRatio, 1 / 8.0f);
    EXPECT_EQ(statistics.fNoSyncRatio, 2 / 8.0f);
    // The extremes kept per mode are capped: 70000 late is recorded as 60000 and 80000 early as
    // 60001.
    EXPECT_EQ(statistics.uMaxDropLate, 60000u);
    EXPECT_EQ(statistics.uMaxBufferEarly, 300u);
    EXPECT_EQ(statistics.uMaxAheadEarly, 60001u);

    // This reset clears the counts and the per-mode extremes but leaves uMaxLate and uMaxEarly,
    // which hold the uncapped distances. ResetStatistics does the reverse: it clears those two and
    // keeps the count of the decision made just before.
    m_pController->ResetCommonTimestamp();
    statistics = Statistics();
    EXPECT_EQ(statistics.uDecisionCount + statistics.uMaxDropLate + statistics.uMaxAheadEarly, 0u);
    EXPECT_EQ(statistics.uMaxLate, 70000u);
    EXPECT_EQ(statistics.uMaxEarly, 80000u);

    Decide(0);
    m_pController->ResetStatistics();
    statistics = Statistics();
    EXPECT_EQ(statistics.uMaxLate + statistics.uMaxEarly, 0u);
    EXPECT_EQ(statistics.uSyncCount, 1u);
}

TEST_F(SyncControllerTest, SummarisesEachTenSecondsInTheLog) {
    Decide(0);
    TraceRecorder trace;
    Pass(9999);
    m_pController->SetCommonTimestamp(kStart);
    Decide(0);
    Decide(90);  // Beyond the wrap, and still early.
    Decide(-120);
    EXPECT_FALSE(trace.Has("stat every 10s"));
    Pass(1);
    // The common time has moved on by 1 ms, so this frame is 30 late. Lateness of 120, 30 and a
    // zero averages 150 / 3 = 50, and earliness of 90 and a zero 90 / 2 = 45. Of the four
    // decisions since the report, the one at -120 is a drop, which gives 0.75.
    Decide(-29);
    EXPECT_TRUE(
        trace.Has("videoLateIntervalAvg:50, maxVideoLate:120, videoLateCount:3, videoEarlyIntervalAvg:45, "
                  "maxVideoEarly:90, videoEarlyCount:2, syncRatio:0.75"));
}

}  // namespace
}  // namespace kro::test
