#pragma once

#include <algorithm>
#include <cstring>

#include "backends/util/YqProbe.h"
#include "platform/share/ShareFrame.h"

namespace kro::share_module {

/// Journals a call, and gives the answer that a test has forced or else kShareOk.
template <class... Arguments>
ShareResult Journal(const char* pszName, const Arguments&... arguments) {
    return static_cast<ShareResult>(YqJournal(pszName, arguments...).value_or(KRO_S_OK));
}

/// An option's value as the journal shows it: its first eight bytes as a number.
inline uint64_t LeadingValue(const void* pValue, uint32_t uSize) {
    uint64_t uValue = 0;
    if (pValue) {
        std::memcpy(&uValue, pValue, std::min<size_t>(uSize, sizeof(uValue)));
    }
    return uValue;
}

}  // namespace kro::share_module
