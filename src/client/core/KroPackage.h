#pragma once

#include "core/KroMem.h"
#include "kro/KroMediaPackage.h"

namespace kro {

/// A package from a package allocator. Its last Release gives it to the allocator of its alignment, or destroys it
/// when there is none. No lock: one holder uses it at a time.
class CKroPackage final : public CKroObject<Offers<>, IKroMediaPackage>, public FreeListEntry<CKroPackage> {
public:
    explicit CKroPackage(uint32_t uAlignment) : m_uAlignment(uAlignment) {}

    /// Starts a new use, with an empty payload. `pFormatMem` may be null.
    void Reset(KroMediaFormatType eFormatType, RefPtr<CKroHeapMem> pFormatMem, RefPtr<CKroHeapMem> pDataMem);
    RefPtr<CKroHeapMem> TakeFormatMem() { return std::move(m_pFormatMem); }
    RefPtr<CKroHeapMem> TakeDataMem() { return std::move(m_pDataMem); }

    KroResult GetTimestamp(uint32_t* pTimestamp) override;
    KroResult SetTimestamp(uint32_t uTimestamp) override;
    KroResult GetFormatType(KroMediaFormatType* pType) override;
    KroResult GetFormatSize(uint32_t* pSize) override;
    KroResult GetFormatPointer(uint8_t** ppFormat) override;
    KroResult GetDataSize(uint32_t* pSize) override;
    KroResult GetDataPointer(uint8_t** ppData) override;
    KroResult GetDataOffset(uint32_t* pOffset) override;
    KroResult GetDataLength(uint32_t* pLength) override;
    KroResult SetDataOffset(uint32_t uOffset) override;
    KroResult SetDataLength(uint32_t uLength) override;

private:
    void OnReferenceDestory() override;

    uint32_t DataSize() const { return m_pDataMem ? m_pDataMem->GetSize() : 0; }
    KroResult SetPayload(uint32_t uOffset, uint32_t uLength);

    const uint32_t m_uAlignment;
    RefPtr<CKroHeapMem> m_pDataMem;
    RefPtr<CKroHeapMem> m_pFormatMem;
    uint32_t m_uTimestamp = 0;
    uint32_t m_uDataOffset = 0;
    uint32_t m_uDataLength = 0;
    KroMediaFormatType m_eFormatType{};
};

}  // namespace kro
