/*
 * Groups tracks that are to play in step and picks the one whose clock the others follow. The
 * source is not stored: it is the oldest member of the lowest-numbered priority list that has
 * members. Adding and removing first identify the track, then change the lists and roles under
 * m_mutex. All members share one controller, whose clock starts anew whenever the source role is
 * handed out.
 */
#include "sync/KroMediaSyncBox.h"

#include <algorithm>

#include "core/KroOutValue.h"
#include "core/KroTrace.h"
#include "kro/KroMediaTrack.h"
#include "sync/KroMediaSyncController.h"

namespace kro {
namespace {

// With CKroSyncMembership behind the object, reports stop at the first call, because AsSource
// needs both a controller and the role.
void Dismiss(IKroMediaSyncObject& object) {
    object.SetSyncController(nullptr);
    object.SetSyncSource(false);
}

}  // namespace

CKroMediaSyncBox::CKroMediaSyncBox() {
    KRO_DETAIL_THIS("CKroMediaSyncBox::CKroMediaSyncBox begin");
    m_monoSyncController = MakeRef<CKroMediaSyncController>();
    KRO_INFO_THIS("CKroMediaSyncBox::CKroMediaSyncBox end m_monoSyncController" << m_monoSyncController);
}

// Members are reference-counted and may outlive the box, so they are told to let go of the
// controller. No lock is taken: no other call may still be running.
CKroMediaSyncBox::~CKroMediaSyncBox() {
    KRO_DETAIL_THIS("CKroMediaSyncBox::~CKroMediaSyncBox begin");
    for (auto& [uPriority, members] : m_priorityLists) {
        for (RefPtr<IKroMediaSyncObject>& pObject : members) {
            Dismiss(*pObject);
            pObject.Reset();
        }
    }
    KRO_INFO_THIS("CKroMediaSyncBox::~CKroMediaSyncBox end");
}

KroResult CKroMediaSyncBox::GetLabel(uint32_t* pLabel) {
    return WriteOut(pLabel, m_uLabel.load());
}

KroResult CKroMediaSyncBox::SetLabel(uint32_t uLabel) {
    m_uLabel = uLabel;
    KRO_INFO_THIS("CKroMediaSyncBox::SetLabel uLabel = " << uLabel);
    return KRO_S_OK;
}

// Needs no m_mutex, since the controller pointer is set once in the constructor and the controller
// has its own lock.
KroResult CKroMediaSyncBox::GetStatistics(KroMediaSyncStatistics* pStat) {
    return m_monoSyncController->GetStatistics(pStat);
}

KroResult CKroMediaSyncBox::ResetStatistics() {
    return m_monoSyncController->ResetStatistics();
}

KroResult CKroMediaSyncBox::AddTrack(IKroMediaTrack* pTrack) {
    Member member;
    if (const KroResult result = Identify("CKroMediaSyncBox::AddTrack", pTrack, member); result != KRO_S_OK) {
        return result;
    }
    const std::lock_guard lock(m_mutex);
    auto& members = m_priorityLists[member.uPriority];
    if (std::find(members.begin(), members.end(), member.pObject) != members.end()) {
        KRO_WARNING_THIS("CKroMediaSyncBox::AddTrack, already exist, handle = " << pTrack);
        return KRO_E_FAIL;
    }
    // Must come before push_back. In an empty box the newcomer would otherwise be found as the
    // present source, compare equal to itself and be told that it is not the source.
    AssignRole(member, pTrack);
    member.pObject->SetSyncController(m_monoSyncController.Get());
    members.push_back(member.pObject);
    LogTrack("AddTrack, add a track", pTrack);
    return KRO_S_OK;
}

KroResult CKroMediaSyncBox::RemoveTrack(IKroMediaTrack* pTrack) {
    Member member;
    if (const KroResult result = Identify("CKroMediaSyncBox::RemoveTrack", pTrack, member); result != KRO_S_OK) {
        return result;
    }
    const std::lock_guard lock(m_mutex);
    const auto list = m_priorityLists.find(member.uPriority);
    if (list == m_priorityLists.end()) {
        KRO_ERROR_THIS("CKroMediaSyncBox::RemoveTrack, invalid priority: " << member.uPriority
                                                                           << ", handle = " << pTrack);
        return KRO_E_FAIL;
    }
    // Has to be asked before the erase, because the answer is derived from the lists.
    const bool bWasSource = GetCurrentSyncSource().pObject == member.pObject;
    if (std::erase(list->second, member.pObject) == 0) {
        KRO_ERROR_THIS("CKroMediaSyncBox::RemoveTrack, sync object NOT exist, handle = " << pTrack);
        return KRO_E_FAIL;
    }
    // The old source gives up its role before the heir gets it, so the two do not report to one
    // clock. `member` still holds a reference after the erase.
    Dismiss(*member.pObject);
    LogTrack("RemoveTrack, remove a track", pTrack);
    if (const Member heir = GetCurrentSyncSource(); bWasSource && heir.pObject) {
        MakeSource(*heir.pObject);
        KRO_INFO_THIS("CKroMediaSyncBox::RemoveTrack, set track to source, handle = " << heir.pObject);
    }
    return KRO_S_OK;
}

KroResult CKroMediaSyncBox::Identify(const char* pOperation, IKroMediaTrack* pTrack, Member& member) const {
    if (!pTrack) {
        KRO_ERROR_THIS(pOperation << ", invalid track handle");
        return KRO_E_INVALIDPOINTER;
    }
    member.pObject = Query<IKroMediaSyncObject>(pTrack);
    if (!member.pObject) {
        KRO_ERROR_THIS(pOperation << ", query Sync interface fail, handle = " << pTrack);
        return KRO_E_INVALIDARG;
    }
    // The result is not looked at: uPriority starts as kKroSyncPriorityCount, so an object that
    // writes nothing is turned away by the check below.
    member.pObject->GetSyncObjectType(&member.uPriority);
    if (member.uPriority >= kKroSyncPriorityCount) {
        KRO_ERROR_THIS(pOperation << ", impossible priority: " << static_cast<int32_t>(member.uPriority)
                                  << ", handle = " << pTrack);
        return KRO_E_INVALIDARG;
    }
    return KRO_S_OK;
}

// The map iterates in ascending order, so the lowest number wins. With an empty list 0 and B, C in
// list 1, the answer is B. The caller holds m_mutex.
CKroMediaSyncBox::Member CKroMediaSyncBox::GetCurrentSyncSource() const {
    for (const auto& [uPriority, members] : m_priorityLists) {
        if (!members.empty()) {
            return {members.front(), uPriority};
        }
    }
    return {};
}

// A tie leaves the role where it is: against a source of priority 1, a newcomer of priority 1
// becomes a follower and one of priority 0 takes over.
void CKroMediaSyncBox::AssignRole(const Member& newcomer, IKroMediaTrack* pTrack) {
    const Member source = GetCurrentSyncSource();
    if (!source.pObject) {
        MakeSource(*newcomer.pObject);
        KRO_INFO_THIS("CKroMediaSyncBox::AddTrack, set first track to source, handle = " << pTrack);
    } else if (newcomer.uPriority >= source.uPriority) {
        newcomer.pObject->SetSyncSource(false);
        KRO_INFO_THIS("CKroMediaSyncBox::AddTrack, set track to non-source, handle = " << pTrack);
    } else {
        // The old source is demoted before MakeSource resets the clock; a later report from it
        // would set the new clock to the old time.
        source.pObject->SetSyncSource(false);
        MakeSource(*newcomer.pObject);
        KRO_INFO_THIS("CKroMediaSyncBox::AddTrack, switch source from " << source.pObject << " to "
                                                                        << newcomer.pObject);
    }
}

// A report that slips in between the two steps is wiped by the reset, and the next one starts the
// clock.
void CKroMediaSyncBox::MakeSource(IKroMediaSyncObject& object) {
    object.SetSyncSource(true);
    m_monoSyncController->ResetCommonTimestamp();
}

void CKroMediaSyncBox::LogTrack(const char* pWhat, IKroMediaTrack* pTrack) const {
    KroTrackType eType{};
    KroTrackRole eRole{};
    uint32_t uLabel = 0;
    pTrack->GetTrackType(&eType);
    pTrack->GetTrackRole(&eRole);
    pTrack->GetTrackLabel(&uLabel);
    KRO_INFO_THIS("CKroMediaSyncBox::" << pWhat << ", type = " << eType << ", role = " << eRole
                                       << ", lable = " << uLabel << ", handle = " << pTrack);
}

}  // namespace kro
