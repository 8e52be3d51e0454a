// Keeping tracks in step. All timestamps here are milliseconds on the sender's clock, and wrap at 2^32.
#pragma once

#include <cstdint>

#include "kro/KroUnknown.h"

namespace kro {

class IKroMediaTrack;

/// What to do with a piece of media, judged against the common time.
enum KroDecidedPlayMode : uint32_t {
    KroDecidedPlayMode_Drop = 0,    ///< More than 100 ms late.
    KroDecidedPlayMode_Sync = 1,    ///< Play now. Also the answer when there has been no source for over 3 s.
    KroDecidedPlayMode_Buffer = 2,  ///< More than 100 ms early: hold it and ask again.
    KroDecidedPlayMode_Ahead = 3,   ///< More than 5 s early, so probably on another clock: play it.
    KroDecidedPlayMode_NoSync = 4,  ///< The source fell silent 2 to 3 s ago: play it.
};

/// How well a group has kept in step since its source last changed. Times are in ms.
struct KroMediaSyncStatistics {
    bool bCommonTimestampValid;   ///< The source has reported and has not been found silent since.
    uint32_t uCommonTimestamp;    ///< The source's last report.
    uint32_t uLastUpdateTick;     ///< When that came, on the library's monotonic clock.
    uint32_t uMaxUpdateInterval;  ///< The longest gap between reports; 0 while none exceeded a second.
    /// Reports that lay behind the running common time: how many, and by how little and how much.
    uint32_t uRollbackNumber;
    uint32_t uMinRollbackInterval;
    uint32_t uMaxRollbackInterval;

    /// Each decision's share of uDecisionCount; all 0, and not valid, while that is 0.
    bool bRatioValid;
    float fDropRatio;
    float fSyncRatio;
    float fBufferRatio;
    float fAheadRatio;
    float fNoSyncRatio;
    /// Media that is noticeably off counts once more, as "no sync"; a drop that is over 2 s late counts only as that.
    uint32_t uDecisionCount;
    uint32_t uUnsyncedCount;  ///< The "no sync" and "ahead" counts together.
    uint32_t uSyncCount;

    /// The worst cases since ResetStatistics.
    uint32_t uMaxDropLate;  ///< At most 60000.
    uint32_t uMaxBufferEarly;
    uint32_t uMaxAheadEarly;  ///< At most 60001.
    uint32_t uMaxLate;
    uint32_t uMaxEarly;
};
static_assert(sizeof(KroMediaSyncStatistics) == 84);

KRO_DECLARE_IID(IKroMediaSyncController, "7CE8DAA2-8D4A-47B8-8083-9DD0D2C7652A");

/// The common clock of one sync box, which hands it to its members. Works from any thread. A null out-pointer gives
/// KRO_E_INVALIDARG.
class KRO_INTERFACE IKroMediaSyncController : public IKroUnknown {
public:
    /// The source tells what it plays now. The common time runs on by itself until the next report.
    virtual KroResult SetCommonTimestamp(uint32_t uTimestamp) = 0;
    /// Forgets the common time and the counters.
    virtual KroResult ResetCommonTimestamp() = 0;
    /// Judges and counts one piece of media. A source that has been silent for over 2 s counts as lost from here on.
    virtual KroResult DecidePlay(uint32_t uTimestamp, KroDecidedPlayMode* peMode) = 0;
    /// Writes the timestamp minus the common time; read it as signed. KRO_E_NOTREADY without a common time.
    virtual KroResult GetTimestampDelay(uint32_t uTimestamp, uint32_t* puDelay) = 0;
    virtual KroResult GetStatistics(KroMediaSyncStatistics* pStat) = 0;
    /// Forgets the worst cases; the counters stay.
    virtual KroResult ResetStatistics() = 0;
};

/// Priorities run from 0, the most preferred source, to one below this.
inline constexpr uint32_t kKroSyncPriorityCount = 128;

KRO_DECLARE_IID(IKroMediaSyncObject, "F8C57403-C0B1-4D09-8091-95A0EB4071E9");

/// The side of a track that a sync box uses. The box calls it under its own lock and ignores the results.
class KRO_INTERFACE IKroMediaSyncObject : public IKroUnknown {
public:
    /// Writes the priority, which must not change while the object is in a box. Remote audio and the local screen
    /// share have 0; remote video and shared computer audio have 1.
    virtual KroResult GetSyncObjectType(uint32_t* pPriority) = 0;
    /// Whether the object is the one to call SetCommonTimestamp.
    virtual KroResult SetSyncSource(bool bSyncSource) = 0;
    /// The object keeps a reference until the controller is replaced, or taken away with null.
    virtual KroResult SetSyncController(IKroMediaSyncController* pController) = 0;
};

KRO_DECLARE_IID(IKroMediaSyncBox, "5B4DF442-82EB-4379-92C1-CF432BCDC7A3");

/// A group of tracks that play in step. The earliest added member of the most preferred priority is the source that the
/// others follow; each change of source starts the common clock anew. Works from any thread.
class KRO_INTERFACE IKroMediaSyncBox : public IKroUnknown {
public:
    /// The host's number for the box, 0xFFFFFFFF at first. It has no effect.
    virtual KroResult GetLabel(uint32_t* pLabel) = 0;
    virtual KroResult SetLabel(uint32_t uLabel) = 0;

    /// The box holds a reference on a member until it is removed or the box is destroyed. Both answer
    /// KRO_E_INVALIDPOINTER for null, KRO_E_INVALIDARG for a track without a usable IKroMediaSyncObject, and KRO_E_FAIL
    /// for one that is, or is not, a member.
    virtual KroResult AddTrack(IKroMediaTrack* pTrack) = 0;
    virtual KroResult RemoveTrack(IKroMediaTrack* pTrack) = 0;

    /// Those of IKroMediaSyncController.
    virtual KroResult GetStatistics(KroMediaSyncStatistics* pStat) = 0;
    virtual KroResult ResetStatistics() = 0;
};

}  // namespace kro
