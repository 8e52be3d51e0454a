#pragma once

#include "kro/KroRemoteAudioTrack.h"
#include "track/KroAudioTaps.h"
#include "track/KroAudioTrackImp.h"

namespace kro {

/// The host's handle on the audio engine's mixed playback. Any thread may call it; it has no lock beyond those of the
/// adapter lists.
class CKroRemoteAudioMixerTrack final
    : public CKroObject<Offers<IKroRemoteAudioMixTrack>, CKroAudioTrack<IKroRemoteAudioMixTrack>> {
public:
    explicit CKroRemoteAudioMixerTrack(std::weak_ptr<IZubAudioEngine> pEngine);
    ~CKroRemoteAudioMixerTrack() override;

    KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer, KroAudioRawFormat*) override;
    KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer) override;
    KroResult AddMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) override;
    KroResult RemoveMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) override;
    KroResult GetVoiceLevel(uint32_t* pLevel) override;
    KroResult GetVoiceLevel(int32_t* pLevel) override;

    KroResult SendEvent(KroTrackEvent, void*, uint32_t) override { return KRO_S_OK; }
    KroResult SetOption(KroTrackOption, void*, uint32_t) override { return KRO_S_OK; }
    KroResult GetOption(KroTrackOption, void*, uint32_t) override { return KRO_S_OK; }
    KroResult Start(bool) override { return KRO_S_OK; }
    KroResult Stop() override { return KRO_S_OK; }
    KroResult GetStatistics(KroAudioStatistics*) override { return KRO_E_NOTIMPL; }
    int32_t GetChannelId() override { return 0; }
    KroResult IsPlaybackTrack() override { return true; }

private:
    CKroAudioEngineRef m_pEngine;
    CKroAudioTaps m_taps{*this, m_pEngine};
};

/// The body of GetVoiceLevel in dB, which tells the level of the mix on both kinds of playing track.
KroResult GetMixLevelDb(const CKroAudioEngineRef& engine, int32_t* pLevel);

}  // namespace kro
