#pragma once

#include <cstdint>

#include "platform/PlatformExport.h"

/// Monotonic microseconds. They start at one hour, so that 0 can stand for "never".
struct KRO_PLATFORM_API tick_policy {
    static int64_t now();
};

/// The same time line, for callers that could do with a coarser clock.
using low_tick_policy = tick_policy;

/// The same time line in milliseconds.
inline int64_t YqNowMs() {
    return tick_policy::now() / 1000;
}

/// The same time line in milliseconds, as the 32-bit value that packets, blocks and timestamps carry; it wraps.
inline uint32_t YqNowMs32() {
    return static_cast<uint32_t>(YqNowMs());
}

/// A length of time.
class CYqTimeValue {
public:
    constexpr explicit CYqTimeValue(double dSeconds) : m_iMicroseconds(static_cast<int64_t>(dSeconds * 1e6)) {}
    constexpr CYqTimeValue(int64_t iSeconds, int64_t iMicroseconds)
        : m_iMicroseconds(iSeconds * 1000000 + iMicroseconds) {}

    static constexpr CYqTimeValue FromMs(int64_t iMilliseconds) { return {0, iMilliseconds * 1000}; }

    constexpr int64_t Microseconds() const { return m_iMicroseconds; }

private:
    int64_t m_iMicroseconds;
};
