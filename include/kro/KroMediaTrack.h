#pragma once

#include <cstdint>

#include "kro/KroTrackEvents.h"
#include "kro/KroTrackOptions.h"
#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"

namespace nasp {
class IRTPChannel;
}

namespace kro {

class IKroMediaCodec;
class IKroMediaPackage;
struct KroRTPChannelConfig;

/// What a track carries.
enum KroTrackType : uint32_t {
    KroTrackType_Audio = 1,
    KroTrackType_Video = 2,      ///< Cameras, the preview and shared screens.
    KroTrackType_Gamestate = 4,  ///< Opaque application data.
};

/// Which way a track's media go.
enum KroTrackRole : uint32_t {
    KroTrackRole_None = 0,
    KroTrackRole_Local = 1,    ///< It sends.
    KroTrackRole_Remote = 2,   ///< It receives.
    KroTrackRole_Preview = 3,  ///< It captures and renders without sending.
};

/// Where a track is in its life. Local audio tracks and the mixed-playback track always report KroTrackState_Init.
enum KroTrackState : uint32_t {
    KroTrackState_Constructed = 0,  ///< A remote audio or gamestate track after Uninit.
    KroTrackState_Init = 1,
    KroTrackState_Ready = 2,    ///< It can be started. Stop brings most tracks back here.
    KroTrackState_Live = 3,     ///< Started.
    KroTrackState_Stopped = 4,  ///< After Uninit; a remote audio or gamestate track after Stop.
    KroTrackState_Error = 5,    ///< Starting or stopping failed.
};

/// One stream of media, sent or received. The engine's factories make tracks; a session carries them.
///
/// A track's usual life: SetTrackLabel, the session's AddTrack, Start, and in the end Stop, RemoveTrack, Uninit and
/// Release. Control a track from one thread at a time; media may flow on others meanwhile. An operation that a kind of
/// track lacks answers KRO_E_NOTIMPL, and the plain getters answer KRO_E_INVALIDARG for a null pointer.
class KRO_INTERFACE IKroMediaTrack : public IKroMediaEventNotifier {
public:
    virtual KroResult GetTrackType(KroTrackType* pType) = 0;
    virtual KroResult GetTrackRole(KroTrackRole* pRole) = 0;

    /// The host's number for the track, 0 at first. The transport and the observers get it, to tell tracks apart.
    /// Set it before the track is added to a session.
    virtual KroResult GetTrackLabel(uint32_t* pLabel) = 0;
    virtual KroResult SetTrackLabel(uint32_t uLabel) = 0;

    /// A byte that the track keeps for the host, 1 at first. It has no effect.
    virtual KroResult SetSessionType(uint8_t uType) = 0;
    virtual KroResult GetSessionType(uint8_t* pType) = 0;

    virtual KroResult GetTrackState(KroTrackState* pState) = 0;

    /// Chooses a codec from the engine's enumerator; the track keeps a reference.
    virtual KroResult SetCodec(IKroMediaCodec* pCodec) = 0;
    /// Hands out the codec with a reference for the caller, or null when there is none.
    virtual KroResult GetCodec(IKroMediaCodec** ppCodec) = 0;
    /// Changes the codec of a microphone track while it sends. Most other tracks accept and ignore the call.
    virtual KroResult SwitchCodec(IKroMediaCodec* pCodec) = 0;

    /// The same as IKroRTPPackObject::SetRTPChannel.
    virtual KroResult SetTrackRTPChannel(nasp::IRTPChannel* pChannel) = 0;

    /// The enumerations say which value goes with each id and which tracks take it. `uSize` is in bytes.
    virtual KroResult SendEvent(KroTrackEvent eEvent, void* pValue, uint32_t uSize) = 0;
    virtual KroResult SetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) = 0;
    virtual KroResult GetOption(KroTrackOption eOption, void* pValue, uint32_t uSize) = 0;

    /// Lets media flow. With `bStartDevice` false, a microphone or remote audio track leaves the device to a later
    /// StartCaptureEngine or StartPlaybackEngine; other tracks ignore the flag.
    virtual KroResult Start(bool bStartDevice = true) = 0;

    /// Start and stop the capture of a local audio track.
    virtual KroResult StartCaptureEngine() = 0;
    virtual KroResult StopCaptureEngine() = 0;
    /// Start and stop the playback of a remote audio track.
    virtual KroResult StartPlaybackEngine() = 0;
    virtual KroResult StopPlaybackEngine() = 0;
    /// Audio tracks pass these two wishes about the system's audio unit on to the engine.
    virtual KroResult DisposeAudioUnit4IOS() = 0;
    virtual KroResult MandatoryStartOrStopAudioUnit(bool bStart) = 0;

    /// Ends what Start began. The stream of a sending track then ends with an RTCP BYE, if it has sent since it last
    /// began; a later Start goes on with the same SSRC. A gamestate track sends without Start, and its stream ends when
    /// it leaves the session.
    virtual KroResult Stop() = 0;

    /// Configures the track's RTP stream. KRO_E_INVALIDPOINTER while the track is in no session.
    virtual KroResult ConfigRTPChannel(const KroRTPChannelConfig* pConfig) = 0;

    /// Stops the track and frees what it holds of the engines. The last Release does so too.
    virtual KroResult Uninit() = 0;

    /// Binds the track to the configuration values of a call. No factory does this for the host. `iDirection` is at
    /// most logged.
    virtual KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType, int32_t iDirection) = 0;
};

KRO_DECLARE_IID(IKroRTPPackObject, "9A1DFD85-2D6B-4C04-B64C-4BA9A721FA1E");

/// The side of a track that its session uses. Every track that can join a session offers it. Works from any thread.
class KRO_INTERFACE IKroRTPPackObject : public IKroUnknown {
public:
    /// The track keeps a reference; null takes the channel away. Waits for a packet that is being received.
    virtual KroResult SetRTPChannel(nasp::IRTPChannel* pChannel) = 0;
    /// Writes the channel, or null, WITHOUT adding a reference.
    virtual KroResult GetRTPChannel(nasp::IRTPChannel** ppChannel) = 0;

    /// Hand one RTP packet to the channel and answer what it does; KRO_E_INVALIDPOINTER without a channel.
    virtual KroResult ReceiveRTPPacket(const uint8_t* pData, uint32_t uLength, uint8_t uFlag) = 0;
    virtual KroResult ReceiveRTPPackage(IKroMediaPackage* pPackage) = 0;
};

}  // namespace kro
