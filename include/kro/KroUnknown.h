#pragma once

#include <cstdint>
#include <cstring>

#include "kro/KroExport.h"
#include "kro/KroResult.h"

namespace kro {

/// The 16-byte id of an interface.
struct _tagUUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(_tagUUID) == 16);

inline bool operator==(const _tagUUID& a, const _tagUUID& b) {
    return std::memcmp(&a, &b, sizeof(_tagUUID)) == 0;
}

inline bool operator!=(const _tagUUID& a, const _tagUUID& b) {
    return !(a == b);
}

/// Reads an id written as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
constexpr _tagUUID KroMakeUuid(const char (&text)[37]) {
    const auto hex = [&text](int first, int digits) {
        uint32_t value = 0;
        for (int i = first; i < first + digits; ++i) {
            value = value * 16 + static_cast<uint32_t>(text[i] <= '9' ? text[i] - '0' : (text[i] | 0x20) - 'a' + 10);
        }
        return value;
    };
    _tagUUID id{hex(0, 8), static_cast<uint16_t>(hex(9, 4)), static_cast<uint16_t>(hex(14, 4)), {}};
    for (int i = 0; i < 8; ++i) {
        id.Data4[i] = static_cast<uint8_t>(hex((i < 2 ? 19 : 20) + 2 * i, 2));
    }
    return id;
}

/// Names an interface in a call of KroInterfaceId.
template <typename Interface>
struct KroInterfaceTag {};

/// Declares an interface and its id, KROIID_<Interface>, which KroInterfaceId(KroInterfaceTag<Interface>{}) also gives.
#define KRO_DECLARE_IID(Interface, text)                                                 \
    class KRO_INTERFACE Interface;                                                       \
    inline constexpr ::kro::_tagUUID KROIID_##Interface = ::kro::KroMakeUuid(text);      \
    constexpr const ::kro::_tagUUID& KroInterfaceId(::kro::KroInterfaceTag<Interface>) { \
        return KROIID_##Interface;                                                       \
    }                                                                                    \
    static_assert(true)

/// The root of every object that the library hands out. An out-pointer filled by a factory or by QueryInterface
/// carries one reference, which the caller gives back with Release. All four methods work from any thread.
class KRO_INTERFACE IKroUnknown {
public:
    virtual ~IKroUnknown() = default;

    /// Adds a reference and returns the new count.
    virtual uint32_t AddRef() = 0;
    /// Drops a reference and returns the new count. At 0 the object is gone.
    virtual uint32_t Release() = 0;
    /// Hands out the interface with that id, with one more reference. Fails and writes nothing when the object does
    /// not offer it; KRO_E_INVALIDARG when it does and ppInterface is null.
    virtual KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) = 0;
    /// The current count.
    virtual uint32_t GetReference() = 0;
};

KRO_DECLARE_IID(IKroMediaEventNotifier, "218280E9-33E3-4719-AABA-D636024EC854");

/// An object that reports events. Each derived interface has AddObserver and RemoveObserver for its own observers.
///
/// Observers are kept without a reference, so remove one before destroying it. They are called in the order of
/// registration, one event at a time, and may add and remove observers from inside a callback. RemoveObserver on
/// another thread waits for a callback that is running. AddObserver answers KRO_E_ALREADYEXIST for a duplicate,
/// RemoveObserver KRO_E_FAIL for a stranger, and both KRO_E_INVALIDPOINTER for null.
class KRO_INTERFACE IKroMediaEventNotifier : public IKroUnknown {};

}  // namespace kro
