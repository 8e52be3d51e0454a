#include "backends/rtp/RtpPacket.h"

namespace nasp {
namespace {

constexpr uint8_t kExtensionBit = 0x10;
constexpr uint8_t kCsrcCountMask = 0x0F;
constexpr uint8_t kMarkerBit = 0x80;
constexpr uint16_t kTwoByteProfileMask = 0xFFF0;  // The low bits are the application's.
constexpr uint8_t kOneByteLengthMask = 0x0F;

bool HasElements(uint16_t uProfile) {
    return uProfile == kOneByteExtensionProfile || (uProfile & kTwoByteProfileMask) == kTwoByteExtensionProfile;
}

}  // namespace

size_t RtpHeader::WireSize() const {
    return kRtpFixedHeaderSize + csrcs.uCount * kWordSize + (extension.empty() ? 0 : kWordSize + extension.size());
}

bool StripPadding(Bytes& body) {
    if (body.empty() || body.back() == 0 || body.back() > body.size()) {
        return false;
    }
    body = body.first(body.size() - body.back());
    return true;
}

std::optional<RtpPacket> ParseRtpPacket(Bytes bytes) {
    WireReader reader(bytes);
    RtpPacket packet;
    RtpHeader& header = packet.header;
    const auto uFlags = reader.Read<uint8_t>();
    const auto uMarkerAndType = reader.Read<uint8_t>();
    header.bMarker = (uMarkerAndType & kMarkerBit) != 0;
    header.uPayloadType = uMarkerAndType & kMaxPayloadType;
    header.uSequence = reader.Read<uint16_t>();
    header.uTimestamp = reader.Read<uint32_t>();
    header.uSsrc = reader.Read<uint32_t>();
    header.csrcs.uCount = uFlags & kCsrcCountMask;
    for (size_t i = 0; i < header.csrcs.uCount; ++i) {
        header.csrcs.ids[i] = reader.Read<uint32_t>();
    }
    if ((uFlags & kExtensionBit) != 0) {
        header.uExtensionProfile = reader.Read<uint16_t>();
        header.extension = reader.Take(reader.Read<uint16_t>() * kWordSize);
    }
    packet.payload = reader.Rest();
    if (!reader.Ok() || (uFlags & kVersionMask) != kVersion2 ||
        ((uFlags & kPaddingBit) != 0 && !StripPadding(packet.payload))) {
        return std::nullopt;
    }
    return packet;
}

void WriteRtpHeader(WireWriter& writer, const RtpHeader& header) {
    writer.Write(
        static_cast<uint8_t>(kVersion2 | (header.extension.empty() ? 0 : kExtensionBit) | header.csrcs.uCount));
    writer.Write(static_cast<uint8_t>((header.bMarker ? kMarkerBit : 0) | header.uPayloadType));
    writer.Write(header.uSequence);
    writer.Write(header.uTimestamp);
    writer.Write(header.uSsrc);
    for (const uint32_t uCsrc : header.csrcs.View()) {
        writer.Write(uCsrc);
    }
    if (!header.extension.empty()) {
        writer.Write(header.uExtensionProfile);
        writer.Write(static_cast<uint16_t>(header.extension.size() / kWordSize));
        writer.Append(header.extension);
    }
}

void WriteExtensionElement(WireWriter& writer, uint16_t uProfile, const ExtensionElement& element) {
    if (uProfile == kOneByteExtensionProfile) {
        writer.Write(static_cast<uint8_t>(size_t{element.uId} << 4 | (element.value.size() - 1)));
    } else {
        writer.Write(element.uId);
        writer.Write(static_cast<uint8_t>(element.value.size()));
    }
    writer.Append(element.value);
}

ExtensionReader::ExtensionReader(const RtpHeader& header)
    : m_bOneByte(header.uExtensionProfile == kOneByteExtensionProfile),
      m_reader(HasElements(header.uExtensionProfile) ? header.extension : Bytes{}) {}

std::optional<ExtensionElement> ExtensionReader::Next() {
    while (!m_reader.AtEnd()) {
        const auto uFirst = m_reader.Read<uint8_t>();
        if (uFirst == 0) {
            continue;  // Padding between elements.
        }
        ExtensionElement element;
        element.uId = m_bOneByte ? uFirst >> 4 : uFirst;
        element.value = m_reader.Take(m_bOneByte ? (uFirst & kOneByteLengthMask) + 1U : m_reader.Read<uint8_t>());
        if (m_bOneByte && (element.uId == 0 || element.uId > kMaxOneByteExtensionId)) {
            m_reader.Fail();  // These ids tell a reader to stop.
        }
        if (m_reader.Ok()) {
            return element;
        }
    }
    return std::nullopt;
}

}  // namespace nasp
