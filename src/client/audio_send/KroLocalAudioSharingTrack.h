#pragma once

#include "audio_send/KroAudioSendTrack.h"
#include "sync/KroSyncMembership.h"

namespace kro {

/// The track that sends what the computer plays, beside a shared screen. The audio engine captures and encodes it once
/// the media engine has been asked to start sharing.
///
/// See CKroAudioSendTrack for the threads. In addition the audio engine's thread asks for timestamp delays and a sync
/// box calls from any thread; m_sync has its own lock for both.
class CKroLocalAudioSharingTrack final
    : public CKroObject<Offers<IKroMediaSyncObject>, CKroAudioSendTrack, AudioSyncInterface, IKroMediaSyncObject> {
public:
    explicit CKroLocalAudioSharingTrack(std::weak_ptr<IZubAudioEngine> pEngine);
    ~CKroLocalAudioSharingTrack() override;

    KroResult Init(const uint32_t& uCallId);
    KroResult Uninit() override;
    KroResult Start(bool bStartDevice) override;
    KroResult Stop() override;

    KroResult SetCodec(IKroMediaCodec* pCodec) override;
    KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) override;
    KroResult GetStatistics(KroAudioStatistics* pStatistics) override;
    KroResult AddMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) override;

    KroResult SwitchCodec(IKroMediaCodec*) override { return KRO_E_NOTIMPL; }
    KroResult GetVoiceLevel(uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetVoiceLevel(int32_t*) override { return KRO_E_NOTIMPL; }
    KroResult SpecialInit4LocalAudioTrack() override { return KRO_E_NOTIMPL; }
    KroResult IsPlaybackTrack() override { return KRO_E_NOTAVAILABLE; }
    KroResult AudioTrackReserved() override { return KRO_E_NOTAVAILABLE; }

    KroResult GetSyncObjectType(uint32_t* pPriority) override;
    KroResult SetSyncSource(bool bSyncSource) override;
    KroResult SetSyncController(IKroMediaSyncController* pController) override;
    ZubResult GetTimestampDelay(uint32_t uTimestamp, uint32_t* puDelay) override;

private:
    struct OptionCall;

    void OnTimer(uint32_t uElapsedMs) override;
    KroResult CreateZindleEntity() override;
    KroResult UpdateIdentityToInstances() override;
    void CloseMediaDevice();
    void SetSendEnabled(bool bEnabled);

    CKroSyncMembership m_sync;
    std::atomic<uint32_t> m_eAudioSharingMode{0};
    std::atomic<uint32_t> m_eAudioSharingTransportMode{0};
};

}  // namespace kro
