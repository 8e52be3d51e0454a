#pragma once

#include "kro/KroAudioFormat.h"
#include "kro/KroUnknown.h"

namespace kro {

class IKroMediaDevice;

/// Takes recorded audio. The library holds no reference to it.
class KRO_INTERFACE IKroAudioRecordDataSink {
public:
    virtual ~IKroAudioRecordDataSink() = default;
    /// Called on the audio engine's thread with each block, which is valid only during the call. Of the recorder's
    /// operations it may call GetVoiceLevel only.
    virtual void OnRecordData(const uint8_t* pData, uint32_t uLength, const KroAudioRawFormat* pFormat) = 0;
};

/// Records a microphone outside any call, as 48000 Hz mono 16-bit PCM. Any thread may call it. Close, StartRecord and
/// StopRecord answer KRO_E_INVALIDPOINTER while no device is chosen, and pass the audio engine's failures on.
/// It stores nothing itself: the sinks keep the audio, and one that can write no more must say so to its host, as
/// delivery goes on until StopRecord whatever a sink does with a block.
class KRO_INTERFACE IKroAudioRecord : public IKroUnknown {
public:
    /// The media engine has called it already. Always succeeds.
    virtual KroResult Init() = 0;
    /// Chooses the microphone for the next StartRecord, and adds the sink, if any, to those that get the audio.
    /// KRO_E_INVALIDPOINTER for anything but an audio device.
    virtual KroResult Open(IKroMediaDevice* pDevice, IKroAudioRecordDataSink* pSink) = 0;
    /// Stops recording and forgets the device. The sink, if any, is removed whatever the answer.
    virtual KroResult Close(IKroAudioRecordDataSink* pSink) = 0;
    /// Begins to deliver; succeeds and changes nothing while recording.
    virtual KroResult StartRecord() = 0;
    /// No sink is called after this has returned.
    virtual KroResult StopRecord() = 0;
};

/// Every recorder is one of these; reach it with dynamic_cast.
class KRO_INTERFACE IKroAudioRecordInternal : public IKroAudioRecord {
public:
    /// The level of the last block in dB below full scale; -127 for silence.
    virtual float GetVoiceLevel() = 0;
};

}  // namespace kro
