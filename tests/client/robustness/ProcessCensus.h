// What the process holds, as the operating system sees it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <thread>
#include <vector>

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

/// Wine answers GetProcessHandleCount with 0, so there the handles are counted in the system's table of them.
inline size_t CountTableHandles() {
    struct Entry {
        ULONG uProcess;
        UCHAR uType;
        UCHAR uFlags;
        USHORT uValue;
        PVOID pObject;
        ULONG uAccess;
    };
    struct Table {
        ULONG uCount;
        Entry entries[1];
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG kHandleTable = 16;
    constexpr LONG kSuccess = 0;
    constexpr auto kTooSmall = static_cast<LONG>(0xC0000004);
    const FARPROC pFunction = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation");
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(pFunction));
    std::vector<Table> buffer(1024);
    LONG status = kTooSmall;
    while (status == kTooSmall) {
        buffer.resize(buffer.size() * 2);
        ULONG uLength = 0;
        status = query(kHandleTable, buffer.data(), static_cast<ULONG>(buffer.size() * sizeof(Table)), &uLength);
    }
    const Table& table = buffer.front();
    const std::span entries(table.entries, table.uCount);
    return status != kSuccess
               ? 0
               : static_cast<size_t>(std::ranges::count(entries, GetCurrentProcessId(), &Entry::uProcess));
}

inline size_t DescriptorCount() {
    DWORD dwCount = 0;
    GetProcessHandleCount(GetCurrentProcess(), &dwCount);
    return dwCount != 0 ? dwCount : CountTableHandles();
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
