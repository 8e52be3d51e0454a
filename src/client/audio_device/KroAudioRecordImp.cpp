#include "audio_device/KroAudioRecordImp.h"

#include "audio_device/KroAudioDevice.h"
#include "audio_device/KroAudioDeviceManager.h"

namespace kro {

CKroAudioRecordDataRender::~CKroAudioRecordDataRender() {
    KRO_INFO_THIS("CKroAudioRecordDataRender::~CKroAudioRecordDataRender() end");
}

void CKroAudioRecordDataRender::AddDataSink(IKroAudioRecordDataSink* pSink) {
    if (pSink) {
        const std::lock_guard lock(m_mutex);
        m_sinks.Add(pSink);
    }
}

void CKroAudioRecordDataRender::RemoveDataSink(IKroAudioRecordDataSink* pSink) {
    if (pSink) {
        const std::lock_guard lock(m_mutex);
        m_sinks.Remove(pSink);
    }
}

KroResult CKroAudioRecordDataRender::RenderMediaData(uint32_t, KroMediaFormatType, const void* pFormat,
                                                     const uint8_t* pData, uint32_t uLength) {
    if (!pFormat || !pData || uLength == 0) {
        KRO_WARNING_THIS("CKroAudioRecordDataRender::RenderMediaData() invalid parameter! pData = "
                         << pData << "length = " << uLength);
        return KRO_E_INVALIDARG;
    }
    const auto& format = *static_cast<const KroAudioRawFormat*>(pFormat);
    Deliver(pData, uLength, format);
    if (const auto fLevel = CalcBlockLevelDb(pData, uLength, format.iBitsPerSample)) {
        m_fLevel.store(*fLevel, std::memory_order_relaxed);
    }
    return KRO_S_OK;
}

void CKroAudioRecordDataRender::Deliver(const uint8_t* pData, uint32_t uLength, const KroAudioRawFormat& format) {
    const std::lock_guard lock(m_mutex);
    for (uint32_t i = 0; i < m_sinks.Size(); ++i) {
        m_sinks[i].OnRecordData(pData, uLength, &format);
    }
}

CKroAudioRecordImp::CKroAudioRecordImp(uint32_t uCallID) {
    KRO_INFO_THIS("CKroAudioRecordImp::CKroAudioRecordImp() ,m_uCallID = " << uCallID);
}

CKroAudioRecordImp::~CKroAudioRecordImp() {
    Close(nullptr);
    KRO_INFO_THIS("CKroAudioRecordImp::~CKroAudioRecordImp() end");
}

KroResult CKroAudioRecordImp::Init() {
    KRO_INFO_THIS("CKroAudioRecordImp::Init() end");
    return KRO_S_OK;
}

void CKroAudioRecordImp::SetAudioDeviceMgrSink(RefPtr<IKroAudioDeviceManager> pDeviceManager) {
    KRO_INFO_THIS("CKroAudioRecordImp:: SetAudioDeviceMgrSink() sink = " << pDeviceManager);
    if (pDeviceManager) {
        const std::lock_guard lock(m_mutex);
        m_pDeviceManager = std::move(pDeviceManager);
    }
}

KroResult CKroAudioRecordImp::Open(IKroMediaDevice* pDevice, IKroAudioRecordDataSink* pSink) {
    KRO_INFO_THIS("CKroAudioRecordImp::Open() IKroMediaDevice =  " << pDevice << "IKroAudioRecordDataSink = " << pSink);
    if (!AsAudioDevice(pDevice)) {
        return KRO_E_INVALIDPOINTER;
    }
    const std::lock_guard lock(m_mutex);
    m_pDevice = pDevice;
    m_render.AddDataSink(pSink);
    return KRO_S_OK;
}

KroResult CKroAudioRecordImp::Close(IKroAudioRecordDataSink* pSink) {
    const std::lock_guard lock(m_mutex);
    KRO_INFO_THIS("CKroAudioRecordImp::Close() begin");
    m_render.RemoveDataSink(pSink);  // Also when another sink's Close has taken the device.
    const KroResult result = StopDevice("Close");
    m_pDevice.Reset();
    return result;
}

KroResult CKroAudioRecordImp::StartRecord() {
    const std::lock_guard lock(m_mutex);
    KRO_INFO_THIS("CKroAudioRecordImp::StartRecord() begin ");
    if (!m_pDevice) {
        return KRO_E_INVALIDPOINTER;
    }
    if (m_pStartedDevice || !m_pDeviceManager) {
        return KRO_S_OK;
    }
    const KroResult result = m_pDeviceManager->Open(m_pDevice.Get(), &kLocalAudioFormat, &m_render);
    if (result == KRO_S_OK) {
        m_pStartedDevice = m_pDevice;
    }
    return result;
}

KroResult CKroAudioRecordImp::StopRecord() {
    const std::lock_guard lock(m_mutex);
    KRO_INFO_THIS("CKroAudioRecordImp::StopRecord() begin ");
    return StopDevice("StopRecord");
}

KroResult CKroAudioRecordImp::StopDevice(const char* pMethod) {
    if (!m_pDevice) {
        return KRO_E_INVALIDPOINTER;
    }
    const RefPtr<IKroMediaDevice> pStarted = std::move(m_pStartedDevice);
    if (!pStarted) {
        return KRO_S_OK;
    }
    const KroResult result = m_pDeviceManager->Close(pStarted.Get(), &m_render);
    KRO_INFO_THIS("CKroAudioRecordImp::" << pMethod << "() close device, ret = " << result);
    return result;
}

float CKroAudioRecordImp::GetVoiceLevel() {
    const float fLevel = m_render.Level();
    if (m_levelCalls.Every(kLevelLogPeriod)) {
        KRO_INFO_THIS("CKroAudioRecordImp:: GetVoiceLevel() level = " << fLevel);
    }
    return fLevel;
}

}  // namespace kro
