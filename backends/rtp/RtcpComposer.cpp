#include "backends/rtp/RtcpComposer.h"

namespace nasp {
namespace {

/// Hands out the report blocks of the sources that were heard in this interval, a packet's worth at a time.
class BlockCollector {
public:
    BlockCollector(SessionState& state, uint64_t uNow) : m_state(state), m_uNow(uNow) {}

    std::span<const ReportBlock> Take() {
        size_t uCount = 0;
        for (; m_uChannel < m_state.channels.size(); ++m_uChannel) {
            for (ReceivedSource& source : m_state.channels[m_uChannel]->sources) {
                if (uCount == m_blocks.size()) {
                    return m_blocks;
                }
                if (source.statistics.HasNewsToReport()) {
                    m_blocks[uCount++] = Report(source);
                }
            }
        }
        return std::span(m_blocks).first(uCount);
    }

private:
    ReportBlock Report(ReceivedSource& source) {
        SourceStatistics& statistics = source.statistics;
        if (m_state.bRecordLoss != 0) {
            const auto uTimeMs = static_cast<uint32_t>(m_uNow / 1000);
            m_state.lossHistory.Add(
                {{uTimeMs, statistics.ExpectedInInterval(), statistics.LostInInterval()}, source.uSsrc});
        }
        ReportBlock block = statistics.TakeReport();
        block.uSsrc = source.uSsrc;
        if (const auto peer = m_state.peers.find(source.uSsrc);
            peer != m_state.peers.end() && peer->second.senderInfo) {
            block.uLastSenderReport = CompactNtp(peer->second.senderInfo->ntpTime);
            block.uDelaySinceSenderReport = CompactNtp(NtpFromMicroseconds(m_uNow - peer->second.uSenderInfoAt));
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

void ComposeSimulcast(const SessionState& state, uint8_t uSubtype, Bytes message, RtcpBatch& batch) {
    if (!message.empty()) {
        batch.Add(message.size(), [&](RtcpWriter& writer) {
            WriteEmptyReport(state, writer);
            writer.AddApp({state.uSsrc, uSubtype, kSimulcastAppName, message});
        });
    }
}

}  // namespace

void ComposeReports(SessionState& state, uint64_t uNow, RtcpBatch& batch) {
    BlockCollector collector(state, uNow);
    std::span<const ReportBlock> blocks = collector.Take();
    const auto addReport = [&](uint32_t uSsrc, const std::optional<SenderInfo>& sender) {
        batch.Add(0, [&](RtcpWriter& writer) {
            writer.AddReport(uSsrc, sender, blocks);
            writer.AddCName(uSsrc, state.sCName);
        });
        blocks = collector.Take();
    };
    for (ChannelState* pChannel : state.channels) {
        if (pChannel->sent.IsActive()) {
            addReport(pChannel->sent.uSsrc, TakeSenderInfo(pChannel->sent, uNow));
        }
    }
    while (!blocks.empty() || batch.Count() == 0) {
        addReport(state.uSsrc, std::nullopt);
    }
    ComposeAnnouncement(state, batch);
    ComposeSubscriptions(state, batch);
}

void ComposePictureLoss(SessionState& state, uint32_t uMediaSsrc, bool bFullIntraRequest, RtcpBatch& batch) {
    batch.Add(0, [&](RtcpWriter& writer) {
        WriteEmptyReport(state, writer);
        if (bFullIntraRequest) {
            writer.AddFullIntraRequest(state.uSsrc, uMediaSsrc, ++state.uIntraRequestNumber);
        } else {
            writer.AddPictureLoss(state.uSsrc, uMediaSsrc);
        }
    });
}

void ComposeAnnouncement(const SessionState& state, RtcpBatch& batch) {
    ComposeSimulcast(state, kAnnouncementSubtype, state.encodedAnnouncement, batch);
}

void ComposeSubscriptions(const SessionState& state, RtcpBatch& batch) {
    ComposeSimulcast(state, kSubscriptionsSubtype, state.encodedSubscriptions, batch);
}

}  // namespace nasp
