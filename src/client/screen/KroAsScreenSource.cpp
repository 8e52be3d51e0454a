#include "screen/KroAsScreenSource.h"

#include <algorithm>
#include <string>

#include "core/KroOutValue.h"

namespace kro {

ShareSourceType ToShareSourceType(eKroScreenSourceType eType) {
    switch (eType) {
        case KroScreenSourceType_Desktop:
            return ShareSourceType_Desktop;
        case KroScreenSourceType_Application:
            return ShareSourceType_Application;
        default:
            return ShareSourceType_Unknown;
    }
}

KroResult CKroAsScreenSource::GetSourceType(eKroScreenSourceType* pType) {
    for (const eKroScreenSourceType eType : {KroScreenSourceType_Desktop, KroScreenSourceType_Application}) {
        if (ToShareSourceType(eType) == m_pSource->GetType()) {
            return WriteOut(pType, eType);
        }
    }
    return KRO_E_FAIL;
}

KroResult CKroAsScreenSource::GetSourceId(char* pBuffer, uint32_t* pLength) {
    if (!pBuffer || !pLength || *pLength < 1) {
        return KRO_E_INVALIDARG;
    }
    std::fill_n(pBuffer, *pLength, '\0');
    *pLength = static_cast<uint32_t>(std::to_string(Id()).copy(pBuffer, *pLength - 1));
    return KRO_S_OK;
}

KroResult CKroAsScreenSource::GetSourceName(char* pBuffer, int32_t* pLength) {
    if (!pBuffer || !pLength || *pLength < 1) {
        return KRO_E_INVALIDARG;
    }
    if (m_pSource->GetName(pBuffer, static_cast<uint32_t>(*pLength)) != kShareOk) {
        return KRO_E_FAIL;
    }
    std::string name(pBuffer, std::find(pBuffer, pBuffer + *pLength, '\0'));
    const size_t uBackslash = name.rfind('\\');
    if (m_pSource->GetType() == ShareSourceType_Desktop && uBackslash != std::string::npos) {
        name.erase(0, uBackslash + 1);
        std::copy_n(name.c_str(), name.size() + 1, pBuffer);
    }
    *pLength = static_cast<int32_t>(name.size());
    return KRO_S_OK;
}

KroResult CKroAsScreenSource::GetSourceData(void* pBuffer, uint32_t* pSize) {
    if (!pBuffer || !pSize || *pSize < 1) {
        return KRO_E_INVALIDARG;
    }
    return m_pSource->GetData(pBuffer, *pSize) == kShareOk ? KRO_S_OK : KRO_E_FAIL;
}

KroResult CKroAsScreenSource::GetSourceRect(KroScreenRect* pRect) {
    ShareRect scratch{};
    const ShareRect* p = m_pSource->GetRect(&scratch, 0);
    return WriteOut(pRect,
                    p ? KroScreenRect{p->left, p->top, p->right - p->left, p->bottom - p->top} : KroScreenRect{});
}

KroResult CKroAsScreenSource::GetSourceFlag(bool* pFlag) {
    return WriteOut(pFlag, m_pSource->IsShared());
}

uint64_t CKroAsScreenSource::GetSourceHandle() {
    const uint64_t uHandle = m_pSource->GetHandle();
    return uHandle != 0 ? uHandle : Id();
}

}  // namespace kro
