/*
 * Answers a host's questions about one camera by checking the arguments and passing them to the
 * platform device. Both name getters run through ReadName, and the getters for optional platform
 * interfaces through ReadFace, so each group shares its checks and error codes. The platform
 * device may be null, and each method that calls it tests for that first. The occupancy query uses
 * the device only for that test and takes its answer from CKroDeviceOccupied.
 */
#include "camera/KroVideoCaptureDevice.h"

#include <algorithm>

#include "camera/KroCameraLookup.h"
#include "camera/KroDeviceOccupied.h"
#include "core/KroLogMask.h"
#include "core/KroOptionTable.h"
#include "core/KroOutValue.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

constexpr int32_t kFirstOccupancyType = 1;
constexpr int32_t kLastOccupancyType = 2;

// A null text or a length of zero or less gives an empty view, so the cast never turns a negative
// length into a huge one. The text needs no terminator.
std::string_view TextOf(const char* pText, int32_t iLength) {
    return pText && iLength > 0 ? std::string_view(pText, static_cast<size_t>(iLength)) : std::string_view();
}

KroDeviceTransType TransTypeOf(uint32_t eKind) {
    switch (eKind) {
        case tolan::CapDeviceKind_Usb:
            return KroDeviceTransType_CameraKind3;
        case tolan::CapDeviceKind_ContinuityWired:
            return KroDeviceTransType_CameraKind4;
        case tolan::CapDeviceKind_ContinuityWireless:
            return KroDeviceTransType_CameraKind5;
        // CapDeviceKind_Ordinary has no case of its own and ends here, like a kind that is new to
        // this code.
        default:
            return KroDeviceTransType_Unknown;
    }
}

}  // namespace

KroResult CKroVideoCaptureDevice::GetMediaType(KroMediaType* pType) {
    return WriteOut(pType, KroMediaType_MainVideo);
}

KroResult CKroVideoCaptureDevice::GetInOutType(KroDeviceInOutType* pType) {
    return WriteOut(pType, KroDeviceInOutType_Capture);
}

// Calls the chosen getter through a member pointer. Any code but KRO_S_OK, KRO_S_FALSE included,
// becomes KRO_E_FAIL, and pOperation only names the caller in the log.
KroResult CKroVideoCaptureDevice::ReadName(NameGetter pGet, const char* pOperation, char* szName, int32_t* pLen) {
    if (!szName || !pLen) {
        return KRO_E_INVALIDARG;
    }
    if (!m_pDevice) {
        return KRO_E_FAIL;
    }
    if ((*m_pDevice.*pGet)(szName, pLen) != KRO_S_OK) {
        KRO_ERROR_THIS("CKroVideoCaptureDevice::" << pOperation << ", fail.");
        return KRO_E_FAIL;
    }
    return KRO_S_OK;
}

KroResult CKroVideoCaptureDevice::GetUniqueName(char* szUniqueName, int32_t* pLen) {
    // Being static, the counter is shared by all camera objects, not kept for each one.
    static CallCounter s_successes;
    const KroResult result = ReadName(&tolan::IDaxVideoCapDevice::GetUniqueName, "GetUniqueName", szUniqueName, pLen);
    // The order matters: a failed call stops at the first test and does not advance the counter.
    // After a success *pLen is taken as the length of the text.
    if (result == KRO_S_OK && s_successes.Every(kCameraLogPeriod)) {
        KRO_INFO_THIS("CKroVideoCaptureDevice::GetUniqueName, UniqueName is " << TextOf(szUniqueName, *pLen)
                                                                              << ",Len is " << *pLen);
    }
    return result;
}

KroResult CKroVideoCaptureDevice::GetFriendlyName(char* szFriendName, int32_t* pLen) {
    static CallCounter s_successes;
    const KroResult result =
        ReadName(&tolan::IDaxVideoCapDevice::GetFriendlyName, "GetFriendlyName", szFriendName, pLen);
    if (result == KRO_S_OK && s_successes.Every(kCameraLogPeriod)) {
        // The friendly name may reach the log only through MaskForLog, unlike the unique name
        // above.
        KRO_INFO_THIS("CKroVideoCaptureDevice::GetFriendlyName, FriendName is "
                      << MaskForLog(std::string(TextOf(szFriendName, *pLen))) << " Len is " << *pLen);
    }
    return result;
}

KroResult CKroVideoCaptureDevice::GetCapabilities(int32_t iIndex, KroDeviceCapability* pCapability) {
    // The host must fill in eType and uSize beforehand. The size has to match exactly, because a
    // whole KroVideoCapability is written to the host's memory below.
    if (iIndex < 0 || !pCapability || pCapability->eType != KroMediaType_MainVideo ||
        pCapability->uSize != sizeof(KroVideoCapability) || !pCapability->pCapability) {
        return KRO_E_INVALIDARG;
    }
    if (!m_pDevice) {
        return KRO_E_FAIL;
    }
    // Read into a local first, so a failed call leaves the host's memory unchanged.
    KroVideoCapability capability{};
    if (m_pDevice->GetCapabilities(iIndex, &capability) != KRO_S_OK) {
        KRO_ERROR_THIS("CKroVideoCaptureDevice::GetCapabilities, fail, index=" << iIndex);
        // The platform's own code, such as the one that ends its list, is not passed on; the host
        // sees KRO_E_FAIL.
        return KRO_E_FAIL;
    }
    WriteValue(pCapability->pCapability, capability);
    return KRO_S_OK;
}

KroResult CKroVideoCaptureDevice::IsSameDevice(const char* szUniqueName, int32_t iLen) {
    // The whole && chain is the condition, so a null name, a zero length and a missing device all
    // give KRO_E_FAIL.
    return szUniqueName && iLen != 0 && m_pDevice ? m_pDevice->IsSameDevice(szUniqueName, iLen) : KRO_E_FAIL;
}

KroResult CKroVideoCaptureDevice::IsSameDevice(IKroMediaDevice* pDevice) {
    if (!pDevice) {
        return KRO_E_INVALIDARG;
    }
    // The same object matches without a look at its name, and so even without a platform device.
    if (pDevice == this) {
        return KRO_S_OK;
    }
    std::string name;
    // The other object may be of a different class, so only its unique name is used, and this
    // camera's platform device does the comparison.
    const KroResult result = ReadUniqueName(*pDevice, name);
    return KroFailed(result) ? result : IsSameDevice(name.c_str(), static_cast<int32_t>(name.size()));
}

KroResult CKroVideoCaptureDevice::GetDeviceTransType(KroDeviceTransType* pType) {
    if (!m_pDevice) {
        return KRO_E_INVALIDPOINTER;
    }
    // The result of GetDeviceKind is not looked at. If it writes nothing, this starting value
    // stands and leads to KroDeviceTransType_Unknown.
    uint32_t eKind = tolan::CapDeviceKind_Ordinary;
    m_pDevice->GetDeviceKind(&eKind);
    return WriteOut(pType, TransTypeOf(eKind));
}

KroResult CKroVideoCaptureDevice::IsOccupiedByProcess(const char* szUniqueName, int32_t iLen, int32_t iType,
                                                      uint32_t* pProcessId, char* szProcessName, int32_t* pNameLen) {
    if (!m_pDevice) {
        return KRO_E_FAIL;
    }
    const std::string_view uniqueName = TextOf(szUniqueName, iLen);
    if (uniqueName.empty()) {
        KRO_ERROR_THIS("CKroVideoCaptureDevice::IsOccupiedByProcess, UniqueName error, fail. UniqueName is ; len is "
                       << iLen);
        return KRO_E_INVALIDARG;
    }
    // The type is only checked to be 1 or 2; the search does not receive it.
    if (iType < kFirstOccupancyType || iType > kLastOccupancyType) {
        KRO_ERROR_THIS("CKroVideoCaptureDevice::IsOccupiedByProcess, type error,fail. type is" << iType);
        return KRO_E_INVALIDARG;
    }
    // On entry *pNameLen is the room in szProcessName, terminator included, so it must be at least
    // 1.
    if (!pProcessId || !szProcessName || !pNameLen || *pNameLen < 1) {
        return KRO_E_INVALIDARG;
    }

    // The outputs are filled before the result is looked at, so the host gets the unknown process
    // with a failing answer too.
    const CKroDeviceOccupied::Answer answer = CKroDeviceOccupied().Search(uniqueName);
    // One byte is held back for the terminator. With room for 4, "unknown" is cut to "unk", the
    // zero goes into the fourth byte and *pNameLen becomes 3. With room for 1 the text is empty
    // and the length 0.
    const std::string_view name = answer.processName.substr(0, static_cast<size_t>(*pNameLen) - 1);
    *pProcessId = answer.uProcessId;
    *std::ranges::copy(name, szProcessName).out = '\0';
    *pNameLen = static_cast<int32_t>(name.size());
    if (answer.result == KRO_S_OK) {
        KRO_INFO_THIS("CKroVideoCaptureDevice::IsOccupiedByProcess,thread success.ProcessId is"
                      << answer.uProcessId << ";ProcessName is" << name);
    } else {
        KRO_ERROR_THIS("CKroVideoCaptureDevice::IsOccupiedByProcess, thread error,fail");
    }
    return answer.result;
}

// Reads one value from an interface that the platform device may or may not offer. The member
// pointer settles both Face and T, so callers name neither. A device without the interface gives
// KRO_E_NOTAVAILABLE, which a host can tell from the KRO_E_INVALIDPOINTER of a missing device.
template <typename Face, typename T>
KroResult CKroVideoCaptureDevice::ReadFace(KroResult (Face::*pGet)(T*), const char* pLogText, T* pValue) {
    if (!pValue) {
        return KRO_E_INVALIDARG;
    }
    if (!m_pDevice) {
        return KRO_E_INVALIDPOINTER;
    }
    // The reference holds the interface until the return. The getter's own code is not used: the
    // value is reset before the call, so it is zero or false if the getter writes nothing.
    const RefPtr<Face> pFace = Query<Face>(m_pDevice);
    if (!pFace) {
        return KRO_E_NOTAVAILABLE;
    }
    *pValue = T{};
    (*pFace.*pGet)(pValue);
    KRO_INFO_THIS("CKroVideoCaptureDevice::" << pLogText << *pValue);
    return KRO_S_OK;
}

KroResult CKroVideoCaptureDevice::GetPosition(uint32_t* pPosition) {
    return ReadFace(&tolan::IDaxVideoCapDevicePosition::GetPosition, "GetPosition, pos=", pPosition);
}

KroResult CKroVideoCaptureDevice::GetType(uint32_t* pType) {
    return ReadFace(&tolan::IDaxVideoCapDeviceType::GetType, "GetType, type=", pType);
}

KroResult CKroVideoCaptureDevice::GetSuspended(bool* pSuspended) {
    return ReadFace(&tolan::IDaxVideoCapDeviceSuspended::GetSuspended, "GetSuspended, bSuspended = ", pSuspended);
}

KroResult CKroVideoCaptureDevice::PropertyOperation1() {
    // A missing device and any code but KRO_S_OK give the same KRO_E_FAIL.
    return m_pDevice && m_pDevice->PropertyOperation1() == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CKroVideoCaptureDevice::PropertyOperation2() {
    return m_pDevice && m_pDevice->PropertyOperation2() == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

}  // namespace kro
