/*
 * Makes device objects out of the entries of the engine's enumerator, picked by index or as the
 * system default, and tells whether a microphone and a speaker are parts of one USB product. The
 * direction is tested with IsDeviceDirection before DirectionOf looks up the engine methods for
 * it. Those methods fill the descriptor inside MakeAudioDevice, so a device that is handed out has
 * its own data and stays as it was when the engine's list changes.
 */
#include "audio_device/KroAudioDeviceEnumerator.h"

#include <functional>

#include "audio_device/KroAudioDevice.h"
#include "audio_device/KroAudioDirection.h"
#include "core/KroOutPointer.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

constexpr uint32_t kLogPeriod = 100;

/// Empty when the device does not give it.
std::string ReadText(IKroMediaDevice& device, KroResult (IKroMediaDevice::*pGetter)(char*, int32_t*)) {
    // iLen goes in as the size of the buffer. A getter that fails, one of a host's own device
    // included, yields an empty text, which BelongToOneProduct takes as nothing to compare.
    char text[kMaxDeviceText] = {};
    int32_t iLen = kMaxDeviceText;
    return (device.*pGetter)(text, &iLen) == KRO_S_OK ? std::string(TextOf(text)) : std::string();
}

bool IsUSB(IKroMediaDevice& device) {
    // The getter's result is ignored: a device that fails and leaves eType alone stays Unknown and
    // does not count as USB.
    KroDeviceTransType eType = KroDeviceTransType_Unknown;
    device.GetDeviceTransType(&eType);
    return eType == KroDeviceTransType_USB;
}

KroDeviceInOutType InOutTypeOf(IKroMediaDevice& device) {
    // A device that does not write its direction counts as a microphone.
    KroDeviceInOutType eType = KroDeviceInOutType_Capture;
    device.GetInOutType(&eType);
    return eType;
}

// Serial numbers are compared first, and short names only when at least one serial is empty. The
// first pair with both texts present decides: serials "A1" and "B2" give false even if the short
// names match, while "A1" and an empty serial leave it to the names. Without a complete pair the
// answer is false.
bool BelongToOneProduct(IKroMediaDevice& first, IKroMediaDevice& second) {
    for (const auto pGetter : {&IKroMediaDevice::GetUSBSerialNumber, &IKroMediaDevice::GetShortName}) {
        const std::string firstText = ReadText(first, pGetter);
        const std::string secondText = ReadText(second, pGetter);
        if (!firstText.empty() && !secondText.empty()) {
            return firstText == secondText;
        }
    }
    return false;
}

}  // namespace

CKroAudioDeviceEnumerator::CKroAudioDeviceEnumerator(RefPtr<IZubAudioDeviceEnumerator> pAudioEnu,
                                                     KroDeviceInOutType eInOutType)
    : m_eInOutType(eInOutType), m_pAudioEnu(std::move(pAudioEnu)) {
    KRO_INFO_THIS("CKroAudioDeviceEnumerator::CKroAudioDeviceEnumerator(), pAudioEnu:" << m_pAudioEnu << ", InOutType:"
                                                                                       << m_eInOutType);
}

CKroAudioDeviceEnumerator::~CKroAudioDeviceEnumerator() {
    KRO_INFO_THIS("CKroAudioDeviceEnumerator::~CKroAudioDeviceEnumerator()");
}

KroResult CKroAudioDeviceEnumerator::GetDeviceNumber(int32_t* pNumber) {
    if (!m_pAudioEnu) {
        KRO_ERROR_THIS("CKroAudioDeviceEnumerator::GetDeviceNumber, Audio engine [m_pAudioEnu] is NULL");
        return KRO_E_INVALIDPOINTER;
    }
    if (!IsDeviceDirection(m_eInOutType) || !pNumber) {
        return KRO_E_INVALIDARG;
    }
    *pNumber = std::invoke(DirectionOf(m_eInOutType).pCountDevices, m_pAudioEnu);
    static CallCounter s_calls;
    if (s_calls.Every(kLogPeriod)) {
        KRO_INFO_THIS("CKroAudioDeviceEnumerator::GetDeviceNumber(), InOutType:" << m_eInOutType
                                                                                 << ", Number:" << *pNumber);
    }
    return KRO_S_OK;
}

KroResult CKroAudioDeviceEnumerator::GetDevice(int32_t iIndex, IKroMediaDevice** ppDevice) {
    if (!m_pAudioEnu) {
        return KRO_E_INVALIDPOINTER;
    }
    if (!IsDeviceDirection(m_eInOutType)) {
        return KRO_E_INVALIDARG;
    }
    const AudioDirection& direction = DirectionOf(m_eInOutType);
    // Counted afresh in each call, so the index is checked against the present list and not
    // against a number the host got earlier. With two devices, indexes 0 and 1 pass and 2 is
    // refused.
    const int32_t iNumber = std::invoke(direction.pCountDevices, m_pAudioEnu);
    if (!ppDevice || iIndex < 0 || iIndex >= iNumber) {
        KRO_ERROR_THIS("CKroAudioDeviceEnumerator::GetDevice(), Invalid arguments, iIndex:"
                       << iIndex << ",Number:" << iNumber << ",ppDevice=" << ppDevice);
        return KRO_E_INVALIDARG;
    }
    const auto pDevice = MakeAudioDevice(m_eInOutType, [&](AudioDeviceDescriptor& device) {
        return std::invoke(direction.pGetDeviceAt, m_pAudioEnu, iIndex, device) == ZUB_OK;
    });
    // Null stands for a refusal by the engine as well as for missing memory. Both give the
    // direction's own code, and *ppDevice is not written.
    if (!pDevice) {
        KRO_WARNING_THIS("CKroAudioDeviceEnumerator::GetDevice() failed, iIndex:" << iIndex);
        return direction.noDevice;
    }
    const AudioDeviceDescriptor& device = pDevice->Descriptor();
    KRO_INFO_THIS("CKroAudioDeviceEnumerator::GetDevice(), iIndex:"
                  << iIndex << ", device CoreID:" << TextOf(device.sCoreID) << ", friendlyName:" << MaskedName(device)
                  << ", dwDefaultSampleRate:" << device.dwDefaultSampleRate
                  << ", USB serial number:" << TextOf(device.sUSBSerialNumber) << ", total device number:" << iNumber);
    return HandOut(pDevice, ppDevice);
}

// One must be a microphone and the other a speaker, so a device compared with itself gives false.
// The null tests come first because the later ones dereference both pointers. m_pAudioEnu plays no
// part.
bool CKroAudioDeviceEnumerator::IsSameUSBDevice(IKroMediaDevice* pFirst, IKroMediaDevice* pSecond) {
    if (!pFirst || !pSecond || !IsUSB(*pFirst) || !IsUSB(*pSecond) || InOutTypeOf(*pFirst) == InOutTypeOf(*pSecond)) {
        return false;
    }
    const bool bSame = BelongToOneProduct(*pFirst, *pSecond);
    static CallCounter s_calls;
    if (s_calls.Every(kLogPeriod)) {
        KRO_INFO_THIS("CKroAudioDeviceEnumerator::IsSameUSBDevice, result = " << bSame);
    }
    return bSame;
}

void CKroAudioDeviceEnumerator::SetEnumeratorOption(uint32_t uValue) {
    if (m_pAudioEnu) {
        m_pAudioEnu->SetOption(uValue);
    }
}

// What sets the two defaults apart. Only bConsole reaches the engine; the texts are for the log.
struct CKroAudioSysDefaultDevice::Role {
    bool bConsole;
    const char* pMethod;
    const char* pMicrophone;
};

CKroAudioSysDefaultDevice::CKroAudioSysDefaultDevice(RefPtr<IZubAudioDeviceEnumerator> pAudioEnu)
    : m_pAudioEnu(std::move(pAudioEnu)) {
    // CKroAudioDeviceController::GetDefaultDevice makes one of these objects per successful
    // enumerator lookup, so an unthinned line would come about as often as hosts ask.
    static CallCounter s_calls;
    if (s_calls.Every(kLogPeriod)) {
        KRO_INFO_THIS("CKroAudioSysDefaultDevice::CKroAudioSysDefaultDevice()");
    }
}

CKroAudioSysDefaultDevice::~CKroAudioSysDefaultDevice() {
    static CallCounter s_calls;
    if (s_calls.Every(kLogPeriod)) {
        KRO_INFO_THIS("CKroAudioSysDefaultDevice::~CKroAudioSysDefaultDevice()");
    }
}

KroResult CKroAudioSysDefaultDevice::GetDefaultDevice(IKroMediaDevice** ppDevice, KroDeviceInOutType eType) {
    return GetDevice({true, "CKroAudioSysDefaultDevice::GetDefaultDevice", "microphone"}, ppDevice, eType);
}

KroResult CKroAudioSysDefaultDevice::GetDefaultCommunicationDevice(IKroMediaDevice** ppDevice,
                                                                   KroDeviceInOutType eType) {
    return GetDevice({false, "CKroAudioSysDefaultDevice::GetDefaultCommunicationDevice", "communication microphone"},
                     ppDevice, eType);
}

// The out pointer is tested before the enumerator, the reverse of
// CKroAudioDeviceEnumerator::GetDevice: with both null this gives KRO_E_INVALIDARG and the other
// KRO_E_INVALIDPOINTER.
KroResult CKroAudioSysDefaultDevice::GetDevice(const Role& role, IKroMediaDevice** ppDevice, KroDeviceInOutType eType) {
    if (!ppDevice) {
        KRO_ERROR_THIS(role.pMethod << "(), Invalid arguments, ppDevice is NULL.");
        return KRO_E_INVALIDARG;
    }
    if (!m_pAudioEnu) {
        KRO_ERROR_THIS(role.pMethod << "(), Audio device enumerator [m_pAudioEnu] is NULL.");
        return KRO_E_INVALIDPOINTER;
    }
    if (!IsDeviceDirection(eType)) {
        return KRO_E_INVALIDARG;
    }
    const auto pDevice = MakeAudioDevice(eType, [&](AudioDeviceDescriptor& device) {
        return std::invoke(DirectionOf(eType).pGetDefaultDevice, m_pAudioEnu, device, role.bConsole) == ZUB_OK;
    });
    // An engine result other than ZUB_OK and missing memory both end here, with the same code as a
    // missing enumerator; only the log separates that last case.
    if (!pDevice) {
        KRO_ERROR_THIS(role.pMethod << ", can't get default "
                                    << (eType == KroDeviceInOutType_Capture ? role.pMicrophone : "speaker") << ".");
        return KRO_E_INVALIDPOINTER;
    }
    KRO_INFO_THIS(role.pMethod << ", get audio default device, friendName:" << MaskedName(pDevice->Descriptor())
                               << " ,type = " << eType);
    return HandOut(pDevice, ppDevice);
}

}  // namespace kro
