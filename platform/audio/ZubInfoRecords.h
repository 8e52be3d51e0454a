// The audio engine's side of the information exchange. The client prepares these records, has them filled, and
// copies them by position into the host's; what the positions mean is between the host and the audio engine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// What IZubAudioEngine::GetAudioStatus is asked for, and the record that it fills.
enum ZubInfoKind : int32_t {
    ZubInfoKind_CaptureFrameCount = 0,  ///< uint32_t: 10 ms frames captured or pushed so far.
    ZubInfoKind_Blocks = 1,             ///< The host's record of kZubInfoBlocksSize bytes.
    ZubInfoKind_Quality = 2,            ///< AudioEngineInfo5Source.
    ZubInfoKind_Word = 3,               ///< uint32_t.
    ZubInfoKind_Byte = 4,               ///< uint8_t.
    ZubInfoKind_Summary = 5,            ///< AudioEngineInfoRecord.
    ZubInfoKind_PairFirst = 6,          ///< uint32_t.
    ZubInfoKind_PairSecond = 7,         ///< uint32_t.
    ZubInfoKind_Detail = 8,             ///< AudioEngineDetailRecord.
    ZubInfoKind_ShortDetail = 9,        ///< AudioEngineInfo16Source.
    ZubInfoKind_SecondDetail = 10,      ///< AudioEngineDetailRecord.
    ZubInfoKind_ThirdDetail = 11,       ///< AudioEngineDetailRecord.
    ZubInfoKind_HalfWord = 12,          ///< uint16_t.
    ZubInfoKind_Texts = 13,             ///< The host's record of kZubInfoTextsSize bytes.
};

inline constexpr uint32_t kZubInfoBlocksSize = 1180;
inline constexpr uint32_t kZubInfoTextsSize = 816;

/// The most entries that a byte array of a detail record holds.
inline constexpr int32_t kZubInfoArrayCapacity = 32;

struct AudioEngineInfo5Source {
    uint8_t values[168] = {};
    std::string text;
};
static_assert(sizeof(AudioEngineInfo5Source) == 200);

struct AudioEngineInfoRecord {
    uint8_t head[800] = {};
    std::string headTexts[4];  ///< At 800, 832, 864 and 896.
    uint8_t tail[408] = {};
    std::string tailTexts[8];  ///< From 1336 on.
};
static_assert(sizeof(AudioEngineInfoRecord) == 1592);

struct AudioEngineDetailRecord {
    uint8_t values[404] = {};  ///< Plain values and ten byte arrays.
    int32_t iArrayCount = 0;   ///< Entries used in each of the arrays.
};
static_assert(sizeof(AudioEngineDetailRecord) == 408);

struct AudioEngineInfo16Source {
    uint8_t arrays[2][kZubInfoArrayCapacity] = {};
    int32_t iArrayCount = 0;  ///< Entries used in each of the arrays.
    uint8_t values[32] = {};
};
static_assert(sizeof(AudioEngineInfo16Source) == 100 && offsetof(AudioEngineInfo16Source, values) == 68);

namespace audio_jitter_buffer {

/// Concealment over all playback channels of an engine. The numbered words are the engine's own figures.
struct AudioConcealmentInfo {
    /// What GetConcealBuckets answers.
    static constexpr int32_t kBucketsTold = 0;
    static constexpr int32_t kTooFewValues = -1;

    /// Without a buffer, writes the number of buckets; with one of at least that many values, fills it too.
    int32_t GetConcealBuckets(uint32_t* pValues, uint64_t& uCount) const {
        if (pValues) {
            if (uCount < concealBuckets.size()) {
                return kTooFewValues;
            }
            std::copy(concealBuckets.begin(), concealBuckets.end(), pValues);
        }
        uCount = concealBuckets.size();
        return kBucketsTold;
    }
    void GetBurstLossCount(std::vector<uint32_t>& counts) const { counts = burstLossCounts; }
    uint32_t GetAbnormalConcealed() const { return uAbnormalConcealed; }

    uint32_t uWord0 = 0;  ///< Concealed time in ms.
    uint32_t uWord1 = 0;  ///< The longest interruption in ms.
    uint32_t uWord2 = 0;  ///< Time played in ms.
    uint32_t uWord4 = 0;  ///< The number of interruptions.
    uint32_t uWord5 = 0;
    uint32_t uWord13 = 0;
    uint32_t uWord14 = 0;
    uint32_t uWord15 = 0;
    uint32_t uWord16 = 0;
    uint32_t uWord17 = 0;
    uint32_t uWord64 = 0;
    uint32_t uWord65 = 0;
    uint32_t uAbnormalConcealed = 0;
    std::vector<uint32_t> concealBuckets;  ///< As in ZubConcealmentMetrics.
    std::vector<uint32_t> burstLossCounts;
};

}  // namespace audio_jitter_buffer
