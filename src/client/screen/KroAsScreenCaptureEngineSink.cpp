// What the engine does with the reports of the sharing module, which come on the module's threads.
#include "screen/KroAsScreenCaptureEngine.h"
#include "screen/KroScreenTrace.h"
#include "screen/KroShareFrameConversion.h"

namespace kro {
namespace {

struct CaptureEvent {
    uint32_t uType;
    uint32_t uData;
    void* pDetail;

    bool IsLogged() const {
        return uType != KroScreenCaptureEvent_FrameNotice && uType != KroScreenCaptureEvent_PeriodicNotice;
    }
    bool IsImmediate() const {
        return uType == KroScreenCaptureEvent_FrameNotice || uType == KroScreenCaptureEvent_ImmediateNotice;
    }
    bool GoesBackToModule() const {
        return uType == KroScreenCaptureEvent_StreamStopped || uType == KroScreenCaptureEvent_PickerChanged;
    }
};

CYqTextFormator& operator<<(CYqTextFormator& line, const CaptureEvent& event) {
    return line << ",eventType=" << event.uType << ",eventData=" << event.uData << ",eventDetailData=" << event.pDetail;
}

}  // namespace

/// Calls notify(observer) on the callback thread, once there is one. The event holds the observer manager and not the
/// engine, whose destructor removes the group and waits for a running call: so `notify` may use the engine.
template <typename F>
void CKroAsScreenCaptureEngine::PostToObservers(F notify) {
    AYqThread* pThread = m_pCallbackThread;
    if (pThread && m_pObserverManager) {
        PostInvokeEvent(pThread, [pManager = m_pObserverManager, notify = std::move(notify)]() mutable {
            return pManager->template Notify<Observer>(notify);
        });
    }
}

void CKroAsScreenCaptureEngine::OnCaptureDisplaySizeChanged(const ShareSize* pSize) {
    KRO_SHARE_INFO("CKroAsScreenCaptureEngine::OnCaptureDisplaySizeChanged,width=" << pSize->width
                                                                                   << ",height=" << pSize->height);
    m_szDisplay = *pSize;
    PostToObservers([this](Observer& observer) {
        const ShareSize display = m_szDisplay;
        const uint32_t size[] = {display.width, display.height};
        observer.OnCaptureSizeChanged(this, size);
    });
}

void CKroAsScreenCaptureEngine::OnCapturedWindowChanged(const uint64_t* pWindows, uint32_t uCount) {
    KRO_SHARE_INFO("CKroAsScreenCaptureEngine::OnCapturedWindowChanged");
    PostToObservers([this, windows = std::vector(pWindows, pWindows + uCount), uCount](Observer& observer) {
        observer.OnCaptureSourceNotify(this, uCount != 0 ? windows.data() : nullptr, uCount);
    });
}

void CKroAsScreenCaptureEngine::OnCaptureStatusChanged(ShareCaptureState eState) {
    if (const std::optional<eKroExternalCapturerStatus> status = StatusOf(eState)) {
        KRO_SHARE_INFO("CKroAsScreenCaptureEngine::OnCaptureStatusChanged,eKroExternalCapturerStatus=" << *status);
        PostToObservers([this, status](Observer& observer) { observer.OnCaptureStatus(this, *status); });
    }
}

void CKroAsScreenCaptureEngine::OnCaptureData(IShareFrame* pFrame, const ShareRect* pUpdate) {
    if (!pFrame || !pUpdate || !m_pAsDeliverer) {
        return;
    }
    if (const RefPtr<tolan::IDaxVideoSample> pSample = ConvertShareFrame(*pFrame, *pUpdate, this)) {
        m_deliverers.DoDeliverImage(pSample.Get());
        m_pAsDeliverer->DeliverImage(pSample.Get());
    }
}

void CKroAsScreenCaptureEngine::OnError(uint32_t uErrorCode) {
    KRO_SHARE_ERROR("CKroAsScreenCaptureEngine::OnError, errorcode=" << uErrorCode);
    const bool bKnown = uErrorCode >= KRO_E_SCREEN_CAPTURE_FIRST && uErrorCode <= KRO_E_SCREEN_CAPTURE_LAST;
    const KroResult error = bKnown ? uErrorCode : KRO_E_FAIL;
    PostToObservers([this, error](Observer& observer) { observer.OnCaptureError(this, error); });
}

void CKroAsScreenCaptureEngine::OnCapturePositionChanged(uint32_t x, uint32_t y, uint32_t uWidth, uint32_t uHeight) {
    KRO_SHARE_INFO("CKroAsScreenCaptureEngine::OnCapturePositionChanged,x=" << x << ",y=" << y << ",width=" << uWidth
                                                                            << ",height=" << uHeight);
    PostToObservers([=, this](Observer& observer) { observer.OnCaptureRegionChanged(this, x, y, uWidth, uHeight); });
}

void CKroAsScreenCaptureEngine::OnCaptureEvent(uint32_t uEventType, uint32_t uEventData, void* pDetail) {
    CaptureEvent event{uEventType, uEventData, pDetail};
    if (event.uType == KroScreenCaptureEvent_Internal) {
        return;
    }
    if (event.IsLogged()) {
        KRO_SHARE_INFO("CKroAsScreenCaptureEngine::OnCaptureEvent" << event);
    }
    if (event.uType == KroScreenCaptureEvent_GhostFilter && event.uData == KroShareTypeWindow &&
        m_eShareType == KroShareTypeWindow) {
        KRO_SHARE_INFO(
            "CKroAsScreenCaptureEngine::OnCaptureEvent, [Ghost Filter] received for Window Share, triggerring stop");
        event = {KroScreenCaptureEvent_StreamStopped, static_cast<uint32_t>(kKroStreamStoppedWindowGone), pDetail};
    }
    if (event.GoesBackToModule()) {
        CKroAsModule::HandleShareCaptureEvent(event.uType, static_cast<int32_t>(event.uData), event.pDetail);
    }

    const auto fireEvent = [this, event](Observer& observer) {
        if (event.IsLogged()) {
            KRO_SHARE_INFO("CKroAsScreenCaptureEngine::OnCaptureEvent::fireEvent" << event);
        }
        observer.OnCaptureEvent(this, event.uType, event.uData, event.pDetail);
    };
    if (event.IsImmediate()) {
        NotifyObservers<Observer>(fireEvent);
    } else {
        PostToObservers(fireEvent);
    }
}

}  // namespace kro
