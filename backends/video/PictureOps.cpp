/*
 * Converts, fills, places, draws and blurs pictures through their channel views, without keeping
 * state between calls. ConvertPicture copies channels where both sides are RGB or both YUV, and
 * otherwise does the colour arithmetic in 256ths. Place chooses a source and a target rectangle
 * for a scaling mode, and DrawPicture scales one onto the other. Channels are taken to have at
 * least one element, as PictureOf ensures; only alpha may be empty. COwnedPicture adds the memory
 * that the other functions leave to their callers.
 */
#include "backends/video/PictureOps.h"

#include <algorithm>
#include <cstring>

namespace tolan {
namespace {

using Pixel = std::array<int, 3>;

constexpr uint8_t kOpaque = 255;

// Needed because RgbAt can leave the range of a byte: Y of 255 with neutral chroma gives (298 *
// 239 + 128) >> 8 = 278.
uint8_t ClampToByte(int iValue) {
    return static_cast<uint8_t>(std::clamp(iValue, 0, 255));
}

/// The weights of R, G and B in one of Y, U and V, in 256ths, and that component's zero.
struct Weights {
    int iRed;
    int iGreen;
    int iBlue;
    int iZero;
};
// The weights of Y add up to 220, so white gives 219 + 16 = 235. Those of U and of V add up to 0,
// so any grey gives 128.
constexpr Weights kRgbToYuv[] = {{66, 129, 25, 16}, {-38, -74, 112, 128}, {112, -94, -18, 128}};

/// How many pixels of the picture lie along one element of a channel: 1 or 2.
uint32_t Coverage(uint32_t uPictureSide, uint32_t uChannelSide) {
    // Compares instead of dividing, because 3 pixels over 1 chroma element would divide to 3
    // although the element stands for 2.
    return uPictureSide == uChannelSide ? 1 : 2;
}

uint8_t ElementAt(const Picture& picture, size_t uIndex, uint32_t x, uint32_t y) {
    const Channel& channel = picture.channels[uIndex];
    // The cap serves odd sides: with 5 pixels over 2 elements, column 4 would give element 2, and
    // takes element 1 instead.
    return channel.At(std::min(x / Coverage(picture.Width(), channel.uWidth), channel.uWidth - 1),
                      std::min(y / Coverage(picture.Height(), channel.uHeight), channel.uHeight - 1));
}

Pixel RgbAt(const Picture& picture, uint32_t x, uint32_t y) {
    const Pixel pixel = {ElementAt(picture, 0, x, y), ElementAt(picture, 1, x, y), ElementAt(picture, 2, x, y)};
    if (picture.bRgb) {
        return pixel;
    }
    // Stretches luma from 16..235 to 0..255, and the 128 rounds the later shift. The results are
    // not clamped here; PutRgb does that.
    const int iLuma = 298 * (pixel[0] - 16) + 128;
    const int iU = pixel[1] - 128;
    const int iV = pixel[2] - 128;
    return {(iLuma + 409 * iV) >> 8, (iLuma - 100 * iU - 208 * iV) >> 8, (iLuma + 516 * iU) >> 8};
}

// Addresses the three channels by picture pixel, so the picture must be RGB: halved chroma would
// be overrun. Alpha is left as it was.
void PutRgb(const Picture& picture, uint32_t x, uint32_t y, const Pixel& pixel) {
    for (size_t i = 0; i < pixel.size(); ++i) {
        picture.channels[i].At(x, y) = ClampToByte(pixel[i]);
    }
}

/// Copies a channel of the same meaning; chroma rows are dropped or doubled between 4:2:2 and 4:2:0.
void CopyChannel(const Channel& source, uint32_t uSourceCoverage, const Channel& target, uint32_t uTargetCoverage) {
    // A row can be copied in one go only if elements are adjacent on both sides and the source row
    // is long enough; otherwise its last element is repeated.
    const bool bWholeRows = source.uStep == 1 && target.uStep == 1 && source.uWidth >= target.uWidth;
    const uint32_t uLast = source.uWidth - 1;
    for (uint32_t y = 0; y < target.uHeight; ++y) {
        // From 4:2:2 to 4:2:0, row 1 reads 1 * 2 / 1 = row 2, which skips every other row. The
        // other way, rows 2 and 3 both read row 1.
        const uint8_t* pFrom = source.Row(std::min(y * uTargetCoverage / uSourceCoverage, source.uHeight - 1));
        uint8_t* pTo = target.Row(y);
        if (bWholeRows) {
            std::memcpy(pTo, pFrom, target.uWidth);
            continue;
        }
        for (uint32_t x = 0; x < target.uWidth; ++x) {
            pTo[x * target.uStep] = pFrom[(x < uLast ? x : uLast) * source.uStep];
        }
    }
}

/// A chroma element takes the colour of the first of the pixels that it covers.
void RgbToChannel(const Picture& source, const Picture& target, size_t uIndex) {
    const Channel& channel = target.channels[uIndex];
    const Weights weights = kRgbToYuv[uIndex];
    const uint32_t uAcross = Coverage(target.Width(), channel.uWidth);
    const uint32_t uDown = Coverage(target.Height(), channel.uHeight);
    const size_t uStep = source.channels[0].uStep;
    // A byte offset, like uNext below. One step serves all three colours because RGB types are
    // packed in one plane.
    const size_t uLast = (source.Width() - 1) * uStep;
    for (uint32_t y = 0; y < channel.uHeight; ++y) {
        const uint32_t uRow = std::min(y * uDown, source.Height() - 1);
        const uint8_t* pRed = source.channels[0].Row(uRow);
        const uint8_t* pGreen = source.channels[1].Row(uRow);
        const uint8_t* pBlue = source.channels[2].Row(uRow);
        uint8_t* pTo = channel.Row(y);
        for (size_t x = 0, uNext = 0; x < channel.uWidth; ++x, uNext += uAcross * uStep) {
            const size_t uAt = uNext < uLast ? uNext : uLast;
            const int iSum = weights.iRed * pRed[uAt] + weights.iGreen * pGreen[uAt] + weights.iBlue * pBlue[uAt];
            // No clamp is needed: with these weights Y stays within 16..235, and U and V within
            // 16..240.
            pTo[x * channel.uStep] = static_cast<uint8_t>(((iSum + 128) >> 8) + weights.iZero);
        }
    }
}

/// Along one axis: a run of pixels, and the source pixel of each in a scaled copy.
struct Extent {
    // The end is exclusive.
    int64_t iStart;
    int64_t iEnd;

    int64_t Length() const { return iEnd - iStart; }
    // A run wholly outside comes back with its end at or before its start, so loops over it do
    // nothing.
    Extent Within(uint32_t uSide) const { return {std::max<int64_t>(iStart, 0), std::min<int64_t>(iEnd, uSide)}; }
    Extent Centred(int64_t iLength) const {
        const int64_t iFirst = iStart + (Length() - iLength) / 2;
        return {iFirst, iFirst + iLength};
    }
    // Needs iAt inside this run and a length above zero. The result rounds down, so it stays
    // inside the other run: 3 in 0..4 maps onto 0..2 as 3 * 2 / 4 = 1.
    int64_t Map(int64_t iAt, const Extent& onto) const {
        // Unsigned, because two lengths of nearly 2^32 may be multiplied.
        const uint64_t uScaled = static_cast<uint64_t>(iAt - iStart) * static_cast<uint64_t>(onto.Length());
        return onto.iStart + static_cast<int64_t>(uScaled / static_cast<uint64_t>(Length()));
    }
};

Extent Across(const kro::KroRect& rect) {
    return {rect.iLeft, rect.iRight};
}

Extent Down(const kro::KroRect& rect) {
    return {rect.iTop, rect.iBottom};
}

kro::KroRect CentredIn(const kro::KroRect& rect, int64_t iWidth, int64_t iHeight) {
    const Extent across = Across(rect).Centred(iWidth);
    const Extent down = Down(rect).Centred(iHeight);
    return {static_cast<int32_t>(across.iStart), static_cast<int32_t>(down.iStart), static_cast<int32_t>(across.iEnd),
            static_cast<int32_t>(down.iEnd)};
}

/// The largest part of `rect` that has the aspect ratio of `shape`.
kro::KroRect FitShape(const kro::KroRect& rect, const kro::KroRect& shape) {
    const int64_t iWidth = Across(rect).Length();
    const int64_t iHeight = Down(rect).Length();
    // Sides of both rectangles must be positive, since those of the shape are divisors. For a
    // 100x100 rect and a 200x100 shape, the width of 200 is cut to 100 and the height becomes 50.
    // The lower bound keeps a very thin shape from vanishing.
    return CentredIn(rect, std::clamp<int64_t>(iHeight * Across(shape).Length() / Down(shape).Length(), 1, iWidth),
                     std::clamp<int64_t>(iWidth * Down(shape).Length() / Across(shape).Length(), 1, iHeight));
}

bool IsEmpty(const kro::KroRect& rect) {
    return Across(rect).Length() <= 0 || Down(rect).Length() <= 0;
}

// Averages by running sums, so the cost does not grow with the radius. The sums are complete
// before the first write, which lets the line be blurred in place. The step may be negative, as
// for columns of a bottom-up picture.
void BlurLine(uint8_t* pFirst, ptrdiff_t iStep, uint32_t uCount, uint32_t uRadius, std::vector<uint32_t>& sums) {
    sums.resize(uCount + 1);
    uint32_t* pSums = sums.data();
    pSums[0] = 0;
    for (uint32_t i = 0; i < uCount; ++i) {
        pSums[i + 1] = pSums[i] + pFirst[i * iStep];
    }
    for (uint32_t i = 0; i < uCount; ++i) {
        const uint32_t uFrom = i > uRadius ? i - uRadius : 0;
        const uint32_t uTo = i + uRadius < uCount ? i + uRadius + 1 : uCount;
        // The window shrinks at the ends, and so does the divisor. For 0, 0, 90, 0 and radius 1,
        // the second element becomes 90 / 3 = 30 and the last 90 / 2 = 45.
        pFirst[i * iStep] = static_cast<uint8_t>((pSums[uTo] - pSums[uFrom]) / (uTo - uFrom));
    }
}

}  // namespace

// Does not scale: a larger source is cropped, and a smaller one has its last column and row
// repeated. The two must not share memory, as rows may go through memcpy.
void ConvertPicture(const Picture& source, const Picture& target) {
    if (target.bRgb && !source.bRgb) {
        for (uint32_t y = 0; y < target.Height(); ++y) {
            for (uint32_t x = 0; x < target.Width(); ++x) {
                PutRgb(target, x, y, RgbAt(source, x, y));
            }
        }
    }
    for (size_t i = 0; i < target.channels.size(); ++i) {
        const Channel& from = source.channels[i];
        const Channel& to = target.channels[i];
        if (source.bRgb == target.bRgb) {
            CopyChannel(from, Coverage(source.Height(), from.uHeight), to, Coverage(target.Height(), to.uHeight));
        } else if (source.bRgb) {
            RgbToChannel(source, target, i);
        }
    }
    // A target without alpha has an empty channel there, so either call does nothing.
    if (source.alpha.pOrigin) {
        CopyChannel(source.alpha, 1, target.alpha, 1);
    } else {
        FillChannel(target.alpha, kOpaque);
    }
}

void FillChannel(const Channel& channel, uint8_t uValue) {
    FillChannel(channel, {0, 0, INT32_MAX, INT32_MAX}, uValue);
}

// The rectangle counts elements of this channel, not pixels of the picture, which matters for
// halved chroma. Parts outside are cut off.
void FillChannel(const Channel& channel, const kro::KroRect& rect, uint8_t uValue) {
    const Extent across = Across(rect).Within(channel.uWidth);
    const Extent down = Down(rect).Within(channel.uHeight);
    for (int64_t y = down.iStart; y < down.iEnd && across.Length() > 0; ++y) {
        uint8_t* pFirst = &channel.At(static_cast<uint32_t>(across.iStart), static_cast<uint32_t>(y));
        const auto uCount = static_cast<size_t>(across.Length());
        if (channel.uStep == 1) {
            std::memset(pFirst, uValue, uCount);
            continue;
        }
        for (size_t x = 0; x < uCount; ++x) {
            pFirst[x * channel.uStep] = uValue;
        }
    }
}

Placement Place(kro::KroRenderScalingMode eMode, uint32_t uWidth, uint32_t uHeight, const kro::KroRect& area) {
    const kro::KroRect whole = {0, 0, static_cast<int32_t>(uWidth), static_cast<int32_t>(uHeight)};
    // Must come before FitShape, which divides by the sides of the area.
    if (IsEmpty(area)) {
        return {whole, area};
    }
    if (eMode == kro::KroRenderScalingMode_Original) {
        const int64_t iWidth = std::min<int64_t>(uWidth, Across(area).Length());
        const int64_t iHeight = std::min<int64_t>(uHeight, Down(area).Length());
        return {CentredIn(whole, iWidth, iHeight), CentredIn(area, iWidth, iHeight)};
    }
    // CropFill trims the source, LetterBox shrinks the target, and other modes stretch the whole
    // picture. For 1920x1080 in a 100x100 area, CropFill takes columns 420 to 1500, while
    // LetterBox fills rows 22 to 78.
    return {eMode == kro::KroRenderScalingMode_CropFill ? FitShape(whole, area) : whole,
            eMode == kro::KroRenderScalingMode_LetterBox ? FitShape(area, whole) : area};
}

// Walks the target and takes one source pixel for each, without blending. The target must be RGB,
// as PutRgb requires. Pixels whose source lies outside the picture keep what they had.
void DrawPicture(const Picture& source, const Picture& target, const Placement& placement, bool bMirror) {
    if (IsEmpty(placement.source)) {
        return;
    }
    const Extent across = Across(placement.target);
    // Only the loop bounds are clipped. Mapping still uses the full target rectangle, so a picture
    // that is partly off the target keeps its scale and position.
    const Extent columns = across.Within(target.Width());
    const Extent rows = Down(placement.target).Within(target.Height());
    for (int64_t y = rows.iStart; y < rows.iEnd; ++y) {
        const int64_t iRow = Down(placement.target).Map(y, Down(placement.source));
        for (int64_t x = columns.iStart; x < columns.iEnd && iRow >= 0 && iRow < source.Height(); ++x) {
            // Mirroring swaps columns within the target rectangle: in 10..14, column 10 reads as
            // 10 + 14 - 1 - 10 = 13.
            const int64_t iColumn =
                across.Map(bMirror ? across.iStart + across.iEnd - 1 - x : x, Across(placement.source));
            if (iColumn >= 0 && iColumn < source.Width()) {
                PutRgb(target, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                       RgbAt(source, static_cast<uint32_t>(iColumn), static_cast<uint32_t>(iRow)));
            }
        }
    }
}

void BlurPicture(const Picture& picture, uint32_t uRadius) {
    std::vector<uint32_t> sums;
    for (const Channel& channel : picture.channels) {
        // Halved chroma gets half the radius, to spread over the same part of the picture. The
        // minimum of 1 means that a radius of 0 still blurs.
        const uint32_t uOwnRadius = std::max(1U, uRadius / Coverage(picture.Width(), channel.uWidth));
        for (uint32_t y = 0; y < channel.uHeight; ++y) {
            BlurLine(channel.Row(y), static_cast<ptrdiff_t>(channel.uStep), channel.uWidth, uOwnRadius, sums);
        }
        for (uint32_t x = 0; x < channel.uWidth; ++x) {
            BlurLine(&channel.At(x, 0), channel.iStride, channel.uHeight, uOwnRadius, sums);
        }
    }
}

std::optional<COwnedPicture> COwnedPicture::Create(kro::KroVideoRawType eType, uint32_t uWidth, uint32_t uHeight) {
    const VideoSampleFormat format = TightFormat(eType, uWidth, uHeight);
    const std::optional<PictureLayout> layout = LayoutOf(format);
    if (!layout) {
        return std::nullopt;
    }
    COwnedPicture picture;
    picture.m_bytes.resize(layout->uSize);
    // The view points into m_bytes, so it is made only after the resize. It cannot be empty,
    // because the layout was just accepted and its extent is within its size.
    picture.m_view = *PictureOf(format, picture.m_bytes);
    return picture;
}

}  // namespace tolan
