// Media information: the capabilities per codec that a host needs to negotiate a call.
#pragma once

#include <cstddef>

#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"

namespace kro {

/// What the media information of an audio codec describes itself with.
struct KroAudioCodecCapability {
    uint32_t uKind;  ///< Not written.
    KroCodecType eCodecType;
    uint32_t uPayloadType;
    char name[1024];  ///< Gets no terminator.
    uint32_t uNameLength;
    uint32_t uClockRate;  ///< Hz.
    uint32_t uChannels;
    uint32_t uBitrate;          ///< bit/s.
    uint32_t uFrameSeconds[2];  ///< The length of a frame in WHOLE seconds, twice; so 0 for every real codec.
    uint32_t uSampleRate;       ///< The same as uClockRate.
    uint32_t uFixedValues[2];   ///< 0 and 1.
};
static_assert(sizeof(KroAudioCodecCapability) == 1072 && offsetof(KroAudioCodecCapability, uNameLength) == 1036);

/// The configuration type of IKroMediaInfoGetter::SetConfig whose value is a CKroVideoCapabilityConfig.
inline constexpr uint32_t KroMediaInfoConfig_VideoCapability = 0;

/// The video layers that the host wants capabilities for.
struct CKroVideoCapabilityConfig {
    static constexpr int32_t kMaxLayers = 5;

    struct Layer {
        int32_t iWidth;
        int32_t iHeight;
    } layers[kMaxLayers];  ///< Pixels, lowest layer first.
    int32_t iLayerCount;   ///< At least 1; layers beyond the fifth are ignored.
    float fMaxFrameRate;
    uint8_t bEnableSimulcastAVC;  ///< Not 0: H.264 has a capability for every layer, not only for the top one.
    uint8_t reserved[3];
};
static_assert(sizeof(CKroVideoCapabilityConfig) == 52 && offsetof(CKroVideoCapabilityConfig, iLayerCount) == 40);

/// What KroVideoLayerCapability::uKind must hold when the record is handed to GetCapability.
inline constexpr uint32_t KroCapabilityKind_Video = 1;

/// What one layer of one video codec can carry.
struct KroVideoLayerCapability {
    uint32_t uKind;
    KroCodecType eCodecType;
    int32_t iWidth;
    int32_t iHeight;
    uint32_t uProfileLevelId;     ///< H.264 profile-level-id: 0x420000 plus the level.
    uint32_t uMaxMacroblockRate;  ///< Macroblocks per second.
    uint32_t uMaxFrameSize;       ///< Macroblocks.
    uint32_t uFrameRateCount;     ///< 0 to 3.
    uint32_t uSizeClassLimit;     ///< Grows with the shorter side of the picture.
    uint32_t uFrameRates[4];      ///< Frames per 100 seconds, ascending.
    uint8_t reserved[28];         ///< Written as 0.
};
static_assert(sizeof(KroVideoLayerCapability) == 80 && offsetof(KroVideoLayerCapability, uFrameRates) == 36);

/// The capabilities of one codec. They never change, and the object may outlive its getter.
class KRO_INTERFACE IKroMediaInfo : public IKroUnknown {
public:
    /// Accepted, but changes no capability: use CKroVideoCapabilityConfig::bEnableSimulcastAVC.
    virtual KroResult EnableSimulcast(bool bEnable) = 0;
    /// Audio or video.
    virtual KroResult GetMediaType(KroMediaType* pType) = 0;
    /// One for audio, one per layer for video.
    virtual KroResult GetCapabilityNumber(uint32_t* pCount) = 0;
    /// Fills a KroAudioCodecCapability or a KroVideoLayerCapability, whose exact size `iSize` must be. Anything amiss
    /// gives KRO_E_INVALIDARG and writes nothing.
    virtual KroResult GetCapability(int32_t iIndex, void* pCapability, int32_t iSize) = 0;
};

/// Lists the media information of audio or of video, from IKroMediaEngineInternal::CreateMediaInfoGetter. Use it from
/// one thread at a time. Null pointers give KRO_E_INVALIDARG.
class KRO_INTERFACE IKroMediaInfoGetter : public IKroUnknown {
public:
    /// Video only, and needed before GetMediaInfo: stores the configuration. A null one keeps the last.
    virtual KroResult SetConfig(uint32_t uType, const void* pConfig, uint32_t uSize) = 0;
    /// Counts the codecs. For audio this builds the list, so call it before GetMediaInfo.
    virtual KroResult GetNumber(uint32_t* pCount) = 0;
    /// Hands out one codec's information with a reference for the caller. Video lists H.264, H.264 SVC, AV1 and H.265
    /// in this order, and answers KRO_E_FAIL while the configuration has no top layer with a size.
    virtual KroResult GetMediaInfo(int32_t iIndex, IKroMediaInfo** ppMediaInfo) = 0;
};

}  // namespace kro
