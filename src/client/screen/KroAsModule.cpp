#include "screen/KroAsModule.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "core/KroGlobals.h"
#include "core/KroTrace.h"
#include "platform/util/YqSystem.h"
#include "screen/KroShareFrameBuffer.h"

namespace kro {
namespace {

/// In the order of resolution.
constexpr std::string_view kEntryNames[] = {
    "CreateShareCaptureEngine",
    "DestroyShareCaptureEngine",
    "EnableScreenShareHWEncode",
    "EnableScreenShareDump",
    "CreateShareSourceEnumerator",
    "DestroyShareSourceEnumerator",
    "ShareEngineInit",
    "ShareEngineUninit",
    "ZubEnumWindows",
    "EnableChangeAeroMode",
    "ShareConfig",
    "LaunchRYLHost",
    "StopRYLHost",
    "AsGetWindowDisplayAffinity",
    "AsSetWindowDisplayAffinity",
    "GetGPUDetectorResult",
    "SetContentSharingPickerSink",
    "ActivateContentSharingPicker",
    "HandleShareCaptureEvent",
    "UpdateContentSharingPickerExcludedWindow",
    "UpdateContentSharingPickerExcludedApplication",
    "GetContentSharingPickerFilterType",
    "ConfigureContentSharingPicker",
};
constexpr size_t kEntryCount = std::size(kEntryNames);
constexpr size_t kLongestDirectory = 2048;

// Both change under the module lock; the entries are all set or all null, and atomic for the calls that take no lock.
void* g_pModule = nullptr;
std::array<std::atomic<void*>, kEntryCount> g_entries{};

consteval size_t IndexOf(std::string_view name) {
    return static_cast<size_t>(std::ranges::find(kEntryNames, name) - std::begin(kEntryNames));
}

template <typename Function, size_t uIndex>
struct EntryPoint {
    static_assert(uIndex < kEntryCount);
    Function* Get() const { return reinterpret_cast<Function*>(g_entries[uIndex].load()); }
};

#define KRO_ENTRY_POINT(name) EntryPoint<decltype(share_module::name), IndexOf(#name)>()

template <typename Entry, typename... Args>
auto Call(Entry entry, Args... args) {
    using Result = decltype(entry.Get()(args...));
    const std::lock_guard lock(AsModuleMutex());
    if (CKroAsModule::Init()) {
        return entry.Get()(args...);
    }
    if constexpr (std::is_same_v<Result, ShareResult>) {
        return static_cast<ShareResult>(KRO_E_NOTREADY);
    } else {
        return Result{};
    }
}

template <typename Entry, typename... Args>
int32_t CallIfLoaded(Entry entry, Args... args) {
    const auto pFunction = entry.Get();
    return pFunction ? pFunction(args...) : 0;
}

/// Empty when this library's own directory cannot be had.
std::string ModulePath() {
    char szDirectory[kLongestDirectory] = {};
    if (!kro_get_module_path(&g_pModule, szDirectory, sizeof(szDirectory))) {
        return {};
    }
    return std::string(szDirectory) + "/" + YqLibraryFileName(kShareModuleName);
}

bool ResolveEntries(void* pModule) {
    std::array<void*, kEntryCount> addresses{};
    for (size_t i = 0; i < kEntryCount; ++i) {
        addresses[i] = YqFindSymbol(pModule, kEntryNames[i].data());
        if (!addresses[i]) {
            KRO_ERROR("CKroAsModule::Init fail get proc address of " << kEntryNames[i]);
            return false;
        }
    }
    std::copy(addresses.begin(), addresses.end(), g_entries.begin());
    return true;
}

}  // namespace

bool CKroAsModule::Init() {
    const std::lock_guard lock(AsModuleMutex());
    if (g_pModule) {
        return true;
    }
    const std::string path = ModulePath();
    if (path.empty()) {
        return false;
    }
    void* pModule = YqLoadLibrary(path.c_str());
    if (!pModule) {
        KRO_ERROR("CKroAsModule::Init load appshare module fail");
        return false;
    }
    if (!ResolveEntries(pModule)) {
        YqFreeLibrary(pModule);
        return false;
    }
    g_pModule = pModule;
    CallIfLoaded(KRO_ENTRY_POINT(ShareEngineInit), GetVideoSampleBufferFactory());
    return true;
}

void CKroAsModule::Uninit() {
    const std::lock_guard lock(AsModuleMutex());
    CallIfLoaded(KRO_ENTRY_POINT(ShareEngineUninit));
    std::fill(g_entries.begin(), g_entries.end(), nullptr);
    if (g_pModule) {
        YqFreeLibrary(g_pModule);
        g_pModule = nullptr;
    }
}

IShareCaptureEngine* CKroAsModule::CreateShareCaptureEngine(eKroShareType eType) {
    return Call(KRO_ENTRY_POINT(CreateShareCaptureEngine), eType);
}

ShareResult CKroAsModule::DestroyShareCaptureEngine(IShareCaptureEngine* pCapturer) {
    return Call(KRO_ENTRY_POINT(DestroyShareCaptureEngine), pCapturer);
}

ShareResult CKroAsModule::EnableScreenShareDump(bool bEnable) {
    return Call(KRO_ENTRY_POINT(EnableScreenShareDump), bEnable);
}

IShareSourceEnumerator* CKroAsModule::CreateShareSourceEnumerator(ShareSourceType eType, bool bFlag) {
    return Call(KRO_ENTRY_POINT(CreateShareSourceEnumerator), eType, bFlag);
}

ShareResult CKroAsModule::DestroyShareSourceEnumerator(IShareSourceEnumerator* pEnumerator) {
    return Call(KRO_ENTRY_POINT(DestroyShareSourceEnumerator), pEnumerator);
}

ShareResult CKroAsModule::EnumWindows(WindowCallback* pCallback, ShareWindowOption eOption) {
    return Call(KRO_ENTRY_POINT(ZubEnumWindows), pCallback, eOption);
}

ShareResult CKroAsModule::EnableChangeAeroMode(bool bEnable) {
    return Call(KRO_ENTRY_POINT(EnableChangeAeroMode), bEnable);
}

ShareResult CKroAsModule::ShareConfig(uint32_t uOption, const void* pValue, uint32_t uSize) {
    return Call(KRO_ENTRY_POINT(ShareConfig), uOption, pValue, uSize);
}

ShareResult CKroAsModule::LaunchRYLHost() {
    return Call(KRO_ENTRY_POINT(LaunchRYLHost));
}

ShareResult CKroAsModule::StopRYLHost() {
    return Call(KRO_ENTRY_POINT(StopRYLHost));
}

ShareResult CKroAsModule::SetContentSharingPickerSink(IShareCaptureEngineSink* pSink) {
    return Call(KRO_ENTRY_POINT(SetContentSharingPickerSink), pSink);
}

ShareResult CKroAsModule::ActivateContentSharingPicker(bool bActivated, uint32_t uMode) {
    return Call(KRO_ENTRY_POINT(ActivateContentSharingPicker), bActivated, uMode);
}

ShareResult CKroAsModule::HandleShareCaptureEvent(uint32_t uEventType, int32_t iEventData, void* pDetail) {
    return Call(KRO_ENTRY_POINT(HandleShareCaptureEvent), uEventType, iEventData, pDetail);
}

ShareResult CKroAsModule::UpdateContentSharingPickerExcludedWindow(SharePickerAction eAction, uint32_t uWindow) {
    return Call(KRO_ENTRY_POINT(UpdateContentSharingPickerExcludedWindow), eAction, uWindow);
}

ShareResult CKroAsModule::UpdateContentSharingPickerExcludedApplication(SharePickerAction eAction,
                                                                        uint32_t uProcessId) {
    return Call(KRO_ENTRY_POINT(UpdateContentSharingPickerExcludedApplication), eAction, uProcessId);
}

eKroShareType CKroAsModule::GetContentSharingPickerFilterType(uint64_t uFilter) {
    return Call(KRO_ENTRY_POINT(GetContentSharingPickerFilterType), uFilter);
}

ShareResult CKroAsModule::ConfigureContentSharingPicker(bool bEnable, const ContentSharingPickerConfig* pConfig) {
    return Call(KRO_ENTRY_POINT(ConfigureContentSharingPicker), bEnable, pConfig);
}

int32_t CKroAsModule::GetWindowDisplayAffinity(void* pWindow, uint32_t* pAffinity) {
    return CallIfLoaded(KRO_ENTRY_POINT(AsGetWindowDisplayAffinity), pWindow, pAffinity);
}

int32_t CKroAsModule::SetWindowDisplayAffinity(void* pWindow, uint32_t uAffinity) {
    return CallIfLoaded(KRO_ENTRY_POINT(AsSetWindowDisplayAffinity), pWindow, uAffinity);
}

KroResult MapShareEngineResult(ShareResult result) {
    if (result == kShareNothingToDo) {
        return KRO_S_FALSE;
    }
    if (result == kShareNotSupported) {
        return KRO_E_NOTIMPL;
    }
    constexpr KroResult kPassed[] = {KRO_S_OK, KRO_E_INVALIDARG, KRO_E_NOTIMPL, KRO_E_NOTREADY, KRO_E_SCREEN_REFUSED};
    const auto code = static_cast<KroResult>(result);
    return std::ranges::count(kPassed, code) != 0 ? code : KRO_E_FAIL;
}

}  // namespace kro
