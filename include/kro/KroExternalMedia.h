#pragma once

#include <cstdint>

#include "kro/KroAudioFormat.h"
#include "kro/KroMediaFormat.h"
#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"
#include "kro/KroVideoFormat.h"

// The interfaces through which media enters the library from the host, leaves it for the host, or is changed by the
// host on its way.
namespace kro {

class IKroMediaPackage;

/// What stands behind an IKroExtendHandler.
enum KroExtendHandlerType : uint32_t {
    KroExtendHandlerType_Renderer = 0,     ///< An IKroExternalRenderer, which takes media.
    KroExtendHandlerType_DataProvider = 1  ///< One of the library's sources of audio for a speaker.
};

/// The common base of what can be attached to an audio device. Not reference counted.
class KRO_INTERFACE IKroExtendHandler {
public:
    virtual ~IKroExtendHandler() = default;
    virtual KroExtendHandlerType GetExtendHandlerType() = 0;
};

/// Where in a track's path a renderer is attached.
enum KroRenderKind : uint32_t {
    /// Video tracks: the pictures that a window would show. Remote audio: the renderer pulls PCM through an answerer.
    KroRenderKind_Default = 0,
    KroRenderKind_CaptureFromHardware = 1,       ///< Microphone track: audio as the device delivers it.
    KroRenderKind_CaptureBeforeProcessing = 2,   ///< Microphone track: the same point as the one above.
    KroRenderKind_CaptureBeforeEncode = 3,       ///< Microphone and audio sharing tracks: processed audio.
    KroRenderKind_PlaybackToHardware = 4,        ///< Remote audio track: each decoded stream, before mixing.
    KroRenderKind_PlaybackBeforeProcessing = 5,  ///< Remote audio track: each stream. Mix track: the mix.
    KroRenderKind_RtpData = 6,                   ///< Each received RTP packet, whole.
    KroRenderKind_CaptureInProcessing = 7,       ///< Microphone track: audio inside the processing chain.
    /// Camera and screen-share tracks: the pictures that leave the processing stage, as the encoder takes them (with
    /// a camera's effects applied), from Start to Stop. The host-fed video track and the preview track have no such
    /// stage and refuse it with KRO_E_NOTIMPL; remote tracks have none either, and take it but give it nothing.
    KroRenderKind_ProcessedVideo = 8,
    KroRenderKind_RtpPackets = 9,    ///< The RTP library's second form of KroRenderKind_RtpData; not for audio.
    KroRenderKind_EncodedVideo = 10  ///< Remote video tracks: frames before decoding.
};

/// The source from which a renderer pulls audio at its own pace. Not reference counted.
class KRO_INTERFACE IKroExternalRenderAnswerer {
public:
    /// Writes up to `*pLength` bytes of audio to `pData` and sets `*pLength` to their number. The other arguments
    /// receive the block's description; `pFormat` may be null.
    virtual KroResult OnRequestData(uint32_t* pTimestamp, KroMediaFormatType* pFormatType, KroAudioRawFormat* pFormat,
                                    void* pData, uint32_t* pLength) = 0;
    virtual ~IKroExternalRenderAnswerer() = default;
};

/// Takes a track's or a device's media. Override what you need: every operation has a default.
///
/// The library holds no reference, so remove a renderer before destroying it. Media arrives on the engines' own
/// threads; return quickly, and remove the renderer from inside such a call only where its track allows it (a video
/// track does).
class KRO_INTERFACE IKroExternalRenderer : public IKroExtendHandler {
public:
    KroExtendHandlerType GetExtendHandlerType() override { return KroExtendHandlerType_Renderer; }

    /// Whether RenderMediaData may be called. For the host's own use: the library does not ask.
    virtual KroResult IsPushSupported(bool* pSupported) {
        if (!pSupported) {
            return KRO_E_INVALIDARG;
        }
        *pSupported = true;
        return KRO_S_OK;
    }
    /// Takes a block of audio or an encoded frame. `pFormat` is the record that `eFormatType` names; it and `pData`
    /// are valid only during the call.
    virtual KroResult RenderMediaData(uint32_t /*uTimestamp*/, KroMediaFormatType /*eFormatType*/,
                                      const void* /*pFormat*/, const uint8_t* /*pData*/, uint32_t /*uLength*/) {
        return KRO_E_NOTIMPL;
    }
    /// Takes a picture, which is an IKroVideoSamplePackage. Add a reference to keep it after the call.
    virtual KroResult RenderMediaData(IKroMediaPackage* /*pPackage*/) { return KRO_E_NOTIMPL; }

    /// Whether the renderer takes an answerer; the default leaves the caller's value alone. The library does not ask.
    virtual KroResult IsPullSupported(bool* /*pSupported*/) { return KRO_S_OK; }
    /// A remote audio track offers itself as the source to pull from, until UnregisterRequestAnswerer.
    virtual KroResult RegisterRequestAnswerer(IKroExternalRenderAnswerer* /*pAnswerer*/) { return KRO_E_NOTIMPL; }
    /// Once this returns, the renderer must not be inside the answerer or call it again.
    virtual KroResult UnregisterRequestAnswerer() { return KRO_E_NOTIMPL; }

    /// Read when the renderer is added and removed; it must not change in between.
    virtual KroRenderKind GetRenderKind() { return KroRenderKind_Default; }
    /// The three reserved operations keep their places in the interface and are never called.
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    /// The layout that pictures are converted to; KroVideoUnknown takes them as they come. A picture that cannot be
    /// converted arrives unchanged, so read its format block.
    virtual KroVideoRawType GetPreferredVideoType() { return KroVideoUnknown; }
    virtual void Reserved3() {}
};

/// Where in an audio track's path a processing object runs.
enum KroProcessLocation : uint32_t {
    KroProcessLocation_None = 0,                      ///< No track accepts it.
    KroProcessLocation_CaptureBeforeProcessing = 1,   ///< Microphone track: audio as the device delivers it.
    KroProcessLocation_CaptureBeforeEncode = 2,       ///< Microphone track: processed audio.
    KroProcessLocation_CaptureInProcessing = 3,       ///< Microphone and audio sharing tracks.
    KroProcessLocation_PlaybackBeforeProcessing = 4,  ///< Remote audio track: decoded audio.
    KroProcessLocation_PlaybackInProcessing = 5,      ///< Remote audio and mix tracks.
    KroProcessLocation_PlaybackToHardware = 6         ///< Remote audio track: on its way to the speaker.
};

/// Reads or changes a track's audio in place. The library holds no reference, so remove the object before
/// destroying it.
class KRO_INTERFACE IKroMediaExternalProcessing {
public:
    /// Called for every block on the audio engine's real-time thread. `uReserved` is 0; the last two values are the
    /// audio engine's own.
    virtual KroResult ProcessMediaData(uint32_t uReserved, const KroAudioRawFormat* pFormat, uint8_t* pData,
                                       uint32_t uLength, uint64_t uEngineValue1, uint32_t uEngineValue2) = 0;
    /// Set the location before adding the object to a track, and leave it until the object is removed.
    virtual KroProcessLocation GetProcessLocation() { return m_eProcessLocation; }
    virtual void SetProcessLocation(KroProcessLocation eLocation) { m_eProcessLocation = eLocation; }
    virtual ~IKroMediaExternalProcessing() = default;

private:
    KroProcessLocation m_eProcessLocation = KroProcessLocation_None;
};

KRO_DECLARE_IID(IKroExternalInputter, "169DA7E6-490D-4EEB-BF0C-4860F9FEABFE");

/// Takes the host's own audio, pictures or encoded frames into a started track or capture engine. It shares its
/// reference count with the object that it feeds.
class KRO_INTERFACE IKroExternalInputter : public IKroUnknown {
public:
    /// `pFormat` is the record that `eFormatType` names; it and `pData` are needed only during the call.
    /// `uTimestamp` is in milliseconds, but video takes its time from the format record. Each picture is sent with an
    /// RTP timestamp of its own, on the 90 kHz clock: it follows the picture's time while that advances; a picture
    /// whose time repeats that of the picture before or goes back is sent one tick (1/90 ms) after that picture,
    /// and later pictures keep the steps of their times from there, so a clock that starts again does not stop the
    /// stream. Such a picture is sent like any other, and the call answers as for any other.
    virtual KroResult InputMediaData(uint32_t uTimestamp, KroMediaFormatType eFormatType, const void* pFormat,
                                     const uint8_t* pData, uint32_t uLength) = 0;
    /// The same for the payload of a package. Audio tracks answer KRO_E_NOTIMPL.
    virtual KroResult InputMediaData(IKroMediaPackage* pPackage) = 0;
};

/// The state of an IKroExternalCaptureEngine.
enum eKroExternalCapturerStatus : uint32_t {
    KroExternalCapturerStatus_Uninitialized = 0,
    KroExternalCapturerStatus_Starting = 1,
    KroExternalCapturerStatus_Capturing = 2,
    KroExternalCapturerStatus_Paused = 3,
    KroExternalCapturerStatus_Stopping = 5,
    KroExternalCapturerStatus_Stopped = 6,  ///< Ready to start.
    KroExternalCapturerStatus_Error = 7
};

KRO_DECLARE_IID(IKroExternalCaptureEngine, "4D93DF3D-3894-4DCB-BA8F-4F48DE0FBE26");

/// A source of media that runs by itself: what the media file capturer and the screen capture engines share.
class KRO_INTERFACE IKroExternalCaptureEngine : public IKroMediaEventNotifier {
public:
    /// Names the receiver of the media and keeps a reference to it; null removes it.
    virtual KroResult SetExternalInputter(KroMediaType eMediaType, IKroExternalInputter* pInputter) = 0;
    /// Begins and ends capturing.
    virtual KroResult Start() = 0;
    virtual KroResult Stop() = 0;
    /// Holds back and resumes delivery without giving up the source.
    virtual KroResult Pause() = 0;
    virtual KroResult Resume() = 0;
    /// Writes the state that the four calls above, or a failure of the source, have led to.
    virtual KroResult GetCapturerStatus(eKroExternalCapturerStatus* pStatus) = 0;
};

}  // namespace kro
