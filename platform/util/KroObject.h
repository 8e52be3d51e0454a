#pragma once

#include <type_traits>

#include "platform/util/RefPtr.h"
#include "platform/util/YqReference.h"

namespace kro {

/// The one reference count of an object. Classes get it through CKroObject.
class CKroUnknown : public CKroUnknownImpl {};

/// The interfaces that QueryInterface hands out; each needs a KRO_DECLARE_IID.
template <typename... Interfaces>
struct Offers {};

namespace detail {

template <typename... Bases>
struct CountedBase {
    using Type = CKroUnknown;
};

template <typename First, typename... Rest>
struct CountedBase<First, Rest...> {
    using Type = std::conditional_t<std::is_base_of_v<CKroUnknown, First>, First, typename CountedBase<Rest...>::Type>;
};

template <typename... Bases>
struct AlreadyCounted {};

template <typename... Bases>
using CountUnlessInherited =
    std::conditional_t<(std::is_base_of_v<CKroUnknown, Bases> || ...), AlreadyCounted<Bases...>, CKroUnknown>;

}  // namespace detail

template <typename Offered, typename... Bases>
class CKroObject;

/// Derives from Bases and implements the root methods of all of them with one count:
///
///     class CKroFoo : public CKroObject<Offers<IKroFoo, IKroBar>, IKroFoo, IKroBar, ISomeSink> { ... };
///
/// It can be layered: when one of Bases is a CKroObject already, that one keeps the count and answers the ids that
/// this level does not offer. The constructors of Bases are inherited.
template <typename... Offered, typename... Bases>
class CKroObject<Offers<Offered...>, Bases...> : public Bases..., public detail::CountUnlessInherited<Bases...> {
public:
    using Bases::Bases...;

    uint32_t AddRef() override { return CKroUnknown::AddReference(); }
    uint32_t Release() override { return CKroUnknown::ReleaseReference(); }
    uint32_t GetReference() override { return CKroUnknown::GetReference(); }

    KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) override {
        void* pInterface = nullptr;
        ((pInterface = pInterface ? pInterface : Match<Offered>(iid)), ...);
        if (!pInterface) {
            using Inherited = typename detail::CountedBase<Bases...>::Type;
            return Inherited::QueryInterface(iid, ppInterface);
        }
        if (!ppInterface) {
            return KRO_E_INVALIDARG;
        }
        *ppInterface = pInterface;
        AddRef();
        return KRO_S_OK;
    }

private:
    template <typename Interface>
    void* Match(const _tagUUID& iid) {
        return iid == KroInterfaceId(KroInterfaceTag<Interface>{}) ? static_cast<Interface*>(this) : nullptr;
    }
};

/// The common case: an object that offers exactly the interfaces that it derives from.
template <typename... Interfaces>
using CKroObjectOf = CKroObject<Offers<Interfaces...>, Interfaces...>;

/// A reference on an object that the caller knows without owning it; null once its destruction has begun.
template <typename T>
RefPtr<T> TryRef(T* pObject) {
    return RefPtr<T>::Adopt(pObject && pObject->TryAddReference() ? pObject : nullptr);
}

}  // namespace kro
