#pragma once

#include <cstdint>

#include "core/KroFreeList.h"
#include "platform/util/KroObject.h"

// Memory blocks have no lock: one owner uses a block at a time.
namespace kro {

/// A buffer that can be reused for another size. Its content is undefined after every call.
class CKroMem : public IKroUnknown {
public:
    /// Makes `uSize` bytes usable, in the present buffer when that is large enough.
    virtual bool Reserve(uint32_t uSize) = 0;
    virtual void Free() = 0;
    /// Makes `uSize` bytes usable in a new buffer. After a failure the block is empty.
    virtual bool Allocate(uint32_t uSize) = 0;
};

/// A block whose usable start is a multiple of an alignment, which need not be a power of two.
class CKroAlignedMem : public CKroMem {
public:
    /// 0 and 1 mean no alignment.
    explicit CKroAlignedMem(uint32_t uAlignment) : m_uAlignment(uAlignment) {}

    bool Reserve(uint32_t uSize) override;
    void Free() override;
    bool Allocate(uint32_t uSize) override;

    uint8_t* GetData() const { return m_pData; }
    /// The size last asked for.
    uint32_t GetSize() const { return m_uSize; }
    /// The size of the whole buffer.
    uint32_t GetCapacity() const { return m_uCapacity; }

    /// The capacity in which `uSize` aligned bytes fit wherever the buffer begins.
    uint64_t PaddedSize(uint32_t uSize) const;
    /// What would be left of the capacity with `uSize` bytes in use; negative when they do not fit.
    int64_t SpareCapacity(uint32_t uSize) const {
        return int64_t{m_uCapacity} - static_cast<int64_t>(PaddedSize(uSize));
    }

protected:
    /// A new buffer and its capacity, or null and 0.
    virtual uint8_t* AllocateRaw(uint32_t uSize, uint32_t* pCapacity) = 0;
    virtual void FreeRaw(uint8_t* pRaw) = 0;

private:
    uint8_t* m_pData = nullptr;
    uint32_t m_uSize = 0;
    uint32_t m_uCapacity = 0;
    const uint32_t m_uAlignment;
    uint8_t* m_pRaw = nullptr;
};

/// An aligned block on the C heap.
class CKroHeapMem final : public CKroObject<Offers<>, CKroAlignedMem>, public FreeListEntry<CKroHeapMem> {
public:
    explicit CKroHeapMem(uint32_t uAlignment);
    ~CKroHeapMem() override;

private:
    uint8_t* AllocateRaw(uint32_t uSize, uint32_t* pCapacity) override;
    void FreeRaw(uint8_t* pRaw) override;
};

}  // namespace kro
