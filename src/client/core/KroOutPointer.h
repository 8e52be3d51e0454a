// Answering through a caller's out-pointer.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/util/RefPtr.h"

namespace kro {

/// The whole of a plain getter: KRO_E_INVALIDARG for a null pointer.
template <typename T>
KroResult WriteOut(T* pOut, const std::type_identity_t<T>& value) {
    if (!pOut) {
        return KRO_E_INVALIDARG;
    }
    *pOut = value;
    return KRO_S_OK;
}

/// Gives the caller a reference on the object, or answers `noObject` and writes nothing. `ppOut` is not null.
template <typename T, typename Interface>
KroResult HandOut(RefPtr<T> pObject, Interface** ppOut, KroResult noObject = KRO_E_OUTOFMEMORY) {
    if (!pObject) {
        return noObject;
    }
    *ppOut = pObject.Detach();
    return KRO_S_OK;
}

/// Gives the caller a reference on one object of a list: KRO_E_INVALIDARG for a null pointer or a bad index.
template <typename T, typename Interface>
KroResult HandOutAt(const std::vector<RefPtr<T>>& objects, int64_t iIndex, Interface** ppOut) {
    if (!ppOut || iIndex < 0 || iIndex >= std::ssize(objects)) {
        return KRO_E_INVALIDARG;
    }
    return HandOut(objects[static_cast<size_t>(iIndex)], ppOut);
}

}  // namespace kro
