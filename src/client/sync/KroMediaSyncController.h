#pragma once

#include <array>

#include "kro/KroMediaSync.h"
#include "platform/util/KroObject.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// Called by the source's receive thread, by rendering threads and by the host; m_lock guards everything. It calls
/// nothing but the trace. All arithmetic on timestamps and ticks is modulo 2^32.
class CKroMediaSyncController final : public CKroObjectOf<IKroMediaSyncController> {
public:
    CKroMediaSyncController();
    ~CKroMediaSyncController() override;

    KroResult SetCommonTimestamp(uint32_t uTimestamp) override;
    KroResult ResetCommonTimestamp() override;
    KroResult DecidePlay(uint32_t uTimestamp, KroDecidedPlayMode* peMode) override;
    KroResult GetTimestampDelay(uint32_t uTimestamp, uint32_t* puDelay) override;
    KroResult GetStatistics(KroMediaSyncStatistics* pStat) override;
    KroResult ResetStatistics() override;

private:
    /// Indexed by KroDecidedPlayMode.
    using Counts = std::array<uint32_t, KroDecidedPlayMode_NoSync + 1>;

    /// What is known of the present source; ResetCommonTimestamp starts it anew.
    struct Source {
        uint32_t uCommonTimestamp = 0;
        uint32_t uLastUpdateTick = 0;
        bool bUpdateFlag = false;  ///< It has reported and has not been found silent since.
        uint32_t uMaxUpdateInterval = 0;
        uint32_t uLongUpdateIntervalNumber = 0;
        uint32_t uMaxRollbackInterval = 0;
        uint32_t uMinRollbackInterval = 0;
        uint32_t uRollbackNumber = 0;
        KroDecidedPlayMode eLastDecidedMode = KroDecidedPlayMode_Sync;
        bool bLastDecidedUpdateFlag = false;
        Counts counts{};
        Counts countsAtLastLine{};
    };

    /// The worst case of each decision.
    struct DecisionPeaks {
        uint32_t uDropLate = 0;
        uint32_t uBufferEarly = 0;
        uint32_t uAheadEarly = 0;
    };

    /// How far asked timestamps have been from the last report, whichever source made it.
    struct OffsetPeaks {
        uint32_t uPositive = 0;
        uint32_t uNegative = 0;
    };

    /// Lateness or earliness since the last statistics line.
    struct Deviation {
        uint32_t uSum = 0;
        uint32_t uCount = 0;
        uint32_t uMax = 0;

        void Add(uint32_t uMs);
        uint32_t Average() const { return uCount ? uSum / uCount : 0; }
    };

    uint32_t CommonTimeAt(uint32_t uNow) const { return m_source.uCommonTimestamp + (uNow - m_source.uLastUpdateTick); }

    void NoteLongInterval(uint32_t uTimestamp, uint32_t uElapsed);
    void NoteRollback(uint32_t uTimestamp, uint32_t uElapsed);

    KroDecidedPlayMode DecideWithoutSource(uint32_t uElapsed);
    KroDecidedPlayMode DecideWithSource(uint32_t uTimestamp, uint32_t uCurrent);
    KroDecidedPlayMode Classify(uint32_t uEarly, uint32_t uLate);
    void NoteOffset(uint32_t uTimestamp);
    void LogChange(KroDecidedPlayMode eMode, uint32_t uTimestamp, uint32_t uCurrent) const;
    void CloseWindow(uint32_t uNow);

    CYqMutexThreadRecursive m_lock;
    Source m_source;
    DecisionPeaks m_peaks;
    OffsetPeaks m_offsets;
    Deviation m_videoLate;
    Deviation m_videoEarly;
    uint32_t m_uLastStatTick = 0;
};

}  // namespace kro
