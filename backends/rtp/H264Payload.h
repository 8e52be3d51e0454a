// H.264 as an RTP payload (RFC 6184): cutting a byte stream into payloads, and the way back.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "backends/rtp/WireBytes.h"

namespace nasp {

/// The payload of one packet, in two pieces so that the data need not be copied to get a prefix.
struct PayloadPiece {
    Bytes prefix;
    Bytes data;
    bool bLast = true;  ///< Nothing of the frame follows.
};

/// Cuts Annex B data, or one bare NAL unit, into single-unit packets and FU-A fragments.
class H264Packetizer {
public:
    /// uMaxPayloadSize must leave room for a fragment's two header bytes and some data. The units of the stream are
    /// found at once and listed in units, which must outlive the packetizer; a caller that keeps it for the next
    /// stream spares the heap.
    H264Packetizer(Bytes stream, size_t uMaxPayloadSize, std::vector<Bytes>& units);

    /// The number of packets, or 0 when there is no unit, or one is too large and may not be fragmented.
    size_t CountPackets(bool bMayFragment) const;
    /// The size of what H264Depacketizer makes of the packets: each unit after a start code of four bytes.
    size_t JoinedSize() const;

    /// The piece is valid until the next call.
    std::optional<PayloadPiece> Next();

private:
    size_t FragmentSize() const { return m_uMaxPayloadSize - m_fragmentHeader.size(); }

    size_t m_uMaxPayloadSize;
    std::vector<Bytes>& m_units;
    size_t m_uUnit = 0;  ///< The unit being sent.
    size_t m_uSentOfUnit = 0;
    std::array<uint8_t, 2> m_fragmentHeader{};
};

/// Whether the payload is a well-formed single NAL unit, STAP-A or FU-A.
bool IsValidH264Payload(Bytes payload);

/// Whether a picture can begin with this valid payload, so that nothing of it is among the packets lost before.
bool CanBeginH264Picture(Bytes payload);

/// Whether this valid payload begins an access unit, or follows no more than its delimiter: it is, or begins, a
/// delimiter or a sequence parameter set.
bool OpensH264AccessUnit(Bytes payload);

/// Whether this valid payload is, or holds, a slice or a fragment of one.
bool CarriesH264Slice(Bytes payload);

/// Whether this valid payload ends the units that it carries: all but a fragment that more of its unit follows.
bool EndsH264Unit(Bytes payload);

/// The slices that a valid payload is, holds or is a fragment of: none, only those of a key (IDR) picture, or others.
enum class H264Slices { None, Key, Other };
H264Slices H264SlicesOf(Bytes payload);

/// Joins valid payloads, given in order, into Annex B with four-byte start codes.
class H264Depacketizer {
public:
    /// False when the payload does not continue what came before it: the stream is then of no use.
    bool Append(Bytes payload, std::vector<uint8_t>& stream);

    bool IsInsideUnit() const { return m_bInsideUnit; }

private:
    bool m_bInsideUnit = false;
};

}  // namespace nasp
