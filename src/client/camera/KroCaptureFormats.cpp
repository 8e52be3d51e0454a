/*
 * Reads a camera's formats, matches a wanted format against them, and fills the engine's and the
 * cropper's structures from it.
 */
#include "camera/KroCaptureFormats.h"

#include <algorithm>
#include <utility>

namespace kro {

KroResult ReadCapabilities(tolan::IDaxVideoCapDevice& camera, std::vector<KroVideoCapability>& capabilities) {
    for (int32_t iIndex = 0;; ++iIndex) {
        KroVideoCapability capability{};
        // The list is read by index until the first code other than KRO_S_OK, so that code is the
        // result even when formats were appended.
        if (const KroResult result = camera.GetCapabilities(iIndex, &capability); result != KRO_S_OK) {
            return result;
        }
        capabilities.push_back(capability);
    }
}

bool OffersFormat(std::span<const KroVideoCapability> capabilities, const KroVideoRawFormat& format) {
    return std::ranges::any_of(capabilities, [&](const KroVideoCapability& capability) {
        // cmp_equal compares by value, so a negative size cannot match a large unsigned one. Both
        // ends of the rate count: a range of 15 to 30 takes 30 but not 31.
        return capability.type == format.eRawType && std::cmp_equal(capability.width, format.iWidth) &&
               std::cmp_equal(capability.height, format.iHeight) && capability.min_fps <= format.fFrameRate &&
               format.fFrameRate <= capability.max_fps;
    });
}

tolan::VideoFormat ToEngineFormat(const KroVideoRawFormat& format) {
    return {format.eRawType, format.iWidth, format.iHeight, format.fFrameRate, format.uTimestamp, 0, 0, {}};
}

tolan::ProcessingConfig CropperConfig(const tolan::VideoFormat& input) {
    tolan::ProcessingConfig config{};
    config.input = input;
    // An MJPG input gets I420 as its output type; other types stay as they are.
    config.output.eRawType = input.eRawType == KroMJPG ? KroI420 : input.eRawType;
    config.output.iWidth = 16;
    config.output.iHeight = 9;
    config.eResizeMethod = tolan::ResizeMethod_Camera;
    return config;
}

}  // namespace kro
