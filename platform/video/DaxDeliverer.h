// How frames travel from one stage of the video engine to the next, and out of it.
#pragma once

#include "platform/video/DaxVideoSample.h"

namespace tolan {

DAX_DECLARE_IID(IDaxVideoDeliverer, "131D8D30-10D6-459F-A956-9BF682932B08");
DAX_DECLARE_IID(IDaxVideoTransport, "BE441537-EB72-46E6-89B1-ADFD8BB3D5F5");
DAX_DECLARE_IID(IDaxVideoRenderOutput, "C89B50BF-76BC-4C04-8EB8-25B7D198A796");

/// Takes pictures.
class KRO_INTERFACE IDaxVideoDeliverer : public IVxUnknown {
public:
    /// Asks a deliverer that queues pictures to drop them.
    virtual KroResult Flush() { return kro::KRO_S_OK; }
    /// The sample is shared with other deliverers: it must not be changed, and is kept by adding a reference.
    virtual KroResult DeliverImage(IDaxVideoSample* pSample) = 0;

protected:
    ~IDaxVideoDeliverer() = default;
};

enum EncodedFrameFlag : uint32_t {
    EncodedFrame_EndOfPicture = 1U << 2,
    EncodedFrame_KeyFrame = 1U << 4,
};

/// Takes encoded frames.
class KRO_INTERFACE IDaxVideoTransport : public IVxUnknown {
public:
    /// One access unit in Annex B form, valid during the call. `uFlags` combines `EncodedFrameFlag`s.
    virtual KroResult SendEncodedFrame(const VideoFormat* pDescription, const uint8_t* pData, uint32_t uLength,
                                       uint32_t uFlags) = 0;

protected:
    ~IDaxVideoTransport() = default;
};

/// Offered, by a type conversion, by a deliverer that knows how large its pictures are shown.
class KRO_INTERFACE IDaxExternalRenderInfoSink : public IVxUnknown {
public:
    virtual KroResult SetRenderSize(uint32_t uWidth, uint32_t uHeight) = 0;
    virtual KroResult GetRenderSize(uint32_t* pWidth, uint32_t* pHeight) = 0;

protected:
    ~IDaxExternalRenderInfoSink() = default;
};

/// The consumers of a stage: a set that holds references. Adding a member or removing a stranger answers 0.
class KRO_INTERFACE IDaxVideoRenderOutput : public IVxUnknown {
public:
    virtual KroResult AddRender(IDaxVideoDeliverer* pRender) = 0;
    /// Returns when no other thread is inside that consumer, unless it is a window-less renderer.
    virtual KroResult RemoveRender(IDaxVideoDeliverer* pRender) = 0;
    /// A stage that can thin out its pictures gives that consumer at most one per interval.
    virtual KroResult SetRenderInterval(IDaxVideoDeliverer* /*pRender*/, uint32_t /*uIntervalMs*/) {
        return kro::KRO_E_NOTIMPL;
    }

protected:
    ~IDaxVideoRenderOutput() = default;
};

}  // namespace tolan
