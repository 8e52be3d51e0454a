#include "track/KroTrackOptionTable.h"
#include "track/KroVideoTrackBase.h"

namespace kro {
namespace {

using WindowProfile = tolan::IDaxVideoRendererWinProfile;

constexpr const char* kNoProfile = ") fail. Query DAXIID_IDaxVideoRendererWinProfile fail, pWindow = ";

/// The software type cannot be chosen through a track.
KroRendererType MapRendererType(uint32_t eType) {
    const bool bSelectable = eType == KroRendererType_Accelerated || eType == KroRendererType_Layered;
    return bSelectable ? static_cast<KroRendererType>(eType) : KroRendererType_Default;
}

}  // namespace

KroResult CKroVideoTrackBase::SendVideoEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) {
    using Self = CKroVideoTrackBase;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroTrackEvent_RenderWithDC), Exactly<KroRenderWithDCParam>(Method<&Self::RenderWithDC>)},
        {KRO_OPTION(KroTrackEvent_RenderingDisplayChanged), Unchecked(Method<&Self::OnDisplayChanged>)},
        {KRO_OPTION(KroTrackEvent_RenderingPositionChanged), Bytes(sizeof(void*), Method<&Self::OnPositionChanged>)},
        {KRO_OPTION(KroTrackEvent_RenderingType), Exactly<KroRenderingTypeParam>(Method<&Self::SetRenderingType>)},
        {KRO_OPTION(KroTrackEvent_RenderingReDrawRequest), Bytes(sizeof(void*), Method<&Self::OnReDrawRequest>)},
    };
    const auto* pRow = FindOption(kRows, eEvent);
    if (!pRow) {
        KRO_VIDEO_TRACK_LOG(Error, "SendEvent fail. Unsupport event type, eEvent = " << eEvent);
        return KRO_E_INVALIDARG;
    }
    if (eEvent != KroTrackEvent_RenderWithDC) {
        KRO_VIDEO_TRACK_LOG(Detail, "SendEvent(" << pRow->pName << ") begin");
    }
    const OptionLog log{"CKroVideoTrack::SendEvent", m_track.TraceThis().pObject, kRefuseAsFailed};
    return pRow->Apply(*this, pValue, uSize, [&](const OptionFault& fault) { log.Refuse(fault, pValue); });
}

KroResult CKroVideoTrackBase::RenderWithDC(const KroRenderWithDCParam& param) {
    const std::lock_guard lock(m_WindowlessRenderLock);
    auto* pWindowless = dynamic_cast<tolan::IDaxVideoRenderWindowLess*>(m_WindowlessRender.Get());
    if (!pWindowless) {
        KRO_VIDEO_TRACK_LOG(Error,
                            "SendEvent(KroTrackEvent_RenderWithDC) fail. "
                                << (m_WindowlessRender ? "Convert window-less render fail." : "Not exist render."));
        return KRO_E_FAIL;
    }
    const KroRect rect{param.left, param.top, param.right, param.bottom};
    return pWindowless->RenderToDC(param.hDC, &rect, param.bFlag != 0);
}

KroResult CKroVideoTrackBase::OnDisplayChanged(void*, uint32_t) {
    const std::lock_guard lock(m_RenderWindowsLock);
    // Every window is told, but only the last one's answer counts.
    KroResult result = KRO_S_OK;
    for (const auto& window : m_mapRenderWindows) {
        const auto pProfile = Query<WindowProfile>(window.second);
        result = pProfile ? pProfile->OnDisplayChange() : KRO_E_FAIL;
        if (!pProfile) {
            KRO_VIDEO_TRACK_LOG(Warning,
                                "SendEvent(KroTrackEvent_RenderingDisplayChanged" << kNoProfile << window.first);
        }
    }
    KRO_VIDEO_TRACK_LOG(Detail, "SendEvent(KroTrackEvent_RenderingDisplayChanged) end. res = " << result);
    return result;
}

template <typename F>
KroResult CKroVideoTrackBase::CallWindow(const char* pEvent, void* pWindow, F call) {
    const std::lock_guard lock(m_RenderWindowsLock);
    const auto found = m_mapRenderWindows.find(pWindow);
    if (found == m_mapRenderWindows.end()) {
        KRO_VIDEO_TRACK_LOG(Error, "SendEvent(" << pEvent << ") fail. Not exist render, pWindow = " << pWindow);
        return KRO_E_INVALIDARG;
    }
    const KroResult result = call(*found->second);
    KRO_VIDEO_TRACK_LOG(Detail, "SendEvent(" << pEvent << ") end. res = " << result);
    return result;
}

template <typename F>
KroResult CKroVideoTrackBase::CallWindowProfile(const char* pEvent, void* pWindow, F call) {
    return CallWindow(pEvent, pWindow, [&](tolan::IDaxVideoRenderer& render) {
        const auto pProfile = Query<WindowProfile>(&render);
        if (!pProfile) {
            KRO_VIDEO_TRACK_LOG(Error, "SendEvent(" << pEvent << kNoProfile << pWindow);
            return KRO_E_FAIL;
        }
        return call(*pProfile);
    });
}

KroResult CKroVideoTrackBase::OnPositionChanged(void* pWindow, uint32_t) {
    return CallWindowProfile("KroTrackEvent_RenderingPositionChanged", pWindow,
                             [](WindowProfile& profile) { return profile.OnWindowPositionChange(); });
}

KroResult CKroVideoTrackBase::SetRenderingType(const KroRenderingTypeParam& param) {
    return CallWindowProfile("KroTrackEvent_RenderingType", param.pWindow, [&](WindowProfile& profile) {
        return profile.SetRendererType(MapRendererType(param.eRendererType));
    });
}

KroResult CKroVideoTrackBase::OnReDrawRequest(void* pWindow, uint32_t) {
    return CallWindow("KroTrackEvent_RenderingReDrawRequest", pWindow,
                      [](tolan::IDaxVideoRenderer& render) { return render.ReDraw(); });
}

}  // namespace kro
