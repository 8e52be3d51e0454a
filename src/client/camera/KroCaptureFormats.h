// Capture formats and start results, for everything that opens a camera.
#pragma once

#include <span>
#include <vector>

#include "platform/video/DaxCapture.h"
#include "platform/video/DaxProcessing.h"

namespace kro {

/// The camera did not start, but opening it again may help.
constexpr bool IsSoftStartResult(KroResult result) {
    return result >= KRO_E_CAMERA_START_BUSY && result <= KRO_E_CAMERA_START_NO_FRAME;
}

/// Appends the camera's formats, and answers the code with which the camera ended its list.
KroResult ReadCapabilities(tolan::IDaxVideoCapDevice& camera, std::vector<KroVideoCapability>& capabilities);

/// Whether one capability has the format's type and size, and its frame rate within its range.
bool OffersFormat(std::span<const KroVideoCapability> capabilities, const KroVideoRawFormat& format);

tolan::VideoFormat ToEngineFormat(const KroVideoRawFormat& format);

/// Makes a processing stage crop a camera's pictures to 16 by 9 and keep their type, unless that is compressed.
tolan::ProcessingConfig CropperConfig(const tolan::VideoFormat& input);

}  // namespace kro
