#pragma once

#include <memory>

#include "platform/config/ZindleEntity.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// A track's hold on the statistics entity of its call. Any thread may call it; a leaf lock guards the pointer.
class CKroStatisticsEntity {
public:
    /// KRO_S_FALSE when it holds that call's entity already. Otherwise it lets go of the old one and answers what
    /// the store does; after a failure it holds none.
    KroResult Acquire(KroMediaType eKind, uint32_t uCallId);
    void Reset();

    /// Null when it holds none. The entity stays valid as long as the result is kept.
    std::shared_ptr<kroStore::IZindleEntity> Get() const;

private:
    mutable CYqMutexThread m_mutex;
    std::shared_ptr<kroStore::IZindleEntity> m_pEntity;
};

}  // namespace kro
