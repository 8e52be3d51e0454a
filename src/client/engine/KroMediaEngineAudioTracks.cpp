// The factories of audio tracks.
#include "engine/KroFactory.h"
#include "engine/KroMediaEngine.h"

namespace kro {

KroResult CKroMediaEngine::CreateLocalAudioTrack(IKroLocalAudioTrack**) {
    KRO_FACTORY_ENTRY("CreateLocalAudioTrack");
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::CreateLocalAudioExternalTrack(IKroLocalAudioTrack**, bool) {
    KRO_FACTORY_ENTRY("CreateLocalAudioExternalTrack");
    return KRO_E_NOTIMPL;
}

KroResult CKroMediaEngine::CreateLocalAudioSharingTrack(IKroLocalAudioTrack**) {
    KRO_FACTORY_ENTRY("CreateLocalAudioSharingTrack");
    return KRO_E_NOTIMPL;
}

}  // namespace kro
