#pragma once

#include "kro/KroAudioFormat.h"
#include "kro/KroAudioTrack.h"

namespace kro {

class IKroAudioEngineStatusObserver;
class IKroAudioTrackStatusSink;
class IKroExternalInputter;

KRO_DECLARE_IID(IKroLocalAudioTrack, "0A2842BE-4A50-4899-9F0A-F7A264CFC312");
/// The value of KROIID_IKroMediaEventNotifier. Of the local audio tracks only the host-fed one answers it, with its
/// IKroLocalAudioTrack; many other objects, video tracks among them, answer it with their own interface. So it tells a
/// host-fed track from a microphone or sharing track, not from an object of another kind.
KRO_DECLARE_IID(IKroLocalAudioExternalTrack, "218280E9-33E3-4719-AABA-D636024EC854");

/// A track that sends audio: the microphone, samples that the host pushes in, or what the computer plays.
///
/// Add it to a session, choose a codec (null stands for Opus) and start it. An engine has one microphone track and one
/// sharing track and keeps handing those out, so do not Uninit one that is to be used again. Only the host-fed track
/// that was made last for a call id sends; pushing into an older one answers KRO_E_FAIL. A track may outlive its
/// engine, but sends nothing more: then the microphone's and the sharing track's Start answer KRO_E_FAIL, a host-fed
/// track's Start and Stop still answer KRO_S_OK while every block pushed into it answers KRO_E_FAIL, and SetCodec,
/// GetStatistics and AddExternalRenderer fail on all three.
///
/// Push into a host-fed track at the pace of real time. Nothing holds the audio back on this side, so a block of
/// seconds leaves as a burst, and the far end keeps only what its buffer holds (see IKroRemoteAudioTrack), with no
/// error here.
class KRO_INTERFACE IKroLocalAudioTrack : public IKroAudioTrack {
public:
    /// Local audio tracks raise no events: adding answers KRO_E_NOTFOUND. Use the engine's status notifier.
    virtual KroResult AddObserver(IKroAudioEngineStatusObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroAudioEngineStatusObserver* pObserver) = 0;

    /// Called by the engine's factory. The track holds no reference; null is refused with KRO_E_INVALIDPOINTER.
    virtual KroResult SetAudioTrackStatusSink(IKroAudioTrackStatusSink* pSink) = 0;
    /// Called by the engine's factory: asks the engine to prepare the microphone.
    virtual KroResult SpecialInit4LocalAudioTrack() = 0;

    /// Hands out, with a reference, the inputter of a host-fed track; the others answer KRO_E_NOTAVAILABLE.
    ///
    /// Push from one thread at a time, in blocks of whole frames (a sample of every channel), each with a
    /// KroAudioRawFormat and its capture time. Samples are 16-bit, 8-bit unsigned, or 32-bit IN THE 16-BIT RANGE:
    /// integers with KroAudioRawType_PCM, floats with any other raw type. Packets leave during the call. Set the codec
    /// first, or they do not follow the timestamps. InputMediaData answers KRO_E_INVALIDARG, and sends nothing of the
    /// block, for a null format or data, another sample width, a length that is no whole number of frames, or a rate
    /// or channel count that the audio engine refuses (it takes kKroMinAudioSampleRate to kKroMaxAudioSampleRate and
    /// up to kKroMaxAudioChannels channels): then for every block until one of another format comes. It answers
    /// KRO_E_FAIL for an empty block, a format without channels or rate, or a track that can take no audio (replaced
    /// by a newer one, or uninitialised).
    virtual KroResult GetExternalInputter(IKroExternalInputter** ppInputter) = 0;
};

}  // namespace kro
