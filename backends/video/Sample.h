#pragma once

#include <memory>
#include <vector>

#include "backends/util/YqRecentNeed.h"
#include "backends/video/Objects.h"
#include "backends/video/Picture.h"

namespace tolan {

/// Has no lock: it is filled by one thread and only read once shared. Its last release takes it back to its pool.
class CSample final : public CVxObject<Offers<IDaxVideoSample>, IDaxVideoSample> {
public:
    /// The samples that nobody holds, oldest first, and the sizes asked for of late.
    struct Idle {
        std::vector<std::unique_ptr<CSample>> samples;
        CYqRecentNeed need;
    };
    /// Null once the allocator is gone.
    using Pool = CYqGuarded<std::optional<Idle>>;

    /// Null without memory.
    static std::unique_ptr<CSample> Create(std::shared_ptr<Pool> pPool, uint32_t uCapacity, uint32_t uAlignment);

    uint32_t Capacity() const { return m_uCapacity; }
    /// Whether reusing it for that many bytes would neither overflow nor waste it.
    bool Suits(uint32_t uSize) const { return uSize <= m_uCapacity && uSize >= m_uCapacity / 2; }
    /// Makes it a fresh sample of a format that it suits.
    void Renew(const VideoSampleFormat& format, const PictureLayout& layout, bool bClear);

    KroResult GetBufferSize(uint32_t* pSize) override { return Answer(pSize, Remaining()); }
    KroResult GetVideoFormat(VideoFormat* pFormat) override { return Answer(pFormat, m_format); }
    KroResult GetBufferPointer(uint8_t** ppBuffer) override { return Answer(ppBuffer, m_pData); }
    KroResult GetSampleInfo(uint32_t* pStride) override { return Answer(pStride, m_layout.uStrides[0]); }
    KroResult GetPayloadLength(uint32_t* pLength) override { return Answer(pLength, m_uLength); }
    KroResult GetPlanarFlag(uint8_t* pPlanar) override { return Answer(pPlanar, m_layout.uPlaneCount > 1); }
    KroResult GetPlaneCount(uint32_t* pCount) override { return Answer(pCount, m_layout.uPlaneCount); }
    KroResult GetPlanePointer(uint8_t** ppPlane, uint32_t uIndex) override;
    KroResult GetPlaneStride(uint32_t* pStride, uint32_t uIndex) override;
    KroResult GetSamplePair(SamplePair* pPair) override;
    KroResult SetSamplePair(const SamplePair* pPair) override;
    KroResult GetSampleRecords(SampleRecord* pRecords, uint32_t* pCount, uint32_t* pTotal) override;
    KroResult SetSampleRecords(const SampleRecord* pRecords, uint32_t uCount) override;
    KroResult SetVideoFormatEx(const VideoSampleFormat* pFormat) override;
    KroResult SetVideoFormat(const VideoFormat* pFormat) override;
    KroResult SetDataPointer(uint8_t* pData) override;
    KroResult SetDataLength(uint32_t uLength) override;
    KroResult SetExtraData(int32_t iType, const uint8_t* pData, uint64_t uSize) override;
    KroResult GetExtraData(int32_t iType, uint8_t* pBuffer, uint64_t* pSize) override;
    KroResult SetAuxPlane(const uint8_t* pPlane, uint32_t uWidth, uint32_t uHeight) override;
    uint8_t* GetAuxPlane(uint32_t* pWidth, uint32_t* pHeight) override;
    KroResult CopyAuxPlane(uint8_t* pDestination, uint32_t uWidth, int32_t iHeight) override;
    KroResult SetAuxPlaneType(uint32_t eType) override;
    KroResult GetAuxPlaneType(uint32_t* pType) override { return Answer(pType, m_extras.eAuxType); }
    KroResult SetSideData(const void* pRecords, uint32_t uCount) override;
    KroResult GetSideData(void* pRecords, uint32_t* pCount) override;
    bool CheckSample() override { return m_layout.uPlaneCount != 0 && m_layout.uExtent <= Remaining(); }

private:
    struct Extras {
        std::optional<SamplePair> pair;
        std::vector<SampleRecord> records;
        std::vector<SampleRecord> sideRecords;
        int32_t iDataType = 0;
        std::vector<uint8_t> data;
        uint32_t eAuxType = AuxPlane_None;
        uint32_t uAuxWidth = 0;
        uint32_t uAuxHeight = 0;
        std::vector<uint8_t> auxPlane;
    };

    CSample() = default;
    void OnReferenceDestory() override;
    uint32_t Remaining() const { return m_uSize - static_cast<uint32_t>(m_pData - m_pBuffer); }

    std::shared_ptr<Pool> m_pPool;
    std::unique_ptr<uint8_t[]> m_pMemory;
    /// The first aligned byte of m_pMemory, how many follow, and how many of those this use has asked for.
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_uCapacity = 0;
    uint32_t m_uSize = 0;
    uint8_t* m_pData = nullptr;
    uint32_t m_uLength = 0;
    VideoFormat m_format{};
    PictureLayout m_layout;
    Extras m_extras;
};

/// A sample with the view of its pixels.
struct MappedSample {
    RefPtr<IDaxVideoSample> pSample;
    Picture picture;
};

/// Where a stage gets its samples: from the allocator given, else from a pool of its own. Any thread may call it.
class CSampleSource {
public:
    explicit CSampleSource(IDaxVideoSampleAllocator* pAllocator = nullptr);

    /// A sample whose pixels are still to be written.
    std::optional<MappedSample> Get(const VideoFormat& format) const;
    /// A copy in that type. An odd size becomes even for a YUV type.
    std::optional<MappedSample> Copy(IDaxVideoSample& sample, KroVideoRawType eType) const;
    /// The sample itself when it has that type already, else a copy.
    std::optional<MappedSample> InType(IDaxVideoSample& sample, KroVideoRawType eType) const;

private:
    RefPtr<IDaxVideoSampleAllocator> m_pAllocator;
};

}  // namespace tolan
