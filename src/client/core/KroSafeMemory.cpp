/*
 * Checks the arguments of C-style memory and string calls before bytes are moved, compared or
 * searched. Most functions put their rules into a Check list; the first broken one goes through
 * Violation to the handler, which prints it and sets errno. Some functions stop at the check and
 * leave the copy to the caller, as SafeMemcpy shows, while others do the work themselves.
 */
#include "core/KroSafeMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace kro {

int32_t SafeMemcpy(void* dest, size_t dmax, const void* src, size_t n) {
    const int32_t error = safe::memcpy_s(dest, dmax, src, n);
    // Equal pointers pass the overlap check, but std::memcpy does not allow them, and there is
    // nothing to move anyway.
    if (error == safe::kOk && dest != src) {
        std::memcpy(dest, src, n);
    }
    return error;
}

namespace safe {
namespace {

void DefaultConstraintHandler(const char* message, int32_t error) {
    std::fprintf(stderr, "DATA INCONSISTENCY/DATA CORRUPTION: (%u) %s\n", static_cast<unsigned>(error), message);
    std::fflush(stderr);
}

void InvokeConstraintHandler(const char* message, int32_t error) {
    DefaultConstraintHandler(message, error);
    errno = error;  // Last, because writing the line may change it.
}

int32_t Violation(const char* message) {
    InvokeConstraintHandler(message, kViolation);
    return kViolation;
}

struct Rule {
    bool bBroken;
    const char* message;
};

/// Reports the first broken rule.
int32_t Check(std::initializer_list<Rule> rules) {
    // The conditions were all computed before this call, so an earlier rule cannot shield a later
    // one. A condition that reads through a pointer needs its null check in a separate, earlier
    // Check.
    for (const Rule& rule : rules) {
        if (rule.bBroken) {
            return Violation(rule.message);
        }
    }
    return kOk;
}

// Answers `max` when no terminator lies within `max` characters, which callers use as the sign of
// an unterminated string: "abc" gives 3 for a `max` of 3 and also for 4, but only the first equals
// `max`.
template <class Char>
size_t BoundedLength(const Char* text, size_t max) {
    size_t length = 0;
    while (length < max && text[length] != 0) {
        ++length;
    }
    return length;
}

/// Whether `p` lies above `base` and fewer than `size` bytes from it.
bool StartsInside(const void* p, const void* base, size_t size) {
    // Compared as integers, since the order of pointers into unrelated objects is not defined.
    // With base 100 and size 8, 101 to 107 are inside, while 100 and 108 are not.
    const auto address = reinterpret_cast<uintptr_t>(p);
    const auto start = reinterpret_cast<uintptr_t>(base);
    return address > start && address - start < size;
}

}  // namespace

int32_t memset_s(void* s, size_t smax, int c, size_t n) {
    if (!s) {
        return Violation("memset_s: s is null");
    }
    if (smax > kMaxSize) {
        return Violation("memset_s: smax exceeds max");
    }
    std::memset(s, c, std::min(n, smax));
    // The kMaxSize rule comes first because such an `n` also exceeds `smax` and would get the
    // other message. With smax 8 and n 12, 8 bytes are filled and the answer is kViolation.
    return Check({{n > kMaxSize, "memset_s: n exceeds max"}, {n > smax, "memset_s: n exceeds smax"}});
}

// The overlap test is stricter on the `dest` side, where it spans the whole `dmax` and not just
// `n`. With dest at 100, dmax 64, src at 150 and n 8, it fails although the two 8-byte ranges do
// not meet.
int32_t memcpy_s(void* dest, size_t dmax, const void* src, size_t n) {
    return Check({{!dest, "memcpy_s: dest is NULL"},
                  {!src, "memcpy_s: src is NULL"},
                  {n > dmax, "memcpy_s: n exceeds dmax"},
                  {dmax > kMaxSize, "memcpy_s: dmax exceeds max"},
                  {StartsInside(dest, src, n) || StartsInside(src, dest, dmax), "memcpy_s: overlap undefined"}});
}

int32_t memmove_s(void* dest, size_t dmax, const void* src, size_t n) {
    if (!dest) {
        return Violation("memmove_s: dest is null");
    }
    if (dmax > kMaxSize) {
        return Violation("memmove_s: dmax exceeds max");
    }
    // Kept apart from the two checks above because a failure here zeroes `dest`, which needs a
    // non-null pointer and a plausible `dmax`.
    const int32_t error = Check({{n > dmax, "memmove_s: n exceeds max"}, {!src, "memmove_s: src is null"}});
    if (error != 0) {
        std::memset(dest, 0, dmax);
    }
    return error;
}

int32_t strcpy_s(char* dest, size_t dmax, const char* src) {
    if (const int32_t error = Check({{!dest, "strcpy_s: dest is null"},
                                     {dmax == 0, "strcpy_s: dmax is 0"},
                                     {dmax > kMaxSize, "strcpy_s: dmax exceeds max"},
                                     {!src, "strcpy_s: src is null"}})) {
        return error;
    }
    // The length must stay below `dmax` to leave room for the terminator: "abc" needs a `dmax` of
    // 4.
    return BoundedLength(src, dmax) < dmax ? kOk : Violation("strcpy_s: not enough space for src");
}

// `n` must not be null, as it is read while the rules are being built.
int32_t strncpy_s(char* dest, size_t dmax, const char* src, size_t* n) {
    if (const int32_t error = Check({{!dest, "strncpy_s: dest is null"},
                                     {dmax == 0, "strncpy_s: dmax is 0"},
                                     {dmax > kMaxSize, "strncpy_s: dmax exceeds max"},
                                     {!src, "strncpy_s: src is null"},
                                     {*n > kMaxSize, "strncpy_s: n exceeds max"}})) {
        return error;
    }
    // `src` is measured only when `*n` does not fit. With dmax 8 and `*n` 20, "hello" gives 5. Ten
    // characters give 8, which is cut to 7 and reported; errno is then kTruncated, but the call
    // can still answer kOk.
    size_t count = *n < dmax ? *n : BoundedLength(src, dmax);
    if (count >= dmax) {
        count = dmax - 1;
        InvokeConstraintHandler("strncpy_s: copy was truncated (not enough space in dest)", kTruncated);
    }
    // Compares what would be read, up to the terminator of `src`, with what would be written,
    // `count` characters and a terminator. On failure `*n` keeps the caller's value.
    if (dest == src || StartsInside(dest, src, BoundedLength(src, count) + 1) || StartsInside(src, dest, count + 1)) {
        return Violation("strncpy_s: overlap undefined");
    }
    *n = count;
    return kOk;
}

int32_t strstr_s(char* s1, size_t s1max, const char* s2, size_t s2max, char** substring) {
    if (!substring) {
        return Violation("strstr_s: substring is null");
    }
    *substring = nullptr;
    if (const int32_t error = Check({{!s1, "strstr_s: s1 is null"},
                                     {s1max == 0, "strstr_s: s1max is 0"},
                                     {s1max > kMaxSize, "strstr_s: s1max exceeds max"},
                                     {!s2, "strstr_s: s2 is null"},
                                     {s2max == 0, "strstr_s: s2max is 0"},
                                     {s2max > kMaxSize, "strstr_s: s2max exceeds max"}})) {
        return error;
    }
    // Settled before the termination checks, so an empty `s2` matches at the start even when `s1`
    // has no terminator within `s1max`.
    if (*s2 == '\0' || s2 == s1) {
        *substring = s1;
        return kOk;
    }
    // std::strstr knows no bounds, so both strings must be proven to end first. Measuring them
    // reads them, which is why this follows the null checks.
    if (const int32_t error = Check({{BoundedLength(s1, s1max) == s1max, "strstr_s: s1 is unterminated"},
                                     {BoundedLength(s2, s2max) == s2max, "strstr_s: s2 is unterminated"}})) {
        return error;
    }
    *substring = std::strstr(s1, s2);
    return *substring ? kOk : kNotFound;
}

int32_t strcmp_s(const char* s1, size_t s1max, const char* s2, int* indicator) {
    if (!indicator) {
        return Violation("strcmp_s: indicator is null");
    }
    *indicator = -1;
    if (const int32_t error = Check({{!s1, "strcmp_s: s1 is null"},
                                     {!s2, "strcmp_s: s2 is null"},
                                     {s1max == 0, "strcmp_s: s1max is 0"},
                                     {s1max > kMaxSize, "strcmp_s: s1max exceeds max"}})) {
        return error;
    }
    // `s2` needs no size of its own: the comparison ends at the terminator of `s1` at the latest.
    // On failure the indicator stays -1, so callers must look at the answer first.
    if (BoundedLength(s1, s1max) == s1max) {
        return Violation("strcmp_s: s1 is unterminated");
    }
    *indicator = std::clamp(std::strcmp(s1, s2), -1, 1);
    return kOk;
}

int32_t wcscpy_s(char16_t* dest, size_t dmax, const char16_t* src) {
    if (const int32_t error = Check({{!dest, "wcscpy_s: dest is null"}, {dmax == 0, "wcscpy_s: dmax is 0"}})) {
        return error;
    }
    // Leaves `dest` an empty string rather than a partial copy.
    const auto fail = [dest](const char* message) {
        dest[0] = 0;
        return Violation(message);
    };
    if (!src) {
        return fail("wcscpy_s: src is null");
    }
    for (size_t i = 0; i < dmax; ++i) {
        // Overlap is noticed only when one cursor reaches the start of the other string. With
        // `dest` 4 characters after `src`, "abc" is copied whole, while "abcd" fails at i = 4.
        // Equal pointers fail at once.
        if (src + i == dest || dest + i == src) {
            return fail("wcscpy_s: overlapping objects");
        }
        dest[i] = src[i];
        if (dest[i] == 0) {
            return kOk;
        }
    }
    return fail("wcscpy_s: not enough space for src");
}

int32_t wcscmp_s(const char16_t* dest, size_t dmax, const char16_t* src, int* indicator) {
    if (!indicator) {
        return Violation("wcscmp_s: indicator is null");
    }
    *indicator = 0;
    if (const int32_t error = Check(
            {{!dest, "wcscmp_s: dest is null"}, {!src, "wcscmp_s: src is null"}, {dmax == 0, "wcscmp_s: dmax is 0"}})) {
        return error;
    }
    // If `src` ends first, its 0 differs from the character in `dest`, so the loop stops there
    // too. For "ab" and "ad" the indicator becomes -2.
    for (size_t i = 0; i < dmax; ++i) {
        if (dest[i] == 0 || dest[i] != src[i]) {
            *indicator = dest[i] - src[i];
            return kOk;
        }
    }
    // `dest` has no character left to read, but it is known to equal `src` when that ends here.
    return src[dmax] == 0 ? kOk : Violation("wcscmp_s: dest is unterminated");
}

size_t wcsnlen_s(const char16_t* dest, size_t dmax) {
    if (!dest) {
        return 0;
    }
    // Reported, but the answer is still 0, because with a `dmax` of 0 no character is read.
    if (dmax == 0) {
        InvokeConstraintHandler("wcsnlen_s: dmax is 0", kViolation);
    }
    return BoundedLength(dest, dmax);
}

int32_t wcsstr_s(char16_t* dest, size_t dmax, const char16_t* src, size_t slen, char16_t** substring) {
    if (!substring) {
        return Violation("wcsstr_s: substring is null");
    }
    *substring = nullptr;
    if (const int32_t error = Check({{!dest, "wcsstr_s: dest is null"},
                                     {dmax == 0, "wcsstr_s: dmax is 0"},
                                     {!src, "wcsstr_s: src is null"},
                                     {slen == 0, "wcsstr_s: slen is 0"}})) {
        return error;
    }
    if (*src == 0 || src == dest) {
        *substring = dest;
        return kOk;
    }
    for (size_t start = 0; start < dmax; ++start) {
        size_t matched = 0;
        while (src[matched] != 0 && start + matched < dmax && dest[start + matched] == src[matched]) {
            // `slen` does not count the terminator: "abc" passes with 3. A longer `src` is noticed
            // only once more than `slen` characters have matched.
            if (++matched > slen) {
                return Violation("wcsstr_s: src is unterminated");
            }
        }
        if (src[matched] == 0) {
            *substring = dest + start;
            return kOk;
        }
        // `dest` ended while `src` still had characters left, so a later start, with even less of
        // `dest` ahead, cannot match. Searching "xab" for "abc" stops here at start 1.
        if (start + matched < dmax && dest[start + matched] == 0) {
            return kViolation;
        }
    }
    // Reached only when `dest` has no terminator within `dmax`, since a start at the terminator
    // would have returned above.
    return Violation("wcsstr_s: dest is unterminated");
}

}  // namespace safe
}  // namespace kro
