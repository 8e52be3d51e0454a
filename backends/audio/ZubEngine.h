#pragma once

#include "backends/audio/ZubEngineChannels.h"
#include "platform/audio/ZubChannelManager.h"

namespace zub {

struct Managers {
    explicit Managers(const std::shared_ptr<CEngineCore>& pCore);

    std::shared_ptr<AudioChannelManagerInterface> pChannels;
    std::shared_ptr<DeviceManagerInterface> pDevices;
    std::shared_ptr<IZubAudioMetricsDataSink> pMetrics;
};

/// The engine of one call. Its last reference may go on any thread, the engine's own among them, so the destructor
/// waits for nothing. Any thread; m_bandwidth has a leaf lock.
class CEngine final : public CEngineChannels {
public:
    explicit CEngine(const std::shared_ptr<CEngineCore>& pCore) : CEngineChannels(pCore), managers(pCore) {}

    int32_t GetSampleRate() override { return static_cast<int32_t>(Core().SampleRate()); }
    ZubResult SetOption(int32_t eOption, const void* pValue, uint32_t uSize) override;
    ZubResult GetOption(int32_t eOption, void* pValue, uint32_t uSize) override;

    ZubResult GetAudioStatus(void* pInfo, uint32_t uSize, int32_t eKind) override;
    ZubResult GetStateBytes(kro::AudioEngineStateRecord* pState) override;
    ZubResult GetConcealmentInfo(audio_jitter_buffer::AudioConcealmentInfo* pInfo, bool bSinceLastQuery) override;
    ZubResult GetDAGCStatistics(int32_t eFlow, void* pValue, uint32_t uSize) override;

    int32_t GetNumOfCodecs() override { return static_cast<int32_t>(AudioCodecTable.size()); }
    ZubResult GetCodecByIndex(int32_t iIndex, kro::AudioCodecEntry* pCodec) override;
    ZubResult SetAdaptiveBandwidthConfig(const kro::KroAdaptiveBandwidthConfig* pConfig) override;
    ZubResult GetAdaptiveBandwidthConfig(kro::KroAdaptiveBandwidthConfig* pConfig) override {
        return Settings().ReportValue(__func__, 0, pConfig, m_bandwidth.Load());
    }

    ZubResult GetVoiceLevel(float* pfLevelDb) override {
        return Settings().ReportValue(__func__, 0, pfLevelDb, Chain().level.Decibels());
    }
    ZubResult GetCaptureVoiceLevel(uint32_t* puLevel) override {
        return Settings().ReportValue(__func__, 0, puLevel, Chain().level.Rms());
    }
    ZubResult GetPlaybackVoiceLevel(uint32_t* puLevel) override {
        return Settings().ReportValue(__func__, 0, puLevel, Core().player.level.Rms());
    }
    ZubResult GetSendMetricA(float* pfValue) override { return Settings().ReportValue(__func__, 0, pfValue, 0.0f); }
    ZubResult GetSendMetricB(float* pfValue) override { return Settings().ReportValue(__func__, 0, pfValue, 0.0f); }

    ZubResult SetExternalCapturePlatform(IZubAeAudioCapturePlatform* pPlatform) override;
    bool IsExternalCapturePlatform(const IZubAeAudioCapturePlatform* pPlatform) override;
    ZubResult StartCapture() override;
    ZubResult StopCapture() override;
    ZubResult SetPlaybackPlatform(IZubAeAudioPlayPlatform* pPlatform) override;

    ZubResult AddAudioLocalDataTransport(IZubAeAudioDataExternalTransport* pTransport, int32_t ePoint) override;
    ZubResult RemoveAudioLocalDataTransport(IZubAeAudioDataExternalTransport* pTransport, int32_t ePoint) override;
    ZubResult AddAudioDataExternalProcessing(IZubAeMediaExternalProcessing* pProcessing, int32_t ePoint) override;
    ZubResult RemoveAudioDataExternalProcessing(IZubAeMediaExternalProcessing* pProcessing, int32_t ePoint) override;

    ZubResult GetDeviceEnumerator(IZubAudioDeviceEnumerator** ppEnumerator) override;
    ZubResult SetCaptureDevice(const AudioDeviceDescriptor& device) override {
        return SetDevice(__func__, ZubFlow_Capture, device);
    }
    ZubResult GetCaptureDevice(AudioDeviceDescriptor& device) override {
        return GetDevice(__func__, ZubFlow_Capture, device);
    }
    ZubResult SetPlayDevice(const AudioDeviceDescriptor& device) override {
        return SetDevice(__func__, ZubFlow_Playback, device);
    }
    ZubResult GetPlayDevice(AudioDeviceDescriptor& device) override {
        return GetDevice(__func__, ZubFlow_Playback, device);
    }
    ZubResult GetCommunicationDeviceFlag(bool* pbCommunication) override {
        return Settings().ReportValue(__func__, 0, pbCommunication, Core().bFollowsCommunicationDevices.load());
    }
    ZubResult AddAudioEngineSink(IZubAudioEngineSink* pSink) override;
    ZubResult RemoveAudioEngineSink(IZubAudioEngineSink* pSink) override;

    ZubResult SetVolume(uint32_t uVolume, int32_t eTarget) override;
    ZubResult GetVolume(uint32_t* puVolume, int32_t eTarget) override;
    ZubResult MuteCapture(bool bMute) override { return SetMute(__func__, Core().sender.microphoneGain, bMute); }
    ZubResult IsCaptureMuted(bool* pbMuted) override {
        return GetMute(__func__, Core().sender.microphoneGain, pbMuted);
    }
    ZubResult MutePlayback(bool bMute) override { return SetMute(__func__, Core().player.gain, bMute); }
    ZubResult IsPlaybackMuted(bool* pbMuted) override { return GetMute(__func__, Core().player.gain, pbMuted); }
    ZubResult SetExternalDigitalMute(bool bMute) override { return SetMute(__func__, Chain().digitalGain, bMute); }
    ZubResult SetExternalDigitalVolume(uint32_t uVolume, int32_t iType) override;
    ZubResult GetExternalDigitalVolume(uint32_t* puVolume, int32_t iType) override {
        return Settings().ReportValue(__func__, iType, puVolume, Chain().digitalGain.uVolume.load());
    }

    const Managers managers;

private:
    CCaptureChain& Chain() const { return Core().sender.chain; }
    ZubResult SetDevice(const char* pCall, ZubFlow eFlow, const AudioDeviceDescriptor& device);
    ZubResult GetDevice(const char* pCall, ZubFlow eFlow, AudioDeviceDescriptor& device);

    CYqGuarded<kro::KroAdaptiveBandwidthConfig> m_bandwidth;
};

/// The engine of that call, or null; and the shares of its wrapper.
std::shared_ptr<CEngine> FindEngine(uint32_t uCallId);
uint32_t SharesOf(uint32_t uCallId);

}  // namespace zub
