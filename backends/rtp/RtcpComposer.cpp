#include "backends/rtp/RtcpComposer.h"

namespace nasp {
namespace {

/// Enough for a piece of a message with some data in it, and so for any one other thing that we send.
constexpr size_t kMinRoom = kAppHeaderSize + MessagePiece::kHeaderSize + 2 * kWordSize;
static_assert(kMinRoom >= kReportBlockSize && kMinRoom >= kSenderInfoSize + kByeSize);

/// Hands out the report blocks of the sources that were heard in this interval, a packet's worth at a time.
class BlockCollector {
public:
    BlockCollector(SessionState& state, uint64_t uNow) : m_state(state), m_uNow(uNow) {}

    bool HasMore() { return Next() != nullptr; }

    /// As many as fit into `uRoom` bytes.
    std::span<const ReportBlock> Take(size_t uRoom) {
        const size_t uMaxCount = std::min(uRoom / kReportBlockSize, m_blocks.size());
        size_t uCount = 0;
        while (uCount < uMaxCount && HasMore()) {
            m_blocks[uCount++] = Report(*Next());
        }
        return std::span(m_blocks).first(uCount);
    }

private:
    ReceivedSource* Next() {
        for (; m_uChannel < m_state.channels.size(); ++m_uChannel) {
            for (ReceivedSource& source : m_state.channels[m_uChannel]->sources) {
                if (source.HasNewsToReport()) {
                    return &source;
                }
            }
        }
        return nullptr;
    }

    ReportBlock Report(ReceivedSource& source) {
        SourceStatistics& statistics = source.statistics;
        if (m_state.bRecordLoss != 0) {
            const auto uTimeMs = static_cast<uint32_t>(m_uNow / 1000);
            m_state.lossHistory.Add(
                {{uTimeMs, statistics.ExpectedInInterval(), statistics.LostInInterval()}, source.uSsrc});
        }
        ReportBlock block = statistics.TakeReport();
        block.uSsrc = source.uSsrc;
        if (const Peer* pPeer = m_state.peers.Find(source.uSsrc); pPeer != nullptr && pPeer->senderInfo) {
            block.uLastSenderReport = CompactNtp(pPeer->senderInfo->ntpTime);
            block.uDelaySinceSenderReport = CompactNtp(NtpFromMicroseconds(m_uNow - pPeer->uSenderInfoAt));
        }
        return block;
    }

    SessionState& m_state;
    uint64_t m_uNow;
    size_t m_uChannel = 0;
    std::array<ReportBlock, kMaxReportBlocks> m_blocks;
};

/// Carries both clocks of the latest frame forward to now, so that the streams of all sessions share the capture
/// clock as their time line.
SenderInfo TakeSenderInfo(SentStream& sent, uint64_t uNow) {
    const uint64_t uElapsedMs = (uNow - std::min(sent.uSentAt, uNow)) / 1000;
    const SenderInfo info{NtpFromMicroseconds((sent.uCaptureTimeMs + uElapsedMs) * 1000),
                          static_cast<uint32_t>(sent.uRtpTimestamp + uElapsedMs * sent.uClockRate / 1000),
                          sent.traffic.Packets(), sent.uPayloadBytes};
    sent.reportTimes.Add({CompactNtp(info.ntpTime), uNow});
    return info;
}

/// Every compound packet begins with a report and a name, also one that is sent for what follows them.
void WriteEmptyReport(const SessionState& state, RtcpWriter& writer) {
    writer.AddReport(state.uSsrc, std::nullopt, {});
    writer.AddCName(state.uSsrc, state.sCName);
}

size_t EmptyReportSize(std::string_view sCName) {
    return kRtcpHeaderSize + CNamePacketSize(sCName);
}

/// What the packet limit leaves beside an empty report and the name; at least kMinRoom.
size_t Room(const SessionState& state) {
    return state.uMaxPacketSize - EmptyReportSize(state.sCName);
}

void ComposeSimulcast(const SessionState& state, uint8_t uSubtype, const OutgoingMessage& message, RtcpBatch& batch) {
    for (const MessagePiece& piece : message.Cut(Room(state) - kAppHeaderSize)) {
        batch.Add(state.uMaxPacketSize, [&](RtcpWriter& writer) {
            WriteEmptyReport(state, writer);
            writer.AddApp({state.uSsrc, uSubtype, kSimulcastAppName, piece.Encode()});
        });
    }
}

}  // namespace

size_t MinPacketSize(std::string_view sCName) {
    return EmptyReportSize(sCName) + kMinRoom;
}

void ComposeReports(SessionState& state, uint64_t uNow, RtcpBatch& batch) {
    BlockCollector collector(state, uNow);
    const auto addReport = [&](uint32_t uSsrc, const std::optional<SenderInfo>& sender) {
        batch.Add(state.uMaxPacketSize, [&](RtcpWriter& writer) {
            writer.AddReport(uSsrc, sender, collector.Take(Room(state) - (sender ? kSenderInfoSize : 0)));
            writer.AddCName(uSsrc, state.sCName);
        });
    };
    for (ChannelState* pChannel : state.channels) {
        if (pChannel->sent.bLive) {
            addReport(pChannel->sent.uSsrc, TakeSenderInfo(pChannel->sent, uNow));
        }
    }
    while (collector.HasMore() || batch.Count() == 0) {
        addReport(state.uSsrc, std::nullopt);
    }
    ComposeAnnouncement(state, batch);
    ComposeSubscriptions(state, batch);
}

void ComposeGoodbye(const SessionState& state, SentStream& sent, uint64_t uNow, RtcpBatch& batch) {
    batch.Add(state.uMaxPacketSize, [&](RtcpWriter& writer) {
        writer.AddReport(sent.uSsrc, TakeSenderInfo(sent, uNow), {});
        writer.AddCName(sent.uSsrc, state.sCName);
        writer.AddBye(sent.uSsrc);
    });
    sent.bLive = false;
}

void ComposePictureLoss(SessionState& state, uint32_t uMediaSsrc, bool bFullIntraRequest, RtcpBatch& batch) {
    batch.Add(state.uMaxPacketSize, [&](RtcpWriter& writer) {
        WriteEmptyReport(state, writer);
        if (bFullIntraRequest) {
            writer.AddFullIntraRequest(state.uSsrc, uMediaSsrc, ++state.uIntraRequestNumber);
        } else {
            writer.AddPictureLoss(state.uSsrc, uMediaSsrc);
        }
    });
}

void ComposeAnnouncement(const SessionState& state, RtcpBatch& batch) {
    ComposeSimulcast(state, kAnnouncementSubtype, state.announcementMessage, batch);
}

void ComposeSubscriptions(const SessionState& state, RtcpBatch& batch) {
    ComposeSimulcast(state, kSubscriptionsSubtype, state.subscriptionsMessage, batch);
}

}  // namespace nasp
