#pragma once

#include "kro/KroAudioFormat.h"
#include "kro/KroPlayStatusSink.h"
#include "kro/KroUnknown.h"

namespace kro {

class IKroMediaDevice;

/// The types of IKroMediaEngine::CreateRingTone.
enum KroRingToneType : uint32_t {
    /// Key tones replace the microphone's audio. Get the object's IKroMediaExternalProcessing with dynamic_cast and add
    /// that to the microphone track; only StartDTMF is of use.
    KroRingToneType_InBand = 1,
    KroRingToneType_Local = 2,  ///< Key tones and ring tones sound on a speaker.
};

/// Plays DTMF key tones and the host's ring tones. Any thread may call it.
class KRO_INTERFACE IKroRingTone : public IKroUnknown {
public:
    /// The media engine has called it already. Always succeeds.
    virtual KroResult Init() = 0;
    /// Selects the speaker, which the first tone opens; so does a second call with the same device object. While a
    /// speaker is open the call changes nothing, and after a tone has failed to open one it only tries that one again:
    /// Close first to select another. KRO_E_INVALIDPOINTER for anything but an audio device.
    virtual KroResult Open(IKroMediaDevice* pDevice) = 0;
    /// Closes and forgets the speaker. If it was open, this also stops the playback of the call's remote tracks.
    virtual KroResult Close() = 0;
    /// Queues a key: 0 to 9, 10 for '*', 11 for '#', 12 to 15 for 'A' to 'D'; any other is silence. `iVolume` counts
    /// the dB below the loudest, 0 to 36. A speaker takes one key every 150 ms; in band each follows 40 ms of silence.
    /// A key whose turn comes while no speaker can be opened is lost.
    virtual KroResult StartDTMF(int32_t iKey, int16_t iVolume, uint16_t uDurationMs) = 0;
    /// Copies a clip of 16-bit or 32-bit float samples, 23,040,000 bytes at most, and plays it in place of the last.
    /// It is repeated `iSeconds` / (its length in whole seconds, at least 1) times, and at least once. KRO_S_FALSE for
    /// more than 5,760,000 frames. Without a selected speaker the call succeeds and plays nothing.
    virtual KroResult StartRingTone(const uint8_t* pData, const KroAudioRawFormat* pFormat, uint32_t uBytes,
                                    int32_t iSeconds) = 0;
    /// Silences the ring tone and leaves the speaker open. The one operation that OnPlayEnd may call.
    virtual KroResult StopRingTone() = 0;
    /// The level of what was last played on the speaker, in dB below full scale; -127 for silence.
    virtual float GetVoiceLevel() = 0;
    /// Names the sink (or null) that hears of the ring tone's end. Call it after each StartRingTone: a sink set earlier
    /// may be forgotten. It must live until it is replaced or until Close.
    virtual KroResult SetPlayStatusSink(IKroPlayStatusSink* pSink) = 0;
};

}  // namespace kro
