#pragma once

#include "kro/KroResult.h"
#include "platform/share/ShareModule.h"

namespace kro {

/// The bridge to the application-sharing module; platform/share/ShareModule.h describes the calls.
///
/// Any thread may call it. Each wrapper holds AsModuleMutex() for the whole call and loads the module when needed.
/// Without the module a wrapper answers KRO_E_NOTREADY, null or KroShareTypeNull, and the next one tries again.
class CKroAsModule {
public:
    CKroAsModule() = delete;

    /// True when the module is loaded on return.
    static bool Init();
    static void Uninit();

    static IShareCaptureEngine* CreateShareCaptureEngine(eKroShareType eType);
    static ShareResult DestroyShareCaptureEngine(IShareCaptureEngine* pCapturer);
    static ShareResult EnableScreenShareDump(bool bEnable);
    static IShareSourceEnumerator* CreateShareSourceEnumerator(ShareSourceType eType, bool bFlag);
    static ShareResult DestroyShareSourceEnumerator(IShareSourceEnumerator* pEnumerator);
    static ShareResult EnumWindows(WindowCallback* pCallback, ShareWindowOption eOption);
    static ShareResult EnableChangeAeroMode(bool bEnable);
    static ShareResult ShareConfig(uint32_t uOption, const void* pValue, uint32_t uSize);
    static ShareResult LaunchRYLHost();
    static ShareResult StopRYLHost();
    static ShareResult SetContentSharingPickerSink(IShareCaptureEngineSink* pSink);
    static ShareResult ActivateContentSharingPicker(bool bActivated, uint32_t uMode);
    static ShareResult HandleShareCaptureEvent(uint32_t uEventType, int32_t iEventData, void* pDetail);
    static ShareResult UpdateContentSharingPickerExcludedWindow(SharePickerAction eAction, uint32_t uWindow);
    static ShareResult UpdateContentSharingPickerExcludedApplication(SharePickerAction eAction, uint32_t uProcessId);
    static eKroShareType GetContentSharingPickerFilterType(uint64_t uFilter);
    static ShareResult ConfigureContentSharingPicker(bool bEnable, const ContentSharingPickerConfig* pConfig);

    // These two take no lock and never load the module: they answer 0 while it is not loaded.
    static int32_t GetWindowDisplayAffinity(void* pWindow, uint32_t* pAffinity);
    static int32_t SetWindowDisplayAffinity(void* pWindow, uint32_t uAffinity);
};

KroResult MapShareEngineResult(ShareResult result);

}  // namespace kro
