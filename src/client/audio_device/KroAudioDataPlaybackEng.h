// Mixing of the audio that the library itself makes for a speaker.
#pragma once

#include <array>
#include <map>
#include <memory>

#include "audio_device/KroDataSinkList.h"
#include "audio_device/KroDeviceDescriptor.h"
#include "audio_dsp/KroAudioDataProvider.h"
#include "audio_dsp/KroAudioMixer.h"
#include "audio_dsp/KroPcm.h"
#include "platform/audio/ZubCallbacks.h"

namespace kro {

/// The source of one speaker. The audio engine calls GetData on its real-time thread, where nothing is allocated; any
/// thread may call the rest. m_mutex guards all but the level, and is held while the providers are asked.
class CKroAudioDataPlaybackEng final : public IPlaybackProviderInterface {
public:
    /// Providers are borrowed, four at most (then KRO_E_FAIL).
    KroResult AddDataSink(IKroAudioDataProvider* pProvider);
    /// Waits for a GetData that is running.
    KroResult RemoveDataSink(IKroAudioDataProvider* pProvider);

    int32_t GetData(uint8_t** ppData, int32_t* pnBytes, const EngineAudioFormat* pFormat) override;
    /// Of the last block, in dB.
    float Level() const { return m_fLevel.load(std::memory_order_relaxed); }

private:
    static constexpr uint32_t kMaxChunk = 4800;
    using Chunk = std::array<float, kMaxChunk>;

    void FetchData(uint8_t* pOutput, uint32_t uSamples, const EngineAudioFormat& format);
    /// The next samples of all providers as one; null when there is nothing to play.
    float* Gather(uint32_t uSamples, uint32_t uSampleRate);

    CYqMutexThreadRecursive m_mutex;
    CKroDataSinkList<IKroAudioDataProvider> m_providers{"CKroAudioDataPlaybackEng", ThisTag{this}};
    std::array<Chunk, AudioMixer::kMaxInputs> m_inputs{};
    Chunk m_mixed{};
    std::array<int16_t, kMaxChunk> m_integers{};
    AudioMixer m_mixer;
    bool m_bDataSeen = false;  ///< The mixer's gains do not begin to move before there has been something to mix.
    std::atomic<float> m_fLevel{kSilenceDb};
};

/// Owns one playback engine per speaker; an engine lives as long as its manager. Given to IKroAudioDeviceManager::Open
/// as the extend handler, it feeds that speaker. Any thread may call it; m_mutex guards the map.
class CKroAudioDataPlaybackEngMgr final : public IKroExtendHandler {
public:
    KroExtendHandlerType GetExtendHandlerType() override { return KroExtendHandlerType_DataProvider; }

    /// Both ignore a null provider, and tell only the log of what they could not do.
    void AddAudioLocalDataRequester(const AudioDeviceDescriptor& device, IKroAudioDataProvider* pProvider);
    void RemoveAudioLocalDataRequester(const AudioDeviceDescriptor& device, IKroAudioDataProvider* pProvider);
    CKroAudioDataPlaybackEng* GetKroAudioPlayEng(const AudioDeviceDescriptor& device, bool bCreate);

private:
    void LogDevice(const char* pMethod, const AudioDeviceDescriptor& device) const;
    CKroAudioDataPlaybackEng* EngineFor(const char* pMethod, const AudioDeviceDescriptor& device, bool bCreate);

    CYqMutexThreadRecursive m_mutex;
    std::map<AudioDeviceKey, std::unique_ptr<CKroAudioDataPlaybackEng>> m_engines;
};

}  // namespace kro
