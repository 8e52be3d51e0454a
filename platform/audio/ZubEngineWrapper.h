// The way into the audio engine: one wrapper for each call id.
#pragma once

#include <memory>

#include "platform/audio/ZubTypes.h"

class IZubAudioEngine;

/// Owns the engine of one call and starts and stops its paths. No call reports back to its caller, and a stop
/// returns only when no other thread is inside a callback of that path.
class CZubAudioEngineWrapper {
public:
    virtual ~CZubAudioEngineWrapper() = default;

    /// Writes 0 to *piState when this call initialised the wrapper, and another value when an earlier one had.
    virtual ZubResult Initialize(const int32_t& iSampleRate, bool bReserved, bool bStartFlag, bool bGlobalDeviceEnum,
                                 int32_t* piState) = 0;
    /// Expires when the last share of the wrapper is released.
    virtual std::weak_ptr<IZubAudioEngine> GetAudioEngineInstance() = 0;

    /// Sends the microphone on a record channel.
    virtual ZubResult StartSend(int32_t iChannel) = 0;
    virtual ZubResult StopSend(int32_t iChannel) = 0;
    /// Playback runs until every start has had its stop, so that the sharers of a wrapper leave each other alone.
    virtual ZubResult StartPlayback() = 0;
    virtual ZubResult StopPlayback() = 0;
    /// Sends the computer's own audio on the sharing channel.
    virtual ZubResult StartSharing() = 0;
    virtual ZubResult StopSharing() = 0;

    virtual ZubResult DisposeIOSAudioUnit4Capture() = 0;
    virtual ZubResult DisposeIOSAudioUnit4Playback() = 0;
    virtual ZubResult SpecialInit4Capture() = 0;
    virtual ZubResult SpecialInit4Playback() = 0;
    virtual ZubResult ForceStartOrStopIOSAudioUnit4Capture(bool bStart) = 0;
    virtual ZubResult ForceStartOrStopIOSAudioUnit4Playback(bool bStart) = 0;
};

class CZubAudioEngineWrapperManager {
public:
    /// Takes one share of the call's wrapper, making it if need be. Empty on failure.
    KRO_PLATFORM_API static std::shared_ptr<CZubAudioEngineWrapper> CreateInstance(const uint32_t& uCallId);
    /// Gives one share back. The last one ends the engine's thread and lets go of the engine.
    KRO_PLATFORM_API static void ReleaseInstance(const uint32_t& uCallId);
    /// Ends every wrapper, whatever its shares.
    KRO_PLATFORM_API static void DestroyInstance();
    KRO_PLATFORM_API static ZubResult EnableGatherAudioDriverInfo(bool bEnable);
};
