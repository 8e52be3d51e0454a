/*
 * Runs calls in parallel under one common deadline, so the whole wait is bounded once, not per
 * call.
 */
#include "support/Together.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

#include <gtest/gtest.h>

#include "support/Wait.h"

namespace kro::test {

void EndUnless(bool bHolds, const char* pWhat) {
    if (!bHolds) {
        ADD_FAILURE() << pWhat;
        // abort need not flush buffered output, which would lose the message.
        std::fflush(stdout);
        std::abort();
    }
}

void RunTogether(std::initializer_list<std::function<void()>> calls) {
    std::vector<std::future<void>> running;
    for (const auto& call : calls) {
        running.push_back(std::async(std::launch::async, call));
    }
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    for (auto& call : running) {
        // Returning is no way out: a std::async future blocks in its destructor until its call
        // ends.
        EndUnless(call.wait_until(deadline) == std::future_status::ready, "the calls wait for each other");
    }
}

}  // namespace kro::test
