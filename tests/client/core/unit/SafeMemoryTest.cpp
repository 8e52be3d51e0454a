#include <cerrno>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/KroSafeMemory.h"

namespace kro::test {
namespace {

/// Runs a call and checks its answer and the one line, or none, that it writes to the standard error stream.
void ExpectCall(const std::function<int32_t()>& call, int32_t iExpected, const std::string& report = {}) {
    testing::internal::CaptureStderr();
    errno = 0;
    const int32_t iResult = call();
    const int iErrno = errno;
    std::string written = testing::internal::GetCapturedStderr();
    std::erase(written, '\r');
    EXPECT_EQ(iResult, iExpected) << report;
    EXPECT_EQ(written, report.empty() ? "" : "DATA INCONSISTENCY/DATA CORRUPTION: " + report + "\n");
    EXPECT_EQ(iErrno != 0, !report.empty());
}

void ExpectViolation(const std::function<int32_t()>& call, const std::string& message) {
    ExpectCall(call, 22, "(22) " + message);
}

TEST(SafeMemory, MemsetNeverFillsMoreThanTheBuffer) {
    char text[] = "abcdef";
    ExpectCall([&] { return safe::memset_s(text, 4, '-', 2); }, 0);
    EXPECT_STREQ(text, "--cdef");
    ExpectViolation([&] { return safe::memset_s(text, 4, '+', 16); }, "memset_s: n exceeds smax");
    ExpectViolation([&] { return safe::memset_s(text, SIZE_MAX, '?', 1); }, "memset_s: smax exceeds max");
    EXPECT_STREQ(text, "++++ef");
}

TEST(SafeMemory, OnlySafeMemcpyMovesBytes) {
    char text[8] = "-------";
    size_t count = 3;
    ExpectCall([&] { return safe::memcpy_s(text, 8, "abc", 3); }, 0);
    ExpectCall([&] { return safe::memmove_s(text, 8, "abc", 3); }, 0);
    ExpectCall([&] { return safe::strcpy_s(text, 5, "abcd"); }, 0);
    ExpectCall([&] { return safe::strncpy_s(text, 8, "abc", &count); }, 0);
    ExpectViolation([&] { return safe::strcpy_s(text, 5, "abcde"); }, "strcpy_s: not enough space for src");
    ExpectViolation([&] { return SafeMemcpy(text, 2, "abc", 3); }, "memcpy_s: n exceeds dmax");
    ExpectViolation([&] { return SafeMemcpy(text, 8, nullptr, 0); }, "memcpy_s: src is NULL");
    EXPECT_STREQ(text, "-------");

    ExpectCall([&] { return SafeMemcpy(text, 8, "abc", 3); }, 0);
    EXPECT_STREQ(text, "abc----");
    ExpectViolation([&] { return safe::memmove_s(text, 2, "abc", 3); }, "memmove_s: n exceeds max");
    EXPECT_EQ(std::string(text, 3), std::string("\0\0c", 3));
}

TEST(SafeMemory, OverlapIsRefusedButTouchingIsNot) {
    char text[] = "abcdefgh";
    ExpectViolation([&] { return SafeMemcpy(text + 3, 4, text, 4); }, "memcpy_s: overlap undefined");
    ExpectViolation([&] { return SafeMemcpy(text, 5, text + 4, 1); }, "memcpy_s: overlap undefined");
    ExpectCall([&] { return SafeMemcpy(text, 4, text, 4); }, 0);
    ExpectCall([&] { return SafeMemcpy(text + 4, 4, text, 4); }, 0);
    EXPECT_STREQ(text, "abcdabcd");

    size_t count = 3;  // The terminator counts too.
    ExpectViolation([&] { return safe::strncpy_s(text + 3, 4, text, &count); }, "strncpy_s: overlap undefined");
    ExpectCall([&] { return safe::strncpy_s(text + 4, 4, text, &count); }, 0);
}

TEST(SafeMemory, StrncpyLowersTheCountToWhatFits) {
    char text[8];
    size_t count = 100;
    ExpectCall([&] { return safe::strncpy_s(text, 8, "01234567890123456789", &count); }, 0,
               "(132) strncpy_s: copy was truncated (not enough space in dest)");
    EXPECT_EQ(count, 7U);
    count = 100;
    ExpectCall([&] { return safe::strncpy_s(text, 8, "abc", &count); }, 0);
    EXPECT_EQ(count, 3U);
}

TEST(SafeMemory, SearchesAndComparesBytes) {
    char text[] = "abcabd";
    char* pFound = nullptr;
    ExpectCall([&] { return safe::strstr_s(text, 7, "abd", 4, &pFound); }, 0);
    EXPECT_EQ(pFound, text + 3);
    ExpectCall([&] { return safe::strstr_s(text, 7, "", 1, &pFound); }, 0);
    EXPECT_EQ(pFound, text);
    ExpectCall([&] { return safe::strstr_s(text, 7, "abcabde", 8, &pFound); }, 3);
    EXPECT_EQ(pFound, nullptr);
    ExpectViolation([&] { return safe::strstr_s(text, 6, "a", 2, &pFound); }, "strstr_s: s1 is unterminated");

    int order = 9;
    for (const auto& [other, expected] : {std::pair{"abd", -1}, {"abc", 0}, {"a", 1}, {"\xE4", -1}}) {
        EXPECT_EQ(safe::strcmp_s("abc", 4, other, &order), 0);
        EXPECT_EQ(order, expected) << other;
    }
    ExpectViolation([&] { return safe::strcmp_s("abc", 3, "abc", &order); }, "strcmp_s: s1 is unterminated");
}

TEST(SafeMemory, CopiesAndMeasuresWideText) {
    char16_t text[4];
    ExpectCall([&] { return safe::wcscpy_s(text, 4, u"abc"); }, 0);
    EXPECT_EQ(std::u16string(text), u"abc");
    EXPECT_EQ(safe::wcsnlen_s(text, 10), 3U);
    EXPECT_EQ(safe::wcsnlen_s(text, 2), 2U);
    ExpectCall([&] { return static_cast<int32_t>(safe::wcsnlen_s(nullptr, 10)); }, 0);

    ExpectViolation([&] { return safe::wcscpy_s(text + 1, 3, text); }, "wcscpy_s: overlapping objects");
    ExpectViolation([&] { return safe::wcscpy_s(text, 3, u"abc"); }, "wcscpy_s: not enough space for src");
    EXPECT_EQ(text[0], 0);
}

TEST(SafeMemory, SearchesAndComparesWideTextWithinItsBounds) {
    char16_t text[] = u"aabc";
    char16_t unterminated[] = {u'a', u'b'};
    char16_t* pFound = nullptr;
    ExpectCall([&] { return safe::wcsstr_s(text, 5, u"abc", 3, &pFound); }, 0);
    EXPECT_EQ(pFound, text + 1);
    ExpectCall([&] { return safe::wcsstr_s(text, 5, u"bcd", 3, &pFound); }, 22);
    ExpectViolation([&] { return safe::wcsstr_s(text, 5, u"abc", 2, &pFound); }, "wcsstr_s: src is unterminated");
    ExpectViolation([&] { return safe::wcsstr_s(unterminated, 2, u"bc", 2, &pFound); },
                    "wcsstr_s: dest is unterminated");

    int order = 9;
    ExpectCall([&] { return safe::wcscmp_s(text, 5, u"aabf", &order); }, 0);
    EXPECT_EQ(order, -3);
    ExpectViolation([&] { return safe::wcscmp_s(unterminated, 2, u"abc", &order); }, "wcscmp_s: dest is unterminated");
}

}  // namespace
}  // namespace kro::test
