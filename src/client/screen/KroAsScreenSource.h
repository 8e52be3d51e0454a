#pragma once

#include "kro/KroScreenSource.h"
#include "platform/share/ShareSource.h"
#include "platform/util/KroObject.h"

namespace kro {

/// The module's number for a source type; ShareSourceType_Unknown when it has none.
ShareSourceType ToShareSourceType(eKroScreenSourceType eType);

/// A source of the sharing module as the host sees it. It never changes, so any thread may call it.
class CKroAsScreenSource final : public CKroObjectOf<IKroScreenSource> {
public:
    explicit CKroAsScreenSource(IShareSource& source) : m_pSource(&source) {}

    KroResult GetSourceType(eKroScreenSourceType* pType) override;
    KroResult GetSourceId(char* pBuffer, uint32_t* pLength) override;
    KroResult GetSourceName(char* pBuffer, int32_t* pLength) override;
    KroResult GetSourceData(void* pBuffer, uint32_t* pSize) override;
    KroResult GetSourceRect(KroScreenRect* pRect) override;
    KroResult GetSourceFlag(bool* pFlag) override;
    uint64_t GetSourceHandle() override;

    uint64_t Id() const { return m_pSource->GetId(); }

private:
    const RefPtr<IShareSource> m_pSource;
};

}  // namespace kro
