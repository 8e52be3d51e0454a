// The statistics side of a session client. Every record arrives cleared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kro/KroSessionStatistics.h"
#include "kro/KroTypes.h"

namespace nasp {

/// Named as in kro::KroStreamStatistics. The two counts may exceed their arrays.
struct StreamStatistics {
    uint8_t uCSRCCount;
    uint32_t uCSRCs[kro::kKroMaxCSRCs];
    uint32_t uSSRC;
    uint8_t uVIDs[kro::kKroMaxStreamVIDs];
    uint8_t uVIDCount;
    uint16_t uLastSequence;
    uint32_t uCounters[kro::KroStreamCounter_Count];
    uint32_t uTotalDelay;
    std::vector<kro::KroE2EDelayHop> hops;
};

struct LossEntry {
    kro::KroLossEntry loss;
    uint32_t uSSRC;
};

struct LossRawData {
    LossEntry entries[kro::kKroLossEntries];
};

struct GroupedLossData {
    LossEntry groups[kro::kKroLossGroups][kro::kKroLossGroupEntries];
};

class IRTPSessionStatistics {
public:
    virtual kro::KroResult GetSessionStatistics(kro::KroSessionStatistics* pStatistics) = 0;

    /// `*pCount` gives the array's capacity and is lowered to the number of records filled.
    virtual kro::KroResult GetReceiveStreamStatistics(StreamStatistics* pStreams, uint32_t* pCount) = 0;
    virtual kro::KroResult GetSendStreamStatistics(StreamStatistics* pStreams, uint32_t* pCount) = 0;

    /// Empty for a node that the library does not know.
    virtual std::string GetNodeTypeName(uint32_t uNodeId) = 0;

    virtual kro::KroResult GetLossRawData(LossRawData* pData) = 0;
    virtual kro::KroResult GetGroupedRawData(GroupedLossData* pData) = 0;
    virtual uint32_t GetLossRawDataRecordedBytes() = 0;

    /// The packet history of one direction, which belongs to the client; or null.
    virtual kro::IKroRTPPacketQuerier* GetPacketQuery(kro::KroStreamDirection eDirection) = 0;

protected:
    virtual ~IRTPSessionStatistics() = default;
};

}  // namespace nasp
