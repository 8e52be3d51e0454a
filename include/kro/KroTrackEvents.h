// The events of IKroMediaTrack::SendEvent and their values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kro {

/// The size given with a value must be exactly that of its type. A track copies what it needs during the call.
/// "Sending video tracks" are the camera, host-fed video and screen-share tracks. A video track answers
/// KRO_E_INVALIDARG for an event that it does not take, the other tracks answer KRO_E_NOTIMPL, and the mixed-playback
/// track accepts and ignores every event.
enum KroTrackEvent : uint32_t {
    /// The state of the uplink; the session sends it. Value: KroUpLinkStat. Sending video tracks, local audio. Local
    /// audio takes it only while its adaptive bandwidth is on (KroTrackOption_AdaptiveBandwidthConfig), else it answers
    /// KRO_E_NOTIMPL; it accepts a larger size and a null value.
    KroTrackEvent_UpLinkStat = 0,
    /// Which frames the sender dropped; the session sends it. Value: KroSendingFilterInfo. Sending video tracks.
    KroTrackEvent_SendingFilterInfo = 2,
    /// How full the send buffer is; the session sends it. Value: KroSendingBufferStatus. Sending video tracks.
    KroTrackEvent_SendingStatusChanged = 3,
    /// Asks the encoder for a key frame. Value: KroKeyFrameRequest. Sending video tracks.
    KroTrackEvent_ForceKeyFrame = 4,
    /// Draws the current picture of a window-less track. Value: KroRenderWithDCParam. Video tracks.
    KroTrackEvent_RenderWithDC = 5,
    /// The display settings changed. No value. The result is that of the last window told. Video tracks.
    KroTrackEvent_RenderingDisplayChanged = 6,
    /// A window moved. The value pointer is the window handle itself, with size 8. Video tracks.
    KroTrackEvent_RenderingPositionChanged = 7,
    /// Chooses how a window is drawn. Value: KroRenderingTypeParam. Video tracks.
    KroTrackEvent_RenderingType = 8,
    /// Repaints a window. The value pointer is the window handle itself, with size 8. Video tracks.
    KroTrackEvent_RenderingReDrawRequest = 9,
    /// The bandwidth of one stream; the session sends it. Value: KroStreamInfo. Camera, screen share.
    KroTrackEvent_StreamInfo = 10,
    /// Enables or disables the decoder. Value: one byte. Remote video, remote screen share.
    KroTrackEvent_ListenChannelEnable = 11,
    /// Hands a picture to the text recognition. Value: KroOcrFrame. Remote screen share.
    KroTrackEvent_OCR = 12,
    /// The capture delivered too few or too many frames. Value: the frames of the last second (int32_t). Local audio.
    KroTrackEvent_AudioCaptureDataError = 13,
    /// The time of the audio that the host is playing, in ms. Value: uint32_t. Remote audio.
    KroTrackEvent_AudioPlaybackTimestamp = 15,
};

/// Value of KroTrackEvent_UpLinkStat.
struct KroUpLinkStat {
    uint32_t loss_ratio;  ///< In thousandths.
    uint32_t delay;
    uint32_t jitter;
    uint32_t recv_rate;
    uint32_t dwEvaluateBandwidth;  ///< The estimated bandwidth, in bits per second.
    uint32_t nCongestStatus;
};
static_assert(sizeof(KroUpLinkStat) == 24);

/// Value of KroTrackEvent_SendingFilterInfo. The encoder gets it as it is.
struct KroSendingFilterInfo {
    uint32_t type;  ///< 0, 1 or 2.
    uint32_t totalLen;
    const uint8_t* infoData;  ///< `infoDataLen` bytes, valid during the call.
    uint32_t infoDataLen;
    uint32_t reserved;
};
static_assert(sizeof(KroSendingFilterInfo) == 24 && offsetof(KroSendingFilterInfo, infoDataLen) == 16);

/// Value of KroTrackEvent_SendingStatusChanged.
struct KroSendingBufferStatus {
    uint32_t uUsedBufferSize;
    uint32_t uCurrentBufferFrames;
    uint32_t uTotalBufferSize;
    uint32_t uDid;  ///< The stream concerned.
};
static_assert(sizeof(KroSendingBufferStatus) == 16);

/// Value of KroTrackEvent_ForceKeyFrame. A session's picture-loss indication carries one that can be passed on as it
/// is.
struct KroKeyFrameRequest {
    uint8_t bInstant;    ///< Send the key frame at once.
    uint8_t bFir;        ///< The peer made a full intra request, not a picture-loss indication.
    uint8_t bMandatory;  ///< The request must not be thinned out.
    uint8_t reserved;
    uint32_t uTimestamp;
    uint32_t uResolutionIndex;
    int32_t reason;  ///< From a session: 2 when instant, else 1 for a full intra or mandatory request, else 0.
};
static_assert(sizeof(KroKeyFrameRequest) == 16 && offsetof(KroKeyFrameRequest, uTimestamp) == 4);

/// Value of KroTrackEvent_StreamInfo.
struct KroStreamInfo {
    uint8_t DID;  ///< The stream's identifier.
    uint8_t reserved1[3];
    uint32_t uBandwidth;  ///< In bytes per second.
    uint32_t reserved2;
    uint8_t vidCount;
    uint8_t reserved3[3];
    const uint8_t* vidArray;  ///< `vidCount` stream ids, valid during the call; never null.
    uint64_t reserved4;
};
static_assert(sizeof(KroStreamInfo) == 32 && offsetof(KroStreamInfo, uBandwidth) == 4 &&
              offsetof(KroStreamInfo, vidCount) == 12 && offsetof(KroStreamInfo, vidArray) == 16);

/// Value of KroTrackEvent_RenderWithDC.
struct KroRenderWithDCParam {
    void* hDC;  ///< The drawing context.
    /// Where to draw, in pixels of that context.
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint8_t bFlag;  ///< Handed to the renderer as it is.
    uint8_t reserved[7];
};
static_assert(sizeof(KroRenderWithDCParam) == 32 && offsetof(KroRenderWithDCParam, bFlag) == 24);

/// Value of KroTrackEvent_RenderingType.
struct KroRenderingTypeParam {
    void* pWindow;           ///< A window added with AddRenderWindow.
    uint32_t eRendererType;  ///< 0 (the default), 1 or 3; every other value means 0.
    uint32_t reserved;
};
static_assert(sizeof(KroRenderingTypeParam) == 16);

}  // namespace kro
