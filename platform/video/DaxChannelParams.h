// The numbered parameters of source and listen channels, and the records that go with them.
#pragma once

#include "kro/KroVideoEncoding.h"
#include "platform/video/DaxTypes.h"

namespace tolan {

/// A parameter travels in the 32-bit value unless its line names a data block. Flags are 1 or 0.
enum ChannelParam : uint32_t {
    // Source channels.
    DAX_P2P_PARAM = 0,                   ///< 1 asks for a single layer
    DAX_VIDEO_MEETING_QUALITY = 3,       ///< the quality type; data: `kro::KroVideoQuality`
    DAX_PERIAD_INTRA_CODING = 6,         ///< flag; data: `uint32_t` pictures from one key frame to the next
    DAX_SOURCE_INFO = 7,                 ///< data: `SourceInfo`. Reads as the size and rate at which to capture
    DAX_EXTERNAL_CODEC_TYPE = 15,        ///< the library's codec type
    DAX_ENTROPY_MODE = 16,               ///< 1 allows CABAC
    DAX_MAX_PAYLOAD_SIZE = 19,           ///< bytes per NAL unit; 0 for no limit
    DAX_MAX_ENCODER_CAPABILITY = 20,     ///< data: `kro::KroVideoCapabilityRecord`; also read
    DAX_SOURCE_CHANNEL_STATISTICS = 21,  ///< read; data: `SourceChannelStatistics`
    DAX_SUBSCRIBE_MULTI_STREAM = 22,     ///< data: `kro::KroVideoMultiStreamSubscription`, written to; also read
    DAX_ENGINE_CODEC_TYPE = 27,          ///< an `EngineCodec`
    DAX_LANDSCAPE_FORCE = 29,            ///< data: one byte
    DAX_HARDWARE_ACCELERATOR = 30,       ///< also read
    DAX_ENABLE_CVO = 31,
    DAX_DISABLE_90P = 32,
    DAX_SCREEN_CODEC_MODE = 33,
    DAX_ENABLE_1080P = 34,
    DAX_FORCE_DATA_CALLBACK = 35,
    DAX_VIDEO_CONTENT_DETECT = 36,
    DAX_VIDEO_DYNAMIC_PERF = 37,            ///< a quality type; read into the data block
    DAX_TEMPORAL_LAYER_NUM = 38,            ///< data: `uint32_t`
    DAX_AV1_ENCODER_SPEED = 40,             ///< data: `int32_t`
    DAX_VIDEO_DPC_ENCODER_CAPABILITY = 41,  ///< data: `kro::KroVideoCapabilityRecord`
    DAX_VIDEO_STRATEGY = 48,                ///< data: `kro::KroVideoStrategyItem`
    DAX_ADAPTIVE_FPS_ADJUST = 50,
    DAX_VIDEO_ENABLE_AV1 = 51,
    DAX_VIDEO_DISABLE_AV1_ENCODE_IN_NORMAL_SHARE = 52,
    DAX_DISABLE_DENOISE = 53,
    DAX_HIGH_FIDELITY_HFPS = 55,
    DAX_VIDEO_CONTENT_DETECT_BY_AI = 56,
    DAX_ENABLE_4K = 57,
    DAX_VIDEO_DISABLE_AV1_ENCODE = 64,
    DAX_VIDEO_OCR_BY_AI = 65,
    DAX_PROCESSING_VALUE = 66,  ///< data: `uint32_t`
    DAX_ENABLE_LANCZOS_TUNE = 71,
    DAX_CAPTURE_DOWNSAMPLE_MIN_HEIGHT = 0x10001,  ///< data: `int32_t`
    DAX_CAPTURE_DOWNSAMPLE_MAX_HEIGHT = 0x10002,  ///< data: `int32_t`
    DAX_SOURCE_CAPTURER_SOURCE_INFO = 0x10003,    ///< data: `uint32_t`, width << 16 | height
    DAX_SOURCE_TYPE = 0x10005,                    ///< data: `kro::KroVideoSourceType`
    DAX_CAPTURE_MAX_FS = 0x10007,                 ///< data: `int32_t` macroblocks per picture
    DAX_ADJUST_RESOLUTION_BY_UPLINK = 0x10008,
    DAX_CONTENT_TYPE = 0x10009,
    DAX_IMMERSIVE_OVERLAP_POS = 0x10010,  ///< data: `kro::KroImmersiveOverlapPos`
    DAX_SHARE_SPC_FPS_INFO = 0x10011,     ///< data: `kro::KroShareSpcFpsInfo`
    DAX_SHARE_SPC_FPS = 0x10012,          ///< read; data: `uint32_t` frame-rate limit, 0 for none
    DAX_IMMERSIVE_SHARE_ENABLE = 0x10014,
    DAX_VIDEO_ENABLE_AV1_RGB_ENCODING = 0x10015,
    DAX_CAPTURE_CONTENT_DETECTION_STATUS = 0x10016,  ///< the value, and perhaps a `uint32_t` of data
    DAX_NEW_SHARE_DPC_STATUS = 0x10017,              ///< data: `uint32_t`; comes back through `OnNewShareDpcStatus`
    DAX_MAX_RESOLUTION = 0x10018,                    ///< data: `uint32_t`, the greatest height; or width << 16 | height
    DAX_PREFERRED_CONTENT_TYPE = 0x10019,

    // Listen channels.
    DAX_BLOCK_THRESDHOLD = 9,  ///< milliseconds without a picture before `OnRenderBlocked`
    DAX_SCREEN_SHARE_DECODING = 14,
    DAX_ENABLE_DECODER_MOSAIC = 17,
    DAX_LISTEN_CHANNEL_STATISTICS = 18,  ///< read; data: `ListenChannelStatistics`; the value becomes 1
    DAX_LATEST_DECODED_TIMESTAMP = 28,   ///< read; milliseconds, 0 before the first picture
    DAX_ENABLE_RECEIVER_SIDE_SUPER_RESOLUTION = 49,
    DAX_ENABLE_FLICKER_DETECTION = 70,
    DAX_SCREEN_SHARE_RENDERING = 0x10006,

    // Both.
    DAX_IDENTITY = 54,  ///< data: `uint64_t`, the call id with the session type above it
};

/// The engine's own numbering of codecs.
enum EngineCodec : uint32_t {
    EngineCodec_H264 = 0,
    EngineCodec_H264Svc = 1,
    EngineCodec_Extended = 4,
    EngineCodec_H265 = 5,
    EngineCodec_AV1 = 6,
};

struct SourceInfo {
    /// A `kro::KroVideoSourceType`.
    uint32_t eSourceType;
    uint32_t uWidth;
    uint32_t uHeight;
    float fFrameRate;
};
static_assert(sizeof(SourceInfo) == 16);

struct SourceChannelStatistics {
    uint8_t reserved0[740];
    uint32_t uKeyFramesSent;
    uint32_t reserved744;
};
static_assert(sizeof(SourceChannelStatistics) == 748);

/// Fields named after their position are the engine's own figures, which the library hands on without reading.
struct ListenChannelStatistics {
    uint32_t uWidth;
    uint32_t uHeight;
    float fFrameRate;
    /// Bits per second.
    float fBitRate;
    float fValue16;
    uint32_t uFramesReceived;
    uint32_t uFramesLost;
    /// Percent.
    float frame_drop_ratio;
    uint32_t uValue32;
    uint32_t uValue36;
    uint32_t uValue40;
    uint32_t reserved44;
    /// Percent.
    uint32_t uAvgEcRatio;
    uint32_t uValue52;
    uint32_t uValue56;
    uint8_t uFlag60;
    uint8_t uFlag61;
    uint8_t reserved62[2];
    uint32_t uValue64;
    uint32_t uValue68;
    uint32_t uValues72[4];
    uint32_t uValue88;
    uint8_t uFlag92;
    uint8_t reserved93[3];
    uint32_t uValue96;
    uint32_t uValue100;
    uint32_t uValue104;
    /// Percent.
    uint32_t uDecDepthBufferX100;
    uint32_t uValues112[7];
    uint8_t uFlag140;
    uint8_t reserved141[3];
    uint32_t uValues144[6];
    uint8_t uFlag168;
    uint8_t reserved169[3];
    uint32_t uValue172;
    float fValue176;
    float fValue180;
    uint32_t uValues184[4];
};
static_assert(sizeof(ListenChannelStatistics) == 200 && offsetof(ListenChannelStatistics, uDecDepthBufferX100) == 108);

class KRO_INTERFACE IDaxVideoMetricsGetter {
public:
    enum MetricsType : uint32_t {
        MetricsGetter_Common = 0,              ///< `kro::KroVideoCommonMetrics`
        MetricsGetter_VideoCacheDuration = 1,  ///< listen channels: `kro::KroVideoCacheMetrics`
        MetricsGetter_VideoIDR = 2,            ///< listen channels: `kro::KroVideoIdrMetrics`
    };

    /// A null or too small buffer is refused and not written.
    virtual KroResult GetMetrics(uint32_t eType, void* pBuffer, uint32_t uSize) = 0;

protected:
    ~IDaxVideoMetricsGetter() = default;
};

}  // namespace tolan
