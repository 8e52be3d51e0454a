#pragma once

#include <atomic>
#include <memory>

#include "core/KroTrace.h"
#include "kro/KroAudioTrackStatusSink.h"
#include "platform/audio/ZubEngineWrapper.h"
#include "platform/util/YqMutex.h"

namespace kro {

/// Holds a media engine's audio-engine wrapper, and turns the status reports of tracks and tones into at most one
/// start or stop of sending, playback and sharing per change.
///
/// Report is called on any thread, the rest on the engine's. m_lock is held for a whole report and for every change
/// of the wrapper or a flag; since only the engine's thread changes the wrapper, that thread reads it without the
/// lock. The flags are atomic for the log's sake.
class CKroAudioPaths {
public:
    CKroAudioPaths(uint32_t uCallId, ThisTag owner) : m_uCallId(uCallId), m_owner(owner) {}

    /// Takes over the caller's share of the wrapper.
    void Open(std::shared_ptr<CZubAudioEngineWrapper> pWrapper);
    /// Stops what has been started and gives the share back.
    void Close();
    bool IsOpen() const { return m_pWrapper != nullptr; }
    /// Empty while closed.
    std::weak_ptr<IZubAudioEngine> AudioEngine() const;

    KroResult Report(KroAudioTrackStatus eStatus, uint32_t uSenderCallId, int32_t iValue);

    bool IsSending() const { return m_bAudioLocalTrackStarted; }
    bool IsPlaying() const { return m_bAudioRemoteTrackStarted; }

private:
    KroResult Dispatch(KroAudioTrackStatus eStatus, int32_t iValue);
    KroResult StartSend(int32_t iChannel);
    KroResult StopSend(int32_t iChannel);
    KroResult StartSharing();
    KroResult SetProximityAnalogAGC(bool bEnable);

    const uint32_t m_uCallId;
    const ThisTag m_owner;
    CYqMutexThreadRecursive m_lock;
    std::shared_ptr<CZubAudioEngineWrapper> m_pWrapper;
    int32_t m_nAudioSendReserve = kZubNoChannel;
    std::atomic<bool> m_bAudioLocalTrackStarted{false};
    std::atomic<bool> m_bAudioRemoteTrackStarted{false};
    std::atomic<bool> m_bAudioSharingStarted{false};
    std::atomic<bool> m_bIOSPlaybackUnitDisposed{false};
    std::atomic<bool> m_bIOSCaptureUnitDisposed{false};
    std::atomic<bool> m_bPlaybackSpecialInited{false};
    std::atomic<bool> m_bCaptureSpecialInited{false};
};

}  // namespace kro
