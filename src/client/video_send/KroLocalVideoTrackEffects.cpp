// What hangs on the camera track's processing stage: filters and renders.
#include "camera/KroVideoEffects.h"
#include "video_send/KroLocalVideoTrack.h"

namespace kro {
namespace {

bool IsPortrait(KroVideoEffect eType) {
    return eType == KroVideoEffect_Portrait || eType == KroVideoEffect_Fenra;
}

}  // namespace

KroResult CKroLocalVideoTrack::AddEffect(IKroVideoEffect* pEffect) {
    const auto eType = ReadEffectType(*this, "CKroLocalVideoTrack::AddEffect", pEffect);
    if (!eType) {
        return KRO_E_INVALIDARG;
    }
    if (IsPortrait(*eType)) {
        m_portrait.Add(*pEffect, m_pVideoProcessor.Load().Get());
    }
    return eType == KroVideoEffect_Gesture ? AddGestureFilter(*pEffect) : KRO_S_OK;
}

KroResult CKroLocalVideoTrack::RemoveEffect(IKroVideoEffect* pEffect) {
    const auto eType = ReadEffectType(*this, "CKroLocalVideoTrack::RemoveEffect", pEffect);
    if (!eType) {
        return KRO_E_INVALIDARG;
    }
    if (IsPortrait(*eType)) {
        m_portrait.Remove(*pEffect, m_pVideoProcessor.Load().Get());
    } else if (dynamic_cast<CKroVideoGestureEffect*>(pEffect)) {
        ReleaseGestureFilter();
    }
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::AddGestureFilter(IKroVideoEffect& effect) {
    if (m_bGestureFilterAdded) {
        KRO_INFO_THIS("CKroLocalVideoTrack::AddGestureFilter, already added, can not add, return!");
        return KRO_S_FALSE;
    }
    auto* pGesture = dynamic_cast<CKroVideoGestureEffect*>(&effect);
    m_bGestureFilterAdded = pGesture != nullptr;
    if (const auto pFilter = pGesture ? pGesture->GetFitler() : nullptr) {
        m_pGestureFilter.Store(pFilter);
        pFilter->SetSink(this);
        SetProcessingOption(tolan::DAX_PROCESSING_OPTION_GESTURE_FILTER, pFilter.Get(), sizeof(void*));
    }
    return KRO_S_OK;
}

void CKroLocalVideoTrack::ReleaseGestureFilter() {
    m_bGestureFilterAdded = false;
    if (const auto pFilter = m_pGestureFilter.Exchange(nullptr)) {
        pFilter->SetSink(nullptr);
        SetProcessingOption(tolan::DAX_PROCESSING_OPTION_GESTURE_FILTER, nullptr, sizeof(void*));
    }
}

KroResult CKroLocalVideoTrack::appendVideoRender(tolan::IDaxVideoDeliverer* pRender) {
    // Without a camera the render waits in its list for the next start.
    if (CaptureInstance()) {
        const auto pProcessor = m_pVideoProcessor.Load();
        const void* pProvider = AddToOutput(pProcessor.Get(), pRender);
        KRO_INFO_THIS("CKroLocalVideoTrack::appendVideoRender, render=" << pRender << KRO_PAIR(pProvider)
                                                                        << ", processor=" << pProcessor);
        SetPreviewHorizontalMirror(pRender);
        SetRenderOptionForImmersiveShare(pRender);
    }
    return KRO_S_OK;
}

KroResult CKroLocalVideoTrack::removeVideoRender(tolan::IDaxVideoDeliverer* pRender) {
    const auto pProcessor = m_pVideoProcessor.Load();
    const void* pProvider = RemoveFromOutput(pProcessor.Get(), pRender);
    KRO_INFO_THIS("CKroLocalVideoTrack::removeVideoRender, render=" << pRender << KRO_PAIR(pProvider)
                                                                    << ", processor=" << pProcessor);
    KRO_INFO_CID("CKroLocalVideoTrack::ClearRenderEffect render = "
                 << pRender << ", m_bEnableSelfPreviewHorizontalMirror = " << m_bEnableSelfPreviewHorizontalMirror);
    if (auto* pEffects = dynamic_cast<tolan::IDaxVideoRendererEffect*>(pRender)) {
        pEffects->ClearRenderEffect();
    }
    return KRO_S_OK;
}

void CKroLocalVideoTrack::SetPreviewHorizontalMirror(tolan::IDaxVideoDeliverer* pRender) {
    const uint32_t uMirror = m_bEnableSelfPreviewHorizontalMirror;
    KRO_INFO_CID("CKroLocalVideoTrack::SetPreviewHorizontalMirror render = "
                 << pRender << ", m_bEnableSelfPreviewHorizontalMirror = " << uMirror);
    const auto apply = [&](tolan::IDaxVideoDeliverer& render) {
        if (auto* pEffects = dynamic_cast<tolan::IDaxVideoRendererEffect*>(&render)) {
            pEffects->SetRenderEffect(tolan::RenderEffect_HorizontalMirror, &uMirror);
        }
    };
    if (pRender) {
        apply(*pRender);
    } else {
        // Windows take the value only when they are attached.
        ForEachExternalRender(apply);
    }
}

void CKroLocalVideoTrack::SetRenderOptionForImmersiveShare(tolan::IDaxVideoDeliverer* pRender) {
    KRO_INFO_CID("CKroLocalVideoTrack::SetRenderOptionForImmersiveShare render = "
                 << pRender << ", m_bEnableImsShare = " << m_bEnableImsShare);
    const uint32_t uOn = m_bEnableImsShare != 0;
    const auto apply = [&](tolan::IDaxVideoDeliverer& render) {
        if (const auto pProfile = Query<tolan::IDaxVideoRendererWinProfile>(&render)) {
            pProfile->SetRenderOption(tolan::RenderOption_ImmersiveShare, &uOn);
        }
    };
    if (pRender) {
        apply(*pRender);
    } else {
        ForEachWindowRender(apply);
        ForEachExternalRender(apply);
    }
}

}  // namespace kro
