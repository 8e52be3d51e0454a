// The controller's life, how it follows the device, and the host's operations.
#include "audio_device/KroAudioVolumeController.h"

#include <functional>

#include "audio_device/KroAudioDevice.h"
#include "audio_device/KroAudioDirection.h"
#include "core/KroOutPointer.h"
#include "kro/KroAudioEngineStatus.h"
#include "platform/audio/ZubChannelManager.h"

namespace kro {
namespace {

constexpr char kNoEnumerator[] = ", Audio device enumerator [m_pZubDeviceEnum] or m_ZubAudioEngine is NULL";
constexpr char kGotControl[] = "CKroAudioVolumeController::createVolumeController(),GetVolumeControl ";

std::shared_ptr<AudioChannelManagerInterface> ChannelManagerOf(const std::weak_ptr<IZubAudioEngine>& pAudioEngine) {
    const auto pEngine = pAudioEngine.lock();
    return pEngine ? AudioChannelManagerInterface::GetChannelManagerInterfaceV11(pEngine) : nullptr;
}

}  // namespace

RefPtr<CKroAudioVolumeController> NewAudioVolumeController(std::weak_ptr<IZubAudioEngine> pAudioEngine,
                                                           KroDeviceInOutType eInOutType) {
    auto pController = MakeRef<CKroAudioVolumeController>(std::move(pAudioEngine), eInOutType);
    return pController && pController->Init() == KRO_S_OK ? pController : nullptr;
}

CKroAudioVolumeController::CKroAudioVolumeController(std::weak_ptr<IZubAudioEngine> pAudioEngine,
                                                     KroDeviceInOutType eInOutType)
    : m_ZubAudioEngine(std::move(pAudioEngine)), m_iInOutType(eInOutType) {
    KRO_INFO_THIS("CKroAudioVolumeController::CKroAudioVolumeController() end.");
}

CKroAudioVolumeController::~CKroAudioVolumeController() {
    KRO_INFO_THIS("CKroAudioVolumeController::~CKroAudioVolumeController() begin, m_ZubAudioEngine:"
                  << m_ZubAudioEngine.expired() << " m_pZubVolumeControl:" << m_pZubVolumeControl);
    Uninit();
    KRO_INFO_THIS("CKroAudioVolumeController::~CKroAudioVolumeController() end");
}

KroResult CKroAudioVolumeController::Init() {
    if (IsShare()) {
        KRO_INFO_THIS("CKroAudioVolumeController::Init() end. Type = KroDeviceShare");
        return KRO_S_OK;
    }
    KRO_ENTRY("kro::CKroAudioVolumeController::Init", 0, ThisTag{this});
    if (const auto pEngine = m_ZubAudioEngine.lock()) {
        const std::lock_guard lock(m_mutex);
        if (!m_pZubDeviceEnum) {
            pEngine->GetDeviceEnumerator(m_pZubDeviceEnum.Receive());
        }
    }
    CompAndCreateAEVolumeContr();
    const Cached& application = m_cache[KroVolumeControlType_Application];
    const Cached& system = m_cache[KroVolumeControlType_System];
    KRO_INFO_THIS("CKroAudioVolumeController::Init(), Application Volume :"
                  << application.uVolume << ", System Volume :" << system.uVolume
                  << ", Application Mute status :" << application.bMute << ", System Mute status :" << system.bMute);
    AddObserverGroup<IKroAudioVolumeObserver>();
    return KRO_S_OK;
}

void CKroAudioVolumeController::Uninit() {
    KRO_INFO_THIS("CKroAudioVolumeController::Uninit()");
    const std::lock_guard lock(m_mutex);
    DropVolumeControl();  // First, because it is borrowed from the enumerator.
    m_pZubDeviceEnum.Reset();
    m_pStatusNotifier.Reset();
}

void CKroAudioVolumeController::SetNotifySink(RefPtr<IZubAudioEngineSink> pStatusNotifier) {
    if (pStatusNotifier) {
        KRO_INFO_THIS("CKroAudioVolumeController::SetNotifySink():" << pStatusNotifier);
        const std::lock_guard lock(m_mutex);
        m_pStatusNotifier = std::move(pStatusNotifier);
    }
}

std::unique_lock<CYqMutexThreadRecursive> CKroAudioVolumeController::BeginOperation() {
    std::unique_lock lock(m_mutex);
    CompAndCreateAEVolumeContr();
    return lock;
}

void CKroAudioVolumeController::CompAndCreateAEVolumeContr() {
    if (IsShare()) {
        KRO_INFO_THIS("CKroAudioVolumeController::CompAndCreateAEVolumeContr() end, m_iInOutType = " << m_iInOutType);
        return;
    }
    const auto pEngine = m_ZubAudioEngine.lock();
    if (!pEngine) {
        KRO_ERROR_THIS("CKroAudioVolumeController::CompAndCreateAEVolumeContr" << kNoEnumerator);
        return;
    }
    const std::lock_guard lock(m_mutex);
    if (!IsDeviceDirection(m_iInOutType) || !m_pZubVolumeControl || HasDeviceChanged(*pEngine)) {
        CreateAEVolumeController(pEngine);
    }
}

// An engine that names no device differs from the default one that stands in for it, so each call looks that up anew.
bool CKroAudioVolumeController::HasDeviceChanged(IZubAudioEngine& engine) const {
    AudioDeviceDescriptor current;
    (engine.*DirectionOf(m_iInOutType).pGetDevice)(current);
    return !HasSameCoreId(current, *m_device.Lock());
}

void CKroAudioVolumeController::CreateAEVolumeController(const std::shared_ptr<IZubAudioEngine>& pEngine) {
    if (!m_pZubDeviceEnum) {
        KRO_ERROR_THIS("CKroAudioVolumeController::CreateAEVolumeController" << kNoEnumerator);
        return;
    }
    if (IsDeviceDirection(m_iInOutType)) {
        TakeDeviceControl(*pEngine);
    } else {
        TakeDevicelessControl(pEngine);
    }
    for (uint32_t nType = 0; m_pZubVolumeControl && nType < m_cache.size(); ++nType) {
        m_cache[nType].uVolume = m_pZubVolumeControl->GetVolume(nType);
        m_cache[nType].bMute = m_pZubVolumeControl->IsMute(nType);
    }
}

void CKroAudioVolumeController::TakeDeviceControl(IZubAudioEngine& engine) {
    const AudioDirection& direction = DirectionOf(m_iInOutType);
    bool bCommunication = false;
    engine.GetCommunicationDeviceFlag(&bCommunication);
    AudioDeviceDescriptor device;
    (engine.*direction.pGetDevice)(device);
    if (device.dwCoreIDLen == 0) {
        std::invoke(direction.pGetDefaultDevice, m_pZubDeviceEnum, device, !bCommunication);
    }
    m_device.Store(device);

    DropVolumeControl();
    m_pZubDeviceEnum->GetVolumeControl(device, &m_pZubVolumeControl, true);
    const bool bCapture = m_iInOutType == KroDeviceInOutType_Capture;
    KRO_INFO_THIS(kGotControl << (bCapture ? "deviceIn type = " : "deviceOut type= ") << m_iInOutType
                              << (bCapture ? ",m_recordDevice sGUID: " : ", m_playbackDevice sGUID:")
                              << TextOf(device.sGUID) << ", sFriendlyName:" << MaskedName(device));
    if (m_pZubVolumeControl) {
        m_pZubVolumeControl->AddSink(this);
    }
}

void CKroAudioVolumeController::TakeDevicelessControl(const std::shared_ptr<IZubAudioEngine>& pEngine) {
    DropVolumeControl();
    if (const auto pDeviceManager = DeviceManagerInterface::GetInterfaceV11(pEngine)) {
        pDeviceManager->GetVolumeControl(&m_pZubVolumeControl);
    }
    KRO_INFO_THIS(kGotControl << "deviceOut type= " << m_iInOutType);
}

void CKroAudioVolumeController::DropVolumeControl() {
    IZUBVolumeControl* pControl = std::exchange(m_pZubVolumeControl, nullptr);
    if (pControl && IsDeviceDirection(m_iInOutType)) {
        pControl->RemoveSink(this);
    }
}

KroResult CKroAudioVolumeController::GetDevice(IKroMediaDevice** ppDevice) {
    if (!ppDevice) {
        return KRO_E_INVALIDARG;
    }
    *ppDevice = nullptr;
    if (IsShare()) {
        KRO_INFO_THIS("CKroAudioVolumeController:GetDevice Can't get zub volume control  device because m_iInOutType = "
                      << m_iInOutType);
        return KRO_E_INVALIDPOINTER;
    }
    const std::lock_guard lock(m_mutex);
    if (m_pZubVolumeControl) {
        CompAndCreateAEVolumeContr();
    }
    if (!m_pZubVolumeControl) {
        KRO_ERROR_THIS("CKroAudioVolumeController:GetDevice, Can't create zub volume control");
        return KRO_E_INVALIDPOINTER;
    }
    const auto pDevice = MakeAudioDevice(m_iInOutType, [&](AudioDeviceDescriptor& device) {
        m_pZubVolumeControl->GetDevice(device);
        return true;
    });
    KRO_INFO_THIS("CKroAudioVolumeController:GetDevice end, pDevice = " << pDevice);
    return HandOut(pDevice, ppDevice);
}

uint32_t CKroAudioVolumeController::SetVolume(uint32_t uVolume, uint32_t nType) {
    if (IsShare()) {
        const auto pEngine = m_ZubAudioEngine.lock();
        const uint32_t result = pEngine ? pEngine->SetVolume(uVolume, ZubFlow_Sharing) : KroAudioVolume_Failed;
        KRO_INFO_THIS("CKroAudioVolumeController:SetVolume(),control type:ZUBAE_DEVICE_SHARING, set audio volume:"
                      << uVolume << ", result:" << result << ", m_iInOutType = " << m_iInOutType);
        return result;
    }
    const auto lock = BeginOperation();
    const uint32_t result = m_pZubVolumeControl ? SetDeviceVolume(uVolume, nType) : KroAudioVolume_Failed;
    KRO_INFO_THIS("CKroAudioVolumeController:SetVolume(),control type:" << nType << ",set audio volume:" << uVolume
                                                                        << ", result:" << result);
    return result;
}

uint32_t CKroAudioVolumeController::SetDeviceVolume(uint32_t uVolume, uint32_t nType) {
    Cached* pCached = CacheOf(nType);
    if (!pCached) {
        const auto pEngine = m_ZubAudioEngine.lock();
        return pEngine ? pEngine->SetVolume(uVolume, DirectionOf(m_iInOutType).eFlow) : KroAudioVolume_Failed;
    }
    const ZubResult result = m_pZubVolumeControl->SetVolume(uVolume, nType);
    if (result == ZUB_OK) {
        pCached->uVolume = uVolume;
    }
    return result;
}

uint32_t CKroAudioVolumeController::GetVolume(uint32_t nType) {
    auto lock = BeginOperation();
    const AudioDirection& direction = DirectionOf(m_iInOutType);
    uint32_t uVolume = KroAudioVolume_Failed;
    if (const Cached* pCached = CacheOf(nType)) {
        uVolume = pCached->uVolume;
    } else if (const auto pEngine = m_ZubAudioEngine.lock()) {
        pEngine->GetVolume(&uVolume, direction.eFlow);
    }
    if (uVolume <= KroAudioVolume_Max) {
        return uVolume;
    }
    const AudioDeviceDescriptor device = m_device.Load();
    LogUnreadableVolume(device);
    const RefPtr<IZubAudioEngineSink> pStatusNotifier = m_pStatusNotifier;
    lock.unlock();  // A status observer on another thread may be waiting for it, with the observers' lock held.
    if (pStatusNotifier) {
        pStatusNotifier->OnDeviceErrNotification(&device, direction.volumeUnreadable, 0, KroAudioExtraCode_None);
    }
    return uVolume;
}

void CKroAudioVolumeController::LogUnreadableVolume(const AudioDeviceDescriptor& device) const {
    static constexpr AudioDeviceDescriptor kNone;
    const bool bCapture = m_iInOutType == KroDeviceInOutType_Capture;
    const AudioDeviceDescriptor& recordDevice = bCapture ? device : kNone;
    const AudioDeviceDescriptor& playbackDevice = bCapture ? kNone : device;
    KRO_INFO_THIS("CKroAudioVolumeController::GetVolume(), m_pZubVolumeControl = "
                  << m_pZubVolumeControl << ", m_iInOutType = " << m_iInOutType << ",m_recordDevice sGUID:"
                  << TextOf(recordDevice.sGUID) << ", sFriendlyName:" << MaskedName(recordDevice)
                  << ", m_playbackDevice sGUID:" << TextOf(playbackDevice.sGUID)
                  << ", sFriendlyName:" << MaskedName(playbackDevice)
                  << ", m_uSysVolume = " << m_cache[KroVolumeControlType_System].uVolume << ", vol control error now!");
}

uint32_t CKroAudioVolumeController::Mute(uint32_t nType) {
    KRO_ENTRY("kro::CKroAudioVolumeController::Mute", 0, ThisTag{this});
    return SetMute("Mute", true, nType);
}

uint32_t CKroAudioVolumeController::UnMute(uint32_t nType) {
    KRO_ENTRY("kro::CKroAudioVolumeController::UnMute", 0, ThisTag{this});
    return SetMute("UnMute", false, nType);
}

uint32_t CKroAudioVolumeController::SetMute(const char* pMethod, bool bMute, uint32_t nType) {
    const auto lock = BeginOperation();
    uint32_t result = KroAudioVolume_Failed;
    if (m_pZubVolumeControl) {
        result = SetDeviceMute(bMute, nType);
    } else if (const auto pChannels = IsShare() ? ChannelManagerOf(m_ZubAudioEngine) : nullptr) {
        result = pChannels->MuteSharing(bMute);
    }
    KRO_INFO_THIS("CKroAudioVolumeController:" << pMethod << "(),Control type(0:APP, 1:System):" << nType
                                               << ", result:" << result);
    return result;
}

uint32_t CKroAudioVolumeController::SetDeviceMute(bool bMute, uint32_t nType) {
    Cached* pCached = CacheOf(nType);
    if (!pCached) {
        const auto pEngine = m_ZubAudioEngine.lock();
        return pEngine ? std::invoke(DirectionOf(m_iInOutType).pMute, pEngine, bMute) : KroAudioVolume_Failed;
    }
    const ZubResult result = bMute ? m_pZubVolumeControl->Mute(nType) : m_pZubVolumeControl->UnMute(nType);
    if (result == ZUB_OK) {
        pCached->bMute = bMute;
    }
    return result;
}

bool CKroAudioVolumeController::IsMute(uint32_t nType) {
    const auto lock = BeginOperation();
    KRO_DETAIL_THIS("CKroAudioVolumeController:IsMute(),nType:" << nType);
    bool bMute = false;
    if (IsShare()) {
        if (const auto pChannels = ChannelManagerOf(m_ZubAudioEngine)) {
            pChannels->IsSharingMuted(&bMute);
        }
    } else if (const Cached* pCached = CacheOf(nType)) {
        bMute = pCached->bMute;
    } else if (const auto pEngine = m_ZubAudioEngine.lock()) {
        std::invoke(DirectionOf(m_iInOutType).pIsMuted, pEngine, &bMute);
    }
    KRO_DETAIL_THIS("CKroAudioVolumeController:IsMute(),Control type:" << nType << ", is Mute:" << bMute);
    return bMute;
}

}  // namespace kro
