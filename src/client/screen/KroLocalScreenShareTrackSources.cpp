// What is shared, and the capture engine's reports on their way to the host.
#include <algorithm>

#include "kro/KroScreenSource.h"
#include "screen/KroLocalScreenShareTrack.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

bool IsCamera(IKroScreenSource* pSource) {
    eKroScreenSourceType eType{};
    return pSource && pSource->GetSourceType(&eType) == KRO_S_OK && eType == KroScreenSourceType_Camera;
}

/// A source of the host's making may leave the text without its zero byte.
std::string CameraIdOf(IKroScreenSource& source) {
    char szId[512] = {};
    uint32_t uLength = sizeof(szId);
    source.GetSourceId(szId, &uLength);
    return {szId, std::ranges::find(szId, '\0')};
}

}  // namespace

KroResult CKroLocalScreenShareTrackNew::MissingEngine(const char* pMethod) const {
    KRO_SHARE_ERROR(Own(pMethod) << ", invalid screen capture");
    return KRO_E_INVALIDPOINTER;
}

template <typename Method, typename... Args>
KroResult CKroLocalScreenShareTrackNew::AskEngine(const char* pName, Method pMethod, Args... args) const {
    return m_pScreenCapturer.Load() ? CallEngine(KRO_E_INVALIDPOINTER, pMethod, args...) : MissingEngine(pName);
}

KroResult CKroLocalScreenShareTrackNew::AddScreenSource(IKroScreenSource* pSource) {
    const RefPtr<Engine> pEngine = m_pScreenCapturer.Load();
    if (!pEngine) {
        return MissingEngine("AddScreenSource");
    }
    KroResult result = KRO_S_OK;
    if (IsCamera(pSource)) {
        result = _SetCameraCaptureDevice(CameraIdOf(*pSource));
    } else {
        _FinitCameraCapturer();
        result = pEngine->AddScreenSource(pSource);
    }
    KRO_SHARE_INFO("CKroLocalScreenShareTrackNew::AddScreenSource,kroResult" << result);
    return result;
}

KroResult CKroLocalScreenShareTrackNew::RemoveScreenSource(IKroScreenSource* pSource) {
    const RefPtr<Engine> pEngine = m_pScreenCapturer.Load();
    if (!pEngine) {
        return MissingEngine("RemoveScreenSource");
    }
    const KroResult result = IsCamera(pSource) ? KRO_S_OK : pEngine->RemoveScreenSource(pSource);
    KRO_SHARE_INFO("CKroLocalScreenShareTrackNew::RemoveScreenSource,kroResult" << result);
    return result;
}

KroResult CKroLocalScreenShareTrackNew::IsDesktopSharing() {
    return AskEngine("IsDesktopSharing", &Engine::IsDesktopSharing);
}

KroResult CKroLocalScreenShareTrackNew::IsApplicationShared(uint32_t uProcessId, bool* pShared) {
    return AskEngine("IsApplicationShared", &Engine::IsApplicationShared, uProcessId, pShared);
}

KroResult CKroLocalScreenShareTrackNew::IsWindowShared(void* pWindow, bool* pShared) {
    return AskEngine("IsWindowShared", &Engine::IsWindowShared, pWindow, pShared);
}

KroResult CKroLocalScreenShareTrackNew::IsDisplayShared(uint64_t uDisplayId, bool* pShared) {
    return AskEngine("IsDisplayShared", &Engine::IsDisplayShared, uDisplayId, pShared);
}

KroResult CKroLocalScreenShareTrackNew::GetSharedAppCount(uint32_t* pCount) {
    return AskEngine("GetSharedAppCount", &Engine::GetSharedAppCount, pCount);
}

KroResult CKroLocalScreenShareTrackNew::OnCaptureStatus(IKroMediaEventNotifier* pNotifier,
                                                        eKroExternalCapturerStatus eStatus) {
    _UpdateCaptureContentAutoDetectionStatus(m_uCaptureStatus, eStatus);
    return NotifyObservers<CaptureObserver>([&](auto& observer) { observer.OnCaptureStatus(pNotifier, eStatus); });
}

KroResult CKroLocalScreenShareTrackNew::OnCaptureSourceNotify(IKroMediaEventNotifier* pNotifier,
                                                              const uint64_t* pWindows, uint32_t uCount) {
    return NotifyObservers<CaptureObserver>(
        [&](auto& observer) { observer.OnCaptureSourceNotify(pNotifier, pWindows, uCount); });
}

KroResult CKroLocalScreenShareTrackNew::OnCaptureSizeChanged(IKroMediaEventNotifier* pNotifier, const uint32_t* pSize) {
    if (!pSize) {
        return KRO_E_INVALIDARG;
    }
    OnSourceSize(pSize[0], pSize[1]);
    return NotifyObservers<CaptureObserver>([&](auto& observer) { observer.OnCaptureSizeChanged(pNotifier, pSize); });
}

KroResult CKroLocalScreenShareTrackNew::OnCaptureError(IKroMediaEventNotifier*, KroResult error) {
    return NotifyObservers<IKroLocalVideoTrackObserver>([&](auto& observer) { observer.OnCaptureStatusUpdate(error); });
}

KroResult CKroLocalScreenShareTrackNew::OnCaptureRegionChanged(IKroMediaEventNotifier* pNotifier, uint32_t x,
                                                               uint32_t y, uint32_t uWidth, uint32_t uHeight) {
    return NotifyObservers<CaptureObserver>(
        [&](auto& observer) { observer.OnCaptureRegionChanged(pNotifier, x, y, uWidth, uHeight); });
}

KroResult CKroLocalScreenShareTrackNew::OnCaptureEvent(IKroMediaEventNotifier* pNotifier, uint32_t uEventType,
                                                       uint32_t uEventData, void* pDetail) {
    if (uEventType == KroScreenCaptureEvent_CaptureSize) {
        OnSourceSize(uEventData >> 16, static_cast<uint16_t>(uEventData));
        return KRO_S_OK;
    }
    if (uEventType == KroScreenCaptureEvent_ContentDetection) {
        _UpdateCaptureContentAutoDetectionStatus(m_uContentDetectionEvent, uEventData);
        return KRO_S_OK;
    }
    if (uEventType == KroScreenCaptureEvent_VideoPreferred) {
        _UpdateKroContentTypePreferred(uEventData != 0 ? KroContentType_Video : KroContentType_None);
    }
    return NotifyObservers<CaptureObserver>(
        [&](auto& observer) { observer.OnCaptureEvent(pNotifier, uEventType, uEventData, pDetail); });
}

}  // namespace kro
