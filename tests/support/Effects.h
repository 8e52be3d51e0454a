#pragma once

#include "kro/KroVideoEffect.h"

namespace kro::test {

/// A portrait effect's record that replaces the whole picture by a black image of 2 x 2 pixels.
inline PortraitParams BlackReplacement() {
    static const uint8_t kImage[2 * 2 * 4] = {};
    PortraitParams params{};
    params.mode = KroPortraitMode_Replace;
    params.imageFormat = KroRGBA32;
    params.width = params.height = 2;
    params.stride = 8;
    params.imageData = kImage;
    params.imageLength = sizeof(kImage);
    return params;
}

}  // namespace kro::test
