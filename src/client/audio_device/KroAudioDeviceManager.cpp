#include "audio_device/KroAudioDeviceManager.h"

#include "audio_device/KroAudioDataPlaybackEng.h"
#include "audio_device/KroAudioDevice.h"
#include "audio_dsp/KroEngineAudioFormat.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

EngineAudioFormat ToEngineFormat(const KroAudioRawFormat& format) {
    EngineAudioFormat engineFormat;
    ConvertToEngineFormat(format, engineFormat);
    return engineFormat;
}

}  // namespace

CKroAudioDeviceManager::CKroAudioDeviceManager(std::shared_ptr<DeviceManagerInterface> pDeviceManager)
    : m_pDeviceManager(std::move(pDeviceManager)) {
    KRO_INFO_THIS("CKroAudioDeviceManager::CKroAudioDeviceManager");
}

CKroAudioDeviceManager::~CKroAudioDeviceManager() {
    KRO_INFO_THIS("CKroAudioDeviceManager::~CKroAudioDeviceManager");
    for (Transport& transport : m_transports) {
        m_pDeviceManager->CloseDevice(transport.device, &transport.adapter);
    }
}

// Such a speaker is left when the host has opened it on top of the ring tone and not closed it.
void CKroAudioDeviceManager::Uninit() {
    KRO_INFO_THIS("CKroAudioDeviceManager::Uninit");
    const std::lock_guard lock(m_speakerMutex);
    for (auto& [key, speaker] : m_speakers) {
        if (speaker.pHandler) {
            m_pDeviceManager->CloseDevice(speaker.device, std::exchange(speaker.pHandler, nullptr));
        }
    }
}

KroResult CKroAudioDeviceManager::Open(IKroMediaDevice* pDevice, const KroAudioRawFormat* pFormat,
                                       IKroExtendHandler* pExtendHandler) {
    const auto logCall = [&](const char* pTail) {
        KRO_INFO_THIS("CKroAudioDeviceManager::Open ,pDevice = " << pDevice << " pFormat = " << pFormat
                                                                 << " pExtendHandler = " << pExtendHandler << pTail);
    };
    logCall("");
    const CKroAudioDevice* pAudioDevice = AsAudioDevice(pDevice);
    if (!pAudioDevice || !pFormat) {
        return KRO_E_INVALIDPOINTER;
    }
    logCall(pFormat->bExclusiveMode ? "bExclusiveMode = 1" : "bExclusiveMode = 0");
    return pAudioDevice->InOutType() == KroDeviceInOutType_Playback
               ? OpenPlayback(pAudioDevice->Descriptor(), *pFormat, pExtendHandler)
               : OpenCapture(pAudioDevice->Descriptor(), *pFormat, pExtendHandler);
}

KroResult CKroAudioDeviceManager::Close(IKroMediaDevice* pDevice, IKroExtendHandler* pExtendHandler) {
    const CKroAudioDevice* pAudioDevice = AsAudioDevice(pDevice);
    if (!pAudioDevice) {
        return KRO_E_INVALIDPOINTER;
    }
    return pAudioDevice->InOutType() == KroDeviceInOutType_Playback
               ? ClosePlayback(pAudioDevice->Descriptor(), pDevice, pExtendHandler)
               : CloseCapture(pAudioDevice->Descriptor(), pExtendHandler);
}

KroResult CKroAudioDeviceManager::SetFormat(IKroMediaDevice* pDevice, const KroAudioRawFormat* pFormat) {
    KRO_INFO_THIS("CKroAudioDeviceManager::SetFormat,pDevice = " << pDevice << " pFormat = " << pFormat);
    const CKroAudioDevice* pAudioDevice = AsAudioDevice(pDevice);
    if (!pAudioDevice || !pFormat) {
        return KRO_E_FAIL;
    }
    return m_pDeviceManager->SetDeviceFormat(pAudioDevice->Descriptor(), ToEngineFormat(*pFormat));
}

KroResult CKroAudioDeviceManager::OpenPlayback(const AudioDeviceDescriptor& device, const KroAudioRawFormat& format,
                                               IKroExtendHandler* pExtendHandler) {
    const std::lock_guard lock(m_speakerMutex);
    if (const auto it = m_speakers.find(DeviceKeyOf(device)); it != m_speakers.end()) {
        ++it->second.uOpenCount;
        return KRO_S_OK;
    }
    const EngineAudioFormat engineFormat = ToEngineFormat(format);
    if (const ZubResult result = m_pDeviceManager->InitDevice(device, engineFormat); result != ZUB_OK) {
        KRO_INFO_THIS("CKroAudioDeviceManager::Open ,init fail = " << result);
        return result;
    }
    m_pDeviceManager->SetPlayOption(format.bOpenOption != 0);
    DeviceHandler* pHandler = FindPlaybackSource(device, pExtendHandler, true);
    const ZubResult result = m_pDeviceManager->OpenDevice(device, engineFormat, pHandler);
    if (result == ZUB_OK) {
        m_speakers.emplace(DeviceKeyOf(device), OpenSpeaker{device, pHandler, 1});
    }
    return result;
}

KroResult CKroAudioDeviceManager::ClosePlayback(const AudioDeviceDescriptor& device, IKroMediaDevice* pDevice,
                                                IKroExtendHandler* pExtendHandler) {
    const std::lock_guard lock(m_speakerMutex);
    const uint32_t uRemaining = ReleaseOpenCount(device);
    KRO_INFO_THIS("CKroAudioDeviceManager::Close,pDevice = " << pDevice << " pExtendHandler = " << pExtendHandler);
    KRO_INFO_THIS("CKroAudioDeviceManager::Close  number= " << uRemaining);
    return uRemaining != 0 ? KRO_S_OK
                           : m_pDeviceManager->CloseDevice(device, FindPlaybackSource(device, pExtendHandler, false));
}

uint32_t CKroAudioDeviceManager::ReleaseOpenCount(const AudioDeviceDescriptor& device) {
    const auto it = m_speakers.find(DeviceKeyOf(device));
    const uint32_t uRemaining = it == m_speakers.end() ? 0 : --it->second.uOpenCount;
    if (it != m_speakers.end() && uRemaining == 0) {
        m_speakers.erase(it);
    }
    return uRemaining;
}

DeviceHandler* CKroAudioDeviceManager::FindPlaybackSource(const AudioDeviceDescriptor& device,
                                                          IKroExtendHandler* pExtendHandler, bool bCreate) const {
    if (!pExtendHandler || pExtendHandler->GetExtendHandlerType() != KroExtendHandlerType_DataProvider) {
        return nullptr;
    }
    if (auto* pMixing = dynamic_cast<CKroAudioDataPlaybackEngMgr*>(pExtendHandler)) {
        return pMixing->GetKroAudioPlayEng(device, bCreate);
    }
    if (bCreate) {
        KRO_INFO_THIS("CKroAudioDeviceManager::Open Local play pDeviceHandle,init failed! ");
    }
    return nullptr;
}

KroResult CKroAudioDeviceManager::OpenCapture(const AudioDeviceDescriptor& device, const KroAudioRawFormat& format,
                                              IKroExtendHandler* pExtendHandler) {
    DeviceHandler* pHandler = AddExternalTransport(device, pExtendHandler);
    const EngineAudioFormat engineFormat = ToEngineFormat(format);
    ZubResult result = m_pDeviceManager->InitDevice(device, engineFormat);
    if (result == ZUB_OK) {
        result = m_pDeviceManager->SetExclusiveMode(device, format.bExclusiveMode != 0);
    }
    if (result == ZUB_OK) {
        result = m_pDeviceManager->SetCaptureOption(format.bOpenOption != 0);
    }
    if (result == ZUB_OK) {
        result = m_pDeviceManager->OpenDevice(device, engineFormat, pHandler);
    }
    if (result != ZUB_OK) {
        CloseCapture(device, pExtendHandler);
    }
    return result;
}

KroResult CKroAudioDeviceManager::CloseCapture(const AudioDeviceDescriptor& device, IKroExtendHandler* pExtendHandler) {
    Transports taken = TakeExternalTransport(device, pExtendHandler);
    DeviceHandler* pHandler = taken.empty() ? nullptr : &taken.front().adapter;
    const ZubResult result = m_pDeviceManager->CloseDevice(device, pHandler);
    if (pHandler) {
        KRO_INFO_THIS("CKroAudioDeviceManager::Close, remove External pTransport=" << pHandler);
    }
    return result;
}

CKroAudioDeviceManager::Transports::iterator CKroAudioDeviceManager::FindExternalTransport(
    const IKroExtendHandler* pRenderer) {
    return std::ranges::find_if(m_transports,
                                [&](const Transport& transport) { return transport.adapter.Host() == pRenderer; });
}

DeviceHandler* CKroAudioDeviceManager::AddExternalTransport(const AudioDeviceDescriptor& device,
                                                            IKroExtendHandler* pExtendHandler) {
    auto* pRenderer = dynamic_cast<IKroExternalRenderer*>(pExtendHandler);
    const std::lock_guard lock(m_transportMutex);
    if (!pRenderer || FindExternalTransport(pRenderer) != m_transports.end()) {
        return nullptr;
    }
    Transport& transport = m_transports.emplace_back();
    transport.device = device;
    transport.adapter.SetExternalRenderer(pRenderer);
    KRO_INFO_THIS("CKroAudioDeviceManager::Open, add External pTransport=" << &transport.adapter);
    return &transport.adapter;
}

CKroAudioDeviceManager::Transports CKroAudioDeviceManager::TakeExternalTransport(const AudioDeviceDescriptor& device,
                                                                                 IKroExtendHandler* pExtendHandler) {
    Transports taken;
    const std::lock_guard lock(m_transportMutex);
    const auto it = FindExternalTransport(pExtendHandler);
    if (it != m_transports.end() && DeviceKeyOf(it->device) == DeviceKeyOf(device)) {
        taken.splice(taken.end(), m_transports, it);
    }
    return taken;
}

}  // namespace kro
