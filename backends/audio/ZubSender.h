#pragma once

#include <map>

#include "backends/audio/ZubCapture.h"
#include "backends/audio/ZubSignals.h"

namespace zub {

/// The sending half of an engine: its record and sharing channels, and the three sources that feed them.
/// The Send functions run on the engine's thread, everything else on any. m_channels has a leaf lock; channels and
/// pushed inputs live as long as the sender, because the client never says when it is done with them.
class CSender {
public:
    CSender(uint32_t uCallId, Taps& taps);

    int32_t CreateChannel(ZubFlow eFlow);
    CSendChannel* Find(int32_t iChannel);
    /// The channel of the capture platform, else the record channel made last; may be null.
    CSendChannel* ManagedChannel();
    CSendChannel* SharingChannel() { return m_channels.Lock()->pLastSharing; }

    ZubResult StartSend(int32_t iChannel);
    ZubResult StopSend(int32_t iChannel);
    bool IsSending() const { return !m_sending.IsEmpty(); }
    void SendMicrophone(uint32_t uRate, float fDeviceGain);

    ZubResult StartSharing();
    void StopSharing() { m_sharing.Set(nullptr); }
    bool IsSharing() const { return m_sharing.IsSet(); }
    void SendSharing(uint32_t uRate);
    uint32_t SharingDelay() const { return m_uSharingDelay; }

    ZubResult SetPlatform(IZubAeAudioCapturePlatform* pPlatform);
    IZubAeAudioCapturePlatform* Platform();
    ZubResult StartPlatform();
    ZubResult StopPlatform();

    CCaptureChain chain;
    Gain microphoneGain;
    Gain sharingGain;
    CYqSinkSlot<AudioSyncInterface*> sharingSync;

private:
    struct Channels {
        std::map<int32_t, std::unique_ptr<CSendChannel>> all;
        std::map<int32_t, CPushedInput> pushed;  ///< By channel. A channel has one source: these are never started.
        CSendChannel* pLastRecord = nullptr;
        CSendChannel* pLastSharing = nullptr;
    };
    struct Binding {
        IZubAeAudioCapturePlatform* pPlatform;
        CPushedInput* pInput;
    };

    Taps& m_taps;
    CYqGuarded<Channels> m_channels;
    CYqSinkList<CSendChannel*> m_sending;
    CYqSinkSlot<CSendChannel*> m_sharing;
    CYqSinkList<Binding> m_platform;  ///< At most one.
    CSignalReader m_microphone;
    CSignalReader m_sharedSound;
    std::atomic<uint32_t> m_uSharingDelay = 0;
};

}  // namespace zub
