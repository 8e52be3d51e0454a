#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/rtp/SessionCallbacks.h"
#include "backends/util/YqProbe.h"
#include "platform/rtp/RTPLibrary.h"

/// What tests can do to the RTP backend. The client never sees this header. Besides this, the calls of the library,
/// its clients and its channels are journalled for a CYqProbe under their plain names.
namespace naspControl {

/// The sinks of every living session client, oldest first, to raise any callback on the test's thread:
/// `pSinks->networkStatus.Call([](auto& observer) { observer.OnReceiverBandwidthUpdate(500); })`.
/// Call answers false when the client holds no such sink.
KRO_PLATFORM_API std::vector<std::shared_ptr<nasp::SessionCallbacks>> Sessions();

inline std::shared_ptr<nasp::SessionCallbacks> NewestSession() {
    return Sessions().back();
}

/// What the client at that place in Sessions() keeps of a tuning value that has no getter: the bytes of the setter's
/// arguments, or none. `uIndex` is the stream option, buffer kind, policy id or direction, where the setter has one.
KRO_PLATFORM_API std::vector<uint8_t> StoredSetting(size_t uSession, const std::string& sSetter, uint32_t uIndex = 0);

/// The bytes last given to NASPSetOption; empty when there were none.
KRO_PLATFORM_API std::vector<uint8_t> StoredOption(uint32_t uOption);

KRO_PLATFORM_API void SetNetworkMetrics(const nasp::AggregateNetworkMetricStats& metrics);
KRO_PLATFORM_API void SetNetworkIndex(nasp::NetworkDirection eDirection, int32_t iIndex);
KRO_PLATFORM_API void SetNodeTypeName(uint32_t uNodeId, const std::string& sName);

/// Undoes the three setters and NASPSetOption.
KRO_PLATFORM_API void Reset();

}  // namespace naspControl
