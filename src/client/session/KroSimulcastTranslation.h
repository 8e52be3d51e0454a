// Simulcast records between the host's form and the RTP library's. Both ways, only what the policy and the codec type
// use is carried, and no count is handed on that exceeds its list: a peer writes these counts.
#pragma once

#include <vector>

#include "platform/rtp/RTPSimulcast.h"

namespace kro {

/// A policy that the library lacks becomes Basic.
nasp::SimulcastPolicy ToLibrary(KroSimulcastPolicy ePolicy);
nasp::SimulcastRequest ToLibrary(const KroSimulcastSubscribeRequest& request);
KroSimulcastSubscribeRequest ToHost(const nasp::SimulcastRequest& request);

/// Whether a policy can be subscribed to outside a batch.
bool HasParameters(KroSimulcastPolicy ePolicy);

/// A checked copy of an announcement that owns its source list.
class CKroAnnouncement {
public:
    explicit CKroAnnouncement(const KroSimulcastAnnounceInfo& original);
    CKroAnnouncement(const CKroAnnouncement&) = delete;
    CKroAnnouncement& operator=(const CKroAnnouncement&) = delete;

    KroSimulcastAnnounceInfo& Info() { return m_info; }

private:
    std::vector<KroSimulcastSource> m_sources;
    KroSimulcastAnnounceInfo m_info{};
};

}  // namespace kro
