#pragma once

#include "backends/audio/ZubHardware.h"
#include "backends/audio/ZubRateConverter.h"
#include "backends/audio/ZubSignals.h"
#include "backends/audio/ZubTaps.h"

namespace zub {

/// The devices that the client has opened outside any channel. Serve runs on the engine's thread, which alone
/// touches a stream's buffers; everything else works from any thread.
class COpenDevices {
public:
    explicit COpenDevices(uint32_t uCallId) : m_uCallId(uCallId) {}

    ZubResult Open(const AudioDeviceDescriptor& device, const EngineAudioFormat& format, DeviceHandler* pHandler);
    void Close(const AudioDeviceDescriptor& device, DeviceHandler* pHandler);
    size_t Count() const { return m_streams.Size(); }

    /// Feeds each microphone's handler 10 ms, and adds 10 ms of each speaker's to the mix. Answers whether any did.
    bool Serve(std::span<int16_t> mix, uint32_t uMixRate, float fPlaybackGain);

private:
    struct Stream {
        void Capture();
        void Play(std::span<int16_t> mix, uint32_t uMixRate, float fPlaybackGain);

        CVirtualDevice& device;
        EngineAudioFormat format;
        IZubAeAudioDataExternalTransport* pListener;  ///< Of a microphone.
        IPlaybackProviderInterface* pProvider;        ///< Of a speaker.
        CSignalReader microphone;
        std::vector<uint8_t> frames =
            std::vector<uint8_t>(format.nSamplesPerSec / kBlocksPerSecond * FrameBytes(format));
        CRateConverter converter = {};
        std::vector<int16_t> converted = {};
    };

    const uint32_t m_uCallId;
    CYqSinkList<std::shared_ptr<Stream>> m_streams;
};

}  // namespace zub
