/*
 * Acts as a microphone or speaker with one gain for each volume type. A change is stored first and
 * then told to the sinks along with a copy of the descriptor, while Factor combines both gains for
 * the samples.
 */
#include "backends/audio/ZubVirtualDevice.h"

#include "backends/util/YqProbe.h"

namespace zub {

std::string_view CoreIdOf(const AudioDeviceDescriptor& device) {
    // An id may fill the array without a terminator; find then gives npos and substr keeps
    // everything. The view points into the device, so it must not outlive it.
    const std::string_view array(device.sCoreID, sizeof(device.sCoreID));
    return array.substr(0, array.find('\0'));
}

ZubResult CVirtualDevice::GetDevice(AudioDeviceDescriptor& device) {
    YQ_PROBE(__func__);
    device = descriptor.Load();
    return ZUB_OK;
}

ZubResult CVirtualDevice::SetVolume(uint32_t uVolume, uint32_t nType) {
    YQ_PROBE("IZUBVolumeControl::SetVolume", uVolume, nType);
    // The type is checked before it serves as an index. A refused volume reaches no sink.
    if (nType >= m_gains.size() || m_gains[nType].SetVolume(uVolume) != ZUB_OK) {
        return ZUB_E_INVALID_PARAMETER;
    }
    // Sinks get a copy, so the descriptor's lock is not held while they run.
    const AudioDeviceDescriptor device = descriptor.Load();
    sinks.Notify([&](IZUBVolumeControlSink& sink) { sink.OnVolumeChange(&device, uVolume, nType); });
    return ZUB_OK;
}

uint32_t CVirtualDevice::GetVolume(uint32_t nType) {
    YQ_PROBE("IZUBVolumeControl::GetVolume", nType);
    return nType < m_gains.size() ? m_gains[nType].uVolume.load() : UINT32_MAX;
}

ZubResult CVirtualDevice::SetMute(const char* pCall, bool bMute, uint32_t nType) {
    YQ_PROBE(pCall, nType);
    if (nType >= m_gains.size()) {
        return ZUB_E_INVALID_PARAMETER;
    }
    // Sinks are told even when the device was already in this state.
    m_gains[nType].bMuted = bMute;
    const AudioDeviceDescriptor device = descriptor.Load();
    sinks.Notify([&](IZUBVolumeControlSink& sink) { sink.OnMuteChange(&device, bMute, nType); });
    return ZUB_OK;
}

ZubResult CVirtualDevice::AddSink(IZUBVolumeControlSink* pSink) {
    YQ_PROBE(__func__);
    return sinks.Add(pSink);
}

ZubResult CVirtualDevice::RemoveSink(IZUBVolumeControlSink* pSink) {
    YqJournal(__func__);
    return sinks.Remove(pSink);
}

float CVirtualDevice::Factor() const {
    // The factors multiply: 0.5 and 0.5 give 0.25.
    return m_gains[ZubVolumeType_Application].Factor() * m_gains[ZubVolumeType_System].Factor();
}

void CVirtualDevice::ResetVolumes() {
    // Writes the gains directly, so no sink hears of the reset.
    for (Gain& gain : m_gains) {
        gain.uVolume = kZubMaxVolume;
        gain.bMuted = false;
    }
}

void CVirtualDevice::Retire() {
    const AudioDeviceDescriptor device = descriptor.Load();
    sinks.Dismiss([&](IZUBVolumeControlSink& sink) { sink.OnStateChange(&device, ZubDeviceState_Gone); });
}

}  // namespace zub
