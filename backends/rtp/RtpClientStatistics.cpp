/*
 * Turns the counters and histories of a session into the statistics and packet records that a host
 * asks for. The Get methods take the session's lock and pass the state to the helpers at the top,
 * which take no lock and rely on the caller to hold it. PacketQuerier answers each lookup with a
 * function that Ask runs on a packet history. Histories are read by age, where 0 is the newest
 * entry.
 */
#include "backends/rtp/RtpClientStatistics.h"

#include "backends/rtp/RtpLibrary.h"

using namespace kro;

namespace nasp {
namespace {

/// A source that has been silent this long no longer counts towards the session's loss and jitter.
constexpr uint64_t kSourceTimeout = 10 * kReportInterval;

// Ends the lookups that return a whole record. Not found and a null destination give the same
// KRO_E_FAIL. The record is copied out, so the host gets no pointer into the history.
KroResult Answer(const KroRTPPacketRecord* pFound, KroRTPPacketRecord* pPacket) {
    if (pFound == nullptr || pPacket == nullptr) {
        return KRO_E_FAIL;
    }
    *pPacket = *pFound;
    return KRO_S_OK;
}

// Fills what both directions have in common and leaves the other fields at zero. bActive says that
// the history holds a packet, not that traffic is flowing now. The round trip time is that of the
// uplink in both directions.
KroTransportStatistics DescribeDirection(const SessionState& state, const Direction& direction) {
    KroTransportStatistics statistics{};
    statistics.bActive = direction.history.Size() != 0;
    statistics.uRoundTripTime = state.uplink.uRoundTripMs;
    statistics.uBytes = direction.traffic.TotalBytes();
    statistics.uPackets = direction.traffic.Packets();
    statistics.uBitRate = direction.traffic.BitRate(Now());
    statistics.uRTCPPackets = direction.uRtcpPackets;
    return statistics;
}

KroTransportStatistics DescribeSending(const SessionState& state) {
    KroTransportStatistics statistics = DescribeDirection(state, state.sending);
    statistics.fLossRatio = state.uplink.fLossRatio;
    statistics.uJitter = state.uplink.uJitterMs;
    statistics.uFailedIOPackets = state.uFailedPackets;
    // Multiplied in 64 bits and then capped. An estimate of 600,000,000 gives 4,800,000,000, which
    // is reported as 4,294,967,295; in 32 bits it would have wrapped to 505,032,704.
    statistics.uEvaluatedBW =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{state.EstimatedBandwidth()} * 8, UINT32_MAX));
    return statistics;
}

/// Loss and jitter are those of the worst source that a track has taken.
KroTransportStatistics DescribeReceiving(const SessionState& state) {
    KroTransportStatistics statistics = DescribeDirection(state, state.receiving);
    const uint64_t uNow = Now();
    for (const ChannelState* pChannel : state.channels) {
        for (const ReceivedSource& source : pChannel->sources) {
            // The timeout is added to uLastHeard and not subtracted from uNow, so the unsigned sum
            // stays right if uLastHeard is the later of the two. A source silent for exactly the
            // timeout no longer counts.
            if (source.bTaken && source.uLastHeard + kSourceTimeout > uNow && !source.IsGone(uNow)) {
                // The two maxima are taken separately. With one source at 0.10 loss and 5 ms
                // jitter and another at 0.02 and 30 ms, the result is 0.10 and 30 ms.
                statistics.fLossRatio = std::max(statistics.fLossRatio, source.statistics.LossRatio());
                statistics.uJitter = std::max(statistics.uJitter, source.statistics.JitterMs());
            }
        }
    }
    statistics.fResidualLoss = statistics.fLossRatio;  // Nothing is repaired.
    // These counts come from the session itself and not from the loop, so a source that times out
    // does not lower them.
    statistics.uProcessedPackets = state.uProcessedPackets;
    statistics.uOOOPackets = state.uReorderedPackets;
    statistics.uDupPackets = state.uDuplicatePackets;
    statistics.uLostPackets = state.uLostPackets;
    statistics.uLatePackets = state.uLatePackets;
    statistics.uMalformedPackets = state.uMalformedPackets;
    statistics.uRRtimeWindowMs = kReportInterval / 1000;
    return statistics;
}

// Writes the values that received and sent streams share. Counters not set here or by the
// overloads below keep what the caller's structure held.
void DescribeStream(uint32_t uLabel, uint32_t uSsrc, const TrafficMeter& traffic, StreamStatistics& stream) {
    stream.uSSRC = uSsrc;
    stream.uCounters[KroStreamCounter_Label] = uLabel;
    stream.uCounters[KroStreamCounter_Packets] = traffic.Packets();
    stream.uCounters[KroStreamCounter_Bytes] = traffic.TotalBytes();
    stream.uCounters[KroStreamCounter_BitRate] = traffic.BitRate(Now());
}

void DescribeStream(uint32_t uLabel, const ReceivedSource& source, StreamStatistics& stream) {
    DescribeStream(uLabel, source.uSsrc, source.traffic, stream);
    stream.uCSRCCount = source.csrcs.uCount;
    // Copies the whole id array and not just the first uCount, so uCSRCs has to be at least as
    // long as that array. uCSRCCount tells how many are valid.
    std::copy(source.csrcs.ids.begin(), source.csrcs.ids.end(), stream.uCSRCs);
    stream.uCounters[KroStreamCounter_LostPackets] = source.statistics.Lost();
    stream.uCounters[KroStreamCounter_DupPackets] = source.statistics.Duplicates();
    stream.uCounters[KroStreamCounter_OOOPackets] = source.statistics.Reordered();
    stream.uCounters[KroStreamCounter_Jitter] = source.statistics.JitterMs();
}

// Jitter and round trip time are taken from the peer's report, while the traffic figures are our
// own.
void DescribeStream(uint32_t uLabel, const SentStream& sent, StreamStatistics& stream) {
    DescribeStream(uLabel, sent.uSsrc, sent.traffic, stream);
    // Capped before it is narrowed to a byte, and then used as the copy length, so the copy stays
    // within kKroMaxStreamVIDs.
    stream.uVIDCount = static_cast<uint8_t>(std::min<size_t>(sent.vids.size(), kKroMaxStreamVIDs));
    std::copy_n(sent.vids.begin(), stream.uVIDCount, stream.uVIDs);
    // The last number used is one before the next. If the next is 0, the cast turns -1 into 65535,
    // as sequence numbers wrap.
    stream.uLastSequence = static_cast<uint16_t>(sent.uNextSequence - 1);
    stream.uCounters[KroStreamCounter_Jitter] = sent.peerReport.uJitterMs;
    stream.uCounters[KroStreamCounter_RoundTripTime] = sent.peerReport.uRoundTripMs;
    stream.uCounters[KroStreamCounter_FailedIOPackets] = sent.uFailedPackets;
}

/// Newest first, beginning at that age.
void CopyLossHistory(const SessionState& state, size_t uAge, std::span<LossEntry> entries) {
    // Stops at the end of the span or of the history, whichever comes first. With 10 entries in
    // the history, an age of 8 and room for 5, two are copied and the other three are left
    // untouched.
    for (size_t i = 0; i < entries.size() && uAge + i < state.lossHistory.Size(); ++i) {
        entries[i] = state.lossHistory.AtAge(uAge + i);
    }
}

}  // namespace

KroResult PacketQuerier::PacketQuery1(KroRTPPacketRecord* pPacket, uint16_t uAge) {
    // The age is checked before AtAge is called, so an age equal to the size already fails.
    return Ask(
        [&](const auto& history) { return Answer(uAge < history.Size() ? &history.AtAge(uAge) : nullptr, pPacket); });
}

uint32_t PacketQuerier::PacketQuery2() {
    return Ask([](const auto& history) { return static_cast<uint32_t>(history.Size()); });
}

KroResult PacketQuerier::PacketQuery3(uint16_t uSequence, KroRTPPacketRecord* pPacket) {
    return Ask([&](const auto& history) {
        // Sequence numbers repeat after 65536 packets, so more than one record may match, and the
        // newest is taken.
        return Answer(history.FindNewest([&](const auto& packet) { return packet.uSequence == uSequence; }), pPacket);
    });
}

KroResult PacketQuerier::PacketQuery4(uint64_t uTimeUs, KroRTPPacketRecord* pPacket) {
    return Ask([&](const auto& history) {
        const KroRTPPacketRecord* pOldest = nullptr;
        // Finds the oldest packet that is not earlier than uTimeUs. The walk goes from newest to
        // oldest and each match replaces the one before: with times 300, 200 and 100, a query for
        // 150 takes 300, then 200, and keeps 200. A query for 301 matches nothing and fails.
        for (size_t uAge = 0; uAge < history.Size(); ++uAge) {
            pOldest = history.AtAge(uAge).uTimeUs >= uTimeUs ? &history.AtAge(uAge) : pOldest;
        }
        return Answer(pOldest, pPacket);
    });
}

uint32_t PacketQuerier::PacketQuery5() {
    return Ask([](const auto& history) { return static_cast<uint32_t>(history.Added()); });
}

KroResult PacketQuerier::PacketQuery6(uint16_t uSequence, uint64_t* pTimeUs) {
    KroRTPPacketRecord packet{};
    // Looks up into a local record, so *pTimeUs is written only on success.
    if (pTimeUs == nullptr || KroFailed(PacketQuery3(uSequence, &packet))) {
        return KRO_E_FAIL;
    }
    *pTimeUs = packet.uTimeUs;
    return KRO_S_OK;
}

KroResult PacketQuerier::PacketQuery7(uint64_t* pOldestUs, uint64_t* pNewestUs) {
    return Ask([&](const auto& history) {
        // An empty history has to be refused here, because Size() - 1 would wrap to a huge age.
        if (pOldestUs == nullptr || pNewestUs == nullptr || history.Size() == 0) {
            return KRO_E_FAIL;
        }
        *pOldestUs = history.AtAge(history.Size() - 1).uTimeUs;
        *pNewestUs = history.AtAge(0).uTimeUs;
        return KRO_S_OK;
    });
}

// Adds up the sizes of the packets the history still holds, so the sum can fall as well as rise.
uint32_t PacketQuerier::PacketQuery8() {
    return Ask([](const auto& history) {
        uint32_t uBytes = 0;
        for (size_t uAge = 0; uAge < history.Size(); ++uAge) {
            uBytes += history.AtAge(uAge).uSize;
        }
        return uBytes;
    });
}

KroResult RtpClientStatistics::GetSessionStatistics(KroSessionStatistics* pStatistics) {
    YQ_PROBE(__func__);
    // One lock covers the whole answer, so both directions and the values set aside describe the
    // same moment.
    const auto state = m_pSession->Lock();
    // The references name the structures just filled in pStatistics, from which the shorter
    // summaries below take their values.
    const KroTransportStatistics& receive = pStatistics->receive = DescribeReceiving(*state);
    const KroTransportStatistics& send = pStatistics->send = DescribeSending(*state);
    // There is no congestion control with measurements of its own: the jitter stands in for the queueing delay.
    pStatistics->receiveOrva = {receive.uBitRate, receive.uJitter, receive.uRoundTripTime, receive.fLossRatio, 0};
    pStatistics->sendOrva = {send.uBitRate, send.uJitter, send.uRoundTripTime, send.fLossRatio, 0};
    pStatistics->bQosActive = state->IsQosRunning();
    pStatistics->uLibraryValues[KroLibraryValue_SetAsidePackets] = state->setAside.uPackets;
    pStatistics->uLibraryValues[KroLibraryValue_SetAsideBytes] = state->setAside.uBytes;
    pStatistics->uLibraryValues[KroLibraryValue_SetAsideSources] = state->setAside.uSources;
    return KRO_S_OK;
}

KroResult RtpClientStatistics::GetReceiveStreamStatistics(StreamStatistics* pStreams, uint32_t* pCount) {
    YQ_PROBE(__func__, *pCount);
    // *pCount is the capacity on the way in and the number written on the way out. With room for 2
    // and three sources, two are described, *pCount becomes 2 and the call still succeeds.
    const uint32_t uCapacity = std::exchange(*pCount, 0);
    const auto state = m_pSession->Lock();
    const uint64_t uNow = Now();
    for (const ChannelState* pChannel : state->channels) {
        for (const ReceivedSource& source : pChannel->sources) {
            // Unlike the session's loss and jitter, this list includes sources that no track has
            // taken or that have fallen silent, until they are gone.
            if (*pCount < uCapacity && !source.IsGone(uNow)) {
                StreamStatistics& stream = pStreams[(*pCount)++];
                DescribeStream(pChannel->uLabel, source, stream);
                // The session's own round trip time, the same for each received stream.
                stream.uCounters[KroStreamCounter_RoundTripTime] = state->uplink.uRoundTripMs;
            }
        }
    }
    return KRO_S_OK;
}

KroResult RtpClientStatistics::GetSendStreamStatistics(StreamStatistics* pStreams, uint32_t* pCount) {
    YQ_PROBE(__func__, *pCount);
    const uint32_t uCapacity = std::exchange(*pCount, 0);
    const auto state = m_pSession->Lock();
    for (const ChannelState* pChannel : state->channels) {
        // A channel gives at most one entry, and none while its sent stream is inactive.
        if (pChannel->sent.IsActive() && *pCount < uCapacity) {
            DescribeStream(pChannel->uLabel, pChannel->sent, pStreams[(*pCount)++]);
        }
    }
    return KRO_S_OK;
}

std::string RtpClientStatistics::GetNodeTypeName(uint32_t uNodeId) {
    // Takes the library's lock and not the session's. The name is copied before the lock is
    // released. An unknown id gives an empty string.
    const auto library = TheLibrary().Lock();
    const auto found = library->nodeTypeNames.find(uNodeId);
    return found == library->nodeTypeNames.end() ? std::string() : found->second;
}

KroResult RtpClientStatistics::GetLossRawData(LossRawData* pData) {
    YQ_PROBE(__func__);
    // The temporary guard lives until the end of the statement, so the lock covers the whole copy.
    CopyLossHistory(*m_pSession->Lock(), 0, pData->entries);
    return KRO_S_OK;
}

KroResult RtpClientStatistics::GetGroupedRawData(GroupedLossData* pData) {
    YQ_PROBE(__func__);
    // Held across the loop: an entry added between two groups would shift the ages, and one entry
    // could then appear twice.
    const auto state = m_pSession->Lock();
    for (size_t uGroup = 0; uGroup < kKroLossGroups; ++uGroup) {
        // Group 0 starts at the newest entry, and each later group starts kKroLossGroupEntries
        // further back.
        CopyLossHistory(*state, uGroup * kKroLossGroupEntries, pData->groups[uGroup]);
    }
    return KRO_S_OK;
}

uint32_t RtpClientStatistics::GetLossRawDataRecordedBytes() {
    return static_cast<uint32_t>(m_pSession->Lock()->lossHistory.Size() * sizeof(KroLossEntry));
}

IKroRTPPacketQuerier* RtpClientStatistics::GetPacketQuery(KroStreamDirection eDirection) {
    // Any answer from the journal, whatever its value, means that no querier is handed out.
    if (YqJournal(__func__, eDirection)) {
        return nullptr;
    }
    // Compared for equality and not as bits, so a direction with both bits set gets null. The
    // querier is a member of this client, and the pointer is valid only as long as the client
    // lives.
    if (eDirection == KroStreamDirection_Send) {
        return &m_sentPackets;
    }
    return eDirection == KroStreamDirection_Receive ? &m_receivedPackets : nullptr;
}

}  // namespace nasp
