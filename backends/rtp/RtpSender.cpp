#include "backends/rtp/RtpSender.h"

#include "backends/rtp/H264Payload.h"
#include "kro/KroVideoFormat.h"

namespace nasp {
namespace {

/// Packets up to this size are built on the stack.
constexpr size_t kUsualPacketSize = 2048;

/// The sending of one frame.
class FrameSender {
public:
    FrameSender(RtpSession& session, ChannelState& channel, const RTPMediaData& data)
        : m_session(session), m_channel(channel), m_data(data), m_frame(data.pData, data.uLength) {}

    kro::KroResult Send() {
        const std::optional<MediaKind> eKind = KindOf(m_data.eCodecType);
        if (m_data.pData == nullptr || eKind != m_data.eKind) {
            return kro::KRO_E_INVALIDARG;
        }
        const bool bSent = eKind == MediaKind::Video ? SendH264() : SendWhole();
        return bSent ? kro::KRO_S_OK : kro::KRO_E_FAIL;
    }

private:
    bool SendWhole() {
        {
            auto state = m_session.Lock();
            // No audio encoder is told the limit, so an audio frame goes out at whatever size it has.
            const size_t uLimit =
                m_data.eKind == MediaKind::Audio ? kMaxDatagramSize - kUsualPacketSize : state->MaxPayloadSize();
            if (m_frame.size() > uLimit || !Begin(state, 1)) {
                return false;
            }
        }
        if (m_data.eKind == MediaKind::Gamestate && !Vids().empty()) {
            m_header.csrcs = {1, {Vids().front()}};
        }
        return SendPacket({{}, m_frame, true});
    }

    bool SendH264() {
        size_t uLimit = 0;
        bool bMayFragment = false;
        size_t uOpenBytes = 0;
        std::vector<Bytes> units;
        {
            const auto state = m_session.Lock();
            const SentStream& sent = m_channel.sent;
            uLimit = state->MaxPayloadSize();
            bMayFragment = state->ePacketizationMode == kro::KroPacketizationMode_Fragmented;
            // A frame with the time of a unit that no marker has ended yet is a further piece of it.
            m_bContinuesUnit = sent.uOpenUnitBytes != 0 && sent.unitTimes.IsOfLastUnit(m_data.uRTPTimestamp);
            uOpenBytes = m_bContinuesUnit ? sent.uOpenUnitBytes : 0;
            units.swap(m_channel.sent.unitRoom);  // Another thread that sends a frame meanwhile makes its own.
        }
        H264Packetizer packetizer(m_frame, uLimit, units);
        // The receiver joins the pieces of one timestamp into one unit, and would drop a unit larger than it takes.
        const size_t uUnitBytes = uOpenBytes + packetizer.JoinedSize();
        const bool bFits = uUnitBytes <= kro::kKroMaxVideoFrameBytes;
        const bool bSent = bFits && SendPackets(packetizer, packetizer.CountPackets(bMayFragment));
        units.clear();
        const auto state = m_session.Lock();
        m_channel.sent.unitRoom = std::move(units);
        // Nothing of a frame that could not leave reaches the receiver, and only a marker that left ends its unit.
        if (bFits && m_bAnyLeft) {
            m_channel.sent.uOpenUnitBytes = bSent && m_data.bMarker != 0 ? 0 : uUnitBytes;
        }
        return bSent;
    }

    bool SendPackets(H264Packetizer& packetizer, size_t uPackets) {
        if (auto state = m_session.Lock(); uPackets == 0 || !Begin(state, uPackets)) {
            return false;
        }
        while (const std::optional<PayloadPiece> piece = packetizer.Next()) {
            if (!SendPacket(*piece)) {
                return false;
            }
        }
        return true;
    }

    bool Begin(RtpSession::Locked& state, size_t uPackets) {
        const std::optional<PayloadFormat> format = state->sending.payloadTypes.ByCodec(m_data.eCodecType);
        if (!format || state->sending.IsBlocked()) {
            return false;
        }
        SentStream& sent = m_channel.sent;
        m_header.uPayloadType = format->uPayloadType;
        m_header.uSequence = sent.uNextSequence;
        m_header.uTimestamp = m_data.eKind == MediaKind::Video ? UnitTimestamp(sent) : m_data.uRTPTimestamp;
        m_header.uSsrc = sent.uSsrc;
        m_pExtensions = state->extensions.Sent();

        sent.uNextSequence = static_cast<uint16_t>(sent.uNextSequence + uPackets);
        sent.uClockRate = format->uClockRate;
        sent.uCaptureTimeMs = m_data.uTimestamp;
        sent.uRtpTimestamp = m_header.uTimestamp;
        sent.uSentAt = m_uNow;
        sent.vids.assign(Vids().begin(), Vids().end());
        return true;
    }

    /// A further piece of the open unit goes out with its timestamp; any other frame begins a unit.
    uint32_t UnitTimestamp(SentStream& sent) const {
        return m_bContinuesUnit ? sent.unitTimes.Last() : sent.unitTimes.Begin(m_data.uRTPTimestamp);
    }

    bool SendPacket(const PayloadPiece& piece) {
        ActiveExtensions::Buffer extensionBuffer;
        RtpHeader header = m_header;
        header.bMarker = piece.bLast && m_data.bMarker != 0;
        if (m_pExtensions) {
            m_pExtensions->Build(m_channel.uLabel, m_data, extensionBuffer, header);
        }
        ++m_header.uSequence;

        const size_t uPayloadSize = piece.prefix.size() + piece.data.size();
        const size_t uSize = header.WireSize() + uPayloadSize;
        std::array<uint8_t, kUsualPacketSize> usualBuffer;
        m_largeBuffer.resize(uSize > usualBuffer.size() ? uSize : 0);
        WireWriter writer(m_largeBuffer.empty() ? std::span<uint8_t>(usualBuffer) : m_largeBuffer);
        WriteRtpHeader(writer, header);
        writer.Append(piece.prefix);
        writer.Append(piece.data);

        bool bSent = false;
        m_session.Callbacks().transport.Call([&](auto& transport) {
            bSent = transport.SendRTPPacket(m_channel.uLabel, writer.Written().data(), static_cast<uint32_t>(uSize)) ==
                    kro::KRO_S_OK;
        });
        Count(header, uPayloadSize, bSent);
        return bSent;
    }

    void Count(const RtpHeader& header, size_t uPayloadSize, bool bSent) {
        auto state = m_session.Lock();
        SentStream& sent = m_channel.sent;
        if (!bSent) {
            ++sent.uFailedPackets;
            ++state->uFailedPackets;
            return;
        }
        m_bAnyLeft = true;
        const size_t uSize = header.WireSize() + uPayloadSize;
        state->sending.Count(header, uSize, m_uNow);
        sent.traffic.Add(uSize, m_uNow);
        sent.uPayloadBytes += static_cast<uint32_t>(uPayloadSize);
        if (!std::exchange(sent.bLive, true)) {
            state.ReportSoon();  // The peer cannot synchronise the stream before its first report.
        }
    }

    Bytes Vids() const { return m_data.pVIDs == nullptr ? Bytes() : Bytes(m_data.pVIDs, m_data.uVIDCount); }

    RtpSession& m_session;
    ChannelState& m_channel;
    const RTPMediaData& m_data;
    const Bytes m_frame;
    const uint64_t m_uNow = Now();
    RtpHeader m_header;  ///< Of the next packet.
    std::shared_ptr<const ActiveExtensions> m_pExtensions;
    std::vector<uint8_t> m_largeBuffer;
    bool m_bAnyLeft = false;        ///< A packet of the frame has reached the transport.
    bool m_bContinuesUnit = false;  ///< The frame is a further piece of the unit that the last frame left open.
};

}  // namespace

kro::KroResult SendFrame(RtpSession& session, ChannelState& channel, const RTPMediaData& data) {
    return FrameSender(session, channel, data).Send();
}

}  // namespace nasp
