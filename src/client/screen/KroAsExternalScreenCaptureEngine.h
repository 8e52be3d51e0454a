#pragma once

#include "core/KroCallGate.h"
#include "platform/util/YqGuarded.h"
#include "screen/KroAsScreenCaptureEngineBase.h"

namespace kro {

/// The screen capture engine for a host that captures by itself. It stores and reports the limits, but neither scales
/// nor paces what the host pushes.
///
/// Any thread may call it; pictures and events are delivered on the caller's, with no lock held. The statistics have a
/// leaf lock.
class CKroAsExternalScreenCaptureEngine final : public CKroObject<Offers<IKroScreenCaptureEngine, IKroExternalInputter>,
                                                                  CKroAsScreenCaptureEngineBase, IKroExternalInputter> {
public:
    explicit CKroAsExternalScreenCaptureEngine(IKroAsScreenCaptureEngineDeliverer* pDeliverer);

    KroResult InputMediaData(uint32_t uTimestamp, KroMediaFormatType eFormatType, const void* pFormat,
                             const uint8_t* pData, uint32_t uLength) override;
    KroResult InputMediaData(IKroMediaPackage* pPackage) override;

    using CKroAsScreenCaptureEngineBase::RemoveObserver;
    KroResult RemoveObserver(Observer* pObserver) override;
    KroResult Start() override;
    KroResult Stop() override;
    KroResult GetCaptureStatistics(KroScreenCaptureStatistics* pStatistics) override;
    KroResult SetCaptureFps(int32_t iFps) override;
    KroResult SetCaptureMaxFrameSize(int32_t iWidth, int32_t iHeight) override;
    KroResult InitKroConfig(uint32_t uCallId, uint32_t uSessionType, uint32_t uDirection) override;

    // The rest needs a capturer.
    KroResult SetExternalInputter(KroMediaType, IKroExternalInputter*) override { return KRO_E_NOTIMPL; }
    KroResult GetCapturerStatus(eKroExternalCapturerStatus*) override { return KRO_E_NOTIMPL; }
    KroResult Pause() override { return KRO_S_FALSE; }
    KroResult Resume() override { return KRO_S_FALSE; }
    KroResult AddScreenSource(IKroScreenSource*) override { return KRO_S_FALSE; }
    KroResult RemoveScreenSource(IKroScreenSource*) override { return KRO_S_FALSE; }
    KroResult SetCaptureMode(eKroScreenCaptureMode) override { return KRO_S_FALSE; }
    KroResult AddSharedWindow(void*) override { return KRO_S_FALSE; }
    KroResult RemoveSharedWindow(void*) override { return KRO_S_FALSE; }
    KroResult AddUnSharedWindow(void*) override { return KRO_S_FALSE; }
    KroResult RemoveUnSharedWindow(void*) override { return KRO_S_FALSE; }
    KroResult AddHandleEntryA(uint64_t) override { return KRO_S_FALSE; }
    KroResult RemoveHandleEntryA(uint64_t) override { return KRO_S_FALSE; }
    KroResult AddNameEntryA(const char*) override { return KRO_S_FALSE; }
    KroResult RemoveNameEntryA(const char*) override { return KRO_S_FALSE; }
    KroResult AddIdEntry(uint32_t) override { return KRO_S_FALSE; }
    KroResult RemoveIdEntry(uint32_t) override { return KRO_S_FALSE; }
    KroResult AddHandleEntryB(uint64_t) override { return KRO_S_FALSE; }
    KroResult RemoveHandleEntryB(uint64_t) override { return KRO_S_FALSE; }
    KroResult AddNameEntryB(const char*) override { return KRO_S_FALSE; }
    KroResult RemoveNameEntryB(const char*) override { return KRO_S_FALSE; }
    KroResult AddSharedProcess(uint32_t) override { return KRO_S_FALSE; }
    KroResult RemoveSharedProcess(uint32_t) override { return KRO_S_FALSE; }
    KroResult AddUnSharedProcess(uint32_t) override { return KRO_S_FALSE; }
    KroResult RemoveUnSharedProcess(uint32_t) override { return KRO_S_FALSE; }
    KroResult SelectSharedDisplayWayLand(const char*) override { return KRO_S_FALSE; }
    KroResult SelectSharedDisplay(uint64_t) override { return KRO_S_FALSE; }
    KroResult SetShareableContentFilter(uint64_t) override { return KRO_S_FALSE; }
    KroResult SelectSharedPortion(const KroScreenRect*) override { return KRO_S_FALSE; }
    KroResult IsDesktopSharing() override { return KRO_S_FALSE; }
    KroResult IsApplicationShared(uint32_t, bool*) override { return KRO_S_FALSE; }
    KroResult IsWindowShared(void*, bool*) override { return KRO_S_FALSE; }
    KroResult IsDisplayShared(uint64_t, bool*) override { return KRO_S_FALSE; }
    KroResult GetSharedAppCount(uint32_t*) override { return KRO_S_FALSE; }
    KroResult SetAppShareBackgroundColor(uint32_t) override { return KRO_S_FALSE; }
    KroResult CaptureEngineMethod47() override { return KRO_S_FALSE; }
    KroResult SetCaptureThreadCount(uint32_t) override { return KRO_S_FALSE; }
    KroResult EnableCheckDup(bool) override { return KRO_S_FALSE; }
    KroResult EnableWindowBaseContent(bool) override { return KRO_S_FALSE; }
    KroResult EnableExcludeMenuBar(bool) override { return KRO_S_FALSE; }
    KroResult DisableSystemAnimation(bool) override { return KRO_S_FALSE; }
    KroResult EnableCatchMagAPIException(bool) override { return KRO_S_FALSE; }
    KroResult SetMagCapturerMaxExcludeWindowCount(uint32_t) override { return KRO_S_FALSE; }
    KroResult SetShareContentType(eKroContentType) override { return KRO_S_FALSE; }
    KroResult ListenOnMacContentSharingPicker(bool) override { return KRO_S_FALSE; }
    KroResult RefreshCapture() override { return KRO_S_FALSE; }
    KroResult CaptureEngineMethod63(uint64_t) override { return KRO_S_FALSE; }
    KroResult CaptureEngineMethod64(uint64_t, uint32_t) override { return KRO_S_OK; }
    KroResult SetShareOption(eKroShareConfigOption, const void*, uint32_t) override { return KRO_S_FALSE; }
    KroResult GetShareType(eKroShareType*) override { return KRO_S_FALSE; }
    KroResult CaptureEngineMethod67(uint64_t) override { return KRO_S_FALSE; }

private:
    void RecordSize(const tolan::VideoFormat& format);
    void SendCaptureEvent(eKroScreenCaptureEvent eEvent, uint32_t uData);

    /// Open from Start to Stop. The host may keep the inputter for longer than the engine's deliverer lives, so Stop
    /// waits for a picture that is on its way there.
    CKroCallGate m_started;
    /// Always open; a removed observer waits here for the events that are under way.
    CKroCallGate m_events;
    CYqGuarded<KroScreenCaptureStatistics> m_stCaptureStatistics;
};

}  // namespace kro
