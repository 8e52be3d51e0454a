// The RTP packet (RFC 3550 section 5) and its header extension elements (RFC 8285).
#pragma once

#include <array>
#include <optional>

#include "backends/rtp/WireBytes.h"

namespace nasp {

constexpr size_t kRtpFixedHeaderSize = 12;
constexpr size_t kMaxCsrcCount = 15;
constexpr uint8_t kMaxPayloadType = 127;

// The first byte of RTP and RTCP packets alike.
constexpr uint8_t kVersionMask = 0xC0;
constexpr uint8_t kVersion2 = 0x80;
constexpr uint8_t kPaddingBit = 0x20;

/// The contributing sources of a packet, in host order.
struct CsrcList {
    uint8_t uCount = 0;
    std::array<uint32_t, kMaxCsrcCount> ids{};

    std::span<const uint32_t> View() const { return {ids.data(), uCount}; }
    bool operator==(const CsrcList&) const = default;
};

struct RtpHeader {
    bool bMarker = false;
    uint8_t uPayloadType = 0;
    uint16_t uSequence = 0;
    uint32_t uTimestamp = 0;
    uint32_t uSsrc = 0;
    CsrcList csrcs;
    uint16_t uExtensionProfile = 0;
    Bytes extension;  ///< Whole words; empty when the packet has none.

    size_t WireSize() const;
};

/// A checked view into the bytes of a packet.
struct RtpPacket {
    RtpHeader header;
    Bytes payload;  ///< Without padding.
};

/// Nothing when the length, the version, the CSRC count, the extension or the padding is wrong.
std::optional<RtpPacket> ParseRtpPacket(Bytes bytes);

void WriteRtpHeader(WireWriter& writer, const RtpHeader& header);

/// Takes off the padding that a packet with the padding bit ends in; false when its count is impossible.
bool StripPadding(Bytes& body);

struct ExtensionElement {
    uint8_t uId = 0;
    Bytes value;
};

/// The form with one byte of id and length serves ids up to this; higher ones need the two-byte form.
constexpr uint8_t kMaxOneByteExtensionId = 14;
/// The most that the one-byte form can carry. Elements that we send keep to it in either form.
constexpr size_t kMaxExtensionValueSize = 16;
constexpr uint16_t kOneByteExtensionProfile = 0xBEDE;
constexpr uint16_t kTwoByteExtensionProfile = 0x1000;

/// The value must be 1 to kMaxExtensionValueSize bytes.
void WriteExtensionElement(WireWriter& writer, uint16_t uProfile, const ExtensionElement& element);

/// Walks the elements of a packet's extension. An unknown profile has none; a cut element ends the walk.
class ExtensionReader {
public:
    explicit ExtensionReader(const RtpHeader& header);

    std::optional<ExtensionElement> Next();

private:
    bool m_bOneByte;
    WireReader m_reader;
};

}  // namespace nasp
