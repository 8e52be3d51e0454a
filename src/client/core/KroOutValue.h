#pragma once

#include <type_traits>

#include "kro/KroResult.h"

namespace kro {

/// The whole of a simple getter: writes `value` through a caller's pointer, or answers KRO_E_INVALIDARG for null.
template <class T>
KroResult WriteOut(T* pOut, std::type_identity_t<T> value) {
    if (!pOut) {
        return KRO_E_INVALIDARG;
    }
    *pOut = value;
    return KRO_S_OK;
}

}  // namespace kro
