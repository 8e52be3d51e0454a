#pragma once

#include <cstdint>

#include "kro/KroMediaTrack.h"
#include "kro/KroVideoStatistics.h"

namespace tolan {
class IDaxVideoDeliverer;
}

namespace kro {

class IKroExternalRenderer;
class IKroVideoEffect;
class IKroVideoTrack;

/// The window in which a host's renderer shows its pictures.
struct KroRenderWindowInfo {
    uint32_t width = 0;  ///< In pixels.
    uint32_t height = 0;
    float scale = 1.0f;  ///< The display's scale factor.
};
static_assert(sizeof(KroRenderWindowInfo) == 12);

/// Attaches windows and the host's own renderers to a video track, in any state of the track. A null argument, adding
/// what is there and naming what is not all answer KRO_E_INVALIDARG.
class KRO_INTERFACE IKroVideoRenderProtocol {
public:
    /// The library draws the track into the window.
    virtual KroResult AddRenderWindow(void* pWindow) = 0;
    /// The window is let go even when the call fails.
    virtual KroResult RemoveRenderWindow(void* pWindow) = 0;
    /// Skips pictures that come less than `uInterval` ms after the last one. Remote tracks and the screen share only.
    virtual KroResult SetWindowRenderMinInterval(void* pWindow, uint32_t uInterval) = 0;

    /// The renderer gets what its kind names, on the video engine's threads. No reference is held: remove it before
    /// destroying it. One of the RTP kinds needs the track to be in a session already; else it gets pictures.
    /// `pParameter` is unused.
    virtual KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer, void* pParameter) = 0;
    /// Waits for a running call into the renderer, unless it is made from that call.
    virtual KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer) = 0;
    /// As SetWindowRenderMinInterval.
    virtual KroResult SetExternalRenderMinInterval(IKroExternalRenderer* pRenderer, uint32_t uInterval) = 0;
    /// Tells the track how large the renderer shows the pictures. They are not scaled for it.
    virtual KroResult SetRenderWindowInfo(IKroExternalRenderer* pRenderer, const KroRenderWindowInfo* pInfo) = 0;

    virtual ~IKroVideoRenderProtocol() = default;
};

/// Serves window-less rendering (KroTrackOption_VideoWindowLessRender).
class KRO_INTERFACE IKroVideoRenderObserver {
public:
    /// A new picture is ready: draw it by sending the track KroTrackEvent_RenderWithDC, from inside this call or later.
    /// Called on a thread of the video engine; the result is ignored.
    virtual KroResult OnRequestDC(IKroVideoTrack* pTrack, uint32_t uLabel) = 0;
    virtual ~IKroVideoRenderObserver() = default;
};

/// Hears what a video effect finds out about itself.
class KRO_INTERFACE IKroVideoEffectObserver {
public:
    /// `pData` is the effect's parameter record of that type, valid during the call. The result is ignored.
    virtual KroResult OnEffectParamChange(uint32_t uParamType, void* pData, uint32_t uSize) = 0;
    virtual ~IKroVideoEffectObserver() = default;
};

/// A second face of a renderer that has a video-engine object of its own, to which pictures then go directly. Tracks
/// find it by dynamic_cast from IKroExternalRenderer.
class KRO_INTERFACE IKroGetVideoDeliverer {
public:
    /// With one reference for the caller; null makes the track treat the renderer like any other.
    virtual tolan::IDaxVideoDeliverer* GetVideoDeliverer() = 0;
    virtual ~IKroGetVideoDeliverer() = default;
};

/// What all video tracks have.
class KRO_INTERFACE IKroVideoTrack : public IKroMediaTrack,
                                     public IKroVideoRenderProtocol,
                                     public IKroVideoEffectObserver {
public:
    /// Fills the fields of the track's kind. Remote tracks hand `bFlag` to their decoder; sending tracks ignore it, and
    /// fail until they have a statistics entity.
    virtual KroResult GetStatistics(KroVideoStatistics* pStatistics, bool bFlag) = 0;
    /// Applies an effect from KroCreateVideoEffect to a camera or host-fed track, or takes it off.
    virtual KroResult AddEffect(IKroVideoEffect* pEffect) = 0;
    virtual KroResult RemoveEffect(IKroVideoEffect* pEffect) = 0;
    /// Fills only the fields that concern a camera's processing.
    virtual KroResult GetProcessingStatistics(KroVideoStatistics* pStatistics) = 0;
    /// Gives a sending track the statistics entity of its call, as setting KroTrackOption_KROIdentity does.
    /// KRO_S_FALSE when it has that one already.
    virtual KroResult CreateZindleEntity() = 0;
};

}  // namespace kro
