/*
 * Reads and writes compound RTCP packets. ReadCompound walks the packets by their headers, and
 * ReadBody picks the reader for the type, which hands fields to the handler as it goes and leaves
 * the check for an overrun to the end. Because calls are made before that check, ParseRtcp first
 * runs over the whole compound with a bare handler, and the real one hears nothing of a compound
 * that fails anywhere. When writing, the Add template frames each packet and fills in its length
 * once the body is there.
 */
#include "backends/rtp/RtcpPacket.h"

#include "backends/rtp/RtpPacket.h"

namespace nasp {
namespace {

constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kReceiverReport = 201;
constexpr uint8_t kSourceDescription = 202;
constexpr uint8_t kBye = 203;
constexpr uint8_t kApp = 204;
constexpr uint8_t kPayloadFeedback = 206;

// The low five bits of the first byte are a count of blocks, chunks or SSRCs, a feedback format or
// an APP subtype, depending on the packet type.
constexpr uint8_t kCountMask = 0x1F;
constexpr uint8_t kFormatPictureLoss = 1;
constexpr uint8_t kFormatFullIntraRequest = 4;
constexpr uint8_t kItemEnd = 0;
constexpr uint8_t kItemCName = 1;

constexpr int32_t kMaxCumulativeLost = 0x7FFFFF;  // A signed field of 24 bits.
constexpr uint32_t kCumulativeLostMask = 0xFFFFFF;

void WriteBlock(WireWriter& writer, const ReportBlock& block) {
    const auto uLost =
        static_cast<uint32_t>(std::clamp(block.iCumulativeLost, -kMaxCumulativeLost, kMaxCumulativeLost));
    writer.Write(block.uSsrc);
    // The mask drops the sign's upper bits, so that they cannot spill into the fraction: -1 goes
    // out as 0xFFFFFF.
    writer.Write(uint32_t{block.uFractionLost} << 24 | (uLost & kCumulativeLostMask));
    writer.Write(block.uHighestSequence);
    writer.Write(block.uJitter);
    writer.Write(block.uLastSenderReport);
    writer.Write(block.uDelaySinceSenderReport);
}

ReportBlock ReadBlock(WireReader& reader) {
    ReportBlock block;
    block.uSsrc = reader.Read<uint32_t>();
    const auto uLoss = reader.Read<uint32_t>();
    block.uFractionLost = static_cast<uint8_t>(uLoss >> 24);
    // Shifting up drops the fraction and puts the 24-bit sign on top; shifting the signed value
    // down extends it, so 0xFFFFFF becomes -1.
    block.iCumulativeLost = static_cast<int32_t>(uLoss << 8) >> 8;
    block.uHighestSequence = reader.Read<uint32_t>();
    block.uJitter = reader.Read<uint32_t>();
    block.uLastSenderReport = reader.Read<uint32_t>();
    block.uDelaySinceSenderReport = reader.Read<uint32_t>();
    return block;
}

void ReadReport(WireReader& reader, bool bSender, uint8_t uBlockCount, IRtcpHandler& handler) {
    const auto uSsrc = reader.Read<uint32_t>();
    if (bSender) {
        // Braces evaluate their items from left to right, which keeps the reads in wire order;
        // function arguments in parentheses would not.
        handler.OnSenderInfo(uSsrc, SenderInfo{reader.Read<NtpTime>(), reader.Read<uint32_t>(), reader.Read<uint32_t>(),
                                               reader.Read<uint32_t>()});
    }
    for (uint8_t i = 0; i < uBlockCount; ++i) {
        handler.OnReportBlock(ReadBlock(reader));
    }
}

void ReadDescriptionChunk(WireReader& reader, IRtcpHandler& handler) {
    const size_t uSizeBefore = reader.Rest().size();
    const auto uSsrc = reader.Read<uint32_t>();
    for (auto uItem = reader.Read<uint8_t>(); uItem != kItemEnd; uItem = reader.Read<uint8_t>()) {
        const Bytes text = reader.Take(reader.Read<uint8_t>());
        if (uItem == kItemCName) {
            handler.OnCName(uSsrc, AsText(text));
        }
    }
    // A chunk fills whole words, its end mark included. With a name of 6 bytes it takes 4 + 2 + 6
    // + 1 = 13, so 3 more are skipped.
    const size_t uChunkSize = uSizeBefore - reader.Rest().size();
    reader.Take(RoundUpToWord(uChunkSize) - uChunkSize);
}

void ReadFeedback(WireReader& reader, uint8_t uFormat, IRtcpHandler& handler) {
    const auto uSsrc = reader.Read<uint32_t>();
    const auto uMediaSsrc = reader.Read<uint32_t>();
    if (uFormat == kFormatPictureLoss) {
        handler.OnPictureLoss(uMediaSsrc);
    }
    while (uFormat == kFormatFullIntraRequest && !reader.AtEnd()) {
        const auto uTarget = reader.Read<uint32_t>();
        // The request number is the top byte of the entry's second word; the other three are
        // ignored.
        handler.OnFullIntraRequest(uSsrc, uTarget, static_cast<uint8_t>(reader.Read<uint32_t>() >> 24));
    }
}

/// The SSRCs, then an optional reason: its length in a byte and its text, padded to the end of the packet.
void ReadBye(WireReader& reader, uint8_t uCount, IRtcpHandler& handler) {
    for (uint8_t i = 0; i < uCount; ++i) {
        handler.OnBye(reader.Read<uint32_t>());
    }
    if (!reader.AtEnd()) {
        // The reason is not handed on; taking it only checks that its stated length fits the
        // packet.
        reader.Take(reader.Read<uint8_t>());
    }
}

// A type without a branch here is passed over: nothing is read, so the result is true and the
// compound goes on.
bool ReadBody(uint8_t uType, uint8_t uCount, Bytes body, IRtcpHandler& handler) {
    WireReader reader(body);
    if (uType == kSenderReport || uType == kReceiverReport) {
        ReadReport(reader, uType == kSenderReport, uCount, handler);
    } else if (uType == kSourceDescription) {
        for (uint8_t i = 0; i < uCount; ++i) {
            ReadDescriptionChunk(reader, handler);
        }
    } else if (uType == kPayloadFeedback) {
        ReadFeedback(reader, uCount, handler);
    } else if (uType == kBye) {
        ReadBye(reader, uCount, handler);
    } else if (uType == kApp) {
        handler.OnApp(AppPacket{reader.Read<uint32_t>(), uCount, reader.Read<uint32_t>(), reader.Rest()});
    }
    return reader.Ok();
}

bool ReadCompound(Bytes compound, IRtcpHandler& handler) {
    WireReader reader(compound);
    bool bFirst = true;
    do {
        const auto uFlags = reader.Read<uint8_t>();
        const auto uType = reader.Read<uint8_t>();
        // The length field counts the words after the 4-byte header, so 6 means a body of 24
        // bytes.
        Bytes body = reader.Take(reader.Read<uint16_t>() * kWordSize);
        if (!reader.Ok() || (uFlags & kVersionMask) != kVersion2) {
            return false;
        }
        if (bFirst && uType != kSenderReport && uType != kReceiverReport) {
            return false;
        }
        // Padding is accepted only on the last packet, and not when that is also the first.
        if ((uFlags & kPaddingBit) != 0 && (bFirst || !reader.AtEnd() || !StripPadding(body))) {
            return false;
        }
        if (!ReadBody(uType, uFlags & kCountMask, body, handler)) {
            return false;
        }
        bFirst = false;
    } while (!reader.AtEnd());
    return true;
}

}  // namespace

// Seconds fill the upper 32 bits and the fraction, in units of 2^-32 s, the lower: 1,500,000 gives
// 1 and 0x80000000. The remainder is below 2^20, so the shift by 32 cannot overflow. No offset is
// added, so the epoch stays the caller's.
NtpTime NtpFromMicroseconds(uint64_t uMicroseconds) {
    return (uMicroseconds / kMicrosecondsPerSecond) << 32 |
           ((uMicroseconds % kMicrosecondsPerSecond) << 32) / kMicrosecondsPerSecond;
}

uint32_t MillisecondsFromNtp(NtpTime time) {
    const uint64_t uFraction = static_cast<uint32_t>(time);
    // Adding half rounds to the nearest millisecond, which makes up for the truncation in
    // NtpFromMicroseconds: 1 ms is stored as 4294967, and 4294967 * 1000 is just short of 2^32, so
    // it would otherwise come back as 0. The result wraps after about 49.7 days.
    return static_cast<uint32_t>((time >> 32) * 1000 + ((uFraction * 1000 + (uint64_t{1} << 31)) >> 32));
}

template <class WriteBody>
void RtcpWriter::Add(uint8_t uType, size_t uCount, uint32_t uSsrc, WriteBody writeBody) {
    // The count is not masked, so it must fit into five bits or it would change the padding and
    // version bits.
    m_writer.Write(static_cast<uint8_t>(kVersion2 | uCount));
    m_writer.Write(uType);
    const size_t uLengthOffset = m_writer.Size();
    m_writer.Write<uint16_t>(0);
    const size_t uBodyOffset = m_writer.Size();
    m_writer.Write(uSsrc);
    writeBody();
    m_writer.PadToWord();
    // Measured after the padding and without the header: an SSRC and a 5-byte name take 4 + 2 + 5
    // + 1 = 12 bytes, so 3 is written.
    m_writer.Patch(uLengthOffset, static_cast<uint16_t>((m_writer.Size() - uBodyOffset) / kWordSize));
}

void RtcpWriter::AddReport(uint32_t uSsrc, const std::optional<SenderInfo>& sender,
                           std::span<const ReportBlock> blocks) {
    Add(sender ? kSenderReport : kReceiverReport, blocks.size(), uSsrc, [&] {
        if (sender) {
            m_writer.Write(sender->ntpTime);
            m_writer.Write(sender->uRtpTimestamp);
            m_writer.Write(sender->uPackets);
            m_writer.Write(sender->uOctets);
        }
        for (const ReportBlock& block : blocks) {
            WriteBlock(m_writer, block);
        }
    });
}

void RtcpWriter::AddCName(uint32_t uSsrc, std::string_view sCName) {
    Add(kSourceDescription, 1, uSsrc, [&] {
        m_writer.Write(kItemCName);
        // One byte holds the length, so a name may have at most 255 bytes.
        m_writer.Write(static_cast<uint8_t>(sCName.size()));
        m_writer.Append(AsBytes(sCName));
        // Padding cannot stand in for this mark: after a 6-byte name the body has 12 bytes,
        // already whole words, and the item list would have no end.
        m_writer.Write(kItemEnd);
    });
}

void RtcpWriter::AddPictureLoss(uint32_t uSsrc, uint32_t uMediaSsrc) {
    Add(kPayloadFeedback, kFormatPictureLoss, uSsrc, [&] { m_writer.Write(uMediaSsrc); });
}

void RtcpWriter::AddFullIntraRequest(uint32_t uSsrc, uint32_t uMediaSsrc, uint8_t uRequestNumber) {
    Add(kPayloadFeedback, kFormatFullIntraRequest, uSsrc, [&] {
        m_writer.Write<uint32_t>(0);  // This format names its target in the entry, not in the common header.
        m_writer.Write(uMediaSsrc);
        // The padding in Add supplies the three bytes that follow, which puts the number where
        // ReadFeedback looks for it.
        m_writer.Write(uRequestNumber);
    });
}

void RtcpWriter::AddApp(const AppPacket& packet) {
    Add(kApp, packet.uSubtype, packet.uSsrc, [&] {
        m_writer.Write(packet.uName);
        m_writer.Append(packet.data);
    });
}

void RtcpWriter::AddBye(uint32_t uSsrc) {
    // The body is empty because the one SSRC that leaves is the one Add writes itself.
    Add(kBye, 1, uSsrc, [] {});
}

bool ParseRtcp(Bytes compound, IRtcpHandler& handler) {
    IRtcpHandler dryRun;
    // The readers use no result from the handler, so both passes take the same path.
    return ReadCompound(compound, dryRun) && ReadCompound(compound, handler);
}

}  // namespace nasp
