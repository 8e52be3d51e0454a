/*
 * Builds packages from a format block, a data block and a package object, each taken from a free
 * list or newly made. A package's last Release leads through the registry to RecyclePackage, which
 * strips the blocks and lists the parts separately, so that they can be combined anew. The
 * reference count shares the registry's mutex, while lists and figures have m_mutex; where both
 * are needed, the registry's is taken first.
 */
#include "core/KroPackageAllocator.h"

#include <mutex>

#include "core/KroGlobals.h"
#include "core/KroPackageAllocatorRegistry.h"
#include "core/KroTrace.h"

namespace kro {

CKroPackageAllocatorLite::CKroPackageAllocatorLite(uint32_t uAlignment) : m_uAlignment(uAlignment) {
    KRO_DETAIL_THIS("CKroPackageAllocatorLite::CKroPackageAllocatorLite begin");
    KRO_INFO_THIS("CKroPackageAllocatorLite::CKroPackageAllocatorLite end, uiAllignment=" << uAlignment);
}

CKroPackageAllocatorLite::~CKroPackageAllocatorLite() {
    KRO_DETAIL_THIS("CKroPackageAllocatorLite::~CKroPackageAllocatorLite begin");
    // The registry has already forgotten this allocator, so packages released here do not return
    // to it: they delete themselves, or join a successor made for the same alignment in the
    // meantime.
    m_formatBlocks.freeBlocks.Clear();
    m_dataBlocks.freeBlocks.Clear();
    m_freePackages.Clear();
    KRO_INFO_THIS("CKroPackageAllocatorLite::~CKroPackageAllocatorLite end");
}

uint32_t CKroPackageAllocatorLite::AddRef() {
    // GetAllocator already holds this mutex when its RefPtr calls in here, so the mutex must let
    // one thread lock it twice.
    const std::lock_guard lock(AllocatorTableMutex());
    return ++m_uReferences;
}

uint32_t CKroPackageAllocatorLite::Release() {
    {
        const std::lock_guard lock(AllocatorTableMutex());
        if (--m_uReferences != 0) {
            return m_uReferences;
        }
        // Done under the same lock as the count reaching 0; otherwise GetAllocator could still
        // find the pointer and hand out an object about to be deleted.
        CKroPackageAllocatorRegistry::Instance().Forget(m_uAlignment);
    }
    delete this;
    return 0;
}

uint32_t CKroPackageAllocatorLite::GetReference() {
    const std::lock_guard lock(AllocatorTableMutex());
    return m_uReferences;
}

KroResult CKroPackageAllocatorLite::GetPackage(KroMediaFormatType eFormatType, uint32_t uFormatSize, uint32_t uDataSize,
                                               IKroMediaPackage** ppPackage) {
    if (uDataSize == 0 || !ppPackage) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_mutex);
    RefPtr<CKroHeapMem> pFormatMem;
    if (uFormatSize != 0) {
        pFormatMem = GenerateMem(m_formatBlocks, uFormatSize);
        if (!pFormatMem) {
            return KRO_E_FAIL;
        }
    }
    RefPtr<CKroHeapMem> pDataMem = GenerateMem(m_dataBlocks, uDataSize);
    if (!pDataMem) {
        return KRO_E_FAIL;
    }
    RefPtr<CKroPackage> pPackage = GeneratePackageObject();
    if (!pPackage) {
        // The data block is dropped on return, so its capacity leaves the total.
        m_dataBlocks.uCapacity -= pDataMem->GetCapacity();
        return KRO_E_FAIL;
    }
    pPackage->Reset(eFormatType, std::move(pFormatMem), std::move(pDataMem));
    *ppPackage = pPackage.Detach();
    return KRO_S_OK;
}

KroResult CKroPackageAllocatorLite::RecyclePackage(IKroMediaPackage* pPackage) {
    auto* pOwn = dynamic_cast<CKroPackage*>(pPackage);
    const std::lock_guard lock(m_mutex);
    // Listed twice, a package would go to two holders at once.
    if (!pOwn || pOwn->IsInFreeList()) {
        return KRO_E_INVALIDARG;
    }
    m_formatBlocks.PutBack(pOwn->TakeFormatMem());
    m_dataBlocks.PutBack(pOwn->TakeDataMem());
    // The RefPtr gives the list a reference of its own, so a package that arrives from its last
    // Release is counted again.
    m_freePackages.Append(RefPtr<CKroPackage>(pOwn));
    return KRO_S_OK;
}

void CKroPackageAllocatorLite::GetStatistics(uint32_t values[KroAllocatorStatistic_Count]) {
    if (!values) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    values[KroAllocatorStatistic_DataCapacity] = m_dataBlocks.uCapacity;
    values[KroAllocatorStatistic_DataBlocksCreated] = m_dataBlocks.uBlocksCreated;
    values[KroAllocatorStatistic_FreeDataCapacity] = m_dataBlocks.uFreeCapacity;
    values[KroAllocatorStatistic_FreeDataBlocks] = m_dataBlocks.uFreeBlocks;
}

RefPtr<CKroHeapMem> CKroPackageAllocatorLite::GenerateMem(BlockPool& pool, uint32_t uSize) {
    RefPtr<CKroHeapMem> pMem = pool.TakeBestFitMem(uSize);
    const bool bNew = !pMem;
    if (bNew) {
        pMem = MakeRef<CKroHeapMem>(m_uAlignment);
        if (!pMem) {
            KRO_ERROR_THIS("CKroPackageAllocatorLite::" << pool.szLogName << ", new CKroHeapMem fail");
            return nullptr;
        }
    }
    // The old capacity comes out before Reserve can change it, and the new one goes in afterwards.
    // When a block grows from 100 to 150, the total rises by 50; when Reserve fails, the block is
    // dropped and its 100 have already left the total.
    pool.uCapacity -= pMem->GetCapacity();
    if (!pMem->Reserve(uSize)) {
        KRO_ERROR_THIS("CKroPackageAllocatorLite::" << pool.szLogName << ", allocate fail, size=" << uSize);
        return nullptr;
    }
    pool.uCapacity += pMem->GetCapacity();
    pool.uBlocksCreated += bNew ? 1 : 0;
    return pMem;
}

RefPtr<CKroPackage> CKroPackageAllocatorLite::GeneratePackageObject() {
    RefPtr<CKroPackage> pPackage = m_freePackages.TakeFirst();
    if (!pPackage) {
        pPackage = MakeRef<CKroPackage>(m_uAlignment);
    }
    if (!pPackage) {
        KRO_ERROR_THIS("CKroPackageAllocatorLite::generatePackageObject, new CKroPackage fail");
    }
    return pPackage;
}

// The smallest block that fits, which keeps large buffers for large payloads; failing that the largest, to be grown.
RefPtr<CKroHeapMem> CKroPackageAllocatorLite::BlockPool::TakeBestFitMem(uint32_t uSize) {
    RefPtr<CKroHeapMem> pMem = freeBlocks.TakeCheapest([uSize](const CKroHeapMem& mem) {
        // Ranks blocks that fit ahead of those that are too small. A spare of 20 costs 20, while
        // -20 costs 4294967295 + 20 and -50 costs 30 more than that, so among small blocks the
        // largest wins. 64 bits keep the sum from overflowing.
        constexpr int64_t kBeyondAnySpare = UINT32_MAX;
        const int64_t spare = mem.SpareCapacity(uSize);
        return static_cast<uint64_t>(spare >= 0 ? spare : kBeyondAnySpare - spare);
    });
    if (pMem) {
        // uCapacity stays as it is, because it also counts the blocks in use.
        uFreeCapacity -= pMem->GetCapacity();
        --uFreeBlocks;
    }
    return pMem;
}

void CKroPackageAllocatorLite::BlockPool::PutBack(RefPtr<CKroHeapMem> pMem) {
    if (pMem) {
        uFreeCapacity += pMem->GetCapacity();
        ++uFreeBlocks;
        freeBlocks.Append(std::move(pMem));
    }
}

}  // namespace kro
