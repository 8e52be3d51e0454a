/*
 * Maps each alignment from 0 to 128 to at most one live allocator through an array of plain
 * pointers. GetAllocator fills a slot on demand, an allocator's last Release clears it through
 * Forget, and Recycle uses it to find where a finished package goes.
 */
#include "core/KroPackageAllocatorRegistry.h"

#include <mutex>

#include "core/KroGlobals.h"
#include "core/KroPackageAllocator.h"

namespace kro {

CKroPackageAllocatorRegistry& CKroPackageAllocatorRegistry::Instance() {
    static constinit CKroPackageAllocatorRegistry s_registry;
    return s_registry;
}

KroResult CKroPackageAllocatorRegistry::GetAllocator(uint32_t uAlignment, IKroMediaPackageAllocator** ppAllocator) {
    if (!ppAllocator || uAlignment > kMaxAlignment) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(AllocatorTableMutex());
    // Refers to the slot itself, so a new allocator is in the table at once. If creation fails,
    // the slot stays null and the next call tries again.
    IKroMediaPackageAllocator*& pAllocator = m_allocators[uAlignment];
    if (!pAllocator) {
        pAllocator = new (std::nothrow) CKroPackageAllocatorLite(uAlignment);
    }
    *ppAllocator = RefPtr<IKroMediaPackageAllocator>(pAllocator).Detach();
    return pAllocator ? KRO_S_OK : KRO_E_OUTOFMEMORY;
}

bool CKroPackageAllocatorRegistry::Recycle(uint32_t uAlignment, IKroMediaPackage* pPackage) {
    // Held during RecyclePackage too, so the allocator cannot be deleted meanwhile: its last
    // Release waits for this mutex.
    const std::lock_guard lock(AllocatorTableMutex());
    IKroMediaPackageAllocator* pAllocator = m_allocators[uAlignment];
    return pAllocator && pAllocator->RecyclePackage(pPackage) == KRO_S_OK;
}

}  // namespace kro
