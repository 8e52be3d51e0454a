// The receiving and decoding side of a video track.
#pragma once

#include "platform/video/DaxChannelParams.h"
#include "platform/video/DaxDeliverer.h"

namespace nasp {
class IRTPChannel;
}

namespace tolan {

/// The value is passed by address, without a size.
enum ListenChannelOption : uint32_t {
    ListenChannelOption_RecvBufferSize = 2,           ///< `uint32_t`
    ListenChannelOption_MinRecvBufferTime = 3,        ///< `uint32_t`
    ListenChannelOption_EnableFaceDetect = 4,         ///< one byte
    ListenChannelOption_ConcealmentMetricStatus = 5,  ///< `uint32_t`
    ListenChannelOption_RequestIDR = 6,               ///< one byte; non-zero raises `OnKeyFrameLost`
    ListenChannelOption_ExternalDecoder = 8,          ///< one byte; non-zero switches the built-in decoder off
    ListenChannelOption_HardwareDecoderSupports = 9,  ///< `uint32_t`
};

enum ListenChannelStatistic : uint32_t {
    ListenChannelStatistic_BufferDepth = 1,  ///< `uint32_t` frames
};

/// Both values are height << 16 | width.
enum ListenParameter : uint32_t {
    DAX_LISTEN_CHANNEL_DECODED_SIZE = 4,
    DAX_LISTEN_CHANNEL_RENDERED_SIZE = 5,
};

/// Called one at a time on the channel's thread; a handler may call the channel.
class KRO_INTERFACE IDaxVideoListenChannelNotifySink {
public:
    /// Nothing can be shown until a key frame comes. `pMsync` is never null.
    virtual KroResult OnKeyFrameLost(uint32_t dwTimestamp, uint32_t uiSSRC, bool bFir, bool* pMsync) = 0;
    virtual KroResult OnRenderBlocked(uint32_t dwSrcID, bool bBlocked, uint32_t uiCSI) = 0;
    virtual KroResult OnNotifyReserved2() { return kro::KRO_S_OK; }
    /// The first picture after `Start`.
    virtual KroResult OnRenderIndication(uint32_t dwSrcID) = 0;
    /// `eType` is a `ListenParameter`.
    virtual KroResult OnListenParameterChanged(uint32_t uChannelId, uint32_t eType, uint32_t uValue) = 0;
    virtual KroResult OnKeyFrameLostTimeout() = 0;
    /// The size of the picture that was read and its text, valid during the call.
    virtual KroResult OnOcrOutput(uint32_t uWidth, uint32_t uHeight, uint32_t uTextLength, const char* pText) = 0;
    virtual KroResult OnVideoListenChannelError(KroResult error, uint32_t uReason) = 0;
    /// Where the sender's camera picture lies on its shared content.
    virtual KroResult OnVideoOverlapShareFramePos(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight,
                                                  uint32_t uFrameWidth, uint32_t uFrameHeight, uint32_t uFlags,
                                                  uint64_t uTimestamp) = 0;
    virtual KroResult OnDetectFlickering(bool bFlickering) = 0;

protected:
    ~IDaxVideoListenChannelNotifySink() = default;
};

/// The reason that goes with `kro::KRO_E_VIDEO_DECODE_FAILED`.
enum DecodeErrorReason : uint32_t {
    DecodeError_UnsupportedStream = 1,
    DecodeError_UnsupportedCodec = 2,
};

enum PlayDecision : uint32_t {
    PlayDecision_Drop = 0,
    PlayDecision_Play = 1,
    /// Too early: the channel holds the frame and asks again.
    PlayDecision_Buffer = 2,
};

/// Asked on the channel's thread before a picture is shown, once the sender's capture time is known.
class KRO_INTERFACE IAVSyncListenController {
public:
    virtual KroResult OnListenStarted() { return kro::KRO_S_OK; }
    virtual KroResult OnListenStopped() { return kro::KRO_S_OK; }
    /// Answers a `PlayDecision`. `uTimestamp` is the sender's capture time in milliseconds.
    virtual uint32_t GetPlayDecision(uint32_t uChannelId, uint32_t uSSRC, uint32_t uRtpTimestamp,
                                     uint32_t uTimestamp) = 0;
    virtual ~IAVSyncListenController() = default;
};

/// Reached from a listen channel by `dynamic_cast`.
class KRO_INTERFACE IDaxRenderNotifySink {
public:
    /// `pRenderer` only tells renderers apart.
    virtual KroResult OnRenderNotify(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight,
                                     const void* pRenderer) = 0;

protected:
    ~IDaxRenderNotifySink() = default;
};

/// Between `Start` and `Stop`, decodes what its RTP channel receives and hands the pictures to its consumers.
/// Any thread may call it. It belongs to its engine; a reference keeps a deleted channel callable, and idle.
class KRO_INTERFACE IDaxVideoListenChannel : public IDaxVideoRenderOutput, public IDaxVideoMetricsGetter {
public:
    virtual uint32_t GetChannelId() = 0;
    /// Neither fails. Stopping returns when no other thread delivers a frame.
    virtual KroResult Start() = 0;
    virtual KroResult Stop() = 0;
    virtual KroResult SetNotifySink(IDaxVideoListenChannelNotifySink* pSink) = 0;
    virtual KroResult SetSyncListenController(IAVSyncListenController* pController, uint32_t uReserved) = 0;
    /// Takes a reference and becomes the channel's receive sink; null and a change while running are fine.
    virtual KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) = 0;
    /// Pictures that follow each other more closely are skipped for that consumer. Answers 0 for a stranger.
    virtual KroResult SetRenderMinInterval(IDaxVideoDeliverer* pRender, uint32_t uIntervalMs) = 0;
    /// Adds or removes a consumer of the encoded frames, by the rules of `IDaxVideoRenderOutput`.
    virtual KroResult SetExternalRender(IDaxVideoTransport* pTransport, bool bAdd) = 0;
    /// `eOption` is a `ListenChannelOption`.
    virtual KroResult SetOption(uint32_t eOption, const void* pValue) = 0;
    /// `eParam` is a `ChannelParam`.
    virtual KroResult SetParams(uint32_t eParam, uint32_t uValue, void* pData, uint32_t uSize) = 0;
    virtual KroResult GetParams(uint32_t eParam, uint32_t& uValue, void* pData, uint32_t uSize) = 0;
    /// `eType` is a `ListenChannelStatistic`.
    virtual KroResult GetStatistics(uint32_t eType, void* pValue, uint32_t uSize) = 0;
    virtual KroResult EnableSmoothPlay(uint8_t bEnable) = 0;
    /// 0 pauses delivery; anything else resumes it at the next key frame.
    virtual KroResult SendEvent(uint8_t bEnable) = 0;
    /// Has the text in a picture read, started or not; the answer comes through `OnOcrOutput`.
    virtual KroResult SendEvent(IDaxVideoSample* pSample, uint32_t uFlags) = 0;
    virtual KroResult SetCallId(uint32_t uCallId) = 0;
    virtual KroResult InitKroConfig(uint32_t uCallId, uint32_t eSessionType, uint32_t eDirection) = 0;

protected:
    ~IDaxVideoListenChannel() = default;
};

}  // namespace tolan
