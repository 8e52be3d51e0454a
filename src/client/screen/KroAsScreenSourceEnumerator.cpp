#include <algorithm>
#include <vector>

#include "core/KroMediaEventNotifier.h"
#include "core/KroOutValue.h"
#include "screen/KroAsModule.h"
#include "screen/KroAsScreenSource.h"
#include "screen/KroScreenFactories.h"
#include "screen/KroScreenTrace.h"

namespace kro {
namespace {

using Observer = IKroScreenSourceEnumeratorEventObserver;

constexpr char kRefresh[] = "CKroAsScreenSourceEnumerator::Refresh";
constexpr char kOnEvent[] = "CKroAsScreenSourceEnumerator::OnShareSourceEvent";

/// The host calls it on any thread, the module reports on its own. m_mutex guards the list, and stays locked while
/// the observers hear of an event that has a source.
class CKroAsScreenSourceEnumerator final
    : public CKroObject<Offers<IKroScreenSourceEnumerator, IKroMediaEventNotifier>,
                        CKroMediaEventNotifier<IKroScreenSourceEnumerator, Observer>, IShareSourceEnumSink> {
public:
    CKroAsScreenSourceEnumerator(eKroScreenSourceType eType, bool bFlag)
        : m_pShareEnumerator(CKroAsModule::CreateShareSourceEnumerator(ToShareSourceType(eType), bFlag)),
          m_eType(eType) {
        if (m_pShareEnumerator) {
            const std::lock_guard lock(m_mutex);
            m_pShareEnumerator->SetSink(this);
            LoadSources();
        }
    }

    ~CKroAsScreenSourceEnumerator() override {
        if (m_pShareEnumerator) {
            // Waits for a running event here, because its observers may need the module lock.
            m_pShareEnumerator->SetSink(nullptr);
            CKroAsModule::DestroyShareSourceEnumerator(m_pShareEnumerator);
        }
    }

    KroResult GetNumber(uint32_t* pCount) override {
        const std::lock_guard lock(m_mutex);
        return WriteOut(pCount, static_cast<uint32_t>(m_sources.size()));
    }

    KroResult GetSource(int32_t iIndex, IKroScreenSource** ppSource) override {
        const std::lock_guard lock(m_mutex);
        if (!ppSource || iIndex < 0 || iIndex >= std::ssize(m_sources)) {
            return KRO_E_FAIL;
        }
        *ppSource = RefPtr(m_sources[static_cast<size_t>(iIndex)]).Detach();
        return KRO_S_OK;
    }

    KroResult Refresh() override {
        if (!m_pShareEnumerator) {
            return KRO_E_FAIL;
        }
        m_pShareEnumerator->Refresh();
        return KRO_S_OK;
    }

    KroResult ReservedSource(IKroScreenSource*) override { return KRO_E_FAIL; }

    ShareResult OnShareSourceEvent(ShareSourceEvent eEvent, IShareSource* pSource) override {
        const bool bAboutList = eEvent == ShareSourceEvent_ListChanging || eEvent == ShareSourceEvent_ListChanged;
        if (!bAboutList && !pSource) {
            KRO_SHARE_WARNING(kOnEvent << ",SourceType=" << m_eType << ", lpSource is NULL, SourceType=" << m_eType);
            return kShareFailed;
        }
        const uint64_t uId = bAboutList ? UINT64_MAX : pSource->GetId();
        KRO_SHARE_INFO(kOnEvent << ",SourceType=" << m_eType << ",event=" << eEvent << ",SourceId=" << uId);
        switch (eEvent) {
            case ShareSourceEvent_Added:
                return OnAdded(*pSource);
            case ShareSourceEvent_Deleted:
                return OnListedSource(KroScreenSourceRemoved, "KroScreenSourceRemoved", uId);
            case ShareSourceEvent_Shared:
                return OnListedSource(KroScreenSourceShared, "KroScreenSourceShared", uId);
            case ShareSourceEvent_Unshared:
                return OnListedSource(KroScreenSourceUnshared, "KroScreenSourceUnshared", uId);
            case ShareSourceEvent_ListChanging:
                return Notify(KroScreenSourceListChanging, nullptr);
            case ShareSourceEvent_ListChanged:
                return Notify(KroScreenSourceListChanged, nullptr);
        }
        KRO_SHARE_ERROR(kOnEvent << ",SourceType=" << m_eType << ",invalid event=" << eEvent << ",sourceid=" << uId);
        return kShareFailed;
    }

private:
    using Sources = std::vector<RefPtr<CKroAsScreenSource>>;

    Sources::iterator Find(uint64_t uId) {
        return std::ranges::find_if(m_sources, [&](const auto& pSource) { return pSource->Id() == uId; });
    }

    /// Null without memory.
    RefPtr<CKroAsScreenSource> Append(IShareSource& source) {
        RefPtr<CKroAsScreenSource> pSource = MakeRef<CKroAsScreenSource>(source);
        if (pSource) {
            m_sources.push_back(pSource);
        }
        return pSource;
    }

    void LoadSources() {
        int32_t iCount = 0;
        m_pShareEnumerator->Refresh();
        m_pShareEnumerator->GetSourceCount(&iCount);
        for (int32_t i = 0; i < iCount; ++i) {
            RefPtr<IShareSource> pSource;
            if (m_pShareEnumerator->GetSource(i, pSource.Receive()) == kShareFailed || !pSource) {
                KRO_SHARE_ERROR(kRefresh << ",SourceType=" << m_eType << ",fail[ScreenShare]");
                return;
            }
            if (Find(pSource->GetId()) == m_sources.end() && Append(*pSource)) {
                KRO_SHARE_INFO(kRefresh << ",SourceType=" << m_eType << ",SourceId=" << pSource->GetId());
            }
        }
        KRO_SHARE_INFO(kRefresh << ",SourceType=" << m_eType << ",TotalCount=" << iCount);
    }

    ShareResult OnAdded(IShareSource& source) {
        const std::lock_guard lock(m_mutex);
        if (Find(source.GetId()) != m_sources.end()) {
            return kShareOk;
        }
        const RefPtr<CKroAsScreenSource> pSource = Append(source);
        if (!pSource) {
            return kShareFailed;
        }
        TraceChange(" Add", pSource->Id());
        return Notify(KroScreenSourceAdded, pSource.Get());
    }

    ShareResult OnListedSource(eKroScreenSourceEvent eEvent, const char* pszEvent, uint64_t uId) {
        const std::lock_guard lock(m_mutex);
        const auto it = Find(uId);
        if (it == m_sources.end()) {
            KRO_SHARE_ERROR(kOnEvent << ",SourceType=" << m_eType << "," << pszEvent
                                     << " fail to find matched source, sourceid=" << uId);
            return kShareFailed;
        }
        const RefPtr<CKroAsScreenSource> pSource = *it;
        if (eEvent == KroScreenSourceRemoved) {
            m_sources.erase(it);
            TraceChange(" Delete", uId);
        }
        return Notify(eEvent, pSource.Get());
    }

    void TraceChange(const char* pszChange, uint64_t uId) const {
        KRO_SHARE_INFO(kOnEvent << pszChange << ",SourceType=" << m_eType << ",SourceId=" << uId
                                << ",TotalCount=" << m_sources.size());
    }

    ShareResult Notify(eKroScreenSourceEvent eEvent, IKroScreenSource* pSource) {
        NotifyObservers<Observer>([&](Observer& observer) { observer.OnScreenSourceEvent(this, eEvent, pSource); });
        return kShareOk;
    }

    IShareSourceEnumerator* const m_pShareEnumerator;  ///< Null without the module.
    const eKroScreenSourceType m_eType;
    CYqMutexThreadRecursive m_mutex;
    Sources m_sources;
};

}  // namespace

RefPtr<IKroScreenSourceEnumerator> NewScreenSourceEnumerator(eKroScreenSourceType eType, bool bFlag) {
    if (eType == KroScreenSourceType_Camera) {
        return nullptr;
    }
    return MakeRef<CKroAsScreenSourceEnumerator>(eType, bFlag);
}

}  // namespace kro
