// The RTCP packets that we speak: reports, SDES, BYE and APP (RFC 3550), PLI (RFC 4585) and FIR (RFC 5104).
#pragma once

#include <optional>

#include "backends/rtp/WireBytes.h"

namespace nasp {

constexpr size_t kMaxReportBlocks = 31;
constexpr size_t kMaxCNameLength = 255;
constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;
constexpr float kFractionLostScale = 256;

// Sizes on the wire.
constexpr size_t kRtcpHeaderSize = 8;  ///< With the SSRC that every packet of ours names first.
constexpr size_t kSenderInfoSize = 20;
constexpr size_t kReportBlockSize = 24;
constexpr size_t kAppHeaderSize = kRtcpHeaderSize + kWordSize;
constexpr size_t kByeSize = kRtcpHeaderSize;  ///< Of one SSRC that leaves, with no reason.

constexpr size_t CNamePacketSize(std::string_view sCName) {
    constexpr size_t kTypeLengthAndEnd = 3;
    return kRtcpHeaderSize + RoundUpToWord(sCName.size() + kTypeLengthAndEnd);
}

/// Seconds in the high half, their fraction in the low half. Our time line is the capture clock, not the date.
using NtpTime = uint64_t;

NtpTime NtpFromMicroseconds(uint64_t uMicroseconds);
/// Rounded to the nearest millisecond; wraps as capture times do.
uint32_t MillisecondsFromNtp(NtpTime time);
/// The middle 32 bits (units of 1/65536 s), as report blocks echo them.
constexpr uint32_t CompactNtp(NtpTime time) {
    return static_cast<uint32_t>(time >> 16);
}

struct SenderInfo {
    NtpTime ntpTime = 0;
    uint32_t uRtpTimestamp = 0;
    uint32_t uPackets = 0;
    uint32_t uOctets = 0;
};

struct ReportBlock {
    uint32_t uSsrc = 0;
    uint8_t uFractionLost = 0;  ///< In 256ths, since the previous report.
    int32_t iCumulativeLost = 0;
    uint32_t uHighestSequence = 0;
    uint32_t uJitter = 0;  ///< In RTP timestamp units.
    uint32_t uLastSenderReport = 0;
    uint32_t uDelaySinceSenderReport = 0;
};

struct AppPacket {
    uint32_t uSsrc = 0;
    uint8_t uSubtype = 0;
    uint32_t uName = 0;  ///< Four characters.
    Bytes data;
};

/// Appends packets to a compound packet, which must begin with a report.
class RtcpWriter {
public:
    explicit RtcpWriter(std::span<uint8_t> buffer) : m_writer(buffer) {}

    /// A sender report when there is sender information, else a receiver report. At most kMaxReportBlocks blocks.
    void AddReport(uint32_t uSsrc, const std::optional<SenderInfo>& sender, std::span<const ReportBlock> blocks);
    void AddCName(uint32_t uSsrc, std::string_view sCName);
    void AddPictureLoss(uint32_t uSsrc, uint32_t uMediaSsrc);
    void AddFullIntraRequest(uint32_t uSsrc, uint32_t uMediaSsrc, uint8_t uRequestNumber);
    void AddApp(const AppPacket& packet);
    /// The stream of this SSRC has ended.
    void AddBye(uint32_t uSsrc);

    Bytes Written() const { return m_writer.Written(); }
    bool Ok() const { return m_writer.Ok(); }

private:
    template <class WriteBody>
    void Add(uint8_t uType, size_t uCount, uint32_t uSsrc, WriteBody writeBody);

    WireWriter m_writer;
};

/// Receives the contents of a compound packet, in order.
class IRtcpHandler {
public:
    virtual void OnSenderInfo(uint32_t /*uSsrc*/, const SenderInfo&) {}
    virtual void OnReportBlock(const ReportBlock&) {}
    virtual void OnCName(uint32_t /*uSsrc*/, std::string_view /*sCName*/) {}
    virtual void OnPictureLoss(uint32_t /*uMediaSsrc*/) {}
    virtual void OnFullIntraRequest(uint32_t /*uSsrc*/, uint32_t /*uMediaSsrc*/, uint8_t /*uRequestNumber*/) {}
    virtual void OnApp(const AppPacket&) {}
    /// Once for each SSRC that a BYE names. Its reason is checked, and left unread.
    virtual void OnBye(uint32_t /*uSsrc*/) {}
    virtual ~IRtcpHandler() = default;
};

/// Checks the whole compound packet (RFC 3550 A.2) and only then calls the handler, so a malformed
/// one has no effect at all. Packets of other types are skipped.
bool ParseRtcp(Bytes compound, IRtcpHandler& handler);

}  // namespace nasp
