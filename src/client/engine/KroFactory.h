// The two ways in which the library makes an object for the host: anew on every call, or once.
#pragma once

#include <new>
#include <utility>

#include "core/KroOutPointer.h"
#include "core/KroTrace.h"

namespace kro {

/// When an object's Init has failed, and what its factory answers then. Hosts rely on the differences.
enum class InitRule {
    NonZeroFails,     ///< Anything but KRO_S_OK gives KRO_E_FAIL.
    FailurePassedOn,  ///< A failure code is passed on; every success code will do.
    NonZeroPassedOn,  ///< A failure code is passed on; any other but KRO_S_OK gives KRO_E_FAIL.
};

constexpr KroResult JudgeInit(InitRule eRule, KroResult result) {
    if (KroFailed(result) && eRule != InitRule::NonZeroFails) {
        return result;
    }
    return result == KRO_S_OK || eRule == InitRule::FailurePassedOn ? KRO_S_OK : KRO_E_FAIL;
}

/// Answers what make() does, or KRO_E_OUTOFMEMORY when a standard container in it has run out of heap: no exception
/// reaches the host. make() builds an object for the host or the state that it needs, which unwinding has undone.
template <typename Make>
KroResult AnswerLackOfMemory(Make make) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        KRO_ERROR("Out of memory, the call answers KRO_E_OUTOFMEMORY");
        return KRO_E_OUTOFMEMORY;
    }
}

/// The usual `init` of the two functions below: it calls the object's Init with these arguments.
template <typename... Args>
auto InitWith(Args... args) {
    return [args...](auto& object) { return object.Init(args...); };
}

/// Constructs a T from `args`, runs init(T&) and hands the object out; after a failure it is gone and nothing is
/// written. A factory with another answer to a null out-pointer tests for that first.
template <typename T, typename Interface, typename Init, typename... Args>
KroResult CreateObject(Interface** ppOut, InitRule eRule, Init init, Args&&... args) {
    if (!ppOut) {
        return KRO_E_INVALIDPOINTER;
    }
    return AnswerLackOfMemory([&] {
        RefPtr<T> pObject = MakeRef<T>(std::forward<Args>(args)...);
        if (!pObject) {
            return KRO_E_OUTOFMEMORY;
        }
        const KroResult result = JudgeInit(eRule, init(*pObject));
        return result == KRO_S_OK ? HandOut(std::move(pObject), ppOut) : result;
    });
}

/// Hands out `pKept`, first filling it with make() and running init(T&) when it is empty. After a failure it is empty
/// again, so the next call tries anew. `ppOut` is not null.
template <typename T, typename Interface, typename Make, typename Init>
KroResult HandOutKept(RefPtr<T>& pKept, Interface** ppOut, Make make, Init init) {
    if (!pKept) {
        RefPtr<T> pMade;
        const KroResult result = AnswerLackOfMemory([&] {
            pMade = make();
            return pMade && init(*pMade) != KRO_S_OK ? KRO_E_FAIL : KRO_S_OK;
        });
        if (result != KRO_S_OK) {
            return result;
        }
        pKept = std::move(pMade);
    }
    return HandOut(pKept, ppOut);
}

}  // namespace kro
