#pragma once

#include "audio_send/KroAudioDumps.h"
#include "audio_send/KroAudioSendTrack.h"

class DeviceManagerInterface;

namespace kro {

/// The microphone track. It captures nothing itself: it asks the media engine to start sending its record channel, and
/// the audio engine then feeds its transport. See CKroAudioSendTrack for the threads.
class CKroLocalAudioTrack : public CKroAudioSendTrack {
public:
    explicit CKroLocalAudioTrack(std::weak_ptr<IZubAudioEngine> pEngine);
    ~CKroLocalAudioTrack() override;

    KroResult Init(const uint32_t& uCallId);
    KroResult Uninit() override;
    KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) override;
    KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) override;

    KroResult Start(bool bStartDevice) override;
    KroResult Stop() override;
    KroResult StartCaptureEngine() override;
    KroResult StopCaptureEngine() override;
    KroResult DisposeAudioUnit4IOS() override;
    KroResult MandatoryStartOrStopAudioUnit(bool bStart) override;
    KroResult SpecialInit4LocalAudioTrack() override;

    KroResult SetCodec(IKroMediaCodec* pCodec) override;
    KroResult SwitchCodec(IKroMediaCodec* pCodec) override { return SetCodec(pCodec); }
    KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) override;
    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;

    KroResult GetStatistics(KroAudioStatistics* pStatistics) override;
    KroResult GetVoiceLevel(uint32_t* pLevel) override;
    KroResult GetVoiceLevel(int32_t* pLevel) override;

    KroResult AddMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) override;

protected:
    /// Stops sending and forgets the record channel, which stays in the audio engine.
    virtual KroResult CloseMediaDevice();
    void TakeManagers(const AudioEnginePtr& pEngine);

    std::shared_ptr<DeviceManagerInterface> m_pAudioDeviceManager;

private:
    struct OptionCall;

    void OnTimer(uint32_t uElapsedMs) override;
    KroResult CreateZindleEntity() override;

    /// Reports only while there is a record channel.
    KroResult RequestWithChannel(KroAudioTrackStatus eStatus, int32_t iValue) const;
    void ReportStop(const char* pOperation) const;
    KroResult CountMicrophones(IZubAudioEngine& engine, int32_t& iCount) const;
    void CheckCaptureRate(IZubAudioEngine& engine, uint32_t uElapsedMs);
    void ApplyHostCodecSettings(AudioCodecEntry& codec) const;
    KroResult OnUpLinkStat(const void* pValue, uint32_t uSize);
    void OnCaptureDataError(const void* pValue);

    CKroAudioDumps m_dumps;
    /// The engine's count of captured frames at the previous tick; 0 after a start.
    std::atomic<uint32_t> m_uLastCaptureCount{0};
    std::atomic<uint32_t> m_uCaptureErrorCount{0};
    /// The clock at the last Start, in ms; 0 after Stop.
    std::atomic<int64_t> m_uStartTime{0};

    std::atomic<bool> m_bEnableDropSeconds{true};
    std::atomic<bool> m_bMusicMode{false};
    std::atomic<bool> m_bEnableVAD{false};
    std::atomic<bool> m_bFullbandMusic{false};
    std::atomic<bool> m_bFullbandSpeech{false};
    std::atomic<bool> m_bCodecDelaySwitch{false};
};

}  // namespace kro
