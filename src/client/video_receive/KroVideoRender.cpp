#include "video_receive/KroVideoRender.h"

#include <functional>

#include "core/KroOutValue.h"
#include "core/KroTrace.h"

namespace kro {
namespace {

using Renderer = tolan::IDaxVideoRenderer;
using Profile = tolan::IDaxVideoRendererWinProfile;

}  // namespace

CKroVideoRender::CKroVideoRender() {
    KRO_INFO_THIS("CKroVideoRender::CKroVideoRender");
}

CKroVideoRender::~CKroVideoRender() {
    if (m_pRenderer) {
        m_pRenderer.Reset();
        KRO_INFO_THIS("CKroVideoRender::~CKroVideoRender");
    }
}

KroResult CKroVideoRender::Init(void* pWindow) {
    if (!pWindow) {
        return KRO_E_INVALIDARG;
    }
    if (tolan::TolanDaxCreateVideoRenderer(pWindow, m_pRenderer.Receive()) != KRO_S_OK) {
        KRO_ERROR_THIS("CKroVideoRender::Init(Window) fail, TolanDaxCreateVideoRenderer error");
        return KRO_E_FAIL;
    }
    return m_pRenderer ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CKroVideoRender::RenderMediaData(IKroMediaPackage*) {
    KRO_WARNING_THIS("CKroVideoRender::RenderMediaData KRO_E_NOTIMPL.implement GetVideoDeliverer, it is useless");
    return KRO_E_NOTIMPL;
}

KroResult CKroVideoRender::Judge(const char* pName, KroResult result) const {
    if (result == KRO_S_OK) {
        return KRO_S_OK;
    }
    KRO_WARNING_THIS("CKroVideoRender::" << pName << " Fail and ret = " << result);
    return KRO_E_FAIL;
}

template <typename F, typename... Args>
KroResult CKroVideoRender::Forward(const char* pName, F method, Args... args) {
    return m_pRenderer ? Judge(pName, std::invoke(method, *m_pRenderer, args...)) : KRO_E_INVALIDPOINTER;
}

template <typename F, typename... Args>
KroResult CKroVideoRender::ForwardToProfile(const char* pName, F method, Args... args) {
    if (!m_pRenderer) {
        return KRO_E_INVALIDPOINTER;
    }
    const RefPtr<Profile> pProfile = Query<Profile>(m_pRenderer);
    if (!pProfile) {
        KRO_WARNING_THIS("CKroVideoRender::" << pName << " fail. Query DAXIID_IDaxVideoRendererWinProfile fail");
        return KRO_E_FAIL;
    }
    return Judge(pName, std::invoke(method, *pProfile, args...));
}

KroResult CKroVideoRender::AddRenderPicture(void* pPicture, const KroRenderPictureDesc* pDesc) {
    if (!pDesc) {
        return KRO_E_INVALIDARG;
    }
    const KroRenderPictureDesc desc = *pDesc;
    return Forward("AddRenderPicture", &Renderer::AddRenderPicture, pPicture, &desc);
}

KroResult CKroVideoRender::RemoveRenderPicture(void* pPicture) {
    return Forward("RemoveRenderPicture", &Renderer::RemoveRenderPicture, pPicture);
}

KroResult CKroVideoRender::GetRenderPictureDesc(void* pPicture, KroRenderPictureDesc* pDesc) {
    if (!pDesc) {
        return KRO_E_INVALIDARG;
    }
    KroRenderPictureDesc desc{};
    const KroResult result = Forward("GetRenderPictureDesc", &Renderer::GetRenderPictureDesc, pPicture, &desc);
    return result == KRO_S_OK ? WriteOut(pDesc, desc) : result;
}

KroResult CKroVideoRender::SetBKColor(uint32_t uColor) {
    return Forward("SetBKColor", &Renderer::SetBKColor, uColor);
}

KroResult CKroVideoRender::ClearStream() {
    return Forward("ClearStream", &Renderer::ClearStream);
}

KroResult CKroVideoRender::LockDraw() {
    return Forward("LockDraw", &Renderer::LockDraw);
}

KroResult CKroVideoRender::UnlockDraw() {
    return Forward("UnlockDraw", &Renderer::UnlockDraw);
}

KroResult CKroVideoRender::ReDraw() {
    return Forward("ReDraw", &Renderer::ReDraw);
}

KroResult CKroVideoRender::SetRenderScalingMode(KroRenderScalingMode eMode) {
    if (eMode > KroRenderScalingMode_User) {
        KRO_WARNING_THIS(
            "CKroVideoRender::SetRenderScalingMode Video Render scaling mode not supported, mode = " << eMode);
        return KRO_E_INVALIDARG;
    }
    return Forward("SetRenderScalingMode Fail, SetAspectRatioMode", &Renderer::SetAspectRatioMode, eMode);
}

KroResult CKroVideoRender::GetRenderScalingMode(KroRenderScalingMode* pMode) {
    if (!pMode) {
        return KRO_E_INVALIDARG;
    }
    uint32_t eMode = 0;
    const KroResult result =
        Forward("GetRenderScalingMode Fail, GetAspectRatioMode", &Renderer::GetAspectRatioMode, &eMode);
    if (result != KRO_S_OK) {
        return result;
    }
    if (eMode > KroRenderScalingMode_User) {
        KRO_WARNING_THIS(
            "CKroVideoRender::GetRenderScalingMode Video Render scaling mode not supported, eDaxTrackRenderMode = "
            << eMode);
        return KRO_E_FAIL;
    }
    return WriteOut(pMode, static_cast<KroRenderScalingMode>(eMode));
}

KroResult CKroVideoRender::SetRectForUserScalingMode(const KroRect* pSource, const KroRect* pTarget) {
    if (!pSource || !pTarget) {
        return KRO_E_INVALIDARG;
    }
    const KroRect source = *pSource;
    const KroRect target = *pTarget;
    return Forward("SetRectForUserScalingMode", &Renderer::SetRectForUserScalingMode, &source, &target);
}

KroResult CKroVideoRender::OnDisplayChange() {
    return ForwardToProfile("OnDisplayChange", &Profile::OnDisplayChange);
}

KroResult CKroVideoRender::OnWindowPositionChange() {
    return ForwardToProfile("OnWindowPositionChange", &Profile::OnWindowPositionChange);
}

KroResult CKroVideoRender::SetRendererType(KroRendererType eType) {
    if (eType > KroRendererType_Layered) {
        KRO_WARNING_THIS("CKroVideoRender::SetRendererType Fail, No such render mode. eType = " << eType);
        return KRO_E_INVALIDARG;
    }
    return ForwardToProfile("SetRendererType", &Profile::SetRendererType, eType);
}

KroResult CKroVideoRender::GetRendererType(KroRendererType* pType) {
    if (!pType) {
        return KRO_E_INVALIDARG;
    }
    uint32_t eType = 0;
    if (const KroResult result = ForwardToProfile("GetRendererType", &Profile::GetRendererType, &eType);
        result != KRO_S_OK) {
        return result;
    }
    // Hosts have never been told of the layered type, although they can choose it.
    if (eType > KroRendererType_Software) {
        KRO_WARNING_THIS("CKroVideoRender::GetRendererType Fail, No such render mode. eVideoRenderType = " << eType);
        return KRO_E_FAIL;
    }
    return WriteOut(pType, static_cast<KroRendererType>(eType));
}

KroResult CKroVideoRender::UpdateOnlyViaReDraw(bool bOn) {
    return ForwardToProfile("UpdateOnlyViaReDraw", &Profile::UpdateOnlyViaReDraw, bOn);
}

}  // namespace kro
