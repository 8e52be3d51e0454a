#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kro/KroResult.h"
#include "platform/util/YqTrace.h"

// Lets tests see the calls that reach the backends, and fail them. Without a CYqProbe a call costs one atomic load.

/// Opens a backend function that answers a code: journals it with its arguments, and returns a forced answer.
#define YQ_PROBE(...)                                     \
    do {                                                  \
        if (const auto forced = YqJournal(__VA_ARGS__)) { \
            return *forced;                               \
        }                                                 \
    } while (false)

extern KRO_PLATFORM_API std::atomic<bool> g_bYqProbing;

KRO_PLATFORM_API std::optional<kro::KroResult> YqRecordCall(const char* pName, const char* pArguments);

/// Journals "name(a, b)" and gives the answer that a test has forced, if any.
template <typename... Args>
std::optional<kro::KroResult> YqJournal(const char* pName, const Args&... args) {
    if (!g_bYqProbing.load(std::memory_order_relaxed)) {
        return std::nullopt;
    }
    CYqTextFormator arguments;
    [[maybe_unused]] const char* pSeparator = "";
    ((arguments << pSeparator << args, pSeparator = ", "), ...);
    return YqRecordCall(pName, arguments.Text());
}

/// Keeps the journal while it lives, and takes its forced answers with it. One at a time; any thread may call it.
class KRO_PLATFORM_API CYqProbe {
public:
    static constexpr uint32_t kAlways = UINT32_MAX;

    CYqProbe();
    CYqProbe(const CYqProbe&) = delete;
    CYqProbe& operator=(const CYqProbe&) = delete;
    ~CYqProbe();

    /// The next uTimes calls of that name answer the code and do nothing.
    void Force(const std::string& name, kro::KroResult result, uint32_t uTimes = kAlways);
    void StopForcing(const std::string& name) { Force(name, kro::KRO_S_OK, 0); }

    /// "name(a, b)" for each call so far, in order: of those names, or all when none is given.
    std::vector<std::string> Calls(const std::vector<std::string>& names = {}) const;
    /// The same without the arguments.
    std::vector<std::string> Names(const std::vector<std::string>& names = {}) const;
    size_t Count(const std::string& name) const { return Calls({name}).size(); }
    /// Forgets the calls so far.
    void Clear();
};
