#pragma once

#include <atomic>

#include "core/KroOptionTable.h"
#include "kro/KroTrackOptions.h"

// What the option and event tables of all tracks share:
//
//     KroResult CKroFooTrack::SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) {
//         static constexpr OptionRow<CKroFooTrack> kRows[] = {
//             {KRO_OPTION(KroTrackOption_EnableCVO), Stores<&CKroFooTrack::m_bEnableCVO>()},
//             {KRO_OPTION(KroTrackOption_VID), Exactly<KroVidList>(Method<&CKroFooTrack::SetVids>), kRefuseWithValue},
//         };
//         const OptionLog log{"CKroFooTrack::SetOption", this, kRefuseWithRequiredSize};
//         const auto result = ApplyTrackOption(kRows, *this, log, eOption, pValue, uSize);
//         return result ? *result : CKroVideoTrack::SetOption(eOption, pValue, uSize);
//     }

namespace kro {

/// What follows "Operation(name)" in the error line of a refused value. A row's flags may name one in their low byte,
/// which then replaces the table's; the other bits stay the track's own.
enum RefusalForm : uint32_t {
    kRefuseSilently = 1,
    kRefuseWithValue,         ///< ", Invalid paramters, pValue = P, uSize = N"
    kRefuseWithArguments,     ///< ", Invalid arguments, pValue = P, uSize = N"
    kRefuseAsFailed,          ///< " fail. Invalid parameters, pValue = P, uSize = N"
    kRefuseWithGivenSize,     ///< ", Invalid argument, uSize = N", or else ", Invalid argument, pValue = NULL"
    kRefuseWithRequiredSize,  ///< The same, with the size that the row demands.
};

inline constexpr uint32_t kRefusalFormMask = 0xFF;

/// How a table reports the values that it refuses.
struct OptionLog {
    const char* pOperation;  ///< "Class::Method"
    const void* pTrack;
    RefusalForm eForm;

    void Refuse(const OptionFault& fault, const void* pValue, uint32_t uRowFlags = 0) const;
};

/// Applies the row of that id; nothing when the table has none.
template <typename Table, typename Owner>
std::optional<KroResult> ApplyTrackOption(const Table& rows, Owner& owner, const OptionLog& log, uint32_t uId,
                                          void* pValue, uint32_t uSize) {
    const auto* pRow = FindOption(rows, uId);
    if (!pRow) {
        return std::nullopt;
    }
    return pRow->Apply(owner, pValue, uSize,
                       [&](const OptionFault& fault) { log.Refuse(fault, pValue, pRow->uFlags); });
}

/// Whether this is an acceptable value of KroTrackOption_Cid.
constexpr bool IsValidCid(const void* pValue, uint32_t uSize) {
    return pValue && uSize >= 1 && uSize <= kKroMaxCidLength;
}

namespace detail {

template <typename Owner, typename T>
T FieldValue(T Owner::*);
template <typename Owner, typename T>
T FieldValue(std::atomic<T> Owner::*);

template <auto pField>
struct FieldAccess {
    using Value = decltype(FieldValue(pField));

    template <typename Owner>
    void operator()(Owner& owner, Value value) const {
        owner.*pField = value;
    }
    template <typename Owner>
    Value operator()(Owner& owner) const {
        return owner.*pField;
    }
};

}  // namespace detail

/// A setter that only stores the value in a member, plain or atomic.
template <auto pField>
constexpr auto Stores() {
    return Exactly<typename detail::FieldAccess<pField>::Value>(detail::FieldAccess<pField>{});
}

/// A getter that only reads a member, plain or atomic.
template <auto pField>
constexpr auto Loads() {
    return Yields<typename detail::FieldAccess<pField>::Value>(detail::FieldAccess<pField>{});
}

}  // namespace kro
