#pragma once

#include <cstdint>

#include "kro/KroMediaTrack.h"

namespace kro {

class IKroExternalRenderer;

/// Takes the application data that a remote gamestate track receives.
class KRO_INTERFACE IKroRemoteGamestateTrackObserver {
public:
    /// One buffer as it was sent, valid during the call; `uSize` is 0 for an empty one. `uVid` is the first of the
    /// sender's VIDs, 0 when it has none.
    /// Called inside the session's ReceiveRTPPacket, one call at a time, whether or not the track is started; the
    /// result is ignored. Should the peer send audio or video to the track too, a call may come on the RTP library's
    /// timer thread instead, as IKroMediaSession::ReceiveRTPPacket says.
    virtual KroResult OnRecvMediaData(const uint8_t* pData, uint32_t uSize, uint32_t uTimestamp, uint32_t uVid) = 0;
    virtual ~IKroRemoteGamestateTrackObserver() = default;
};

KRO_DECLARE_IID(IKroGamestateTrack, "C92B0068-8973-46EF-BD52-56C2E4338091");

/// Sends or receives opaque application data over RTP, with no promise of delivery or order.
class KRO_INTERFACE IKroGamestateTrack : public IKroMediaTrack {
public:
    /// Sends the buffer as one packet during the call, from any thread and whether or not the track is started, so Stop
    /// does not end the stream: leaving the session does. A buffer above the session's payload limit is refused.
    /// KRO_E_INVALIDPOINTER while the track is in no session; KRO_E_FAIL on a remote track.
    /// A buffer of 0 bytes is sent, and arrives as an empty message; a null pData is refused with KRO_E_INVALIDARG.
    virtual KroResult SendMediaData(const uint8_t* pData, uint32_t uLength, uint32_t uTimestamp) = 0;

    /// KRO_E_NOTFOUND on a local track, and on a remote one after Uninit, which also removes every observer.
    virtual KroResult AddObserver(IKroRemoteGamestateTrackObserver* pObserver) = 0;
    virtual KroResult RemoveObserver(IKroRemoteGamestateTrackObserver* pObserver) = 0;

    /// Gives one renderer of an RTP kind each packet that the track receives, until it is removed or the track leaves
    /// its session; no reference is held. KRO_E_NOTIMPL for other kinds, KRO_E_INVALIDSTATE outside a session.
    virtual KroResult AddExternalRenderer(IKroExternalRenderer* pRenderer) = 0;
    virtual KroResult RemoveExternalRenderer(IKroExternalRenderer* pRenderer) = 0;
};

}  // namespace kro
