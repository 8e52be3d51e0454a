#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "kro/KroTypes.h"
#include "platform/PlatformExport.h"

// Tracing works before YqUtilInit and after YqUtilCleanup.

/// The highest level that is written; see set_external_trace_mask.
extern KRO_PLATFORM_API std::atomic<int32_t> g_iYqTraceMask;

inline bool YqTraceEnabled(uint32_t uLevel) {
    return static_cast<int32_t>(uLevel) <= g_iYqTraceMask.load(std::memory_order_relaxed);
}

using YqTraceSink = void (*)(uint32_t uLevel, const char* pText);

KRO_PLATFORM_API void set_external_trace_mask(int32_t iMaxLevel);
/// The sink is called once per line, on the writing thread, with no lock held. Null removes it.
KRO_PLATFORM_API void set_util_external_trace_sink(YqTraceSink pSink);
KRO_PLATFORM_API void set_util_external_crash_sink(kro::KroCrashEventFunc pSink);

/// Hands "[module] text" to the sink.
KRO_PLATFORM_API void util_adapter_trace(uint32_t uLevel, const char* pModule, const char* pText);

/// Notes a failed assertion, and returns.
KRO_PLATFORM_API void yq_assertion_report();

/// Builds a line in a buffer of its own and cuts what does not fit; it allocates nothing. Booleans, bytes and
/// enumerators print as decimal numbers, a null text as nothing, a pointer in hexadecimal.
class KRO_PLATFORM_API CYqTextFormator {
public:
    static constexpr size_t kCapacity = 1024;  ///< With the terminator.

    CYqTextFormator() { m_text[0] = '\0'; }

    const char* Text() const { return m_text; }

    CYqTextFormator& operator<<(std::string_view text);
    CYqTextFormator& operator<<(const char* pText);
    CYqTextFormator& operator<<(char c);
    CYqTextFormator& operator<<(const void* p);
    CYqTextFormator& operator<<(int64_t iValue);
    CYqTextFormator& operator<<(uint64_t uValue);
    CYqTextFormator& operator<<(double dValue);

    template <typename T>
    requires std::is_integral_v<T> || std::is_enum_v<T> CYqTextFormator& operator<<(T value) {
        if constexpr (std::is_enum_v<T>) {
            return *this << static_cast<std::underlying_type_t<T>>(value);
        } else {
            return *this << static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(value);
        }
    }

    template <typename T>
    CYqTextFormator& operator<<(const std::atomic<T>& value) {
        return *this << value.load(std::memory_order_relaxed);
    }

    /// RefPtr prints as its pointer.
    template <typename T>
    auto operator<<(const T& pointer) -> decltype(*this << static_cast<const void*>(pointer.Get())) {
        return *this << static_cast<const void*>(pointer.Get());
    }

private:
    char m_text[kCapacity];
    size_t m_uLength = 0;
};
