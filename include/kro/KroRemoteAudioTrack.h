// Receiving and playing audio.
#pragma once

#include <cstdint>
#include <vector>

#include "kro/KroAudioTrack.h"

namespace kro {

class IKroAudioTrackStatusSink;

/// The value of KroTrackOption_GetConcealmentMetrics_BetweenPreviousQueryAndNow: how much audio had to be made up since
/// the previous query. It owns a vector, so pass a constructed record. Numbered counters are the audio engine's own.
struct KroAudioConcealmentMetrics {
    uint32_t uConcealedMs = 0;
    uint32_t uMaxConcealedMs = 0;  ///< The longest interruption.
    uint32_t uCounter9 = 0;
    uint32_t uCounter8 = 0;
    uint32_t uCounter6 = 0;
    uint32_t uCounter7 = 0;
    uint32_t uCounter10 = 0;
    uint32_t uCounter11 = 0;
    uint32_t uCounter12 = 0;
    uint32_t uActiveSpeechMs = 0;  ///< Received audio that was played.
    uint32_t uInterruptions = 0;
    uint32_t uLongestLossBurst = 0;  ///< In packets.
    uint32_t uCounter5 = 0;
    /// 11 counts of interruptions by length, in steps of 20 ms; the last takes all longer ones.
    std::vector<uint32_t> buckets;
    uint16_t uShortCounters[6] = {};
};
static_assert(sizeof(KroAudioConcealmentMetrics) == 72 + sizeof(std::vector<uint32_t>));

/// Can be registered with a remote audio track, which has no events.
class KRO_INTERFACE IKroRemoteAudioTrackObserver {
public:
    virtual ~IKroRemoteAudioTrackObserver() = default;
};

KRO_DECLARE_IID(IKroRemoteAudioMixTrack, "9DB5A407-0018-49A3-A38E-4B7AAFA22E18");

/// The sum of all received audio of a call. It takes renderers of KroRenderKind_PlaybackBeforeProcessing and processing
/// objects at KroProcessLocation_PlaybackInProcessing, and tells the level of the mix. It joins no session; Start,
/// Stop, options and events succeed and do nothing.
class KRO_INTERFACE IKroRemoteAudioMixTrack : public IKroAudioTrack {};

/// Stands for "not set" in SetPlayBufferTime.
inline constexpr uint32_t kKroDefaultPlayBufferTime = 0xFFFFFFFF;

KRO_DECLARE_IID(IKroRemoteAudioTrack, "A8E20D36-DFFF-4A03-9317-1634CE1283AE");

/// Plays one received stream. It also offers IKroMediaSyncObject, as the preferred source of a sync box.
///
/// Start needs a speaker, or else KroTrackOption_TrackAudioWithoutDevice. The speaker is shared: stopping one track
/// that carries no interpretation stops it for all, until some track's Start or StartPlaybackEngine.
///
/// Renderers and processing objects act on the playback of the whole call. The two playback kinds of renderer are given
/// every stream, told apart by KroAudioRawFormat::uCSI. A renderer of any kind but those and KroRenderKind_RtpData
/// pulls the mix in place of the speaker; all such renderers of a call get the format of the one added last, and
/// removing one ends the pulling for all.
/// One added without a format keeps the format that the track's pulling renderers have, which for the track's first
/// is mono 16-bit PCM at 16 kHz. Once the media engine is uninitialised RemoveExternalRenderer answers
/// KRO_E_FAIL, but still parts the renderer from the track.
///
/// The two playback kinds get each stream from its first packet on, as mono 16-bit PCM: blocks of 10 ms at 48 kHz while
/// the track plays to the speaker (16 kHz after SetEnableHDAudio(false)), or at the pulled format's rate in pieces of
/// at most 10 ms of each pull. Where a stream has no audio they get silence, as in the 40 ms before its first packet
/// plays on the speaker. A renderer that pulls the mix gets silence until the first packet arrives.
///
/// The speaker plays a stream 40 ms after it arrives. A renderer that pulls the mix keeps the lead that the stream's
/// first packet had when the pulling began: what the host waited before it pulled, up to what the buffer held then.
/// The first packet of a talkspurt (its marker bit), and the first after the buffer ran dry, an outage or a leap of
/// the timestamps, waits that delay after its arrival again, so a pause leaves the margin against jitter as it was.
/// A marked packet that follows the one before it without a pause (the next number, its timestamp where the audio
/// before it ends, the buffer not dry) plays right after it, as an unmarked one does: a sender that marks every
/// packet plays as one that marks none. Packets that come in order play whatever the leap of their timestamps. The
/// packets that begin a talkspurt or a stream play in the order of their numbers, whatever order they came in: one
/// that comes after the first of them, and whose audio runs into it across the numbers between, takes its place
/// before it while it waits, and the delay counts from the first to come, across a leap of the timestamps too.
/// A stream that follows another (its sender began afresh, or another source took over) plays after what the old one
/// left waiting, which plays to its end, and its first packet no earlier than that delay after it came, though the
/// RTP library kept it a while before it took the new source.
///
/// Each stream waits in a buffer of 8189 ms of audio, in at most 16384 packets. A sender that runs further ahead of
/// real time loses its oldest audio, and on the speaker a backlog that stays above 200 ms for 2.56 s is cut down to
/// 60 ms. SetPlayBufferTime changes neither.
///
/// An engine keeps the tracks that it makes, and once it has made ten hands released ones out again as they were left.
/// So Stop a track and remove the renderers before releasing it.
class KRO_INTERFACE IKroRemoteAudioTrack : public IKroAudioTrack {
public:
    /// Makes a new object with a reference for the caller. It does not depend on this track.
    virtual KroResult GetPlayMixTrack(IKroRemoteAudioMixTrack** ppTrack) = 0;

    /// The bounds of the jitter buffer in ms. Stop resets both to kKroDefaultPlayBufferTime.
    virtual KroResult SetPlayBufferTime(uint32_t nMin, uint32_t nMax) = 0;
    virtual KroResult GetPlayBufferTime(uint32_t* pMin, uint32_t* pMax) = 0;
    /// The direction from which the whole playback seems to come. Stop resets the value that is read back to 0.
    virtual KroResult SetPlayAngle(uint32_t uAngle) = 0;
    virtual KroResult GetPlayAngle(uint32_t* pAngle) = 0;

    /// No reference is held. Uninit removes all observers.
    virtual KroResult AddObserver(IKroRemoteAudioTrackObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroRemoteAudioTrackObserver* pObserver) = 0;

    /// The engine's factory calls these two; a host has no need to.
    virtual KroResult SetAudioTrackStatusSink(IKroAudioTrackStatusSink* pSink) = 0;
    virtual KroResult SpecialInit4RemoteAudioTrack() = 0;

    /// Mutes the whole playback of the call, not this stream alone.
    virtual KroResult PausePlaybackAudio(bool bPause) = 0;
};

}  // namespace kro
