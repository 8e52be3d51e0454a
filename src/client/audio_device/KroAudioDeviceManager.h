#pragma once

#include <list>
#include <map>
#include <memory>

#include "audio_device/KroDeviceDescriptor.h"
#include "kro/KroAudioDeviceControl.h"
#include "platform/audio/ZubDevices.h"
#include "platform/util/KroObject.h"
#include "platform/util/YqMutex.h"
#include "track/KroAudioAdapters.h"

namespace kro {

/// The format in which the library opens a device for its own use.
inline constexpr KroAudioRawFormat kLocalAudioFormat{KroAudioRawType_PCM, 1, 48000, 16};
/// Hosts poll the level of such a device, so one call in so many is logged.
inline constexpr uint32_t kLevelLogPeriod = 100;

/// Called by the host and, for key tones, on thread 0. m_transportMutex guards the transports and is never held across
/// a call into the audio engine. m_speakerMutex guards the open counts and is, so that a count and the state of its
/// speaker change together.
class CKroAudioDeviceManager final : public CKroObjectOf<IKroAudioDeviceManager> {
public:
    /// `pDeviceManager` is not empty.
    explicit CKroAudioDeviceManager(std::shared_ptr<DeviceManagerInterface> pDeviceManager);
    ~CKroAudioDeviceManager() override;

    KroResult Open(IKroMediaDevice* pDevice, const KroAudioRawFormat* pFormat,
                   IKroExtendHandler* pExtendHandler) override;
    KroResult Close(IKroMediaDevice* pDevice, IKroExtendHandler* pExtendHandler) override;
    KroResult SetFormat(IKroMediaDevice* pDevice, const KroAudioRawFormat* pFormat) override;

    /// Closes the speakers that still pull from the playback mixing manager, which is about to go.
    void Uninit();

private:
    /// A renderer, and the one microphone that feeds it.
    struct Transport {
        AudioDeviceDescriptor device;
        CKroAudioDataExternalTransport adapter;
    };
    using Transports = std::list<Transport>;

    struct OpenSpeaker {
        AudioDeviceDescriptor device;
        DeviceHandler* pHandler;
        uint32_t uOpenCount;
    };

    KroResult OpenPlayback(const AudioDeviceDescriptor& device, const KroAudioRawFormat& format,
                           IKroExtendHandler* pExtendHandler);
    KroResult ClosePlayback(const AudioDeviceDescriptor& device, IKroMediaDevice* pDevice,
                            IKroExtendHandler* pExtendHandler);
    /// The opens of that speaker that remain.
    uint32_t ReleaseOpenCount(const AudioDeviceDescriptor& device);
    DeviceHandler* FindPlaybackSource(const AudioDeviceDescriptor& device, IKroExtendHandler* pExtendHandler,
                                      bool bCreate) const;

    KroResult OpenCapture(const AudioDeviceDescriptor& device, const KroAudioRawFormat& format,
                          IKroExtendHandler* pExtendHandler);
    KroResult CloseCapture(const AudioDeviceDescriptor& device, IKroExtendHandler* pExtendHandler);
    /// Null for what is no renderer, or has a transport already.
    DeviceHandler* AddExternalTransport(const AudioDeviceDescriptor& device, IKroExtendHandler* pExtendHandler);
    /// Takes the renderer's transport out of the list, if it belongs to that device.
    Transports TakeExternalTransport(const AudioDeviceDescriptor& device, IKroExtendHandler* pExtendHandler);
    Transports::iterator FindExternalTransport(const IKroExtendHandler* pRenderer);

    const std::shared_ptr<DeviceManagerInterface> m_pDeviceManager;
    CYqMutexThreadRecursive m_transportMutex;
    Transports m_transports;
    CYqMutexThreadRecursive m_speakerMutex;
    std::map<AudioDeviceKey, OpenSpeaker> m_speakers;
};

/// Null without memory.
inline RefPtr<CKroAudioDeviceManager> NewAudioDeviceManager(std::shared_ptr<DeviceManagerInterface> pDeviceManager) {
    return MakeRef<CKroAudioDeviceManager>(std::move(pDeviceManager));
}

}  // namespace kro
