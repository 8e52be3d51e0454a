#pragma once

#include <cstdint>

#include "kro/KroAudioErrors.h"
#include "kro/KroAudioStatistics.h"
#include "kro/KroMediaTrack.h"

namespace kro {

class IKroExternalRenderer;
class IKroMediaExternalProcessing;
struct KroAudioRawFormat;

/// Gives a host's renderers the audio of a track. No reference is held: remove a renderer before destroying it.
class KRO_INTERFACE IKroAudioRenderProtocol {
public:
    /// The renderer's kind says where in the path it listens. `pFormat` is the format in which a renderer pulls from a
    /// remote track; it may be null otherwise.
    /// Without one, a renderer that pulls keeps the track's pulling format: mono 16-bit PCM at 16 kHz for the first.
    virtual KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer, KroAudioRawFormat* pFormat) = 0;
    /// When it has succeeded, no call into the renderer is running or will come.
    virtual KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer) = 0;
    virtual ~IKroAudioRenderProtocol() = default;
};

/// Lets a host change the audio of a track. No reference is held: remove an object before destroying it.
class KRO_INTERFACE IKroMediaExternalProcessingProtocol {
public:
    /// The object's location says where in the path it runs.
    virtual KroResult AddMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) = 0;
    /// When it has succeeded, no call into the object is running or will come.
    virtual KroResult RemoveMediaExternalProcessing(IKroMediaExternalProcessing* pProcessing) = 0;
    virtual ~IKroMediaExternalProcessingProtocol() = default;
};

/// What all audio tracks have.
class KRO_INTERFACE IKroAudioTrack : public IKroMediaTrack,
                                     public IKroAudioRenderProtocol,
                                     public IKroMediaExternalProcessingProtocol {
public:
    /// Fills the fields of the track's direction. A remote track that plays nothing yet answers KRO_S_FALSE.
    virtual KroResult GetStatistics(KroAudioStatistics* pStatistics) = 0;
    /// The audio engine's id of the track's channel, -1 while there is none. Not a result code.
    virtual int32_t GetChannelId() = 0;
    /// The level on the audio engine's own scale.
    virtual KroResult GetVoiceLevel(uint32_t* pLevel) = 0;
    /// The level in dB, -127 for silence.
    virtual KroResult GetVoiceLevel(int32_t* pLevel) = 0;
    /// Exactly 1 on tracks that play; a failure code on the others.
    virtual KroResult IsPlaybackTrack() = 0;
    /// Keeps its place in the interface and does nothing.
    virtual KroResult AudioTrackReserved() = 0;
};

}  // namespace kro
