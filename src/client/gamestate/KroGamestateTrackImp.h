#pragma once

#include "kro/KroGamestateTrack.h"
#include "track/KroMediaTrackImp.h"

namespace kro {

/// What the local and the remote gamestate track share. Only the remote one creates the observer group.
class CKroGamestateTrack : public CKroMediaTrack<IKroGamestateTrack> {
public:
    explicit CKroGamestateTrack(KroTrackRole eRole) : CKroMediaTrack("IKroGamestateTrack", eRole) {}

    KroResult GetTrackType(KroTrackType* pType) override { return WriteOut(pType, KroTrackType_Gamestate); }

    KroResult AddObserver(IKroRemoteGamestateTrackObserver* pObserver) override { return RegisterObserver(pObserver); }
    KroResult RemoveObserver(IKroRemoteGamestateTrackObserver* pObserver) override {
        return UnregisterObserver(pObserver);
    }

    KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer) override {
        return CKroMediaTrackBase::AddExternalRenderer(pRenderer);
    }
    KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer) override {
        return CKroMediaTrackBase::RemoveExternalRenderer(pRenderer);
    }

protected:
    /// Moves from ready to live; false in every other state.
    bool GoLive() {
        KroTrackState eExpected = KroTrackState_Ready;
        return m_eState.compare_exchange_strong(eExpected, KroTrackState_Live);
    }
};

}  // namespace kro
