#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

namespace kro::bench {

/// Reports the counter "allocs": heap calls per iteration, on any thread. Construct it after warming up, right
/// before the timed loop, and call Report right after it.
class AllocationCounter {
public:
    AllocationCounter();
    void Report(benchmark::State& state) const;

private:
    uint64_t m_uStart;
};

}  // namespace kro::bench
