#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

/// Copies `n` bytes once safe::memcpy_s has accepted the arguments. Answers safe::kOk, or that check's error with
/// `dest` untouched.
int32_t SafeMemcpy(void* dest, size_t dmax, const void* src, size_t n);

/// Bounds-checked memory and string functions. They keep no state and run on any thread.
///
/// Always qualify the names: the Windows C runtime declares the same ones with other meanings. A broken rule sets
/// errno, writes one line to the standard error stream and answers kViolation; success is kOk.
namespace safe {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kNotFound = 3;
inline constexpr int32_t kViolation = 22;
/// Only ever reported to the handler, by strncpy_s.
inline constexpr int32_t kTruncated = 132;
/// A larger byte count is taken for a negative number that was converted.
inline constexpr size_t kMaxSize = SIZE_MAX >> 1;

/// Fills `n` bytes; when that is more than `smax` it fills `smax` bytes and fails.
int32_t memset_s(void* s, size_t smax, int c, size_t n);

/// Only checks: no byte is moved. SafeMemcpy is the copy.
[[nodiscard]] int32_t memcpy_s(void* dest, size_t dmax, const void* src, size_t n);
/// Only checks, but zeroes `dest` when `n` or `src` is at fault.
[[nodiscard]] int32_t memmove_s(void* dest, size_t dmax, const void* src, size_t n);
/// Only checks that `src` and its terminator would fit.
[[nodiscard]] int32_t strcpy_s(char* dest, size_t dmax, const char* src);
/// Only checks, and lowers `*n` to what fits before a terminator. A `*n` that fits is left alone, even when `src` is
/// shorter than that.
[[nodiscard]] int32_t strncpy_s(char* dest, size_t dmax, const char* src, size_t* n);

/// Finds `s2` in `s1`; kNotFound when it is not there.
int32_t strstr_s(char* s1, size_t s1max, const char* s2, size_t s2max, char** substring);
/// Writes -1, 0 or 1. `s1max` must cover the terminator of `s1`.
int32_t strcmp_s(const char* s1, size_t s1max, const char* s2, int* indicator);

/// Copies. The sizes of the 16-bit functions count characters.
int32_t wcscpy_s(char16_t* dest, size_t dmax, const char16_t* src);
/// Writes the difference of the first two characters that differ.
int32_t wcscmp_s(const char16_t* dest, size_t dmax, const char16_t* src, int* indicator);
/// The length of `dest`, at most `dmax`; 0 for null.
size_t wcsnlen_s(const char16_t* dest, size_t dmax);
/// Finds `src` in `dest`. Unlike strstr_s it answers kViolation, without a report, when it is not there.
int32_t wcsstr_s(char16_t* dest, size_t dmax, const char16_t* src, size_t slen, char16_t** substring);

}  // namespace safe
}  // namespace kro
