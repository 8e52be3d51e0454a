// The tracks that receive video or a shared screen, and what they report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroMediaFormat.h"
#include "kro/KroVideoFormat.h"
#include "kro/KroVideoTrack.h"

namespace kro {

/// Hears what happens to a received stream. `uLabel` is the track's. Calls come one at a time on a thread of the video
/// engine, which shows no picture meanwhile; their results are ignored. An observer may read the track's options and
/// statistics, and stop the track, also while another thread stops it, but must leave releasing the track to another
/// thread.
class KRO_INTERFACE IKroRemoteVideoTrackObserver {
public:
    /// No picture can be shown until a key frame comes; repeated while that lasts. The library asks for none by itself:
    /// pass the first four values to the session's IndicatePictureLoss. `*pMsync` goes back to the video engine.
    virtual KroResult OnKeyFrameLost(uint32_t uLabel, uint32_t uiSSRC, uint32_t dwTimestamp, bool bFir,
                                     bool* pMsync) = 0;
    /// No picture has come for the time of KroTrackOption_Block_Thresdhold, or one has come again. `uiCSI` names the
    /// sender.
    virtual KroResult OnRenderBlocked(uint32_t uLabel, bool bBlocked, uint32_t uiCSI) = 0;
    /// The size of the stream, at first and whenever it changes.
    virtual KroResult OnDecodeSizeChanged(uint32_t uLabel, uint32_t uWidth, uint32_t uHeight) = 0;
    /// The same for the pictures that the renderers get.
    virtual KroResult OnRenderSizeChanged(uint32_t uLabel, uint32_t uWidth, uint32_t uHeight) = 0;
    /// Screen share only: the stream cannot be decoded. `error` is KRO_E_VIDEO_DECODE_FAILED; the reason is the video
    /// engine's.
    virtual KroResult OnVideoListenChannelError(uint32_t uLabel, KroResult error, uint32_t uReason) = 0;
    /// The first picture after Start.
    virtual KroResult OnRenderIndication(uint32_t uLabel) = 0;
    /// The key frame that OnKeyFrameLost asked for is overdue.
    virtual KroResult OnKeyFrameLostTimeout(uint32_t uLabel) = 0;
    /// Where the sender's camera picture lies on its shared content, in pixels of a frame of the size given.
    virtual KroResult OnVideoOverlapShareFramePos(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight,
                                                  uint32_t uFrameWidth, uint32_t uFrameHeight, uint32_t uFlags,
                                                  uint64_t uTimestamp) = 0;
    /// The picture has begun or ceased to flicker (KroTrackOption_EnableFlickerDetection).
    virtual KroResult OnDetectFlickering(bool bFlickering) = 0;

    virtual ~IKroRemoteVideoTrackObserver() = default;
};

/// Value of KroTrackEvent_OCR. The picture is copied during the call.
struct KroOcrFrame {
    uint32_t uTimestamp;             ///< Only logged.
    KroMediaFormatType eFormatType;  ///< Only logged.
    const KroVideoRawFormat* pFormat;
    const uint8_t* pData;
    uint32_t uLength;     ///< Bytes, at most those of a picture of that format. What is missing reads as 0.
    uint32_t uRegion[4];  ///< Only logged.
    uint32_t reserved;
};
static_assert(sizeof(KroOcrFrame) == 48 && offsetof(KroOcrFrame, uLength) == 24);

/// Gets the answers to KroTrackEvent_OCR, which only a screen-share track gives.
class KRO_INTERFACE IKroOcrOutputTrackObserver {
public:
    /// The size of the picture that was read and its text, valid during the call. Called on a thread of the video
    /// engine; the result is ignored.
    virtual KroResult OnOcrOutput(uint32_t uWidth, uint32_t uHeight, uint32_t uTextLength, const char* pText) = 0;
    virtual ~IKroOcrOutputTrackObserver() = default;
};

KRO_DECLARE_IID(IKroRemoteVideoTrack, "1176F2D0-A5DC-4981-A561-6E4B9DFFC5D3");

/// Decodes the packets that the host hands to the session for it, and shows the pictures in its windows and renderers.
/// It decodes H.264 until SetCodec says otherwise, and can join a sync box.
///
/// SetCodec is refused while the track is live. It gives the track a new decoder, so set the decoder's options after
/// it. Renderers, observers and options outlast Stop and Start, but the renderers' minimum intervals must be set again
/// after Stop or SetCodec. Uninit is final and drops the observers. A renderer may stop the track or remove itself from
/// inside a picture, also while another thread stops the track.
class KRO_INTERFACE IKroRemoteVideoTrack : public IKroVideoTrack {
public:
    /// See IKroMediaEventNotifier. After Uninit, adding answers KRO_E_NOTFOUND.
    virtual KroResult AddObserver(IKroOcrOutputTrackObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroRemoteVideoTrackObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroOcrOutputTrackObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroRemoteVideoTrackObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroVideoRenderObserver* pObserver) = 0;
};

}  // namespace kro
