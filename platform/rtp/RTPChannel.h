#pragma once

#include <cstdint>

#include "kro/KroRTPTypes.h"
#include "kro/KroResult.h"
#include "platform/rtp/RTPMediaData.h"
#include "platform/rtp/RTPReferenced.h"

namespace kro {
class IKroExternalRenderer;
class IKroMediaPackage;
}  // namespace kro

namespace nasp {

/// Takes the media that a channel receives, with no lock of the library held; its answer does not become the
/// channel's. The peer picks the payload type, so check the record's kind. Called one packet at a time, in the order in
/// which the packets came: inside IRTPChannel::ReceiveRTPPacket, or on the library's timer thread for what a source
/// sent before it took the channel (once the followed one has fallen silent or said goodbye), a slice at a time. A
/// ReceiveRTPPacket that finds another thread passing waits for its turn, and passes first what that thread left; one
/// made from inside a call of a channel's sink, hook or parsers, or on the timer's thread, leaves a copy instead (up to
/// 64 for the channel), which is passed after the call that is running, and fails beyond that.
///
/// Video comes as whole access units (Annex B, four-byte start codes), in order and one at a time, with the packets of
/// the other kinds; also on the library's timer thread, when it stops waiting for a packet, unless another thread is
/// passing, which then delivers the unit. A record of length 0 stands for pictures that are lost, or, with `bOverdue`,
/// for a packet that has been waited for longer than the patience, while what follows it is kept.
class IMediaDataRecvSink {
public:
    /// `pReserved` is null; `pExtra` may be.
    virtual kro::KroResult OnRecvMediaData(RTPMediaData* pData, void* pReserved, const RecvAudioExtraInfo* pExtra) = 0;
    virtual ~IMediaDataRecvSink() = default;

    /// The oldest packet that is still worth repairing.
    virtual kro::KroResult GetPlayingSSRCAndSeq(uint32_t* pSSRC, uint16_t* pSequence) = 0;
    virtual kro::KroResult GetPlayingSSRCAndFlag(uint32_t* pSSRC, uint8_t* pFlag) = 0;
};

class IMediaDataRecvAudioSink : public IMediaDataRecvSink {
public:
    virtual kro::KroResult GetReceiveState(AudioReceiveState* pState) = 0;
    virtual kro::KroResult GetAudioConcealmentStat(AudioConcealmentStat* pStat, AudioConcealedSeconds* pSeconds) = 0;
};

class IMediaDataRecvGamestateSink : public IMediaDataRecvSink {};

/// The RTP stream of one track. Created with no reference; it may outlive its session client, and then refuses to
/// send. Callable on any thread.
class IRTPChannel : public IRTPReferenced {
public:
    /// One packet from the network, valid during the call. `uFlag` is the host's.
    virtual kro::KroResult ReceiveRTPPacket(const uint8_t* pData, uint32_t uLength, uint8_t uFlag) = 0;
    virtual kro::KroResult ReceiveRTPPackage(kro::IKroMediaPackage* pPackage) = 0;

    virtual kro::KroResult SendDTMF(uint8_t uEvent, uint16_t uDuration, uint8_t uVolume) = 0;
    virtual kro::KroResult Configure(const kro::KroRTPChannelConfig* pConfig) = 0;

    /// Gives each valid received packet, whole, to the renderer; with `bDataTerminated` it goes no further. A channel
    /// has one such hook and holds no reference on it. It is called as the sink is, just before it.
    virtual kro::KroResult AddExternalRenderer(kro::IKroExternalRenderer* pRenderer, bool bDataTerminated,
                                               bool bAlternateKind) = 0;
    /// Fails when there is no hook. Returns only when no call into it is in flight on another thread.
    virtual kro::KroResult RemoveExternalRenderer() = 0;

    /// Packetises one frame and sends it through the host's transport during the call.
    virtual kro::KroResult SendMediaData(RTPMediaData* pData) = 0;

    /// Null withdraws the sink. Returns only when no call into the old one is in flight on another thread.
    virtual kro::KroResult SetMediaDataRecvSink(IMediaDataRecvSink* pSink) = 0;

    /// The stream that the channel sends has stopped. If a packet of it has left since it began or last stopped, the
    /// peer is told so during the call (RTCP BYE, RFC 3550 6.3.7); KRO_S_FALSE when there was nothing to end, and a
    /// failure when the goodbye cannot leave. A frame sent afterwards begins the stream again, with the same SSRC. The
    /// channel ends its stream by itself when it goes.
    virtual kro::KroResult EndSending() = 0;

protected:
    ~IRTPChannel() override = default;
};

}  // namespace nasp
