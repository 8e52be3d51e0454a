// Operations on pixels. YUV is BT.601 with the limited range.
#pragma once

#include <vector>

#include "backends/video/Picture.h"
#include "kro/KroVideoRendering.h"

namespace tolan {

/// Copies between pictures of any two types. Where the target is larger, the source's edges are repeated.
void ConvertPicture(const Picture& source, const Picture& target);

/// Sets a whole channel, or the part of it inside the rectangle.
void FillChannel(const Channel& channel, uint8_t uValue);
void FillChannel(const Channel& channel, const kro::KroRect& rect, uint8_t uValue);

struct Placement {
    /// Either may reach beyond its picture; only pixels inside both are drawn.
    kro::KroRect source;
    kro::KroRect target;
};

/// Where a picture of that size goes inside `area`, for every mode but the user's.
Placement Place(kro::KroRenderScalingMode eMode, uint32_t uWidth, uint32_t uHeight, const kro::KroRect& area);

/// Scales into an RGB picture by the nearest neighbour.
void DrawPicture(const Picture& source, const Picture& target, const Placement& placement, bool bMirror);

/// A box blur in place. The radius is in pixels and at least 1.
void BlurPicture(const Picture& picture, uint32_t uRadius);

inline kro::KroRect BoundsOf(const Picture& picture) {
    return {0, 0, static_cast<int32_t>(picture.Width()), static_cast<int32_t>(picture.Height())};
}

/// Pixels without padding in memory of their own, zero at first.
class COwnedPicture {
public:
    /// Nothing for a format without a layout.
    static std::optional<COwnedPicture> Create(kro::KroVideoRawType eType, uint32_t uWidth, uint32_t uHeight);

    // A copy's view would point into the original.
    COwnedPicture(COwnedPicture&&) = default;
    COwnedPicture& operator=(COwnedPicture&&) = default;

    const Picture& View() const { return m_view; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    COwnedPicture() = default;

    std::vector<uint8_t> m_bytes;
    Picture m_view;
};

}  // namespace tolan
