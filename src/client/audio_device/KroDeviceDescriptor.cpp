/*
 * Makes the fixed-size texts of device records fit for logs, copies, keys and comparisons. Logs,
 * keys and the loose core id comparison read a text up to its terminator, while copies and the
 * strict comparison go by its length field, cut to the array size. The functions share no state.
 */
#include "audio_device/KroDeviceDescriptor.h"

#include <algorithm>

#include "core/KroLogMask.h"

namespace kro {
namespace {

template <size_t N>
std::string_view CountedText(const char (&field)[N], uint32_t uLength) {
    return {field, std::min<size_t>(uLength, N)};
}

template <size_t N>
void TrimText(char (&field)[N], uint32_t& uLength) {
    uLength = std::min<uint32_t>(uLength, N);
    std::fill(field + uLength, field + N, '\0');
}

// An empty text says nothing about which device it belongs to, so it matches nothing, not even
// another empty one.
bool AreEqualNames(std::string_view first, std::string_view second) {
    return !first.empty() && first == second;
}

}  // namespace

std::string MaskedName(const AudioDeviceDescriptor& device) {
    return MaskForLog(std::string(TextOf(device.sFriendlyName)));
}

AudioDeviceDescriptor CopyDescriptor(const AudioDeviceDescriptor& device) {
    AudioDeviceDescriptor copy = device;
    TrimText(copy.sFriendlyName, copy.dwFriendlyNameLen);
    TrimText(copy.sCoreID, copy.dwCoreIDLen);
    TrimText(copy.sGUID, copy.dwGUIDLen);
    TrimText(copy.sInterfaceID, copy.dwInterfaceIDLen);
    TrimText(copy.sShortName, copy.dwShortNameLen);
    TrimText(copy.sUSBSerialNumber, copy.dwUSBSerialNumberLen);
    TrimText(copy.sBluetoothAdapterID, copy.dwBluetoothAdapterIDLen);
    return copy;
}

AudioDeviceKey DeviceKeyOf(const AudioDeviceDescriptor& device) {
    // Direction 1 and wave id 3 give 1 + 10 * 3 = 31, so the last digit tells directions below 10
    // apart. The sum is unsigned so that a large id wraps instead of overflowing.
    const uint32_t uNumber = static_cast<uint32_t>(device.flow) + 10 * static_cast<uint32_t>(device.dwWaveID);
    return {std::string(TextOf(device.sCoreID)), static_cast<int32_t>(uNumber)};
}

// Unlike in IsSameAudioDevice, two empty core ids count as equal here.
bool HasSameCoreId(const AudioDeviceDescriptor& first, const AudioDeviceDescriptor& second) {
    return TextOf(first.sCoreID) == TextOf(second.sCoreID);
}

bool IsSameAudioDevice(const AudioDeviceDescriptor& first, const AudioDeviceDescriptor& second) {
    return first.flow == second.flow && first.iCategory == second.iCategory &&
           AreEqualNames(CountedText(first.sCoreID, first.dwCoreIDLen),
                         CountedText(second.sCoreID, second.dwCoreIDLen)) &&
           AreEqualNames(CountedText(first.sFriendlyName, first.dwFriendlyNameLen),
                         CountedText(second.sFriendlyName, second.dwFriendlyNameLen));
}

}  // namespace kro
