// Handing an object out through a caller's out-pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KroOutValue.h"
#include "platform/util/RefPtr.h"

namespace kro {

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
