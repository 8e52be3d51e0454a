#pragma once

#include <atomic>

#include "core/KroCallGate.h"
#include "platform/util/RefPtr.h"
#include "platform/util/YqReference.h"
#include "platform/video/DaxDeliverer.h"

namespace kro {

class IKroExternalRenderer;
class CKroVideoSamplePackage;

/// Stands for a host's renderer in the video engine, and gives it pictures in the layout that it asks for.
///
/// The engine calls it on its delivery threads. The render lock is held during every call into the renderer, which
/// therefore gets one frame at a time. The renderer is held without a reference. m_rendering, whose lock is a leaf,
/// tells which thread is inside the renderer.
class CKroExternalVideoDeliverer final : public tolan::IDaxVideoDeliverer,
                                         public tolan::IDaxVideoTransport,
                                         public tolan::IDaxExternalRenderInfoSink,
                                         private CYqReferenceControlT<CYqMutexThread> {
public:
    explicit CKroExternalVideoDeliverer(IKroExternalRenderer* pRender);

    uint32_t AddRef() override { return AddReference(); }
    uint32_t Release() override { return ReleaseReference(); }
    KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) override;

    KroResult DeliverImage(tolan::IDaxVideoSample* pSample) override;
    KroResult SendEncodedFrame(const tolan::VideoFormat* pDescription, const uint8_t* pData, uint32_t uLength,
                               uint32_t uFlags) override;

    /// The size is only kept, for the track.
    KroResult SetRenderSize(uint32_t uWidth, uint32_t uHeight) override;
    KroResult GetRenderSize(uint32_t* pWidth, uint32_t* pHeight) override;

    /// Whether another thread is inside the renderer.
    bool IsRenderingElsewhere() const { return m_rendering.IsBusyElsewhere(); }

private:
    ~CKroExternalVideoDeliverer() override;

    /// The picture in the renderer's layout; the picture itself when it has that layout or cannot be converted.
    RefPtr<tolan::IDaxVideoSample> InPreferredType(tolan::IDaxVideoSample& sample);

    IKroExternalRenderer* const m_pRender;
    CYqMutexThreadRecursive m_renderLock;
    CKroCallGate m_rendering;  ///< Always open.
    /// Guarded by the render lock.
    RefPtr<CKroVideoSamplePackage> m_pPackage;
    RefPtr<tolan::IDaxColorspaceConverter> m_pConverter;
    std::atomic<uint32_t> m_uRenderWidth{0};
    std::atomic<uint32_t> m_uRenderHeight{0};
};

/// Hands out a new deliverer with one reference.
KroResult CreateExternalVideoDeliverer(IKroExternalRenderer* pRender, tolan::IDaxVideoDeliverer** ppDeliverer);

}  // namespace kro
