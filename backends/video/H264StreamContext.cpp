#include "backends/video/H264StreamContext.h"

namespace tolan::h264 {

AccessUnitInfo CStreamContext::Observe(std::span<const Bytes> nals) {
    AccessUnitInfo info;
    for (const Bytes nal : nals) {
        const NalType eType = TypeOf(nal);
        info.bHasSlices |= eType >= Nal_Slice && eType <= Nal_IdrSlice;
        info.bIdr |= eType == Nal_IdrSlice;
        if (eType == Nal_Pps) {
            info.bHasPps = true;
            m_pps.assign(nal.begin(), nal.end());
        } else if (const std::optional<Sps> sps = eType == Nal_Sps ? ParseSps(nal) : std::nullopt) {
            info.bHasSps = true;
            m_parsed = *sps;
            m_sps.assign(nal.begin(), nal.end());
        }
    }
    return info;
}

std::vector<uint8_t> CStreamContext::WithParameterSets(std::span<const Bytes> nals) const {
    std::vector<uint8_t> stream;
    if (!nals.empty() && TypeOf(nals.front()) == Nal_Delimiter) {
        AppendAnnexB(nals.front(), stream);  // It must stay first.
        nals = nals.subspan(1);
    }
    for (const Bytes set : {Bytes(m_sps), Bytes(m_pps)}) {
        if (!set.empty()) {
            AppendAnnexB(set, stream);
        }
    }
    for (const Bytes nal : nals) {
        AppendAnnexB(nal, stream);
    }
    return stream;
}

}  // namespace tolan::h264
