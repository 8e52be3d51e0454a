// The sharing module's capturer and the sink that it reports to.
#pragma once

#include "kro/KroScreenTypes.h"
#include "platform/share/ShareFrame.h"

namespace kro {

class IShareSource;

enum ShareCaptureState : uint32_t {
    ShareCaptureState_Capturing = 1,
    ShareCaptureState_Stopped = 2,  ///< Also that of a new capturer.
    ShareCaptureState_Paused = 3,
    ShareCaptureState_Interrupted = 4,
};

/// The ids of IShareCaptureEngine::SetOption. The value is one byte unless said otherwise.
enum ShareCaptureOption : uint32_t {
    ShareCaptureOption_CheckDup = 1,
    ShareCaptureOption_WindowBaseContent = 2,
    ShareCaptureOption_Refresh = 3,  ///< Captures a frame now.
    ShareCaptureOption_ExcludeMenuBar = 4,
    ShareCaptureOption_DisableSystemAnimation = 5,
    ShareCaptureOption_CatchMagAPIException = 6,
    ShareCaptureOption_MaxExcludeWindowCount = 7,  ///< uint32_t
    ShareCaptureOption_ContentType = 8,            ///< eKroContentType
};

/// Called on the module's threads. Frames and the events that the client delivers at once never come from inside a
/// capturer call, and nothing comes after Stop has returned.
class IShareCaptureEngineSink {
public:
    /// The unscaled size of what is shared; comes before the first frame.
    virtual void OnCaptureDisplaySizeChanged(const ShareSize* pSize) = 0;
    virtual void OnCapturedWindowChanged(const uint64_t* pWindows, uint32_t uCount) = 0;
    virtual void OnCaptureStatusChanged(ShareCaptureState eState) = 0;
    /// pUpdate is the part of the frame to send, counted from the top of the picture.
    virtual void OnCaptureData(IShareFrame* pFrame, const ShareRect* pUpdate) = 0;
    virtual void OnError(uint32_t uErrorCode) = 0;
    virtual void OnCapturePositionChanged(uint32_t x, uint32_t y, uint32_t uWidth, uint32_t uHeight) = 0;
    /// pDetail is null or static: the client passes it to another thread uncopied.
    virtual void OnCaptureEvent(uint32_t uEventType, uint32_t uEventData, void* pDetail) = 0;
    virtual void SinkReserved7() = 0;
    virtual void SinkReserved8() = 0;

protected:
    ~IShareCaptureEngineSink() = default;
};

/// Captures for one share type. Only Stop may wait for the capture thread. The lists are sets: adding twice is the
/// same as adding once.
class IShareCaptureEngine {
public:
    virtual ShareResult AddSource(IShareSource* pSource) = 0;
    /// Null is harmless.
    virtual ShareResult RemoveSource(IShareSource* pSource) = 0;
    virtual ShareResult Start() = 0;
    virtual ShareResult Stop() = 0;
    virtual ShareResult Pause() = 0;
    virtual ShareResult Resume() = 0;
    virtual void SetSink(IShareCaptureEngineSink* pSink) = 0;
    virtual void SetCaptureFps(uint32_t uFps) = 0;
    virtual void SetCaptureMaxFrameSize(uint32_t uWidth, uint32_t uHeight) = 0;

    virtual ShareResult AddSharedWindow(void* pWindow) = 0;
    virtual ShareResult RemoveSharedWindow(void* pWindow) = 0;
    virtual ShareResult AddUnSharedWindow(void* pWindow) = 0;
    virtual ShareResult RemoveUnSharedWindow(void* pWindow) = 0;
    virtual ShareResult AddHandleEntryA(uint64_t uHandle) = 0;
    virtual ShareResult RemoveHandleEntryA(uint64_t uHandle) = 0;
    virtual ShareResult AddNameEntryA(const char* pszName) = 0;
    virtual ShareResult RemoveNameEntryA(const char* pszName) = 0;
    virtual ShareResult AddIdEntry(uint32_t uId) = 0;
    virtual ShareResult RemoveIdEntry(uint32_t uId) = 0;
    virtual ShareResult AddHandleEntryB(uint64_t uHandle) = 0;
    virtual ShareResult RemoveHandleEntryB(uint64_t uHandle) = 0;
    virtual ShareResult AddNameEntryB(const char* pszName) = 0;
    virtual ShareResult RemoveNameEntryB(const char* pszName) = 0;
    virtual ShareResult AddSharedProcess(uint32_t uProcessId) = 0;
    virtual ShareResult RemoveSharedProcess(uint32_t uProcessId) = 0;
    virtual ShareResult AddUnSharedProcess(uint32_t uProcessId) = 0;
    virtual ShareResult RemoveUnSharedProcess(uint32_t uProcessId) = 0;

    virtual ShareResult SelectSharedDisplayWayLand(const char* pszConnector) = 0;
    virtual ShareResult SelectSharedDisplay(uint64_t uDisplayId) = 0;
    virtual ShareResult SetShareableContentFilter(uint64_t uFilter) = 0;
    virtual ShareResult SetCaptureMode(uint32_t uMode) = 0;
    virtual ShareResult SetAppShareBackgroundColor(uint32_t uColor) = 0;
    virtual eKroShareType GetShareType() = 0;
    virtual ShareCaptureState GetCaptureStatus() = 0;
    /// Writes every byte of the record.
    virtual ShareResult GetCaptureStatistics(KroScreenCaptureStatistics* pStatistics) = 0;
    virtual bool IsApplicationShared(uint32_t uProcessId) = 0;
    virtual bool IsWindowShared(uint64_t uWindow) = 0;
    virtual bool IsDisplayShared(uint64_t uDisplayId) = 0;
    virtual ShareResult GetSharedAppCount(uint32_t* pCount) = 0;
    virtual ShareResult CaptureEngineMethod67(uint64_t uValue) = 0;
    virtual ShareResult SetCaptureThreadCount(uint32_t uCount) = 0;
    virtual ShareResult SetOption(ShareCaptureOption eOption, const void* pValue, uint32_t uSize) = 0;
    virtual ShareResult SetShareOption(uint32_t uOption, const void* pValue, uint32_t uSize) = 0;
    virtual ShareResult CaptureEngineMethod63(uint64_t uValue) = 0;
    virtual ShareResult CaptureEngineMethod64(uint64_t uValue, uint32_t uArgument) = 0;
    /// The rectangle is counted from the top left corner of the selected display.
    virtual ShareResult SelectSharedPortion(const ShareRect* pRect) = 0;
    virtual void InitConfig(uint32_t uCallId, uint32_t uSessionType, uint32_t uDirection) = 0;

protected:
    ~IShareCaptureEngine() = default;
};

}  // namespace kro
