// Values that describe cameras and their processing. They pass unchanged between the host and the video engine.
#pragma once

#include <cstdint>

#include "kro/KroResult.h"
#include "kro/KroVideoFormat.h"

namespace kro {

inline constexpr KroResult KRO_E_CAMERA_NO_CAPABILITY = 0x46024101;  ///< The camera offers no usable format.
inline constexpr KroResult KRO_E_CAMERA_NO_AUTH = 0x46024102;        ///< The user has not allowed its use.
inline constexpr KroResult KRO_E_CAMERA_NO_DEVICE = 0x46024103;      ///< There is no camera.
inline constexpr KroResult KRO_E_CAMERA_DIED = 0x46024105;           ///< It has failed, or was unplugged or taken away.
inline constexpr KroResult KRO_E_CAMERA_UNAVAILABLE = 0x46024109;    ///< It cannot be opened to ask for its formats.
inline constexpr KroResult KRO_E_CAMERA_START_BUSY = 0x46024110;     ///< It did not start; opening it again may help.
inline constexpr KroResult KRO_E_CAMERA_START_TIMEOUT = 0x46024111;  ///< Likewise.
inline constexpr KroResult KRO_E_CAMERA_START_NO_FRAME = 0x46024112;  ///< Likewise.

/// One format that a camera can deliver.
struct KroVideoCapability {
    KroVideoRawType type;
    uint32_t width;
    uint32_t height;
    /// Every frame rate from `min_fps` to `max_fps` is offered.
    float min_fps;
    float max_fps;
};
static_assert(sizeof(KroVideoCapability) == 20);

/// Which way a camera looks. A front camera is preferred as the default.
enum KroCameraPosition : uint32_t {
    KroCameraPosition_Unknown = 0,
    KroCameraPosition_Back = 1,
    KroCameraPosition_Front = 2,
};

/// A camera setting that has changed; ids and values are the camera driver's.
struct KroCameraProperty {
    int32_t iProperty;
    int32_t iValue;
};

/// Answer of `KroTrackOption_VideoExposureDuration`, in seconds.
struct KroCameraExposureDuration {
    double dMin;
    double dMax;
    double dCurrent;
};

/// Answer of `KroTrackOption_VideoExposureTargetBias` and `KroTrackOption_VideoExposureISO`.
struct KroCameraValueRange {
    float fMin;
    float fMax;
    float fCurrent;
};

/// What a local track's processing stage makes of its input, in pixels.
struct KroProcessingOutputInfo {
    uint32_t uInputWidth;
    uint32_t uInputHeight;
    /// The top left corner of the part of the input that is used.
    uint32_t uCropLeft;
    uint32_t uCropTop;
    uint32_t uOutputWidth;
    uint32_t uOutputHeight;
};
static_assert(sizeof(KroProcessingOutputInfo) == 24);

/// Answer of `KroOption_VideoCapFramework`: the system interface through which cameras are driven.
struct VideoCapFrameworkRecord {
    /// As set with `KroOption_VideoFramework`.
    uint32_t uFramework;
    /// The format of the last capture, as far as the video engine tells it; else 0.
    uint32_t uRawType;
    uint32_t uWidth;
    uint32_t uHeight;
    uint8_t bHardwareDecoding;
    /// As set with `KroOption_UseSystemBufferPool`.
    uint8_t bSystemBufferPool;
    uint8_t reserved[2];
    float fFrameRate;
    uint8_t details[16];
};
static_assert(sizeof(VideoCapFrameworkRecord) == 40);

/// Called on a thread of the video engine when its machine-learning library has failed for good.
using KroUnrecoverableErrorCallback = void (*)(int32_t iErrorCode);

}  // namespace kro
