/*
 * Passes mono samples from a producer to a consumer through one ring and converts the rate on the
 * consumer's side. StoreData turns its input into floats and fills the ring at the store rate.
 * FetchMediaData copies straight out of the ring when both rates match; otherwise DoResample asks
 * ResampleNextBlock for blocks, which PullData reads. The public methods here take one mutex, and
 * FetchMediaData reaches PullData with it held, so it has to be recursive. The private methods
 * count on their caller's lock.
 */
#include "audio_dsp/KroAudioDataProvider.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "audio_dsp/KroPcm.h"
#include "core/KroTrace.h"
#include "kro/KroPlayStatusSink.h"

namespace kro {
namespace {

constexpr uint32_t kBlockMs = 10;
constexpr uint32_t kOutputMs = 100;

/// The resampler takes rates as signed numbers.
bool IsConvertible(uint32_t uRate) {
    // A 10 ms block at 8000 Hz is 80 samples, and the resampler refuses blocks shorter than its
    // kMinBlock. The upper limit keeps the signed casts in UpdateResampler from turning negative.
    constexpr uint32_t kMinRate = 8000;
    return uRate >= kMinRate && uRate <= INT32_MAX;
}

size_t SamplesIn(uint32_t uMilliseconds, uint32_t uRate) {
    // The product needs 64 bits: 100 ms at a rate near INT32_MAX exceeds 32. Fractions are
    // dropped, so 10 ms at 11025 Hz gives 110 samples.
    return static_cast<size_t>(uint64_t{uMilliseconds} * uRate / 1000);
}

/// Goes through the stack in pieces: that needs no allocation, and a host's clip may lie at any address.
bool WriteToRing(SampleRing& ring, const uint8_t* pData, uint32_t uBytes, bool bInt16) {
    constexpr uint32_t kPiece = 512;
    const uint32_t uWidth = bInt16 ? sizeof(int16_t) : sizeof(float);
    uint32_t uLeft = uBytes / uWidth;
    // Checking the room for the whole clip before the first piece makes the write all or nothing.
    // The division above has already dropped an incomplete last sample.
    if (uLeft == 0 || uLeft > ring.Room()) {
        return false;
    }
    while (uLeft > 0) {
        const uint32_t uCount = std::min(uLeft, kPiece);
        const size_t bytes = size_t{uCount} * uWidth;
        float samples[kPiece];
        if (bInt16) {
            int16_t integers[kPiece];
            std::memcpy(integers, pData, bytes);
            Int16ToFloat(integers, samples, static_cast<int32_t>(uCount));
        } else {
            std::memcpy(samples, pData, bytes);
        }
        ring.Write(samples, uCount);
        pData += bytes;
        uLeft -= uCount;
    }
    return true;
}

}  // namespace

KroResult CKroAudioDataProvider::StoreData(const EngineAudioFormat* pFormat, const void* pData, uint32_t uBytes) {
    if (!pFormat || !pData || uBytes == 0) {
        KRO_WARNING_THIS("CKroAudioDataProvider::StoreData() invalid parameter! pData = "
                         << pData << ", length = " << uBytes << ", Format = " << pFormat);
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_mutex);
    if (pFormat->nSamplesPerSec != m_uStoreRate) {
        m_uStoreRate = pFormat->nSamplesPerSec;
        KRO_INFO_THIS("CKroAudioDataProvider::StoreData() Sample rate changed:" << m_uStoreRate);
        // The ring holds samples of one rate only, so it is emptied below. A rate that cannot be
        // converted is not refused here; the consumer learns of it from DoResample.
        UpdateResampler();
        m_ring.Clear();
    }
    if (!WriteToRing(m_ring, static_cast<const uint8_t*>(pData), uBytes, pFormat->wBitsPerSample == 16)) {
        return KRO_S_FALSE;
    }
    m_bNotify = true;
    return KRO_S_OK;
}

void CKroAudioDataProvider::ClearData() {
    const std::lock_guard lock(m_mutex);
    m_ring.Clear();
}

int32_t CKroAudioDataProvider::PullData(float* pOutput, uint32_t uSamples) {
    const std::lock_guard lock(m_mutex);
    if (!pOutput || m_ring.Capacity() == 0) {
        return kFailed;
    }
    if (m_ring.IsLoopMode() ? m_ring.LoopRead(pOutput, uSamples) : m_ring.Read(pOutput, uSamples)) {
        return kPulled;
    }
    // The exchange stands last, so the notice is used up only when there is a sink to hear it. It
    // clears the flag before the call, so a StoreData made inside OnPlayEnd can arm it again.
    if (m_ring.LoopsLeft() < 2 && m_pDataStatusSink && std::exchange(m_bNotify, false)) {
        m_pDataStatusSink->OnPlayEnd();
    }
    return kNoData;
}

int32_t CKroAudioDataProvider::FetchMediaData(float* pOutput, uint32_t uSamples, const EngineAudioFormat* pWanted) {
    if (!pOutput || uSamples == 0) {
        KRO_WARNING_THIS("CKroAudioDataProvider::FetchMediaData() invalid parameter! pData = "
                         << pOutput << ", Samples = " << uSamples);
        return kFailed;
    }
    // Silence goes in first, so a short read or an error return further down leaves no stale
    // samples.
    std::fill_n(pOutput, uSamples, 0.0F);

    const std::lock_guard lock(m_mutex);
    if (pWanted && pWanted->nSamplesPerSec != m_uFetchRate) {
        const uint32_t uPreviousRate = std::exchange(m_uFetchRate, pWanted->nSamplesPerSec);
        if (!UpdateResampler()) {
            // UpdateResampler has already dropped the conversion for the old rate; DoResample
            // rebuilds it on the next fetch that needs it.
            m_uFetchRate = uPreviousRate;
            KRO_INFO_THIS("CKroAudioDataProvider::FetchMediaData() invalid sample rate!");
            return kUnsupportedRate;
        }
    }
    if (m_uStoreRate != m_uFetchRate) {
        return DoResample(pOutput, uSamples);
    }
    const int32_t iResult = PullData(pOutput, uSamples);
    return iResult == kPulled ? static_cast<int32_t>(uSamples) : iResult;
}

void CKroAudioDataProvider::SetLoopCount(int32_t iCount) {
    const std::lock_guard lock(m_mutex);
    m_ring.SetLoopCount(iCount);
}

bool CKroAudioDataProvider::IsLoopMode() {
    const std::lock_guard lock(m_mutex);
    return m_ring.IsLoopMode();
}

void CKroAudioDataProvider::SetProviderPlayStatusSink(IKroPlayStatusSink* pSink) {
    // Once the lock is obtained, no other thread is still inside the old sink's OnPlayEnd.
    const std::lock_guard lock(m_mutex);
    m_pDataStatusSink = pSink;
    KRO_INFO_THIS("CKroAudioDataProvider::SetProviderPlayStatusSink() m_pDataStatusSink = " << pSink);
}

bool CKroAudioDataProvider::UpdateResampler() {
    // This also drops the pending samples and the filter history, which belong to the old rates.
    // Equal rates leave m_conversion empty and succeed, even below 8000 Hz.
    m_conversion.reset();
    if (m_uStoreRate == m_uFetchRate) {
        return true;
    }
    if (!IsConvertible(m_uStoreRate) || !IsConvertible(m_uFetchRate)) {
        return false;
    }
    m_conversion = Conversion{};
    m_conversion->resampler.SetRates(static_cast<int32_t>(m_uStoreRate), static_cast<int32_t>(m_uFetchRate));
    m_conversion->input.Allocate(SamplesIn(kBlockMs, m_uStoreRate));
    m_conversion->output.Allocate(SamplesIn(kOutputMs, m_uFetchRate));
    return true;
}

int32_t CKroAudioDataProvider::DoResample(float* pOutput, uint32_t uSamples) {
    if (!m_conversion && !UpdateResampler()) {
        KRO_WARNING_THIS("CKroAudioDataProvider::DoResample() invalid sample rate!");
        return kUnsupportedRate;
    }
    if (m_conversion->input.Size() == 0 || m_conversion->output.Size() == 0) {
        KRO_ERROR_THIS("CKroAudioDataProvider::DoResample() Unknown memory issue!");
        return kFailed;
    }
    uint32_t uDone = 0;
    // Leftovers of the last block go out first. From 44100 to 48000 Hz, 441 samples become about
    // 480, so a request for 256 leaves some 224 for the next call.
    while (uDone < uSamples && (m_conversion->uPending > 0 || ResampleNextBlock())) {
        Conversion& conversion = *m_conversion;
        const uint32_t uCount = std::min(conversion.uPending, uSamples - uDone);
        std::copy_n(conversion.output.Data() + conversion.uOutputStart, uCount, pOutput + uDone);
        conversion.uOutputStart += uCount;
        conversion.uPending -= uCount;
        uDone += uCount;
    }
    // One delivered sample is enough for success, as FetchMediaData has already silenced the rest.
    return uDone > 0 ? static_cast<int32_t>(uSamples) : kNoData;
}

// The output buffer holds ten blocks, so the resampler always consumes a block whole.
bool CKroAudioDataProvider::ResampleNextBlock() {
    SampleBuffer& input = m_conversion->input;
    auto uCount = static_cast<uint32_t>(input.Size());
    std::fill_n(input.Data(), uCount, 0.0F);  // A short pull must not leave the previous block's end behind.
    if (PullData(input.Data(), uCount) != kPulled) {
        return false;  // The sink may have been called, and may have replaced m_conversion.
    }
    SampleBuffer& output = m_conversion->output;
    m_conversion->uOutputStart = 0;
    m_conversion->uPending =
        m_conversion->resampler.Resample(input.Data(), uCount, output.Data(), static_cast<uint32_t>(output.Size()));
    return m_conversion->uPending > 0;
}

}  // namespace kro
