#pragma once

#include <functional>
#include <initializer_list>

namespace kro::test {

/// Threads that wait for each other cannot be undone, so the test program ends when the condition does not hold.
void EndUnless(bool bHolds, const char* pWhat);

/// Runs the calls on threads of their own, and ends the test program unless all return within kWaitLimit.
void RunTogether(std::initializer_list<std::function<void()>> calls);

}  // namespace kro::test
