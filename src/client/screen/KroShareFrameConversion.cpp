#include "screen/KroShareFrameConversion.h"

#include <algorithm>
#include <cstring>

#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

using tolan::IDaxVideoSample;

constexpr int64_t kSmallestSide = 16;

/// Counted from the top of the picture.
struct Area {
    int64_t x;
    int64_t y;
    int64_t width;
    int64_t height;
};

CYqTextFormator& operator<<(CYqTextFormator& line, const Area& area) {
    return line << "{x:" << area.x << ",y:" << area.y << ",w:" << area.width << ",h:" << area.height << "}";
}

/// Bottom-up rows in the frame's memory.
struct Rows {
    ShareFrameLayout layout;
    uint8_t* pData;
    uint32_t uLength;

    uint64_t RowBytes() const { return uint64_t{layout.uWidth} * BytesPerSharePixel(layout.eFormat); }
    /// From the first byte to the last one, were the rows that far apart.
    uint64_t Extent(uint32_t uStride) const { return uint64_t{layout.uHeight - 1} * uStride + RowBytes(); }
};

Area ToArea(const ShareRect& rect) {
    return {rect.left, rect.top, int64_t{rect.right} - rect.left, int64_t{rect.bottom} - rect.top};
}

/// All 0 when the rectangle lies outside the frame.
Area Intersect(const ShareRect& update, int64_t iWidth, int64_t iHeight) {
    const int64_t x = std::max(update.left, 0);
    const int64_t y = std::max(update.top, 0);
    const Area area{x, y, std::min<int64_t>(update.right, iWidth) - x, std::min<int64_t>(update.bottom, iHeight) - y};
    return area.width > 0 && area.height > 0 ? area : Area{};
}

/// False for a frame without pixels, and for one whose size or stride exceeds its data.
bool ReadFrame(IShareFrame& frame, Rows& rows) {
    rows.layout.eFormat = frame.GetFormat();
    frame.GetSize(&rows.layout.uWidth, &rows.layout.uHeight);
    rows.layout.uTimestamp = frame.GetTimestamp();
    rows.layout.uStride = static_cast<uint32_t>(std::max(frame.GetStride(), 0));
    rows.pData = frame.GetData();
    rows.uLength = static_cast<uint32_t>(std::max(frame.GetDataLength(), 0));
    return rows.pData && rows.layout.uWidth != 0 && rows.layout.uHeight != 0 &&
           rows.RowBytes() <= rows.layout.uStride && rows.Extent(rows.layout.uStride) <= rows.uLength;
}

Rows PartOf(const Rows& whole, const Area& area) {
    Rows part = whole;
    part.layout.uWidth = static_cast<uint32_t>(area.width);
    part.layout.uHeight = static_cast<uint32_t>(area.height);
    const int64_t iRowsBelow = whole.layout.uHeight - (area.y + area.height);
    part.pData += area.x * BytesPerSharePixel(whole.layout.eFormat) + iRowsBelow * whole.layout.uStride;
    part.uLength = static_cast<uint32_t>(part.Extent(part.layout.uStride));
    return part;
}

bool DescribeInPlace(IDaxVideoSample& sample, const Rows& part) {
    tolan::VideoSampleFormat format;
    return sample.SetDataPointer(part.pData) == KRO_S_OK && sample.SetDataLength(part.uLength) == KRO_S_OK &&
           FillShareSampleFormat(part.layout, &format) == KRO_S_OK && sample.SetVideoFormatEx(&format) == KRO_S_OK;
}

RefPtr<IDaxVideoSample> CopyToSample(const Rows& rows, const void* pEngine) {
    RefPtr<IDaxVideoSample> pSample = CreateVideoSampleForShareFormat(rows.layout);
    uint8_t* pTarget = nullptr;
    if (!pSample || pSample->GetBufferPointer(&pTarget) != KRO_S_OK || !pTarget) {
        KRO_ERROR("CKroAsScreenCaptureEngine::DeliverCaptureDataToEncode, Get video sample fail" << kScreenShareTag
                                                                                                 << ThisTag{pEngine});
        return nullptr;
    }
    uint32_t uStride = 0;
    uint32_t uRoom = 0;
    pSample->GetSampleInfo(&uStride);
    pSample->GetPayloadLength(&uRoom);
    if (uStride == 0 || rows.uLength > uRoom || rows.Extent(uStride) > uRoom) {
        return nullptr;
    }
    if (uStride < rows.layout.uStride) {
        KRO_ERROR("CKroAsScreenCaptureEngine::DeliverCaptureDataToEncode, sample stride = "
                  << uStride << ", frame stride = " << rows.layout.uStride << kScreenShareTag << ThisTag{pEngine});
        return nullptr;
    }
    if (uStride == rows.layout.uStride) {
        std::memcpy(pTarget, rows.pData, rows.uLength);
        return pSample;
    }
    for (size_t uRow = 0; uRow < rows.layout.uHeight; ++uRow) {
        std::memcpy(pTarget + uRow * uStride, rows.pData + uRow * rows.layout.uStride, rows.RowBytes());
    }
    return pSample;
}

}  // namespace

RefPtr<IDaxVideoSample> ConvertShareFrame(IShareFrame& frame, const ShareRect& update, const void* pEngine) {
    Rows whole{};
    if (update.right == update.left || update.bottom == update.top || !ReadFrame(frame, whole)) {
        return nullptr;
    }
    const uint32_t uWidth = whole.layout.uWidth;
    const uint32_t uHeight = whole.layout.uHeight;
    Area area = Intersect(update, uWidth, uHeight);
    if (area.width < kSmallestSide || area.height < kSmallestSide) {
        KRO_VERBOSE("CKroAsScreenCaptureEngine::ConvertIShareFrame2IDaxVideoSample, rcIntersect Exception!!"
                    << ",szFrame{w:" << uWidth << ",h:" << uHeight << "},rcUpdate" << ToArea(update) << ",rcIntersect"
                    << area << kScreenShareTag << ThisTag{pEngine});
        return nullptr;
    }
    area.width -= area.width % 2;
    area.height -= area.height % 2;

    const bool bWhole = area.width == uWidth && area.height == uHeight;
    const Rows rows = bWhole ? whole : PartOf(whole, area);
    RefPtr<IDaxVideoSample> pSample = GetVideoSampleOfBuffer(frame.GetFrameBuffer());
    if (!pSample) {
        return CopyToSample(rows, pEngine);
    }
    return bWhole || DescribeInPlace(*pSample, rows) ? pSample : nullptr;
}

}  // namespace kro
