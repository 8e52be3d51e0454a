// The RTP library's process-wide calls. All may be called on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroResult.h"
#include "platform/PlatformExport.h"

namespace nasp {

/// Starts and ends the library; options can be set and read before and after.
KRO_PLATFORM_API kro::KroResult NASPInit();
KRO_PLATFORM_API kro::KroResult NASPUninit();

/// Process-wide options, by the library's own numbers. The getter takes the buffer's size in `*pSize` and may write
/// the value's length back.
KRO_PLATFORM_API kro::KroResult NASPSetOption(uint32_t uOption, const void* pValue, uint32_t uSize);
KRO_PLATFORM_API kro::KroResult NASPGetOption(uint32_t uOption, void* pValue, uint32_t* pSize);

/// Whether the primary address may be found by asking a default server.
KRO_PLATFORM_API void EnableDefaultServer4PrimaryIp(bool bEnable);

/// What the library has measured over all sessions.
struct AggregateNetworkMetricStats {
    struct Entry {
        uint32_t uKind;  ///< 0 to 2; anything else is unknown.
        uint32_t uValue;
        double values[3];
    };
    double blocks[6][24];
    float ratios[3];
    uint8_t uFlag;
    uint8_t reserved[3];
    Entry entries[10];
};
static_assert(sizeof(AggregateNetworkMetricStats) == 1488 && offsetof(AggregateNetworkMetricStats, entries) == 1168);

/// Overwrites the fields of `pStats` that it has values for. `pData` is the host's, passed on.
KRO_PLATFORM_API kro::KroResult NASPGetNetworkMetrics(AggregateNetworkMetricStats* pStats, const uint8_t* pData,
                                                      uint32_t uLength);

enum class NetworkDirection : uint32_t { Uplink = 0, Downlink = 1, Both = 2 };

class KRO_PLATFORM_API CNetworkIndicator {
public:
    /// The quality of the network: 10, 20, 30, 35, 40, 45 or 50; any other value means unknown.
    static int32_t GetNetworkIndex(NetworkDirection eDirection);
};

}  // namespace nasp
