#pragma once

#include "backends/util/YqSinks.h"
#include "kro/KroMediaTransport.h"
#include "platform/rtp/RTPSessionSinks.h"
#include "platform/rtp/RTPSimulcast.h"

namespace nasp {

/// Whom a session calls. Each slot locks itself; none is called or set with the session's lock held.
struct SessionCallbacks {
    CYqSinkSlot<kro::IKroMediaTransport*> transport;
    CYqSinkSlot<INetworkStatusObserver*> networkStatus;  ///< Filled only while QoS is enabled, as is the filter.
    CYqSinkSlot<IMediaSessionFilter*> filter;
    CYqSinkSlot<IRTPPayloadSpecificIndicationSink*> indications;
    CYqSinkSlot<ISendingFilterSink*> sendingFilter;
    CYqSinkSlot<IRTPSessionConfigObserver*> configObserver;
    CYqSinkSlot<IRTPSimulcastRequestCallback*> announcements;
    CYqSinkSlot<IRTPSimulcastResponseCallback*> subscriptions;
};

}  // namespace nasp
