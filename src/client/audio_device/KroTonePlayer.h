#pragma once

#include <memory>
#include <span>

#include "audio_device/KroAudioDataPlaybackEng.h"
#include "audio_device/KroAudioDevice.h"
#include "audio_dsp/KroDtmfToneGenerator.h"
#include "kro/KroAudioDeviceControl.h"
#include "kro/KroAudioTrackStatusSink.h"
#include "kro/KroRingTone.h"
#include "platform/util/YqGuarded.h"

namespace kro {

/// A key that waits for its turn.
struct DtmfKey {
    int16_t iKey;
    int16_t iVolume;
    uint16_t uDurationMs;
};

/// The sounds of a CKroDtmfInband, in whose name it logs, and the speaker that plays them. In band there is no
/// speaker, and the owner fetches the key tones.
///
/// Called by the host, on thread 0 and, in band, on the audio engine's thread. m_mutex guards everything but the ring
/// provider's pointer, and is held while opening and closing wait for the audio engine's thread. That thread may call
/// StopRingTone from OnPlayEnd, which is why the pointer has a leaf lock instead.
class CKroTonePlayer {
public:
    CKroTonePlayer(uint32_t uCallId, KroRingToneType eType, ThisTag owner);

    void Init();
    void SetAudioTrackStatusSink(IKroAudioTrackStatusSink* pSink);
    void SetAudioDeviceMgrSink(RefPtr<IKroAudioDeviceManager> pDeviceManager);
    /// Null means that the media engine is going: the speaker is closed, and the status sink is forgotten too.
    void SetAudioDataMgrSink(CKroAudioDataPlaybackEngMgr* pMixing);

    KroResult Open(IKroMediaDevice* pDevice);
    KroResult Close();
    float GetVoiceLevel();

    /// Stores the key's tone behind those that are still playing.
    KroResult PlayDTMF(const DtmfKey& key);
    /// The next samples of the stored tones, at that rate; false once they have played out.
    bool FetchTone(std::span<float> samples, uint32_t uSampleRate);

    /// The clip and its format have been checked.
    KroResult StartRingTone(std::span<const uint8_t> clip, const KroAudioRawFormat& format, int32_t iSeconds);
    void StopRingTone();
    void SetPlayStatusSink(IKroPlayStatusSink* pSink);

private:
    KroResult OpenStoredDevice();
    bool CanOpenDevice() const { return m_pAudioDeviceMgrSink && m_pAudioDataMgrSink && m_pToneProvider; }
    void ReportStatus(KroAudioTrackStatus eStatus);
    /// Providers are registered with the speaker only while it is open.
    void Register(IKroAudioDataProvider* pProvider);
    void Unregister(IKroAudioDataProvider* pProvider);

    void ReserveTone(uint32_t uSamples);
    void DropRingProviderBelow(uint32_t uCapacity);

    const uint32_t m_uCallId;
    const KroRingToneType m_eType;
    const ThisTag m_owner;

    CYqMutexThreadRecursive m_mutex;
    IKroAudioTrackStatusSink* m_pSink = nullptr;
    CKroAudioDataPlaybackEngMgr* m_pAudioDataMgrSink = nullptr;
    RefPtr<IKroAudioDeviceManager> m_pAudioDeviceMgrSink;
    RefPtr<CKroAudioDevice> m_DTMFDevice;
    bool m_bInit = false;
    bool m_bOpened = false;
    bool m_bActive = false;  ///< A sound has been asked for since the last Init or Close.
    CallCounter m_levelCalls;

    DtmfToneGenerator m_generator;
    std::unique_ptr<int16_t[]> m_pToneBuffer;
    uint32_t m_uToneCapacity = 0;
    std::unique_ptr<CKroAudioDataProvider> m_pToneProvider;
    CYqGuarded<std::shared_ptr<CKroAudioDataProvider>> m_pRingProvider;
};

}  // namespace kro
