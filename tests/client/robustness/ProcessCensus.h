// What the process holds, as the operating system sees it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
// This one needs the types of the one above.
#include <tlhelp32.h>
#else
#include <filesystem>
#include <malloc.h>
#endif

namespace kro::test {

#if defined(_WIN32)

inline size_t ThreadCount() {
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    size_t uCount = 0;
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry)) {
        uCount += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    CloseHandle(hSnapshot);
    return uCount;
}

inline size_t DescriptorCount() {
    DWORD dwCount = 0;
    GetProcessHandleCount(GetCurrentProcess(), &dwCount);
    return dwCount;  // Wine answers 0: there only Windows itself can tell a handle that is left.
}

/// The bytes of the blocks in use in every heap of the process.
inline size_t HeapBytes() {
    constexpr DWORD kMostHeaps = 64;
    HANDLE heaps[kMostHeaps];
    const DWORD dwHeaps = std::min(GetProcessHeaps(kMostHeaps, heaps), kMostHeaps);
    size_t uBytes = 0;
    for (const HANDLE hHeap : std::span(heaps, dwHeaps)) {
        HeapLock(hHeap);
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(hHeap, &entry)) {
            uBytes += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 ? entry.cbData : 0;
        }
        HeapUnlock(hHeap);
    }
    return uBytes;
}

/// The heap of Windows counts a block that is freed as free at once.
inline size_t HeapUncertainty() {
    return 0;
}

#else

inline size_t CountEntries(const char* pFolder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(pFolder), {}));
}

inline size_t ThreadCount() {
    return CountEntries("/proc/self/task");
}

inline size_t DescriptorCount() {
    return CountEntries("/proc/self/fd");
}

/// Present under a sanitizer, whose allocator then serves the process.
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

inline size_t HeapBytes() {
    if (__sanitizer_get_current_allocated_bytes) {
        return __sanitizer_get_current_allocated_bytes();
    }
    const auto heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

/// How much HeapBytes can rise with nothing leaked: the C library counts the freed blocks that it caches as in use.
inline size_t HeapUncertainty() {
    return __sanitizer_get_current_allocated_bytes ? 0 : 64 * 1024;
}

#endif

/// The count to compare with later. The thread sanitizer starts a thread of its own along with the first other one.
inline size_t InitialThreadCount() {
    size_t uCount = 0;
    std::thread([&] { uCount = ThreadCount() - 1; }).join();
    return uCount;
}

}  // namespace kro::test
