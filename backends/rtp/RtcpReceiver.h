#pragma once

#include "backends/rtp/RtpSession.h"

namespace nasp {

/// Takes one compound packet into the session's state and calls the sinks that it concerns, on the caller's thread
/// and with no lock held. Fails for a malformed packet and while receiving is blocked.
kro::KroResult ReceiveRtcp(RtpSession& session, Bytes compound);

}  // namespace nasp
