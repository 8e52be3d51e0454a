#pragma once

#include <cstdint>

#include "kro/KroRTPTypes.h"
#include "kro/KroResult.h"
#include "kro/KroSessionOptions.h"
#include "kro/KroSessionStatistics.h"
#include "kro/KroSimulcast.h"
#include "kro/KroTypes.h"
#include "kro/KroUnknown.h"

namespace kro {

class IKroMediaPackage;
class IKroMediaTrack;
class IKroMediaTransport;
struct KroKeyFrameRequest;

KRO_DECLARE_IID(IKroMediaSession, "557266EB-3AAC-4A78-97CB-4FCBF4323C32");
KRO_DECLARE_IID(IKroMediaMessageTransmitter, "004DA6F9-DDE1-4D24-827F-E9637E9C8072");

/// Hears the feedback of a session. Calls come on any thread, often inside IKroMediaSession::ReceiveRTCPPacket;
/// records are valid during the call, and the answers are ignored.
class KRO_INTERFACE IKroMediaMessageTransmitterObserver {
public:
    /// The peer asks for a key frame of the track with the label `uSourceId`. The session sends none by itself: pass
    /// `pRequest` on to that track as KroTrackEvent_ForceKeyFrame.
    virtual KroResult OnPictureLossIndication(IKroMediaSession* pSession, uint32_t uSourceId, uint32_t uStreamId,
                                              KroKeyFrameRequest* pRequest) = 0;

    /// The contributing sources of a received audio stream have changed.
    virtual KroResult OnActiveSpeakerIndication(const KroActiveSpeakerIndication* pIndication) = 0;

    /// A new estimate of what this side can receive, in bytes per second.
    virtual KroResult OnReceiverBandwidthUpdate(uint32_t uBandwidth) = 0;

    /// The RTP library advises switching audio redundancy on or off.
    virtual KroResult OnOrvaDredRecommended(bool bDred) = 0;

protected:
    virtual ~IKroMediaMessageTransmitterObserver() = default;
};

/// The messages that a session exchanges with its peer beside the media.
class KRO_INTERFACE IKroMediaMessageTransmitter : public IKroMediaEventNotifier {
public:
    /// Asks the peer for a key frame of the stream `uSSRC`, which the track with the label `uSourceId` receives; with
    /// `bFir` by a full intra request. The arguments are those of a remote video track's OnKeyFrameLost.
    virtual KroResult IndicatePictureLoss(uint32_t uSourceId, uint32_t uSSRC, uint32_t uTimestamp, bool bFir,
                                          bool* pMsync) = 0;

    /// Asks again, after a remote video track's OnKeyFrameLostTimeout.
    virtual KroResult IndicatePictureLossTimeout(uint32_t uSourceId) = 0;

    /// Registers an observer, without a reference. Null answers KRO_E_INVALIDPOINTER, one that is registered already
    /// KRO_E_ALREADYEXIST.
    virtual KroResult AddObserver(IKroSimulcastResponseObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroSimulcastRequestObserver* pObserver) = 0;
    virtual KroResult AddObserver(IKroMediaMessageTransmitterObserver* pObserver) = 0;

    /// Removes an observer, waiting for a notification that runs on another thread. One that is not registered
    /// answers KRO_E_FAIL.
    virtual KroResult RemoveObserver(IKroSimulcastResponseObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroSimulcastRequestObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroMediaMessageTransmitterObserver* pObserver) = 0;

    /// Hands the RTP library a viewer's eye position for the stream `uVid`.
    virtual KroResult SendLumeqEyePosition(uint32_t uVid, const KroEyePosition& position) = 0;
};

/// One media flow of a call over RTP; from the engine's CreateMediaSession. Callable on any thread, but set options
/// from one thread at a time. The last Release detaches the tracks that are still added; do not make it from inside
/// one of the session's own callbacks. A stream that has sent packets ends with an RTCP BYE, which the transport gets
/// inside the call that ends the stream: when its track stops (application data: when it leaves the session), when
/// RemoveTrack takes it out, and at the last Release, before the transport goes; keep the transport set until then, so
/// that the peer hears the end. Unless a call says otherwise, a null pointer answers KRO_E_INVALIDARG and a refusal of
/// the RTP library KRO_E_FAIL.
class KRO_INTERFACE IKroMediaSession : public IKroMediaMessageTransmitter {
public:
    /// The type that the session was created with.
    virtual KroResult GetSessionType(KroSessionType* peSessionType) = 0;

    /// Gives a track an RTP channel and keeps a reference on it; set its label first. An audio session takes only
    /// audio tracks and a video or screen-share session only video tracks (else KRO_E_INVALIDARG). Adding a track
    /// again changes nothing and answers 0.
    virtual KroResult AddTrack(IKroMediaTrack* pTrack) = 0;
    /// The same; `uReserved` is ignored.
    virtual KroResult AddTrack(IKroMediaTrack* pTrack, uint32_t uReserved) = 0;
    /// Takes the channel away, ends the track's stream (an RTCP BYE, if it has sent since it last ended) and releases
    /// the track. One that was not added answers KRO_E_INVALIDARG.
    virtual KroResult RemoveTrack(IKroMediaTrack* pTrack) = 0;

    /// Sets or reads an option. An unknown id or a wrong size answers KRO_E_INVALIDARG.
    virtual KroResult SetOption(KroSessionOption eOption, void* pValue, uint32_t uSize) = 0;
    virtual KroResult GetOption(KroSessionOption eOption, void* pValue, uint32_t uSize) = 0;

    /// Says where packets go; null stops sending. Once this returns the former transport is no longer called.
    virtual KroResult SetTransport(IKroMediaTransport* pTransport) = 0;

    /// Hands in one RTP packet for an added track (else KRO_E_INVALIDARG); the host tells the tracks apart. The packet
    /// is read during the call, which may run the track's observers. `uFlag` is for the RTP library: pass 0. A remote
    /// audio or video track plays one source at a time: a packet of another SSRC, which it counts and sets aside,
    /// answers KRO_E_FAIL (the statistics' `uLibraryValues` say what was set aside and never played). Another source
    /// takes the track after its source's BYE; or, when it begins after that source's last packet (or up to 100 ms
    /// before it) and that sends nothing more, as soon as two of its packets in a row, the second within 500 ms of the
    /// first, have come since and that source has missed its next packet, whether or not more comes then: it has been
    /// silent for longer than the longest gap between two of its packets in a row, by arrivals or timestamps, in the
    /// last 1 to 2 s (of audio up to 500 ms, of video up to 1.5 s, and as much until its timestamps move on), a quarter
    /// more and 10 ms. What it sent meanwhile is kept, up to 178 MB (the largest picture that a receiver takes, and as
    /// much again), and plays from its first packet; a packet that was kept answered KRO_E_FAIL when it came. A stream
    /// that lost the track while it paused has it back with its first packet after the pause, its numbers going on
    /// (up to 100 ahead) and its timestamp further on than its next packet was due plus 100 ms. Another stream takes it
    /// after 2 s of silence. A source that never sends two packets in a row within 500 ms never takes the track from a
    /// stream, however long that pauses, and beside one is set aside without being kept once it has sent for 500 ms; a
    /// stream takes the track from such a source at once, and from one that has sent a single packet after 100 ms.
    /// Packets that a BYE overtook on the network still count as received for 2 s after it. A source whose sender
    /// begins afresh on the same SSRC, with new sequence numbers (as often behind its old ones as ahead) is taken up
    /// from its first packet, in its statistics, its audio and its video alike. A packet is the flowing stream's, late,
    /// reordered or duplicated, when its number is missing between two that have come (within the last 1,024), whatever
    /// its timestamp, within 2 s; or when its number lies up to 3,000 ahead of the newest, or up to 31,744 behind it,
    /// no more than 2 s later than it would have come beside the newest, with an RTP timestamp no more than 200 ms
    /// beyond the stream's furthest, on top of how far the stream's own order has shown its timestamps to go back (as
    /// B-frames do, by seconds at a low rate). After 2 s of silence a packet begins a new stream at once; so does a
    /// packet after a BYE, unless it is one that the BYE overtook (missing, sent before it, within 2 s) or one with
    /// which the sender goes on where it stopped, each no more than 100 numbers ahead of the newest. Any other packet
    /// is held until the next one shows what it is: when the next number follows it (and is not the stream's), a new
    /// stream begins with it; when the stream goes on instead, it is a late packet of the stream if all but its
    /// timestamp fit, and is set aside otherwise. So one packet alone never begins a stream. Loss counts each stream
    /// from its own first packet, and keeps what the streams before it lacked (RFC 3550, A.1): numbers that a stream
    /// skips ahead count as lost, those between one stream and the next do not. A remote video track waits for a packet
    /// that later ones have overtaken for its patience: 100 ms while the stream shows no late packet. One that closes
    /// its gap late, or comes after the gap was given up, raises it at once to that lateness and a quarter more, plus
    /// 10 ms, up to 1 s; after 4 to 8 s without a late packet it is 100 ms again. Once the patience in force has
    /// passed, the track reports the missing key frame, but keeps the pictures behind the gap for up to 1 s from its
    /// start: if the packet comes meanwhile, they are all shown, later, in order. Each gap is reported at its own
    /// patience, however long older ones are kept. A packet lost for good costs the pictures behind it up to the key
    /// frame, with which they go on once it has come whole, whatever gaps lie before it (or, without one, 1 s after the
    /// gap began); one that comes after its gap was given up counts in uLatePackets. A stream whose markers do not end
    /// its pictures has its last one delivered once it has been silent for the patience, the patience after its BYE, or
    /// when the track leaves the session.
    /// What a source sent before it took the track, at the BYE or once the followed source missed its next packet with
    /// nothing more coming, the RTP library's timer thread hands on, a few milliseconds at a time. The track's
    /// observers, its RTP-data renderer and the host's extension parsers see the packets one at a time, in the order in
    /// which they came, and each packet inside its own call: a call that finds another thread passing the track's
    /// packets waits for its turn, and then passes first what that thread left. A call made from inside one of these
    /// callbacks, of any track, or on the RTP library's timer thread, does not wait: its packet is copied, up to 64 for
    /// the track, and passed after the callback that is running; beyond that the call answers KRO_E_FAIL, and the
    /// packet counts for nothing.
    virtual KroResult ReceiveRTPPacket(IKroMediaTrack* pTrack, const uint8_t* pRTPData, uint32_t uRTPSize,
                                       uint8_t uFlag) = 0;
    virtual KroResult ReceiveRTPPacket(IKroMediaTrack* pTrack, IKroMediaPackage* pRTPPackage) = 0;

    /// Hands in one compound RTCP packet. It is read during the call, which may run the session's observers.
    virtual KroResult ReceiveRTCPPacket(const uint8_t* pRTCPData, uint32_t uRTCPSize) = 0;
    virtual KroResult ReceiveRTCPPacket(IKroMediaPackage* pRTCPPackage) = 0;

    /// Asks the RTP library for a value by an id of its own; the answer is that value.
    virtual uint32_t PassThroughQuery(uint32_t uId) = 0;

    /// Switches on built-in header extensions. Give each its negotiated id with KroSessionOption_RTPExtension first;
    /// without one the RTP library picks the lowest that is free.
    virtual KroResult TurnOnRTPHeaderExtensions(const KroRTPExtensionType* pExtTypes, uint8_t uExtCount) = 0;
    /// Names the extensions that are built in for this type of session.
    virtual KroResult EnumBuiltinRTPHeaderExtensions(IKroRTPExtensionVisitor* pIterFunc) = 0;
    /// Allows the absolute-capture-time extension. Always answers 0.
    virtual KroResult EnableWebRTCAbsCapTimeExtToggle(bool bEnabled) = 0;
    /// Allows the transport-wide sequence number extension. Always answers 0.
    virtual KroResult EnableTWCCSeqExtToggle(bool bEnabled) = 0;
    /// Lets the host write and read the extension `sExtURI` itself. Either object may be null; both must live until
    /// they are replaced or the session ends.
    virtual KroResult RegisterRTPExtensionProcessFunc(const char* sExtURI, IKroRTPExtensionBuilder* pBuilder,
                                                      IKroRTPExtensionParser* pParser) = 0;
    /// Suspends or resumes an extension that has an id.
    virtual KroResult RTPHeaderExtensionControl(const char* sExtURI, bool bEnable) = 0;

    /// The totals of both directions.
    virtual KroResult GetStatistics(KroSessionStatistics* pStatistics) = 0;
    /// One record per stream sent or received; another direction answers KRO_E_FAIL. `*pCount` gives the array's
    /// capacity and returns the number filled. `bReserved` is ignored.
    virtual KroResult GetStreamStatistics(KroStreamStatistics* pStreams, uint32_t* pCount,
                                          KroStreamDirection eDirection, bool bReserved) = 0;
    /// Resolves the RTP library's record of a packet's way. A null pointer answers KRO_E_FAIL.
    virtual KroResult GetE2EDStatistics(const KroE2EDelayRecord* pRecord, KroE2EDelayStatistics* pStatistics) = 0;
    /// The recorded loss, interval by interval and in groups.
    virtual KroResult GetLossRawData(KroLossRawData* pData) = 0;
    virtual KroResult GetGroupedRawData(KroGroupedLossData* pData) = 0;

    /// The simulcast requester, with a reference that the caller releases.
    virtual KroResult GetSimulcastRequester(IKroSimulcastRequester** ppRequester) = 0;
    /// The history of sent or of received packets; another direction answers KRO_E_INVALIDARG.
    virtual KroResult GetRTPPacketQuerier(KroStreamDirection eDirection, IKroRTPPacketQuerier** ppQuerier) = 0;

    /// Writes the canonical name of the peer's stream into kKroCNameSize bytes; KRO_E_NOTFOUND while it is unknown.
    virtual KroResult QueryRemoteCName(uint32_t uSSRC, char* sCName) = 0;
    /// Sets this side's canonical name: 1 to 255 bytes that fit the packet size, else KRO_E_FAIL.
    virtual KroResult SetLocalCName(const char* sCName) = 0;
    /// Writes this side's canonical name into kKroCNameSize bytes.
    virtual KroResult GetLocalCName(char* sCName) = 0;

    /// Tells the RTP library that the call has moved to another peer.
    virtual KroResult Failover() = 0;
    /// Tells the RTP library that the transport can send again.
    virtual KroResult OnSend() = 0;

    /// Commands of the RTP library, by ids of its own. A refusal answers KRO_E_INVALIDPOINTER.
    virtual KroResult PassThroughCommand(uint32_t uId, const void* pValue, uint32_t uSize) = 0;
    virtual KroResult PassThroughRequest(uint32_t uId, void* pValue, uint32_t uSize) = 0;

    /// How many bytes of loss data are recorded.
    virtual uint32_t GetLossRawDataRecordedBytes() = 0;
    /// Tells the RTP library that the codecs have been negotiated anew.
    virtual KroResult ResetCodecInfo() = 0;
    /// A call of the RTP library, by an id of its own; its answer is passed on.
    virtual KroResult PassThroughCall(uint32_t uId, void* pValue, uint32_t uSize) = 0;

    /// Binds the session to the configuration of a call. The session's own type does not change.
    virtual KroResult InitKroConfig(uint32_t uCallId, KroSessionType eSessionType) = 0;
};

}  // namespace kro
