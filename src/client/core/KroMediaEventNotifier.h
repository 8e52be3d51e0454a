#pragma once

#include <utility>

#include "core/KroObserverManager.h"

namespace kro {

/// The observers of a notifier. A helper class that raises events for its owner takes a reference to this part.
class CKroObservable {
public:
    /// Calls notify(IObserver&) for each observer, on this thread. KRO_E_FAIL without a group for IObserver.
    template <typename IObserver, typename F>
    KroResult NotifyObservers(F notify) {
        return m_pObserverManager ? m_pObserverManager->Notify<IObserver>(notify) : KRO_E_INVALIDPOINTER;
    }

protected:
    CKroObservable();
    ~CKroObservable();

    template <typename IObserver>
    KroResult AddObserverGroup() {
        return m_pObserverManager ? m_pObserverManager->AddGroup(ObserverKindOf<IObserver>()) : KRO_E_INVALIDPOINTER;
    }

    template <typename IObserver>
    KroResult RemoveObserverGroup() {
        return m_pObserverManager ? m_pObserverManager->RemoveGroup(ObserverKindOf<IObserver>()) : KRO_E_INVALIDPOINTER;
    }

    /// The body of an interface's AddObserver.
    template <typename IObserver>
    KroResult RegisterObserver(IObserver* pObserver) {
        return Register(ObserverKindOf<IObserver>(), pObserver);
    }

    /// The body of an interface's RemoveObserver.
    template <typename IObserver>
    KroResult UnregisterObserver(IObserver* pObserver) {
        return Unregister(ObserverKindOf<IObserver>(), pObserver);
    }

    /// Null only when there was no memory for it.
    const RefPtr<CKroObserverManager> m_pObserverManager;

private:
    KroResult Register(ObserverKind kind, void* pObserver);
    KroResult Unregister(ObserverKind kind, void* pObserver);
};

namespace detail {

template <typename Base, typename IObserver>
class ObserverSlots : public Base {
public:
    template <typename... Args>
    explicit ObserverSlots(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->template AddObserverGroup<IObserver>();
    }

    using Base::AddObserver;
    using Base::RemoveObserver;
    KroResult AddObserver(IObserver* pObserver) override { return this->RegisterObserver(pObserver); }
    KroResult RemoveObserver(IObserver* pObserver) override { return this->UnregisterObserver(pObserver); }
};

template <typename Base, typename... IObservers>
struct ObserverChain {
    using Type = Base;
};

template <typename Base, typename First, typename... Rest>
struct ObserverChain<Base, First, Rest...> : ObserverChain<ObserverSlots<Base, First>, Rest...> {};

template <typename Interface>
class NotifierRoot : public Interface, public CKroObservable {};

}  // namespace detail

/// Base, which is a notifier already, with a group and the AddObserver and RemoveObserver methods for each of
/// IObservers. Constructor arguments go on to Base.
template <typename Base, typename... IObservers>
using WithObservers = typename detail::ObserverChain<Base, IObservers...>::Type;

/// Interface with its observers:
///
///     class CKroFoo : public CKroObject<Offers<IKroFoo>, CKroMediaEventNotifier<IKroFoo, IKroFooObserver>> { ... };
///
/// A class whose group comes later or whose registration does more leaves that observer out of the list, and calls
/// AddObserverGroup, RegisterObserver and UnregisterObserver itself.
template <typename Interface, typename... IObservers>
using CKroMediaEventNotifier = WithObservers<detail::NotifierRoot<Interface>, IObservers...>;

}  // namespace kro
