#pragma once

#include "backends/video/H264ParameterSets.h"

namespace tolan::h264 {

struct AccessUnitInfo {
    bool bHasSlices = false;
    bool bIdr = false;
    bool bHasSps = false;
    bool bHasPps = false;

    /// A key frame that cannot be decoded by itself.
    bool LacksParameterSets() const { return bIdr && !(bHasSps && bHasPps); }
};

/// The last parameter sets of a received stream of any profile. Has no lock; one thread at a time.
class CStreamContext {
public:
    /// Says what the access unit holds, and remembers its parameter sets.
    AccessUnitInfo Observe(std::span<const Bytes> nals);

    /// The access unit with the last parameter sets in front, in Annex B form.
    std::vector<uint8_t> WithParameterSets(std::span<const Bytes> nals) const;

    /// After cropping; 0 before the first sequence parameter set.
    uint32_t Width() const { return m_parsed.uWidth; }
    uint32_t Height() const { return m_parsed.uHeight; }

private:
    Sps m_parsed;
    std::vector<uint8_t> m_sps;
    std::vector<uint8_t> m_pps;
};

}  // namespace tolan::h264
