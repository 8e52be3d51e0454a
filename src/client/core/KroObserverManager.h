#pragma once

#include <thread>
#include <vector>

#include "platform/util/KroObject.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// Identifies an observer interface.
using ObserverKind = const void*;

template <typename IObserver>
ObserverKind ObserverKindOf() {
    static char s_identity;
    return &s_identity;
}

/// The observers of one notifier, in one group per observer interface.
///
/// Any thread may call it. One recursive lock guards all groups and is held while observers are called, so a removal
/// on another thread waits for a running delivery, and an observer may call back on its own thread. Deliveries
/// queue for their turn before they take it; m_turnMutex, a leaf, guards the turn.
class CKroObserverManager final : public CKroObject<Offers<>, IKroUnknown> {
public:
    using Visitor = void (*)(void* pContext, void* pObserver);

    /// For work that an observer asks for and that waits for the notifier's other threads, which may in turn be waiting
    /// to deliver. While one lives inside a delivery of that manager, other threads drop their events; elsewhere it
    /// does nothing.
    class DropOtherEvents {
    public:
        explicit DropOtherEvents(RefPtr<CKroObserverManager> pManager);
        DropOtherEvents(const DropOtherEvents&) = delete;
        DropOtherEvents& operator=(const DropOtherEvents&) = delete;
        ~DropOtherEvents();

    private:
        RefPtr<CKroObserverManager> m_pManager;  ///< Null when it does nothing.
    };

    KroResult AddGroup(ObserverKind kind);
    KroResult RemoveGroup(ObserverKind kind);
    void RemoveAllGroups();
    KroResult addOneObserver(ObserverKind kind, void* pObserver);
    KroResult removeOneObserver(ObserverKind kind, void* pObserver);

    /// Visits the members that the group had at the start and still has when their turn comes. Allocates nothing.
    /// KRO_S_FALSE when the event was dropped.
    KroResult Deliver(ObserverKind kind, Visitor pVisit, void* pContext);

    /// Whether another thread is inside an observer of this manager's.
    bool IsDeliveringElsewhere();

    /// Whether this thread is inside an observer, of any notifier, or inside a host's renderer. Other threads may be
    /// waiting for it to leave.
    static bool IsDelivering();

    /// While one lives, IsDelivering holds on this thread: for calls into the host that are not an observer's.
    class HostCall {
    public:
        HostCall();
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;
        ~HostCall();
    };

    /// Deliver with a callable that takes an IObserver&.
    template <typename IObserver, typename F>
    KroResult Notify(F& notify) {
        const auto visit = [](void* pNotify, void* pObserver) {
            (*static_cast<F*>(pNotify))(*static_cast<IObserver*>(pObserver));
        };
        return Deliver(ObserverKindOf<IObserver>(), visit, &notify);
    }

private:
    struct Member {
        uint64_t uTicket;  ///< Grows with every registration; a delivery finds its place again by it.
        void* pObserver;
    };

    struct CKroObserverGroup {
        ObserverKind kind;
        std::vector<Member> members;
    };

    bool TakeTurn();
    void EndTurn();
    KroResult VisitMembers(ObserverKind kind, Visitor pVisit, void* pContext);
    CKroObserverGroup* FindGroup(ObserverKind kind);
    const Member* FindMemberFrom(ObserverKind kind, uint64_t uTicket);

    CYqMutexThreadRecursive m_mutex;
    std::vector<CKroObserverGroup> m_groups;
    uint64_t m_uNextTicket = 0;

    CYqMutexThread m_turnMutex;
    CYqConditionVariable m_turnChanged;
    std::thread::id m_deliveringThread;
    uint32_t m_uTurns = 0;  ///< That thread's nested deliveries.
    uint32_t m_uDropping = 0;
};

}  // namespace kro
