#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kro/KroTypes.h"

namespace kro::test {

/// Collects the trace lines up to a level while it lives. One at a time.
class TraceRecorder {
public:
    explicit TraceRecorder(KroTraceLevel eMaxLevel = KroTraceLevel_Info);
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;
    ~TraceRecorder();

    /// The lines that contain the text.
    std::vector<std::string> Lines(std::string_view text = {}) const;
    size_t Count(std::string_view text) const { return Lines(text).size(); }
    bool Has(std::string_view text) const { return Count(text) != 0; }
    bool Has(KroTraceLevel eLevel, std::string_view text) const;
    void Clear();
};

}  // namespace kro::test
