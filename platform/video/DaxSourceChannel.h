// The encoding and sending side of a video track.
#pragma once

#include "kro/KroCameraTypes.h"
#include "platform/video/DaxChannelParams.h"
#include "platform/video/DaxDeliverer.h"

namespace nasp {
class IRTPChannel;
}

namespace tolan {

struct VideoLayerConfig {
    /// An `EngineCodec`.
    uint32_t eCodec;
    uint32_t uWidth;
    uint32_t uHeight;
    float fFrameRate;
    uint8_t reserved16[24];
    /// Bits per second.
    uint32_t uMaxBitRate;
    uint8_t reserved44[76];
};
static_assert(sizeof(VideoLayerConfig) == 120);

inline constexpr uint32_t kMaxEncoderLayers = 8;

/// Read, changed and written back whole. Layers go from the smallest to the largest.
struct EncoderConfig {
    uint8_t reserved0[28];
    uint32_t uLayerCount;
    uint8_t reserved32[8];
    VideoLayerConfig layers[kMaxEncoderLayers];
};
static_assert(offsetof(EncoderConfig, layers) == 40);

/// The first six are those of `kro::KroUpLinkStat`.
struct UpLinkStat {
    uint32_t loss_ratio;
    uint32_t delay;
    uint32_t jitter;
    uint32_t recv_rate;
    uint32_t dwEvaluateBandwidth;
    uint32_t nCongestStatus;
    uint32_t dwUplinkMaxBandwidth;
};

struct StreamInfo {
    uint8_t DID;
    /// Valid during the call.
    const uint8_t* vidArray;
    uint8_t vidCount;
    /// Bytes per second.
    uint32_t uBandwidth;
};
static_assert(sizeof(StreamInfo) == 24);

enum SendingFilterType : uint32_t {
    SendingFilter_Dropped = 0,
    SendingFilter_Sent = 1,
    SendingFilter_Unknown = 2,
};

enum SourceParameter : uint32_t {
    DAX_SOURCE_CHANNEL_ENCODED_PIC_SIZE = 1,  ///< height << 16 | width
    DAX_SOURCE_CHANNEL_ENCODED_FPS = 2,
    DAX_SOURCE_CHANNEL_ENCODED_PARAMETER = 8,  ///< the address of an `EncodedParameters`, valid during the call
};

struct EncodedParameters {
    uint8_t reserved0[8];
    int32_t iLayerCount;
    uint8_t reserved12[48];
    uint32_t uWidths[kro::KRO_MAX_VIDEO_STREAMS];
    uint32_t uHeights[kro::KRO_MAX_VIDEO_STREAMS];
    float fFrameRates[kro::KRO_MAX_VIDEO_STREAMS];
};
static_assert(offsetof(EncodedParameters, uWidths) == 60 && offsetof(EncodedParameters, fFrameRates) == 100);

/// One stream that the encoder sends.
struct EncodedStreamInfo {
    uint8_t DID;
    /// The stream's ids, the first in the lowest byte.
    uint64_t uVids;
    uint8_t uVidCount;
    /// Bits per second.
    uint32_t uMaxBandwidth;
    uint32_t uMinBandwidth;
    uint32_t uWidth;
    uint32_t uHeight;
};
static_assert(sizeof(EncodedStreamInfo) == 40 && offsetof(EncodedStreamInfo, uMaxBandwidth) == 20);

enum DetectedContentType : int32_t {
    DetectedContent_Text = 1,
    DetectedContent_Video = 2,
};

/// Called one at a time on the channel's thread; a handler may call the channel. Rates are in bits per second.
/// What a track has no use for it need not override.
class KRO_INTERFACE IDaxVideoSourceChannelNotifySink {
public:
    virtual KroResult OnNotifyReserved0() { return kro::KRO_E_NOTIMPL; }
    /// `eParamType` is a `SourceParameter`.
    virtual KroResult OnSourceParameterChanged(uint32_t uChannelId, uint32_t eParamType, uintptr_t uValue) = 0;
    virtual KroResult OnNotifyReserved2() { return kro::KRO_E_NOTIMPL; }
    virtual KroResult OnNotifySourceBitrateInfo(uint32_t dwMinBw, uint32_t dwMaxBw, uint32_t dwMaxSubscribeBw) = 0;
    /// The encoder would rather have that capture format.
    virtual KroResult OnCaptureParameterChanged(const kro::KroVideoCapability* /*pWanted*/) {
        return kro::KRO_E_NOTIMPL;
    }
    virtual KroResult OnNotifyContentDetectionCommit() { return kro::KRO_E_NOTIMPL; }
    /// `eType` is a `DetectedContentType`; times are on the utility library's coarse clock.
    virtual KroResult OnNotifyVideoContentType(int32_t /*eType*/, uint64_t /*uDetectTimeMs*/, uint32_t /*eMethod*/) {
        return kro::KRO_E_NOTIMPL;
    }
    virtual KroResult OnNotifySourceFlag(bool /*bFlag*/) { return kro::KRO_E_NOTIMPL; }
    virtual KroResult OnNotifyProcessingSwitch(uint8_t /*uValue*/) { return kro::KRO_E_NOTIMPL; }
    virtual KroResult OnNewShareDpcStatus(uint32_t /*uStatus*/, uint64_t /*uTimePointMs*/) {
        return kro::KRO_E_NOTIMPL;
    }
    virtual KroResult OnNotifyVideoEncoderBitrateInfo(uint32_t dwInstantBitrate, uint32_t dwAverageBitrate) = 0;
    virtual KroResult OnNotifyIDRInfo(uint32_t dwIDRReqNum, uint32_t dwIDRSentNum, uint32_t dwIDRPendingNum) = 0;
    virtual KroResult OnNotifyReserved12() { return kro::KRO_E_NOTIMPL; }
    virtual KroResult OnNotifyStreamBandwidthChanged(uint32_t uNumStreams, const EncodedStreamInfo* pStreams) = 0;
    virtual KroResult OnNotifyResDownChangeInfo(uint32_t /*uScrMaxFS*/, uint32_t /*uActualMaxFS*/,
                                                int32_t /*eDownType*/) {
        return kro::KRO_E_NOTIMPL;
    }

protected:
    ~IDaxVideoSourceChannelNotifySink() = default;
};

/// Between `StartSend` and `StopSend`, encodes each picture delivered to it and sends it through its RTP channel.
/// Answers `DAXIID_IDaxVideoRenderOutput`; those consumers get the encoded frames through `IDaxVideoTransport`.
/// Any thread may call it. It belongs to its engine; a reference keeps a deleted channel callable, and idle.
class KRO_INTERFACE IDaxVideoSourceChannel : public IDaxVideoDeliverer, public IDaxVideoMetricsGetter {
public:
    virtual uint32_t GetChannelId() = 0;
    /// Both may be repeated. Stopping returns when no other thread is sending.
    virtual KroResult StartSend() = 0;
    virtual KroResult StopSend() = 0;
    virtual KroResult SetNotifySink(IDaxVideoSourceChannelNotifySink* pSink) = 0;
    virtual KroResult ForceKeyFrame(bool bInstant, uint32_t uResolutionIndex, uint32_t uTimestamp, int32_t iReason) = 0;
    virtual KroResult SetConfigParams(const EncoderConfig* pConfig) = 0;
    virtual KroResult GetConfigParams(EncoderConfig* pConfig) = 0;
    /// `eParam` is a `ChannelParam`. The data are copied; with null data the size does not count.
    virtual KroResult SetParams(uint32_t eParam, uint32_t uValue, void* pData, uint32_t uSize) = 0;
    virtual KroResult GetParams(uint32_t eParam, uint32_t& uValue, void* pData, uint32_t uSize) = 0;
    virtual KroResult UpdateUpLinkStat(const UpLinkStat* pStat, uint32_t uReserved) = 0;
    virtual KroResult UpdateStreamInfo(const StreamInfo* pInfo) = 0;
    /// `eType` is a `SendingFilterType`.
    virtual KroResult UpdateSendingFilterInfo(uint32_t eType, uint32_t uTotalLength, const void* pInfo,
                                              uint32_t uInfoLength) = 0;
    virtual KroResult UpdateSendingBufferStatus(uint32_t uUsedSize, uint32_t uFrames, uint32_t uTotalSize,
                                                uint32_t uDid) = 0;
    virtual KroResult SetCaptureCameraCapability(uint32_t uCount, const kro::KroVideoCapability* pList) = 0;
    /// The entry of the list that the encoder would like best.
    virtual KroResult GetCaptureCapability(uint32_t uCount, const kro::KroVideoCapability* pList,
                                           kro::KroVideoCapability* pChoice) = 0;
    /// Takes a reference; null and a change while sending are fine.
    virtual KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) = 0;
    virtual KroResult SetCallId(uint32_t uCallId) = 0;
    virtual KroResult InitKroConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) = 0;

protected:
    ~IDaxVideoSourceChannel() = default;
};

}  // namespace tolan
