#include "core/KroMediaEventNotifier.h"

#include "core/KroTrace.h"

namespace kro {

CKroObservable::CKroObservable() : m_pObserverManager(MakeRef<CKroObserverManager>()) {}

CKroObservable::~CKroObservable() {
    if (m_pObserverManager) {
        m_pObserverManager->RemoveAllGroups();  // Ends a delivery from inside which the notifier is being destroyed.
    }
}

KroResult CKroObservable::Register(ObserverKind kind, void* pObserver) {
    if (!pObserver || !m_pObserverManager) {
        return KRO_E_INVALIDPOINTER;
    }
    const KroResult result = m_pObserverManager->addOneObserver(kind, pObserver);
    if (result == KRO_E_ALREADYEXIST) {
        KRO_WARNING_THIS("CKroMediaEventNotifier::AddObserver, observer was already exist, pObserver = " << pObserver);
    } else if (KroFailed(result)) {
        KRO_ERROR_THIS("CKroMediaEventNotifier::AddObserver fail. m_pObserverManager->addOneObserver fail, pObserver = "
                       << pObserver);
    }
    return result;
}

KroResult CKroObservable::Unregister(ObserverKind kind, void* pObserver) {
    if (!pObserver || !m_pObserverManager) {
        return KRO_E_INVALIDPOINTER;
    }
    return m_pObserverManager->removeOneObserver(kind, pObserver) == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

}  // namespace kro
