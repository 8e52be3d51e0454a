#include "audio_device/KroAudioDeviceNotifier.h"

#include <functional>

#include "audio_device/KroAudioDevice.h"
#include "audio_device/KroAudioEvents.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

KroDeviceEventType EventTypeOf(uint32_t eChange) {
    switch (eChange) {
        case ZubDeviceChange_PluggedIn:
            return KroDeviceEvent_Added;
        case ZubDeviceChange_PluggedOut:
            return KroDeviceEvent_Removed;
        case ZubDeviceChange_DataSource:
            return KroDeviceEvent_DataSourceChanged;
        default:
            return KroDeviceEvent_AudioOther;
    }
}

KroDeviceChangeEvent MakeEvent(const std::string& coreId, KroDeviceEventType eType) {
    return {coreId.c_str(), static_cast<int32_t>(coreId.size()), eType};
}

}  // namespace

RefPtr<CKroAudioDeviceNotifier> NewAudioDeviceNotifier(RefPtr<IZubAudioDeviceEnumerator> pEnum,
                                                       KroDeviceInOutType eInOutType) {
    auto pNotifier = MakeRef<CKroAudioDeviceNotifier>(std::move(pEnum), eInOutType);
    if (pNotifier) {
        pNotifier->Init();
    }
    return pNotifier;
}

CKroAudioDeviceNotifier::CKroAudioDeviceNotifier(RefPtr<IZubAudioDeviceEnumerator> pEnum, KroDeviceInOutType eInOutType)
    : m_eInOutType(eInOutType), m_pEnum(std::move(pEnum)) {
    KRO_INFO_THIS("CKroAudioDeviceNotifier::CKroAudioDeviceNotifier end with KroDeviceInOutType:" << eInOutType);
}

// An enabled notifier holds itself, so UnInit has nothing left to do by now.
CKroAudioDeviceNotifier::~CKroAudioDeviceNotifier() {
    KRO_INFO_THIS("CKroAudioDeviceNotifier::~CKroAudioDeviceNotifier() Begin");
    KRO_INFO_THIS("CKroAudioDeviceNotifier::~CKroAudioDeviceNotifier() end");
}

void CKroAudioDeviceNotifier::Init() {
    if (m_pEnum) {
        m_pSelf = this;
        m_pEnum->RegisterNotification(this);
        AddObserverGroup<IKroMediaDeviceObserver>();
        const std::lock_guard lock(m_mutex);
        m_pSysDefaultDevice = NewAudioSysDefaultDevice(m_pEnum);
        m_bEnabled = true;
    } else {
        KRO_ERROR_THIS("CKroAudioDeviceNotifier::Init() m_pEnum is NULL");
    }
    KRO_INFO_THIS("CKroAudioDeviceNotifier::Init() end");
}

void CKroAudioDeviceNotifier::UnInit() {
    if (!m_bEnabled.exchange(false)) {
        return;
    }
    const auto pSelf = std::move(m_pSelf);  // Outlives the lock below.
    KRO_INFO_THIS("CKroAudioDeviceNotifier::UnInit() UnregisterNotification");
    m_pEnum->UnregisterNotification(this, true);
    RemoveObserverGroup<IKroMediaDeviceObserver>();
    KRO_INFO_THIS("CKroAudioDeviceNotifier::UnInit() Release m_pEnum");
    m_pEnum.Reset();

    const std::lock_guard lock(m_mutex);
    m_announced.fill(nullptr);
    m_pSysDefaultDevice.Reset();
    KRO_INFO_THIS("CKroAudioDeviceNotifier::UnInit(), end()");
}

void CKroAudioDeviceNotifier::OnDeviceChange(const AudioDeviceDescriptor* pDevice, uint32_t eChange) {
    if (!m_bEnabled || !pDevice) {
        return;
    }
    const auto eDirection = pDevice->flow == ZubFlow_Capture ? KroDeviceInOutType_Capture : KroDeviceInOutType_Playback;
    if (eDirection == m_eInOutType) {
        PostAudioEvent(
            this, [this, coreId = std::string(TextOf(pDevice->sCoreID)), eChange] { AnnounceDevice(coreId, eChange); });
    }
}

void CKroAudioDeviceNotifier::OnDefaultDeviceChange(uint32_t eKind) {
    const bool bCapture = m_eInOutType == KroDeviceInOutType_Capture;
    if (!m_bEnabled) {
        return;
    }
    if (eKind == (bCapture ? ZubDefaultDevice_Capture : ZubDefaultDevice_Playback)) {
        PostAudioEvent(this, [this] { AnnounceDefault(kConsole); });
    } else if (eKind == (bCapture ? ZubDefaultDevice_CommunicationCapture : ZubDefaultDevice_CommunicationPlayback)) {
        PostAudioEvent(this, [this] { AnnounceDefault(kCommunication); });
    }
}

void CKroAudioDeviceNotifier::OnDeviceNotify(uint32_t eKind) {
    if (!m_bEnabled) {
        return;
    }
    const RefPtr pSelf(this);  // An observer may end the media engine.
    if (eKind == ZubDeviceNotify_DefaultsMayDiffer) {
        OnDefaultDeviceChange(ZubDefaultDevice_Playback);
        OnDefaultDeviceChange(ZubDefaultDevice_Capture);
    } else if (eKind == ZubDeviceNotify_ServiceLost) {
        SendEvent({nullptr, 0, KroDeviceEvent_AudioServiceEvent1});
    } else if (eKind == ZubDeviceNotify_ServiceReset) {
        SendEvent({nullptr, 0, KroDeviceEvent_AudioServiceEvent2});
    }
}

void CKroAudioDeviceNotifier::AnnounceDevice(const std::string& coreId, uint32_t eChange) {
    const KroDeviceEventType eType = EventTypeOf(eChange);
    SendEvent(MakeEvent(coreId, eType));
    if (eType == KroDeviceEvent_DataSourceChanged) {
        KRO_INFO_THIS("CKroAudioDeviceNotifier::OnDeviceChange() ZUBAE_DEVICE_DATASRCCHANGED Msg!");
    } else if (eType == KroDeviceEvent_AudioOther) {
        KRO_INFO_THIS("CKroAudioDeviceNotifier::OnDeviceChange() AudioService Restart!!");
    } else {
        KRO_INFO_THIS("CKroAudioDeviceNotifier::OnDeviceChange(),a new audio device "
                      << (eType == KroDeviceEvent_Added ? "plugged-in" : "plugged-out") << ",InOut:" << m_eInOutType
                      << ",GUID:" << coreId);
    }
}

RefPtr<IKroMediaDevice> CKroAudioDeviceNotifier::TakeNewDefault(DefaultRole eRole) {
    const auto pGetter = eRole == kConsole ? &IKroSysDefaultDevice::GetDefaultDevice
                                           : &IKroSysDefaultDevice::GetDefaultCommunicationDevice;
    const std::lock_guard lock(m_mutex);
    RefPtr<IKroMediaDevice> pDevice;
    if (!m_bEnabled || !m_pSysDefaultDevice ||
        std::invoke(pGetter, m_pSysDefaultDevice, pDevice.Receive(), m_eInOutType) != KRO_S_OK) {
        return nullptr;
    }
    RefPtr<IKroMediaDevice>& pAnnounced = m_announced[eRole];
    if (pAnnounced && pAnnounced->IsSameDevice(pDevice.Get()) == KRO_S_OK) {
        return nullptr;
    }
    pAnnounced = pDevice;
    return pDevice;
}

void CKroAudioDeviceNotifier::AnnounceDefault(DefaultRole eRole) {
    const RefPtr<IKroMediaDevice> pDevice = TakeNewDefault(eRole);
    const CKroAudioDevice* pAudioDevice = AsAudioDevice(pDevice.Get());
    if (!pAudioDevice) {
        return;
    }
    const std::string coreId(TextOf(pAudioDevice->Descriptor().sCoreID));
    if (eRole == kConsole) {
        SendEvent(MakeEvent(coreId, KroDeviceEvent_DefaultChanged));
        return;
    }
    SendEvent(MakeEvent(coreId, KroDeviceEvent_DefaultCommunicationChanged));
    KRO_INFO_THIS(
        "CKroAudioDeviceNotifier::OnDefaultCommunicationDeviceChange(),system audio default communcation "
        "device is changed, current device's CoredID ="
        << coreId);
}

void CKroAudioDeviceNotifier::SendEvent(const KroDeviceChangeEvent& event) {
    NotifyObservers<IKroMediaDeviceObserver>([&](IKroMediaDeviceObserver& observer) {
        if (m_bEnabled) {
            KRO_INFO_THIS("CKroAudioDeviceNotifier::SendEvent pDeviceObs ptr is:" << &observer);
            observer.OnDeviceChanged(this, &event);
        }
    });
}

}  // namespace kro
