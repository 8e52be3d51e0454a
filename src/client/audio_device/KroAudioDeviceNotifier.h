#pragma once

#include <array>
#include <atomic>
#include <string>

#include "audio_device/KroAudioDeviceEnumerator.h"
#include "core/KroMediaEventNotifier.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// Tells observers of the devices of one direction. The audio engine calls the sink methods on its own threads; only
/// the service notices are delivered there, all else on thread 0. Init and UnInit belong to the media engine's thread.
/// m_mutex guards the announced devices and m_pSysDefaultDevice, and is not held while observers are called.
class CKroAudioDeviceNotifier final
    : public CKroObject<Offers<IKroMediaEventNotifier>, CKroMediaEventNotifier<IKroMediaDeviceNotifier>,
                        IZUBDeviceEnumeratorSink> {
public:
    CKroAudioDeviceNotifier(RefPtr<IZubAudioDeviceEnumerator> pEnum, KroDeviceInOutType eInOutType);
    ~CKroAudioDeviceNotifier() override;

    /// From here to UnInit the notifier holds a reference on itself, as the audio engine holds none.
    void Init();
    /// Ends the events for good and drops the observers.
    void UnInit();

    using IKroMediaDeviceNotifier::AddObserver;
    using IKroMediaDeviceNotifier::RemoveObserver;
    KroResult AddObserver(IKroMediaDeviceObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult RemoveObserver(IKroMediaDeviceObserver* pObserver) override { return UnregisterObserver(pObserver); }

private:
    enum DefaultRole { kConsole, kCommunication, kRoleCount };

    void OnDeviceChange(const AudioDeviceDescriptor* pDevice, uint32_t eChange) override;
    void OnDefaultDeviceChange(uint32_t eKind) override;
    void OnDeviceNotify(uint32_t eKind) override;

    void AnnounceDevice(const std::string& coreId, uint32_t eChange);
    void AnnounceDefault(DefaultRole eRole);
    /// The role's present device, unless that is the one announced last.
    RefPtr<IKroMediaDevice> TakeNewDefault(DefaultRole eRole);
    void SendEvent(const KroDeviceChangeEvent& event);

    const KroDeviceInOutType m_eInOutType;
    RefPtr<IZubAudioDeviceEnumerator> m_pEnum;
    RefPtr<CKroAudioDeviceNotifier> m_pSelf;
    CYqMutexThreadRecursive m_mutex;
    std::array<RefPtr<IKroMediaDevice>, kRoleCount> m_announced;
    RefPtr<IKroSysDefaultDevice> m_pSysDefaultDevice;
    std::atomic<bool> m_bEnabled{false};
};

/// An initialised notifier; null without memory.
RefPtr<CKroAudioDeviceNotifier> NewAudioDeviceNotifier(RefPtr<IZubAudioDeviceEnumerator> pEnum,
                                                       KroDeviceInOutType eInOutType);

}  // namespace kro
