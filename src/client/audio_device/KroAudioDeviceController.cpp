/*
 * Passes a host's choice of microphone and speaker on to the audio engine and makes device objects
 * from what the engine reports. Calls that set or get a device go through Run, which holds the
 * engine for the length of the call and checks the argument before the operation's own lambda
 * starts. Change notices take the engine reference themselves, and the raw format calls end
 * without touching the engine. The engine is held weakly, so it may go away between two calls, and
 * later calls then answer with an error.
 */
#include "audio_device/KroAudioDeviceController.h"

#include "audio_device/KroAudioDevice.h"
#include "audio_device/KroAudioDeviceEnumerator.h"
#include "audio_device/KroAudioDirection.h"
#include "core/KroOutPointer.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

constexpr char kClass[] = "CKroAudioDeviceController::";
constexpr char kNullDevice[] = "Invalid arguments, pDevice is NULL";
constexpr char kNullOutPointer[] = "Invalid arguments, ppDevice is NULL";
constexpr char kNullOutPointerMisspelt[] = "Invalid atguments, ppDevice is NULL";

// Denied access and a blocked device become one code here, whereas DescribeDeviceError in
// KroAudioDeviceErrorMap.cpp keeps them apart. Results without a case end as KRO_E_FAIL, so the
// engine's own number survives only in the log line of SetDevice.
KroResult MapSelectionResult(ZubResult result) {
    switch (result) {
        case ZUB_OK:
            return KRO_S_OK;
        case ZUB_E_DEVICE_IN_USE:
            return KRO_E_AUDIO_DEVICE_IN_USE;
        case ZUB_E_DEVICE_ACCESS_DENIED:
        case ZUB_E_DEVICE_BLOCKED:
            return KRO_E_AUDIO_ACCESS_DENIED;
        default:
            return KRO_E_FAIL;
    }
}

}  // namespace

CKroAudioDeviceController::CKroAudioDeviceController(std::weak_ptr<IZubAudioEngine> pAudioEngine)
    : m_ZubAudioEngine(std::move(pAudioEngine)) {
    KRO_DETAIL_THIS(kClass << "CKroAudioDeviceController begin");
    KRO_INFO_THIS(kClass << "CKroAudioDeviceController end, m_ZubAudioEngine:" << m_ZubAudioEngine.expired());
}

CKroAudioDeviceController::~CKroAudioDeviceController() {
    KRO_DETAIL_THIS(kClass << "~CKroAudioDeviceController begin");
    KRO_INFO_THIS(kClass << "~CKroAudioDeviceController end");
}

// The engine is checked before the argument, so a null argument without an engine gives
// KRO_E_INVALIDPOINTER, not KRO_E_INVALIDARG. body may rely on both without testing them again.
template <typename Body>
KroResult CKroAudioDeviceController::Run(const Operation& operation, const void* pArgument, Body body) {
    KRO_DETAIL_THIS(kClass << operation.pMethod << " begin");
    // The strong reference keeps the engine alive until body has returned, even if its owner lets
    // go on another thread meanwhile.
    const auto pEngine = m_ZubAudioEngine.lock();
    if (!pEngine) {
        KRO_ERROR_THIS(kClass << operation.pMethod << ", Audio engine [m_ZubAudioEngine] is NULL");
        return KRO_E_INVALIDPOINTER;
    }
    if (!pArgument) {
        KRO_ERROR_THIS(kClass << operation.pMethod << ", " << operation.pNullComplaint);
        return KRO_E_INVALIDARG;
    }
    return body(*pEngine);
}

KroResult CKroAudioDeviceController::SetDevice(const Operation& operation, KroDeviceInOutType eType,
                                               IKroMediaDevice* pDevice) {
    // The cast also gives null for a camera or a host's own device object, so Run refuses these
    // with the null complaint and KRO_E_INVALIDARG. The lambda reads pAudioDevice only after that
    // test.
    const CKroAudioDevice* pAudioDevice = AsAudioDevice(pDevice);
    return Run(operation, pAudioDevice, [&](IZubAudioEngine& engine) {
        const AudioDeviceDescriptor& device = pAudioDevice->Descriptor();
        const ZubResult result = (engine.*DirectionOf(eType).pSetDevice)(device);
        KRO_INFO_THIS(kClass << operation.pMethod << operation.pEnd << TextOf(device.sGUID)
                             << ", sFriendlyName:" << MaskedName(device) << ", nResult:" << result);
        return MapSelectionResult(result);
    });
}

KroResult CKroAudioDeviceController::GetDevice(const Operation& operation, KroDeviceInOutType eType,
                                               IKroMediaDevice** ppDevice) {
    return Run(operation, ppDevice, [&](IZubAudioEngine& engine) {
        // MakeAudioDevice runs fill before it measures the descriptor's texts, so the engine has
        // to write the descriptor in here and not afterwards. As fill answers true in every case,
        // only a lack of memory leaves the device null.
        const auto fill = [&](AudioDeviceDescriptor& device) {
            (engine.*DirectionOf(eType).pGetDevice)(device);
            KRO_INFO_THIS(kClass << operation.pMethod << operation.pEnd << MaskedName(device));
            return true;  // Hosts expect an empty device when none is in use.
        };
        return HandOut(MakeAudioDevice(eType, fill), ppDevice);
    });
}

KroResult CKroAudioDeviceController::SetCaptureDevice(IKroMediaDevice* pDevice) {
    return SetDevice({"SetCaptureDevice", kNullDevice, " end, GUID:"}, KroDeviceInOutType_Capture, pDevice);
}

KroResult CKroAudioDeviceController::SetPlayDevice(IKroMediaDevice* pDevice) {
    return SetDevice({"SetPlayDevice", kNullDevice, " end,GUID:"}, KroDeviceInOutType_Playback, pDevice);
}

KroResult CKroAudioDeviceController::GetCaptureDevice(IKroMediaDevice** ppDevice) {
    return GetDevice({"GetCaptureDevice", kNullOutPointer, " end, Friend Name :"}, KroDeviceInOutType_Capture,
                     ppDevice);
}

KroResult CKroAudioDeviceController::GetPlayDevice(IKroMediaDevice** ppDevice) {
    return GetDevice({"GetPlayDevice", kNullOutPointerMisspelt, " end, FriendName = "}, KroDeviceInOutType_Playback,
                     ppDevice);
}

KroResult CKroAudioDeviceController::GetDefaultDevice(IKroMediaDevice** ppDevice, KroDeviceInOutType eType) {
    // pEnd stays null in this Operation, which works as long as Run reads only the other two
    // texts.
    return Run({"GetDefaultDevice", kNullOutPointerMisspelt}, ppDevice, [&](IZubAudioEngine& engine) {
        RefPtr<IZubAudioDeviceEnumerator> pZubDeviceEnum;
        engine.GetDeviceEnumerator(pZubDeviceEnum.Receive());
        if (!pZubDeviceEnum) {
            KRO_ERROR_THIS(kClass << "GetDefaultDevice, pZubDeviceEnum is NULL");
            return KRO_E_INVALIDPOINTER;
        }
        // The helper lives for this call only and is asked for the communication default, not the
        // console one. It also checks eType, so a type other than capture or playback comes back
        // as KRO_E_INVALIDARG.
        const auto pDefaults = NewAudioSysDefaultDevice(pZubDeviceEnum);
        return pDefaults ? pDefaults->GetDefaultCommunicationDevice(ppDevice, eType) : KRO_E_OUTOFMEMORY;
    });
}

KroResult CKroAudioDeviceController::RefuseFormat(const char* pMethod, const KroAudioRawFormat* pFormat) {
    if (pFormat) {
        KRO_INFO_THIS(kClass << pMethod << ",RawType:" << pFormat->eRawType
                             << ",bitsPerSample:" << pFormat->iBitsPerSample << ",sampleRate" << pFormat->iSampleRate
                             << ",ret=" << KRO_E_NOTIMPL);
    }
    return KRO_E_NOTIMPL;
}

KroResult CKroAudioDeviceController::SetCaptureFormat(const KroAudioRawFormat* pFormat) {
    // Null has an answer of its own only here; the other three format methods return KRO_E_NOTIMPL
    // for it, without a log line.
    if (!pFormat) {
        KRO_ERROR_THIS(kClass << "SetCaptureFormat, Invalid arguments, pFormat is NULL");
        return KRO_E_INVALIDARG;
    }
    return RefuseFormat("SetCaptureFormat()", pFormat);
}

KroResult CKroAudioDeviceController::GetCaptureFormat(KroAudioRawFormat* pFormat) {
    return RefuseFormat("GetCaptureFormat", pFormat);
}

KroResult CKroAudioDeviceController::SetPlayFormat(const KroAudioRawFormat* pFormat) {
    return RefuseFormat("SetPlayFormat", pFormat);
}

KroResult CKroAudioDeviceController::GetPlayFormat(KroAudioRawFormat* pFormat) {
    return RefuseFormat("GetPlayFormat", pFormat);
}

KroResult CKroAudioDeviceController::DeviceChangedNotification(int32_t notificationType, int32_t deviceValue,
                                                               int32_t moreValue) {
    const auto pEngine = m_ZubAudioEngine.lock();
    KRO_INFO_THIS(kClass << "DeviceChangedNotification,notificationType = " << notificationType << " deviceValue = "
                         << deviceValue << " moreValue = " << moreValue << " m_ZubAudioEngine = " << !pEngine);
    // Both ends of the range count as known. A number outside it reaches the engine as
    // ZubHostDeviceChange_Other with both values unchanged, while the log line above keeps the
    // number the host sent.
    const bool bKnown = notificationType >= ZubHostDeviceChange_First && notificationType <= ZubHostDeviceChange_Last;
    const int32_t eType = bKnown ? notificationType : ZubHostDeviceChange_Other;
    return pEngine ? pEngine->DeviceChangedNotification(eType, deviceValue, moreValue) : KRO_E_NOTIMPL;
}

}  // namespace kro
