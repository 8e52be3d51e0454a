// What the exports and all engines share. It does not depend on KroInit, and any thread may use it.
#pragma once

#include <atomic>

#include "kro/KroLibrary.h"

namespace kro {

inline constexpr KroVersionRecord kVersion = {15, 3, 0, 5072};
inline constexpr char kBuildInfo[] = "KRO build:5072, KRO revision:6ee2d3c";

/// The call id under which the configuration store keeps what belongs to no call.
inline constexpr uint32_t kLibraryCallId = 0;

// An engine takes these over when it is created.
inline std::atomic<bool> g_bEnableIOSVPIO{false};
inline std::atomic<bool> g_bDisableIOSAudioSessionCtrl{false};
inline std::atomic<bool> g_bEnableQHAEC{false};

// An engine reads this when it starts audio.
inline std::atomic<bool> g_bEnableGlobalAudioDeviceEnum{true};

}  // namespace kro
