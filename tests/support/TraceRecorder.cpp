/*
 * Sends the library's external trace into one list shared by the whole process, and answers
 * queries from copies of it, so lines that arrive meanwhile do not disturb a search. A recorder
 * holds no lines itself; its lifetime only decides when the sink is set.
 */
#include "support/TraceRecorder.h"

#include <algorithm>

#include "platform/util/YqNeverDestroyed.h"
#include "platform/util/YqTrace.h"
#include "support/Recorder.h"

namespace kro::test {
namespace {

struct Line {
    uint32_t uLevel;
    std::string text;

    bool Contains(std::string_view part) const { return text.find(part) != std::string::npos; }
};

// Outlives each recorder, because a backend's thread may be inside the sink when one goes.
Recorder<Line>& TheLines() {
    static CYqNeverDestroyed<Recorder<Line>> s_lines;
    return *s_lines;
}

}  // namespace

TraceRecorder::TraceRecorder(KroTraceLevel eMaxLevel) {
    // The shared list may still hold an earlier recorder's lines, so it is emptied before the sink
    // is set.
    Clear();
    set_external_trace_mask(static_cast<int32_t>(eMaxLevel));
    set_util_external_trace_sink([](uint32_t uLevel, const char* pText) { TheLines().Add({uLevel, pText}); });
}

TraceRecorder::~TraceRecorder() {
    set_util_external_trace_sink(nullptr);
    // Goes back to Info, whatever the mask was before the constructor.
    set_external_trace_mask(KroTraceLevel_Info);
}

std::vector<std::string> TraceRecorder::Lines(std::string_view text) const {
    std::vector<std::string> result;
    for (const Line& line : TheLines().Items()) {
        // The default empty text matches every line.
        if (line.Contains(text)) {
            result.push_back(line.text);
        }
    }
    return result;
}

bool TraceRecorder::Has(KroTraceLevel eLevel, std::string_view text) const {
    return std::ranges::any_of(TheLines().Items(),
                               [&](const Line& line) { return line.uLevel == eLevel && line.Contains(text); });
}

void TraceRecorder::Clear() {
    TheLines().Take();
}

}  // namespace kro::test
