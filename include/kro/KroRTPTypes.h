// Values that pass unchanged between the host and the RTP library.
#pragma once

#include <cstdint>

#include "kro/KroExport.h"

namespace kro {

/// The way that packets take, seen from this side. The values are bits.
enum KroStreamDirection : uint32_t {
    KroStreamDirection_Send = 1,
    KroStreamDirection_Receive = 2,
    KroStreamDirection_Both = 3,
};

/// The most contributing sources that an RTP packet can name.
inline constexpr uint32_t kKroMaxCSRCs = 15;

/// Size of every buffer that receives an RTCP canonical name, terminator included.
inline constexpr uint32_t kKroCNameSize = 256;

/// Settings of one track's RTP channel, for IKroMediaTrack::ConfigRTPChannel.
struct KroRTPChannelConfig {
    uint32_t uSSRC;  ///< The SSRC to send with; 0 keeps the one that was drawn at random.
};

/// Who is speaking: the contributing sources of a received audio stream, reported whenever the list changes.
struct KroActiveSpeakerIndication {
    uint32_t uLabel;  ///< Label of the track that received the stream.
    uint32_t uCount;  ///< Entries used in `uCSRCs`.
    uint32_t uCSRCs[kKroMaxCSRCs];
};

/// Where a viewer's eyes are, for IKroMediaSession::SendLumeqEyePosition. Units are agreed with the peer.
struct KroEyePosition {
    int32_t left[3];   ///< x, y, z
    int32_t right[3];  ///< x, y, z
    uint16_t uSequence;
    uint16_t reserved;
};
static_assert(sizeof(KroEyePosition) == 28);

/// The RTP header extensions that the library can write and read by itself.
enum KroRTPExtensionType : uint32_t {
    KroRTPExtension_AudioLevel = 1,  ///< RFC 6464; audio sessions only.
};

/// Is told the built-in extensions, during IKroMediaSession::EnumBuiltinRTPHeaderExtensions.
class KRO_INTERFACE IKroRTPExtensionVisitor {
public:
    /// One call per extension; `sExtURI` is valid during the call.
    virtual void OnExtension(KroRTPExtensionType eType, const char* sExtURI) = 0;

protected:
    virtual ~IKroRTPExtensionVisitor() = default;
};

/// Writes the value of a header extension (RFC 8285) of the host's own. Called on the sending thread.
class KRO_INTERFACE IKroRTPExtensionBuilder {
public:
    /// Writes at most `uCapacity` bytes for the next packet of track `uLabel` and answers how many; 0 leaves the
    /// extension out of that packet.
    virtual uint32_t BuildExtension(uint32_t uLabel, uint8_t* pValue, uint32_t uCapacity) = 0;

protected:
    virtual ~IKroRTPExtensionBuilder() = default;
};

/// Reads the value of a header extension of the host's own. Called one packet at a time, in the order in which the
/// packets came, inside IKroMediaSession::ReceiveRTPPacket (which waits for its turn while another thread passes the
/// track's packets); or on the RTP library's timer thread for the packets that a source sent before it took its track
/// (once the track's source has fallen silent or said goodbye). A packet handed in from inside the call is passed
/// after it, as IKroMediaSession::ReceiveRTPPacket says.
class KRO_INTERFACE IKroRTPExtensionParser {
public:
    /// `pValue` comes from the network, unchecked, and is valid during the call.
    virtual void ParseExtension(uint32_t uLabel, const uint8_t* pValue, uint32_t uSize) = 0;

protected:
    virtual ~IKroRTPExtensionParser() = default;
};

}  // namespace kro
