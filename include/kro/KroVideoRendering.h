// Values that describe how pictures are drawn. They pass unchanged between the host and the video engine's renderers.
#pragma once

#include <cstdint>

namespace kro {

/// How a picture is fitted into a window.
enum KroRenderScalingMode : uint32_t {
    /// Fills the window, whatever that does to the aspect ratio.
    KroRenderScalingMode_Stretch = 0,
    /// Shows the whole picture, with bars of the background colour. The default.
    KroRenderScalingMode_LetterBox = 1,
    /// Fills the window and cuts off what overhangs.
    KroRenderScalingMode_CropFill = 2,
    /// Unscaled and centred.
    KroRenderScalingMode_Original = 3,
    /// By the two rectangles of `SetRectForUserScalingMode`.
    KroRenderScalingMode_User = 4,
};

/// Which drawing method a window renderer should use.
enum KroRendererType : uint32_t {
    KroRendererType_Default = 0,
    KroRendererType_Accelerated = 1,
    KroRendererType_Software = 2,
    KroRendererType_Layered = 3,
};

/// A rectangle in pixels from the top left; the right and bottom edges are excluded.
struct KroRect {
    int32_t iLeft;
    int32_t iTop;
    int32_t iRight;
    int32_t iBottom;
};

/// Where and how a still picture lies over the video in a window.
struct KroRenderPictureDesc {
    KroRect rcPosition;
    /// Higher layers cover lower ones.
    int32_t iLayer;
    /// 0 (invisible) to 255.
    uint32_t uOpacity;
    uint32_t uFlags;
};
static_assert(sizeof(KroRenderPictureDesc) == 28);

}  // namespace kro
