// The factories of video and screen objects.
#include "engine/KroFactory.h"
#include "engine/KroMediaEngine.h"
#include "screen/KroLocalScreenShareTrack.h"
#include "screen/KroScreenFactories.h"
#include "video_receive/KroRemoteScreenShareTrack.h"
#include "video_receive/KroVideoPreviewTrack.h"
#include "video_send/KroLocalVideoExternalTrack.h"
#include "video_send/KroLocalVideoTrack.h"

namespace kro {

KroResult CKroMediaEngine::CreateLocalVideoTrack(IKroLocalVideoTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateLocalVideoTrack");
    // The init rule differs from one track type to the next, so a factory modelled on another must
    // not take over its rule unchecked.
    return CreateObject<CKroLocalVideoTrack>(ppTrack, InitRule::FailurePassedOn, InitWith(m_callId));
}

KroResult CKroMediaEngine::CreateLocalVideoExternalTrack(IKroLocalVideoExternalTrack** ppTrack, uint32_t uSourceType) {
    KRO_FACTORY_ENTRY("CreateLocalVideoExternalTrack");
    // Initialised with the caller's source type, where the other local tracks get the call id.
    return CreateObject<CKroLocalVideoExternalTrack>(ppTrack, InitRule::NonZeroFails, InitWith(uSourceType));
}

KroResult CKroMediaEngine::CreateRemoteVideoTrack(IKroRemoteVideoTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateRemoteVideoTrack");
    // Init takes two values here, in this order: the remote video type the engine holds, then the
    // call id.
    return CreateObject<CKroRemoteVideoTrack>(ppTrack, InitRule::NonZeroPassedOn,
                                              InitWith(m_eRemoteVideoType, m_callId));
}

KroResult CKroMediaEngine::CreateVideoPreviewTrack(IKroVideoPreviewTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateVideoPreviewTrack");
    // Captures this, so m_callId is read when init runs rather than copied here.
    const auto init = [this](CKroVideoPreviewTrack& track) { return track.init(m_callId); };
    return CreateObject<CKroVideoPreviewTrack>(ppTrack, InitRule::FailurePassedOn, init);
}

KroResult CKroMediaEngine::CreateLocalScreenShareTrack(IKroLocalScreenShareTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateLocalScreenShareTrack");
    return CreateObject<CKroLocalScreenShareTrackNew>(ppTrack, InitRule::NonZeroFails, InitWith(m_callId));
}

KroResult CKroMediaEngine::CreateRemoteScreenShareTrack(IKroRemoteVideoTrack** ppTrack) {
    KRO_FACTORY_ENTRY("CreateRemoteScreenShareTrack");
    return CreateObject<CKroRemoteScreenShareTrack>(ppTrack, InitRule::NonZeroPassedOn, InitWith(m_callId));
}

KroResult CKroMediaEngine::CreateScreenSourceEnumerator(IKroScreenSourceEnumerator** ppEnumerator,
                                                        eKroScreenSourceType eSourceType, bool bFlag) {
    KRO_FACTORY_ENTRY("CreateScreenSourceEnumerator");
    // Checked before anything is created, as an enumerator with nowhere to go would have no owner.
    if (!ppEnumerator) {
        return KRO_E_INVALIDPOINTER;
    }
    return HandOut(NewScreenSourceEnumerator(eSourceType, bFlag), ppEnumerator, KRO_E_NOTIMPL);
}

KroResult CKroMediaEngine::CreateWindowEnumerator(IKroWindowEnumerator** ppEnumerator) {
    KRO_FACTORY_ENTRY("CreateWindowEnumerator");
    if (!ppEnumerator) {
        return KRO_E_INVALIDPOINTER;
    }
    // Null means there is no window enumerator to give. The caller then gets KRO_E_NOTIMPL and
    // *ppEnumerator is left as it was, so callers must go by the result and not by the pointer.
    IKroWindowEnumerator* pEnumerator = NewAsWindowEnumerator();
    return pEnumerator ? WriteOut(ppEnumerator, pEnumerator) : KRO_E_NOTIMPL;
}

}  // namespace kro
