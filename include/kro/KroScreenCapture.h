// The screen capture engine: what a screen-share track captures with, and what a host can also use by itself.
#pragma once

#include "kro/KroExternalMedia.h"
#include "kro/KroScreenTypes.h"

namespace tolan {
class IDaxVideoDeliverer;
class IDaxVideoSample;
}  // namespace tolan

namespace kro {

class IKroScreenSource;

KRO_DECLARE_IID(IKroScreenCaptureEngineEventObserver, "4924FE6B-2195-47EA-B876-573F2E044212");

/// Hears from a screen capture engine or a screen-share track, which passes itself as `pNotifier`. Results are ignored.
///
/// An engine that captures through the sharing module calls on the thread "kro_share_capturer_cb", in order; only the
/// capture events FrameNotice and ImmediateNotice come on the module's own thread, where the observer must not make a
/// call that would wait for a Stop in progress. An engine fed by the host calls on the caller's thread.
class KRO_INTERFACE IKroScreenCaptureEngineEventObserver {
public:
    virtual KroResult OnCaptureStatus(IKroMediaEventNotifier* pNotifier, eKroExternalCapturerStatus eStatus) = 0;
    /// The handles of the windows in the picture, valid during the call; null when there are none.
    virtual KroResult OnCaptureSourceNotify(IKroMediaEventNotifier* pNotifier, const uint64_t* pWindows,
                                            uint32_t uCount) = 0;
    /// `pSize` points to the width and the height of what is shared, before scaling.
    virtual KroResult OnCaptureSizeChanged(IKroMediaEventNotifier* pNotifier, const uint32_t* pSize) = 0;
    /// A code from KRO_E_SCREEN_CAPTURE_FIRST to KRO_E_SCREEN_CAPTURE_LAST, or KRO_E_FAIL.
    virtual KroResult OnCaptureError(IKroMediaEventNotifier* pNotifier, KroResult error) = 0;
    /// Where on the desktop the shared region lies.
    virtual KroResult OnCaptureRegionChanged(IKroMediaEventNotifier* pNotifier, uint32_t x, uint32_t y, uint32_t uWidth,
                                             uint32_t uHeight) = 0;
    /// `uEventType` is an eKroScreenCaptureEvent or another event of the sharing module.
    virtual KroResult OnCaptureEvent(IKroMediaEventNotifier* pNotifier, uint32_t uEventType, uint32_t uEventData,
                                     void* pDetail) = 0;
    virtual ~IKroScreenCaptureEngineEventObserver() = default;
};

/// Takes every picture that an engine captures. Not reference counted: it must outlive the engine.
class KRO_INTERFACE IKroAsScreenCaptureEngineDeliverer {
public:
    /// Called on the capturing thread. Add a reference to keep the sample; do not change it.
    virtual KroResult DeliverImage(tolan::IDaxVideoSample* pSample) = 0;

protected:
    ~IKroAsScreenCaptureEngineDeliverer() = default;
};

KRO_DECLARE_IID(IKroScreenCaptureEngine, "E5AACB2B-7585-4366-9C7E-4BBE407B6F19");

/// Captures a display, applications or windows. It may be called from any thread.
///
/// Choosing something to share creates a capturer of the fitting share type in the sharing module, and Stop destroys
/// it: so choose before every Start (else KRO_E_NOTREADY), and hide windows or processes after choosing. Calls that
/// need a capturer answer KRO_E_FAIL without one. Settings are kept and reach every later capturer. A null pointer
/// for a result is answered with KRO_E_INVALIDARG.
///
/// The engine behind a track's external inputter has no capturer. It keeps the limits, the statistics, the observers
/// and the deliverers, and answers KRO_S_FALSE to the rest. The two limits are only stored and reported, as a guide
/// for the host: its pictures are neither scaled nor paced, but sent at the size and the rate at which they are
/// pushed (a small one grows as IKroLocalScreenShareTrack::GetExternalInputter says), up to the library's own limit
/// (KroVideoSizeFits; a larger picture is refused with KRO_E_FAIL).
class KRO_INTERFACE IKroScreenCaptureEngine : public IKroExternalCaptureEngine {
public:
    /// Shares a source of an IKroScreenSourceEnumerator. It replaces a window share; a share of the other source type
    /// makes it answer KRO_E_INVALIDARG. KRO_E_SCREEN_SOURCE_NOT_FOUND when the source is gone.
    virtual KroResult AddScreenSource(IKroScreenSource* pSource) = 0;
    virtual KroResult RemoveScreenSource(IKroScreenSource* pSource) = 0;
    virtual KroResult SetCaptureMode(eKroScreenCaptureMode eMode) = 0;

    /// Shares a window, by its native handle.
    virtual KroResult AddSharedWindow(void* pWindow) = 0;
    virtual KroResult RemoveSharedWindow(void* pWindow) = 0;
    /// Keeps a window out of the picture and out of the content-sharing picker.
    virtual KroResult AddUnSharedWindow(void* pWindow) = 0;
    virtual KroResult RemoveUnSharedWindow(void* pWindow) = 0;

    /// Five further lists of the capturer, whose meaning is the sharing module's. The values are passed on unchanged.
    virtual KroResult AddHandleEntryA(uint64_t uHandle) = 0;
    virtual KroResult RemoveHandleEntryA(uint64_t uHandle) = 0;
    virtual KroResult AddNameEntryA(const char* pszName) = 0;
    virtual KroResult RemoveNameEntryA(const char* pszName) = 0;
    virtual KroResult AddIdEntry(uint32_t uId) = 0;
    virtual KroResult RemoveIdEntry(uint32_t uId) = 0;
    virtual KroResult AddHandleEntryB(uint64_t uHandle) = 0;
    virtual KroResult RemoveHandleEntryB(uint64_t uHandle) = 0;
    virtual KroResult AddNameEntryB(const char* pszName) = 0;
    virtual KroResult RemoveNameEntryB(const char* pszName) = 0;

    /// Shares all windows of a process.
    virtual KroResult AddSharedProcess(uint32_t uProcessId) = 0;
    virtual KroResult RemoveSharedProcess(uint32_t uProcessId) = 0;
    /// Keeps the windows of a process out of the picture and out of the content-sharing picker.
    virtual KroResult AddUnSharedProcess(uint32_t uProcessId) = 0;
    virtual KroResult RemoveUnSharedProcess(uint32_t uProcessId) = 0;

    /// Shares a display, by the name of its connector or by its source id.
    virtual KroResult SelectSharedDisplayWayLand(const char* pszConnector) = 0;
    virtual KroResult SelectSharedDisplay(uint64_t uDisplayId) = 0;
    /// Shares what the content-sharing picker has chosen.
    virtual KroResult SetShareableContentFilter(uint64_t uFilter) = 0;
    /// Shares a rectangle of a display.
    virtual KroResult SelectSharedPortion(const KroScreenRect* pRect) = 0;

    /// Never succeeds; ask GetShareType.
    virtual KroResult IsDesktopSharing() = 0;
    /// What has been chosen with the calls above.
    virtual KroResult IsApplicationShared(uint32_t uProcessId, bool* pShared) = 0;
    virtual KroResult IsWindowShared(void* pWindow, bool* pShared) = 0;
    virtual KroResult IsDisplayShared(uint64_t uDisplayId, bool* pShared) = 0;
    virtual KroResult GetSharedAppCount(uint32_t* pCount) = 0;

    /// These three may be called from a deliverer: they give up with KRO_E_FAIL while the capturer is being stopped
    /// (the two limits are kept all the same). A limit of 0 is refused. The defaults are 5 fps and 2880 x 1800.
    virtual KroResult GetCaptureStatistics(KroScreenCaptureStatistics* pStatistics) = 0;
    virtual KroResult SetCaptureFps(int32_t iFps) = 0;
    virtual KroResult SetCaptureMaxFrameSize(int32_t iWidth, int32_t iHeight) = 0;
    /// The colour between shared windows, 0xRRGGBB.
    virtual KroResult SetAppShareBackgroundColor(uint32_t uColor) = 0;
    /// The limits last set.
    virtual uint32_t GetCaptureFps() = 0;
    virtual KroResult GetCaptureMaxFrameSize(uint32_t* pWidth, uint32_t* pHeight) = 0;
    /// Does nothing.
    virtual KroResult CaptureEngineMethod47() = 0;

    /// Settings of the sharing module. A thread count of 0 is refused. Of the switches, only the catching of
    /// magnifier exceptions is on by default; the content type starts as text.
    virtual KroResult SetCaptureThreadCount(uint32_t uCount) = 0;
    virtual KroResult EnableCheckDup(bool bEnable) = 0;
    virtual KroResult EnableWindowBaseContent(bool bEnable) = 0;
    virtual KroResult EnableExcludeMenuBar(bool bEnable) = 0;
    virtual KroResult DisableSystemAnimation(bool bDisable) = 0;
    virtual KroResult EnableCatchMagAPIException(bool bEnable) = 0;
    virtual KroResult SetMagCapturerMaxExcludeWindowCount(uint32_t uCount) = 0;
    virtual KroResult SetShareContentType(eKroContentType eType) = 0;
    /// The picker reports to one engine in the process: the newest, or the last that asked. Destroying any engine
    /// ends its reports.
    virtual KroResult ListenOnMacContentSharingPicker(bool bListen) = 0;

    /// The engine holds no reference: remove an observer before destroying it.
    virtual KroResult AddObserver(IKroScreenCaptureEngineEventObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroScreenCaptureEngineEventObserver* pObserver) = 0;

    /// Adds a further receiver of the pictures and keeps a reference to it.
    virtual KroResult AppendVideoDeliverer(tolan::IDaxVideoDeliverer* pDeliverer) = 0;
    /// Waits up to 1.2 s for a delivery in progress on another thread.
    virtual KroResult RemoveVideoDeliverer(tolan::IDaxVideoDeliverer* pDeliverer) = 0;
    /// Gives an appended deliverer at most one picture per interval; 0 gives it all.
    virtual KroResult ConfigVideoDeliverInterval(tolan::IDaxVideoDeliverer* pDeliverer, uint32_t uIntervalMs) = 0;

    /// Captures a picture now. KRO_E_NOTREADY without a capturer.
    virtual KroResult RefreshCapture() = 0;
    /// Passed to the capturer unchanged, like CaptureEngineMethod67. The second answers the module's own code.
    virtual KroResult CaptureEngineMethod63(uint64_t uValue) = 0;
    virtual KroResult CaptureEngineMethod64(uint64_t uValue, uint32_t uArgument) = 0;
    /// KRO_E_INVALIDARG for an unknown option or a wrong size. Without a capturer the answer is KRO_E_NOTREADY, and
    /// the option reaches the next one (of the first 1000 set, and unless it is kKroShareConfigTransient).
    virtual KroResult SetShareOption(eKroShareConfigOption eOption, const void* pValue, uint32_t uSize) = 0;
    /// KRO_S_FALSE, with nothing written, without a capturer. Never waits.
    virtual KroResult GetShareType(eKroShareType* pType) = 0;
    virtual KroResult CaptureEngineMethod67(uint64_t uValue) = 0;
    /// Binds the engine to a call's configuration.
    virtual KroResult InitKroConfig(uint32_t uCallId, uint32_t uSessionType, uint32_t uDirection) = 0;
};

/// Creates an engine that captures through the sharing module, with one reference; null without memory. Without a
/// deliverer it delivers no pictures. Release it before the last KroUninit.
KRO_API IKroScreenCaptureEngine* KroCreateScreenCaptureEngine(IKroAsScreenCaptureEngineDeliverer* pDeliverer);

}  // namespace kro
