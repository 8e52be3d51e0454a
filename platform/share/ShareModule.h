// The entry points of the application-sharing module. The client does not link against the module: it loads the file
// from its own directory and resolves every one of these names, or uses none.
//
// All but the two affinity calls run under the client's module lock, which the client's sinks may take as well. So an
// entry point never waits for a thread that is calling a sink.
#pragma once

#include "platform/share/ShareCaptureEngine.h"
#include "platform/share/ShareSource.h"

#if !defined(KRO_BUILDING_SHARE_MODULE)
#define KRO_SHARE_ENTRY extern "C"
#elif defined(_WIN32)
#define KRO_SHARE_ENTRY extern "C" __declspec(dllexport)
#else
#define KRO_SHARE_ENTRY extern "C" __attribute__((visibility("default")))
#endif

namespace kro {

/// YqLibraryFileName makes the file's name of it.
inline constexpr char kShareModuleName[] = "kro_share";

/// The settings of the system's content-sharing picker; only the module reads them.
struct ContentSharingPickerConfig {
    uint8_t uPickerByte;
    uint8_t reserved[3];
    uint32_t uRange;
    uint8_t firstBlock[200];
    uint8_t secondBlock[160];
};
static_assert(sizeof(ContentSharingPickerConfig) == 368);

/// A change of what the picker does not offer.
enum SharePickerAction : int32_t {
    SharePickerAction_Remove = -1,
    SharePickerAction_Clear = 0,
    SharePickerAction_Add = 1,
};

namespace share_module {

KRO_SHARE_ENTRY IShareCaptureEngine* CreateShareCaptureEngine(eKroShareType eType);
/// The capturer must have been stopped.
KRO_SHARE_ENTRY ShareResult DestroyShareCaptureEngine(IShareCaptureEngine* pCapturer);
KRO_SHARE_ENTRY ShareResult EnableScreenShareHWEncode(bool bEnable);
KRO_SHARE_ENTRY ShareResult EnableScreenShareDump(bool bEnable);
KRO_SHARE_ENTRY IShareSourceEnumerator* CreateShareSourceEnumerator(ShareSourceType eType, bool bFlag);
/// The enumerator must have no sink any more.
KRO_SHARE_ENTRY ShareResult DestroyShareSourceEnumerator(IShareSourceEnumerator* pEnumerator);
/// Called once after loading. The factory outlives the module.
KRO_SHARE_ENTRY ShareResult ShareEngineInit(ShareFrameBufferFactory* pFactory);
/// Called before unloading; leaves no thread behind.
KRO_SHARE_ENTRY ShareResult ShareEngineUninit();
/// Calls back once per window before it returns.
KRO_SHARE_ENTRY ShareResult ZubEnumWindows(WindowCallback* pCallback, ShareWindowOption eOption);
KRO_SHARE_ENTRY ShareResult EnableChangeAeroMode(bool bEnable);
KRO_SHARE_ENTRY ShareResult ShareConfig(uint32_t uOption, const void* pValue, uint32_t uSize);
KRO_SHARE_ENTRY ShareResult LaunchRYLHost();
KRO_SHARE_ENTRY ShareResult StopRYLHost();
/// What the two affinity calls answer: kAffinityFailed when there is no such window or no place for the value.
inline constexpr int32_t kAffinityFailed = 0;
inline constexpr int32_t kAffinityDone = 1;
KRO_SHARE_ENTRY int32_t AsGetWindowDisplayAffinity(void* pWindow, uint32_t* pAffinity);
KRO_SHARE_ENTRY int32_t AsSetWindowDisplayAffinity(void* pWindow, uint32_t uAffinity);
KRO_SHARE_ENTRY ShareResult GetGPUDetectorResult();
KRO_SHARE_ENTRY ShareResult SetContentSharingPickerSink(IShareCaptureEngineSink* pSink);
KRO_SHARE_ENTRY ShareResult ActivateContentSharingPicker(bool bActivated, uint32_t uMode);
KRO_SHARE_ENTRY ShareResult HandleShareCaptureEvent(uint32_t uEventType, int32_t iEventData, void* pDetail);
KRO_SHARE_ENTRY ShareResult UpdateContentSharingPickerExcludedWindow(SharePickerAction eAction, uint32_t uWindow);
KRO_SHARE_ENTRY ShareResult UpdateContentSharingPickerExcludedApplication(SharePickerAction eAction,
                                                                          uint32_t uProcessId);
/// The share type that captures what the picker's filter names; KroShareTypeNull for none.
KRO_SHARE_ENTRY eKroShareType GetContentSharingPickerFilterType(uint64_t uFilter);
KRO_SHARE_ENTRY ShareResult ConfigureContentSharingPicker(bool bEnable, const ContentSharingPickerConfig* pConfig);

}  // namespace share_module
}  // namespace kro
