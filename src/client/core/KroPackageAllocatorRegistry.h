#pragma once

#include <array>

#include "kro/KroMediaPackage.h"

namespace kro {

/// The process's package allocators, at most one per alignment. It holds no reference: an allocator leaves the
/// table with its last Release.
///
/// Any thread may call it; AllocatorTableMutex() guards the table. There is one object, which needs no destructor
/// and so still works when a host releases packages from its own static destructors.
class CKroPackageAllocatorRegistry {
public:
    static constexpr uint32_t kMaxAlignment = 128;

    static CKroPackageAllocatorRegistry& Instance();

    /// The allocator of that alignment, made if need be, with one reference for the caller.
    KroResult GetAllocator(uint32_t uAlignment, IKroMediaPackageAllocator** ppAllocator);

    /// Gives an unreferenced package to the allocator of that alignment; false when there is none.
    bool Recycle(uint32_t uAlignment, IKroMediaPackage* pPackage);
    /// For an allocator whose count has reached 0, while it still holds the table's lock.
    void Forget(uint32_t uAlignment) { m_allocators[uAlignment] = nullptr; }

private:
    constexpr CKroPackageAllocatorRegistry() = default;

    std::array<IKroMediaPackageAllocator*, kMaxAlignment + 1> m_allocators{};
};

}  // namespace kro
