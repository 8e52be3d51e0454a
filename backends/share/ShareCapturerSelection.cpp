// The calls that tell a capturer what to share and what to hide.
#include "backends/share/ShareCapturer.h"
#include "backends/share/ShareModuleState.h"

namespace kro::share_module {
namespace {

uint64_t HandleOf(void* pWindow) {
    return reinterpret_cast<uintptr_t>(pWindow);
}

/// Raises the event for each source that `selection` shares and `other` does not.
void RaiseForDifference(const ShareSelection& selection, const ShareSelection& other, ShareSourceEvent eEvent) {
    // Only displays and processes raise events; changes to windows, hidden items, portion or
    // colour pass silently. A display also counts as different when the other selection has none.
    if (selection.display && selection.display != other.display) {
        Module::RaiseSourceEvent(eEvent, ShareSourceType_Desktop, *selection.display);
    }
    for (const uint32_t uProcessId : selection.processes) {
        if (!other.processes.contains(uProcessId)) {
            Module::RaiseSourceEvent(eEvent, ShareSourceType_Application, uProcessId);
        }
    }
}

}  // namespace

// Looks among displays first, then processes, then windows, so an id found in two lists gets the
// earlier type. An id found nowhere gives KroShareTypeNull.
eKroShareType ShareTypeOfFilter(uint64_t uFilter) {
    const VirtualDesktop desktop = Module::Get(&Module::Contents::desktop);
    if (FindBy(desktop.displays, &VirtualDisplay::uId, uFilter)) {
        return KroShareTypeDesktop;
    }
    if (FindBy(desktop.applications, &VirtualApplication::uProcessId, uFilter)) {
        return KroShareTypeApplication;
    }
    return FindBy(desktop.windows, &VirtualWindow::uHandle, uFilter) ? KroShareTypeWindow : KroShareTypeNull;
}

// The template is defined in this source file, so only the methods here can use it; other files go
// through plain methods such as ClearSelection. Callers journal the call while building `forced`,
// before the lock is taken. No frame is requested: the change shows in the next one that
// BeginFrame accepts.
template <class Change>
ShareResult ShareCapturer::ChangeSelection(ShareResult forced, Change change) {
    if (forced != kShareOk) {
        return forced;
    }
    std::lock_guard lock(m_mutex);
    // The copy lets both passes compare old and new. Going from display 1 to display 2 raises
    // Unshared for 1, then Shared for 2; setting the same display again raises nothing. The lock
    // covers the change and both passes, so changes from two threads cannot mix their events.
    const ShareSelection before = m_selection;
    change(m_selection);
    RaiseForDifference(before, m_selection, ShareSourceEvent_Unshared);
    RaiseForDifference(m_selection, before, ShareSourceEvent_Shared);
    return kShareOk;
}

void ShareCapturer::ClearSelection() {
    // Passes kShareOk instead of a journal answer, so nothing forced can hold back the Unshared
    // events when a capturer is destroyed. It resets the two kinds of source that raise events.
    ChangeSelection(kShareOk, [](ShareSelection& s) {
        s.display.reset();
        s.processes.clear();
    });
}

ShareResult ShareCapturer::AddSource(IShareSource* pSource) {
    if (!pSource) {
        return kShareInvalidArgument;
    }
    // The source is asked for its id and type before ChangeSelection takes the lock.
    const uint64_t uId = pSource->GetId();
    const bool bDisplay = pSource->GetType() == ShareSourceType_Desktop;
    // A display replaces the one before it, while processes add up. Any type other than Desktop is
    // taken as a process, its id cut to 32 bits.
    return ChangeSelection(Note("AddSource", uId), [&](ShareSelection& s) {
        if (bDisplay) {
            s.display = uId;
        } else {
            s.processes.insert(static_cast<uint32_t>(uId));
        }
    });
}

ShareResult ShareCapturer::RemoveSource(IShareSource* pSource) {
    if (!pSource) {
        // A null source is journalled as 0 and gives the journal's answer, where AddSource rejects
        // it without an entry.
        return Note("RemoveSource", 0);
    }
    const uint64_t uId = pSource->GetId();
    const bool bDisplay = pSource->GetType() == ShareSourceType_Desktop;
    return ChangeSelection(Note("RemoveSource", uId), [&](ShareSelection& s) {
        if (!bDisplay) {
            s.processes.erase(static_cast<uint32_t>(uId));
        } else if (s.display == uId) {
            // Reached only for the display that is shared now; removing display 2 while 1 is
            // shared changes nothing. The portion goes together with its display.
            s.display.reset();
            s.portion.reset();
        }
    });
}

// The handle is not looked up on the desktop, so a window may be added before it exists. Adding it
// twice has no further effect.
ShareResult ShareCapturer::AddSharedWindow(void* pWindow) {
    const uint64_t uHandle = HandleOf(pWindow);
    return ChangeSelection(Note("AddSharedWindow", uHandle), [&](auto& s) { s.windows.insert(uHandle); });
}

ShareResult ShareCapturer::RemoveSharedWindow(void* pWindow) {
    const uint64_t uHandle = HandleOf(pWindow);
    return ChangeSelection(Note("RemoveSharedWindow", uHandle), [&](auto& s) { s.windows.erase(uHandle); });
}

// Hidden windows are a set of their own: adding a window here does not take it out of the shared
// ones. The same holds for hidden processes.
ShareResult ShareCapturer::AddUnSharedWindow(void* pWindow) {
    const uint64_t uHandle = HandleOf(pWindow);
    return ChangeSelection(Note("AddUnSharedWindow", uHandle), [&](auto& s) { s.hiddenWindows.insert(uHandle); });
}

ShareResult ShareCapturer::RemoveUnSharedWindow(void* pWindow) {
    const uint64_t uHandle = HandleOf(pWindow);
    return ChangeSelection(Note("RemoveUnSharedWindow", uHandle), [&](auto& s) { s.hiddenWindows.erase(uHandle); });
}

ShareResult ShareCapturer::AddSharedProcess(uint32_t uProcessId) {
    return ChangeSelection(Note("AddSharedProcess", uProcessId), [&](auto& s) { s.processes.insert(uProcessId); });
}

ShareResult ShareCapturer::RemoveSharedProcess(uint32_t uProcessId) {
    return ChangeSelection(Note("RemoveSharedProcess", uProcessId), [&](auto& s) { s.processes.erase(uProcessId); });
}

ShareResult ShareCapturer::AddUnSharedProcess(uint32_t uProcessId) {
    return ChangeSelection(Note("AddUnSharedProcess", uProcessId),
                           [&](auto& s) { s.hiddenProcesses.insert(uProcessId); });
}

ShareResult ShareCapturer::RemoveUnSharedProcess(uint32_t uProcessId) {
    return ChangeSelection(Note("RemoveUnSharedProcess", uProcessId),
                           [&](auto& s) { s.hiddenProcesses.erase(uProcessId); });
}

ShareResult ShareCapturer::SelectSharedDisplayWayLand(const char* pszConnector) {
    // Journalled before the lookup, so a call with an unknown connector leaves an entry too. Such
    // a call answers kShareInvalidArgument even when another answer is forced.
    const ShareResult forced = Note("SelectSharedDisplayWayLand", pszConnector);
    // pDisplay points into this copy, which must live until ChangeSelection has read the id.
    const VirtualDesktop desktop = Module::Get(&Module::Contents::desktop);
    const VirtualDisplay* pDisplay =
        pszConnector ? FindBy(desktop.displays, &VirtualDisplay::connector, pszConnector) : nullptr;
    if (!pDisplay) {
        return kShareInvalidArgument;
    }
    return ChangeSelection(forced, [&](auto& s) { s.display = pDisplay->uId; });
}

ShareResult ShareCapturer::SelectSharedDisplay(uint64_t uDisplayId) {
    const ShareResult forced = Note("SelectSharedDisplay", uDisplayId);
    // Unlike AddSource, this accepts only an id that is a display on the desktop at this moment.
    if (ShareTypeOfFilter(uDisplayId) != KroShareTypeDesktop) {
        return kShareInvalidArgument;
    }
    return ChangeSelection(forced, [&](auto& s) { s.display = uDisplayId; });
}

ShareResult ShareCapturer::SetShareableContentFilter(uint64_t uFilter) {
    const ShareResult forced = Note("SetShareableContentFilter", uFilter);
    const eKroShareType eType = ShareTypeOfFilter(uFilter);
    // The filter must be of the type the capturer was made for. This turns away unknown ids too,
    // because CreateShareCaptureEngine makes no capturer of type Null; the last branch below is
    // thus left with windows.
    if (eType != GetShareType()) {
        return kShareInvalidArgument;
    }
    return ChangeSelection(forced, [&](ShareSelection& s) {
        if (eType == KroShareTypeDesktop) {
            s.display = uFilter;
        } else if (eType == KroShareTypeApplication) {
            // Replaces the whole set, where AddSharedProcess adds to it. With 100 and 200 shared,
            // a filter of 300 raises Unshared for both and then Shared for 300.
            s.processes = {static_cast<uint32_t>(uFilter)};
        } else {
            s.windows = {uFilter};
        }
    });
}

ShareResult ShareCapturer::SelectSharedPortion(const ShareRect* pRect) {
    const ShareResult forced = Note("SelectSharedPortion", pRect->left, pRect->top, pRect->right, pRect->bottom);
    // Rejects empty and inverted rectangles: left 100 with right 100 has no width. Whether the
    // portion lies on the shared display is not checked here.
    if (pRect->right <= pRect->left || pRect->bottom <= pRect->top) {
        return kShareInvalidArgument;
    }
    return ChangeSelection(forced, [&](auto& s) { s.portion = *pRect; });
}

ShareResult ShareCapturer::SetAppShareBackgroundColor(uint32_t uColor) {
    return ChangeSelection(Note("SetAppShareBackgroundColor", uColor), [&](auto& s) { s.uBackgroundColor = uColor; });
}

// This and the two queries below answer from the selection alone; the process, window or display
// need not be on the desktop.
bool ShareCapturer::IsApplicationShared(uint32_t uProcessId) {
    std::lock_guard lock(m_mutex);
    return m_selection.processes.contains(uProcessId);
}

bool ShareCapturer::IsWindowShared(uint64_t uWindow) {
    std::lock_guard lock(m_mutex);
    return m_selection.windows.contains(uWindow);
}

bool ShareCapturer::IsDisplayShared(uint64_t uDisplayId) {
    std::lock_guard lock(m_mutex);
    // With no display selected the comparison is false for every id, 0 included.
    return m_selection.display == uDisplayId;
}

ShareResult ShareCapturer::GetSharedAppCount(uint32_t* pCount) {
    std::lock_guard lock(m_mutex);
    *pCount = static_cast<uint32_t>(m_selection.processes.size());
    // Comes after the count is written, so the caller gets the count even with a forced answer.
    return Note("GetSharedAppCount");
}

}  // namespace kro::share_module
