#pragma once

#include "kro/KroScreenSource.h"
#include "platform/share/ShareSource.h"
#include "platform/util/RefPtr.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// Finds the sharing module's source for a screen source, which the host may have made itself.
///
/// Any thread may call it. m_mutex guards the enumerator, which is kept from one search to the next; it is taken
/// before the module lock.
class CKroShareSourceFinder {
public:
    ~CKroShareSourceFinder() { DestroyEnumerator(); }

    /// Null when there is none.
    RefPtr<IShareSource> Find(IKroScreenSource* pSource);

private:
    RefPtr<IShareSource> Find(ShareSourceType eType, uint64_t uId);
    void DestroyEnumerator();

    CYqMutexThread m_mutex;
    IShareSourceEnumerator* m_pShareSourceEnumerator = nullptr;
};

}  // namespace kro
