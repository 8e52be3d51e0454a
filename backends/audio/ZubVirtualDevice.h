#pragma once

#include <string_view>

#include "backends/audio/ZubEventSinks.h"
#include "backends/audio/ZubPcm.h"
#include "platform/audio/ZubDevices.h"

namespace zub {

/// The core id up to its terminator or the end of its array.
std::string_view CoreIdOf(const AudioDeviceDescriptor& device);

/// A microphone or speaker, which is its own volume control. Any thread; the descriptor has a leaf lock.
class CVirtualDevice final : public IZUBVolumeControl {
public:
    ZubResult GetDevice(AudioDeviceDescriptor& device) override;
    ZubResult SetVolume(uint32_t uVolume, uint32_t nType) override;
    uint32_t GetVolume(uint32_t nType) override;
    ZubResult Mute(uint32_t nType) override { return SetMute(__func__, true, nType); }
    ZubResult UnMute(uint32_t nType) override { return SetMute(__func__, false, nType); }
    bool IsMute(uint32_t nType) override { return nType < m_gains.size() && m_gains[nType].bMuted; }
    ZubResult AddSink(IZUBVolumeControlSink* pSink) override;
    ZubResult RemoveSink(IZUBVolumeControlSink* pSink) override;

    /// What both volumes and mutes together do to the samples.
    float Factor() const;
    void ResetVolumes();
    /// Tells the sinks that the device is gone, and forgets them.
    void Retire();

    CYqGuarded<AudioDeviceDescriptor> descriptor;
    std::atomic<bool> bPlugged = false;
    CEventSinks<IZUBVolumeControlSink> sinks;

private:
    ZubResult SetMute(const char* pCall, bool bMute, uint32_t nType);

    std::array<Gain, 2> m_gains;  ///< By ZubVolumeType.
};

}  // namespace zub
