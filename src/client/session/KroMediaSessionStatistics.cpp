// Statistics: every call asks the RTP library and translates the answer.
#include <algorithm>
#include <span>

#include "session/KroMediaSession.h"
#include "session/KroStatisticsTranslation.h"

namespace kro {
namespace {

// The period that GetE2EDStatistics hands to its call counter, so that the long node trace is not
// written on each call.
constexpr uint32_t kE2ETracePeriod = 50;

// Copies only the loss member of each entry. The length comes from the library's span, so pHost
// must have room for at least that many entries.
void CopyLoss(std::span<const nasp::LossEntry> library, KroLossEntry* pHost) {
    std::ranges::transform(library, pHost, &nasp::LossEntry::loss);
}

void FillNode(const KroE2EDelayHop& hop, const std::string& name, KroE2EDelayNode& node) {
    // The strict comparison leaves room for the terminating zero. A name that is empty or too long
    // is not cut: nodeType then keeps what it held before the call.
    if (!name.empty() && name.size() < sizeof(node.nodeType)) {
        // One more than the length, so that the terminator is copied along with the name.
        std::copy_n(name.c_str(), name.size() + 1, node.nodeType);
    }
    std::ranges::copy(hop.uAddress, node.address);
    // The host gets half of the hop's transmit delay, while the traversal delay below is passed on
    // whole. With an integer delay the remainder is dropped, so 45 becomes 22.
    node.transmitDelay = hop.uTransmitDelay / 2U;
    node.traversalDelay = hop.uTraversalDelay;
}

/// Prints the nodes under their full names.
struct E2EDetail {
    // Both members refer to data of the caller, so the object must be used up within the statement
    // that makes it. pNames needs an entry for each of the nodeNum nodes.
    const KroE2EDelayStatistics& statistics;
    const std::string* pNames;

    friend CYqTextFormator& operator<<(CYqTextFormator& line, E2EDetail detail) {
        line << "[";
        for (uint32_t i = 0; i < detail.statistics.nodeNum; ++i) {
            const KroE2EDelayNode& node = detail.statistics.nodes[i];
            // The name is taken from pNames and not from the node, because FillNode leaves out
            // names that do not fit into nodeType.
            line << "{i:" << i << ",transmitDelay:" << node.transmitDelay << ",traversalDelay:" << node.traversalDelay
                 << ",nodeType:" << detail.pNames[i] << "}";
        }
        return line << "],nodeNum:" << detail.statistics.nodeNum;
    }
};

/// Prints one direction.
struct DirectionInfo {
    // Held by reference like the other member: the object is meant to be printed in the statement
    // that creates it, as OnTimer does.
    const KroTransportStatistics& section;
    const KroOrvaStatistics& orva;

    friend CYqTextFormator& operator<<(CYqTextFormator& line, DirectionInfo info) {
        const KroTransportStatistics& s = info.section;
        return line << "fLossRatio = " << s.fLossRatio << ", uJitter = " << s.uJitter
                    << ", uRoundTripTime = " << s.uRoundTripTime << ", uBytes = " << s.uBytes
                    << ", uPackets = " << s.uPackets << ", uBitRate = " << s.uBitRate << ", uFECLevel = " << s.uFECLevel
                    << ", uFECBitRate = " << s.uFECBitRate << ", uEvaluatedBW = " << s.uEvaluatedBW
                    << ", Orva: uReceiveRate = " << info.orva.uReceiveRate << ", uQdelay = " << info.orva.uQdelay
                    << ", fLossRatio = " << info.orva.fLossRatio << ", uRtt = " << info.orva.uRtt;
    }
};

}  // namespace

KroResult CKroMediaSession::GetStatistics(KroSessionStatistics* pStatistics) {
    if (!pStatistics) {
        return KRO_E_INVALIDARG;
    }
    return WithClient({}, [&](Client& client) {
        // Zeroed first, so that a field which the client does not fill is translated as 0 and not
        // as leftover memory.
        KroSessionStatistics library{};
        client.GetSessionStatistics(&library);
        // The lock is a temporary that ends with this statement. The flag is copied out under it,
        // and the translation below runs without holding it.
        const bool bUseOrva = m_qos.Lock()->params.bUseOrva != 0;
        CopySessionStatistics(library, bUseOrva, m_ePacketizationMode != KroPacketizationMode_SingleUnit, *pStatistics);
        return KRO_S_OK;
    });
}

// On entry *pCount is the room in pStreams, on success the number of entries filled. A failing
// library call sets it to 0; a null argument or an unknown direction returns earlier and leaves it
// as it was.
KroResult CKroMediaSession::GetStreamStatistics(KroStreamStatistics* pStreams, uint32_t* pCount,
                                                KroStreamDirection eDirection, bool) {
    if (!pStreams || !pCount) {
        return KRO_E_INVALIDARG;
    }
    const bool bReceive = eDirection == KroStreamDirection_Receive;
    if (!bReceive && eDirection != KroStreamDirection_Send) {
        return KRO_E_FAIL;
    }
    // The buffer has kKroMaxStreams entries and the count is cut to the same limit before the
    // call, so the client is not told of more room than there is. A host with room for 4 streams
    // passes 4; a larger count than the limit is lowered to it.
    std::vector<nasp::StreamStatistics> streams(kKroMaxStreams);
    *pCount = std::min(*pCount, kKroMaxStreams);
    const auto pGet = bReceive ? &Client::GetReceiveStreamStatistics : &Client::GetSendStreamStatistics;
    if (const KroResult result = Forward({}, pGet, streams.data(), pCount); result != KRO_S_OK) {
        *pCount = 0;
        return result;
    }
    // *pCount now holds what the client left there, which is the number of streams to translate.
    for (uint32_t i = 0; i < *pCount; ++i) {
        const nasp::StreamStatistics& stream = streams[i];
        CopyStreamStatistics(stream, eDirection, pStreams[i]);
        if (bReceive) {
            // Hops are translated for received streams only. The record merely points into
            // stream.hops, which lives in the local vector, so it must not be kept beyond this
            // iteration.
            const auto uHopCount = static_cast<uint32_t>(stream.hops.size());
            const KroE2EDelayRecord record{0, stream.uTotalDelay, uHopCount, stream.hops.data()};
            // The result is not looked at: a stream whose delay details cannot be had still counts
            // as delivered with its other figures.
            GetE2EDStatistics(&record, &pStreams[i].e2eDelay);
        }
    }
    return KRO_S_OK;
}

// Serves the host directly and GetStreamStatistics for each received stream. The caller supplies
// the hops; the client is needed only to turn node ids into names.
KroResult CKroMediaSession::GetE2EDStatistics(const KroE2EDelayRecord* pRecord, KroE2EDelayStatistics* pStatistics) {
    if (!pRecord || !pStatistics) {
        return KRO_E_FAIL;
    }
    return WithClient({}, [&](Client& client) {
        // Keeps the full names beside the host's nodes until the trace below has been written,
        // since nodeType may not be able to hold them.
        std::string names[kKroMaxE2EDelayNodes];
        pStatistics->totalDelay = pRecord->uTotalDelay;
        // The limit keeps the loop inside both names and pStatistics->nodes. A record without hops
        // gives nodeNum 0 whatever its uHopCount says. Entries from nodeNum on are not cleared, so
        // readers must stop there.
        pStatistics->nodeNum = pRecord->pHops ? std::min(pRecord->uHopCount, kKroMaxE2EDelayNodes) : 0;
        for (uint32_t i = 0; i < pStatistics->nodeNum; ++i) {
            names[i] = client.GetNodeTypeName(pRecord->pHops[i].uNodeId);
            FillNode(pRecord->pHops[i], names[i], pStatistics->nodes[i]);
        }
        // Being static, the counter is shared by all sessions: the period runs over their calls
        // together and not per session.
        static CallCounter s_calls;
        if (s_calls.Every(kE2ETracePeriod)) {
            KRO_INFO_THIS("CKroMediaSession::GetE2EDStatistics, sEnd2EndDetail:" << (E2EDetail{*pStatistics, names}));
        }
        return KRO_S_OK;
    });
}

KroResult CKroMediaSession::GetLossRawData(KroLossRawData* pData) {
    if (!pData) {
        return KRO_E_INVALIDARG;
    }
    // The client fills a local record first, so pData is written only after a success and keeps
    // its contents on failure.
    nasp::LossRawData library{};
    const KroResult result = Forward({}, &Client::GetLossRawData, &library);
    if (result == KRO_S_OK) {
        CopyLoss(library.entries, pData->entries);
    }
    return result;
}

KroResult CKroMediaSession::GetGroupedRawData(KroGroupedLossData* pData) {
    if (!pData) {
        return KRO_E_INVALIDARG;
    }
    nasp::GroupedLossData library{};
    const KroResult result = Forward({}, &Client::GetGroupedRawData, &library);
    if (result == KRO_S_OK) {
        // Both sides are indexed by kKroLossGroups, and each library group sets how many entries
        // are copied into the host's group of the same index.
        for (uint32_t i = 0; i < kKroLossGroups; ++i) {
            CopyLoss(library.groups[i], pData->groups[i]);
        }
    }
    return result;
}

uint32_t CKroMediaSession::GetLossRawDataRecordedBytes() {
    // Without a client the answer is 0, which a host cannot tell from a client that has recorded
    // nothing; only the message makes the difference.
    return WithClient({0, "GetLossRawDataRecordedBytes fail for m_pRTPSessionClient is NULL"},
                      [](Client& client) { return client.GetLossRawDataRecordedBytes(); });
}

// The querier is made on the first request for its direction and then reused, so repeated calls
// return the same object. The host gets a plain pointer: the session's unique_ptr stays the owner,
// and the pointer is good only while that querier exists. *ppQuerier is cleared first, so it is
// null after a later failure.
KroResult CKroMediaSession::GetRTPPacketQuerier(KroStreamDirection eDirection, IKroRTPPacketQuerier** ppQuerier) {
    if (!ppQuerier) {
        return KRO_E_INVALIDARG;
    }
    *ppQuerier = nullptr;
    return WithClient({}, [&](Client& client) {
        if (eDirection != KroStreamDirection_Send && eDirection != KroStreamDirection_Receive) {
            return KRO_E_INVALIDARG;
        }
        // The lock of the track lists also covers the two querier pointers. Without it two threads
        // could both find the pointer empty, and the second would destroy the querier just handed
        // to the first.
        const std::lock_guard lock(m_lockTracks);
        auto& pQuerier = eDirection == KroStreamDirection_Send ? m_pSendPacketQuerier : m_pRecvPacketQuerier;
        if (!pQuerier) {
            pQuerier = std::make_unique<CKroRTPPacketQuerier>(eDirection, &client);
        }
        *ppQuerier = pQuerier.get();
        return KRO_S_OK;
    });
}

// Goes through GetStatistics, so the log shows the same translated figures that a host would get
// at that moment.
void CKroMediaSession::OnTimer() {
    KroSessionStatistics statistics{};
    if (GetStatistics(&statistics) != KRO_S_OK) {
        KRO_ERROR_THIS(KRO_SESSION("OnTimer(StatisticsTimer), get statistics fail"));
        return;
    }
    KRO_INFO_THIS(KRO_SESSION("OnTimer(StatisticsTimer)")
                  << ", send info: " << (DirectionInfo{statistics.send, statistics.sendOrva})
                  << ", receive info: " << (DirectionInfo{statistics.receive, statistics.receiveOrva}));
}

}  // namespace kro
