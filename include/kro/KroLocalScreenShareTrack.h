// The track that sends a shared screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kro/KroScreenTypes.h"
#include "kro/KroVideoTrack.h"

namespace kro {

class IKroExternalInputter;
class IKroLocalVideoTrackObserver;
class IKroScreenCaptureEngineEventObserver;
class IKroScreenSource;

/// Value of KroTrackOption_SetShareOption; eKroShareConfigOption lists the sub-options and their sizes.
///
/// An unknown sub-option, a wrong size and a value out of range answer KRO_E_INVALIDARG, and a failed switch of
/// capturer KRO_E_FAIL. What the sharing module makes of a sub-option is not reported. One that is set while the track
/// is not live reaches the capturer at the next Start.
struct KroShareTrackOptionData {
    eKroShareConfigOption eOption;
    const void* pData;  ///< Not null; copied during the call.
    uint32_t uSize;
};
static_assert(sizeof(KroShareTrackOptionData) == 24 && offsetof(KroShareTrackOptionData, pData) == 8);

/// Value of KroTrackOption_ConfigSourceInfo.
struct KroShareSourceInfo {
    int32_t iWidth;  ///< Both above 0.
    int32_t iHeight;
    float fFrameRate;  ///< The highest; below 1 keeps the present one.
    uint32_t reserved;
};
static_assert(sizeof(KroShareSourceInfo) == 16);

/// The bits of KroTrackOption_SetNewShareDpcStatus. A step down wins over a step up.
enum KroShareDpcStatus : uint32_t {
    KroShareDpcStatus_CpuBusy = 1 << 0,            ///< Step down.
    KroShareDpcStatus_RoomToGoUp = 1 << 1,         ///< Step up, unless capturing cannot keep up.
    KroShareDpcStatus_DownIfCaptureBusy = 1 << 2,  ///< Step down if capturing cannot keep up.
    KroShareDpcStatus_UpIfCaptureBusy = 1 << 3,    ///< With RoomToGoUp: step up even then.
};

/// The statistics of a screen share. Zero it first: what a track does not know stays as it was passed.
struct KroScreenShareStatistics {
    KroVideoStatistics video;
    KroScreenCaptureStatistics capture;
};
static_assert(sizeof(KroScreenShareStatistics) == 1524);

KRO_DECLARE_IID(IKroLocalSourceBase, "7ADC8FE6-0679-41EC-98EB-2BF560639486");

/// The observers that a local source of pictures takes. No reference is held: remove one before destroying it.
///
/// This interface and the next have no Release. The reference that QueryInterface adds is given back through the track.
class KRO_INTERFACE IKroLocalSourceBase {
public:
    virtual KroResult AddObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroLocalVideoTrackObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroVideoRenderObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroLocalVideoTrackObserver* pObserver) = 0;

protected:
    ~IKroLocalSourceBase() = default;
};

KRO_DECLARE_IID(IKroLocalScreenSource, "95B1B105-C478-4EF5-AA62-19BA4FEE1269");

/// Chooses what a screen-share track sends. After Uninit the calls about sources answer KRO_E_INVALIDPOINTER.
class KRO_INTERFACE IKroLocalScreenSource : public IKroLocalSourceBase {
public:
    using IKroLocalSourceBase::AddObserver;
    using IKroLocalSourceBase::RemoveObserver;

    /// Shares a display or an application, as IKroScreenCaptureEngine::AddScreenSource does, and closes a shared camera
    /// at once. A source of the camera type chooses that camera for the next Start; KRO_S_FALSE when there is no such
    /// camera, and then none is chosen.
    virtual KroResult AddScreenSource(IKroScreenSource* pSource) = 0;
    /// Does nothing for a camera.
    virtual KroResult RemoveScreenSource(IKroScreenSource* pSource) = 0;

    /// These five are answered by the track's capture engine; see IKroScreenCaptureEngine.
    virtual KroResult IsDesktopSharing() = 0;
    virtual KroResult IsApplicationShared(uint32_t uProcessId, bool* pShared) = 0;
    virtual KroResult IsWindowShared(void* pWindow, bool* pShared) = 0;
    virtual KroResult IsDisplayShared(uint64_t uDisplayId, bool* pShared) = 0;
    virtual KroResult GetSharedAppCount(uint32_t* pCount) = 0;

    /// The observer hears the capture engine, and KroScreenCaptureEvent_ContentType from the track itself. Capture
    /// errors go to IKroLocalVideoTrackObserver::OnCaptureStatusUpdate instead, and the events CaptureSize and
    /// ContentDetection to nobody.
    virtual KroResult AddObserver(IKroScreenCaptureEngineEventObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroScreenCaptureEngineEventObserver* pObserver) = 0;

protected:
    ~IKroLocalScreenSource() = default;
};

/// Sends a display, applications, windows, a portion of a display, a camera or the host's own pictures.
///
/// Choose what to share before every Start, with AddScreenSource or the options (else KRO_E_NOTREADY): Stop forgets
/// it, and also the windows and processes to hide. Only a screen that was chosen before a camera took its place is
/// still chosen, with what it hides, when that camera has been stopped. The track's windows and renderers show the
/// captured pictures, except a camera's.
///
/// Call Start, Stop, Uninit and what changes the source on one thread at a time. An observer may set and get options.
/// Stop, Uninit, GetExternalInputter and the last Release wait for the threads that call observers and renderers, so
/// leave those calls to a thread of your own.
class KRO_INTERFACE IKroLocalScreenShareTrack : public IKroVideoTrack, public IKroLocalScreenSource {
public:
    using IKroVideoTrack::GetStatistics;

    /// KRO_E_FAIL until KroTrackOption_KROIdentity has been set.
    virtual KroResult GetStatistics(KroScreenShareStatistics* pStatistics) = 0;
    /// The second half of GetStatistics: sums up the layers that the record holds, and fills `capture`.
    virtual KroResult GetVideoslideMetrics(KroScreenShareStatistics* pStatistics) = 0;
    /// Tells the encoder the source type, the screen coding mode and the number of temporal layers once more.
    virtual KroResult ApplySourceCodecParams() = 0;
    /// Changes over to pictures that the host feeds, and hands out their input with a reference for the caller. It
    /// takes pictures from the next Start on. Every call makes a new input and ends the previous one;
    /// SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER leads back to the screen. KRO_E_FAIL for a null pointer. Pictures are
    /// taken as by the input of IKroLocalVideoExternalTrack, and sent at the size pushed: the capture limits of the
    /// track apply to a capturer only (see IKroScreenCaptureEngine).
    /// Like those, a picture of an odd side is sent one pixel wider or taller, with its last column or row repeated.
    /// Unlike those, a picture of packed RGB with a side below 64 pixels is sent 64 pixels on that side, centred on
    /// black.
    virtual KroResult GetExternalInputter(IKroExternalInputter** ppInputter) = 0;
    /// The capture engine's CaptureEngineMethod63 and CaptureEngineMethod64. After Uninit the first answers
    /// KRO_E_NOTREADY and the second KRO_S_OK.
    virtual KroResult ScreenShareMethod39(uint64_t uValue) = 0;
    virtual KroResult ScreenShareMethod40(uint64_t uValue, uint32_t uArgument) = 0;
};

}  // namespace kro
