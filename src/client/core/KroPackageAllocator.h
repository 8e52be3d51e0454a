#pragma once

#include "core/KroPackage.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// Hands out packages and keeps them and their blocks for reuse, so that a steady flow never touches the heap.
///
/// Any thread may call it. m_mutex guards the lists and the statistics. The reference count is its own and is guarded
/// by AllocatorTableMutex(), so that the registry cannot hand out an allocator that is on its way out.
class CKroPackageAllocatorLite final : public CKroObject<Offers<>, IKroMediaPackageAllocator> {
public:
    explicit CKroPackageAllocatorLite(uint32_t uAlignment);
    ~CKroPackageAllocatorLite() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t GetReference() override;

    KroResult GetPackage(KroMediaFormatType eFormatType, uint32_t uFormatSize, uint32_t uDataSize,
                         IKroMediaPackage** ppPackage) override;
    KroResult RecyclePackage(IKroMediaPackage* pPackage) override;
    void GetStatistics(uint32_t values[KroAllocatorStatistic_Count]) override;

private:
    /// The blocks of one kind. Only the figures of the data blocks are ever shown.
    struct BlockPool {
        explicit BlockPool(const char* szName) : szLogName(szName) {}

        RefPtr<CKroHeapMem> TakeBestFitMem(uint32_t uSize);
        void PutBack(RefPtr<CKroHeapMem> pMem);

        const char* const szLogName;
        FreeList<CKroHeapMem> freeBlocks;
        uint32_t uCapacity = 0;
        uint32_t uBlocksCreated = 0;
        uint32_t uFreeCapacity = 0;
        uint32_t uFreeBlocks = 0;
    };

    RefPtr<CKroHeapMem> GenerateMem(BlockPool& pool, uint32_t uSize);
    RefPtr<CKroPackage> GeneratePackageObject();

    const uint32_t m_uAlignment;
    CYqMutexThreadRecursive m_mutex;
    FreeList<CKroPackage> m_freePackages;
    BlockPool m_formatBlocks{"generateFormatMem"};
    BlockPool m_dataBlocks{"generateDataMem"};
    uint32_t m_uReferences = 0;
};

}  // namespace kro
