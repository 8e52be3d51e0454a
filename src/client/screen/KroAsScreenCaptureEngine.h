#pragma once

#include <optional>
#include <set>
#include <vector>

#include "platform/util/YqGuarded.h"
#include "platform/util/YqThread.h"
#include "screen/KroAsModule.h"
#include "screen/KroAsScreenCaptureEngineBase.h"
#include "screen/KroShareOptions.h"
#include "screen/KroShareSourceFinder.h"

namespace kro {

/// The screen capture engine that drives a capturer of the sharing module. It creates the capturer when something is
/// chosen for sharing, destroys it at Stop, and keeps the settings for the next one.
///
/// The host calls it on any thread. m_engineMutex guards the capturer, every call into it, and the members listed
/// below it; the module lock is taken inside it. Stop holds it while it waits for the module's thread, so the sink
/// methods never take it and what they read is atomic.
class CKroAsScreenCaptureEngine final
    : public CKroObject<Offers<IKroScreenCaptureEngine, IKroExternalCaptureEngine, IKroMediaEventNotifier>,
                        CKroAsScreenCaptureEngineBase, IShareCaptureEngineSink> {
public:
    explicit CKroAsScreenCaptureEngine(IKroAsScreenCaptureEngineDeliverer* pDeliverer);
    ~CKroAsScreenCaptureEngine() override;

    // The capturer's life (KroAsScreenCaptureEngine.cpp).
    KroResult SetExternalInputter(KroMediaType eMediaType, IKroExternalInputter* pInputter) override;
    KroResult Start() override;
    KroResult Stop() override;
    KroResult Pause() override;
    KroResult Resume() override;
    KroResult GetCapturerStatus(eKroExternalCapturerStatus* pStatus) override;
    KroResult ListenOnMacContentSharingPicker(bool bListen) override;
    KroResult RefreshCapture() override;
    KroResult GetShareType(eKroShareType* pType) override;
    KroResult InitKroConfig(uint32_t uCallId, uint32_t uSessionType, uint32_t uDirection) override;

    // Settings and statistics (KroAsScreenCaptureEngineSettings.cpp).
    KroResult SetCaptureMode(eKroScreenCaptureMode eMode) override;
    KroResult GetCaptureStatistics(KroScreenCaptureStatistics* pStatistics) override;
    KroResult SetCaptureFps(int32_t iFps) override;
    KroResult SetCaptureMaxFrameSize(int32_t iWidth, int32_t iHeight) override;
    KroResult SetAppShareBackgroundColor(uint32_t uColor) override;
    KroResult SetCaptureThreadCount(uint32_t uCount) override;
    KroResult EnableCheckDup(bool bEnable) override;
    KroResult EnableWindowBaseContent(bool bEnable) override;
    KroResult EnableExcludeMenuBar(bool bEnable) override;
    KroResult DisableSystemAnimation(bool bDisable) override;
    KroResult EnableCatchMagAPIException(bool bEnable) override;
    KroResult SetMagCapturerMaxExcludeWindowCount(uint32_t uCount) override;
    KroResult SetShareContentType(eKroContentType eType) override;
    KroResult SetShareOption(eKroShareConfigOption eOption, const void* pValue, uint32_t uSize) override;

    // What is shared (KroAsScreenCaptureEngineSelection.cpp).
    KroResult AddScreenSource(IKroScreenSource* pSource) override;
    KroResult RemoveScreenSource(IKroScreenSource* pSource) override;
    KroResult AddSharedWindow(void* pWindow) override;
    KroResult RemoveSharedWindow(void* pWindow) override;
    KroResult AddUnSharedWindow(void* pWindow) override;
    KroResult RemoveUnSharedWindow(void* pWindow) override;
    KroResult AddHandleEntryA(uint64_t uHandle) override;
    KroResult RemoveHandleEntryA(uint64_t uHandle) override;
    KroResult AddNameEntryA(const char* pszName) override;
    KroResult RemoveNameEntryA(const char* pszName) override;
    KroResult AddIdEntry(uint32_t uId) override;
    KroResult RemoveIdEntry(uint32_t uId) override;
    KroResult AddHandleEntryB(uint64_t uHandle) override;
    KroResult RemoveHandleEntryB(uint64_t uHandle) override;
    KroResult AddNameEntryB(const char* pszName) override;
    KroResult RemoveNameEntryB(const char* pszName) override;
    KroResult AddSharedProcess(uint32_t uProcessId) override;
    KroResult RemoveSharedProcess(uint32_t uProcessId) override;
    KroResult AddUnSharedProcess(uint32_t uProcessId) override;
    KroResult RemoveUnSharedProcess(uint32_t uProcessId) override;
    KroResult SelectSharedDisplayWayLand(const char* pszConnector) override;
    KroResult SelectSharedDisplay(uint64_t uDisplayId) override;
    KroResult SetShareableContentFilter(uint64_t uFilter) override;
    KroResult SelectSharedPortion(const KroScreenRect* pRect) override;
    KroResult IsDesktopSharing() override;
    KroResult IsApplicationShared(uint32_t uProcessId, bool* pShared) override;
    KroResult IsWindowShared(void* pWindow, bool* pShared) override;
    KroResult IsDisplayShared(uint64_t uDisplayId, bool* pShared) override;
    KroResult GetSharedAppCount(uint32_t* pCount) override;
    KroResult CaptureEngineMethod47() override;
    KroResult CaptureEngineMethod63(uint64_t uValue) override;
    KroResult CaptureEngineMethod64(uint64_t uValue, uint32_t uArgument) override;
    KroResult CaptureEngineMethod67(uint64_t uValue) override;

    // The module's reports (KroAsScreenCaptureEngineSink.cpp).
    void OnCaptureDisplaySizeChanged(const ShareSize* pSize) override;
    void OnCapturedWindowChanged(const uint64_t* pWindows, uint32_t uCount) override;
    void OnCaptureStatusChanged(ShareCaptureState eState) override;
    void OnCaptureData(IShareFrame* pFrame, const ShareRect* pUpdate) override;
    void OnError(uint32_t uErrorCode) override;
    void OnCapturePositionChanged(uint32_t x, uint32_t y, uint32_t uWidth, uint32_t uHeight) override;
    void OnCaptureEvent(uint32_t uEventType, uint32_t uEventData, void* pDetail) override;
    void SinkReserved7() override {}
    void SinkReserved8() override {}

private:
    using Capturer = IShareCaptureEngine;

    struct Settings {
        eKroScreenCaptureMode eCaptureMode = KroScreenCaptureMode_Default;
        uint32_t uAppShareBackgroundColor = 0x8080;
        uint32_t nCaptureThreadCount = 0;
        bool bCheckDup = false;
        bool bWindowBaseContent = false;
        bool bExcludeMenuBar = false;
        bool bDisableSystemAnimation = false;
        bool bCatchMagAPIException = true;
        uint32_t nMagCapturerMaxExcludeWindowCount = 0;
        eKroContentType eContentType = KroContentType_Text;
    };

    /// What the present capturer has been told to hide.
    struct Exclusions {
        std::set<void*> windows;
        std::set<uint32_t> processes;
    };

    static KroResult OkOrFail(ShareResult result) { return result == kShareOk ? KRO_S_OK : KRO_E_FAIL; }
    static const char* ShareTypeName(eKroShareType eType);
    /// Nothing for a state that the module should not have.
    static std::optional<eKroExternalCapturerStatus> StatusOf(ShareCaptureState eState);

    /// Answers call(capturer) under the engine lock, or `otherwise` when there is no capturer.
    template <typename F>
    KroResult WithCapturer(KroResult otherwise, F call) {
        const std::lock_guard lock(m_engineMutex);
        return m_pIShareCaptureEngine ? call(*m_pIShareCaptureEngine) : otherwise;
    }

    /// Answers the mapped result of a capturer method.
    template <KroResult otherwise = KRO_E_FAIL, typename Method, typename... Args>
    KroResult Forward(Method pMethod, Args... args) {
        return WithCapturer(otherwise,
                            [&](Capturer& capturer) { return MapShareEngineResult((capturer.*pMethod)(args...)); });
    }

    template <typename Method, typename Arg>
    KroResult ForwardCreating(eKroShareType eType, Method pMethod, Arg arg);
    template <typename Method, typename Arg>
    KroResult Ask(Method pMethod, Arg arg, bool* pAnswer);
    template <typename T>
    KroResult SetCapturerOption(ShareCaptureOption eOption, T& setting, T value);
    template <typename F>
    KroResult TryWithCapturer(KroResult otherwise, F call);
    template <typename F>
    void PostToObservers(F notify);

    // These are called under the engine lock.
    ShareResult _CreateScreenCapturer(eKroShareType eType, IShareSource* pSource);
    void CreateMissingCapturer(eKroShareType eType);
    ShareResult ConfigureCapturer(Capturer& capturer, IShareSource* pSource);
    void _DestroyScreenCapturer();
    void _AddOneShareEngineConfig(eKroShareConfigOption eOption, const void* pValue, uint32_t uSize);

    CKroShareSourceFinder m_sourceFinder;
    CYqGuarded<RefPtr<IKroExternalInputter>> m_pExternalInputter;  ///< Only kept.
    std::atomic<KroSessionType> m_eSessionType{KroSessionType_Unknown};
    std::atomic<ShareSize> m_szDisplay{};
    std::atomic<eKroShareType> m_eShareType{KroShareTypeNull};  ///< The capturer's; null without one.
    std::atomic<bool> m_bCapturerCreated{false};                ///< Cleared before the capturer is stopped.
    std::atomic<AYqThread*> m_pCallbackThread{nullptr};

    CYqMutexThreadRecursive m_engineMutex;
    YqSingletonThread m_callbackThreadHold;
    Capturer* m_pIShareCaptureEngine = nullptr;
    Settings m_settings;
    std::vector<StoredShareOption> m_vecShareConfigs;
    Exclusions m_exclusions;
};

}  // namespace kro
