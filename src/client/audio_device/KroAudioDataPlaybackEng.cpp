/*
 * Mixes what several providers deliver into one speaker's buffer, and keeps one such engine per
 * device. GetData silences the buffer, then pulls it chunk by chunk through FetchData and Gather:
 * providers write mono floats into m_inputs, the mixer joins two or more of them, and the result
 * goes out in the device's sample width. One lock spans the whole pull, so another thread cannot
 * change the provider list halfway. The manager looks up the engine by device key and passes
 * providers on to it.
 */
#include "audio_device/KroAudioDataPlaybackEng.h"

#include <cstring>

namespace kro {
namespace {

/// Every width but 16 bits is served as floats.
uint32_t SampleBytes(const EngineAudioFormat& format) {
    return format.wBitsPerSample == 16 ? sizeof(int16_t) : sizeof(float);
}

}  // namespace

KroResult CKroAudioDataPlaybackEng::AddDataSink(IKroAudioDataProvider* pProvider) {
    if (!pProvider) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_mutex);
    // Each provider gets its own slot in m_inputs, and Gather indexes that array without a further
    // check, so the list must not outgrow it.
    if (m_providers.Size() == m_inputs.size()) {
        KRO_INFO_THIS("CKroAudioDataPlaybackEng AddDataSink::Full");
        return KRO_E_FAIL;
    }
    m_providers.Add(pProvider);
    return KRO_S_OK;
}

KroResult CKroAudioDataPlaybackEng::RemoveDataSink(IKroAudioDataProvider* pProvider) {
    if (!pProvider) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_mutex);
    m_providers.Remove(pProvider);
    return KRO_S_OK;
}

int32_t CKroAudioDataPlaybackEng::GetData(uint8_t** ppData, int32_t* pnBytes, const EngineAudioFormat* pFormat) {
    if (!pFormat || !ppData || !*ppData || !pnBytes || *pnBytes < 1) {
        KRO_INFO_THIS("CKroAudioDataPlaybackEng::GetData() wrong param!");
        return static_cast<int32_t>(KRO_E_INVALIDARG);
    }
    const auto uBytes = static_cast<uint32_t>(*pnBytes);
    // Silence goes in first because later steps may write nothing: FetchData leaves its chunk
    // alone when Gather returns null, and bytes behind the last whole sample are not reached.
    std::memset(*ppData, 0, uBytes);

    const std::lock_guard lock(m_mutex);
    const uint32_t uWidth = SampleBytes(*pFormat);
    const uint32_t uSamples = uBytes / uWidth;
    // The work buffers hold kMaxChunk samples, so larger requests are split. At 16 bits, 20001
    // bytes make 10000 samples, fetched as 4800, 4800 and 400; the last chunk starts at byte
    // 19200, and the odd byte stays zero.
    for (uint32_t uDone = 0; uDone < uSamples; uDone += kMaxChunk) {
        FetchData(*ppData + size_t{uDone} * uWidth, std::min(uSamples - uDone, kMaxChunk), *pFormat);
    }
    if (const auto fLevel = CalcBlockLevelDb(*ppData, uBytes, pFormat->wBitsPerSample)) {
        m_fLevel.store(*fLevel, std::memory_order_relaxed);
    }
    return *pnBytes;
}

void CKroAudioDataPlaybackEng::FetchData(uint8_t* pOutput, uint32_t uSamples, const EngineAudioFormat& format) {
    float* pSamples = Gather(uSamples, format.nSamplesPerSec);
    if (!pSamples) {
        return;
    }
    if (SampleBytes(format) == sizeof(float)) {
        std::memcpy(pOutput, pSamples, uSamples * sizeof(float));
        return;
    }
    FloatToInt16(pSamples, m_integers.data(), static_cast<int32_t>(uSamples));
    std::memcpy(pOutput, m_integers.data(), uSamples * sizeof(int16_t));
}

float* CKroAudioDataPlaybackEng::Gather(uint32_t uSamples, uint32_t uSampleRate) {
    const EngineAudioFormat request = MakeEngineAudioFormat(1, uSampleRate, 32);
    std::array<const float*, AudioMixer::kMaxInputs> inputs{};
    bool bDelivered = false;
    for (uint32_t i = 0; i < m_providers.Size(); ++i) {
        inputs[i] = m_inputs[i].data();
        const int32_t iFetched = m_providers[i].FetchMediaData(m_inputs[i].data(), uSamples, &request);
        bDelivered = bDelivered || iFetched == static_cast<int32_t>(uSamples);
    }
    // A lone provider bypasses the mixer. Its chunk is used only if it returned the full sample
    // count; a short answer or an error code gives null. An empty list ends here with null too.
    if (m_providers.Size() < 2) {
        return bDelivered ? m_inputs[0].data() : nullptr;
    }
    // Once set, this stays set: from then on the mixer runs even in a round where no provider
    // delivers. Rounds with a lone provider do not set it.
    m_bDataSeen = m_bDataSeen || bDelivered;
    if (!m_bDataSeen) {
        return nullptr;
    }
    m_mixer.Mix(inputs.data(), m_providers.Size(), m_mixed.data(), uSamples);
    return m_mixed.data();
}

void CKroAudioDataPlaybackEngMgr::LogDevice(const char* pMethod, const AudioDeviceDescriptor& device) const {
    KRO_INFO_THIS("CKroAudioDataPlaybackEngMgr::" << pMethod << "() dwWaveID:" << device.dwWaveID
                                                  << ",  flow:" << device.flow << ", sCoreID:" << TextOf(device.sCoreID)
                                                  << ", sFriendlyName:" << MaskedName(device));
}

CKroAudioDataPlaybackEng* CKroAudioDataPlaybackEngMgr::GetKroAudioPlayEng(const AudioDeviceDescriptor& device,
                                                                          bool bCreate) {
    const std::lock_guard lock(m_mutex);
    LogDevice("GetKroAudioPlayEng", device);
    AudioDeviceKey key = DeviceKeyOf(device);
    if (const auto it = m_engines.find(key); it != m_engines.end()) {
        return it->second.get();
    }
    std::unique_ptr<CKroAudioDataPlaybackEng> pEngine(bCreate ? new (std::nothrow) CKroAudioDataPlaybackEng : nullptr);
    return pEngine ? m_engines.emplace(std::move(key), std::move(pEngine)).first->second.get() : nullptr;
}

CKroAudioDataPlaybackEng* CKroAudioDataPlaybackEngMgr::EngineFor(const char* pMethod,
                                                                 const AudioDeviceDescriptor& device, bool bCreate) {
    LogDevice(pMethod, device);
    // The manager's lock is free again on return, before the caller takes the engine's own, so a
    // long GetData on one speaker does not hold up lookups for others. The pointer stays good
    // because nothing here erases an engine.
    CKroAudioDataPlaybackEng* pEngine = GetKroAudioPlayEng(device, bCreate);
    if (!pEngine) {
        KRO_INFO_THIS("CKroAudioDataPlaybackEngMgr::" << pMethod << "() DONT find device !");
    }
    return pEngine;
}

void CKroAudioDataPlaybackEngMgr::AddAudioLocalDataRequester(const AudioDeviceDescriptor& device,
                                                             IKroAudioDataProvider* pProvider) {
    if (auto* pEngine = pProvider ? EngineFor("AddAudioLocalDataRequester", device, true) : nullptr) {
        pEngine->AddDataSink(pProvider);
    }
}

void CKroAudioDataPlaybackEngMgr::RemoveAudioLocalDataRequester(const AudioDeviceDescriptor& device,
                                                                IKroAudioDataProvider* pProvider) {
    // Passes false so that a removal does not create an engine for a speaker that has none.
    if (auto* pEngine = pProvider ? EngineFor("RemoveAudioLocalDataRequester", device, false) : nullptr) {
        pEngine->RemoveDataSink(pProvider);
    }
}

}  // namespace kro
