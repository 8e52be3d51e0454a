/*
 * Turns keys and ring tone clips into samples held by two providers, one for each kind, and opens
 * the device that plays them. Open at first only remembers a device; a repeated Open, a local key
 * or a clip then opens it, and Close releases it and forgets it. Key tones are generated into a
 * reusable buffer and stored in the tone provider, from which FetchTone reads them for in-band
 * use. The ring provider is created for the first clip and replaced when a longer one needs more
 * room.
 */
#include "audio_device/KroTonePlayer.h"

#include <cstring>

#include "audio_device/KroAudioDeviceManager.h"
#include "dsp/KroSampleBuffer.h"

namespace kro {
namespace {

constexpr uint32_t kInBandToneRate = 8000;
constexpr uint32_t kInitialToneSamples = 9600;

/// A provider holds twice the longest sound, so that the next can queue behind one that is playing.
constexpr uint32_t CapacityFor(uint32_t uSamples) {
    // The initial 9600 samples give a provider of 19200.
    return 2 * uSamples;
}

uint32_t SampleBytes(const KroAudioRawFormat& format) {
    return static_cast<uint32_t>(format.iBitsPerSample) / 8;
}

/// 0 plays the clip once.
int32_t LoopCount(size_t clipBytes, const KroAudioRawFormat& format, int32_t iSeconds) {
    const uint64_t uBytesPerSecond = uint64_t{SampleBytes(format)} * static_cast<uint32_t>(format.iSampleRate) *
                                     static_cast<uint32_t>(format.iChannels);
    // A 16-bit mono clip of 32000 bytes at 8000 Hz lasts 32000 / 16000 = 2 seconds, so a request
    // for 10 seconds gives 5. A clip shorter than a second counts as one second, which also keeps
    // the next division from dividing by zero.
    const auto iClipSeconds = static_cast<int32_t>(std::max<uint64_t>(clipBytes / uBytesPerSecond, 1));
    return iClipSeconds < iSeconds ? iSeconds / iClipSeconds : 0;
}

/// A host's clip may lie at any address, so each sample is copied out.
template <typename Sample>
void AverageChannels(const uint8_t* pFrames, int32_t iChannels, float fFullScale, SampleBuffer& mono) {
    for (float& average : std::span(mono.Data(), mono.Size())) {
        float fSum = 0;
        for (int32_t i = 0; i < iChannels; ++i, pFrames += sizeof(Sample)) {
            Sample sample;
            std::memcpy(&sample, pFrames, sizeof(sample));
            fSum += sample;
        }
        // Dividing by full scale and channel count together keeps the result within -1 to 1:
        // channels at 0.5 and 0 of full scale average to 0.25.
        average = fSum / (fFullScale * static_cast<float>(iChannels));
    }
}

KroResult StoreAsMono(CKroAudioDataProvider& provider, std::span<const uint8_t> clip, const KroAudioRawFormat& format) {
    const auto store = [&](const void* pSamples, size_t bytes, int32_t iBits) {
        const EngineAudioFormat stored =
            MakeEngineAudioFormat(1, static_cast<uint32_t>(format.iSampleRate), static_cast<uint16_t>(iBits));
        return provider.StoreData(&stored, pSamples, static_cast<uint32_t>(bytes));
    };
    // A mono clip is stored in its own sample type without a detour; one with more channels is
    // mixed down and stored as 32-bit floats.
    if (format.iChannels == 1) {
        return store(clip.data(), clip.size(), format.iBitsPerSample);
    }
    SampleBuffer mono;
    // Counts whole frames, so an incomplete one at the end is left out: 10 bytes of 16-bit stereo
    // give 10 / 2 / 2 = 2 frames, and the last 2 bytes are not read.
    if (!mono.Allocate(clip.size() / SampleBytes(format) / static_cast<uint32_t>(format.iChannels))) {
        return KRO_E_OUTOFMEMORY;
    }
    if (SampleBytes(format) == sizeof(int16_t)) {
        AverageChannels<int16_t>(clip.data(), format.iChannels, kInt16FullScale, mono);
    } else {
        AverageChannels<float>(clip.data(), format.iChannels, kFloatFullScale, mono);
    }
    return store(mono.Data(), mono.Size() * sizeof(float), 32);
}

}  // namespace

CKroTonePlayer::CKroTonePlayer(uint32_t uCallId, KroRingToneType eType, ThisTag owner)
    : m_uCallId(uCallId), m_eType(eType), m_owner(owner) {}

void CKroTonePlayer::Init() {
    const std::lock_guard lock(m_mutex);
    KRO_INFO("CKroDtmfInband::Init(), m_bInit =  " << m_bInit << m_owner);
    ReserveTone(kInitialToneSamples);
    m_generator.Init();
    m_bInit = true;
    m_bActive = false;
}

void CKroTonePlayer::SetAudioTrackStatusSink(IKroAudioTrackStatusSink* pSink) {
    KRO_INFO("CKroDtmfInband::SetAudioTrackStatusSink(), m_pSink = " << pSink << m_owner);
    const std::lock_guard lock(m_mutex);
    m_pSink = pSink;
}

void CKroTonePlayer::SetAudioDeviceMgrSink(RefPtr<IKroAudioDeviceManager> pDeviceManager) {
    KRO_INFO("CKroDtmfInband::SetAudioDeviceMgrSink(), m_pAudioDeviceMgrSink = " << pDeviceManager << m_owner);
    // A null manager is ignored, and the one set before stays in use.
    if (pDeviceManager) {
        const std::lock_guard lock(m_mutex);
        m_pAudioDeviceMgrSink = std::move(pDeviceManager);
    }
}

void CKroTonePlayer::SetAudioDataMgrSink(CKroAudioDataPlaybackEngMgr* pMixing) {
    KRO_INFO("CKroDtmfInband::SetAudioDataMgrSink(), m_pAudioDataMgrSink = " << pMixing << m_owner);
    const std::lock_guard lock(m_mutex);
    if (!pMixing) {
        // Close must run while the old engine pointer and the status sink are still set: it
        // unregisters the providers through the one and reports the stop to the other. It locks
        // m_mutex again, which the recursive mutex allows.
        Close();
        m_pSink = nullptr;
    }
    m_pAudioDataMgrSink = pMixing;
}

KroResult CKroTonePlayer::Open(IKroMediaDevice* pDevice) {
    CKroAudioDevice* pAudioDevice = AsAudioDevice(pDevice);
    if (!pAudioDevice) {
        return KRO_E_INVALIDPOINTER;
    }
    const std::lock_guard lock(m_mutex);
    // Open(A) called twice stores A and then opens it; a local key or a clip in between opens it
    // earlier. While a device is open, Open succeeds without switching to another.
    if (!m_bOpened && m_DTMFDevice != pAudioDevice && (!m_bActive || !m_DTMFDevice)) {
        m_DTMFDevice = pAudioDevice;
        return KRO_S_OK;
    }
    return OpenStoredDevice();
}

// Succeeds when there is nothing to open.
KroResult CKroTonePlayer::OpenStoredDevice() {
    if (m_bOpened || !m_DTMFDevice) {
        return KRO_S_OK;
    }
    // Set before the device is really open, because Register does nothing while this is false.
    m_bOpened = true;
    if (CanOpenDevice()) {
        m_pToneProvider->ClearData();  // Keys that found no speaker, or were cut off by Close, must not sound now.
        Register(m_pToneProvider.get());
        const KroResult result =
            m_pAudioDeviceMgrSink->Open(m_DTMFDevice.Get(), &kLocalAudioFormat, m_pAudioDataMgrSink);
        if (result != KRO_S_OK) {
            // Has to come before the flag is cleared, or Unregister would do nothing and the
            // provider would stay registered.
            Unregister(m_pToneProvider.get());
            m_bOpened = false;
            return result;
        }
    }
    ReportStatus(KroAudioTrackStatus_StartTonePlayback);
    return KRO_S_OK;
}

KroResult CKroTonePlayer::Close() {
    const std::lock_guard lock(m_mutex);
    KRO_INFO("CKroDtmfInband::Close(), m_DTMFDevice = " << m_DTMFDevice << m_owner);
    KroResult result = KRO_S_OK;
    if (m_bOpened) {
        ReportStatus(KroAudioTrackStatus_StopTonePlayback);
        if (CanOpenDevice()) {
            result = m_pAudioDeviceMgrSink->Close(m_DTMFDevice.Get(), m_pAudioDataMgrSink);
        }
    }
    // The providers are unregistered while the flag and the device are still set, as Unregister
    // needs both. The tone provider itself is kept for the next Open, whereas the ring provider is
    // given up. A second Close finds nothing open and returns KRO_S_OK.
    Unregister(m_pToneProvider.get());
    Unregister(m_pRingProvider.Load().get());
    m_pRingProvider.Store(nullptr);
    m_bOpened = false;
    m_bActive = false;
    m_DTMFDevice.Reset();
    return result;
}

void CKroTonePlayer::ReportStatus(KroAudioTrackStatus eStatus) {
    if (m_pSink) {
        m_pSink->AudioTrackStatusChanged(eStatus, m_uCallId, 0);
    }
}

void CKroTonePlayer::Register(IKroAudioDataProvider* pProvider) {
    // An open state implies a stored device, since OpenStoredDevice refuses to start without one
    // and Close clears the flag before it resets the device. That is why the device is used here
    // without a check.
    if (m_bOpened && m_pAudioDataMgrSink) {
        m_pAudioDataMgrSink->AddAudioLocalDataRequester(m_DTMFDevice->Descriptor(), pProvider);
    }
}

void CKroTonePlayer::Unregister(IKroAudioDataProvider* pProvider) {
    if (m_bOpened && m_pAudioDataMgrSink) {
        m_pAudioDataMgrSink->RemoveAudioLocalDataRequester(m_DTMFDevice->Descriptor(), pProvider);
    }
}

float CKroTonePlayer::GetVoiceLevel() {
    const std::lock_guard lock(m_mutex);
    // Without a device, a media engine or a playback engine for the device, the level is reported
    // as silence, not as an error.
    if (!m_DTMFDevice || !m_pAudioDataMgrSink) {
        return kSilenceDb;
    }
    const CKroAudioDataPlaybackEng* pEngine = m_pAudioDataMgrSink->GetKroAudioPlayEng(m_DTMFDevice->Descriptor(), true);
    const float fLevel = pEngine ? pEngine->Level() : kSilenceDb;
    if (m_levelCalls.Every(kLevelLogPeriod)) {
        KRO_INFO("CKroDtmfInband:: GetVoiceLevel() level = " << fLevel << m_owner);
    }
    return fLevel;
}

// What the old provider had yet to play is dropped. Without memory nothing changes.
void CKroTonePlayer::ReserveTone(uint32_t uSamples) {
    // The capacity only grows, so a key no longer than an earlier one reuses the buffer and
    // provider.
    if (uSamples <= m_uToneCapacity) {
        return;
    }
    std::unique_ptr<int16_t[]> pBuffer(new (std::nothrow) int16_t[uSamples]());
    std::unique_ptr<CKroAudioDataProvider> pProvider(new (std::nothrow) CKroAudioDataProvider(CapacityFor(uSamples)));
    if (!pBuffer || !pProvider) {
        return;
    }
    // The old provider is unregistered before the assignment destroys it, so that the media engine
    // is not left with a dangling pointer.
    Unregister(m_pToneProvider.get());
    m_pToneProvider = std::move(pProvider);
    Register(m_pToneProvider.get());
    m_pToneBuffer = std::move(pBuffer);
    m_uToneCapacity = uSamples;
}

KroResult CKroTonePlayer::PlayDTMF(const DtmfKey& key) {
    KRO_INFO("CKroDtmfInband::PlayDTMF(), begin, type:" << m_eType << m_owner);
    const bool bLocal = m_eType == KroRingToneType_Local;
    const uint32_t uRate = bLocal ? kLocalAudioFormat.iSampleRate : kInBandToneRate;
    // In band, a key of 100 ms takes 8 * 100 = 800 samples, and the initial 9600 are enough for
    // 1200 ms.
    const uint32_t uSamples = uRate / 1000 * key.uDurationMs;

    const std::lock_guard lock(m_mutex);
    m_bActive = true;
    if (bLocal) {
        // Must come before the tone is stored, because opening clears the tone provider and would
        // wipe out this key. The result is not checked: without a speaker the tone is still
        // stored, and the next successful opening discards it.
        OpenStoredDevice();
    }
    ReserveTone(uSamples);
    // ReserveTone returns nothing, so a failed allocation shows only here, as a missing provider
    // or too small a capacity.
    if (!m_pToneProvider || uSamples > m_uToneCapacity) {
        return KRO_E_INVALIDPOINTER;
    }
    m_generator.DtmfFix_generate({m_pToneBuffer.get(), uSamples}, key.iKey, key.iVolume, uRate, key.uDurationMs);
    const EngineAudioFormat format = MakeEngineAudioFormat(1, uRate, 16);
    const KroResult ret = m_pToneProvider->StoreData(&format, m_pToneBuffer.get(), uSamples * format.nBlockAlign);
    if (ret != KRO_S_OK) {
        KRO_ERROR("CKroDtmfInband::PlayDTMF(), StoreData error and" << KRO_PAIR(ret) << m_owner);
    }
    return ret;
}

bool CKroTonePlayer::FetchTone(std::span<float> samples, uint32_t uSampleRate) {
    const std::lock_guard lock(m_mutex);
    if (!m_pToneProvider) {
        return false;
    }
    // The caller's rate is asked for whatever rate the tones were stored at; in band that is 8000
    // Hz.
    const EngineAudioFormat wanted = MakeEngineAudioFormat(1, uSampleRate, 32);
    if (m_pToneProvider->FetchMediaData(samples.data(), static_cast<uint32_t>(samples.size()), &wanted) < 1) {
        m_pToneProvider->ClearData();
        return false;
    }
    return true;
}

// The local pointer keeps the old provider alive after the shared one is cleared, which the log
// line below relies on. Nothing happens when there is no provider or it is large enough.
void CKroTonePlayer::DropRingProviderBelow(uint32_t uCapacity) {
    const auto pProvider = m_pRingProvider.Load();
    if (!pProvider || pProvider->GetBufferCapacity() >= uCapacity) {
        return;
    }
    Unregister(pProvider.get());
    StopRingTone();
    m_pRingProvider.Store(nullptr);
    KRO_INFO("CKroDtmfInband::StartRingTone, new capacity:" << uCapacity << " is bigger than older:"
                                                            << pProvider->GetBufferCapacity()
                                                            << ", so need delete data provider." << m_owner);
}

KroResult CKroTonePlayer::StartRingTone(std::span<const uint8_t> clip, const KroAudioRawFormat& format,
                                        int32_t iSeconds) {
    // Counts the samples of all channels: 32000 bytes of 16-bit audio are 16000 samples and need a
    // capacity of 32000. Mixing down to mono takes less.
    const uint32_t uCapacity = CapacityFor(static_cast<uint32_t>(clip.size()) / SampleBytes(format));
    const std::lock_guard lock(m_mutex);
    DropRingProviderBelow(uCapacity);
    m_bActive = true;
    if (const KroResult result = OpenStoredDevice(); result != KRO_S_OK) {
        return result;
    }
    auto pProvider = m_pRingProvider.Load();
    if (!pProvider) {
        // If memory runs out, the stored pointer stays null and the next clip tries again.
        pProvider.reset(new (std::nothrow) CKroAudioDataProvider(uCapacity));
        m_pRingProvider.Store(pProvider);
    }
    if (!pProvider || !m_DTMFDevice || !m_pAudioDataMgrSink) {
        return KRO_S_OK;
    }
    // What is left of the previous clip is dropped, so that the new one starts at once instead of
    // queueing behind it.
    StopRingTone();
    Register(pProvider.get());
    // Such a format has no duration, and LoopCount would divide by zero. The call still succeeds,
    // with the previous clip stopped and nothing new stored.
    if (format.iChannels == 0 || format.iSampleRate == 0) {
        return KRO_S_OK;
    }
    pProvider->SetLoopCount(LoopCount(clip.size(), format, iSeconds));
    return StoreAsMono(*pProvider, clip, format);
}

void CKroTonePlayer::StopRingTone() {
    KRO_INFO("CKroDtmfInband::StopRingTone()" << m_owner);
    // Works on its own reference, so the provider survives the call even if another thread
    // replaces the stored pointer meanwhile. The provider stays in place for the next clip.
    if (const auto pProvider = m_pRingProvider.Load()) {
        pProvider->ClearData();
    }
}

void CKroTonePlayer::SetPlayStatusSink(IKroPlayStatusSink* pSink) {
    if (const auto pProvider = m_pRingProvider.Load()) {
        pProvider->SetProviderPlayStatusSink(pSink);
    }
    KRO_INFO("CKroDtmfInband::SetPlayStatusSink(), m_pLocalPlayStatusSink = " << pSink << m_owner);
}

}  // namespace kro
