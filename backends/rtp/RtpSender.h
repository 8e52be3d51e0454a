#pragma once

#include "backends/rtp/RtpSession.h"

namespace nasp {

/// Cuts one frame into packets and hands them to the transport, on the caller's thread and with no lock held.
/// Several threads may send on one channel: each frame takes its run of sequence numbers, and its timestamp, at once.
kro::KroResult SendFrame(RtpSession& session, ChannelState& channel, const RTPMediaData& data);

}  // namespace nasp
