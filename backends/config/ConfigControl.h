#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "kro/KroMediaSync.h"
#include "platform/config/KroConfigHelper.h"
#include "platform/config/ZindleEntity.h"

/// What tests can do to the configuration store. They set values through a KroConfigHelper of their own, and
/// yqControl::Settle waits for the callbacks. The client never sees this header.
namespace configControl {

KRO_PLATFORM_API void SetFeatureToggle(uint32_t uToggle, bool bOn);
/// Forgets all values and toggles.
KRO_PLATFORM_API void Reset();
KRO_PLATFORM_API size_t LiveSubscriptions();

/// What an entity has been told.
struct EntityState {
    uint32_t uHolds = 0;
    uint32_t uBitRate = 0;
    uint32_t uSharingValue = 0;
    uint32_t uCaptureErrorCount = 0;
    std::map<int32_t, uint32_t> channelBitRates;
    std::map<int32_t, kro::KroMediaSyncStatistics> channelSync;
};

/// Nothing when nobody holds that entity.
KRO_PLATFORM_API std::optional<EntityState> FindEntity(kro::KroMediaType eKind, uint32_t uCallId);
KRO_PLATFORM_API size_t LiveEntities();

}  // namespace configControl
