#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/rtp/RtpSession.h"
#include "platform/rtp/RTPLibrary.h"
#include "platform/util/YqGuarded.h"

namespace nasp {

/// What the library keeps for the whole process.
struct LibraryState {
    std::map<uint32_t, std::vector<uint8_t>> options;
    std::vector<std::shared_ptr<RtpSession>> sessions;  ///< Of the living clients, oldest first.

    // Nothing here measures these; they are known only when set through the control.
    std::optional<AggregateNetworkMetricStats> metrics;
    std::map<NetworkDirection, int32_t> networkIndexes;
    std::map<uint32_t, std::string> nodeTypeNames;
};

CYqGuarded<LibraryState>& TheLibrary();

}  // namespace nasp
