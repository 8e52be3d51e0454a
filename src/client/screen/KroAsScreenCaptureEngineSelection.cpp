// The calls that choose what is shared and what is hidden, and the questions about it.
#include <algorithm>
#include <string>

#include "screen/KroAsScreenCaptureEngine.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

constexpr int32_t kNameCapacity = 256;

/// A screen source as the log shows it; an empty name and type 0 for null.
struct SourceLabel {
    explicit SourceLabel(IKroScreenSource* pSource) {
        if (pSource) {
            // Zero-filled, so the name is empty if GetSourceName writes nothing.
            char szName[kNameCapacity] = {};
            int32_t iLength = kNameCapacity;
            pSource->GetSourceName(szName, &iLength);
            // The search stops at the end of the array, so a name that fills all 256 characters
            // without a terminator is taken whole and not read past.
            name.assign(szName, std::ranges::find(szName, '\0'));
            pSource->GetSourceType(&eType);
        }
    }

    std::string name;
    eKroScreenSourceType eType{};
};

/// The picker knows a window by the low 32 bits of its handle.
uint32_t PickerHandle(void* pWindow) {
    // For example, 0x100000042 becomes 0x42. Handles that differ only in the high bits are the
    // same window to the picker.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pWindow));
}

// Adds in 64 bits and then clamps, because a signed 32-bit overflow is undefined. 2147483000 +
// 1000 gives 2147483647, not a negative number.
int32_t SaturatedSum(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

}  // namespace

// One lock covers both steps, so Stop on another thread cannot remove the capturer between them.
// Forward locks again, which works because the mutex is recursive. A capturer that already exists
// gets the call whatever its type is; eType matters only when one has to be made.
template <typename Method, typename Arg>
KroResult CKroAsScreenCaptureEngine::ForwardCreating(eKroShareType eType, Method pMethod, Arg arg) {
    const std::lock_guard lock(m_engineMutex);
    CreateMissingCapturer(eType);
    return Forward(pMethod, arg);
}

// KRO_S_OK means that the question was answered, not that the answer is yes. Without a capturer
// the result is KRO_E_FAIL and *pAnswer keeps its old value.
template <typename Method, typename Arg>
KroResult CKroAsScreenCaptureEngine::Ask(Method pMethod, Arg arg, bool* pAnswer) {
    if (!pAnswer) {
        return KRO_E_INVALIDARG;
    }
    return WithCapturer(KRO_E_FAIL, [&](Capturer& capturer) {
        *pAnswer = (capturer.*pMethod)(arg);
        return KRO_S_OK;
    });
}

// Adds a desktop or application source, creating the capturer or reusing one of the same type. The
// source is looked up and its label read before the engine lock is taken, which keeps that work
// out of the locked part.
KroResult CKroAsScreenCaptureEngine::AddScreenSource(IKroScreenSource* pSource) {
    const RefPtr<IShareSource> pShareSource = m_sourceFinder.Find(pSource);
    if (!pShareSource) {
        return KRO_E_SCREEN_SOURCE_NOT_FOUND;
    }
    const ShareSourceType eSourceType = pShareSource->GetType();
    // Other source types are refused before the present capturer is touched, so a wrong source
    // cannot end a running window share.
    if (eSourceType != ShareSourceType_Desktop && eSourceType != ShareSourceType_Application) {
        return KRO_E_INVALIDARG;
    }
    const eKroShareType eType = eSourceType == ShareSourceType_Desktop ? KroShareTypeDesktop : KroShareTypeApplication;
    const SourceLabel label(pSource);

    const std::lock_guard lock(m_engineMutex);
    // Only a window share gives way to another type. With a window capturer, a desktop source
    // replaces it; with a desktop capturer, an application source is refused with KRO_E_INVALIDARG
    // and the desktop share goes on.
    if (m_pIShareCaptureEngine && m_eShareType != eType) {
        if (m_eShareType != KroShareTypeWindow) {
            KRO_SHARE_WARNING("CKroAsScreenCaptureEngine::AddScreenSource, cannot add eKroShareType="
                              << ShareTypeName(eType) << " to " << ShareTypeName(m_eShareType));
            return KRO_E_INVALIDARG;
        }
        // Destroying clears the pointer, without which _CreateScreenCapturer would reuse the
        // window capturer. Unlike Stop, this leaves m_exclusions filled, so the new capturer is
        // told to hide the same windows and processes.
        _DestroyScreenCapturer();
        KRO_SHARE_INFO("CKroAsScreenCaptureEngine::AddScreenSource to eKroShareType=" << eType
                                                                                      << " from KroShareTypeWindow");
    }
    const ShareResult ret = _CreateScreenCapturer(eType, pShareSource.Get());
    KRO_SHARE_CHECKPOINT("CKroAsScreenCaptureEngine::AddScreenSource " << KRO_PAIR(ret) << KRO_PAIR(pSource)
                                                                       << ", szSourceName=" << label.name
                                                                       << ", eKroScreenSourceType=" << label.eType);
    return MapShareEngineResult(ret);
}

// Without a capturer there is nothing to remove, so kShareOk is mapped and returned.
// RemoveSharedWindow and RemoveSharedProcess answer KRO_E_FAIL in that case.
KroResult CKroAsScreenCaptureEngine::RemoveScreenSource(IKroScreenSource* pSource) {
    const RefPtr<IShareSource> pShareSource = m_sourceFinder.Find(pSource);
    const SourceLabel label(pSource);

    const std::lock_guard lock(m_engineMutex);
    const ShareResult ret =
        m_pIShareCaptureEngine ? m_pIShareCaptureEngine->RemoveSource(pShareSource.Get()) : kShareOk;
    KRO_SHARE_INFO("CKroAsScreenCaptureEngine::RemoveScreenSource ret=" << ret << ",pSource=" << pSource
                                                                        << "SourceName=" << label.name
                                                                        << "eKroScreenSourceType=" << label.eType);
    return MapShareEngineResult(ret);
}

// The first window added creates a window capturer; later ones go to the same capturer.
KroResult CKroAsScreenCaptureEngine::AddSharedWindow(void* pWindow) {
    return ForwardCreating(KroShareTypeWindow, &Capturer::AddSharedWindow, pWindow);
}

KroResult CKroAsScreenCaptureEngine::RemoveSharedWindow(void* pWindow) {
    return Forward(&Capturer::RemoveSharedWindow, pWindow);
}

// The picker is told even when there is no capturer, but the call then answers KRO_E_FAIL and the
// window is not remembered in m_exclusions. The lock is held throughout, so the remembered set and
// the capturer cannot be changed by another thread halfway.
KroResult CKroAsScreenCaptureEngine::AddUnSharedWindow(void* pWindow) {
    const std::lock_guard lock(m_engineMutex);
    CKroAsModule::UpdateContentSharingPickerExcludedWindow(SharePickerAction_Add, PickerHandle(pWindow));
    if (m_pIShareCaptureEngine) {
        // Remembered for _CreateScreenCapturer, which repeats it to a replacement capturer. Adding
        // the same window twice keeps one entry.
        m_exclusions.windows.insert(pWindow);
    }
    return Forward(&Capturer::AddUnSharedWindow, pWindow);
}

KroResult CKroAsScreenCaptureEngine::RemoveUnSharedWindow(void* pWindow) {
    const std::lock_guard lock(m_engineMutex);
    CKroAsModule::UpdateContentSharingPickerExcludedWindow(SharePickerAction_Remove, PickerHandle(pWindow));
    // If the entry stayed, a replacement capturer would hide the window again. Erasing a window
    // that was never added does nothing.
    m_exclusions.windows.erase(pWindow);
    return Forward(&Capturer::RemoveUnSharedWindow, pWindow);
}

// This and the other handle, name and id entry calls go straight to the capturer. They neither
// create one nor remember the entry here, so a replacement capturer does not get it from
// m_exclusions.
KroResult CKroAsScreenCaptureEngine::AddHandleEntryA(uint64_t uHandle) {
    return Forward(&Capturer::AddHandleEntryA, uHandle);
}

KroResult CKroAsScreenCaptureEngine::RemoveHandleEntryA(uint64_t uHandle) {
    return Forward(&Capturer::RemoveHandleEntryA, uHandle);
}

KroResult CKroAsScreenCaptureEngine::AddNameEntryA(const char* pszName) {
    return Forward(&Capturer::AddNameEntryA, pszName);
}

KroResult CKroAsScreenCaptureEngine::RemoveNameEntryA(const char* pszName) {
    return Forward(&Capturer::RemoveNameEntryA, pszName);
}

KroResult CKroAsScreenCaptureEngine::AddIdEntry(uint32_t uId) {
    return Forward(&Capturer::AddIdEntry, uId);
}

KroResult CKroAsScreenCaptureEngine::RemoveIdEntry(uint32_t uId) {
    return Forward(&Capturer::RemoveIdEntry, uId);
}

KroResult CKroAsScreenCaptureEngine::AddHandleEntryB(uint64_t uHandle) {
    return Forward(&Capturer::AddHandleEntryB, uHandle);
}

KroResult CKroAsScreenCaptureEngine::RemoveHandleEntryB(uint64_t uHandle) {
    return Forward(&Capturer::RemoveHandleEntryB, uHandle);
}

KroResult CKroAsScreenCaptureEngine::AddNameEntryB(const char* pszName) {
    return Forward(&Capturer::AddNameEntryB, pszName);
}

KroResult CKroAsScreenCaptureEngine::RemoveNameEntryB(const char* pszName) {
    return Forward(&Capturer::RemoveNameEntryB, pszName);
}

// Creates an application capturer when there is none, the type that AddScreenSource also uses for
// application sources.
KroResult CKroAsScreenCaptureEngine::AddSharedProcess(uint32_t uProcessId) {
    return ForwardCreating(KroShareTypeApplication, &Capturer::AddSharedProcess, uProcessId);
}

KroResult CKroAsScreenCaptureEngine::RemoveSharedProcess(uint32_t uProcessId) {
    return Forward(&Capturer::RemoveSharedProcess, uProcessId);
}

// Works as AddUnSharedWindow does, except that the picker gets the process id unshortened.
KroResult CKroAsScreenCaptureEngine::AddUnSharedProcess(uint32_t uProcessId) {
    const std::lock_guard lock(m_engineMutex);
    CKroAsModule::UpdateContentSharingPickerExcludedApplication(SharePickerAction_Add, uProcessId);
    if (m_pIShareCaptureEngine) {
        m_exclusions.processes.insert(uProcessId);
    }
    return Forward(&Capturer::AddUnSharedProcess, uProcessId);
}

KroResult CKroAsScreenCaptureEngine::RemoveUnSharedProcess(uint32_t uProcessId) {
    const std::lock_guard lock(m_engineMutex);
    CKroAsModule::UpdateContentSharingPickerExcludedApplication(SharePickerAction_Remove, uProcessId);
    // Keeps the process from being hidden again when a window share is replaced.
    m_exclusions.processes.erase(uProcessId);
    return Forward(&Capturer::RemoveUnSharedProcess, uProcessId);
}

KroResult CKroAsScreenCaptureEngine::SelectSharedDisplayWayLand(const char* pszConnector) {
    // Null is refused before ForwardCreating, so a bad call does not leave a new capturer behind.
    return pszConnector ? ForwardCreating(KroShareTypeDesktop, &Capturer::SelectSharedDisplayWayLand, pszConnector)
                        : KRO_E_INVALIDARG;
}

KroResult CKroAsScreenCaptureEngine::SelectSharedDisplay(uint64_t uDisplayId) {
    return ForwardCreating(KroShareTypeDesktop, &Capturer::SelectSharedDisplay, uDisplayId);
}

KroResult CKroAsScreenCaptureEngine::SetShareableContentFilter(uint64_t uFilter) {
    // The filter decides which type of capturer is made. If its type is KroShareTypeNull none is
    // created, and the call answers KRO_E_FAIL unless a capturer already exists.
    return ForwardCreating(CKroAsModule::GetContentSharingPickerFilterType(uFilter),
                           &Capturer::SetShareableContentFilter, uFilter);
}

KroResult CKroAsScreenCaptureEngine::SelectSharedPortion(const KroScreenRect* pRect) {
    if (!pRect) {
        return KRO_E_INVALIDARG;
    }
    // Turns position and size into two corners: x 100 with width 300 gives 100 and 400. The far
    // edges are saturated, so a huge width ends at INT32_MAX and does not wrap round.
    const ShareRect rect{pRect->x, pRect->y, SaturatedSum(pRect->x, pRect->width),
                         SaturatedSum(pRect->y, pRect->height)};
    return ForwardCreating(KroShareTypeDesktop, &Capturer::SelectSharedPortion, &rect);
}

KroResult CKroAsScreenCaptureEngine::IsDesktopSharing() {
    return KRO_E_FAIL;  // Whatever is shared; kept for compatibility.
}

KroResult CKroAsScreenCaptureEngine::IsApplicationShared(uint32_t uProcessId, bool* pShared) {
    return Ask(&Capturer::IsApplicationShared, uProcessId, pShared);
}

KroResult CKroAsScreenCaptureEngine::IsWindowShared(void* pWindow, bool* pShared) {
    // The capturer gets the whole handle as an integer, not the 32-bit form that the picker uses.
    return Ask(&Capturer::IsWindowShared, reinterpret_cast<uintptr_t>(pWindow), pShared);
}

KroResult CKroAsScreenCaptureEngine::IsDisplayShared(uint64_t uDisplayId, bool* pShared) {
    return Ask(&Capturer::IsDisplayShared, uDisplayId, pShared);
}

KroResult CKroAsScreenCaptureEngine::GetSharedAppCount(uint32_t* pCount) {
    if (!pCount) {
        return KRO_E_INVALIDARG;
    }
    // The capturer writes the count itself. OkOrFail reduces each failure to KRO_E_FAIL, whereas
    // Forward maps the module's result.
    return WithCapturer(KRO_E_FAIL, [&](Capturer& capturer) { return OkOrFail(capturer.GetSharedAppCount(pCount)); });
}

// Succeeds without the lock or a capturer and changes nothing.
KroResult CKroAsScreenCaptureEngine::CaptureEngineMethod47() {
    return KRO_S_OK;
}

KroResult CKroAsScreenCaptureEngine::CaptureEngineMethod63(uint64_t uValue) {
    return WithCapturer(KRO_E_FAIL,
                        [&](Capturer& capturer) { return OkOrFail(capturer.CaptureEngineMethod63(uValue)); });
}

KroResult CKroAsScreenCaptureEngine::CaptureEngineMethod64(uint64_t uValue, uint32_t uArgument) {
    // Differs from its neighbours in two ways: having no capturer is a success, and the capturer's
    // number is returned as a KroResult by a plain cast, without mapping.
    return WithCapturer(KRO_S_OK, [&](Capturer& capturer) {
        return static_cast<KroResult>(capturer.CaptureEngineMethod64(uValue, uArgument));
    });
}

KroResult CKroAsScreenCaptureEngine::CaptureEngineMethod67(uint64_t uValue) {
    return WithCapturer(KRO_E_FAIL,
                        [&](Capturer& capturer) { return OkOrFail(capturer.CaptureEngineMethod67(uValue)); });
}

}  // namespace kro
