#pragma once

#include <atomic>
#include <cstdint>

#include "platform/util/YqTrace.h"

// A line is a chain of << operands: KRO_INFO_THIS("CKroFoo::Bar, uSize = " << uSize). Below the mask it costs one
// atomic load and evaluates none of them.

#define KRO_TRACE(level, message)                              \
    do {                                                       \
        if (YqTraceEnabled(level)) {                           \
            CYqTextFormator kroTraceLine;                      \
            ::kro::WriteTrace(level, kroTraceLine << message); \
        }                                                      \
    } while (false)

#define KRO_ERROR(message) KRO_TRACE(::kro::KroTraceLevel_Error, message)
#define KRO_WARNING(message) KRO_TRACE(::kro::KroTraceLevel_Warning, message)
#define KRO_INFO(message) KRO_TRACE(::kro::KroTraceLevel_Info, message)
#define KRO_DETAIL(message) KRO_TRACE(::kro::KroTraceLevel_Detail, message)
#define KRO_VERBOSE(message) KRO_TRACE(::kro::KroTraceLevel_Verbose, message)

// These end the line with " [this=0x...]".
#define KRO_ERROR_THIS(message) KRO_ERROR(message << ::kro::ThisTag{this})
#define KRO_WARNING_THIS(message) KRO_WARNING(message << ::kro::ThisTag{this})
#define KRO_INFO_THIS(message) KRO_INFO(message << ::kro::ThisTag{this})
#define KRO_DETAIL_THIS(message) KRO_DETAIL(message << ::kro::ThisTag{this})
#define KRO_VERBOSE_THIS(message) KRO_VERBOSE(message << ::kro::ThisTag{this})

// These end it with " [cid=7] [this=0x...]", in a class that has a method `CallTag TraceCall() const`.
#define KRO_ERROR_CID(message) KRO_ERROR_THIS(message << this->TraceCall())
#define KRO_WARNING_CID(message) KRO_WARNING_THIS(message << this->TraceCall())
#define KRO_INFO_CID(message) KRO_INFO_THIS(message << this->TraceCall())
#define KRO_DETAIL_CID(message) KRO_DETAIL_THIS(message << this->TraceCall())
#define KRO_VERBOSE_CID(message) KRO_VERBOSE_THIS(message << this->TraceCall())

/// The operands for ", name=value".
#define KRO_PAIR(name) ", " #name "=" << name

/// Logs "function,line=N" and the optional operands, for the first 150 calls that pass this place.
#define KRO_ENTRY(function, line, ...)                                         \
    do {                                                                       \
        static ::kro::CallCounter kroEntryCalls;                               \
        if (kroEntryCalls.WithinFirst(::kro::kTracedEntries)) {                \
            KRO_INFO(function << ",line=" << line __VA_OPT__(<< __VA_ARGS__)); \
        }                                                                      \
    } while (false)

namespace kro {

inline constexpr uint32_t kTracedEntries = 150;

/// Prints " [this=0x...]".
struct ThisTag {
    const void* pObject;
};

/// Prints " [cid=7]".
struct CallTag {
    uint32_t uCallId;
    bool bOmitZero = false;
};

CYqTextFormator& operator<<(CYqTextFormator& line, ThisTag tag);
CYqTextFormator& operator<<(CYqTextFormator& line, CallTag tag);

/// Thins out the lines of a place that is passed often, from any thread.
class CallCounter {
public:
    bool WithinFirst(uint32_t uCalls) { return Next() < uCalls; }
    /// True for the first call and then for every uPeriod-th.
    bool Every(uint32_t uPeriod) { return Next() % uPeriod == 0; }
    /// Counts a call and answers how many came before it.
    uint64_t Next() { return m_uCalls.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_uCalls{0};
};

/// The tag itself, or the name of the library's file when it is null or empty.
const char* GetTraceModuleName(const char* pTag);

void WriteTrace(uint32_t uLevel, const CYqTextFormator& line);

/// Logs "file:line Assert failed: expression" and reports it. Log readers match these lines, so callers give the
/// file and line as literals.
void ReportAssertion(const char* pFile, uint32_t uLine, const char* pExpression);

}  // namespace kro
