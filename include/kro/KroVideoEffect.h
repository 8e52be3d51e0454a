#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroUnknown.h"
#include "kro/KroVideoFormat.h"

namespace kro {

class IKroVideoEffectObserver;

/// The types of effect that KroCreateVideoEffect makes, and the types of their parameters. Tracks act on the two
/// portrait effects and, a camera track, on the gesture effect; they accept the others and do nothing.
enum KroVideoEffect : uint32_t {
    KroVideoEffect_CircularRender = 0,
    KroVideoEffect_FaceDetect = 1,
    KroVideoEffect_BlurringRender = 2,
    /// Blurs or replaces the background. Parameter: PortraitParams. Set, get: both portrait effects; for the Fenra
    /// effect no data switches it off.
    KroVideoEffect_Portrait = 3,
    KroVideoEffect_EllipseRender = 4,
    KroVideoEffect_RoundRectRender = 5,
    KroVideoEffect_Brighten = 7,
    /// Detects hand gestures. Parameter: the video engine's own bytes. Set: the Fenra effect.
    KroVideoEffect_Gesture = 8,
    /// Keeps a level, a uint32_t, under any parameter type.
    KroVideoEffect_Retouch = 9,
    /// Parameter only: PortraitParams, of which a replacement uses the image alone. Set: both portrait effects.
    KroVideoEffect_BackgroundImage = 10,
    /// The portrait effect with machine learning. Parameter: FenraEffectInfo. Set: that effect. Get: both.
    KroVideoEffect_Fenra = 11,
    /// Parameter only: the video engine's own bytes. Set: the Fenra effect.
    KroVideoEffect_FenraOption13 = 13,
    /// Parameter only: a flag of one byte. Set: the Fenra effect. Get: both portrait effects.
    KroVideoEffect_Relighting = 16,
};

/// What a portrait effect does to the background.
enum KroPortraitMode : uint32_t {
    KroPortraitMode_Blur = 0,
    KroPortraitMode_Replace = 1,
    /// The effect writes this in place of KroPortraitMode_Replace for a moving background.
    KroPortraitMode_ReplaceAnimated = 2,
    /// What an effect reads back until it is set.
    KroPortraitMode_Reset = 3,
};

/// The largest width and height of a still background, in pixels.
inline constexpr uint32_t kKroMaxBackgroundSize = 16384;

/// The settings of a portrait effect. SetEffectParam writes the defaults that it chooses into the caller's record.
struct PortraitParams {
    KroPortraitMode mode;
    /// 0 asks for the defaults of this and the next two: 15, 0.5 and, for a replacement, 2.
    float blurSigma;
    float edgeSigma;
    float gamma;
    /// The background of a replacement. It is copied; only the pointer is read back.
    const uint8_t* imageData;
    uint32_t imageLength;
    /// Written by the effect: the version of its model, terminated.
    char version[256];
    KroVideoRawType imageFormat;
    uint32_t width;
    uint32_t height;
    uint8_t reserved296[16];
    /// Bytes per row of the image.
    uint32_t stride;
    uint8_t reserved316[132];

    /// The rest tunes the video engine's filter.
    uint8_t bSmoothMask;
    uint8_t bMachineLearning;
    uint8_t reserved450[6];
    uint32_t uModelType;
    uint8_t bUseGpu;
    /// Also makes a track's processing stage put out the mask.
    uint8_t bOutputMask;
    uint8_t reserved462[2];
    /// How the image is fitted.
    uint32_t strategy;
    uint32_t uThreadCount;
    uint32_t uFrameInterval;
    uint8_t reserved476[12];
};
static_assert(sizeof(PortraitParams) == 488 && offsetof(PortraitParams, version) == 28);
static_assert(offsetof(PortraitParams, imageFormat) == 284 && offsetof(PortraitParams, stride) == 312);
static_assert(offsetof(PortraitParams, bSmoothMask) == 448 && offsetof(PortraitParams, bOutputMask) == 461);
static_assert(offsetof(PortraitParams, strategy) == 464);

/// The parameter KroVideoEffect_Fenra.
struct FenraEffectInfo {
    uint32_t value;     ///< Kept for the host.
    uint8_t supported;  ///< Read: 1 when the video engine has the filter.
    uint8_t reserved[3];
};
static_assert(sizeof(FenraEffectInfo) == 8);

/// An effect for IKroVideoTrack::AddEffect, from KroCreateVideoEffect. Any thread may call it.
class KRO_INTERFACE IKroVideoEffect : public IKroMediaEventNotifier {
public:
    /// The type that it was created with.
    virtual KroResult GetEffectType(KroVideoEffect* pType) = 0;
    /// `*pSize` is the size of the parameter in bytes. KRO_E_NOTIMPL for an effect without parameters.
    virtual KroResult SetEffectParam(KroVideoEffect eType, void* pParam, uint32_t* pSize) = 0;
    virtual KroResult GetEffectParam(KroVideoEffect eType, void* pParam, uint32_t* pSize) = 0;
    /// The portrait effects report their parameters once the model's version is known. The render shapes and face
    /// detection take no observers: KRO_E_NOTFOUND.
    virtual KroResult AddObserver(IKroVideoEffectObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroVideoEffectObserver* pObserver) = 0;
};

}  // namespace kro
