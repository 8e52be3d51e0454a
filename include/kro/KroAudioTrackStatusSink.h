// How audio tracks and the ring tone ask their media engine to start and stop the call's audio.
#pragma once

#include "kro/KroUnknown.h"

namespace kro {

/// What a report asks for. Starts and "once" requests that are already in effect do nothing and succeed.
enum KroAudioTrackStatus : int32_t {
    KroAudioTrackStatus_StartSend = 0,  ///< The report's value is the record channel.
    KroAudioTrackStatus_StopSend = 1,   ///< The report's value is the record channel.
    KroAudioTrackStatus_StartPlayback = 10,
    KroAudioTrackStatus_StopPlayback = 11,
    KroAudioTrackStatus_StartSharing = 100,
    KroAudioTrackStatus_StopSharing = 101,
    KroAudioTrackStatus_StartTonePlayback = 200,  ///< Tones and tracks share one playback.
    KroAudioTrackStatus_StopTonePlayback = 201,
    KroAudioTrackStatus_DisposeCaptureUnit = 202,   ///< Once until sending or playback stops.
    KroAudioTrackStatus_DisposePlaybackUnit = 203,  ///< Once until playback stops.
    KroAudioTrackStatus_SpecialInitCapture = 204,   ///< Once until sending stops.
    KroAudioTrackStatus_SpecialInitPlayback = 205,  ///< Once per engine.
    KroAudioTrackStatus_ForceStartCaptureUnit = 206,
    KroAudioTrackStatus_ForceStopCaptureUnit = 207,
    KroAudioTrackStatus_ForceStartPlaybackUnit = 208,
    KroAudioTrackStatus_ForceStopPlaybackUnit = 209,
    KroAudioTrackStatus_ProximityAnalogAGC = 1001,  ///< The report's value switches the analog gain control on or off.
};

/// Implemented by the media engine, which hands it to the tracks that it makes; a host has no need to call it.
class KRO_INTERFACE IKroAudioTrackStatusSink {
public:
    /// May be called on any thread. Answers the audio engine's result, KRO_E_FAIL while the audio environment is not
    /// started, and KRO_S_FALSE for another call's id. An unknown status succeeds and does nothing.
    virtual KroResult AudioTrackStatusChanged(KroAudioTrackStatus eStatus, uint32_t senderCallId, int32_t reserver) = 0;

protected:
    ~IKroAudioTrackStatusSink() = default;
};

}  // namespace kro
