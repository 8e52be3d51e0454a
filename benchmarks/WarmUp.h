#pragma once

#include <chrono>

#include "backends/util/YqControl.h"

namespace kro::bench {

/// Brings a call to its steady state. The buffers of RTCP reports and statistics grow when their timers first fire,
/// seconds into a call, so the clock is moved on between the rounds.
template <typename Work>
void WarmUp(Work work, int iPacketsPerRound = 100) {
    constexpr int kRounds = 12;
    for (int iRound = 0; iRound < kRounds; ++iRound) {
        for (int i = 0; i < iPacketsPerRound; ++i) {
            work();
        }
        yqControl::AdvanceClock(std::chrono::seconds(1));
    }
    work();
}

}  // namespace kro::bench
