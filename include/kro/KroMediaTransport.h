#pragma once

#include <cstdint>

#include "kro/KroExport.h"
#include "kro/KroResult.h"

namespace kro {

/// The host's way out to the network. The library opens no socket: a session hands every packet that it sends to
/// the transport given to IKroMediaSession::SetTransport.
///
/// Calls come on any thread, several at once, and often with a track's lock held. Send or copy the bytes before
/// returning. A transport may stop the camera, host-fed video or microphone track whose packet it is sending, also
/// while another thread stops that track, but a microphone track only while no other thread may stop the engine's other
/// audio. It must not
/// control other tracks or sessions. A transport that loops packets back into the same process should queue them:
/// handing them straight to the far session can deadlock when both sides do it. Not reference counted.
class KRO_INTERFACE IKroMediaTransport {
public:
    /// Sends one RTP packet of the track with the label `uLabel`. Answer 0 when it was sent.
    virtual KroResult SendRTPPacket(uint32_t uLabel, const uint8_t* pData, uint32_t uSize) = 0;

    /// Sends one compound RTCP packet of the session. Answer 0 when it was sent.
    virtual KroResult SendRTCPPacket(const uint8_t* pData, uint32_t uSize) = 0;

protected:
    virtual ~IKroMediaTransport() = default;
};

}  // namespace kro
