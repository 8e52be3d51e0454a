// The RTP library's statistics as the host gets them. What does not apply to a direction is set to 0 or left as the
// host had it, field by field.
#pragma once

#include "platform/rtp/RTPStatistics.h"

namespace kro {

/// `bUseOrva` lets the Orva values stand in for loss, jitter and round trip; without `bFragmented` packetization
/// there is no drop ratio.
void CopySessionStatistics(const KroSessionStatistics& library, bool bUseOrva, bool bFragmented,
                           KroSessionStatistics& host);

/// Everything but the end-to-end record.
void CopyStreamStatistics(const nasp::StreamStatistics& library, KroStreamDirection eDirection,
                          KroStreamStatistics& host);

}  // namespace kro
