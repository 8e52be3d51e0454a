// Simulcast announcements and subscriptions as they travel in RTCP APP packets. Each message holds its sender's
// whole state, so it can be repeated until it gets through.
#pragma once

#include <optional>
#include <vector>

#include "backends/rtp/WireBytes.h"
#include "platform/rtp/RTPSimulcast.h"

namespace nasp {

constexpr uint32_t kSimulcastAppName = 0x4B524F53;  // "KROS"
constexpr uint8_t kAnnouncementSubtype = 1;
constexpr uint8_t kSubscriptionsSubtype = 2;

struct Announcement {
    kro::KroSimulcastAnnounceInfo info{};  ///< Its source pointer and count are not used.
    std::vector<kro::KroSimulcastSource> sources;
};

using Subscriptions = std::vector<SimulcastRequest>;

/// Nothing when a count exceeds its list or a policy is unknown.
std::optional<std::vector<uint8_t>> Encode(Announcement message);
std::optional<std::vector<uint8_t>> Encode(Subscriptions message);

/// Nothing in the same cases, or when the data ends early.
std::optional<Announcement> DecodeAnnouncement(Bytes data);
std::optional<Subscriptions> DecodeSubscriptions(Bytes data);

/// The VID that names a subscription; nothing for the policies without parameters.
std::optional<uint8_t> VidOf(const SimulcastRequest& request);

}  // namespace nasp
