#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "core/KroMediaEventNotifier.h"
#include "core/KroTrace.h"
#include "kro/KroAudioVolume.h"
#include "platform/audio/ZubDevices.h"
#include "platform/util/YqGuarded.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// The host calls it on any thread, the audio engine calls the sink methods on its own, and observers are called on
/// thread 0. m_mutex guards the enumerator, the volume control and the status notifier, and is held across calls into
/// the audio engine but never while an observer is called. Of the sink methods only OnStateChange takes it; the others
/// share the atomic cache and m_device, which has a leaf lock.
class CKroAudioVolumeController final
    : public CKroObject<Offers<IKroAudioVolumeController, IKroAudioVolumeNotifier>, IKroAudioVolumeController,
                        IZUBVolumeControlSink, CKroMediaEventNotifier<IKroAudioVolumeNotifier>> {
public:
    CKroAudioVolumeController(std::weak_ptr<IZubAudioEngine> pAudioEngine, KroDeviceInOutType eInOutType);
    ~CKroAudioVolumeController() override;

    KroResult GetDevice(IKroMediaDevice** ppDevice) override;
    uint32_t SetVolume(uint32_t uVolume, uint32_t nType) override;
    uint32_t GetVolume(uint32_t nType) override;
    uint32_t Mute(uint32_t nType) override;
    uint32_t UnMute(uint32_t nType) override;
    bool IsMute(uint32_t nType) override;
    KroResult Init() override;

    using IKroAudioVolumeNotifier::AddObserver;
    using IKroAudioVolumeNotifier::RemoveObserver;
    KroResult AddObserver(IKroAudioVolumeObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult RemoveObserver(IKroAudioVolumeObserver* pObserver) override { return UnregisterObserver(pObserver); }

    /// Follows the audio engine to the device that it uses now.
    void CompAndCreateAEVolumeContr();
    /// Names who hears of a volume that cannot be read; null changes nothing.
    void SetNotifySink(RefPtr<IZubAudioEngineSink> pStatusNotifier);
    /// Lets go of everything that belongs to the audio engine.
    void Uninit();

private:
    using ObserverMethod = KroResult (IKroAudioVolumeObserver::*)(IKroAudioVolumeNotifier*, const KroAudioVolumeEvent*);

    /// What is known of the device's application or system control.
    struct Cached {
        std::atomic<uint32_t> uVolume{45875};  ///< 70 percent.
        std::atomic<bool> bMute{false};
    };

    /// Null for a control type that means the whole direction.
    Cached* CacheOf(uint32_t nType) { return nType < m_cache.size() ? &m_cache[nType] : nullptr; }
    bool IsShare() const { return m_iInOutType == KroDeviceShare; }

    /// Takes m_mutex and follows the device.
    std::unique_lock<CYqMutexThreadRecursive> BeginOperation();
    bool HasDeviceChanged(IZubAudioEngine& engine) const;
    void CreateAEVolumeController(const std::shared_ptr<IZubAudioEngine>& pEngine);
    void TakeDeviceControl(IZubAudioEngine& engine);
    void TakeDevicelessControl(const std::shared_ptr<IZubAudioEngine>& pEngine);
    void DropVolumeControl();

    uint32_t SetDeviceVolume(uint32_t uVolume, uint32_t nType);
    uint32_t SetMute(const char* pMethod, bool bMute, uint32_t nType);
    uint32_t SetDeviceMute(bool bMute, uint32_t nType);
    void LogUnreadableVolume(const AudioDeviceDescriptor& device) const;

    void OnVolumeChange(const AudioDeviceDescriptor* pDevice, uint32_t uVolume, uint32_t nType) override;
    void OnMuteChange(const AudioDeviceDescriptor* pDevice, bool bMute, uint32_t nType) override;
    void OnVolumeDuckNotification(const AudioDeviceDescriptor* pDevice) override;
    void OnVolumeUnduckNotification(const AudioDeviceDescriptor* pDevice) override;
    void OnStateChange(const AudioDeviceDescriptor* pDevice, uint32_t eState) override;
    void PostChange(const AudioDeviceDescriptor& device, uint32_t nType, KroAudioVolumeEvent event);
    void PostDucking(const AudioDeviceDescriptor* pDevice, KroAudioVolumeEventType eType);
    void SendEvent(ObserverMethod pMethod, const KroAudioVolumeEvent& event);

    const std::weak_ptr<IZubAudioEngine> m_ZubAudioEngine;
    const KroDeviceInOutType m_iInOutType;
    std::atomic<uint32_t> m_uTraceIndex{0};
    std::array<Cached, 2> m_cache;               ///< By KroVolumeControlType.
    CYqGuarded<AudioDeviceDescriptor> m_device;  ///< The volume control's; cleared for the types without a device.

    CYqMutexThreadRecursive m_mutex;
    RefPtr<IZubAudioDeviceEnumerator> m_pZubDeviceEnum;
    IZUBVolumeControl* m_pZubVolumeControl = nullptr;
    RefPtr<IZubAudioEngineSink> m_pStatusNotifier;
};

/// An initialised controller; null without memory.
RefPtr<CKroAudioVolumeController> NewAudioVolumeController(std::weak_ptr<IZubAudioEngine> pAudioEngine,
                                                           KroDeviceInOutType eInOutType);

}  // namespace kro
