/*
 * Presents an engine sample through the package interface by describing it once and forwarding the
 * rest. AttachPackage has to come first: it reads the layout, the timestamp and the side records
 * into members, and the getters for these answer from there. Buffer pointer, sizes, extra data and
 * the aux plane are asked of the sample at each call, so these methods fail while no sample is
 * attached.
 */
#include "core/KroVideoSamplePackage.h"

#include <algorithm>
#include <cstring>

#include "core/KroOutValue.h"

namespace kro {
namespace {

using tolan::IDaxVideoSample;

constexpr uint32_t kAuxPlaneBits = 8;

/// What a query of the sample writes; zero when it writes nothing.
template <typename T>
T Ask(IDaxVideoSample& sample, KroResult (IDaxVideoSample::*query)(T*)) {
    T value{};
    (sample.*query)(&value);
    return value;
}

void ReadPicture(IDaxVideoSample& sample, KroVideoRawFormatEx& picture) {
    const tolan::VideoFormat format = Ask(sample, &IDaxVideoSample::GetVideoFormat);
    picture.eRawType = format.eRawType;
    picture.iWidth = format.iWidth;
    picture.iHeight = format.iHeight;
    picture.fFrameRate = format.fFrameRate;
    picture.uTimestamp = format.uTimestamp;
    picture.uFormatFlag = format.uFlag;
}

void ReadPairAndRecords(IDaxVideoSample& sample, KroVideoSampleFormat& format) {
    const tolan::SamplePair pair = Ask(sample, &IDaxVideoSample::GetSamplePair);
    // A pair counts only when both halves are set: 4 and 0 become 1 and 1, not 4 and 1. The flag
    // goes over either way.
    const bool bKnown = pair.uFirst != 0 && pair.uSecond != 0;
    format.uPairA = bKnown ? pair.uFirst : 1;
    format.uPairB = bKnown ? pair.uSecond : 1;
    format.uPairFlag = pair.uFlag;

    tolan::SampleRecord records[kKroMaxVideoSampleRecords] = {};
    // The engine and the host have separate types for the same bytes, so a change of size on one
    // side must stop the build. The whole array is copied; slots that the sample leaves alone stay
    // zero.
    static_assert(sizeof(records) == sizeof(format.records));
    uint32_t uCount = kKroMaxVideoSampleRecords;
    uint32_t uTotal = 0;
    sample.GetSampleRecords(records, &uCount, &uTotal);
    std::memcpy(format.records, records, sizeof(records));
}

void ReadPlanes(IDaxVideoSample& sample, const uint8_t* pBuffer, KroVideoRawFormatEx& picture) {
    for (uint32_t i = 0; i < picture.uPlaneCount; ++i) {
        uint8_t* pPlane = nullptr;
        sample.GetPlanePointer(&pPlane, i);
        if (pPlane) {
            // The host gets offsets in bytes from the buffer's start: with the buffer at 0x1000
            // and a plane at 0x1C00 this is 0xC00, or 3072. A plane without a pointer keeps offset
            // 0.
            picture.uPlaneOffsets[i] =
                static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pPlane) - reinterpret_cast<uintptr_t>(pBuffer));
        }
        sample.GetPlaneStride(&picture.uPlaneStrides[i], i);
    }
}

KroVideoSampleFormat Describe(IDaxVideoSample& sample) {
    KroVideoSampleFormat format{};
    KroVideoRawFormatEx& picture = format.picture;
    ReadPicture(sample, picture);
    const uint8_t* pBuffer = Ask(sample, &IDaxVideoSample::GetBufferPointer);
    picture.uStride = Ask(sample, &IDaxVideoSample::GetSampleInfo);
    picture.bPlanar = Ask(sample, &IDaxVideoSample::GetPlanarFlag);
    // Capped before ReadPlanes runs, which uses this count as the limit for its array indexes.
    picture.uPlaneCount = std::min(Ask(sample, &IDaxVideoSample::GetPlaneCount), kKroMaxVideoPlanes);
    ReadPairAndRecords(sample, format);
    if (picture.bPlanar == 1) {
        ReadPlanes(sample, pBuffer, picture);
    }
    sample.GetAuxPlane(&format.uAuxPlaneWidth, &format.uAuxPlaneHeight);
    // At 8 bits an element takes one byte, so a row is as many bytes long as it is wide, without
    // padding.
    format.uAuxPlanePitch = format.uAuxPlaneWidth;
    format.uAuxPlaneBitsPerElement = kAuxPlaneBits;
    return format;
}

}  // namespace

KroResult CKroVideoSamplePackage::AttachPackage(IDaxVideoSample* pSample) {
    m_pSample = pSample;
    if (!pSample) {
        m_format = {};
        return KRO_S_FALSE;
    }
    m_format = Describe(*pSample);
    // Kept apart from the format block, so that SetTimestamp changes the package's time and leaves
    // the described picture alone.
    m_uTimestamp = m_format.picture.uTimestamp;

    uint32_t uCount = kMaxSideRecords;
    // uCount goes in as the capacity and comes back as the number of records. A result other than
    // KRO_S_OK, or a count above 256, leaves none, so an index below m_uSideRecordCount stays
    // inside the array.
    const bool bRead = pSample->GetSideData(m_sideRecords.data(), &uCount) == KRO_S_OK;
    m_uSideRecordCount = bRead && uCount <= kMaxSideRecords ? uCount : 0;
    return KRO_S_OK;
}

KroResult CKroVideoSamplePackage::QueryInterface(const _tagUUID& iid, void** ppInterface) {
    if (iid != tolan::KROIID_IDaxVideoSample) {
        return CKroObject::QueryInterface(iid, ppInterface);
    }
    if (!ppInterface) {
        return KRO_E_INVALIDARG;
    }
    // The temporary RefPtr adds a reference and Detach() leaves it with the caller, who has to
    // release it.
    return m_pSample ? WriteOut(ppInterface, RefPtr(m_pSample).Detach()) : KRO_E_FAIL;
}

template <typename T>
KroResult CKroVideoSamplePackage::AskSample(KroResult (IDaxVideoSample::*query)(T*), T* pOut) {
    if (!pOut) {
        return KRO_E_INVALIDARG;
    }
    return m_pSample ? WriteOut(pOut, Ask(*m_pSample, query)) : KRO_E_FAIL;
}

bool CKroVideoSamplePackage::HasAuxPlane() {
    // Uses the sample unchecked, so callers test m_pSample first.
    return Ask(*m_pSample, &IDaxVideoSample::GetAuxPlaneType) == tolan::AuxPlane_Present;
}

KroResult CKroVideoSamplePackage::GetTimestamp(uint32_t* pTimestamp) {
    return WriteOut(pTimestamp, m_uTimestamp);
}

KroResult CKroVideoSamplePackage::SetTimestamp(uint32_t uTimestamp) {
    m_uTimestamp = uTimestamp;
    return KRO_S_OK;
}

KroResult CKroVideoSamplePackage::GetFormatType(KroMediaFormatType* pType) {
    return WriteOut(pType, KroMediaFormatType_VideoRawEx);
}

KroResult CKroVideoSamplePackage::GetFormatSize(uint32_t* pSize) {
    return WriteOut(pSize, sizeof(m_format));
}

KroResult CKroVideoSamplePackage::GetFormatPointer(uint8_t** ppFormat) {
    // Points into this object: it is valid as long as the package, the host can write through it,
    // and the next AttachPackage changes what it shows.
    return WriteOut(ppFormat, reinterpret_cast<uint8_t*>(&m_format));
}

KroResult CKroVideoSamplePackage::GetDataSize(uint32_t* pSize) {
    return AskSample(&IDaxVideoSample::GetBufferSize, pSize);
}

KroResult CKroVideoSamplePackage::GetDataPointer(uint8_t** ppData) {
    return AskSample(&IDaxVideoSample::GetBufferPointer, ppData);
}

KroResult CKroVideoSamplePackage::GetDataOffset(uint32_t* pOffset) {
    return WriteOut(pOffset, 0);
}

KroResult CKroVideoSamplePackage::GetDataLength(uint32_t* pLength) {
    return AskSample(&IDaxVideoSample::GetPayloadLength, pLength);
}

KroResult CKroVideoSamplePackage::GetExtraData(int32_t iType, uint8_t* pBuffer, uint32_t* pSize) {
    if (!pBuffer || !pSize || *pSize == 0) {
        return KRO_E_INVALIDARG;
    }
    if (!m_pSample) {
        return KRO_E_FAIL;
    }
    if (iType != kKroVideoSampleExtraDataType) {
        return KRO_E_NOTIMPL;
    }
    // The sample counts in 64 bits and the host in 32, hence the detour through a local. The size
    // is written back whatever the result.
    uint64_t uSize = *pSize;
    const KroResult result = m_pSample->GetExtraData(iType, pBuffer, &uSize);
    *pSize = static_cast<uint32_t>(uSize);
    return result;
}

KroResult CKroVideoSamplePackage::GetAuxPlaneArea(uint32_t* pArea) {
    if (!pArea) {
        return KRO_E_INVALIDARG;
    }
    if (!m_pSample) {
        return KRO_E_FAIL;
    }
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    // Without an aux plane both sides stay 0, and the host gets an area of 0 instead of an error.
    if (HasAuxPlane()) {
        m_pSample->GetAuxPlane(&uWidth, &uHeight);
    }
    return WriteOut(pArea, uWidth * uHeight);
}

KroResult CKroVideoSamplePackage::GetAuxPlanePointer(uint8_t** ppPlane) {
    if (!m_pSample || !ppPlane) {
        return KRO_E_FAIL;
    }
    uint32_t uWidth = 0;
    uint32_t uHeight = 0;
    return WriteOut(ppPlane, HasAuxPlane() ? m_pSample->GetAuxPlane(&uWidth, &uHeight) : nullptr);
}

KroResult CKroVideoSamplePackage::CopyAuxPlane(uint8_t* pDestination, uint32_t* pSize, uint32_t uWidth,
                                               int32_t iHeight) {
    if (!pDestination || !pSize || !m_pSample || uWidth == 0 || iHeight <= 0) {
        return KRO_E_INVALIDARG;
    }
    // Not from the format block, which the host can write to.
    const uint64_t uNeeded = uint64_t{kAuxPlaneBits / 8} * uWidth * static_cast<uint32_t>(iHeight);
    // The product is taken in 64 bits so that it can't wrap: 640 by 480 needs 307200 bytes, while
    // 65536 by 65536 needs 4294967296, which no 32-bit size reaches. What passes here therefore
    // fits *pSize, which turns from capacity into bytes used on success and stays as it was on
    // failure.
    if (*pSize < uNeeded || !HasAuxPlane()) {
        return KRO_E_INVALIDARG;
    }
    const KroResult result = m_pSample->CopyAuxPlane(pDestination, uWidth, iHeight);
    if (!KroFailed(result)) {
        *pSize = static_cast<uint32_t>(uNeeded);
    }
    return result;
}

KroResult CKroVideoSamplePackage::GetSideRecordCount(uint32_t* pCount) {
    return WriteOut(pCount, m_uSideRecordCount);
}

KroResult CKroVideoSamplePackage::GetSideRecord(uint32_t uIndex, uint32_t record[4]) {
    if (!m_pSample || !record || uIndex >= m_uSideRecordCount) {
        return KRO_E_FAIL;
    }
    std::memcpy(record, m_sideRecords[uIndex].uValues, sizeof(KroVideoSampleRecord));
    return KRO_S_OK;
}

}  // namespace kro
