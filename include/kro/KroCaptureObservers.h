#pragma once

#include <cstdint>

#include "kro/KroCameraTypes.h"
#include "kro/KroUnknown.h"

namespace kro {

class IKroVideoSamplePackage;

/// Hears from the camera of a camera track or a preview track; `pTrack` is that track. Override what you need.
///
/// Calls come on a thread of the video engine, or on the thread that is inside the track's Start. Results are ignored.
/// The preview track reports only the start, the size, the frame rate, the loss, the refusal and the resumption.
class KRO_INTERFACE IKroMediaCaptureObserver {
public:
    /// `uResult` is 0 when the camera runs. Otherwise a camera track gives the KroResult, and a preview track 1.
    virtual KroResult OnCaptureStarted(IKroMediaEventNotifier* /*pTrack*/, uint32_t /*uResult*/) { return KRO_S_OK; }
    /// The size in which the camera captures, in pixels.
    virtual KroResult OnCaptureResolutionChanged(IKroMediaEventNotifier* /*pTrack*/, uint32_t /*uWidth*/,
                                                 uint32_t /*uHeight*/) {
        return KRO_S_OK;
    }
    /// The pictures that it captures per second.
    virtual KroResult OnCaptureFPSChanged(IKroMediaEventNotifier* /*pTrack*/, uint32_t /*uFPS*/) { return KRO_S_OK; }
    /// The KroVideoRawType in which it captures.
    virtual KroResult OnCaptureVideoTypeChanged(IKroMediaEventNotifier* /*pTrack*/, int32_t /*eVideoType*/) {
        return KRO_S_OK;
    }
    /// It has failed or was unplugged. The track stays live, without pictures, until it is stopped.
    virtual KroResult OnCameraRuntimeDie(IKroMediaEventNotifier* /*pTrack*/) { return KRO_S_OK; }
    /// Another program has taken it away.
    virtual KroResult OnCameraErrorEvicted(IKroMediaEventNotifier* /*pTrack*/) { return KRO_S_OK; }
    /// The longest that it has taken to start, in milliseconds.
    virtual KroResult OnCaptureStartTime(uint32_t /*uStartTime*/) { return KRO_S_OK; }
    /// The user has not allowed its use.
    virtual KroResult OnCameraNoAuth(IKroMediaEventNotifier* /*pTrack*/) { return KRO_S_OK; }
    /// One of its settings has changed; the record is valid during the call.
    virtual KroResult OnCameraProperty(const KroCameraProperty* /*pProperty*/) { return KRO_S_OK; }
    /// The photo that was asked for; add a reference to keep it.
    virtual KroResult OnCapturePhotoOutput(IKroVideoSamplePackage* /*pPhoto*/) { return KRO_S_OK; }
    /// It delivers again after an interruption.
    virtual KroResult OnCameraResume(IKroMediaEventNotifier* /*pTrack*/) { return KRO_S_OK; }

    virtual ~IKroMediaCaptureObserver() = default;
};

/// Hears from the thread that draws a camera's pictures.
class KRO_INTERFACE IKroRenderThreadObserver {
public:
    /// The graphics context of a camera track has failed. The result is ignored.
    virtual KroResult OnGLRenderError(IKroMediaEventNotifier* pTrack) = 0;
    virtual ~IKroRenderThreadObserver() = default;
};

}  // namespace kro
