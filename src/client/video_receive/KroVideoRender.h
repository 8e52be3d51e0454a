#pragma once

#include "kro/KroVideoRender.h"
#include "kro/KroVideoTrack.h"
#include "platform/util/KroObject.h"
#include "platform/video/DaxRenderer.h"

namespace kro {

/// The host's face of one window renderer of the video engine. Tracks take that renderer through GetVideoDeliverer, so
/// no picture passes here.
///
/// Any thread may call it. It needs no lock: its one member is set before the factory hands the object out.
class CKroVideoRender final : public CKroObject<Offers<IKroVideoRender, IKroVideoRendererWinProfile>, IKroVideoRender,
                                                IKroVideoRendererWinProfile, IKroGetVideoDeliverer> {
public:
    CKroVideoRender();
    ~CKroVideoRender() override;

    KroResult Init(void* pWindow);

    KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void*, const uint8_t*, uint32_t) override {
        return RenderMediaData(nullptr);
    }
    KroResult RenderMediaData(IKroMediaPackage*) override;

    KroResult AddRenderPicture(void* pPicture, const KroRenderPictureDesc* pDesc) override;
    KroResult RemoveRenderPicture(void* pPicture) override;
    KroResult GetRenderPictureDesc(void* pPicture, KroRenderPictureDesc* pDesc) override;
    KroResult SetBKColor(uint32_t uColor) override;
    KroResult ClearStream() override;
    KroResult LockDraw() override;
    KroResult UnlockDraw() override;
    KroResult ReDraw() override;
    KroResult SetRenderScalingMode(KroRenderScalingMode eMode) override;
    KroResult GetRenderScalingMode(KroRenderScalingMode* pMode) override;
    KroResult SetRectForUserScalingMode(const KroRect* pSource, const KroRect* pTarget) override;

    KroResult OnDisplayChange() override;
    KroResult OnWindowPositionChange() override;
    KroResult SetRendererType(KroRendererType eType) override;
    KroResult GetRendererType(KroRendererType* pType) override;
    KroResult UpdateOnlyViaReDraw(bool bOn) override;

    tolan::IDaxVideoDeliverer* GetVideoDeliverer() override { return RefPtr(m_pRenderer).Detach(); }

private:
    /// Call a method of the engine's renderer, or of its profile. `pName` is the operation in the log.
    template <typename F, typename... Args>
    KroResult Forward(const char* pName, F method, Args... args);
    template <typename F, typename... Args>
    KroResult ForwardToProfile(const char* pName, F method, Args... args);
    KroResult Judge(const char* pName, KroResult result) const;

    RefPtr<tolan::IDaxVideoRenderer> m_pRenderer;
};

}  // namespace kro
