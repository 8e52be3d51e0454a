#pragma once

#include "kro/KroCaptureObservers.h"
#include "kro/KroMediaDevice.h"
#include "kro/KroVideoFormat.h"
#include "kro/KroVideoTrack.h"

namespace kro {

KRO_DECLARE_IID(IKroVideoPreviewTrack, "94318BD1-D0A2-4FE0-BAFB-73273F891C11");

/// Shows a camera in windows and renderers without sending it; it joins no session and takes no effects. It opens the
/// camera for itself, also when camera tracks use the same one. It begins with the first front camera, or else the
/// first camera.
///
/// Its capture observers and renderers may stop it, and a renderer may remove itself, also while another thread stops
/// the track.
///
/// The next four methods answer KRO_E_INVALIDPOINTER for null, and the setters KRO_E_FAIL while the track is live.
class KRO_INTERFACE IKroVideoPreviewTrack : public IKroVideoTrack {
public:
    /// Another camera brings its default format: the smallest that reaches KroTrackOption_VideoQuality, at first
    /// 640 x 360. KRO_E_INVALIDPOINTER, with nothing changed, for a camera that is gone.
    virtual KroResult SetCaptureDevice(IKroMediaDevice* pDevice) = 0;
    /// With one reference for the caller; null after Uninit.
    virtual KroResult GetCaptureDevice(IKroMediaDevice** ppDevice) = 0;
    /// The format of the next Start. KRO_E_FAIL unless one of the camera's capabilities holds it.
    virtual KroResult SetCaptureFormat(const KroVideoRawFormat* pFormat) = 0;
    virtual KroResult GetCaptureFormat(KroVideoRawFormat* pFormat) = 0;

    /// After Uninit only render observers are taken; the others give KRO_E_NOTFOUND.
    virtual KroResult AddObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroRenderThreadObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroMediaCaptureObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroRenderThreadObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroMediaCaptureObserver* pObserver) = 0;
};

}  // namespace kro
