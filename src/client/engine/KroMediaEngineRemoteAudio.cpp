// The factories of remote audio tracks and of the boxes that keep other tracks in step with them.
#include "engine/KroFactory.h"
#include "engine/KroMediaEngine.h"
#include "sync/KroMediaSyncBox.h"

namespace kro {

KroResult CKroMediaEngine::CreateRemoteAudioTrack(IKroRemoteAudioTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateRemoteAudioTrack");
    const KroResult result = BeginAudioCall(ppTrack);
    return result == KRO_S_OK ? m_remoteAudioTracks.HandOutTrack(AudioEngine(), ppTrack) : result;
}

KroResult CKroMediaEngine::CreateMediaSyncBox(IKroMediaSyncBox** ppSyncBox) {
    KRO_FACTORY_ENTRY("CreateMediaSyncBox");
    return CreateObject<CKroMediaSyncBox>(ppSyncBox, InitRule::FailurePassedOn, InitWith());
}

}  // namespace kro
