/*
 * Creates a call's entity in the store and shares it by reference count, so Reset() drops just
 * this object's share.
 */
#include "core/KroStatisticsEntity.h"

namespace kro {

KroResult CKroStatisticsEntity::Acquire(KroMediaType eKind, uint32_t uCallId) {
    const std::lock_guard lock(m_mutex);
    if (m_pEntity && m_pEntity->GetCallId() == uCallId) {
        return KRO_S_FALSE;
    }
    m_pEntity.reset();
    kroStore::IZindleEntity* pEntity = nullptr;
    const KroResult result = kroStore::createZindleEntity(eKind, uCallId, &pEntity);
    if (KroSucceeded(result) && pEntity) {
        // The deleter keeps its own copy of the kind and call id, because the last share may go
        // after another call's entity was acquired.
        m_pEntity.reset(pEntity, [=](kroStore::IZindleEntity* p) { kroStore::releaseZindleEntity(eKind, uCallId, p); });
    }
    return result;
}

void CKroStatisticsEntity::Reset() {
    const std::lock_guard lock(m_mutex);
    m_pEntity.reset();
}

std::shared_ptr<kroStore::IZindleEntity> CKroStatisticsEntity::Get() const {
    const std::lock_guard lock(m_mutex);
    return m_pEntity;
}

}  // namespace kro
