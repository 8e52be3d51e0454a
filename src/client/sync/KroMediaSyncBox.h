#pragma once

#include <atomic>
#include <map>
#include <vector>

#include "kro/KroMediaSync.h"
#include "platform/util/KroObject.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// Any thread may call it. m_mutex guards the lists and is held while members and the controller are called, so it
/// comes before a track's locks.
class CKroMediaSyncBox final : public CKroObjectOf<IKroMediaSyncBox> {
public:
    CKroMediaSyncBox();
    ~CKroMediaSyncBox() override;

    /// KRO_E_OUTOFMEMORY when the box has no controller and must not be used.
    KroResult Init() const { return m_monoSyncController ? KRO_S_OK : KRO_E_OUTOFMEMORY; }

    KroResult GetLabel(uint32_t* pLabel) override;
    KroResult SetLabel(uint32_t uLabel) override;
    KroResult AddTrack(IKroMediaTrack* pTrack) override;
    KroResult RemoveTrack(IKroMediaTrack* pTrack) override;
    KroResult GetStatistics(KroMediaSyncStatistics* pStat) override;
    KroResult ResetStatistics() override;

private:
    struct Member {
        RefPtr<IKroMediaSyncObject> pObject;
        uint32_t uPriority = kKroSyncPriorityCount;
    };

    KroResult Identify(const char* pOperation, IKroMediaTrack* pTrack, Member& member) const;
    /// Without an object while the box is empty.
    Member GetCurrentSyncSource() const;
    void AssignRole(const Member& newcomer, IKroMediaTrack* pTrack);
    void MakeSource(IKroMediaSyncObject& object);
    void LogTrack(const char* pWhat, IKroMediaTrack* pTrack) const;

    std::atomic<uint32_t> m_uLabel{UINT32_MAX};
    /// By priority, each in the order of adding. A list stays when it has become empty.
    std::map<uint32_t, std::vector<RefPtr<IKroMediaSyncObject>>> m_priorityLists;
    CYqMutexThreadRecursive m_mutex;
    RefPtr<IKroMediaSyncController> m_monoSyncController;
};

}  // namespace kro
