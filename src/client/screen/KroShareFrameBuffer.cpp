#include "screen/KroShareFrameBuffer.h"

#include <algorithm>

#include "core/KroGlobals.h"
#include "platform/util/YqClock.h"
#include "platform/util/YqNeverDestroyed.h"

namespace kro {
namespace {

using tolan::IDaxVideoSample;

constexpr uint64_t kSpareRows = 2;
constexpr uint64_t kRowAlignment = 4;

struct PixelFormat {
    ShareFormat eFormat;
    KroVideoRawType eRawType;
    uint32_t uBytesPerPixel;
};

constexpr PixelFormat kPixelFormats[] = {
    {ShareFormat_RGBA, KroRGBA32Flip, 4}, {ShareFormat_ARGB, KroARGB32Flip, 4}, {ShareFormat_RGB, KroRGB24Flip, 3},
    {ShareFormat_BGRA, KroBGRA32Flip, 4}, {ShareFormat_ABGR, KroABGR32Flip, 4}, {ShareFormat_BGR, KroBGR24Flip, 3},
};

PixelFormat PixelFormatOf(ShareFormat eFormat) {
    const auto it = std::ranges::find(kPixelFormats, eFormat, &PixelFormat::eFormat);
    return it != std::end(kPixelFormats) ? *it : PixelFormat{eFormat, KroVideoUnknown, 3};
}

/// The stride at which a sample of the layout's height holds the spare rows too; 0 when there is none.
uint32_t PaddedStride(const ShareFrameLayout& layout) {
    const uint64_t uPixelBytes = uint64_t{layout.uWidth} * BytesPerSharePixel(layout.eFormat);
    const uint64_t uAligned = (uPixelBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    const uint64_t uRowBytes = std::max<uint64_t>(layout.uStride, uAligned);
    if (layout.uHeight == 0) {
        return 0;
    }
    const uint64_t uStride = uRowBytes + (kSpareRows * uRowBytes + layout.uHeight - 1) / layout.uHeight;
    return uStride <= UINT32_MAX ? static_cast<uint32_t>(uStride) : 0;
}

RefPtr<IDaxVideoSample> AllocVideoSampleForFormat(const tolan::VideoSampleFormat& format, uint32_t uPaddedStride) {
    const RefPtr<tolan::IDaxVideoSampleAllocator> pAllocator = GetVideoSampleAllocator();
    tolan::VideoSampleFormat padded = format;
    padded.uStride = uPaddedStride;
    RefPtr<IDaxVideoSample> pSample;
    if (!pAllocator || pAllocator->GetSampleEx(&padded, pSample.Receive(), true) != KRO_S_OK || !pSample ||
        pSample->SetVideoFormatEx(&format) != KRO_S_OK) {
        return nullptr;
    }
    return pSample;
}

class VideoSampleBuffer final : public ShareFrameBuffer {
public:
    explicit VideoSampleBuffer(RefPtr<IDaxVideoSample> pSample) : m_pSample(std::move(pSample)) {}

    ShareResult UpdateFormat(uint32_t uWidth, uint32_t uHeight, uint32_t uStride) override {
        tolan::VideoSampleFormat format{};
        if (m_pSample->GetVideoFormat(&format.format) != KRO_S_OK) {
            return kShareFailed;
        }
        format.format.iWidth = static_cast<int32_t>(uWidth);
        format.format.iHeight = static_cast<int32_t>(uHeight);
        format.uStride = uStride;
        return m_pSample->SetVideoFormatEx(&format) == KRO_S_OK ? kShareOk : kShareFailed;
    }

    ShareResult UpdateTimestamp(uint32_t uTimestamp) override {
        tolan::VideoFormat format{};
        if (m_pSample->GetVideoFormat(&format) != KRO_S_OK) {
            return kShareFailed;
        }
        format.uTimestamp = uTimestamp;
        return m_pSample->SetVideoFormat(&format) == KRO_S_OK ? kShareOk : kShareFailed;
    }

    uint8_t* GetBuffer() override { return Read(&IDaxVideoSample::GetBufferPointer); }
    uint32_t GetBufferSize() override { return Read(&IDaxVideoSample::GetPayloadLength); }
    uint32_t GetStride() override { return Read(&IDaxVideoSample::GetSampleInfo); }
    bool CheckSample() override { return m_pSample->CheckSample(); }
    void Destroy() override { delete this; }

    const RefPtr<IDaxVideoSample>& Sample() const { return m_pSample; }

private:
    template <typename T>
    T Read(KroResult (IDaxVideoSample::*pGetter)(T*)) {
        T value{};
        return ((*m_pSample).*pGetter)(&value) == KRO_S_OK ? value : T{};
    }

    const RefPtr<IDaxVideoSample> m_pSample;  ///< Never null.
};

class VideoSampleBufferFactory final : public ShareFrameBufferFactory {
public:
    ShareFrameBuffer* Create(ShareFormat eFormat, uint32_t uWidth, uint32_t uHeight, uint32_t uStride,
                             uint32_t uTimestamp) override {
        RefPtr<IDaxVideoSample> pSample =
            CreateVideoSampleForShareFormat({eFormat, uWidth, uHeight, uStride, uTimestamp});
        return pSample ? new (std::nothrow) VideoSampleBuffer(std::move(pSample)) : nullptr;
    }
};

}  // namespace

uint32_t BytesPerSharePixel(ShareFormat eFormat) {
    return PixelFormatOf(eFormat).uBytesPerPixel;
}

KroResult FillShareSampleFormat(const ShareFrameLayout& layout, tolan::VideoSampleFormat* pFormat) {
    *pFormat = {};
    pFormat->format.eRawType = PixelFormatOf(layout.eFormat).eRawType;
    pFormat->format.iWidth = static_cast<int32_t>(layout.uWidth);
    pFormat->format.iHeight = static_cast<int32_t>(layout.uHeight);
    pFormat->format.uTimestamp = layout.uTimestamp != 0 ? layout.uTimestamp : YqNowMs32();
    pFormat->uStride = layout.uStride;
    return pFormat->format.eRawType != KroVideoUnknown ? KRO_S_OK : KRO_E_FAIL;
}

RefPtr<IDaxVideoSample> CreateVideoSampleForShareFormat(const ShareFrameLayout& layout) {
    tolan::VideoSampleFormat format;
    const uint32_t uPaddedStride = PaddedStride(layout);
    if (FillShareSampleFormat(layout, &format) != KRO_S_OK || uPaddedStride == 0) {
        return nullptr;
    }
    return AllocVideoSampleForFormat(format, uPaddedStride);
}

ShareFrameBufferFactory* GetVideoSampleBufferFactory() {
    static CYqNeverDestroyed<VideoSampleBufferFactory> s_factory;
    return &*s_factory;
}

RefPtr<IDaxVideoSample> GetVideoSampleOfBuffer(ShareFrameBuffer* pBuffer) {
    return pBuffer ? static_cast<VideoSampleBuffer*>(pBuffer)->Sample() : nullptr;
}

}  // namespace kro
