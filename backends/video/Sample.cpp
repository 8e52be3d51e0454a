#include "backends/video/Sample.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "backends/video/PictureOps.h"

namespace tolan {
namespace {

constexpr size_t kMaxPooledSamples = 6;

/// A compressed image has no layout, and so an empty one.
std::optional<PictureLayout> LayoutOfSample(const VideoSampleFormat& format) {
    return IsCompressedImage(format.format.eRawType) ? PictureLayout{} : LayoutOf(format);
}

KroResult StoreRecords(const void* pRecords, uint32_t uCount, uint32_t uLimit, std::vector<SampleRecord>& records) {
    if (uCount > uLimit || (uCount != 0 && !pRecords)) {
        return KRO_E_INVALIDARG;
    }
    records.resize(uCount);
    std::copy_n(static_cast<const uint8_t*>(pRecords), uCount * sizeof(SampleRecord),
                reinterpret_cast<uint8_t*>(records.data()));
    return KRO_S_OK;
}

KroResult LoadRecords(const std::vector<SampleRecord>& records, void* pRecords, uint32_t* pCount) {
    if (!pRecords || !pCount) {
        return KRO_E_INVALIDARG;
    }
    if (records.empty()) {
        return KRO_E_NOTAVAILABLE;
    }
    *pCount = std::min(*pCount, static_cast<uint32_t>(records.size()));
    std::memcpy(pRecords, records.data(), *pCount * sizeof(SampleRecord));
    return KRO_S_OK;
}

/// Any thread may call it; the pool has its own lock.
class CSampleAllocator final : public CVxObject<Offers<>, IDaxVideoSampleAllocator> {
public:
    explicit CSampleAllocator(uint32_t uAlignment) : m_uAlignment(uAlignment) { m_pPool->Lock()->emplace(); }
    ~CSampleAllocator() override { m_pPool->Store(std::nullopt); }

    KroResult GetSampleEx(const VideoSampleFormat* pFormat, IDaxVideoSample** ppSample, bool bClear) override {
        const std::optional<PictureLayout> layout = pFormat ? LayoutOfSample(*pFormat) : std::nullopt;
        if (!layout || !ppSample) {
            return KRO_E_INVALIDARG;
        }
        YQ_PROBE("Allocator::GetSample", pFormat->format.eRawType, pFormat->format.iWidth, pFormat->format.iHeight);
        std::unique_ptr<CSample> pSample = TakeFromPool(layout->uSize);
        if (!pSample) {
            pSample = CSample::Create(m_pPool, layout->uSize, m_uAlignment);
        }
        if (!pSample) {
            return KRO_E_OUTOFMEMORY;
        }
        pSample->Renew(*pFormat, *layout, bClear);
        pSample->AddRef();
        *ppSample = pSample.release();
        return KRO_S_OK;
    }

    KroResult GetSample(const VideoFormat* pFormat, IDaxVideoSample** ppSample, bool bClear) override {
        const VideoSampleFormat format = TightFormat(pFormat ? *pFormat : VideoFormat{});
        return GetSampleEx(&format, ppSample, bClear);
    }

private:
    /// A sample that suits, if one is idle. Idle samples far larger than those asked for of late are freed.
    std::unique_ptr<CSample> TakeFromPool(uint32_t uSize) {
        std::vector<std::unique_ptr<CSample>> surplus;  // Freed after the lock.
        const auto pool = m_pPool->Lock();
        auto& idle = (*pool)->samples;
        CYqRecentNeed& need = (*pool)->need;
        need.Note(uSize);
        for (auto it = idle.begin(); it != idle.end();) {
            if (need.HoldsTooMuch((*it)->Capacity())) {
                surplus.push_back(std::move(*it));
                it = idle.erase(it);
            } else {
                ++it;
            }
        }
        // The newest is the likeliest to be in the cache still.
        const auto it = std::find_if(idle.rbegin(), idle.rend(), [&](const auto& p) { return p->Suits(uSize); });
        if (it == idle.rend()) {
            return nullptr;
        }
        std::unique_ptr<CSample> pSample = std::move(*it);
        idle.erase(std::next(it).base());
        return pSample;
    }

    const uint32_t m_uAlignment;
    const std::shared_ptr<CSample::Pool> m_pPool = std::make_shared<CSample::Pool>();
};

}  // namespace

std::unique_ptr<CSample> CSample::Create(std::shared_ptr<Pool> pPool, uint32_t uCapacity, uint32_t uAlignment) {
    std::unique_ptr<CSample> pSample(new (std::nothrow) CSample);
    size_t uRoom = size_t{uCapacity} + uAlignment;
    std::unique_ptr<uint8_t[]> pMemory(new (std::nothrow) uint8_t[uRoom]);
    if (!pSample || !pMemory) {
        return nullptr;
    }
    void* pStart = pMemory.get();
    pSample->m_pBuffer = static_cast<uint8_t*>(std::align(uAlignment, uCapacity, pStart, uRoom));
    pSample->m_pMemory = std::move(pMemory);
    pSample->m_uCapacity = uCapacity;
    pSample->m_pPool = std::move(pPool);
    return pSample;
}

void CSample::Renew(const VideoSampleFormat& format, const PictureLayout& layout, bool bClear) {
    m_format = format.format;
    m_layout = layout;
    m_pData = m_pBuffer;
    m_uSize = m_uLength = layout.uSize;
    m_extras = {};
    if (bClear) {
        std::memset(m_pBuffer, 0, m_uSize);
    }
}

void CSample::OnReferenceDestory() {
    const std::shared_ptr<Pool> pPool = m_pPool;
    std::unique_ptr<CSample> pSurplus(this);  // Freed after the lock.
    const auto pool = pPool->Lock();
    if (!*pool) {
        return;
    }
    auto& idle = (*pool)->samples;
    idle.push_back(std::move(pSurplus));
    if (idle.size() > kMaxPooledSamples) {
        pSurplus = std::move(idle.front());
        idle.erase(idle.begin());
    }
}

KroResult CSample::GetPlanePointer(uint8_t** ppPlane, uint32_t uIndex) {
    const bool bExists = uIndex < m_layout.uPlaneCount && m_layout.uOffsets[uIndex] < Remaining();
    return bExists ? Answer(ppPlane, m_pData + m_layout.uOffsets[uIndex]) : KRO_E_INVALIDARG;
}

KroResult CSample::GetPlaneStride(uint32_t* pStride, uint32_t uIndex) {
    return uIndex < m_layout.uPlaneCount ? Answer(pStride, m_layout.uStrides[uIndex]) : KRO_E_INVALIDARG;
}

KroResult CSample::GetSamplePair(SamplePair* pPair) {
    return m_extras.pair ? Answer(pPair, *m_extras.pair) : KRO_E_NOTAVAILABLE;
}

KroResult CSample::SetSamplePair(const SamplePair* pPair) {
    m_extras.pair = pPair ? std::optional(*pPair) : std::nullopt;
    return KRO_S_OK;
}

KroResult CSample::GetSampleRecords(SampleRecord* pRecords, uint32_t* pCount, uint32_t* pTotal) {
    const KroResult result = LoadRecords(m_extras.records, pRecords, pCount);
    if (result == KRO_S_OK && pTotal) {
        *pTotal = static_cast<uint32_t>(m_extras.records.size());
    }
    return result;
}

KroResult CSample::SetSampleRecords(const SampleRecord* pRecords, uint32_t uCount) {
    return StoreRecords(pRecords, uCount, kMaxSampleRecords, m_extras.records);
}

KroResult CSample::SetVideoFormatEx(const VideoSampleFormat* pFormat) {
    const std::optional<PictureLayout> layout = pFormat ? LayoutOfSample(*pFormat) : std::nullopt;
    if (!layout || layout->uExtent > Remaining()) {
        return KRO_E_INVALIDARG;
    }
    m_format = pFormat->format;
    m_layout = *layout;
    return KRO_S_OK;
}

KroResult CSample::SetVideoFormat(const VideoFormat* pFormat) {
    if (!pFormat) {
        return KRO_E_INVALIDARG;
    }
    if (pFormat->eRawType == m_format.eRawType && pFormat->iWidth == m_format.iWidth &&
        pFormat->iHeight == m_format.iHeight) {
        m_format = *pFormat;
        return KRO_S_OK;
    }
    const VideoSampleFormat format = TightFormat(*pFormat);
    return SetVideoFormatEx(&format);
}

KroResult CSample::SetDataPointer(uint8_t* pData) {
    if (std::less<>()(pData, m_pBuffer) || !std::less<>()(pData, m_pBuffer + m_uSize)) {
        return KRO_E_INVALIDARG;
    }
    m_pData = pData;
    m_uLength = std::min(m_uLength, Remaining());
    return KRO_S_OK;
}

KroResult CSample::SetDataLength(uint32_t uLength) {
    return uLength <= Remaining() ? Answer(&m_uLength, uLength) : KRO_E_INVALIDARG;
}

KroResult CSample::SetExtraData(int32_t iType, const uint8_t* pData, uint64_t uSize) {
    if (!pData) {
        return KRO_E_INVALIDARG;
    }
    m_extras.iDataType = iType;
    m_extras.data.assign(pData, pData + uSize);
    return KRO_S_OK;
}

KroResult CSample::GetExtraData(int32_t iType, uint8_t* pBuffer, uint64_t* pSize) {
    if (!pBuffer || !pSize) {
        return KRO_E_INVALIDARG;
    }
    if (iType != m_extras.iDataType || m_extras.data.empty()) {
        return KRO_E_NOTAVAILABLE;
    }
    if (*pSize < m_extras.data.size()) {
        return KRO_E_OUTOFMEMORY;
    }
    std::ranges::copy(m_extras.data, pBuffer);
    return Answer(pSize, m_extras.data.size());
}

KroResult CSample::SetAuxPlane(const uint8_t* pPlane, uint32_t uWidth, uint32_t uHeight) {
    if (!pPlane || uWidth == 0 || uHeight == 0) {
        return KRO_E_INVALIDARG;
    }
    m_extras.auxPlane.assign(pPlane, pPlane + size_t{uWidth} * uHeight);
    m_extras.uAuxWidth = uWidth;
    m_extras.uAuxHeight = uHeight;
    return KRO_S_OK;
}

uint8_t* CSample::GetAuxPlane(uint32_t* pWidth, uint32_t* pHeight) {
    if (m_extras.auxPlane.empty()) {
        return nullptr;
    }
    Answer(pWidth, m_extras.uAuxWidth);
    Answer(pHeight, m_extras.uAuxHeight);
    return m_extras.auxPlane.data();
}

KroResult CSample::CopyAuxPlane(uint8_t* pDestination, uint32_t uWidth, int32_t iHeight) {
    if (!pDestination || uWidth == 0 || iHeight <= 0) {
        return KRO_E_INVALIDARG;
    }
    if (m_extras.auxPlane.empty()) {
        return KRO_E_NOTAVAILABLE;
    }
    const auto uHeight = static_cast<size_t>(iHeight);
    for (size_t y = 0; y < uHeight; ++y) {
        const uint8_t* pRow = &m_extras.auxPlane[y * m_extras.uAuxHeight / uHeight * m_extras.uAuxWidth];
        for (size_t x = 0; x < uWidth; ++x) {
            *pDestination++ = pRow[x * m_extras.uAuxWidth / uWidth];
        }
    }
    return KRO_S_OK;
}

KroResult CSample::SetAuxPlaneType(uint32_t eType) {
    m_extras.eAuxType = eType;
    return KRO_S_OK;
}

KroResult CSample::SetSideData(const void* pRecords, uint32_t uCount) {
    return StoreRecords(pRecords, uCount, kMaxSideRecords, m_extras.sideRecords);
}

KroResult CSample::GetSideData(void* pRecords, uint32_t* pCount) {
    return LoadRecords(m_extras.sideRecords, pRecords, pCount);
}

CSampleSource::CSampleSource(IDaxVideoSampleAllocator* pAllocator) : m_pAllocator(pAllocator) {
    constexpr uint32_t kCacheLine = 64;
    if (!m_pAllocator) {
        m_pAllocator = MakeRef<CSampleAllocator>(kCacheLine);
    }
}

std::optional<MappedSample> CSampleSource::Get(const VideoFormat& format) const {
    // An odd 4:2:0 picture ends in bytes that belong to no plane, and they must not show an earlier picture.
    const bool bOdd = format.iWidth % 2 != 0 || format.iHeight % 2 != 0;
    RefPtr<IDaxVideoSample> pSample;
    if (m_pAllocator) {
        m_pAllocator->GetSample(&format, pSample.Receive(), bOdd);
    }
    return pSample ? InType(*pSample, format.eRawType) : std::nullopt;
}

std::optional<MappedSample> CSampleSource::Copy(IDaxVideoSample& sample, KroVideoRawType eType) const {
    const std::optional<Picture> source = PictureOf(sample);
    if (!source) {
        return std::nullopt;
    }
    VideoFormat format = FormatOf(sample);
    format.eRawType = eType;
    if (eType < KroRGB24) {
        format.iWidth += format.iWidth % 2;
        format.iHeight += format.iHeight % 2;
    }
    std::optional<MappedSample> copy = Get(format);
    if (copy) {
        ConvertPicture(*source, copy->picture);
    }
    return copy;
}

std::optional<MappedSample> CSampleSource::InType(IDaxVideoSample& sample, KroVideoRawType eType) const {
    if (FormatOf(sample).eRawType != eType) {
        return Copy(sample, eType);
    }
    const std::optional<Picture> picture = PictureOf(sample);
    return picture ? std::optional(MappedSample{&sample, *picture}) : std::nullopt;
}

KroResult CreateVideoSampleAllocator2(uint32_t uAlignment, IDaxVideoSampleAllocator** ppAllocator, uint32_t uIdleMs,
                                      uint32_t uTrimIntervalMs) {
    YQ_PROBE("CreateVideoSampleAllocator2", uAlignment, uIdleMs, uTrimIntervalMs);
    return std::has_single_bit(uAlignment) ? HandOut<CSampleAllocator>(ppAllocator, uAlignment) : KRO_E_INVALIDARG;
}

}  // namespace tolan
