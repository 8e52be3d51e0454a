#pragma once

#include <atomic>

#include "kro/KroAudioFormat.h"
#include "platform/audio/ZubPlatforms.h"
#include "platform/util/YqGuarded.h"

namespace kro {

/// A speaker without a device: the host pulls what the audio engine would have played.
///
/// The engine's threads and the pulling thread call it; the format has a leaf lock and the sink is atomic. The owner
/// takes it away from the engine before deleting it, and keeps the engine alive during a pull.
class CKroExternalPlaybackDataPlatform final : public IZubAeAudioPlayPlatform {
public:
    ZubResult GetDefaultFormat(EngineAudioFormat* pFormat) override;
    ZubResult OpenDevice(const AudioDeviceDescriptor* pDevice) override;
    ZubResult CloseDevice() override;
    ZubResult StartPlayback() override;
    ZubResult StopPlayback() override;
    ZubResult SetDevice(const AudioDeviceDescriptor* pDevice) override;
    ZubResult SetSink(IZubAePlaybackDataSink* pSink) override;

    /// The engine reads the format when the platform is installed.
    KroResult SetDefaultFormat(const KroAudioRawFormat* pFormat);
    /// `uLength` is the room in bytes, and becomes what was written. Without a sink both stay as they are.
    KroResult GetPlaybackData(void* pData, uint32_t& uLength);

private:
    CYqGuarded<EngineAudioFormat> m_format{MakeEngineAudioFormat(1, kZubWidebandSampleRate, 16)};
    std::atomic<IZubAePlaybackDataSink*> m_pSink{nullptr};
};

}  // namespace kro
