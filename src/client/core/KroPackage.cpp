/*
 * Keeps a format block, a data block, a timestamp and a payload range inside the data block. The
 * allocator loads them through Reset, the holder reads and adjusts them, and both payload setters
 * meet in SetPayload, which keeps the range inside the block. The last Release ends in
 * OnReferenceDestory, where the package goes back for reuse or deletes itself.
 */
#include "core/KroPackage.h"

#include "core/KroOutValue.h"
#include "core/KroPackageAllocatorRegistry.h"

namespace kro {

void CKroPackage::Reset(KroMediaFormatType eFormatType, RefPtr<CKroHeapMem> pFormatMem, RefPtr<CKroHeapMem> pDataMem) {
    m_eFormatType = eFormatType;
    m_pFormatMem = std::move(pFormatMem);
    m_pDataMem = std::move(pDataMem);
    // A reused package still carries values from its last use, and the old range was checked
    // against another block.
    m_uTimestamp = 0;
    m_uDataOffset = 0;
    m_uDataLength = 0;
}

void CKroPackage::OnReferenceDestory() {
    // Once Recycle has answered true, the package is in a free list and another thread may already
    // hold it, so `this` must not be touched afterwards.
    if (!CKroPackageAllocatorRegistry::Instance().Recycle(m_uAlignment, this)) {
        delete this;
    }
}

KroResult CKroPackage::GetTimestamp(uint32_t* pTimestamp) {
    return WriteOut(pTimestamp, m_uTimestamp);
}

KroResult CKroPackage::SetTimestamp(uint32_t uTimestamp) {
    m_uTimestamp = uTimestamp;
    return KRO_S_OK;
}

KroResult CKroPackage::GetFormatType(KroMediaFormatType* pType) {
    return WriteOut(pType, m_eFormatType);
}

KroResult CKroPackage::GetFormatSize(uint32_t* pSize) {
    return WriteOut(pSize, m_pFormatMem ? m_pFormatMem->GetSize() : 0);
}

KroResult CKroPackage::GetFormatPointer(uint8_t** ppFormat) {
    return WriteOut(ppFormat, m_pFormatMem ? m_pFormatMem->GetData() : nullptr);
}

KroResult CKroPackage::GetDataSize(uint32_t* pSize) {
    return WriteOut(pSize, DataSize());
}

KroResult CKroPackage::GetDataPointer(uint8_t** ppData) {
    if (!ppData) {
        return KRO_E_INVALIDARG;
    }
    return m_pDataMem ? WriteOut(ppData, m_pDataMem->GetData()) : KRO_E_FAIL;
}

KroResult CKroPackage::GetDataOffset(uint32_t* pOffset) {
    return WriteOut(pOffset, m_uDataOffset);
}

KroResult CKroPackage::GetDataLength(uint32_t* pLength) {
    return WriteOut(pLength, m_uDataLength);
}

// The new offset is checked with the current length: in a block of 100 with length 80, offset 30
// fails (110 > 100) until the length is at most 70.
KroResult CKroPackage::SetDataOffset(uint32_t uOffset) {
    return SetPayload(uOffset, m_uDataLength);
}

KroResult CKroPackage::SetDataLength(uint32_t uLength) {
    return SetPayload(m_uDataOffset, uLength);
}

KroResult CKroPackage::SetPayload(uint32_t uOffset, uint32_t uLength) {
    // Added in 64 bits, because in 32 bits 4294967295 + 2 would wrap to 1 and pass. Without a data
    // block just 0 and 0 are accepted.
    if (uint64_t{uOffset} + uLength > DataSize()) {
        return KRO_E_INVALIDARG;
    }
    m_uDataOffset = uOffset;
    m_uDataLength = uLength;
    return KRO_S_OK;
}

}  // namespace kro
