#pragma once

#include <optional>

#include "audio_dsp/KroResampler.h"
#include "audio_dsp/KroSampleRing.h"
#include "kro/KroExternalMedia.h"
#include "platform/audio/ZubTypes.h"
#include "platform/util/YqMutex.h"

namespace kro {

class IKroPlayStatusSink;

/// A buffer of mono audio between a producer and a consumer that pulls at its own pace and sample rate.
class IKroAudioDataProvider : public IKroExtendHandler {
public:
    /// What PullData answers when it delivers.
    static constexpr int32_t kPulled = 0;
    /// What FetchMediaData and PullData answer when they deliver nothing.
    static constexpr int32_t kFailed = -1;
    static constexpr int32_t kUnsupportedRate = -2;
    static constexpr int32_t kNoData = -99;

    /// Fills all of `pOutput`, with silence where the sound ends, and answers `uSamples`. Only the rate of `pWanted`
    /// is read; null keeps the last one. Rates below 8000 Hz cannot be converted.
    virtual int32_t FetchMediaData(float* pOutput, uint32_t uSamples, const EngineAudioFormat* pWanted) = 0;
    /// In samples; 0 when there was no memory for the buffer.
    virtual uint32_t GetBufferCapacity() = 0;
    /// Appends 16-bit samples, or floats for any other width. KRO_S_FALSE, with nothing stored, when they do not
    /// fit. A new sample rate drops what was stored before.
    virtual KroResult StoreData(const EngineAudioFormat* pFormat, const void* pData, uint32_t uBytes) = 0;
    virtual void ClearData() = 0;
    /// Takes up to `uSamples` samples at their stored rate and answers kPulled; the rest of `pOutput` is left alone.
    virtual int32_t PullData(float* pOutput, uint32_t uSamples) = 0;
};

/// Producers call it from the host's thread or thread 0, consumers from the audio engine's real-time threads, where
/// only a change of rate allocates. m_mutex guards everything, and the play-status sink is called with it held.
class CKroAudioDataProvider final : public IKroAudioDataProvider {
public:
    /// The capacity, in samples, is clamped to the limits of SampleRing.
    explicit CKroAudioDataProvider(uint32_t uCapacity) : m_ring(uCapacity) {}

    KroExtendHandlerType GetExtendHandlerType() override { return KroExtendHandlerType_DataProvider; }
    int32_t FetchMediaData(float* pOutput, uint32_t uSamples, const EngineAudioFormat* pWanted) override;
    uint32_t GetBufferCapacity() override { return m_ring.Capacity(); }
    KroResult StoreData(const EngineAudioFormat* pFormat, const void* pData, uint32_t uBytes) override;
    void ClearData() override;
    int32_t PullData(float* pOutput, uint32_t uSamples) override;

    /// Plays what is stored that many times; a count below 1 turns loop playback off.
    void SetLoopCount(int32_t iCount);
    bool IsLoopMode();
    /// The sink, which may be null, hears once of the end of each stored sound.
    void SetProviderPlayStatusSink(IKroPlayStatusSink* pSink);

private:
    static constexpr uint32_t kDefaultRate = 48000;

    /// A resampler with the samples that wait on either side of it.
    struct Conversion {
        CzubResample resampler;
        SampleBuffer input;
        SampleBuffer output;
        uint32_t uOutputStart = 0;
        uint32_t uPending = 0;
    };

    bool UpdateResampler();
    int32_t DoResample(float* pOutput, uint32_t uSamples);
    bool ResampleNextBlock();

    CYqMutexThreadRecursive m_mutex;
    SampleRing m_ring;
    std::optional<Conversion> m_conversion;
    uint32_t m_uStoreRate = kDefaultRate;
    uint32_t m_uFetchRate = kDefaultRate;
    IKroPlayStatusSink* m_pDataStatusSink = nullptr;
    bool m_bNotify = true;
};

}  // namespace kro
