#pragma once

#include <map>
#include <string>

#include "backends/audio/ZubVirtualDevice.h"

namespace zub {

/// The virtual devices of the process, and the enumerator of every engine. Neither it nor a device is ever freed, so
/// pointers to them stay good after an unplugging. Any thread; m_state has a leaf lock but for the descriptors'.
class CHardware final : public IZubAudioDeviceEnumerator {
public:
    static CHardware& Instance();

    CHardware() { Reset(); }

    uint32_t AddRef() override { return ++m_uReferences; }
    uint32_t Release() override { return --m_uReferences; }
    int32_t GetCaptureDeviceNumber() override { return Count(ZubFlow_Capture); }
    int32_t GetPlayDeviceNumber() override { return Count(ZubFlow_Playback); }
    ZubResult GetCaptureDevice(int32_t iIndex, AudioDeviceDescriptor& device) override;
    ZubResult GetPlayDevice(int32_t iIndex, AudioDeviceDescriptor& device) override;
    ZubResult GetDefaultCaptureDevice(AudioDeviceDescriptor& device, bool bConsole) override;
    ZubResult GetDefaultPlayDevice(AudioDeviceDescriptor& device, bool bConsole) override;
    ZubResult GetVolumeControl(const AudioDeviceDescriptor& device, IZUBVolumeControl** ppControl,
                               bool bWithEvents) override;
    ZubResult RegisterNotification(IZUBDeviceEnumeratorSink* pSink) override;
    ZubResult UnregisterNotification(IZUBDeviceEnumeratorSink* pSink, bool bAtOnce) override;
    void SetOption(uint32_t uValue) override;

    /// Also finds a device that has been unplugged.
    CVirtualDevice* Find(std::string_view coreId);
    /// Null unless that device is plugged in and has that direction.
    CVirtualDevice* FindPlugged(const AudioDeviceDescriptor& device, int32_t eFlow);
    /// The first device stands in for a default that is unplugged; null without devices.
    CVirtualDevice* Default(ZubFlow eFlow, bool bConsole);
    CVirtualDevice* At(ZubFlow eFlow, int32_t iIndex);
    uint32_t References() const { return m_uReferences; }

    // These tell the sinks on the calling thread.
    void Plug(const AudioDeviceDescriptor& device);
    void Unplug(CVirtualDevice& device);
    void SetDefault(CVirtualDevice& device, bool bConsole);

    void Reset();

    CEventSinks<IZUBDeviceEnumeratorSink> sinks;

private:
    struct Direction {
        std::vector<CVirtualDevice*> plugged;
        std::array<CVirtualDevice*, 2> defaults = {};  ///< By bConsole.
    };
    struct State {
        Direction& DirectionOf(int32_t eFlow) { return directions[eFlow == ZubFlow_Capture ? 0 : 1]; }
        /// False when the device was plugged in already.
        bool Attach(const AudioDeviceDescriptor& device);

        std::map<std::string, CVirtualDevice, std::less<>> known;
        std::array<Direction, 2> directions;
    };
    using Defaults = std::array<CVirtualDevice*, 4>;

    int32_t Count(ZubFlow eFlow);
    Defaults CurrentDefaults();
    void AnnounceDefaults(const Defaults& before);

    CYqGuarded<State> m_state;
    std::atomic<uint32_t> m_uReferences = 0;
};

/// Fills the descriptor, or answers that the direction has no such device.
ZubResult Describe(const CVirtualDevice* pDevice, ZubFlow eFlow, AudioDeviceDescriptor& device);

inline ZubResult NoDeviceError(ZubFlow eFlow) {
    return eFlow == ZubFlow_Capture ? ZUB_E_NO_CAPTURE_DEVICE : ZUB_E_NO_PLAYBACK_DEVICE;
}

}  // namespace zub
