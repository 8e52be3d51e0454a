#include "screen/KroShareSourceFinder.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "screen/KroAsModule.h"
#include "screen/KroAsScreenSource.h"

namespace kro {
namespace {

constexpr uint32_t kIdCapacity = 32;

/// Nothing for an id that is no decimal number.
std::optional<uint64_t> ReadId(IKroScreenSource& source) {
    char szId[kIdCapacity] = {};
    uint32_t uLength = kIdCapacity;
    source.GetSourceId(szId, &uLength);
    const char* pEnd = std::ranges::find(szId, '\0');
    uint64_t uId = 0;
    const std::from_chars_result parsed = std::from_chars(szId, pEnd, uId);
    return parsed.ec == std::errc() && parsed.ptr == pEnd ? std::optional(uId) : std::nullopt;
}

}  // namespace

RefPtr<IShareSource> CKroShareSourceFinder::Find(IKroScreenSource* pSource) {
    eKroScreenSourceType eType{};
    if (!pSource || KroFailed(pSource->GetSourceType(&eType)) || ToShareSourceType(eType) == ShareSourceType_Unknown) {
        return nullptr;
    }
    const std::optional<uint64_t> id = ReadId(*pSource);
    return id ? Find(ToShareSourceType(eType), *id) : nullptr;
}

RefPtr<IShareSource> CKroShareSourceFinder::Find(ShareSourceType eType, uint64_t uId) {
    const std::lock_guard lock(m_mutex);
    if (!m_pShareSourceEnumerator || m_pShareSourceEnumerator->GetSourceType() != eType) {
        DestroyEnumerator();
        m_pShareSourceEnumerator = CKroAsModule::CreateShareSourceEnumerator(eType, false);
    }
    if (!m_pShareSourceEnumerator) {
        return nullptr;
    }
    int32_t iCount = 0;
    m_pShareSourceEnumerator->Refresh();
    m_pShareSourceEnumerator->GetSourceCount(&iCount);
    for (int32_t i = 0; i < iCount; ++i) {
        RefPtr<IShareSource> pSource;
        m_pShareSourceEnumerator->GetSource(i, pSource.Receive());
        if (pSource && pSource->GetId() == uId) {
            return pSource;
        }
    }
    return nullptr;
}

void CKroShareSourceFinder::DestroyEnumerator() {
    if (m_pShareSourceEnumerator) {
        CKroAsModule::DestroyShareSourceEnumerator(std::exchange(m_pShareSourceEnumerator, nullptr));
    }
}

}  // namespace kro
