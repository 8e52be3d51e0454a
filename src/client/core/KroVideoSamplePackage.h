#pragma once

#include <array>

#include "kro/KroMediaPackage.h"
#include "kro/KroVideoFormat.h"
#include "platform/util/KroObject.h"
#include "platform/video/DaxVideoSample.h"

namespace kro {

/// Shows a frame of the video engine to the host as a package, without copying a pixel. QueryInterface also hands
/// out the sample itself. No lock: one holder uses it at a time.
class CKroVideoSamplePackage final : public CKroObjectOf<IKroVideoSamplePackage> {
public:
    /// Takes a reference to the sample and reads its layout. Null drops the present one and answers KRO_S_FALSE.
    KroResult AttachPackage(tolan::IDaxVideoSample* pSample);

    KroResult QueryInterface(const _tagUUID& iid, void** ppInterface) override;

    KroResult GetTimestamp(uint32_t* pTimestamp) override;
    KroResult SetTimestamp(uint32_t uTimestamp) override;
    KroResult GetFormatType(KroMediaFormatType* pType) override;
    KroResult GetFormatSize(uint32_t* pSize) override;
    KroResult GetFormatPointer(uint8_t** ppFormat) override;
    KroResult GetDataSize(uint32_t* pSize) override;
    KroResult GetDataPointer(uint8_t** ppData) override;
    KroResult GetDataOffset(uint32_t* pOffset) override;
    KroResult GetDataLength(uint32_t* pLength) override;
    KroResult SetDataOffset(uint32_t) override { return KRO_E_NOTIMPL; }
    KroResult SetDataLength(uint32_t) override { return KRO_E_NOTIMPL; }

    KroResult GetExtraData(int32_t iType, uint8_t* pBuffer, uint32_t* pSize) override;
    KroResult GetAuxPlaneArea(uint32_t* pArea) override;
    KroResult GetAuxPlanePointer(uint8_t** ppPlane) override;
    KroResult CopyAuxPlane(uint8_t* pDestination, uint32_t* pSize, uint32_t uWidth, int32_t iHeight) override;
    KroResult GetSideRecordCount(uint32_t* pCount) override;
    KroResult GetSideRecord(uint32_t uIndex, uint32_t record[4]) override;

private:
    static constexpr uint32_t kMaxSideRecords = 256;

    template <typename T>
    KroResult AskSample(KroResult (tolan::IDaxVideoSample::*query)(T*), T* pOut);
    bool HasAuxPlane();

    RefPtr<tolan::IDaxVideoSample> m_pSample;
    KroVideoSampleFormat m_format{};
    uint32_t m_uTimestamp = 0;
    std::array<KroVideoSampleRecord, kMaxSideRecords> m_sideRecords{};
    uint32_t m_uSideRecordCount = 0;
};

}  // namespace kro
