#pragma once

#include <cstdint>

#include "kro/KroMediaFormat.h"
#include "kro/KroUnknown.h"

namespace kro {

/// One unit of media: an optional format block, a data block, and the place of the payload in that block.
///
/// A package has no lock: one holder uses it at a time, and any thread may release it. Every getter answers
/// KRO_E_INVALIDARG for a null pointer. The blocks live as long as a reference to the package does.
class KRO_INTERFACE IKroMediaPackage : public IKroUnknown {
public:
    /// A value that travels with the package; a picture's capture time in milliseconds.
    virtual KroResult GetTimestamp(uint32_t* pTimestamp) = 0;
    virtual KroResult SetTimestamp(uint32_t uTimestamp) = 0;

    /// Says which record the format block holds.
    virtual KroResult GetFormatType(KroMediaFormatType* pType) = 0;
    /// The size of the format block in bytes; 0 without one.
    virtual KroResult GetFormatSize(uint32_t* pSize) = 0;
    /// The format block; null without one.
    virtual KroResult GetFormatPointer(uint8_t** ppFormat) = 0;

    /// The size of the data block in bytes.
    virtual KroResult GetDataSize(uint32_t* pSize) = 0;
    /// The start of the data block, not of the payload. KRO_E_FAIL without one.
    virtual KroResult GetDataPointer(uint8_t** ppData) = 0;
    /// Where the payload starts in the data block, and its length, in bytes.
    virtual KroResult GetDataOffset(uint32_t* pOffset) = 0;
    virtual KroResult GetDataLength(uint32_t* pLength) = 0;
    /// Both answer KRO_E_INVALIDARG, and change nothing, when offset plus length would pass the end of the block.
    virtual KroResult SetDataOffset(uint32_t uOffset) = 0;
    virtual KroResult SetDataLength(uint32_t uLength) = 0;
};

KRO_DECLARE_IID(IKroVideoSamplePackage, "EC4CE502-1392-4357-B16B-B9BF51580D2E");

/// The one type of extra data that IKroVideoSamplePackage::GetExtraData gives out.
inline constexpr int32_t kKroVideoSampleExtraDataType = 11;

/// A picture as renderers and capture observers receive it. The pixels are the video engine's own, not a copy: add
/// a reference to keep them. The format block is a KroVideoSampleFormat, and the payload cannot be moved or resized.
class KRO_INTERFACE IKroVideoSamplePackage : public IKroMediaPackage {
public:
    /// Copies the picture's extra data. `*pSize` is the buffer's capacity on entry and the bytes written on return.
    /// A type other than kKroVideoSampleExtraDataType answers KRO_E_NOTIMPL.
    virtual KroResult GetExtraData(int32_t iType, uint8_t* pBuffer, uint32_t* pSize) = 0;

    /// Width times height of the auxiliary 8-bit plane; 0 when the picture has none.
    virtual KroResult GetAuxPlaneArea(uint32_t* pArea) = 0;
    /// The auxiliary plane itself; null when the picture has none. A null `ppPlane` answers KRO_E_FAIL.
    virtual KroResult GetAuxPlanePointer(uint8_t** ppPlane) = 0;
    /// Copies the auxiliary plane at the given size. `*pSize` is the capacity on entry and the bytes written on
    /// return. KRO_E_INVALIDARG when it does not fit or there is no such plane.
    virtual KroResult CopyAuxPlane(uint8_t* pDestination, uint32_t* pSize, uint32_t uWidth, int32_t iHeight) = 0;

    /// The number of side records that came with the picture.
    virtual KroResult GetSideRecordCount(uint32_t* pCount) = 0;
    /// Copies one side record. KRO_E_FAIL for an index that is not below the count, or a null `record`.
    virtual KroResult GetSideRecord(uint32_t uIndex, uint32_t record[4]) = 0;
};

/// The positions in the array that IKroMediaPackageAllocator::GetStatistics fills.
enum KroAllocatorStatistic : uint32_t {
    KroAllocatorStatistic_DataCapacity = 0,  ///< Bytes in all data blocks, in use or free.
    KroAllocatorStatistic_DataBlocksCreated = 1,
    KroAllocatorStatistic_FreeDataCapacity = 2,  ///< Bytes in the data blocks that wait for reuse.
    KroAllocatorStatistic_FreeDataBlocks = 3,
    KroAllocatorStatistic_Count = 4
};

/// A pool of packages that keeps every buffer for reuse until it is destroyed. Any thread may call it, and a
/// package may outlive it.
class KRO_INTERFACE IKroMediaPackageAllocator : public IKroUnknown {
public:
    /// Hands out a package with one reference and an empty payload; its blocks are not cleared. `uFormatSize` may be
    /// 0, `uDataSize` may not (KRO_E_INVALIDARG). KRO_E_FAIL when there is no memory.
    virtual KroResult GetPackage(KroMediaFormatType eFormatType, uint32_t uFormatSize, uint32_t uDataSize,
                                 IKroMediaPackage** ppPackage) = 0;
    /// Takes a package back. Its last Release does this, so a holder only ever releases it. KRO_E_INVALIDARG for a
    /// package that no allocator made.
    virtual KroResult RecyclePackage(IKroMediaPackage* pPackage) = 0;
    /// Writes the figures named by KroAllocatorStatistic; does nothing for null.
    virtual void GetStatistics(uint32_t values[KroAllocatorStatistic_Count]) = 0;
};

}  // namespace kro
