// Reading, copying and comparing the audio engine's device records. Nothing here reads past a text's array.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/audio/ZubDeviceDescriptor.h"

namespace kro {

/// A text of a descriptor up to its terminator, or all of it when it has none.
template <size_t N>
std::string_view TextOf(const char (&field)[N]) {
    const std::string_view array(field, N);
    return array.substr(0, array.find('\0'));
}

/// The friendly name as a log line may show it.
std::string MaskedName(const AudioDeviceDescriptor& device);

/// A copy that holds of each text as much as its length field says, at most the array, and zeros behind it.
AudioDeviceDescriptor CopyDescriptor(const AudioDeviceDescriptor& device);

/// What open devices are told apart by: the core id, and a number made of direction and device number.
using AudioDeviceKey = std::pair<std::string, int32_t>;
AudioDeviceKey DeviceKeyOf(const AudioDeviceDescriptor& device);

bool HasSameCoreId(const AudioDeviceDescriptor& first, const AudioDeviceDescriptor& second);
/// The strict form: direction, category, core id and friendly name are equal, and neither text is empty.
bool IsSameAudioDevice(const AudioDeviceDescriptor& first, const AudioDeviceDescriptor& second);

}  // namespace kro
