// The functions that the sharing module exports.
#include "backends/share/ShareCapturer.h"
#include "backends/share/ShareModuleState.h"
#include "backends/share/ShareSources.h"

namespace kro::share_module {
namespace {

using Contents = Module::Contents;

// The module's list owns the object, and the client gets a bare pointer. Handing that pointer to
// the matching destroy function takes the object out of the list.
template <class Object>
Object* Keep(std::vector<std::shared_ptr<Object>> Contents::*list, std::shared_ptr<Object> pObject) {
    Module::With([&](Contents& contents) { (contents.*list).push_back(pObject); });
    return pObject.get();
}

/// Null for an object that this module did not make.
template <class Object, class Interface>
std::shared_ptr<Object> Take(std::vector<std::shared_ptr<Object>> Contents::*list, Interface* pInterface) {
    // Holds the object past the erase, so its destructor cannot run inside Module::With but only
    // once the caller lets go.
    std::shared_ptr<Object> pTaken;
    Module::With([&](Contents& contents) {
        std::erase_if(contents.*list, [&](const std::shared_ptr<Object>& pObject) {
            if (pObject.get() == pInterface) {
                pTaken = pObject;
            }
            // Until the match is found pTaken is null and equals no entry, because Keep stores
            // only objects that were made. An unknown or null pointer therefore erases nothing.
            return pObject == pTaken;
        });
    });
    return pTaken;
}

/// Answers kAffinityDone when the window exists, else kAffinityFailed.
template <class Function>
int32_t WithWindow(void* pWindow, Function function) {
    // The function gets the desktop's own window, not a copy, so what it writes stays.
    return Module::With([&](Contents& contents) {
        VirtualWindow* pFound =
            FindBy(contents.desktop.windows, &VirtualWindow::uHandle, reinterpret_cast<uintptr_t>(pWindow));
        if (pFound) {
            function(*pFound);
        }
        return pFound ? kAffinityDone : kAffinityFailed;
    });
}

}  // namespace

IShareCaptureEngine* CreateShareCaptureEngine(eKroShareType eType) {
    const bool bKnown = eType == KroShareTypeDesktop || eType == KroShareTypeApplication || eType == KroShareTypeWindow;
    // The journal comes first in the condition, so a request for an unknown type is recorded
    // before it is refused.
    if (Journal("CreateShareCaptureEngine", uint32_t{eType}) != kShareOk || !bKnown) {
        return nullptr;
    }
    return Keep(&Contents::capturers, std::make_shared<ShareCapturer>(eType));
}

ShareResult DestroyShareCaptureEngine(IShareCaptureEngine* pCapturer) {
    Journal("DestroyShareCaptureEngine");
    // Taken out of the list first, so ShareControl no longer counts this capturer when the
    // Unshared events are raised. A tick in progress holds its own reference, and the capturer
    // then lives until that tick ends.
    const std::shared_ptr<ShareCapturer> pTaken = Take(&Contents::capturers, pCapturer);
    if (!pTaken) {
        return kShareInvalidArgument;
    }
    pTaken->ClearSelection();
    return kShareOk;
}

IShareSourceEnumerator* CreateShareSourceEnumerator(ShareSourceType eType, bool bFlag) {
    const bool bKnown = eType == ShareSourceType_Desktop || eType == ShareSourceType_Application;
    if (Journal("CreateShareSourceEnumerator", uint32_t{eType}, bFlag) != kShareOk || !bKnown) {
        return nullptr;
    }
    // The flag goes to the journal and has no other effect.
    return Keep(&Contents::enumerators, std::make_shared<ShareSourceEnumerator>(eType));
}

ShareResult DestroyShareSourceEnumerator(IShareSourceEnumerator* pEnumerator) {
    Journal("DestroyShareSourceEnumerator");
    // The reference that Take returns is dropped at the end of this statement.
    return Take(&Contents::enumerators, pEnumerator) ? kShareOk : kShareInvalidArgument;
}

ShareResult ShareEngineInit(ShareFrameBufferFactory* pFactory) {
    // Runs before the journal is asked, so a forced failure changes the answer but not the
    // startup. Shutdown below follows the same order.
    Module::Startup(pFactory);
    return Journal("ShareEngineInit");
}

ShareResult ShareEngineUninit() {
    Module::Shutdown();
    return Journal("ShareEngineUninit");
}

ShareResult ZubEnumWindows(WindowCallback* pCallback, ShareWindowOption eOption) {
    if (const ShareResult forced = Journal("ZubEnumWindows", uint32_t{eOption})) {
        return forced;
    }
    // Walks a copy, so a callback may lead to changes of the desktop without upsetting the loop.
    // The title pointer handed out belongs to this copy and is valid only until the function
    // returns.
    const VirtualDesktop desktop = Module::Get(&Contents::desktop);
    for (const VirtualWindow& window : desktop.windows) {
        // Invisible windows are listed for ShareWindowOption_All alone.
        if (!window.bVisible && eOption != ShareWindowOption_All) {
            continue;
        }
        void* pHandle = reinterpret_cast<void*>(static_cast<uintptr_t>(window.uHandle));
        // A callback that answers false ends the listing early, and the result is still kShareOk.
        if (!pCallback->OnWindow({pHandle, window.uProcessId, window.rect, window.title.c_str()})) {
            break;
        }
    }
    return kShareOk;
}

int32_t AsGetWindowDisplayAffinity(void* pWindow, uint32_t* pAffinity) {
    // Without a place for the result the call fails before any lookup. For an unknown window
    // *pAffinity is left untouched.
    return pAffinity ? WithWindow(pWindow, [&](VirtualWindow& window) { *pAffinity = window.uAffinity; })
                     : kAffinityFailed;
}

int32_t AsSetWindowDisplayAffinity(void* pWindow, uint32_t uAffinity) {
    // The value is stored as given, with no check of its range, and the getter above reads it
    // back.
    return WithWindow(pWindow, [&](VirtualWindow& window) { window.uAffinity = uAffinity; });
}

ShareResult SetContentSharingPickerSink(IShareCaptureEngineSink* pSink) {
    // Stored whatever answer is forced; null removes the sink. The journal records only whether
    // there was one.
    Module::Set(&Contents::pPickerSink, pSink);
    return Journal("SetContentSharingPickerSink", pSink != nullptr);
}

eKroShareType GetContentSharingPickerFilterType(uint64_t uFilter) {
    return ShareTypeOfFilter(uFilter);
}

// The rest has no meaning on a virtual desktop and only reaches the journal.

ShareResult EnableScreenShareHWEncode(bool bEnable) {
    return Journal("EnableScreenShareHWEncode", bEnable);
}

ShareResult EnableScreenShareDump(bool bEnable) {
    return Journal("EnableScreenShareDump", bEnable);
}

ShareResult EnableChangeAeroMode(bool bEnable) {
    return Journal("EnableChangeAeroMode", bEnable);
}

ShareResult ShareConfig(uint32_t uOption, const void* pValue, uint32_t uSize) {
    return Journal("ShareConfig", uOption, LeadingValue(pValue, uSize), uSize);
}

ShareResult LaunchRYLHost() {
    return Journal("LaunchRYLHost");
}

ShareResult StopRYLHost() {
    return Journal("StopRYLHost");
}

ShareResult GetGPUDetectorResult() {
    // A fixed answer that does not pass through the journal, so the probe cannot force another.
    return kShareNotSupported;
}

ShareResult ActivateContentSharingPicker(bool bActivated, uint32_t uMode) {
    return Journal("ActivateContentSharingPicker", bActivated, uMode);
}

ShareResult HandleShareCaptureEvent(uint32_t uEventType, int32_t iEventData, void* /*pDetail*/) {
    // The detail pointer is neither read nor journalled.
    return Journal("HandleShareCaptureEvent", uEventType, iEventData);
}

ShareResult UpdateContentSharingPickerExcludedWindow(SharePickerAction eAction, uint32_t uWindow) {
    return Journal("UpdateContentSharingPickerExcludedWindow", int32_t{eAction}, uWindow);
}

ShareResult UpdateContentSharingPickerExcludedApplication(SharePickerAction eAction, uint32_t uProcessId) {
    return Journal("UpdateContentSharingPickerExcludedApplication", int32_t{eAction}, uProcessId);
}

ShareResult ConfigureContentSharingPicker(bool bEnable, const ContentSharingPickerConfig* pConfig) {
    // pConfig must not be null, even when bEnable is false. Of the two blocks only the first
    // element of each is recorded.
    return Journal("ConfigureContentSharingPicker", bEnable, uint32_t{pConfig->uPickerByte}, pConfig->uRange,
                   uint32_t{pConfig->firstBlock[0]}, uint32_t{pConfig->secondBlock[0]});
}

}  // namespace kro::share_module
