#pragma once

#include <deque>
#include <optional>

#include "audio_device/KroToneInserter.h"
#include "audio_device/KroTonePlayer.h"
#include "platform/util/YqMutex.h"
#include "platform/util/YqTimer.h"

namespace kro {

/// Queues the host's keys and hands them to its player one by one: locally on the ticks of a timer on thread 0, in band
/// as the audio engine's capture thread gets through the tones. The host calls it on any thread. m_queueMutex guards
/// the keys and the timer's state, and is not held while the player works.
class CKroDtmfInband final
    : public CKroObject<Offers<>, IKroRingTone, IKroMediaExternalProcessing, CYqTimerWrapperIDSink> {
public:
    CKroDtmfInband(uint32_t uCallId, KroRingToneType eType);
    ~CKroDtmfInband() override;

    KroResult Init() override;
    KroResult Open(IKroMediaDevice* pDevice) override { return m_player.Open(pDevice); }
    KroResult Close() override { return m_player.Close(); }
    KroResult StartDTMF(int32_t iKey, int16_t iVolume, uint16_t uDurationMs) override;
    KroResult StartRingTone(const uint8_t* pData, const KroAudioRawFormat* pFormat, uint32_t uBytes,
                            int32_t iSeconds) override;
    KroResult StopRingTone() override;
    float GetVoiceLevel() override { return m_player.GetVoiceLevel(); }
    KroResult SetPlayStatusSink(IKroPlayStatusSink* pSink) override;

    KroResult ProcessMediaData(uint32_t uReserved, const KroAudioRawFormat* pFormat, uint8_t* pData, uint32_t uLength,
                               uint64_t uEngineValue1, uint32_t uEngineValue2) override;

    void SetAudioTrackStatusSink(IKroAudioTrackStatusSink* pSink) { m_player.SetAudioTrackStatusSink(pSink); }
    void SetAudioDeviceMgrSink(RefPtr<IKroAudioDeviceManager> pDeviceManager) {
        m_player.SetAudioDeviceMgrSink(std::move(pDeviceManager));
    }
    /// Null ends the timer and closes the speaker; from then on the object touches nothing of the media engine.
    void SetAudioDataMgrSink(CKroAudioDataPlaybackEngMgr* pMixing);

private:
    void OnTimer() override;
    std::optional<DtmfKey> TakeKey();

    const KroRingToneType m_eType;
    CKroTonePlayer m_player;
    /// Taken first. Captured audio also comes on the thread that feeds a host-fed track.
    CYqMutexThread m_inserterMutex;
    CKroToneInserter m_inserter;

    CYqMutexThreadRecursive m_queueMutex;
    std::deque<DtmfKey> m_keys;
    bool m_bTimerRunning = false;
    uint32_t m_uEmptyTicks = 0;
    CYqTimerWrapperID m_timer;
};

/// Null without memory.
inline RefPtr<CKroDtmfInband> NewDtmfInband(uint32_t uCallId, KroRingToneType eType) {
    return MakeRef<CKroDtmfInband>(uCallId, eType);
}

}  // namespace kro
