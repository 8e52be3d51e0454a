/*
 * Lists the displays or applications of the virtual desktop and reports how the list changes.
 * DescribeSources reads the desktop into plain descriptions, which an enumerator keeps; GetSource
 * and Post wrap copies of them in reference-counted objects for the client. Update swaps in a new
 * list and compares ids, Raise reports an event on demand, and both go through Post, which moves
 * the sink's call to the source thread. A source handed out keeps its old values when the desktop
 * changes.
 */
#include "backends/share/ShareSources.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "backends/share/ShareCapturer.h"
#include "backends/share/ShareJournal.h"
#include "backends/share/ShareModuleState.h"
#include "platform/util/RefPtr.h"
#include "platform/util/YqReference.h"

namespace kro::share_module {
namespace {

/// Immutable but for its count.
class ShareSource final : public IShareSource, private CYqReferenceControlT<CYqMutexThread> {
public:
    explicit ShareSource(SourceDescription description) : m_description(std::move(description)) {}

    uint64_t GetId() override { return m_description.uId; }
    ShareSourceType GetType() override { return m_description.eType; }
    uint64_t GetHandle() override { return m_description.uHandle; }

    bool IsShared() override {
        // Asks the capturers at the time of the call. The list is a copy, so the module's lock is
        // free again before a capturer is called, as the lock order demands.
        const auto capturers = Module::Get(&Module::Contents::capturers);
        return std::any_of(capturers.begin(), capturers.end(), [&](const auto& pCapturer) {
            return GetType() == ShareSourceType_Desktop
                       ? pCapturer->IsDisplayShared(GetId())
                       : pCapturer->IsApplicationShared(static_cast<uint32_t>(GetId()));
        });
    }

    // Null means that the source has no rectangle, as with applications. Otherwise the result
    // points into the caller's own storage, so pScratch must not be null.
    const ShareRect* GetRect(ShareRect* pScratch, uint32_t /*uFlags*/) override {
        if (!m_description.rect) {
            return nullptr;
        }
        *pScratch = *m_description.rect;
        return pScratch;
    }

    ShareResult GetName(char* pBuffer, uint32_t uSize) override {
        if (!pBuffer || uSize == 0) {
            return kShareInvalidArgument;
        }
        // copy() adds no terminator and returns the length copied, so one byte is kept back for
        // it. A long name is cut without an error: "Chat" in 3 bytes gives "Ch".
        pBuffer[m_description.name.copy(pBuffer, uSize - 1)] = '\0';
        return kShareOk;
    }

    /// The data of a virtual source is its id.
    ShareResult GetData(void* pBuffer, uint32_t uSize) override {
        if (!pBuffer || uSize < sizeof(m_description.uId)) {
            return kShareInvalidArgument;
        }
        std::memcpy(pBuffer, &m_description.uId, sizeof(m_description.uId));
        return kShareOk;
    }

    uint32_t AddRef() override { return AddReference(); }
    uint32_t Release() override { return ReleaseReference(); }

private:
    const SourceDescription m_description;
};

std::vector<SourceDescription> DescribeSources(ShareSourceType eType) {
    // Works on a copy, so the module's lock is not held during the loops.
    const VirtualDesktop desktop = Module::Get(&Module::Contents::desktop);
    std::vector<SourceDescription> sources;
    if (eType == ShareSourceType_Desktop) {
        for (const VirtualDisplay& display : desktop.displays) {
            sources.push_back({display.uId, eType, display.name, ToShareRect(display.rect), 0});
        }
        return sources;
    }
    for (const VirtualApplication& application : desktop.applications) {
        // Windows are listed back to front, so this is the process's rearmost window, visible or
        // not. A process without windows gets the handle 0.
        const VirtualWindow* pWindow = FindBy(desktop.windows, &VirtualWindow::uProcessId, application.uProcessId);
        sources.push_back(
            {application.uProcessId, eType, application.name, std::nullopt, pWindow ? pWindow->uHandle : 0});
    }
    return sources;
}

}  // namespace

// The list is filled at once, so the first Update reports only what has changed since
// construction.
ShareSourceEnumerator::ShareSourceEnumerator(ShareSourceType eType)
    : m_eType(eType), m_sources(DescribeSources(eType)) {}

void ShareSourceEnumerator::Refresh() {
    Journal("IShareSourceEnumerator::Refresh");
    Update();
}

ShareResult ShareSourceEnumerator::GetSourceCount(int32_t* pCount) {
    std::lock_guard lock(m_mutex);
    *pCount = static_cast<int32_t>(m_sources.size());
    return kShareOk;
}

// The list may have shrunk since GetSourceCount, so a stale index is an ordinary failure. On
// success the caller owns one reference; on failure *ppSource is left untouched.
ShareResult ShareSourceEnumerator::GetSource(int32_t iIndex, IShareSource** ppSource) {
    if (const ShareResult forced = Journal("IShareSourceEnumerator::GetSource", iIndex)) {
        return forced;
    }
    std::lock_guard lock(m_mutex);
    if (iIndex < 0 || static_cast<size_t>(iIndex) >= m_sources.size()) {
        return kShareFailed;
    }
    *ppSource = MakeRef<ShareSource>(m_sources[static_cast<size_t>(iIndex)]).Detach();
    return kShareOk;
}

void ShareSourceEnumerator::Update() {
    std::lock_guard lock(m_mutex);
    // The lock is held from here until the last Post, so that concurrent updates queue their
    // events in the order in which the list changed.
    const std::vector<SourceDescription> before = std::exchange(m_sources, DescribeSources(m_eType));
    const auto reportMissing = [&](const auto& sources, const auto& others, ShareSourceEvent eEvent) {
        for (const SourceDescription& source : sources) {
            if (!FindBy(others, &SourceDescription::uId, source.uId)) {
                Post(eEvent, source);
            }
        }
    };
    // Only ids are compared: going from {1, 2} to {2, 3} reports 1 as deleted, then 3 as added. A
    // source that merely changed its name or rectangle raises no event, though the list takes the
    // new values.
    reportMissing(before, m_sources, ShareSourceEvent_Deleted);
    reportMissing(m_sources, before, ShareSourceEvent_Added);
}

void ShareSourceEnumerator::Raise(ShareSourceEvent eEvent, uint64_t uId) {
    std::lock_guard lock(m_mutex);
    if (const SourceDescription* pListed = FindBy(m_sources, &SourceDescription::uId, uId)) {
        Post(eEvent, *pListed);
    } else if (uId != 0) {
        // An id that is not listed is still reported, by a source that knows only its id and type.
        Post(eEvent, SourceDescription{uId, m_eType, "", std::nullopt, 0});
    } else {
        Post(eEvent, std::nullopt);
    }
}

void ShareSourceEnumerator::Post(ShareSourceEvent eEvent, const std::optional<SourceDescription>& source) {
    // Without a sink the event is dropped, so a sink set later does not receive old events.
    if (!m_sink.IsSet()) {
        return;
    }
    const RefPtr<ShareSource> pSource = source ? MakeRef<ShareSource>(*source) : nullptr;
    // The captured pointer keeps the enumerator alive until the event has run, which requires that
    // a shared_ptr owns it. The source was built beforehand and shows the state at the time of
    // posting.
    PostInvokeEvent(Module::Get(&Module::Contents::pSourceThread).get(), [pSelf = shared_from_this(), eEvent, pSource] {
        pSelf->m_sink.Call([&](IShareSourceEnumSink& sink) { sink.OnShareSourceEvent(eEvent, pSource.Get()); });
    });
}

}  // namespace kro::share_module
