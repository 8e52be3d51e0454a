#include "core/KroObserverManager.h"

#include <algorithm>

#include "core/KroTrace.h"

namespace kro {
namespace {

thread_local uint32_t t_uDeliveries = 0;

}  // namespace

CKroObserverManager::DropOtherEvents::DropOtherEvents(RefPtr<CKroObserverManager> pManager) {
    if (!pManager) {
        return;
    }
    const std::lock_guard lock(pManager->m_turnMutex);
    if (pManager->m_uTurns != 0 && pManager->m_deliveringThread == std::this_thread::get_id()) {
        ++pManager->m_uDropping;
        pManager->m_turnChanged.notify_all();
        m_pManager = pManager;
    }
}

CKroObserverManager::DropOtherEvents::~DropOtherEvents() {
    if (m_pManager) {
        const std::lock_guard lock(m_pManager->m_turnMutex);
        --m_pManager->m_uDropping;
    }
}

bool CKroObserverManager::IsDelivering() {
    return t_uDeliveries != 0;
}

bool CKroObserverManager::IsDeliveringElsewhere() {
    const std::lock_guard lock(m_turnMutex);
    return m_uTurns != 0 && m_deliveringThread != std::this_thread::get_id();
}

CKroObserverManager::HostCall::HostCall() {
    ++t_uDeliveries;
}

CKroObserverManager::HostCall::~HostCall() {
    --t_uDeliveries;
}

KroResult CKroObserverManager::AddGroup(ObserverKind kind) {
    const std::lock_guard lock(m_mutex);
    if (FindGroup(kind)) {
        return KRO_S_FALSE;
    }
    m_groups.push_back({kind, {}});
    return KRO_S_OK;
}

KroResult CKroObserverManager::RemoveGroup(ObserverKind kind) {
    const std::lock_guard lock(m_mutex);
    const size_t uRemoved = std::erase_if(m_groups, [&](const CKroObserverGroup& group) { return group.kind == kind; });
    return uRemoved != 0 ? KRO_S_OK : KRO_E_NOTFOUND;
}

void CKroObserverManager::RemoveAllGroups() {
    const std::lock_guard lock(m_mutex);
    m_groups.clear();
}

KroResult CKroObserverManager::addOneObserver(ObserverKind kind, void* pObserver) {
    const std::lock_guard lock(m_mutex);
    CKroObserverGroup* pGroup = FindGroup(kind);
    if (!pGroup) {
        return KRO_E_NOTFOUND;
    }
    if (std::ranges::count(pGroup->members, pObserver, &Member::pObserver) != 0) {
        return KRO_E_ALREADYEXIST;
    }
    pGroup->members.push_back({m_uNextTicket++, pObserver});
    KRO_INFO_THIS("CKroObserverManager::addMember, obs=" << pObserver);
    return KRO_S_OK;
}

KroResult CKroObserverManager::removeOneObserver(ObserverKind kind, void* pObserver) {
    const std::lock_guard lock(m_mutex);
    CKroObserverGroup* pGroup = FindGroup(kind);
    if (!pGroup) {
        return KRO_E_NOTFOUND;
    }
    if (std::erase_if(pGroup->members, [&](const Member& member) { return member.pObserver == pObserver; }) == 0) {
        return KRO_E_FAIL;
    }
    KRO_INFO_THIS("CKroObserverManager::removeMember, obs=" << pObserver);
    return KRO_S_OK;
}

KroResult CKroObserverManager::Deliver(ObserverKind kind, Visitor pVisit, void* pContext) {
    const RefPtr<CKroObserverManager> pSelf(this);  // An observer may destroy the notifier.
    if (!TakeTurn()) {
        return KRO_S_FALSE;
    }
    const KroResult result = VisitMembers(kind, pVisit, pContext);
    EndTurn();
    return result;
}

bool CKroObserverManager::TakeTurn() {
    const std::thread::id self = std::this_thread::get_id();
    const auto isFree = [&] { return m_uTurns == 0 || m_deliveringThread == self; };
    std::unique_lock lock(m_turnMutex);
    m_turnChanged.wait(lock, [&] { return isFree() || m_uDropping != 0; });
    if (!isFree()) {
        return false;
    }
    m_deliveringThread = self;
    ++m_uTurns;
    return true;
}

void CKroObserverManager::EndTurn() {
    const std::lock_guard lock(m_turnMutex);
    if (--m_uTurns == 0) {
        m_turnChanged.notify_all();
    }
}

KroResult CKroObserverManager::VisitMembers(ObserverKind kind, Visitor pVisit, void* pContext) {
    const std::lock_guard lock(m_mutex);
    if (!FindGroup(kind)) {
        return KRO_E_FAIL;
    }
    const uint64_t uEnd = m_uNextTicket;
    const Member* pMember = FindMemberFrom(kind, 0);
    while (pMember && pMember->uTicket < uEnd) {
        const uint64_t uNext = pMember->uTicket + 1;
        ++t_uDeliveries;
        pVisit(pContext, pMember->pObserver);
        --t_uDeliveries;
        pMember = FindMemberFrom(kind, uNext);
    }
    return KRO_S_OK;
}

CKroObserverManager::CKroObserverGroup* CKroObserverManager::FindGroup(ObserverKind kind) {
    const auto it = std::ranges::find(m_groups, kind, &CKroObserverGroup::kind);
    return it != m_groups.end() ? &*it : nullptr;
}

const CKroObserverManager::Member* CKroObserverManager::FindMemberFrom(ObserverKind kind, uint64_t uTicket) {
    const CKroObserverGroup* pGroup = FindGroup(kind);
    if (!pGroup) {
        return nullptr;
    }
    const auto it = std::ranges::lower_bound(pGroup->members, uTicket, {}, &Member::uTicket);
    return it != pGroup->members.end() ? &*it : nullptr;
}

}  // namespace kro
