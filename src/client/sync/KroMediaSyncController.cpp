/*
 * Runs a common clock from the source's reports and tells a track that asks whether its media
 * should play, wait or be dropped. SetCommonTimestamp stores a timestamp with the local tick of
 * its arrival; DecidePlay adds the time passed since then and sorts the asked timestamp by its
 * distance from the result. Each decision also feeds counts, peaks and a periodic log line. Counts
 * and update records belong to the source and go with ResetCommonTimestamp, while ResetStatistics
 * clears only the peaks.
 */
#include "sync/KroMediaSyncController.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "core/KroOutValue.h"
#include "core/KroTrace.h"
#include "platform/util/YqClock.h"

namespace kro {
namespace {

// All in ms.
constexpr uint32_t kEarlyThreshold = 100;
constexpr uint32_t kLaterThreshold = 100;
// Separates Buffer from Ahead: media earlier than this is not waited for.
constexpr uint32_t kAbnormalThreshold = 5000;
constexpr uint32_t kLongUpdateInterval = 1000;
// Smaller rollbacks are still counted, only not logged.
constexpr uint32_t kQuietRollback = 100;
// A source silent for longer than this loses bUpdateFlag at the next DecidePlay. From there up to
// kSourceForgottenAfter the answer is NoSync, and beyond that Sync, so media plays without a
// clock.
constexpr uint32_t kSourceLostAfter = 2000;
constexpr uint32_t kSourceForgottenAfter = 3000;
// Later drops are left out of the counts, and so out of the ratios, but still reach the peaks.
constexpr uint32_t kMaxCountedDropLate = 2000;
// This and the next ceiling limit what a wildly wrong timestamp can leave in the peaks.
constexpr uint32_t kDropLateCeiling = 60000;
constexpr uint32_t kAheadEarlyCeiling = 60001;
constexpr uint32_t kStatisticsPeriod = 10000;
/// Between these offsets of sound from picture, a viewer takes the two to be in step.
constexpr int32_t kMinUnnoticedOffset = -370;
constexpr int32_t kMaxUnnoticedOffset = 180;

void Raise(uint32_t& uPeak, uint32_t uValue) {
    uPeak = std::max(uPeak, uValue);
}

uint32_t Total(std::span<const uint32_t> counts) {
    return std::accumulate(counts.begin(), counts.end(), uint32_t{0});
}

// `counts` must be indexed by mode. Without any decision the ratio is 0 instead of a division by
// zero.
float Ratio(std::span<const uint32_t> counts, KroDecidedPlayMode eMode) {
    const uint32_t uTotal = Total(counts);
    return uTotal ? static_cast<float>(static_cast<double>(counts[eMode]) / uTotal) : 0.0f;
}

/// The part of a decision's log line that exists only while there is a source.
struct CommonTimeTag {
    bool bKnown;
    uint32_t uTimestamp;
    uint32_t uCurrent;
};

// Both differences are printed and the smaller one is the real one: for a timestamp of 1000 at
// common time 1040, uLaterTime is 40 and uEarlyTime wraps to 4294967256.
CYqTextFormator& operator<<(CYqTextFormator& line, CommonTimeTag tag) {
    return tag.bKnown ? line << ", uCurrentCommonTime = " << tag.uCurrent
                             << ", uEarlyTime = " << tag.uTimestamp - tag.uCurrent
                             << ", uLaterTime = " << tag.uCurrent - tag.uTimestamp
                      : line;
}

}  // namespace

void CKroMediaSyncController::Deviation::Add(uint32_t uMs) {
    uSum += uMs;
    ++uCount;
    Raise(uMax, uMs);
}

CKroMediaSyncController::CKroMediaSyncController() {
    KRO_DETAIL_THIS("CKroMediaSyncController::CKroMediaSyncController, begin");
    KRO_INFO_THIS("CKroMediaSyncController::CKroMediaSyncController, end, m_uEarlyThreshold = "
                  << kEarlyThreshold << ", m_uLaterThreshold = " << kLaterThreshold
                  << ", m_uAbnormalThreshold = " << kAbnormalThreshold);
}

CKroMediaSyncController::~CKroMediaSyncController() {
    KRO_DETAIL_THIS("CKroMediaSyncController::~CKroMediaSyncController, begin");
    KRO_INFO_THIS("CKroMediaSyncController::~CKroMediaSyncController, end");
}

KroResult CKroMediaSyncController::SetCommonTimestamp(uint32_t uTimestamp) {
    const std::lock_guard lock(m_lock);
    const uint32_t uNow = YqNowMs32();
    // The first report after a reset or a detected silence has nothing to be compared with, so it
    // counts neither as a long interval nor as a rollback.
    if (m_source.bUpdateFlag) {
        // Unsigned subtraction survives the wrap of the tick: from 4294967290 to 10 it gives 16.
        const uint32_t uElapsed = uNow - m_source.uLastUpdateTick;
        NoteLongInterval(uTimestamp, uElapsed);
        NoteRollback(uTimestamp, uElapsed);
    } else {
        KRO_INFO_THIS(
            "CKroMediaSyncController::SetCommonTimestamp, Update common timestamp first, uTimestamp = " << uTimestamp);
    }
    // Stored only now, because both notes above compare the new report with the previous one.
    m_source.uCommonTimestamp = uTimestamp;
    m_source.uLastUpdateTick = uNow;
    m_source.bUpdateFlag = true;
    return KRO_S_OK;
}

void CKroMediaSyncController::NoteLongInterval(uint32_t uTimestamp, uint32_t uElapsed) {
    if (uElapsed <= kLongUpdateInterval) {
        return;
    }
    Raise(m_source.uMaxUpdateInterval, uElapsed);
    ++m_source.uLongUpdateIntervalNumber;
    KRO_WARNING_THIS(
        "CKroMediaSyncController::SetCommonTimestamp, Update common timestamp after a long time, uTimestamp = "
        << uTimestamp << ", uUpdateInterval = " << uElapsed << ", m_uMaxUpdateInterval = "
        << m_source.uMaxUpdateInterval << ", m_uLongUpdateIntervalNumber = " << m_source.uLongUpdateIntervalNumber);
}

// Measures against the clock as it has run on, not against the last report. After 5000 and 40 ms
// the clock stands at 5040, so a report of 5030 is a rollback by 10 although it is above 5000.
void CKroMediaSyncController::NoteRollback(uint32_t uTimestamp, uint32_t uElapsed) {
    const uint32_t uCurrent = m_source.uCommonTimestamp + uElapsed;
    const uint32_t uReversed = uCurrent - uTimestamp;
    // Of the two wrapped differences the smaller gives the direction. A report of 5045 against
    // 5040 makes uReversed 4294967291 and the other 5, so it is no rollback; equality is none
    // either.
    if (uReversed >= uTimestamp - uCurrent) {
        return;
    }
    Raise(m_source.uMaxRollbackInterval, uReversed);
    // 0 can stand for "none yet", because a rollback of 0 has already returned above.
    if (m_source.uMinRollbackInterval == 0 || uReversed < m_source.uMinRollbackInterval) {
        m_source.uMinRollbackInterval = uReversed;
    }
    ++m_source.uRollbackNumber;
    if (uReversed > kQuietRollback) {
        KRO_WARNING_THIS(
            "CKroMediaSyncController::SetCommonTimestamp, Common timestamp happen to rollback, uTimestamp = "
            << uTimestamp << ", uCurrentCommonTime = " << uCurrent << ", uTimeReversedInterval = " << uReversed
            << ", m_uMaxRollbackInterval = " << m_source.uMaxRollbackInterval << ", m_uMinRollbackInterval = "
            << m_source.uMinRollbackInterval << ", m_uCommonTimestampRollbackNumber = " << m_source.uRollbackNumber
            << ", m_uCommonTimestamp = " << m_source.uCommonTimestamp << ", uUpdateInterval = " << uElapsed);
    }
}

KroResult CKroMediaSyncController::ResetCommonTimestamp() {
    KRO_DETAIL_THIS("CKroMediaSyncController::ResetCommonTimestamp, begin");
    const std::lock_guard lock(m_lock);
    // Also clears the last decided mode and both count arrays. The offset peaks and the deviations
    // of the current log window live outside m_source and stay.
    m_source = {};
    m_peaks = {};
    KRO_INFO_THIS("CKroMediaSyncController::ResetCommonTimestamp, end");
    return KRO_S_OK;
}

KroResult CKroMediaSyncController::DecidePlay(uint32_t uTimestamp, KroDecidedPlayMode* peMode) {
    if (!peMode) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_lock);
    const uint32_t uNow = YqNowMs32();
    // Before the first report uLastUpdateTick is 0, so this is the raw tick, and the answer is
    // Sync once that exceeds kSourceForgottenAfter.
    const uint32_t uElapsed = uNow - m_source.uLastUpdateTick;
    const uint32_t uCurrent = CommonTimeAt(uNow);
    // Silence is detected only here, and it must happen before the mode is chosen. The flag comes
    // back with the next report.
    if (uElapsed > kSourceLostAfter) {
        m_source.bUpdateFlag = false;
    }
    *peMode = m_source.bUpdateFlag ? DecideWithSource(uTimestamp, uCurrent) : DecideWithoutSource(uElapsed);

    // Must run before the two lines below, which overwrite the state it compares with.
    LogChange(*peMode, uTimestamp, uCurrent);
    m_source.eLastDecidedMode = *peMode;
    m_source.bLastDecidedUpdateFlag = m_source.bUpdateFlag;
    // There is no timer: a window closes with the first decision after the period is over, so it
    // can be longer than 10 s.
    if (uNow - m_uLastStatTick >= kStatisticsPeriod) {
        CloseWindow(uNow);
    }
    return KRO_S_OK;
}

KroDecidedPlayMode CKroMediaSyncController::DecideWithoutSource(uint32_t uElapsed) {
    // Without a clock the media counts as exactly on time on both sides, which keeps the sample
    // counts going and pulls the averages down.
    m_videoEarly.Add(0);
    m_videoLate.Add(0);
    const auto eMode = uElapsed <= kSourceForgottenAfter ? KroDecidedPlayMode_NoSync : KroDecidedPlayMode_Sync;
    ++m_source.counts[eMode];
    return eMode;
}

KroDecidedPlayMode CKroMediaSyncController::DecideWithSource(uint32_t uTimestamp, uint32_t uCurrent) {
    // One of the two wraps to a huge number unless both are 0. For a timestamp of 1100 at common
    // time 1000, uEarly is 100 and uLate 4294967196, so comparing them tells the side.
    const uint32_t uEarly = uTimestamp - uCurrent;
    const uint32_t uLate = uCurrent - uTimestamp;
    // Media that is exactly on time counts on both sides.
    if (uEarly <= uLate) {
        m_videoEarly.Add(uEarly);
    }
    if (uLate <= uEarly) {
        m_videoLate.Add(uLate);
    }
    const KroDecidedPlayMode eMode = Classify(uEarly, uLate);
    if (eMode != KroDecidedPlayMode_Drop || uLate <= kMaxCountedDropLate) {
        ++m_source.counts[eMode];
    }
    // Sync, Drop and Ahead enter the offset peaks; media told to wait does not.
    if (eMode != KroDecidedPlayMode_Buffer) {
        NoteOffset(uTimestamp);
    }
    return eMode;
}

// Up to 100 ms either way is Sync. Beyond that, 101 ms late is Drop, 3000 ms early is Buffer and
// 5001 ms early is Ahead. Each result but Sync raises its own peak.
KroDecidedPlayMode CKroMediaSyncController::Classify(uint32_t uEarly, uint32_t uLate) {
    if (uEarly <= kEarlyThreshold || uLate <= kLaterThreshold) {
        return KroDecidedPlayMode_Sync;
    }
    if (uLate < uEarly) {
        Raise(m_peaks.uDropLate, std::min(uLate, kDropLateCeiling));
        return KroDecidedPlayMode_Drop;
    }
    if (uEarly <= kAbnormalThreshold) {
        Raise(m_peaks.uBufferEarly, uEarly);
        return KroDecidedPlayMode_Buffer;
    }
    Raise(m_peaks.uAheadEarly, std::min(uEarly, kAheadEarlyCeiling));
    return KroDecidedPlayMode_Ahead;
}

// Compares with the last report itself, without the time passed since. With a report of 10000 made
// 400 ms ago, a timestamp of 10400 is decided as Sync, yet its offset of -400 is below -370 and
// adds to the NoSync count as well.
void CKroMediaSyncController::NoteOffset(uint32_t uTimestamp) {
    const uint32_t uOffset = m_source.uCommonTimestamp - uTimestamp;
    const auto iOffset = static_cast<int32_t>(uOffset);
    if (iOffset < kMinUnnoticedOffset || iOffset > kMaxUnnoticedOffset) {
        ++m_source.counts[KroDecidedPlayMode_NoSync];
    }
    if (iOffset >= 0) {
        Raise(m_offsets.uPositive, uOffset);
    } else {
        // Negating the unsigned value gives the distance: 4294967286, which is -10 when signed,
        // becomes 10.
        Raise(m_offsets.uNegative, 0 - uOffset);
    }
}

// Writes at most one line, and gaining or losing the source comes before a mere change of mode.
// The flag in m_source must already be up to date.
void CKroMediaSyncController::LogChange(KroDecidedPlayMode eMode, uint32_t uTimestamp, uint32_t uCurrent) const {
    const auto log = [&](uint32_t uLevel, const char* pWhat) {
        const CommonTimeTag commonTime{m_source.bUpdateFlag, uTimestamp, uCurrent};
        KRO_TRACE(uLevel, "CKroMediaSyncController::DecidePlay, "
                              << pWhat << ", eMode = " << eMode << ", uTimestamp = " << uTimestamp << commonTime
                              << ", m_eLastDecidedMode = " << m_source.eLastDecidedMode
                              << ", m_bUpdateFlag = " << m_source.bUpdateFlag
                              << ", m_bLastDecidedUpdateFlag = " << m_source.bLastDecidedUpdateFlag << ThisTag{this});
    };
    if (m_source.bUpdateFlag && !m_source.bLastDecidedUpdateFlag) {
        log(KroTraceLevel_Info, "Start with sync source");
    } else if (!m_source.bUpdateFlag && m_source.bLastDecidedUpdateFlag) {
        log(KroTraceLevel_Warning, "Start without sync source");
    } else if (eMode != m_source.eLastDecidedMode) {
        log(KroTraceLevel_Detail, "Decided play mode changed");
    }
}

// The counts run on for GetStatistics, so the window is their difference from the last snapshot:
// 50 then and 80 now make 30. A reset clears both arrays together, which keeps the difference from
// wrapping.
void CKroMediaSyncController::CloseWindow(uint32_t uNow) {
    Counts window;
    std::transform(m_source.counts.begin(), m_source.counts.end(), m_source.countsAtLastLine.begin(), window.begin(),
                   std::minus<>());
    KRO_INFO_THIS("CKroMediaSyncController::DecidePlay() stat every 10s"
                  << ", videoLateIntervalAvg:" << m_videoLate.Average() << ", maxVideoLate:" << m_videoLate.uMax
                  << ", videoLateCount:" << m_videoLate.uCount << ", videoEarlyIntervalAvg:" << m_videoEarly.Average()
                  << ", maxVideoEarly:" << m_videoEarly.uMax << ", videoEarlyCount:" << m_videoEarly.uCount
                  << ", syncRatio:" << Ratio(window, KroDecidedPlayMode_Sync)
                  << ", dropRatio:" << Ratio(window, KroDecidedPlayMode_Drop)
                  << ", bufferRatio:" << Ratio(window, KroDecidedPlayMode_Buffer)
                  << ", aheadRatio:" << Ratio(window, KroDecidedPlayMode_Ahead)
                  << ", noSyncRatio:" << Ratio(window, KroDecidedPlayMode_NoSync));
    m_source.countsAtLastLine = m_source.counts;
    m_videoLate = {};
    m_videoEarly = {};
    m_uLastStatTick = uNow;
}

// Media behind the clock gives a wrapped value: 20 ms late is 4294967276. The age of the last
// report is not checked here, so until DecidePlay notices a silence the clock simply runs on.
KroResult CKroMediaSyncController::GetTimestampDelay(uint32_t uTimestamp, uint32_t* puDelay) {
    const std::lock_guard lock(m_lock);
    return m_source.bUpdateFlag ? WriteOut(puDelay, uTimestamp - CommonTimeAt(YqNowMs32())) : KRO_E_NOTREADY;
}

KroResult CKroMediaSyncController::GetStatistics(KroMediaSyncStatistics* pStat) {
    const std::lock_guard lock(m_lock);
    const Counts& counts = m_source.counts;
    // Ratios cover everything since the source was set, not the log window. uMaxLate and uMaxEarly
    // join the decision peaks with the offset peaks, so they can include distances met under an
    // earlier source.
    const KroMediaSyncStatistics statistics{
        .bCommonTimestampValid = m_source.bUpdateFlag,
        .uCommonTimestamp = m_source.uCommonTimestamp,
        .uLastUpdateTick = m_source.uLastUpdateTick,
        .uMaxUpdateInterval = m_source.uMaxUpdateInterval,
        .uRollbackNumber = m_source.uRollbackNumber,
        .uMinRollbackInterval = m_source.uMinRollbackInterval,
        .uMaxRollbackInterval = m_source.uMaxRollbackInterval,
        .bRatioValid = Total(counts) != 0,
        .fDropRatio = Ratio(counts, KroDecidedPlayMode_Drop),
        .fSyncRatio = Ratio(counts, KroDecidedPlayMode_Sync),
        .fBufferRatio = Ratio(counts, KroDecidedPlayMode_Buffer),
        .fAheadRatio = Ratio(counts, KroDecidedPlayMode_Ahead),
        .fNoSyncRatio = Ratio(counts, KroDecidedPlayMode_NoSync),
        .uDecisionCount = Total(counts),
        .uUnsyncedCount = counts[KroDecidedPlayMode_NoSync] + counts[KroDecidedPlayMode_Ahead],
        .uSyncCount = counts[KroDecidedPlayMode_Sync],
        .uMaxDropLate = m_peaks.uDropLate,
        .uMaxBufferEarly = m_peaks.uBufferEarly,
        .uMaxAheadEarly = m_peaks.uAheadEarly,
        .uMaxLate = std::max(m_peaks.uDropLate, m_offsets.uPositive),
        .uMaxEarly = std::max({m_peaks.uBufferEarly, m_peaks.uAheadEarly, m_offsets.uNegative}),
    };
    return WriteOut(pStat, statistics);
}

// Leaves the clock, the counts and the rollback records alone, so decisions go on undisturbed.
KroResult CKroMediaSyncController::ResetStatistics() {
    const std::lock_guard lock(m_lock);
    m_peaks = {};
    m_offsets = {};
    return KRO_S_OK;
}

}  // namespace kro
