// The tracks that send a camera or the host's own pictures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroCameraDevice.h"
#include "kro/KroCaptureObservers.h"
#include "kro/KroVideoEncoding.h"
#include "kro/KroVideoTrack.h"

namespace kro {

class IKroExternalInputter;
class IKroMediaDevice;

/// One stream that the encoder sends.
struct KroEncodedStreamEntry {
    uint8_t DID;  ///< The stream's identifier.
    uint8_t reserved1[3];
    uint32_t uMaxBandwidth;  ///< In bits per second.
    uint32_t uMinBandwidth;
    uint8_t uVidCount;
    uint8_t reserved2[3];
    uint64_t uVids;  ///< `uVidCount` stream ids, the first in the lowest byte.
    uint32_t uWidth;
    uint32_t uHeight;
};
static_assert(sizeof(KroEncodedStreamEntry) == 32 && offsetof(KroEncodedStreamEntry, uVids) == 16);

/// The streams of one track. Entries beyond `uNumStreams` are zero.
struct KroEncodedStreamBandwidth {
    uint32_t uLabel;
    uint32_t uNumStreams;
    KroEncodedStreamEntry streams[KRO_MAX_VIDEO_STREAMS];
};
static_assert(sizeof(KroEncodedStreamBandwidth) == 168);

/// Follows the encoder and the processing of a camera, host-fed or screen-share track. Override what you need.
///
/// Calls come on the video engine's threads. Records are valid during the call, and results are ignored.
class KRO_INTERFACE IKroLocalVideoTrackObserver {
public:
    /// Keeps its place in the interface and is never called.
    virtual void Reserved0() {}
    /// The size and the frame rate of the largest stream, with the first picture and when they change.
    virtual KroResult OnEncodedResolutionUpdate(uint32_t /*uWidth*/, uint32_t /*uHeight*/) { return KRO_S_OK; }
    virtual KroResult OnEncodedFrameRateUpdate(uint32_t /*uFrameRate*/) { return KRO_S_OK; }
    /// The streams or their bandwidths have changed.
    virtual KroResult OnStreamBandwidthUpdate(const KroEncodedStreamBandwidth* /*pBandwidth*/) { return KRO_S_OK; }
    /// Screen share: a status code of its capturer.
    virtual KroResult OnCaptureStatusUpdate(uint32_t /*uCode*/) { return KRO_S_OK; }
    /// Camera, while live: the processing stage puts out another size.
    virtual KroResult OnProcessingOutputChanged(const KroProcessingOutputInfo* /*pInfo*/) { return KRO_S_OK; }
    /// Camera, while live: an effect has seen the hand gesture of that number.
    virtual KroResult OnGestureDetectionResult(int32_t /*iGestureIndex*/) { return KRO_S_OK; }
    /// Camera, while live: the person has left the picture ("be right back"), or returned.
    virtual KroResult OnBrbResult(bool /*bAway*/) { return KRO_S_OK; }

    virtual ~IKroLocalVideoTrackObserver() = default;
};

KRO_DECLARE_IID(IKroLocalVideoTrack, "AEC6B482-0F71-4366-B98C-B8A1EDFE7796");

/// Sends a camera. Tracks on the same camera share it, in the format of the one that opened it.
///
/// The track holds its camera from SetCaptureDevice, GetCaptureDevice or Start until Stop. Start takes the default
/// camera and the encoder's choice of format unless others are set; after a failure it can be tried again.
///
/// An observer or external renderer of this or another camera track, or the session's transport while it sends this
/// track's packets, may call Start, Stop, SetCaptureDevice and Uninit, and release the track. Should another thread be
/// inside one of these calls just then, or (for all but Start) be reporting to this track's observers or be inside one
/// of its external renderers, the call answers KRO_S_OK and is carried out soon after, unless the host has stopped or
/// started the track meanwhile. What other threads would report while such a call stops the camera is not reported.
class KRO_INTERFACE IKroLocalVideoTrack : public IKroVideoTrack {
public:
    /// Keeps a reference. A live track changes over at once, and also tells its capture observers of a failure.
    virtual KroResult SetCaptureDevice(IKroMediaDevice* pDevice) = 0;
    /// Hands out the camera with a reference for the caller, first choosing the default one if there is none.
    virtual KroResult GetCaptureDevice(IKroMediaDevice** ppDevice) = 0;

    /// One of the camera's capabilities, for the next start; one larger than the encoder's choice gives way to that.
    /// KRO_E_INVALIDPOINTER while the track holds no camera; KRO_E_FAIL while live or for a format not offered.
    virtual KroResult SetCaptureFormat(const KroVideoRawFormat* pFormat) = 0;
    /// The format that was set, and fails likewise. KroTrackOption_GetCaptureFormat gives the one in use.
    virtual KroResult GetCaptureFormat(KroVideoRawFormat* pFormat) = 0;

    /// Uninit removes all observers but the render observers, and refuses new ones with KRO_E_NOTFOUND.
    virtual KroResult AddObserver(IKroLocalVideoTrackObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroRenderThreadObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroMediaCaptureObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroLocalVideoTrackObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroRenderThreadObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroMediaCaptureObserver* pObserver) = 0;

    /// KRO_S_FALSE while the track holds no camera, or when the driver does not say.
    virtual KroResult GetCaptureDriverInfo(KroCameraDriverInfo* pInfo) = 0;
    /// Asks the running camera for one picture, which comes through IKroMediaCaptureObserver::OnCapturePhotoOutput.
    virtual KroResult TakePhoto() = 0;
};

/// The pictures that the host is going to feed.
struct KroVideoResolutionInfo {
    uint32_t uWidth;
    uint32_t uHeight;
    float fFrameRate;
    int32_t nType;  ///< Kro_SourceType_FixedSize or Kro_SourceType_FixedSizeShare.
};
static_assert(sizeof(KroVideoResolutionInfo) == 16);

KRO_DECLARE_IID(IKroLocalVideoExternalTrack, "130F27B7-274F-428E-9C7D-D27E195523A8");

/// Sends what the host feeds it: raw pictures and compressed images, which it encodes, or frames that are encoded
/// already. Its windows show the pictures as fed; the host's renderers get nothing, and those of processed or encoded
/// video are refused with KRO_E_NOTIMPL. Effects and the options of the processing stage act only on a track that was
/// created for Kro_SourceType_ExternalCamera.
class KRO_INTERFACE IKroLocalVideoExternalTrack : public IKroVideoTrack {
public:
    /// Hands out the track's input with a reference for the caller; null after Uninit. Any thread may feed it, while
    /// the track is live and in a session. A raw picture must have exactly the length of its format, which for KroI420
    /// is w * h * 3 / 2 bytes (else KRO_E_INVALIDARG), and a size that KroVideoSizeFits (else KRO_E_FAIL, as for an
    /// I420 side below 2). An empty frame is refused with KRO_E_INVALIDARG before its format is looked at: so is a
    /// 0 x 0 picture with its exact length of 0, while one with some length is KRO_E_FAIL. An encoded frame has at most
    /// kKroMaxVideoFrameBytes (else KRO_E_FAIL). A refused frame sends nothing. With KroTrackOption_SendingData off,
    /// every frame is dropped with KRO_S_FALSE.
    /// A picture of an odd side is sent one pixel wider or taller, with its last column or row repeated.
    virtual KroResult GetExternalInputter(IKroExternalInputter** ppInputter) = 0;
    /// Changes the encoder's layers to 160 x 120, 320 x 240 and 640 x 480, at 24 frames per second.
    virtual KroResult ApplyFourByThreeLayers() = 0;
    /// Tells the encoder what is coming. KRO_S_FALSE, and nothing is done, for any other `nType`.
    virtual KroResult SetResolutionInfo(const KroVideoResolutionInfo* pInfo) = 0;

    /// As on the camera track, but capture observers are never called.
    virtual KroResult AddObserver(IKroLocalVideoTrackObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroMediaCaptureObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroLocalVideoTrackObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroMediaCaptureObserver* pObserver) = 0;
};

}  // namespace kro
