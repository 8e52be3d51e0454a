/*
 * Puts a captured picture that is smaller than the wanted size into the middle of a new one.
 * CenterCapturedSample sorts out the samples that need no border or cannot get one, then asks the
 * allocator for the larger picture, and CopyIntoMiddle moves the pixels row by row. The tests come
 * before the copy because the copy itself checks nothing.
 */
#include "screen/KroFrameCentring.h"

#include <cstring>

#include "core/KroGlobals.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

/// 0 for a type that is not packed RGB.
constexpr size_t _GetBytesPerPixel(KroVideoRawType eType) {
    // Both range tests rely on the order of the enumerators in KroVideoRawType.
    if (eType >= KroRGB24 && eType <= KroBGR24Flip) {
        return 3;
    }
    return eType >= KroRGBA32 && eType <= KroABGR32Flip ? 4 : 0;
}

struct Rows {
    explicit Rows(tolan::IDaxVideoSample& sample) {
        sample.GetBufferPointer(&pFirst);
        sample.GetSampleInfo(&uStride);
    }

    uint8_t* operator[](int32_t iRow) const { return pFirst + static_cast<size_t>(iRow) * uStride; }

    uint8_t* pFirst = nullptr;
    uint32_t uStride = 0;
};

/// Copies the picture of `from`, of the format `inner`, into the middle of `to`, of the format `outer`.
void CopyIntoMiddle(tolan::IDaxVideoSample& from, const tolan::VideoFormat& inner, tolan::IDaxVideoSample& to,
                    const tolan::VideoFormat& outer, size_t uPixelSize) {
    const Rows source(from);
    const Rows target(to);
    const int32_t iFirstRow = (outer.iHeight - inner.iHeight) / 2;
    // Halving whole pixels before scaling keeps the indent on a pixel boundary: 1920 in 2000 at 4
    // bytes gives 80 / 2 * 4 = 160. With an odd difference the spare column falls to the right,
    // and likewise a spare row to the end of the buffer.
    const size_t uIndent = static_cast<size_t>(outer.iWidth - inner.iWidth) / 2 * uPixelSize;
    for (int32_t iRow = 0; iRow < inner.iHeight; ++iRow) {
        std::memcpy(target[iFirstRow + iRow] + uIndent, source[iRow], static_cast<size_t>(inner.iWidth) * uPixelSize);
    }
}

}  // namespace

RefPtr<tolan::IDaxVideoSample> CenterCapturedSample(tolan::IDaxVideoSample& sample, int32_t iWidth, int32_t iHeight,
                                                    const void* pTrack) {
    const auto refuse = [&](const char* pReason) {
        KRO_WARNING(pReason << kScreenShareTag << ThisTag{pTrack});
        return nullptr;
    };
    if (iWidth < 1 || iHeight < 1) {
        return nullptr;
    }
    tolan::VideoFormat inner{};
    if (sample.GetVideoFormat(&inner) != KRO_S_OK) {
        return refuse("fail get IDaxVideoSample format");
    }
    // Tested before the pixel type, so that a sample of the right size passes without a warning in
    // any format.
    if (inner.iWidth == iWidth && inner.iHeight == iHeight) {
        return nullptr;
    }
    const size_t uPixelSize = _GetBytesPerPixel(inner.eRawType);
    if (uPixelSize == 0) {
        return refuse("capturer generate frame with unsupport format");
    }
    // From here on neither difference in CopyIntoMiddle can be negative, which would put the rows
    // outside the target.
    if (inner.iWidth > iWidth || inner.iHeight > iHeight) {
        return refuse("capturer generate frame size is bigger than setting");
    }

    // Taking over the other fields keeps the pixel type equal on both sides, as the plain byte
    // copy requires.
    tolan::VideoFormat outer = inner;
    outer.iWidth = iWidth;
    outer.iHeight = iHeight;
    const auto pAllocator = GetVideoSampleAllocator();
    RefPtr<tolan::IDaxVideoSample> pCentred;
    if (!pAllocator || !sample.CheckSample() || pAllocator->GetSample(&outer, pCentred.Receive(), true) != KRO_S_OK) {
        return nullptr;
    }
    CopyIntoMiddle(sample, inner, *pCentred, outer, uPixelSize);
    return pCentred;
}

}  // namespace kro
