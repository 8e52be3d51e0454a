// Where a remote video track's pictures go, and when.
#include "video_receive/KroRemoteVideoTrack.h"

namespace kro {
namespace {

/// Behind remote audio, which therefore sets the pace.
constexpr uint32_t kSyncPriority = 1;

}  // namespace

// A render needs a channel to be added to, so a missing channel is a failure. Any engine result
// other than KRO_S_OK is reduced to KRO_E_FAIL.
KroResult CKroRemoteVideoTrack::appendVideoRender(tolan::IDaxVideoDeliverer* pRender) {
    const ListenChannelPtr pChannel = ListenChannel();
    return pChannel && pChannel->AddRender(pRender) == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

// The reverse of adding: without a channel there is nothing to detach from, so removal counts as
// done.
KroResult CKroRemoteVideoTrack::removeVideoRender(tolan::IDaxVideoDeliverer* pRender) {
    const ListenChannelPtr pChannel = ListenChannel();
    return !pChannel || pChannel->RemoveRender(pRender) == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CKroRemoteVideoTrack::ConfigVideoRenderMinInterval(tolan::IDaxVideoDeliverer* pRender, uint32_t uInterval) {
    const ListenChannelPtr pChannel = ListenChannel();
    // Here the engine's own result reaches the caller, unlike in the two methods above.
    return pChannel ? pChannel->SetRenderMinInterval(pRender, uInterval) : KRO_E_FAIL;
}

KroResult CKroRemoteVideoTrack::OnRenderNotify(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight,
                                               IKroExternalRenderer* pRenderer) {
    const ListenChannelPtr pChannel = ListenChannel();
    // A dynamic_cast of a null pointer yields null, so this one test covers both a missing channel
    // and one that does not take render notifications. pSink is a plain pointer, kept valid by
    // pChannel.
    if (auto* pSink = dynamic_cast<tolan::IDaxRenderNotifySink*>(pChannel.Get())) {
        pSink->OnRenderNotify(uLeft, uTop, uWidth, uHeight, pRenderer);
    }
    return KRO_S_OK;
}

KroResult CKroRemoteVideoTrack::appendExternalRender(tolan::IDaxVideoDeliverer* pRender, KroRenderKind eKind) {
    return SetEncodedRender(pRender, eKind, true);
}

KroResult CKroRemoteVideoTrack::removeExternalRender(tolan::IDaxVideoDeliverer* pRender, KroRenderKind eKind) {
    return SetEncodedRender(pRender, eKind, false);
}

KroResult CKroRemoteVideoTrack::SetEncodedRender(tolan::IDaxVideoDeliverer* pRender, KroRenderKind eKind,
                                                 bool bAttach) {
    // A renderer of processed video is accepted too, although this track has none to give.
    const auto pTransport = Query<tolan::IDaxVideoTransport>(eKind == KroRenderKind_EncodedVideo ? pRender : nullptr);
    // The channel is called only if it exists and the render offers a transport. Otherwise nothing
    // is attached or detached, and the answer is still KRO_S_OK.
    if (const ListenChannelPtr pChannel = ListenChannel(); pChannel && pTransport) {
        pChannel->SetExternalRender(pTransport.Get(), bAttach);
    }
    return KRO_S_OK;
}

KroResult CKroRemoteVideoTrack::GetSyncObjectType(uint32_t* pPriority) {
    return WriteOut(pPriority, kSyncPriority);
}

KroResult CKroRemoteVideoTrack::SetSyncSource(bool bSyncSource) {
    m_sync.SetSource(bSyncSource);
    KRO_INFO_CID("CKroRemoteVideoTrack::SetSyncSource, bSyncSource = " << bSyncSource);
    return KRO_S_OK;
}

KroResult CKroRemoteVideoTrack::SetSyncController(IKroMediaSyncController* pController) {
    KRO_DETAIL_CID("CKroRemoteVideoTrack::SetSyncController, begin, pController = " << pController);
    // The controller is stored before the channel is told whom to ask, so that a GetPlayDecision
    // that comes at once from the channel's thread already finds it.
    m_sync.SetController(pController);
    if (const ListenChannelPtr pChannel = ListenChannel()) {
        // The channel gets this track and not pController: it asks GetPlayDecision, which asks the
        // controller. A null pController therefore needs no separate path here.
        pChannel->SetSyncListenController(this, 0);
    } else {
        KRO_ERROR_CID("CKroRemoteVideoTrack::SetSyncController, invalid video listen channel");
    }
    KRO_INFO_CID("CKroRemoteVideoTrack::SetSyncController, end");
    return KRO_S_OK;
}

uint32_t CKroRemoteVideoTrack::GetPlayDecision(uint32_t, uint32_t, uint32_t, uint32_t uTimestamp) {
    // This default stands when there is no controller, or when it leaves the mode alone, and it
    // ends as PlayDecision_Play. The local reference keeps the controller alive during the call,
    // even if SetSyncController replaces it meanwhile.
    KroDecidedPlayMode eMode = KroDecidedPlayMode_Sync;
    if (const RefPtr<IKroMediaSyncController> pController = m_sync.Controller()) {
        pController->DecidePlay(uTimestamp, &eMode);
    }
    if (eMode == KroDecidedPlayMode_Drop) {
        return tolan::PlayDecision_Drop;
    }
    // Only Drop and Buffer have a counterpart of their own; every other mode, Sync included, plays
    // the picture.
    return eMode == KroDecidedPlayMode_Buffer ? tolan::PlayDecision_Buffer : tolan::PlayDecision_Play;
}

}  // namespace kro
