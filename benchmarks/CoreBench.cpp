/*
 * Times two hot paths, taking a media package from the allocator and giving it back, and a log
 * line that is masked out, and counts the allocations of each loop. Each case also gathers
 * evidence that it measured the right thing, and fails its run otherwise.
 */
#include <string>

#include <benchmark/benchmark.h>

#include "Allocations.h"
#include "core/KroLogMask.h"
#include "core/KroPackageAllocatorRegistry.h"
#include "core/KroTrace.h"
#include "platform/util/RefPtr.h"

namespace kro::bench {
namespace {

void PackageGetRelease(benchmark::State& state) {
    constexpr uint32_t kPacketBytes = 1500;
    RefPtr<IKroMediaPackageAllocator> pAllocator;
    CKroPackageAllocatorRegistry::Instance().GetAllocator(0, pAllocator.Receive());
    const auto cycle = [&] {
        RefPtr<IKroMediaPackage> pPackage;
        return pAllocator->GetPackage(KroMediaFormatType_AudioRaw, 0, kPacketBytes, pPackage.Receive()) == KRO_S_OK;
    };
    // This first cycle runs before the counter exists, so what a first request sets up stays out
    // of the count.
    bool bServed = cycle();

    const AllocationCounter allocations;
    for ([[maybe_unused]] auto _ : state) {
        // Unlike &&, this still runs the cycle after a refusal, so each iteration does the same
        // work.
        bServed &= cycle();
    }
    allocations.Report(state);
    if (!bServed) {
        state.SkipWithError("the allocator refused a request");
    }
}
BENCHMARK(PackageGetRelease)->Name("Package/GetRelease");

void TraceMasked(benchmark::State& state) {
    const std::string name = "A device name too long for a string to hold without the heap";
    uint64_t uEvaluated = 0;
    const AllocationCounter allocations;
    for ([[maybe_unused]] auto _ : state) {
        // The increment is a probe: it takes effect only if the macro evaluates its operands, so a
        // count of 0 proves that they were skipped.
        KRO_VERBOSE("line " << ++uEvaluated << ", device = " << MaskForLog(name));
    }
    allocations.Report(state);
    if (uEvaluated != 0) {
        state.SkipWithError("a masked line evaluated its operands");
    }
}
BENCHMARK(TraceMasked)->Name("Trace/Masked");

}  // namespace
}  // namespace kro::bench
