#pragma once

#include <cstdint>
#include <vector>

#include "kro/KroScreenCapture.h"
#include "screen/KroShareOptions.h"

namespace kro {

/// What the host has chosen to share and to hide with a track's options, kept for the capture engine of the next Start.
struct ShareSelection {
    static constexpr uint64_t kNoDisplay = UINT64_MAX;

    void Replay(IKroScreenCaptureEngine& engine) const;
    /// Replays only what is to be hidden.
    void Hide(IKroScreenCaptureEngine& engine) const;

    std::vector<void*> sharedWindows;
    std::vector<void*> unSharedWindows;
    std::vector<StoredShareOption> pendingShareConfigs;
    std::vector<uint32_t> sharedProcesses;
    std::vector<uint32_t> unSharedProcesses;
    uint64_t uSharedDisplayId = kNoDisplay;
};

}  // namespace kro
