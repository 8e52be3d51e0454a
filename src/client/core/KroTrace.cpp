/*
 * Formats the tags of a trace line and hands finished lines to the platform under a module name.
 */
#include "core/KroTrace.h"

#include <array>

#include "platform/util/YqSystem.h"

namespace kro {
namespace {

constexpr char kTraceTag[] = "KRO";

}  // namespace

CYqTextFormator& operator<<(CYqTextFormator& line, ThisTag tag) {
    return line << " [this=" << tag.pObject << "]";
}

CYqTextFormator& operator<<(CYqTextFormator& line, CallTag tag) {
    return tag.bOmitZero && tag.uCallId == 0 ? line : line << " [cid=" << tag.uCallId << "]";
}

const char* GetTraceModuleName(const char* pTag) {
    if (pTag && *pTag) {
        return pTag;
    }
    using Name = std::array<char, 128>;
    // The lookup runs once, on the first call without a tag; other threads that arrive meanwhile
    // wait for it.
    static const Name s_name = [] {
        Name name{};
        // A failed lookup gives a zeroed array, hence an empty name, whatever was written to the
        // buffer.
        return GetCallerModuleName(kTraceTag, name.data(), name.size()) ? name : Name{};
    }();
    return s_name.data();
}

void WriteTrace(uint32_t uLevel, const CYqTextFormator& line) {
    util_adapter_trace(uLevel, GetTraceModuleName(kTraceTag), line.Text());
}

void ReportAssertion(const char* pFile, uint32_t uLine, const char* pExpression) {
    if (YqTraceEnabled(KroTraceLevel_Error)) {
        CYqTextFormator line;
        line << pFile << ":" << uLine << " Assert failed: " << pExpression;
        util_adapter_trace(KroTraceLevel_Error, GetTraceModuleName(nullptr), line.Text());
    }
    // Reported even when the mask leaves out the error line.
    yq_assertion_report();
}

}  // namespace kro
