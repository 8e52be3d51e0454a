// The factories of the tracks that send audio.
#include "audio_send/KroLocalAudioExternalTrack.h"
#include "audio_send/KroLocalAudioSharingTrack.h"
#include "engine/KroFactory.h"
#include "engine/KroMediaEngine.h"

namespace kro {
namespace {

// A track that goes with this reference reports its last stop on the way. One that the host still holds must not
// report to an engine that may be gone by then.
template <typename Track>
void ReleaseKeptTrack(RefPtr<Track>& pTrack) {
    if (pTrack && pTrack->GetReference() > 1) {
        pTrack->ForgetStatusSink();
    }
    pTrack.Reset();
}

}  // namespace

template <typename Track>
KroResult CKroMediaEngine::HandOutLocalAudioTrack(RefPtr<Track>& pKept, IKroLocalAudioTrack** ppTrack) {
    KroResult result = BeginAudioCall(ppTrack);
    if (result == KRO_S_OK) {
        result = HandOutKept(
            pKept, ppTrack, [&] { return MakeRef<Track>(AudioEngine()); }, InitWith(m_callId));
    }
    if (result == KRO_S_OK) {
        pKept->SetAudioTrackStatusSink(this);
    }
    return result;
}

KroResult CKroMediaEngine::CreateLocalAudioTrack(IKroLocalAudioTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateLocalAudioTrack");
    const KroResult result = HandOutLocalAudioTrack(m_pLocalAudioTrack, ppTrack);
    if (result == KRO_S_OK) {
        m_pLocalAudioTrack->SpecialInit4LocalAudioTrack();
    }
    return result;
}

KroResult CKroMediaEngine::CreateLocalAudioExternalTrack(IKroLocalAudioTrack** ppTrack,
                                                         bool bEnableAcousticProcessing) {
    KRO_FACTORY_ENTRY("CreateLocalAudioExternalTrack");
    if (const KroResult result = BeginAudioCall(ppTrack, KRO_E_INVALIDARG); result != KRO_S_OK) {
        return result;
    }
    return CreateObject<CKroLocalAudioExternalTrack>(ppTrack, InitRule::NonZeroFails,
                                                     InitWith(bEnableAcousticProcessing), AudioEngine());
}

KroResult CKroMediaEngine::CreateLocalAudioSharingTrack(IKroLocalAudioTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateLocalAudioSharingTrack");
    return HandOutLocalAudioTrack(m_pLocalAudioSharingTrack, ppTrack);
}

void CKroMediaEngine::ReleaseLocalAudioTracks() {
    ReleaseKeptTrack(m_pLocalAudioTrack);
    ReleaseKeptTrack(m_pLocalAudioSharingTrack);
}

}  // namespace kro
