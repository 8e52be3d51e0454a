#include "Allocations.h"

#include <atomic>
#include <cstddef>

namespace {

std::atomic<uint64_t> g_uHeapCalls{0};

void* Counted(void* pBlock) {
    g_uHeapCalls.fetch_add(1, std::memory_order_relaxed);
    return pBlock;
}

}  // namespace

// Every form of operator new ends in one of these, in the shared libraries too.
#pragma GCC visibility push(default)
extern "C" {

void* __libc_malloc(size_t uSize);
void* __libc_calloc(size_t uCount, size_t uSize);
void* __libc_realloc(void* pBlock, size_t uSize);
void* __libc_memalign(size_t uAlignment, size_t uSize);

void* malloc(size_t uSize) noexcept {
    return Counted(__libc_malloc(uSize));
}

void* calloc(size_t uCount, size_t uSize) noexcept {
    return Counted(__libc_calloc(uCount, uSize));
}

void* realloc(void* pBlock, size_t uSize) noexcept {
    return Counted(__libc_realloc(pBlock, uSize));
}

void* aligned_alloc(size_t uAlignment, size_t uSize) noexcept {
    return Counted(__libc_memalign(uAlignment, uSize));
}

}  // extern "C"
#pragma GCC visibility pop

namespace kro::bench {

AllocationCounter::AllocationCounter() : m_uStart(g_uHeapCalls) {}

void AllocationCounter::Report(benchmark::State& state) const {
    const auto calls = static_cast<double>(g_uHeapCalls - m_uStart);
    state.counters["allocs"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
}

}  // namespace kro::bench
