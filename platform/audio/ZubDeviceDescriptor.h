#pragma once

#include <cstddef>
#include <cstdint>

/// Values of AudioDeviceDescriptor::deviceType.
enum ZubDeviceType : int32_t {
    ZubDeviceType_Unknown = 0,
    ZubDeviceType_BuiltIn = 1,
    ZubDeviceType_USB = 5,
    ZubDeviceType_Bluetooth = 6,
};

/// Values of AudioDeviceDescriptor::iBluetoothType.
enum ZubBluetoothType : int32_t {
    ZubBluetoothType_None = -1,
    ZubBluetoothType_Classic = 0,
    ZubBluetoothType_LowEnergy = 1,
};

/// The AudioDeviceDescriptor::iCategory of an endpoint whose deviceType means nothing.
inline constexpr int32_t kZubCategoryWithoutTransport = 10;

/// One microphone or speaker. Each text is followed by its length in bytes without the terminator; a reader
/// relies on neither the terminator nor the length staying inside the array. A new record is in the cleared state.
struct AudioDeviceDescriptor {
    int32_t flow = 0;        ///< A ZubFlow.
    int32_t deviceType = 0;  ///< A ZubDeviceType.
    int32_t dwWaveID = 0;    ///< The device's number within its direction.
    char sFriendlyName[1024] = {};
    uint32_t dwFriendlyNameLen = 0;
    char sCoreID[1024] = {};  ///< The unique name.
    uint32_t dwCoreIDLen = 0;
    char sGUID[1024] = {};
    uint32_t dwGUIDLen = 0;
    char sInterfaceID[1024] = {};
    uint32_t dwInterfaceIDLen = 0;
    char sShortName[1024] = {};
    uint32_t dwShortNameLen = 0;
    char sUSBSerialNumber[256] = {};
    uint32_t dwUSBSerialNumberLen = 0;
    int32_t iBluetoothType = ZubBluetoothType_None;
    char sBluetoothAdapterID[256] = {};
    uint32_t dwBluetoothAdapterIDLen = 0;
    int32_t iCategory = -1;
    uint32_t dwDefaultSampleRate = 44100;
};
static_assert(sizeof(AudioDeviceDescriptor) == 5684);
static_assert(offsetof(AudioDeviceDescriptor, sCoreID) == 1040 &&
              offsetof(AudioDeviceDescriptor, iBluetoothType) == 5412);

/// Puts a descriptor back into its cleared state.
inline void InitAudioDeviceDescriptor(AudioDeviceDescriptor& descriptor) {
    descriptor = AudioDeviceDescriptor{};
}
