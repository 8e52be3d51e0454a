/*
 * Answers questions about one audio device from two sources: numbers come straight from
 * m_descriptor, texts from m_info, which RefreshDeviceInfo fills from it. The getters pass their
 * value to shared helpers, mostly with a function-local static record that holds the method's name
 * for the log and a call counter. Those records are common to all devices, so logging is thinned
 * per method, not per device. Two devices count as the same when both the unique name and the
 * friendly name match. Nothing here takes a lock.
 */
#include "audio_device/KroAudioDevice.h"

#include <algorithm>

#include "core/KroLogMask.h"
#include "core/KroOutValue.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

// Hosts poll the getters, so each logs one call in so many.
constexpr uint32_t kLogPeriod = 10;

enum class Shown { Text, TextAndLength, MaskedAndLength };

KroResult CompareText(std::string_view own, const char* pOther, int32_t iLen) {
    // The length is compared first, so pOther is read only when it is said to hold exactly as many
    // bytes as own, and it needs no terminator. Against an own text of "abc", a length of 4 gives
    // KRO_S_FALSE, which means different, not failed.
    return iLen == std::ssize(own) && own == std::string_view(pOther, own.size()) ? KRO_S_OK : KRO_S_FALSE;
}

}  // namespace

struct CKroAudioDevice::ValueGetter {
    const char* pMethod;
    CallCounter calls;
};

// pNullComplaint is read only on the way to RefuseNull, so a getter that does not go there may
// leave it null.
struct CKroAudioDevice::TextGetter {
    const char* pMethod;
    const char* pNullComplaint;
    Shown eShown;
    uint32_t uLogPeriod = kLogPeriod;
    CallCounter calls;
};

CKroAudioDevice::CKroAudioDevice(KroDeviceInOutType eInOutType) : m_eInOutType(eInOutType) {
    KRO_INFO_THIS("CKroAudioDevice::CKroAudioDevice end, InOutType:" << eInOutType);
}

CKroAudioDevice::~CKroAudioDevice() {
    KRO_INFO_THIS("CKroAudioDevice::~CKroAudioDevice()");
}

void CKroAudioDevice::RefreshDeviceInfo() {
    // Has to run after m_descriptor changes; otherwise the number getters answer from the new
    // descriptor while the texts in m_info have not been renewed.
    m_info = {.friendlyName = TextOf(m_descriptor.sFriendlyName),
              .coreId = TextOf(m_descriptor.sCoreID),
              .interfaceId = TextOf(m_descriptor.sInterfaceID),
              .shortName = TextOf(m_descriptor.sShortName),
              .usbSerialNumber = TextOf(m_descriptor.sUSBSerialNumber),
              .bluetoothAdapterId = TextOf(m_descriptor.sBluetoothAdapterID)};
}

KroResult CKroAudioDevice::RefuseNull(const char* pMethod, const char* pComplaint) const {
    KRO_ERROR_THIS("CKroAudioDevice::" << pMethod << "(), Invalid arguments, " << pComplaint);
    return KRO_E_INVALIDARG;
}

// T is deduced from both value and pOut, so a field whose type differs from the caller's pointer
// fails to compile instead of being converted.
template <typename T>
KroResult CKroAudioDevice::GetValue(ValueGetter& getter, T value, T* pOut) const {
    if (getter.calls.Every(kLogPeriod)) {
        KRO_INFO_THIS("CKroAudioDevice::" << getter.pMethod << "(), value:" << value);
    }
    return WriteOut(pOut, value);
}

KroResult CKroAudioDevice::GetMediaType(KroMediaType* pType) {
    static ValueGetter s_getter{"GetMediaType"};
    return GetValue(s_getter, KroMediaType_MainAudio, pType);
}

KroResult CKroAudioDevice::GetInOutType(KroDeviceInOutType* pType) {
    static ValueGetter s_getter{"GetInOutType"};
    return GetValue(s_getter, m_eInOutType, pType);
}

KroResult CKroAudioDevice::GetDeviceID(int32_t* pDeviceID) {
    static ValueGetter s_getter{"GetDeviceID"};
    return GetValue(s_getter, m_descriptor.dwWaveID, pDeviceID);
}

KroResult CKroAudioDevice::GetDeviceTransType(KroDeviceTransType* pType) {
    static ValueGetter s_getter{"GetDeviceTransType"};
    // deviceType is passed on only for categories that have a transport; for the one without, the
    // answer is KroDeviceTransType_Unknown whatever deviceType holds.
    const bool bKnown = m_descriptor.iCategory != kZubCategoryWithoutTransport;
    return GetValue(s_getter,
                    bKnown ? static_cast<KroDeviceTransType>(m_descriptor.deviceType) : KroDeviceTransType_Unknown,
                    pType);
}

KroResult CKroAudioDevice::GetDeviceDefaultSampleRate(uint32_t* pSampleRate) {
    static ValueGetter s_getter{"GetDeviceDefaultSampleRate"};
    return GetValue(s_getter, m_descriptor.dwDefaultSampleRate, pSampleRate);
}

KroResult CKroAudioDevice::GetBluetoothType(int32_t* pType) {
    return WriteOut(pType, m_descriptor.iBluetoothType);
}

// Leaves the rest of the buffer alone; a null buffer only learns the length.
KroResult CKroAudioDevice::CopyText(TextGetter& getter, std::string_view text, char* pBuffer, int32_t* pLen) const {
    if (!pLen) {
        return KRO_E_INVALIDARG;
    }
    // Going in, *pLen is the room. Too little room is an error that leaves *pLen and the buffer as
    // they were, even when pBuffer is null. An exact fit is accepted: 8 bytes go into room for 8,
    // with no terminator.
    if (std::ssize(text) > *pLen) {
        KRO_ERROR_THIS("CKroAudioDevice::" << getter.pMethod << "(), Invalid arguments, iLen = " << *pLen
                                           << " is samll than " << text.size());
        return KRO_E_INVALIDARG;
    }
    if (pBuffer) {
        text.copy(pBuffer, text.size());
    }
    *pLen = static_cast<int32_t>(text.size());
    if (getter.calls.Every(getter.uLogPeriod)) {
        KRO_INFO_THIS("CKroAudioDevice::"
                      << getter.pMethod << "(), "
                      << (getter.eShown == Shown::MaskedAndLength ? MaskForLog(std::string(text)) : std::string(text))
                      << (getter.eShown == Shown::Text ? "" : ", iLen:" + std::to_string(*pLen)));
    }
    return KRO_S_OK;
}

// Needs a buffer, and fills what the text leaves of it with zeros.
KroResult CKroAudioDevice::GetText(TextGetter& getter, std::string_view text, char* pBuffer, int32_t* pLen) const {
    if (!pBuffer) {
        return RefuseNull(getter.pMethod, getter.pNullComplaint);
    }
    // The zeros are written only when CopyText is going to accept the text, so a refused call
    // leaves the buffer alone. They must come first, because CopyText replaces the room in *pLen
    // with the length. "Mic" with room for 8 becomes three letters and five zeros; with room for 3
    // there is no terminator. A null pLen is left for CopyText to refuse.
    if (pLen && std::ssize(text) <= *pLen) {
        std::fill_n(pBuffer, *pLen, '\0');
    }
    return CopyText(getter, text, pBuffer, pLen);
}

KroResult CKroAudioDevice::GetUniqueName(char* szUniqueName, int32_t* pLen) {
    static TextGetter s_getter{"GetUniqueName", "szUniqueName = NULL", Shown::Text};
    return GetText(s_getter, m_info.coreId, szUniqueName, pLen);
}

KroResult CKroAudioDevice::GetFriendlyName(char* szFriendName, int32_t* pLen) {
    static TextGetter s_getter{"GetFriendlyName", "szFriendName = NULL", Shown::MaskedAndLength};
    return GetText(s_getter, m_info.friendlyName, szFriendName, pLen);
}

KroResult CKroAudioDevice::GetShortName(char* szShortName, int32_t* pLen) {
    static TextGetter s_getter{"GetShortName", "szFriendName = NULL", Shown::MaskedAndLength};
    return GetText(s_getter, m_info.shortName, szShortName, pLen);
}

KroResult CKroAudioDevice::GetInterfaceID(char* szInterfaceID, int32_t* pLen) {
    static TextGetter s_getter{"GetInterfaceID", "szFriendName = NULL", Shown::Text};
    return GetText(s_getter, m_info.interfaceId, szInterfaceID, pLen);
}

KroResult CKroAudioDevice::GetUSBSerialNumber(char* szUSBSerialNumber, int32_t* pLen) {
    static TextGetter s_getter{"GetUSBSerialNumber", "szUSBSerialNumber = nullptr", Shown::TextAndLength};
    if (!szUSBSerialNumber || !pLen || *pLen <= 0) {
        return RefuseNull(s_getter.pMethod, s_getter.pNullComplaint);
    }
    // Bypasses GetText, so bytes behind the serial number keep what the caller had there; *pLen
    // tells where the text ends.
    return CopyText(s_getter, m_info.usbSerialNumber, szUSBSerialNumber, pLen);
}

KroResult CKroAudioDevice::GetBluetoothAdapterID(char* szAdapterID, int32_t* pLen) {
    static TextGetter s_getter{"GetBluetoothAdapterID", nullptr, Shown::TextAndLength, 1};
    // For any other Bluetooth type nothing is written, not even *pLen, and the pointers are not
    // checked.
    if (m_descriptor.iBluetoothType != ZubBluetoothType_Classic &&
        m_descriptor.iBluetoothType != ZubBluetoothType_LowEnergy) {
        return KRO_S_FALSE;
    }
    return CopyText(s_getter, m_info.bluetoothAdapterId, szAdapterID, pLen);
}

KroResult CKroAudioDevice::GetCapabilities(int32_t iIndex, KroDeviceCapability* pCapability) {
    if (!pCapability) {
        return RefuseNull("GetCapabilities", "pCapability = NULL");
    }
    static CallCounter s_calls;
    if (s_calls.Every(kLogPeriod)) {
        KRO_INFO_THIS("CKroAudioDevice::GetCapabilities(),audio capability,index:"
                      << iIndex << ",audio capability type:" << pCapability->eType << ",ret=" << KRO_E_NOTIMPL);
    }
    return KRO_E_NOTIMPL;
}

KroResult CKroAudioDevice::IsSameDevice(const char* szUniqueName, int32_t iLen) {
    return szUniqueName ? CompareText(m_info.coreId, szUniqueName, iLen)
                        : RefuseNull("IsSameDevice", "szUniqueName = NULL");
}

KroResult CKroAudioDevice::IsSameDevice(IKroMediaDevice* pDevice) {
    if (!pDevice) {
        return RefuseNull("IsSameDevice", "pDevice = NULL");
    }
    char uniqueName[kMaxDeviceText] = {};
    int32_t iLen = kMaxDeviceText;
    // The other device is asked through its interface, so it may be of another class. Whatever it
    // answers besides KRO_S_OK is passed on, so the caller can get that device's error code as
    // well as KRO_S_OK or KRO_S_FALSE.
    KroResult result = pDevice->GetUniqueName(uniqueName, &iLen);
    if (result != KRO_S_OK) {
        return result;
    }
    result = IsSameDevice(uniqueName, iLen);
    KRO_DETAIL_THIS("CKroAudioDevice::IsSameDevice(), UinqueName:" << TextOf(uniqueName) << ", ret=" << result);
    if (result != KRO_S_OK) {
        return result;
    }

    char friendlyName[kMaxDeviceText] = {};
    // iLen now holds the length of the unique name, so the room has to be set again. Holding back
    // one byte keeps the zeroed array terminated even when the name fills all the room offered.
    iLen = kMaxDeviceText - 1;
    result = pDevice->GetFriendlyName(friendlyName, &iLen);
    if (result != KRO_S_OK) {
        return result;
    }
    result = CompareText(m_info.friendlyName, friendlyName, iLen);
    KRO_DETAIL_THIS("CKroAudioDevice::IsSameDevice(), FriendlyName:" << MaskForLog(std::string(TextOf(friendlyName)))
                                                                     << ", ret=" << result);
    return result;
}

}  // namespace kro
