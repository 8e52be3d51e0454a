// Video frames, their allocator, and what turns one kind of picture into another.
#pragma once

#include "platform/video/DaxTypes.h"

namespace tolan {

DAX_DECLARE_IID(IDaxVideoSample, "8ABF343D-0E11-4825-A0B5-D9EB5E96A529");

/// The shape of a pixel.
struct SamplePair {
    uint32_t uFirst;
    uint32_t uSecond;
    uint8_t uFlag;
};

/// A region of interest, or one unit of side data.
struct SampleRecord {
    uint32_t values[4];
};

inline constexpr uint32_t kMaxSampleRecords = 4;
inline constexpr uint32_t kMaxSideRecords = 16;

enum AuxPlaneType : uint32_t {
    AuxPlane_None = 0,
    /// One byte per element, rows without padding.
    AuxPlane_Present = 1,
};

/// One frame. Whoever fills it does so before handing it on; from then on any thread may read it, and its memory is
/// not reused while anyone holds a reference. A query that has nothing to tell writes nothing.
class KRO_INTERFACE IDaxVideoSample : public IVxUnknown {
public:
    /// The bytes from the buffer pointer to the end of what was allocated.
    virtual KroResult GetBufferSize(uint32_t* pSize) = 0;
    virtual KroResult GetVideoFormat(VideoFormat* pFormat) = 0;
    virtual KroResult GetBufferPointer(uint8_t** ppBuffer) = 0;
    /// The bytes per row (of the first plane).
    virtual KroResult GetSampleInfo(uint32_t* pStride) = 0;
    /// Until `SetDataLength`, exactly the byte size of the format that the sample was allocated for.
    virtual KroResult GetPayloadLength(uint32_t* pLength) = 0;
    virtual KroResult GetPlanarFlag(uint8_t* pPlanar) = 0;
    virtual KroResult GetPlaneCount(uint32_t* pCount) = 0;
    virtual KroResult GetPlanePointer(uint8_t** ppPlane, uint32_t uIndex) = 0;
    virtual KroResult GetPlaneStride(uint32_t* pStride, uint32_t uIndex) = 0;
    virtual KroResult GetSamplePair(SamplePair* pPair) = 0;
    virtual KroResult SetSamplePair(const SamplePair* pPair) = 0;
    /// `*pCount` is the room going in and the number written coming out; `*pTotal` gets the number there are.
    virtual KroResult GetSampleRecords(SampleRecord* pRecords, uint32_t* pCount, uint32_t* pTotal) = 0;
    virtual KroResult SetSampleRecords(const SampleRecord* pRecords, uint32_t uCount) = 0;

    /// Describes the bytes at the buffer pointer anew; fails when they do not hold such a picture.
    virtual KroResult SetVideoFormatEx(const VideoSampleFormat* pFormat) = 0;
    /// The same; strides and offsets stay when type and size do.
    virtual KroResult SetVideoFormat(const VideoFormat* pFormat) = 0;
    /// Moves the buffer pointer within the sample's own memory.
    virtual KroResult SetDataPointer(uint8_t* pData) = 0;
    /// Fails for more than the buffer size.
    virtual KroResult SetDataLength(uint32_t uLength) = 0;

    virtual KroResult SetExtraData(int32_t iType, const uint8_t* pData, uint64_t uSize) = 0;
    /// `*pSize` is the room going in and the size coming out. Fails when there is none, or too little room.
    virtual KroResult GetExtraData(int32_t iType, uint8_t* pBuffer, uint64_t* pSize) = 0;

    /// Copies the plane.
    virtual KroResult SetAuxPlane(const uint8_t* pPlane, uint32_t uWidth, uint32_t uHeight) = 0;
    /// The plane, which lives as long as the sample, or null.
    virtual uint8_t* GetAuxPlane(uint32_t* pWidth, uint32_t* pHeight) = 0;
    /// Writes the plane scaled to that size.
    virtual KroResult CopyAuxPlane(uint8_t* pDestination, uint32_t uWidth, int32_t iHeight) = 0;
    virtual KroResult SetAuxPlaneType(uint32_t eType) = 0;
    virtual KroResult GetAuxPlaneType(uint32_t* pType) = 0;

    /// Side data are counted in `SampleRecord`s, and there are never more than `kMaxSideRecords`.
    virtual KroResult SetSideData(const void* pRecords, uint32_t uCount) = 0;
    /// `*pCount` is the room going in and the number written coming out. Fails when there are none.
    virtual KroResult GetSideData(void* pRecords, uint32_t* pCount) = 0;

    /// Whether the buffer holds a whole picture of the sample's format.
    virtual bool CheckSample() = 0;

protected:
    ~IDaxVideoSample() = default;
};

/// A pool of samples, usable from any thread. Samples stay valid after its release.
/// It refuses unknown types and sizes, strides or offsets that make no sense; a compressed image gets an empty sample.
class KRO_INTERFACE IDaxVideoSampleAllocator : public IVxUnknown {
public:
    /// `bClear` zeroes the buffer; without it the caller must write every byte.
    virtual KroResult GetSampleEx(const VideoSampleFormat* pFormat, IDaxVideoSample** ppSample, bool bClear) = 0;
    virtual KroResult GetSample(const VideoFormat* pFormat, IDaxVideoSample** ppSample, bool bClear) = 0;

protected:
    ~IDaxVideoSampleAllocator() = default;
};

class KRO_INTERFACE IDaxColorspaceConverter : public IVxUnknown {
public:
    /// Writes the source's pixels in the target's type. The sizes must be equal and both types uncompressed.
    virtual KroResult Convert(IDaxVideoSample* pSource, IDaxVideoSample* pTarget, uint32_t uFlags) = 0;

protected:
    ~IDaxColorspaceConverter() = default;
};

class KRO_INTERFACE IDaxImageDecoder : public IVxUnknown {
public:
    /// Decodes a compressed image into a sample of the image's size.
    virtual KroResult Decode(kro::KroVideoRawType eRawType, const uint8_t* pData, uint32_t uLength,
                             IDaxVideoSample* pTarget) = 0;

protected:
    ~IDaxImageDecoder() = default;
};

/// Buffers start at a multiple of `uAlignment`, a power of two. The two times tune how long unused ones are kept.
KRO_PLATFORM_API KroResult CreateVideoSampleAllocator2(uint32_t uAlignment, IDaxVideoSampleAllocator** ppAllocator,
                                                       uint32_t uIdleMs, uint32_t uTrimIntervalMs);
KRO_PLATFORM_API KroResult TolanDaxCreateColorspaceConverter(IDaxColorspaceConverter** ppConverter);
/// The two sizes are hints; 0 means unknown.
KRO_PLATFORM_API KroResult TolanDaxCreateImageDecoder(IDaxImageDecoder** ppDecoder, uint32_t uWidth, uint32_t uHeight);

}  // namespace tolan
