#pragma once

#include "kro/KroAudioTrack.h"
#include "track/KroAudioTrackBase.h"
#include "track/KroMediaTrackImp.h"

namespace kro {

/// The level of every audio track; T derives from IKroAudioTrack. It has no option of its own. See CKroAudioTrackBase
/// for its state.
template <typename T>
class CKroAudioTrack : public CKroMediaTrack<T>, public CKroAudioTrackBase {
public:
    CKroAudioTrack(const char* pInterfaceName, KroTrackRole eRole)
        : CKroMediaTrack<T>(pInterfaceName, eRole), CKroAudioTrackBase(this->TraceThis()) {}

    KroResult GetTrackType(KroTrackType* pType) override { return WriteOut(pType, KroTrackType_Audio); }

    KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer) override {
        return CKroMediaTrackBase::RemoveExternalRenderer(pRenderer);
    }

    KroResult GetStatistics(KroAudioStatistics*) override { return KRO_S_OK; }
    KroResult IsPlaybackTrack() override { return KRO_E_NOTIMPL; }
    KroResult AudioTrackReserved() override { return KRO_E_NOTIMPL; }
};

}  // namespace kro
