#include "audio_device/KroAudioEngineStatusNotifier.h"

#include <algorithm>

#include "audio_device/KroAudioDeviceErrorMap.h"
#include "audio_device/KroAudioEvents.h"
#include "audio_device/KroDeviceDescriptor.h"
#include "core/KroTrace.h"
#include "platform/audio/ZubAudioEngine.h"

namespace kro {
namespace {

using Observer = IKroAudioEngineStatusObserver;

constexpr char kClass[] = "CKroAudioEngineStatusNotifier::";

struct EventRow {
    ZubEngineEvent eEngineEvent;
    KroAudioEngineEventType eType;
    const char* pOneByteName;  ///< Null for an event of any size.
    const char* pWrongSizeTail = "";
};

constexpr EventRow kEventRows[] = {
    {ZubEngineEvent_General, KroAudioEngineEvent_General, nullptr},
    {ZubEngineEvent_PellitStatus, KroAudioEngineEvent_PellitStatus, "UpdatePelLitStatus"},
    {ZubEngineEvent_PellitSetFailed, KroAudioEngineEvent_PellitSetFailed, "NotifyPelLitSetFailed"},
    {ZubEngineEvent_PlaybackFirstSpeech, KroAudioEngineEvent_PlaybackFirstSpeech, "NotifyPlaybackFirstSpeech",
     "eventType = 5"},
    {ZubEngineEvent_CaptureFirstSpeech, KroAudioEngineEvent_CaptureFirstSpeech, "NotifyCaptureFirstSpeech",
     "eventType = 6"},
};

/// An error or status record with the fields that name the device.
template <typename Record>
Record RecordOf(const AudioDeviceDescriptor& device) {
    static_assert(sizeof(Record::szDeviceName) == sizeof(device.sCoreID));
    Record record{};
    record.iFlow = device.flow;
    record.uDeviceId = static_cast<uint32_t>(device.dwWaveID);
    std::ranges::copy(device.sCoreID, record.szDeviceName);
    record.uDeviceNameLength = std::min<uint32_t>(device.dwCoreIDLen, sizeof(device.sCoreID));
    return record;
}

struct DeviceFields {
    const AudioDeviceDescriptor& device;
};

CYqTextFormator& operator<<(CYqTextFormator& line, DeviceFields fields) {
    return line << ", iFlow:" << fields.device.flow << ", uDeviceId:" << fields.device.dwWaveID
                << ", szDeviceName:" << TextOf(fields.device.sCoreID);
}

}  // namespace

RefPtr<CKroAudioEngineStatusNotifier> NewAudioEngineStatusNotifier(std::weak_ptr<IZubAudioEngine> pAudioEngine) {
    auto pNotifier = MakeRef<CKroAudioEngineStatusNotifier>(std::move(pAudioEngine));
    if (pNotifier) {
        pNotifier->Init();
    }
    return pNotifier;
}

CKroAudioEngineStatusNotifier::CKroAudioEngineStatusNotifier(std::weak_ptr<IZubAudioEngine> pAudioEngine)
    : m_pAudioEngine(std::move(pAudioEngine)) {
    KRO_INFO_THIS(kClass << "CKroAudioEngineStatusNotifier end");
}

// An enabled notifier holds itself, so UnInit has nothing left to do by now.
CKroAudioEngineStatusNotifier::~CKroAudioEngineStatusNotifier() {
    KRO_INFO_THIS(kClass << "~CKroAudioEngineStatusNotifier() begin");
    KRO_INFO_THIS(kClass << "~CKroAudioEngineStatusNotifier() end");
}

void CKroAudioEngineStatusNotifier::Init() {
    if (const auto pEngine = m_pAudioEngine.lock()) {
        m_pSelf = this;
        pEngine->AddAudioEngineSink(this);
        AddObserverGroup<Observer>();
        m_bEnabled = true;
    } else {
        KRO_ERROR_THIS(kClass << "Init() m_pEnum is NULL");
    }
    KRO_INFO_THIS(kClass << "Init() end");
}

void CKroAudioEngineStatusNotifier::UnInit() {
    if (!m_bEnabled.exchange(false)) {
        return;
    }
    const auto pSelf = std::move(m_pSelf);
    if (const auto pEngine = m_pAudioEngine.lock()) {
        KRO_INFO_THIS(kClass << "UnInit() RemoveAudioEngineSink");
        pEngine->RemoveAudioEngineSink(this);
    }
    RemoveObserverGroup<Observer>();
    KRO_INFO_THIS(kClass << "UnInit(), end()");
}

template <typename Deliver>
void CKroAudioEngineStatusNotifier::PostOrRun(const Deliver& deliver) {
    const RefPtr pSelf(this);  // Here and below: an observer may end the media engine.
    if (!PostAudioEvent(this, deliver)) {
        deliver();
    }
}

void CKroAudioEngineStatusNotifier::OnError(int32_t iCode, const char* szMessage, uint32_t,
                                            const AudioDeviceDescriptor* pDevice) {
    if (!pDevice) {
        KRO_INFO_THIS(kClass << "OnError, no deviceID is set!");
        return;
    }
    KRO_INFO_THIS(kClass << "OnError end!with errCode:" << iCode << ",errorMessage:" << szMessage);
    PostOrRun([this, device = CopyDescriptor(*pDevice), iCode] {
        OnDeviceErrNotification(&device, static_cast<uint32_t>(iCode), 0, KroAudioExtraCode_None);
    });
}

void CKroAudioEngineStatusNotifier::OnDeviceErrNotification(const AudioDeviceDescriptor* pDevice, uint32_t uCode,
                                                            uint32_t uRawCode, uint32_t uExtraCode) {
    if (!m_bEnabled) {
        return;
    }
    const RefPtr pSelf(this);
    const KroAudioDeviceErrorInfo info = DescribeDeviceError(pDevice, uCode, uRawCode, uExtraCode);
    if (pDevice) {
        SendNotification(*pDevice, info);
    }
    KRO_INFO_THIS(kClass << "OnDeviceErrNotification, end!, errCode:" << info.uErrorCode);
}

void CKroAudioEngineStatusNotifier::SendNotification(const AudioDeviceDescriptor& device,
                                                     const KroAudioDeviceErrorInfo& info) {
    auto record = RecordOf<KroAudioDeviceErrorDevice>(device);
    record.uDeviceType = info.uExtraCode == KroAudioExtraCode_MarkedDevice ? KroAudioErrorDeviceType_Marked
                                                                           : KroAudioErrorDeviceType_Ordinary;
    record.uRawErrorCode = info.uRawErrorCode;
    NotifyObservers<Observer>([&](Observer& observer) {
        if (!m_bEnabled) {
            return;
        }
        KRO_INFO_THIS(kClass << "SendNotification pDeviceObs Ptr is:" << &observer << ", iFlowType:" << info.iFlowType
                             << ", uErrorCode:" << info.uErrorCode << ", uSubErrorCode:" << info.uSubErrorCode
                             << ", uRawErrorCode:" << info.uRawErrorCode << ", uExtraCode:" << info.uExtraCode
                             << ", uDeviceType:" << record.uDeviceType << DeviceFields{device});
        observer.OnDeviceErrorNotification(&info, &record);
    });
}

void CKroAudioEngineStatusNotifier::PostDeviceStatusNotification(const AudioDeviceDescriptor* pDevice, uint32_t uStatus,
                                                                 uint32_t uReason) {
    if (!pDevice) {
        KRO_INFO_THIS(kClass << "PostDeviceStatusNotification, no deviceID is set!");
        return;
    }
    PostOrRun(
        [this, device = CopyDescriptor(*pDevice), uStatus, uReason] { SendDeviceStatus(device, uStatus, uReason); });
}

void CKroAudioEngineStatusNotifier::SendDeviceStatus(const AudioDeviceDescriptor& device, uint32_t uStatus,
                                                     uint32_t uReason) {
    NotifyObservers<Observer>([&](Observer& observer) {
        if (!m_bEnabled) {
            return;
        }
        auto record = RecordOf<KroAudioDeviceStatusInfo>(device);  // One each: an observer may write to it.
        record.uReason = uReason;
        KRO_INFO_THIS(kClass << "PostDeviceStatusNotification pDeviceObs Ptr is:" << &observer << ", status:" << uStatus
                             << ", reason:" << uReason << DeviceFields{device});
        observer.OnAudioEngineEvent(uStatus, &record, sizeof(record));
    });
}

ZubResult CKroAudioEngineStatusNotifier::OnAudioEngineEvent(uint32_t eEvent, void* pData, uint32_t uSize) {
    if (!m_bEnabled) {
        return KRO_E_NOTREADY;
    }
    if (!pData) {
        return KRO_E_INVALIDPOINTER;
    }
    const RefPtr pSelf(this);
    KRO_INFO_THIS(kClass << "OnAudioEngineEvent, eventType = " << eEvent << ", nEventDataLen" << uSize);
    const EventRow* pRow = std::ranges::find(kEventRows, eEvent, &EventRow::eEngineEvent);
    if (pRow == std::end(kEventRows)) {
        return KRO_S_OK;
    }
    if (pRow->pOneByteName && uSize != 1) {
        KRO_ERROR_THIS(kClass << "OnAudioEngineEvent(" << pRow->pOneByteName
                              << "), Invalid paramters, uSize = " << uSize << pRow->pWrongSizeTail);
        return KRO_S_OK;
    }
    NotifyObservers<Observer>([&](Observer& observer) {
        KRO_INFO_THIS(kClass << "OnAudioEngineEvent pAudioEventObs ptr is:" << &observer << "Type :" << pRow->eType
                             << ", Data len :" << uSize);
        observer.OnAudioEngineEvent(pRow->eType, pData, uSize);
    });
    return KRO_S_OK;
}

ZubResult CKroAudioEngineStatusNotifier::GetAudioConfigData(uint32_t eType, void* pData, uint32_t* puLength,
                                                            uint32_t uThreadId) {
    if (!m_bEnabled) {
        return KRO_E_NOTREADY;
    }
    if (eType != ZubConfigDataType_FromHost) {
        return KRO_S_OK;
    }
    const RefPtr pSelf(this);
    NotifyObservers<Observer>([&](Observer& observer) {
        observer.OnAudioConfigData(KroAudioConfigDataType_Host, pData, puLength, uThreadId);
        KRO_INFO_THIS(kClass << "GetAudioConfigData pAudioEventObs ptr is:" << &observer << ", Type :" << eType
                             << ", Data len :" << (puLength ? *puLength : 0) << ", notifyThreadId: " << uThreadId);
    });
    return KRO_S_OK;
}

}  // namespace kro
