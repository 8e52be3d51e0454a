// The renderer that KroCreateVideoRender makes for one of the host's windows.
#pragma once

#include <cstdint>

#include "kro/KroExternalMedia.h"
#include "kro/KroUnknown.h"
#include "kro/KroVideoRendering.h"

namespace kro {

KRO_DECLARE_IID(IKroVideoRender, "A4646096-7AA4-4539-AD48-CB4637C008C5");

/// Draws a video track into a window: give it to the track's AddExternalRenderer. The pictures go there directly, so
/// RenderMediaData is not implemented, and the window is still drawn when this object is released while attached.
///
/// Any thread may call it. A null record or out-pointer answers KRO_E_INVALIDARG and whatever the video engine refuses
/// KRO_E_FAIL; nothing is written then.
class KRO_INTERFACE IKroVideoRender : public IKroExternalRenderer, public IKroUnknown {
public:
    /// Lay a still picture over the video, take it away, and read back where it lies. `pPicture` is a handle.
    virtual KroResult AddRenderPicture(void* pPicture, const KroRenderPictureDesc* pDesc) = 0;
    virtual KroResult RemoveRenderPicture(void* pPicture) = 0;
    virtual KroResult GetRenderPictureDesc(void* pPicture, KroRenderPictureDesc* pDesc) = 0;

    /// The colour wherever the video is not, as 0x00RRGGBB; black at first.
    virtual KroResult SetBKColor(uint32_t uColor) = 0;
    /// Forgets the last picture; the window changes at the next drawing.
    virtual KroResult ClearStream() = 0;
    /// Nothing is drawn between these two.
    virtual KroResult LockDraw() = 0;
    virtual KroResult UnlockDraw() = 0;
    /// Draws the background and the last picture again.
    virtual KroResult ReDraw() = 0;

    /// Applies from the next drawing on. An unknown mode answers KRO_E_INVALIDARG.
    virtual KroResult SetRenderScalingMode(KroRenderScalingMode eMode) = 0;
    virtual KroResult GetRenderScalingMode(KroRenderScalingMode* pMode) = 0;
    /// For KroRenderScalingMode_User: the part of the picture to show, and where in the window.
    virtual KroResult SetRectForUserScalingMode(const KroRect* pSource, const KroRect* pTarget) = 0;
};

KRO_DECLARE_IID(IKroVideoRendererWinProfile, "E0CF62C6-EB83-451F-B4D4-E0FAA05AA73C");

/// What only the owner of the window knows or chooses. An IKroVideoRender offers it, with the same threads and results.
class KRO_INTERFACE IKroVideoRendererWinProfile : public IKroUnknown {
public:
    /// Tell the renderer that the display settings have changed, or that the window has moved.
    virtual KroResult OnDisplayChange() = 0;
    virtual KroResult OnWindowPositionChange() = 0;
    /// An unknown type answers KRO_E_INVALIDARG.
    virtual KroResult SetRendererType(KroRendererType eType) = 0;
    /// Fails while the type is KroRendererType_Layered.
    virtual KroResult GetRendererType(KroRendererType* pType) = 0;
    /// While on, new pictures are kept and only ReDraw draws them.
    virtual KroResult UpdateOnlyViaReDraw(bool bOn) = 0;
};

}  // namespace kro
