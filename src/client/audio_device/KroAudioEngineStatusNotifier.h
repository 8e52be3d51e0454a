#pragma once

#include <atomic>
#include <memory>

#include "core/KroMediaEventNotifier.h"
#include "kro/KroAudioEngineStatus.h"
#include "platform/audio/ZubDevices.h"

namespace kro {

/// Passes the audio engine's reports to observers: OnError and PostDeviceStatusNotification on thread 0 (or at once
/// when there is none), the rest on the audio engine's calling thread. Init and UnInit belong to the media engine's
/// thread. It has no lock of its own: the sink methods share only the atomic flag.
class CKroAudioEngineStatusNotifier final
    : public CKroObject<Offers<IKroMediaEventNotifier>, CKroMediaEventNotifier<IKroAudioEngineStatusNotifier>,
                        IZubAudioEngineSink> {
public:
    explicit CKroAudioEngineStatusNotifier(std::weak_ptr<IZubAudioEngine> pAudioEngine);
    ~CKroAudioEngineStatusNotifier() override;

    /// From here to UnInit the notifier holds a reference on itself, as the audio engine holds none.
    void Init();
    /// Ends the events and drops the observers.
    void UnInit();

    using IKroAudioEngineStatusNotifier::AddObserver;
    using IKroAudioEngineStatusNotifier::RemoveObserver;
    KroResult AddObserver(IKroAudioEngineStatusObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult RemoveObserver(IKroAudioEngineStatusObserver* pObserver) override {
        return UnregisterObserver(pObserver);
    }

    void OnError(int32_t iCode, const char* szMessage, uint32_t uReserved,
                 const AudioDeviceDescriptor* pDevice) override;
    void OnDeviceErrNotification(const AudioDeviceDescriptor* pDevice, uint32_t uCode, uint32_t uRawCode,
                                 uint32_t uExtraCode) override;
    ZubResult OnAudioEngineEvent(uint32_t eEvent, void* pData, uint32_t uSize) override;
    ZubResult GetAudioConfigData(uint32_t eType, void* pData, uint32_t* puLength, uint32_t uThreadId) override;
    void PostDeviceStatusNotification(const AudioDeviceDescriptor* pDevice, uint32_t uStatus,
                                      uint32_t uReason) override;

private:
    template <typename Deliver>
    void PostOrRun(const Deliver& deliver);
    void SendNotification(const AudioDeviceDescriptor& device, const KroAudioDeviceErrorInfo& info);
    void SendDeviceStatus(const AudioDeviceDescriptor& device, uint32_t uStatus, uint32_t uReason);

    const std::weak_ptr<IZubAudioEngine> m_pAudioEngine;
    RefPtr<CKroAudioEngineStatusNotifier> m_pSelf;
    std::atomic<bool> m_bEnabled{false};
};

/// An initialised notifier; null without memory.
RefPtr<CKroAudioEngineStatusNotifier> NewAudioEngineStatusNotifier(std::weak_ptr<IZubAudioEngine> pAudioEngine);

}  // namespace kro
