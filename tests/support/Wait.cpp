/*
 * Waits by polling, either sleeping in real time or advancing the controlled clock; the deadline
 * is measured on steady_clock in both cases.
 */
#include "support/Wait.h"

#include <thread>

#include "backends/util/YqControl.h"

namespace kro::test {
namespace {

bool Poll(const std::function<bool()>& condition, std::chrono::milliseconds limit, const std::function<void()>& pause) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds never pauses, and one
    // that came true during the last pause still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pause();
    }
    return true;
}

}  // namespace

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return Poll(condition, limit, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}

void RunFor(std::chrono::milliseconds duration, std::chrono::milliseconds step) {
    for (auto left = duration; left.count() > 0; left -= step) {
        // 25 ms in steps of 10 advances by 10, 10 and 5, never beyond the duration.
        yqControl::AdvanceClock(std::min(left, step));
    }
}

bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds step) {
    return Poll(condition, kWaitLimit, [&] { yqControl::AdvanceClock(step); });
}

}  // namespace kro::test
