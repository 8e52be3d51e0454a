/*
 * Passes trace lines to a sink set from outside, counts failed assertions and builds text in a
 * fixed buffer. The mask, the sink and the count are separate atomics, so no lock is needed.
 * util_adapter_trace does not look at the mask; callers test it first, as ReportMissing does.
 */
#include "platform/util/YqTrace.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "backends/util/YqControl.h"

std::atomic<int32_t> g_iYqTraceMask{kro::KroTraceLevel_Info};

namespace {

std::atomic<YqTraceSink> g_pTraceSink{nullptr};
std::atomic<uint32_t> g_uFailedAssertions{0};

template <typename T, typename... Format>
CYqTextFormator& AppendNumber(CYqTextFormator& line, T value, Format... format) {
    // Room for the longest value used here: 20 characters for a 64-bit integer with its sign.
    // to_chars writes no terminator, hence the length from its end pointer.
    char digits[32];
    const char* pEnd = std::to_chars(digits, digits + sizeof(digits), value, format...).ptr;
    return line << std::string_view(digits, static_cast<size_t>(pEnd - digits));
}

}  // namespace

void set_external_trace_mask(int32_t iMaxLevel) {
    g_iYqTraceMask = iMaxLevel;
}

void set_util_external_trace_sink(YqTraceSink pSink) {
    g_pTraceSink = pSink;
}

void set_util_external_crash_sink(kro::KroCrashEventFunc pSink) {
    // These backends install no crash handler, so there is never anything to report.
    YqJournal("set_util_external_crash_sink", pSink != nullptr);
}

void util_adapter_trace(uint32_t uLevel, const char* pModule, const char* pText) {
    // Read once, so that a sink cleared meanwhile is not called as null. The line lives on the
    // stack: a sink must copy what it keeps.
    if (const YqTraceSink pSink = g_pTraceSink) {
        constexpr size_t kRoomForModule = 136;
        char line[kRoomForModule + CYqTextFormator::kCapacity];
        std::snprintf(line, sizeof(line), "[%s] %s", pModule, pText);
        pSink(uLevel, line);
    }
}

void yq_assertion_report() {
    ++g_uFailedAssertions;
}

uint32_t yqControl::FailedAssertions() {
    return g_uFailedAssertions;
}

// Every other operator ends here. What does not fit is cut silently, with one byte kept for the
// terminator: with room for 5, "abcdefg" adds "abcde".
CYqTextFormator& CYqTextFormator::operator<<(std::string_view text) {
    m_uLength += text.copy(m_text + m_uLength, kCapacity - 1 - m_uLength);
    m_text[m_uLength] = '\0';
    return *this;
}

CYqTextFormator& CYqTextFormator::operator<<(const char* pText) {
    return pText ? *this << std::string_view(pText) : *this;
}

CYqTextFormator& CYqTextFormator::operator<<(char c) {
    return *this << std::string_view(&c, 1);
}

CYqTextFormator& CYqTextFormator::operator<<(const void* p) {
    return AppendNumber(*this << "0x", reinterpret_cast<uintptr_t>(p), 16);
}

CYqTextFormator& CYqTextFormator::operator<<(int64_t iValue) {
    return AppendNumber(*this, iValue);
}

CYqTextFormator& CYqTextFormator::operator<<(uint64_t uValue) {
    return AppendNumber(*this, uValue);
}

// Six significant digits: 1234567.0 becomes 1.23457e+06.
CYqTextFormator& CYqTextFormator::operator<<(double dValue) {
    return AppendNumber(*this, dValue, std::chars_format::general, 6);
}
