// Values of the video tracks' encoder and decoder options. They pass unchanged between the host and the video engine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroResult.h"

namespace kro {

/// A received stream cannot be turned into pictures.
inline constexpr KroResult KRO_E_VIDEO_DECODE_FAILED = 0x46024123;

/// A picture size class.
enum KroVideoQualityType : uint32_t {
    KroVideoQuality_90P = 0,
    KroVideoQuality_180P = 1,
    KroVideoQuality_360P = 2,
    KroVideoQuality_720P = 3,
    KroVideoQuality_1080P = 4,
    KroVideoQuality_2160P = 5,
};

/// What a local video track's pictures show; the encoder may tune itself by it.
enum KroVideoSourceType : uint32_t {
    Kro_SourceType_Unspecified = 0,
    Kro_SourceType_Meeting_Camera = 1,
    /// A source whose size the host announces with `SetResolutionInfo`.
    Kro_SourceType_FixedSize = 2,
    Kro_SourceType_ScreenShare = 3,
    /// As `Kro_SourceType_FixedSize`, for shared content.
    Kro_SourceType_FixedSizeShare = 4,
    /// Pictures from the host that go through processing and effects as a camera's do.
    Kro_SourceType_ExternalCamera = 5,
    /// A shared screen that is encoded as motion video.
    Kro_SourceType_ShareOverVideo = 6,
};

/// Value of `KroTrackOption_VideoQuality`.
struct KroVideoQuality {
    KroVideoQualityType eQualityType;
    /// A hint for the encoder.
    uint8_t uFlag;
    uint8_t reserved[3];
};
static_assert(sizeof(KroVideoQuality) == 8);

/// Value of `KroTrackOption_VideoEncodeConfiguraion`: the largest layer, and how many layers there are. Reads as what
/// was set last, or what the encoder has reported since.
struct KroVideoEncodeConfiguration {
    int32_t iMaxWidth;
    int32_t iMaxHeight;
    /// The number of layers, 1 to 7.
    int32_t iMaxSpacialLayer;
    float iMaxFrameRate;
};
static_assert(sizeof(KroVideoEncodeConfiguration) == 16);

/// The most stream ids in a `KroVideoCapabilityRecord`.
inline constexpr uint32_t KRO_MAX_VIDS = 8;
/// The most streams that a subscription or an encoder's report describes.
inline constexpr uint32_t KRO_MAX_VIDEO_STREAMS = 5;

/// The limits of one encoded stream, as the receiver negotiated them. A limit of 0 means none.
struct KroVideoCapabilityRecord {
    uint32_t ProfileLevelID;
    /// Macroblocks per second.
    uint32_t MaxMBPS;
    /// Macroblocks per picture.
    uint32_t MaxFS;
    /// Pictures per second.
    uint32_t MaxFPS;
    /// Bits per second.
    uint32_t MaxBitRate;
    /// Bytes.
    uint32_t MaxNalUnitSize;
    uint32_t uMaxDPB;
    /// The stream's ids; the first `nNumVids` are valid.
    uint8_t vids[KRO_MAX_VIDS];
    uint32_t nNumVids;
    uint8_t bMAvatar;
    /// Written by a successful subscription: 1 when the encoder serves this stream, else 0.
    uint8_t uStreamResult;
    uint8_t reserved42[2];
    uint32_t MaxWidth;
    uint32_t MaxHeight;
    uint8_t MaxNumRef;
    /// The fields from here on describe AV1 streams.
    uint8_t uTier;
    uint8_t reserved54[2];
    uint32_t uProfile;
    uint8_t uLevel;
    uint8_t reserved61;
    uint16_t maxHSize;
    uint16_t maxVSize;
    uint8_t reserved66[2];
    uint32_t maxPicSize;
    uint32_t maxDecodeRate;
    uint32_t uExtension;
};
static_assert(sizeof(KroVideoCapabilityRecord) == 80);
static_assert(offsetof(KroVideoCapabilityRecord, uStreamResult) == 41);
static_assert(offsetof(KroVideoCapabilityRecord, MaxWidth) == 44);
static_assert(offsetof(KroVideoCapabilityRecord, uProfile) == 56);
static_assert(offsetof(KroVideoCapabilityRecord, maxPicSize) == 68);

/// Value of `KroTrackOption_VideoMultiStreamSubscribe`: the streams that the far side asks for.
struct KroVideoMultiStreamSubscription {
    /// 1 to `KRO_MAX_VIDEO_STREAMS`.
    uint32_t uNumbStreams;
    uint32_t reserved;
    KroVideoCapabilityRecord streams[KRO_MAX_VIDEO_STREAMS];
};
static_assert(sizeof(KroVideoMultiStreamSubscription) == 408);

/// One numbered tuning value of the encoder or the processing stage; ids and values are the video engine's.
struct KroVideoStrategyItem {
    uint32_t Id;
    uint32_t value;
};

/// Value of `KroTrackOption_SetImmersiveOverlapPos`: where the camera picture lies on the shared content.
struct KroImmersiveOverlapPos {
    uint32_t values[7];
};

/// One row of `KroShareSpcFpsInfo`; the values are the video engine's.
struct KroShareSpcFpsEntry {
    uint32_t values[5];
};

/// Value of `KroTrackOption_ConfigShareSpcFpsInfo`: frame-rate limits for shared content. Copied during the call.
struct KroShareSpcFpsInfo {
    uint32_t uCount;
    /// `uCount` rows; null stands for none.
    const KroShareSpcFpsEntry* pEntries;
};
static_assert(sizeof(KroShareSpcFpsInfo) == 16);

/// Answer of `KroTrackOption_MetricCommon`: totals of the track's encoder or decoder.
struct KroVideoCommonMetrics {
    /// Pictures encoded, or received.
    uint32_t uFrames;
    /// Pictures that could not be sent, or were lost, not decodable or held back for want of a key frame.
    uint32_t uFramesDropped;
    /// Bytes of bitstream.
    uint64_t uBytes;
};

/// Answer of `KroTrackOption_MetricVideoCacheDuration`: what waits in front of the decoder.
struct KroVideoCacheMetrics {
    uint32_t uQueuedFrames;
    /// From the oldest waiting picture's time stamp to the newest's.
    uint32_t uQueuedMs;
};

/// Answer of `KroTrackOption_MetricVideoIDR`.
struct KroVideoIdrMetrics {
    /// Key frames asked for.
    uint32_t uRequested;
    /// Key frames received.
    uint32_t uReceived;
};

}  // namespace kro
