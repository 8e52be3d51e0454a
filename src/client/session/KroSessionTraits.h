#pragma once

#include <cstdint>
#include <optional>

#include "kro/KroMediaTrack.h"
#include "platform/rtp/RTPSessionOptions.h"

namespace kro {

/// What follows from the type of a session.
struct SessionTraits {
    KroSessionType eType;
    nasp::SessionType eLibraryType;
    std::optional<KroTrackType> eTrackType;  ///< None: every track is welcome.
    int8_t nQosPriority;

    bool IsAudio() const { return eTrackType == KroTrackType_Audio; }
    bool Accepts(KroTrackType eCandidate) const { return !eTrackType || eTrackType == eCandidate; }

    /// A type that is unknown is treated as an application session.
    static const SessionTraits& Of(KroSessionType eType);
};

}  // namespace kro
