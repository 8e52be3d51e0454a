#include <algorithm>

#include "track/KroExternalVideoDeliverer.h"
#include "track/KroVideoTrackBase.h"

namespace kro {

CKroVideoTrackBase::~CKroVideoTrackBase() {
    releaseAllRenders();
}

KroResult CKroVideoTrackBase::CreateVideoRenderer(void* pWindow, tolan::IDaxVideoRenderer** ppRender) {
    return tolan::TolanDaxCreateVideoRenderer(pWindow, ppRender) == KRO_S_OK ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CKroVideoTrackBase::AddWindow(void* pWindow) {
    KRO_VIDEO_TRACK_LOG(Detail, "AddRenderWindow enter, window=" << pWindow);
    if (!pWindow) {
        KRO_VIDEO_TRACK_LOG(Error, "AddRenderWindow fail. Window is invalid");
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_RenderWindowsLock);
    if (m_mapRenderWindows.contains(pWindow)) {
        KRO_VIDEO_TRACK_LOG(Warning, "AddRenderWindow fail. Already have it");
        return KRO_E_INVALIDARG;
    }

    KRO_VIDEO_TRACK_LOG(Detail, "AddRenderWindow, CreateWindowRenderer here");
    RefPtr<tolan::IDaxVideoRenderer> pRender;
    if (const KroResult result = CreateVideoRenderer(pWindow, pRender.Receive()); result != KRO_S_OK || !pRender) {
        KRO_VIDEO_TRACK_LOG(
            Error, "AddRenderWindow, CreateWindowRenderer fail, error = " << result << ", render = " << pRender);
        return result != KRO_S_OK ? result : KRO_E_FAIL;
    }
    pRender->SetAspectRatioMode(m_eTrackRenderMode);

    KRO_VIDEO_TRACK_LOG(Detail, "AddRenderWindow, appendVideoRender here");
    if (const KroResult result = appendVideoRender(pRender.Get()); result != KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(Error, "AddRenderWindow, appendVideoRender fail, error = " << result);
        return result;
    }
    m_mapRenderWindows[pWindow] = pRender;
    KRO_VIDEO_TRACK_LOG(Info, "AddRenderWindow OK, Label=" << m_track.Label() << ",pWindow=" << pWindow);
    return KRO_S_OK;
}

KroResult CKroVideoTrackBase::RemoveWindow(void* pWindow) {
    KRO_VIDEO_TRACK_LOG(Detail, "RemoveRenderWindow enter, window=" << pWindow);
    if (!pWindow) {
        KRO_VIDEO_TRACK_LOG(Error, "RemoveRenderWindow fail. Window is invalid");
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_RenderWindowsLock);
    const auto entry = m_mapRenderWindows.extract(pWindow);
    if (!entry) {
        KRO_VIDEO_TRACK_LOG(Warning, "RemoveRenderWindow fail. Not exist");
        return KRO_E_INVALIDARG;
    }
    const KroResult result = removeVideoRender(entry.mapped().Get());
    if (result == KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(Info, "RemoveRenderWindow OK, Label=" << m_track.Label() << ",pWindow=" << pWindow);
    } else {
        KRO_VIDEO_TRACK_LOG(Error, "RemoveRenderWindow, removeVideoRender fail, error = " << result);
    }
    return result;
}

KroResult CKroVideoTrackBase::SetWindowInterval(void* pWindow, uint32_t uInterval) {
    const std::lock_guard lock(m_RenderWindowsLock);
    const auto found = m_mapRenderWindows.find(pWindow);
    if (found == m_mapRenderWindows.end()) {
        KRO_VIDEO_TRACK_LOG(Warning, "SetWindowRenderMinInterval fail. Not exist");
        return KRO_E_INVALIDARG;
    }
    return ConfigVideoRenderMinInterval(found->second.Get(), uInterval);
}

KroResult CKroVideoTrackBase::AddExternal(IKroExternalRenderer* pRenderer) {
    KRO_VIDEO_TRACK_LOG(Detail,
                        "AddExternalRenderer, begin, Label=" << m_track.Label() << ", pExternalRender=" << pRenderer);
    if (!pRenderer) {
        return m_track.NullArgument("CKroVideoTrack::AddExternalRenderer", "pExternalRender");
    }
    if (m_track.AddExternalRenderer(pRenderer) == KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(Info, "AddExternalRenderer, RTP data hook inserted for video.");
        return KRO_S_OK;
    }

    const std::lock_guard lock(m_ExternalRendersLock);
    if (m_mapExternalRenders.contains(pRenderer)) {
        KRO_VIDEO_TRACK_LOG(Warning, "AddExternalRenderer fail. Already have it");
        return KRO_E_INVALIDARG;
    }
    ExternalRender render{nullptr, pRenderer->GetRenderKind()};
    if (const KroResult result = ObtainDeliverer(*pRenderer, render.pDeliverer); result != KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(Error,
                            "AddExternalRenderer, CreateExternalVideoDeliverer fail, kroResult return " << result);
        return result;
    }
    if (const KroResult result = ChangeRender(Change::Append, render.pDeliverer.Get(), render.eKind);
        result != KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(Error, "AddExternalRenderer, appendVideoRender fail, kroResult return " << result);
        return result;
    }
    m_mapExternalRenders[pRenderer] = render;
    m_mapExternalRendersWindowParam.Lock()->insert_or_assign(pRenderer, KroRenderWindowInfo{});
    KRO_VIDEO_TRACK_LOG(Info, "AddExternalRenderer, OK, Label=" << m_track.Label() << ",pExternalRender=" << pRenderer);
    return KRO_S_OK;
}

bool CKroVideoTrackBase::IsRenderingElsewhere() const {
    const std::lock_guard lock(m_ExternalRendersLock);
    return std::ranges::any_of(m_mapExternalRenders, [](const auto& external) {
        const auto* pDeliverer = dynamic_cast<const CKroExternalVideoDeliverer*>(external.second.pDeliverer.Get());
        return pDeliverer && pDeliverer->IsRenderingElsewhere();
    });
}

KroResult CKroVideoTrackBase::ObtainDeliverer(IKroExternalRenderer& renderer,
                                              RefPtr<tolan::IDaxVideoDeliverer>& pDeliverer) {
    if (auto* pOwner = dynamic_cast<IKroGetVideoDeliverer*>(&renderer)) {
        pDeliverer = RefPtr<tolan::IDaxVideoDeliverer>::Adopt(pOwner->GetVideoDeliverer());
        KRO_VIDEO_TRACK_LOG(Info,
                            "AddExternalRenderer, pGetVideoDeliver is valid and pExternalDeliver =" << pDeliverer);
    }
    return pDeliverer ? KRO_S_OK : CreateExternalVideoDeliverer(&renderer, pDeliverer.Receive());
}

KroResult CKroVideoTrackBase::RemoveExternal(IKroExternalRenderer* pRenderer) {
    KRO_VIDEO_TRACK_LOG(
        Info, "RemoveExternalRenderer, begin, Label=" << m_track.Label() << ", pExternalRender=" << pRenderer);
    if (!pRenderer) {
        return m_track.NullArgument("CKroVideoTrack::RemoveExternalRenderer", "pExternalRender");
    }
    // The list comes first: it holds a renderer of an RTP kind that was added before the track had a channel.
    if (const auto result = RemoveListedExternal(pRenderer)) {
        if (m_track.IsRTPDataHook(pRenderer)) {
            m_track.RemoveExternalRenderer(pRenderer);  // It was added twice, and is in both places.
        }
        return *result;
    }
    if (m_track.RemoveExternalRenderer(pRenderer) == KRO_S_OK) {
        return KRO_S_OK;
    }
    KRO_VIDEO_TRACK_LOG(Warning, "RemoveExternalRenderer fail. Not exist");
    return KRO_E_INVALIDARG;
}

std::optional<KroResult> CKroVideoTrackBase::RemoveListedExternal(IKroExternalRenderer* pRenderer) {
    std::unique_lock lock(m_ExternalRendersLock);
    const auto entry = m_mapExternalRenders.extract(pRenderer);
    if (!entry) {
        return std::nullopt;
    }
    m_mapExternalRendersWindowParam.Lock()->erase(pRenderer);
    lock.unlock();

    const KroResult result = ChangeRender(Change::Remove, entry.mapped().pDeliverer.Get(), entry.mapped().eKind);
    if (result == KRO_S_OK) {
        KRO_VIDEO_TRACK_LOG(
            Info, "RemoveExternalRenderer, OK, Label=" << m_track.Label() << ",pExternalRender=" << pRenderer);
    } else {
        KRO_VIDEO_TRACK_LOG(Error, "RemoveExternalRenderer, removeVideoRender fail, kroResult return " << result);
    }
    return result;
}

KroResult CKroVideoTrackBase::SetExternalInterval(IKroExternalRenderer* pRenderer, uint32_t uInterval) {
    const std::lock_guard lock(m_ExternalRendersLock);
    const auto found = m_mapExternalRenders.find(pRenderer);
    if (found == m_mapExternalRenders.end()) {
        KRO_VIDEO_TRACK_LOG(Warning, "SetExternalRenderMinInterval fail. Not exist");
        return KRO_E_INVALIDARG;
    }
    return ConfigVideoRenderMinInterval(found->second.pDeliverer.Get(), uInterval);
}

KroResult CKroVideoTrackBase::SetExternalWindowInfo(IKroExternalRenderer* pRenderer, const KroRenderWindowInfo* pInfo) {
    if (!pRenderer || !pInfo) {
        return m_track.NullArgument("CKroVideoTrack::SetRenderWindowInfo", pRenderer ? "para" : "pExternalRender");
    }
    KRO_VIDEO_TRACK_LOG(Info, "SetRenderWindowInfo, begin pExternalRender=" << pRenderer << ", width = " << pInfo->width
                                                                            << ", height = " << pInfo->height
                                                                            << ", scale = " << pInfo->scale);
    const std::lock_guard lock(m_ExternalRendersLock);
    if (!m_mapExternalRendersWindowParam.Lock()->contains(pRenderer)) {
        KRO_VIDEO_TRACK_LOG(Warning, "SetRenderWindowInfo fail. doesn't have it");
        return KRO_E_INVALIDARG;
    }
    m_mapExternalRendersWindowParam.Lock()->insert_or_assign(pRenderer, *pInfo);

    const auto found = m_mapExternalRenders.find(pRenderer);
    auto* pDeliverer = found != m_mapExternalRenders.end() ? found->second.pDeliverer.Get() : nullptr;
    if (auto* pSized = dynamic_cast<tolan::IDaxExternalRenderInfoSink*>(pDeliverer)) {
        uint32_t uWidth = 0;
        uint32_t uHeight = 0;
        pSized->GetRenderSize(&uWidth, &uHeight);
        if (uWidth != pInfo->width || uHeight != pInfo->height) {
            pSized->SetRenderSize(pInfo->width, pInfo->height);
            OnRenderNotify(0, 0, pInfo->width, pInfo->height, pRenderer);
        }
    }
    return KRO_S_OK;
}

KroRenderWindowInfo CKroVideoTrackBase::FirstRenderWindowInfo() const {
    const auto windows = m_mapExternalRendersWindowParam.Lock();
    return windows->empty() ? KroRenderWindowInfo{} : windows->begin()->second;
}

RefPtr<tolan::IDaxVideoRenderer> CKroVideoTrackBase::WindowlessRender() const {
    const std::lock_guard lock(m_WindowlessRenderLock);
    return m_WindowlessRender;
}

KroResult CKroVideoTrackBase::ChangeRender(Change eChange, tolan::IDaxVideoDeliverer* pRender, KroRenderKind eKind) {
    const bool bAppend = eChange == Change::Append;
    if (eKind == KroRenderKind_ProcessedVideo || eKind == KroRenderKind_EncodedVideo) {
        return bAppend ? appendExternalRender(pRender, eKind) : removeExternalRender(pRender, eKind);
    }
    return bAppend ? appendVideoRender(pRender) : removeVideoRender(pRender);
}

void CKroVideoTrackBase::ChangeAllRenders(Change eChange) {
    ForEachWindowRender([&](tolan::IDaxVideoRenderer& render) { ChangeRender(eChange, &render); });
    if (const std::lock_guard lock(m_WindowlessRenderLock); m_WindowlessRender) {
        ChangeRender(eChange, m_WindowlessRender.Get());
    }
    std::unique_lock lock(m_ExternalRendersLock);
    const auto externals = m_mapExternalRenders;
    // Appending keeps the lock, or a renderer that is removed meanwhile could come back into the path.
    if (eChange == Change::Remove) {
        lock.unlock();
    }
    for (const auto& external : externals) {
        ChangeRender(eChange, external.second.pDeliverer.Get(), external.second.eKind);
    }
}

void CKroVideoTrackBase::stopAllRenders() {
    ForEachWindowRender([](tolan::IDaxVideoRenderer& render) {
        render.ClearStream();
        render.ReDraw();
    });
    if (const auto pWindowless = WindowlessRender()) {
        pWindowless->ClearStream();
    }
}

void CKroVideoTrackBase::releaseAllRenders() {
    {
        const std::lock_guard lock(m_RenderWindowsLock);
        m_mapRenderWindows.clear();
    }
    SilenceWindowlessRender();
    {
        const std::lock_guard lock(m_WindowlessRenderLock);
        m_WindowlessRender.Reset();
    }
    // The window parameters stay: hosts may go on setting them after Uninit.
    const std::lock_guard lock(m_ExternalRendersLock);
    m_mapExternalRenders.clear();
}

}  // namespace kro
