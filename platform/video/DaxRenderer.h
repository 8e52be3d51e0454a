// The video engine's renderers. Windows, drawing contexts and pictures are opaque handles. Any thread may call them.
#pragma once

#include "kro/KroVideoRendering.h"
#include "platform/video/DaxDeliverer.h"

namespace tolan {

DAX_DECLARE_IID(IDaxVideoRendererWinProfile, "306950BF-6FAC-429E-912D-2536045C7185");
DAX_DECLARE_IID(IDaxVideoRenderWindowLess, "C118386A-86FC-451D-9E22-3769AEDC217E");

/// Keeps the last picture delivered and draws it.
class KRO_INTERFACE IDaxVideoRenderer : public IDaxVideoDeliverer {
public:
    virtual KroResult AddRenderPicture(void* pPicture, const kro::KroRenderPictureDesc* pDesc) = 0;
    virtual KroResult RemoveRenderPicture(void* pPicture) = 0;
    virtual KroResult GetRenderPictureDesc(void* pPicture, kro::KroRenderPictureDesc* pDesc) = 0;
    /// 0x00RRGGBB; black at first.
    virtual KroResult SetBKColor(uint32_t uColor) = 0;
    /// Drops the kept picture without drawing.
    virtual KroResult ClearStream() = 0;
    /// Nothing is drawn between these two.
    virtual KroResult LockDraw() = 0;
    virtual KroResult UnlockDraw() = 0;
    virtual KroResult ReDraw() = 0;
    /// A `kro::KroRenderScalingMode`.
    virtual KroResult SetAspectRatioMode(uint32_t eMode) = 0;
    virtual KroResult GetAspectRatioMode(uint32_t* pMode) = 0;
    /// The part of the picture to show, and where in the window.
    virtual KroResult SetRectForUserScalingMode(const kro::KroRect* pSource, const kro::KroRect* pTarget) = 0;

protected:
    ~IDaxVideoRenderer() = default;
};

enum RenderOption : uint32_t {
    /// `uint32_t`, 1 or 0.
    RenderOption_ImmersiveShare = 0,
};

/// What only the owner of a window knows; a window renderer answers its id.
class KRO_INTERFACE IDaxVideoRendererWinProfile : public IVxUnknown {
public:
    virtual KroResult OnDisplayChange() = 0;
    virtual KroResult OnWindowPositionChange() = 0;
    /// A `kro::KroRendererType`.
    virtual KroResult SetRendererType(uint32_t eType) = 0;
    virtual KroResult GetRendererType(uint32_t* pType) = 0;
    /// While on, a delivered picture is kept and drawn only by `ReDraw`.
    virtual KroResult UpdateOnlyViaReDraw(bool bOn) = 0;
    virtual KroResult SetRenderOption(uint32_t eOption, const void* pValue) = 0;

protected:
    ~IDaxVideoRendererWinProfile() = default;
};

enum RenderEffect : uint32_t {
    /// `uint32_t`, 1 or 0.
    RenderEffect_HorizontalMirror = 2,
};

/// Reached from a renderer by `dynamic_cast`.
class KRO_INTERFACE IDaxVideoRendererEffect {
public:
    virtual KroResult SetRenderEffect(uint32_t eEffect, const void* pValue) = 0;
    virtual KroResult ClearRenderEffect() = 0;

protected:
    ~IDaxVideoRendererEffect() = default;
};

class KRO_INTERFACE IDaxWindowLessVideoRenderSink {
public:
    /// A picture is ready, on the thread that delivered it. `RenderToDC` may be called from inside.
    virtual KroResult RequestDC() = 0;

protected:
    ~IDaxWindowLessVideoRenderSink() = default;
};

/// Reached from a window-less renderer by its id or by `dynamic_cast`.
class KRO_INTERFACE IDaxVideoRenderWindowLess : public IVxUnknown {
public:
    /// Draws the kept picture into that rectangle of the context; `bEraseBackground` paints the bars too.
    virtual KroResult RenderToDC(void* pContext, const kro::KroRect* pRect, bool bEraseBackground) = 0;
    /// Waits for a `RequestDC` on another thread, so the caller must hold no lock that the sink takes.
    virtual KroResult SetRenderSink(IDaxWindowLessVideoRenderSink* pSink) = 0;

protected:
    ~IDaxVideoRenderWindowLess() = default;
};

KRO_PLATFORM_API KroResult TolanDaxCreateVideoRenderer(void* pWindow, IDaxVideoRenderer** ppRenderer);
KRO_PLATFORM_API KroResult TolanDaxCreateWindowLessVideoRenderer(IDaxVideoRenderer** ppRenderer);

}  // namespace tolan
