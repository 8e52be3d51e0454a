#pragma once

#include <atomic>

#include "audio_device/KroDataSinkList.h"
#include "audio_dsp/KroPcm.h"
#include "kro/KroAudioDeviceControl.h"
#include "kro/KroAudioRecord.h"
#include "kro/KroExternalMedia.h"
#include "platform/util/KroObject.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// Passes a microphone's blocks to the host's sinks, on the audio engine's thread, and measures their level. m_mutex
/// guards the sinks and is held while they are called, so a removal waits for a delivery.
class CKroAudioRecordDataRender final : public IKroExternalRenderer {
public:
    ~CKroAudioRecordDataRender() override;

    /// Both ignore null.
    void AddDataSink(IKroAudioRecordDataSink* pSink);
    void RemoveDataSink(IKroAudioRecordDataSink* pSink);
    float Level() const { return m_fLevel.load(std::memory_order_relaxed); }

    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(uint32_t uTimestamp, KroMediaFormatType eFormatType, const void* pFormat,
                              const uint8_t* pData, uint32_t uLength) override;

private:
    void Deliver(const uint8_t* pData, uint32_t uLength, const KroAudioRawFormat& format);

    CYqMutexThreadRecursive m_mutex;
    CKroDataSinkList<IKroAudioRecordDataSink> m_sinks{"CKroAudioRecordDataRender", ThisTag{this}};
    std::atomic<float> m_fLevel{kSilenceDb};
};

/// Any thread may call it. m_mutex guards the three pointers and is held while stopping waits for the audio engine's
/// thread, so GetVoiceLevel, which sinks may call, does without it.
class CKroAudioRecordImp final : public CKroObject<Offers<>, IKroAudioRecordInternal> {
public:
    explicit CKroAudioRecordImp(uint32_t uCallID);
    ~CKroAudioRecordImp() override;

    KroResult Init() override;
    KroResult Open(IKroMediaDevice* pDevice, IKroAudioRecordDataSink* pSink) override;
    KroResult Close(IKroAudioRecordDataSink* pSink) override;
    KroResult StartRecord() override;
    KroResult StopRecord() override;
    float GetVoiceLevel() override;

    /// Null changes nothing.
    void SetAudioDeviceMgrSink(RefPtr<IKroAudioDeviceManager> pDeviceManager);

private:
    KroResult StopDevice(const char* pMethod);

    CKroAudioRecordDataRender m_render;
    CallCounter m_levelCalls;
    CYqMutexThreadRecursive m_mutex;
    RefPtr<IKroAudioDeviceManager> m_pDeviceManager;
    RefPtr<IKroMediaDevice> m_pDevice;
    RefPtr<IKroMediaDevice> m_pStartedDevice;  ///< Set while recording; Open may have chosen another since.
};

/// Null without memory.
inline RefPtr<CKroAudioRecordImp> NewAudioRecord(uint32_t uCallID) {
    return MakeRef<CKroAudioRecordImp>(uCallID);
}

}  // namespace kro
