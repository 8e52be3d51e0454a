#pragma once

#include <chrono>
#include <functional>

namespace kro::test {

/// Generous, because it only runs out when a test fails.
inline constexpr std::chrono::seconds kWaitLimit{30};

/// Waits until the condition holds; false when the limit runs out first.
[[nodiscard]] bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWaitLimit);

/// Advances the clock in steps, so that every timer sees time pass as it would in a real call.
void RunFor(std::chrono::milliseconds duration, std::chrono::milliseconds step = std::chrono::milliseconds(10));

/// Advances the clock in steps until the condition holds; false when kWaitLimit of real time runs out first.
[[nodiscard]] bool RunUntil(const std::function<bool()>& condition,
                            std::chrono::milliseconds step = std::chrono::milliseconds(10));

}  // namespace kro::test
