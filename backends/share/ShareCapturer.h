// A capturer of the virtual desktop.
#pragma once

#include <deque>
#include <memory>

#include "backends/share/ShareJournal.h"
#include "backends/share/ShareScene.h"
#include "backends/util/YqSinks.h"
#include "platform/share/ShareCaptureEngine.h"
#include "platform/util/YqMutex.h"
#include "platform/util/YqTimer.h"

namespace kro::share_module {

/// Called from any thread; m_mutex guards the state, the selection, the limits and the statistics. The sink is called
/// with no lock held: status changes on the caller's thread, all else on the module's capture thread.
class ShareCapturer final : public IShareCaptureEngine,
                            public std::enable_shared_from_this<ShareCapturer>,
                            private CYqTimerWrapperIDSink {
public:
    explicit ShareCapturer(eKroShareType eType);

    // Running (ShareCapturer.cpp).
    ShareResult Start() override;
    ShareResult Stop() override;
    ShareResult Pause() override;
    ShareResult Resume() override;
    void SetSink(IShareCaptureEngineSink* pSink) override;
    void SetCaptureFps(uint32_t uFps) override;
    void SetCaptureMaxFrameSize(uint32_t uWidth, uint32_t uHeight) override;
    eKroShareType GetShareType() override;
    ShareCaptureState GetCaptureStatus() override;
    ShareResult GetCaptureStatistics(KroScreenCaptureStatistics* pStatistics) override;
    ShareResult SetOption(ShareCaptureOption eOption, const void* pValue, uint32_t uSize) override;
    IShareCaptureEngineSink* Sink();

    // What is shared (ShareCapturerSelection.cpp).
    ShareResult AddSource(IShareSource* pSource) override;
    ShareResult RemoveSource(IShareSource* pSource) override;
    ShareResult AddSharedWindow(void* pWindow) override;
    ShareResult RemoveSharedWindow(void* pWindow) override;
    ShareResult AddUnSharedWindow(void* pWindow) override;
    ShareResult RemoveUnSharedWindow(void* pWindow) override;
    ShareResult AddSharedProcess(uint32_t uProcessId) override;
    ShareResult RemoveSharedProcess(uint32_t uProcessId) override;
    ShareResult AddUnSharedProcess(uint32_t uProcessId) override;
    ShareResult RemoveUnSharedProcess(uint32_t uProcessId) override;
    ShareResult SelectSharedDisplayWayLand(const char* pszConnector) override;
    ShareResult SelectSharedDisplay(uint64_t uDisplayId) override;
    ShareResult SetShareableContentFilter(uint64_t uFilter) override;
    ShareResult SelectSharedPortion(const ShareRect* pRect) override;
    ShareResult SetAppShareBackgroundColor(uint32_t uColor) override;
    bool IsApplicationShared(uint32_t uProcessId) override;
    bool IsWindowShared(uint64_t uWindow) override;
    bool IsDisplayShared(uint64_t uDisplayId) override;
    ShareResult GetSharedAppCount(uint32_t* pCount) override;
    /// Shares nothing any more, and tells the enumerators.
    void ClearSelection();

    // Without meaning on a virtual desktop; they only reach the journal.
    ShareResult AddHandleEntryA(uint64_t uHandle) override { return Note("AddHandleEntryA", uHandle); }
    ShareResult RemoveHandleEntryA(uint64_t uHandle) override { return Note("RemoveHandleEntryA", uHandle); }
    ShareResult AddNameEntryA(const char* pszName) override { return Note("AddNameEntryA", pszName); }
    ShareResult RemoveNameEntryA(const char* pszName) override { return Note("RemoveNameEntryA", pszName); }
    ShareResult AddIdEntry(uint32_t uId) override { return Note("AddIdEntry", uId); }
    ShareResult RemoveIdEntry(uint32_t uId) override { return Note("RemoveIdEntry", uId); }
    ShareResult AddHandleEntryB(uint64_t uHandle) override { return Note("AddHandleEntryB", uHandle); }
    ShareResult RemoveHandleEntryB(uint64_t uHandle) override { return Note("RemoveHandleEntryB", uHandle); }
    ShareResult AddNameEntryB(const char* pszName) override { return Note("AddNameEntryB", pszName); }
    ShareResult RemoveNameEntryB(const char* pszName) override { return Note("RemoveNameEntryB", pszName); }
    ShareResult SetCaptureMode(uint32_t uMode) override { return Note("SetCaptureMode", uMode); }
    ShareResult SetCaptureThreadCount(uint32_t uCount) override { return Note("SetCaptureThreadCount", uCount); }
    ShareResult CaptureEngineMethod63(uint64_t uValue) override { return Note("CaptureEngineMethod63", uValue); }
    ShareResult CaptureEngineMethod67(uint64_t uValue) override { return Note("CaptureEngineMethod67", uValue); }
    ShareResult CaptureEngineMethod64(uint64_t uValue, uint32_t uArgument) override {
        return Note("CaptureEngineMethod64", uValue, uArgument);
    }
    ShareResult SetShareOption(uint32_t uOption, const void* pValue, uint32_t uSize) override {
        return Note("SetShareOption", uOption, LeadingValue(pValue, uSize), uSize);
    }
    void InitConfig(uint32_t uCallId, uint32_t uSessionType, uint32_t uDirection) override {
        Note("InitConfig", uCallId, uSessionType, uDirection);
    }

private:
    template <class... Arguments>
    static ShareResult Note(const char* pszMethod, const Arguments&... arguments) {
        return Journal((std::string("IShareCaptureEngine::") + pszMethod).c_str(), arguments...);
    }

    /// Applies the change unless the probe has forced an answer, and tells the enumerators what came and went.
    template <class Change>
    ShareResult ChangeSelection(ShareResult forced, Change change);
    ShareResult ChangeState(ShareCaptureState eFrom, ShareCaptureState eTo);
    void ReportState(ShareCaptureState eState);

    // These two are called under the lock.
    void ScheduleFrames();
    void RequestFrame();

    void OnTimer() override;
    /// Nothing when no frame is due.
    std::optional<ShareScene> BeginFrame();
    void ReportScene(const ShareScene& scene);
    void DeliverFrame(const ShareScene& scene);
    /// Answers the frame's number.
    uint32_t CountFrame(ShareSize size);

    CYqSinkSlot<IShareCaptureEngineSink*> m_sink;
    CYqMutexThread m_mutex;
    ShareCaptureState m_eState = ShareCaptureState_Stopped;
    ShareSelection m_selection;
    uint32_t m_uFps = 5;
    ShareSize m_maxFrameSize{UINT32_MAX, UINT32_MAX};
    bool m_bFrameRequested = false;
    int64_t m_iLastTick = 0;
    KroScreenCaptureStatistics m_statistics{};
    std::deque<int64_t> m_recentFrames;

    // What the sink was last told; the capture thread's own.
    ShareRect m_reportedRegion{};
    std::vector<uint64_t> m_reportedWindows;

    CYqTimerWrapperID m_frameTimer;
    CYqTimerWrapperID m_requestTimer;  ///< Fires once. Unlike an event, Stop can cancel it and wait for it.
};

/// A filter of the virtual picker is the id of a display, a process or a window.
eKroShareType ShareTypeOfFilter(uint64_t uFilter);

}  // namespace kro::share_module
