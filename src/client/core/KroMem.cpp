#include "core/KroMem.h"

#include <cstdlib>

namespace kro {
namespace {

/// The distance from `value` up to the next multiple of the alignment.
uint64_t GapToAlignment(uint64_t value, uint32_t uAlignment) {
    return uAlignment < 2 ? 0 : (uAlignment - value % uAlignment) % uAlignment;
}

}  // namespace

uint64_t CKroAlignedMem::PaddedSize(uint32_t uSize) const {
    return m_uAlignment < 2 ? uSize : uSize + GapToAlignment(uSize, m_uAlignment) + m_uAlignment;
}

bool CKroAlignedMem::Reserve(uint32_t uSize) {
    if (SpareCapacity(uSize) < 0) {
        return Allocate(uSize);
    }
    m_uSize = uSize;
    return true;
}

void CKroAlignedMem::Free() {
    if (m_pRaw) {
        FreeRaw(m_pRaw);
    }
    m_pRaw = nullptr;
    m_pData = nullptr;
    m_uCapacity = 0;
    m_uSize = 0;
}

bool CKroAlignedMem::Allocate(uint32_t uSize) {
    Free();
    const uint64_t padded = PaddedSize(uSize);
    if (padded > UINT32_MAX) {
        return false;
    }
    m_pRaw = AllocateRaw(static_cast<uint32_t>(padded), &m_uCapacity);
    if (!m_pRaw) {
        return padded == 0;
    }
    m_pData = m_pRaw + GapToAlignment(reinterpret_cast<uintptr_t>(m_pRaw), m_uAlignment);
    m_uSize = uSize;
    return true;
}

CKroHeapMem::CKroHeapMem(uint32_t uAlignment) : CKroObject(uAlignment) {}

CKroHeapMem::~CKroHeapMem() {
    CKroAlignedMem::Free();
}

uint8_t* CKroHeapMem::AllocateRaw(uint32_t uSize, uint32_t* pCapacity) {
    auto* pRaw = uSize != 0 ? static_cast<uint8_t*>(std::malloc(uSize)) : nullptr;
    *pCapacity = pRaw ? uSize : 0;
    return pRaw;
}

void CKroHeapMem::FreeRaw(uint8_t* pRaw) {
    std::free(pRaw);
}

}  // namespace kro
