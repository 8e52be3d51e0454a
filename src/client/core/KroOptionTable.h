#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <type_traits>

#include "kro/KroResult.h"

// Options and events are tables. A row has the id, its name for the log, and a size rule bound to a handler:
//
//     KroResult CKroFoo::SetOption(KroFooOption eOption, void* pValue, uint32_t uSize) {
//         static constexpr OptionRow<CKroFoo> kRows[] = {
//             {KRO_OPTION(KroFooOption_Qos), Exactly<KroQos>(Method<&CKroFoo::SetQos>)},
//             {KRO_OPTION(KroFooOption_Mute), Exactly<bool>([](CKroFoo& foo, bool b) { foo.m_bMute = b; })},
//         };
//         const auto result = ApplyOption(kRows, *this, eOption, pValue, uSize, [&](const OptionFault& fault) { ... });
//         return result ? *result : Base::SetOption(eOption, pValue, uSize);
//     }
//
// A handler is a lambda without captures or a Method; one that returns nothing answers KRO_S_OK.

/// The first two fields of a row.
#define KRO_OPTION(id) id, #id

namespace kro {

/// A host's value, whatever its alignment. Any byte but 0 is true.
template <typename T>
T ReadValue(const void* pValue) {
    if constexpr (std::is_same_v<T, bool>) {
        return ReadValue<uint8_t>(pValue) != 0;
    } else {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(static_cast<void*>(&value), pValue, sizeof(T));
        return value;
    }
}

template <typename T>
void WriteValue(void* pValue, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(pValue, &value, sizeof(T));
}

/// Why a value was refused, for the owner's log line. Both reasons can hold.
struct OptionFault {
    uint32_t uId;
    const char* pName;
    bool bNullValue;
    bool bWrongSize;
    uint32_t uSize;
    uint32_t uRequiredSize;
};

/// What a row demands of the value pointer and the size.
struct SizeRule {
    enum Kind : uint8_t { kExact, kMinimum, kUnchecked };

    Kind eKind;
    uint32_t uSize;

    std::optional<OptionFault> Check(uint32_t uId, const char* pName, const void* pValue, uint32_t uGiven) const {
        const bool bWrongSize = eKind == kExact ? uGiven != uSize : uGiven < uSize;
        if (eKind == kUnchecked || (pValue && !bWrongSize)) {
            return std::nullopt;
        }
        return OptionFault{uId, pName, pValue == nullptr, bWrongSize, uGiven, uSize};
    }
};

namespace detail {

template <typename F, typename... Args>
KroResult CallHandler(Args&&... args) {
    if constexpr (std::is_void_v<std::invoke_result_t<F, Args...>>) {
        F{}(std::forward<Args>(args)...);
        return KRO_S_OK;
    } else {
        return F{}(std::forward<Args>(args)...);
    }
}

template <typename T, typename F>
struct Setter {
    template <typename Owner>
    static KroResult Invoke(Owner& owner, void* pValue, uint32_t) {
        return CallHandler<F>(owner, ReadValue<T>(pValue));
    }
};

template <typename T, typename F>
struct Getter {
    template <typename Owner>
    static KroResult Invoke(Owner& owner, void* pValue, uint32_t) {
        WriteValue<T>(pValue, F{}(owner));
        return KRO_S_OK;
    }
};

template <typename T, typename F>
struct Filler {
    template <typename Owner>
    static KroResult Invoke(Owner& owner, void* pValue, uint32_t) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            T value = ReadValue<T>(pValue);
            const KroResult result = CallHandler<F>(owner, value);
            WriteValue(pValue, value);
            return result;
        } else {
            return CallHandler<F>(owner, *static_cast<T*>(pValue));
        }
    }
};

template <typename F>
struct Untyped {
    template <typename Owner>
    static KroResult Invoke(Owner& owner, void* pValue, uint32_t uSize) {
        return CallHandler<F>(owner, pValue, uSize);
    }
};

template <typename Adapter>
struct BoundRule {
    SizeRule rule;
};

template <auto pMethod>
struct MethodHandler {
    template <typename Owner, typename... Args>
    auto operator()(Owner& owner, Args&&... args) const {
        return std::invoke(pMethod, owner, std::forward<Args>(args)...);
    }
};

}  // namespace detail

/// A handler that calls a method of the owner.
template <auto pMethod>
inline constexpr detail::MethodHandler<pMethod> Method{};

/// Sets: the size is that of T, and the handler takes (owner, T).
template <typename T, typename F>
constexpr detail::BoundRule<detail::Setter<T, F>> Exactly(F) {
    return {{SizeRule::kExact, sizeof(T)}};
}

/// Sets: like Exactly, but a larger size passes.
template <typename T, typename F>
constexpr detail::BoundRule<detail::Setter<T, F>> AtLeast(F) {
    return {{SizeRule::kMinimum, sizeof(T)}};
}

/// Gets, and cannot fail: the handler takes (owner) and returns the T.
template <typename T, typename F>
constexpr detail::BoundRule<detail::Getter<T, F>> Yields(F, SizeRule::Kind eKind = SizeRule::kExact) {
    return {{eKind, sizeof(T)}};
}

/// Gets: the handler takes (owner, T&), which starts as the host's value, so what it leaves alone stays.
template <typename T, typename F>
constexpr detail::BoundRule<detail::Filler<T, F>> Fills(F, SizeRule::Kind eKind = SizeRule::kExact) {
    return {{eKind, sizeof(T)}};
}

/// For a value that is passed on as it is: the handler takes (owner, void*, size); the pointer is not null.
template <typename F>
constexpr detail::BoundRule<detail::Untyped<F>> Bytes(uint32_t uSize, F, SizeRule::Kind eKind = SizeRule::kExact) {
    return {{eKind, uSize}};
}

/// Nothing is checked: the handler takes (owner, void*, size).
template <typename F>
constexpr detail::BoundRule<detail::Untyped<F>> Unchecked(F) {
    return {{SizeRule::kUnchecked, 0}};
}

/// A size rule with its handler.
template <typename Owner>
struct OptionHandler {
    template <typename Adapter>
    constexpr OptionHandler(detail::BoundRule<Adapter> bound)
        : rule(bound.rule), pInvoke(&Adapter::template Invoke<Owner>) {}

    SizeRule rule;
    KroResult (*pInvoke)(Owner&, void* pValue, uint32_t uSize);
};

template <typename Owner>
struct OptionRow {
    uint32_t uId;
    const char* pName;
    OptionHandler<Owner> handler;
    uint32_t uFlags = 0;  ///< The owner's own, such as which log line a refusal gets.

    /// Runs the handler, or tells onFault(const OptionFault&) and answers KRO_E_INVALIDARG.
    template <typename OnFault>
    KroResult Apply(Owner& owner, void* pValue, uint32_t uSize, OnFault onFault) const {
        if (const auto fault = handler.rule.Check(uId, pName, pValue, uSize)) {
            onFault(*fault);
            return KRO_E_INVALIDARG;
        }
        return handler.pInvoke(owner, pValue, uSize);
    }
};

template <typename Owner>
using OptionTable = std::span<const OptionRow<Owner>>;

/// The row of that id, or null.
template <typename Table>
auto FindOption(const Table& rows, uint32_t uId) -> decltype(std::data(rows)) {
    for (const auto& row : rows) {
        if (row.uId == uId) {
            return &row;
        }
    }
    return nullptr;
}

/// Applies the row of that id; nothing when the table has none.
template <typename Table, typename Owner, typename OnFault>
std::optional<KroResult> ApplyOption(const Table& rows, Owner& owner, uint32_t uId, void* pValue, uint32_t uSize,
                                     OnFault onFault) {
    const auto* pRow = FindOption(rows, uId);
    return pRow ? std::optional(pRow->Apply(owner, pValue, uSize, onFault)) : std::nullopt;
}

}  // namespace kro
