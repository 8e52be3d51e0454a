#include "platform/util/YqClock.h"

#include "backends/util/YqControl.h"
#include "backends/util/YqEventLoop.h"

namespace {

constexpr int64_t kOneHour = int64_t{3600} * 1000 * 1000;

// The whole state in one word, so that reading takes no lock: the time itself while the clock is frozen, else its
// lead over the real clock; the lowest bit says which.
std::atomic<int64_t> g_iClock{kOneHour * 2};

int64_t RealTime() {
    using namespace std::chrono;
    static const steady_clock::time_point s_start = steady_clock::now();
    return duration_cast<microseconds>(steady_clock::now() - s_start).count();
}

bool IsFrozen(int64_t iClock) {
    return (iClock & 1) != 0;
}

}  // namespace

int64_t tick_policy::now() {
    const int64_t iClock = g_iClock;
    return (iClock >> 1) + (IsFrozen(iClock) ? 0 : RealTime());
}

namespace yqControl {

void AdvanceClock(std::chrono::microseconds duration) {
    g_iClock += duration.count() * 2;
    // An event runs after every tick that was due when it was sent.
    const auto nothing = [] {};
    for (const auto& pLoop : CYqEventLoop::All()) {
        pLoop->SendEvent(new CYqInvokeEvent(nothing));
    }
}

FrozenClock::FrozenClock() {
    g_iClock = tick_policy::now() * 2 + 1;
}

FrozenClock::~FrozenClock() {
    g_iClock = (tick_policy::now() - RealTime()) * 2;
}

}  // namespace yqControl
