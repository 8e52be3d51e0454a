// The simulcast side of a session client. It takes the host's parameter and codec records, with every count within its
// list, and has a policy numbering of its own.
#pragma once

#include <cstdint>

#include "kro/KroSimulcast.h"

namespace nasp {

enum class SimulcastPolicy : uint32_t {
    Basic = 0,
    Listed = 1,
    Layered = 2,
    Source = 3,
    Flagged = 4,
    Content = 5,
    PresetB = 6,
    PresetA = 7,
    PresetC = 8,
};

struct SimulcastCodec {
    kro::KroSimulcastCodec eType;
    kro::KroSimulcastCodecParams params;
};

struct SimulcastRequest {
    SimulcastPolicy ePolicy;
    kro::KroSimulcastPolicyParams params;
    SimulcastCodec codec;
};

class IRTPSimulcastRequestCallback {
public:
    virtual void OnAnnounce(const kro::KroSimulcastAnnounceInfo& info) = 0;
    virtual ~IRTPSimulcastRequestCallback() = default;
};

class IRTPSimulcastResponseCallback {
public:
    /// All that the peer now subscribes to.
    virtual kro::KroResult OnSubscribe(const SimulcastRequest* pRequests, uint8_t uCount) = 0;
    virtual ~IRTPSimulcastResponseCallback() = default;
};

/// Each call means what its namesake in kro::IKroSimulcastRequester does.
class IRTPSimulcastRequester {
public:
    virtual kro::KroResult RegisterPolicyId(uint8_t uPolicyId, SimulcastPolicy ePolicy, uint32_t uParameter,
                                            kro::KroStreamDirection eDir) = 0;
    virtual kro::KroResult SetMaxSubsessionChannels(uint8_t uCount, kro::KroStreamDirection eDir) = 0;
    virtual kro::KroResult Subscribe(const SimulcastRequest* pRequests, uint8_t uCount) = 0;
    /// One subscription, of one of the six policies that have parameters.
    virtual kro::KroResult SubscribeWithPolicy(const SimulcastRequest& request) = 0;
    virtual kro::KroResult Unsubscribe(uint8_t uVid) = 0;
    virtual kro::KroResult UnsubscribeAll() = 0;
    virtual kro::KroResult SendRequest() = 0;
    virtual kro::KroResult Announce(const kro::KroSimulcastAnnounceInfo& info, bool bSendNow) = 0;

    virtual kro::KroResult SetSimulcastRequestCallback(IRTPSimulcastRequestCallback* pCallback) = 0;
    virtual kro::KroResult SetSimulcastResponseCallback(IRTPSimulcastResponseCallback* pCallback) = 0;

protected:
    virtual ~IRTPSimulcastRequester() = default;
};

}  // namespace nasp
