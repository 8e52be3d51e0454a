#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "backends/util/YqProbe.h"
#include "platform/util/YqSystem.h"

/// What tests can do to the utility backend. The client never sees this header.
namespace yqControl {

/// Moves the clock forward, and returns when every thread has run its events and the ticks that became due. Work that
/// those hand to yet another thread may still be under way. Not for use on a backend's thread.
KRO_PLATFORM_API void AdvanceClock(std::chrono::microseconds duration);

/// Returns when every thread has run what was posted to it before.
inline void Settle() {
    AdvanceClock({});
}

/// While one lives, time passes through AdvanceClock only.
class KRO_PLATFORM_API FrozenClock {
public:
    FrozenClock();
    FrozenClock(const FrozenClock&) = delete;
    FrozenClock& operator=(const FrozenClock&) = delete;
    ~FrozenClock();
};

/// The name of the calling thread ("thread-0", "low-pri-stat", ...); empty when it is no AYqThread.
KRO_PLATFORM_API std::string CurrentThreadName();
/// How many AYqThreads are running.
KRO_PLATFORM_API size_t RunningThreads();
/// How many assertions have failed in this process.
KRO_PLATFORM_API uint32_t FailedAssertions();

KRO_PLATFORM_API void SetOSVersion(WIN_OS eVersion);
KRO_PLATFORM_API void SetDeviceModel(const std::string& model);
KRO_PLATFORM_API void SetDebugValue(uint32_t uKey, uint32_t uValue);
/// YqFindSymbol finds that name in no library.
KRO_PLATFORM_API void HideSymbol(const std::string& name);
/// Undoes the four calls above.
KRO_PLATFORM_API void ResetMachine();

}  // namespace yqControl
