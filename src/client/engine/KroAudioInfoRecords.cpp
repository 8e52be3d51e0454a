/*
 * Carries the audio engine's statistics over into the host's records, which hold the same values
 * at other positions. Where the layouts differ, a table of runs drives a bytewise copy, and
 * strings, vectors and widened values are then assigned one by one. The Prepare functions put
 * presets into a source record; they have to run before the engine fills it, since they would
 * overwrite its values, and the Convert functions come after. What a conversion does not cover
 * keeps its value in the host's record.
 */
#include "engine/KroAudioInfoRecords.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>

#include "core/KroOptionTable.h"
#include "core/KroSafeMemory.h"

// The values have no names on either side, only positions; all positions here count bytes from a record's start.

namespace kro {
namespace {

// These two types serve as source and host alike, so a member that changes their size must stop
// the build.
static_assert(sizeof(AudioEngineInfo4Record) == kZubInfoBlocksSize &&
              sizeof(AudioEngineInfoTexts) == kZubInfoTextsSize);

/// Plain bytes that go from one record to the other.
struct Run {
    uint16_t uHost;
    uint16_t uEngine;
    uint16_t uLength;
};

// clang-format off
constexpr Run kInfo5Runs[] = {{0, 0, 32}, {32, 36, 4}, {36, 44, 24}, {60, 116, 4}, {64, 132, 8}, {72, 144, 20}};

// Each entry is host position, engine position, length: {24, 56, 24} takes engine bytes 56 to 79
// to host bytes 24 to 47. Host bytes outside the runs, such as 164 to 215, are not touched. A run
// must not cover a std::string, whose bytes can't be copied this way; ConvertAudioEngineInfo9
// assigns those.
constexpr Run kInfo9Runs[] = {
    {0, 0, 24},     {24, 56, 24},   {48, 28, 24},    {72, 84, 20},     {96, 112, 20},    {120, 140, 20},
    {144, 168, 20}, {216, 252, 20}, {240, 280, 144}, {408, 424, 24},   {432, 472, 4},    {444, 484, 4},
    {452, 496, 4},  {456, 488, 4},  {464, 500, 4},   {468, 492, 4},    {476, 504, 4},    {480, 520, 4},
    {488, 528, 4},  {492, 524, 4},  {500, 532, 8},   {508, 544, 4},    {512, 552, 4},    {516, 540, 4},
    {520, 548, 4},  {524, 556, 44}, {576, 752, 8},   {584, 608, 144},  {728, 760, 3},    {731, 791, 1},
    {732, 763, 2},  {736, 768, 8},  {745, 776, 15},  {888, 928, 44},   {956, 1004, 2},   {964, 1008, 4},
    {1044, 1092, 28}, {1148, 1200, 28}, {1252, 1308, 24},
};

constexpr Run kInfo15Runs[] = {
    {0, 0, 20},    {20, 376, 8},  {128, 218, 6},  {134, 212, 6}, {140, 224, 3}, {264, 323, 3}, {268, 328, 2},
    {270, 326, 1}, {271, 330, 3}, {304, 366, 10}, {314, 384, 7}, {322, 392, 4}, {328, 396, 8},
};
// Where the byte series start in the engine's record. CopySeries reads up to kZubInfoArrayCapacity
// bytes from each start, with one count for all of them.
constexpr uint16_t kInfo15FirstSeries[] = {20, 52, 84, 116};
constexpr uint16_t kInfo15SecondSeries[] = {148, 180, 227, 259, 291};
constexpr uint16_t kInfo15LastSeries = 334;
constexpr uint16_t kInfo15WidenedByte = 333;

constexpr Run kInfo16Runs[] = {{48, 68, 3}, {51, 84, 1}, {52, 74, 4}, {56, 80, 4}, {60, 72, 2}, {62, 86, 2}, {64, 92, 8}, {72, 88, 2}};
// clang-format on

constexpr uint8_t kNoByte = 0xFF;
// As an unsigned byte, -127 is 256 - 127 = 129, or 0x81.
constexpr auto kSilentByte = static_cast<uint8_t>(-127);

// Nothing is checked against the sizes of the records, so the tables must stay inside both.
template <typename Source, typename Host>
void CopyRuns(std::span<const Run> runs, const Source& source, Host& host) {
    for (const Run& run : runs) {
        std::memcpy(reinterpret_cast<uint8_t*>(&host) + run.uHost,
                    reinterpret_cast<const uint8_t*>(&source) + run.uEngine, run.uLength);
    }
}

// Writes as many bytes as T has at each position, so the type of the value matters as much as the
// value: a float covers 4 bytes, an int64_t 8.
template <typename Record, typename T>
void Preset(Record& record, T value, std::initializer_list<uint16_t> positions) {
    for (const uint16_t uPosition : positions) {
        WriteValue(reinterpret_cast<uint8_t*>(&record) + uPosition, value);
    }
}

void CopySeries(const uint8_t* pSeries, int32_t iCount, std::vector<uint8_t>& host) {
    // A count outside 1 to the capacity leaves the host's vector as it was, not emptied, and keeps
    // the read within the series.
    if (iCount >= 1 && iCount <= kZubInfoArrayCapacity) {
        host.assign(pSeries, pSeries + iCount);
    }
}

void CopyBlock(const AudioEngineInfo4Block& source, AudioEngineInfo4Block& host) {
    std::ranges::copy(source.head, host.head);
    std::ranges::copy(source.tail, host.tail);
}

// A length that the field cannot hold would send the host reading beyond it.
template <size_t kCapacity>
void CopyText(const AudioEngineInfoText<kCapacity>& source, AudioEngineInfoText<kCapacity>& host) {
    // The length follows only after a successful copy, so it never promises text that isn't there.
    // An empty source leaves the host's text alone.
    if (source.length != 0 && SafeMemcpy(host.text, kCapacity, source.text, source.length) == safe::kOk) {
        host.length = source.length;
    }
}

}  // namespace

void PrepareAudioEngineInfoRecord(AudioEngineInfoRecord& record) {
    constexpr size_t kLongText = 256;
    constexpr size_t kShortText = 64;
    constexpr uint32_t kOneHourMs = 3600000;

    // The first head text keeps its size; the others become 256 characters long.
    for (std::string& text : std::span(record.headTexts).subspan(1)) {
        text.resize(kLongText);
    }
    // Twice a pair of long texts and a pair of short ones.
    for (size_t i = 0; i < std::size(record.tailTexts); ++i) {
        record.tailTexts[i].resize(i % 4 < 2 ? kLongText : kShortText);
    }
    Preset(record, kOneHourMs, {536, 540, 544, 548, 556, 560});
    // Position 564 lies 8 bytes into run {524, 556, 44}, so a value left unfilled reaches the host
    // at 532.
    Preset(record, -127.0f, {564});
    Preset(record, int64_t{-1}, {616});
    Preset(record, uint32_t{128}, {1104, 1108, 1112, 1212, 1216, 1220, 1320, 1324, 1328});
}

void PrepareAudioEngineDetailRecord(AudioEngineDetailRecord& record) {
    // The presets travel with the runs: byte 390 is the last of {314, 384, 7} and arrives at host
    // byte 320.
    Preset(record, kNoByte, {212, 214, 215, 216, 217, 221, 323, 330, 331, 390});
    Preset(record, kSilentByte, {218, 219, 220, 367, 387});
    Preset(record, int64_t{-1}, {376});
}

void PrepareAudioEngineInfo16Source(AudioEngineInfo16Source& record) {
    Preset(record, kNoByte, {68, 88, 89});
}

void ConvertAudioEngineInfo4(const AudioEngineInfo4Record& source, AudioEngineInfo4Record& host) {
    // The loop below goes by this capped count and not by the source's, which keeps it inside both
    // arrays.
    host.count = std::min(source.count, AudioEngineInfo4Record::kMaxEntries);
    CopyBlock(source.first, host.first);
    for (int32_t i = 0; i < host.count; ++i) {
        CopyBlock(source.entries[i], host.entries[i]);
    }
    std::ranges::copy(source.tail, host.tail);
}

void ConvertAudioEngineInfo5(const AudioEngineInfo5Source& source, AudioEngineInfo5Record& host) {
    CopyRuns(kInfo5Runs, source, host);
    // Copies at most the size of the array and adds no terminator.
    source.text.copy(host.text, sizeof(host.text));
}

void ConvertAudioEngineInfo9(const AudioEngineInfoRecord& source, AudioEngineInfo9Record& host) {
    CopyRuns(kInfo9Runs, source, host);
    host.headTexts[0] = source.headTexts[0];
    host.headTexts[1] = source.headTexts[1];
    // The engine's third text is the host's fourth; the host's third is not written here.
    host.headTexts[3] = source.headTexts[2];
    std::ranges::copy(source.tailTexts, host.tailTexts);
}

void ConvertAudioEngineInfo15(const AudioEngineDetailRecord& source, AudioEngineInfo15Record& host) {
    CopyRuns(kInfo15Runs, source, host);
    // Assigned, because a run copies bytes as they are and can't convert to a wider type.
    host.widenedValue = source.values[kInfo15WidenedByte];
    for (size_t i = 0; i < std::size(kInfo15FirstSeries); ++i) {
        CopySeries(&source.values[kInfo15FirstSeries[i]], source.iArrayCount, host.firstSeries[i]);
    }
    for (size_t i = 0; i < std::size(kInfo15SecondSeries); ++i) {
        CopySeries(&source.values[kInfo15SecondSeries[i]], source.iArrayCount, host.secondSeries[i]);
    }
    CopySeries(&source.values[kInfo15LastSeries], source.iArrayCount, host.lastSeries);
}

void ConvertAudioEngineInfo16(const AudioEngineInfo16Source& source, AudioEngineInfo16Record& host) {
    CopyRuns(kInfo16Runs, source, host);
    for (size_t i = 0; i < std::size(host.series); ++i) {
        CopySeries(source.arrays[i], source.iArrayCount, host.series[i]);
    }
}

void ConvertAudioEngineTexts(const AudioEngineInfoTexts& source, AudioEngineInfoTexts& host) {
    for (size_t i = 0; i < std::size(host.groups); ++i) {
        CopyText(source.groups[i].longText, host.groups[i].longText);
        CopyText(source.groups[i].shortTexts[0], host.groups[i].shortTexts[0]);
        CopyText(source.groups[i].shortTexts[1], host.groups[i].shortTexts[1]);
    }
}

void ConvertConcealment(const audio_jitter_buffer::AudioConcealmentInfo& source, ConcealmentStatsRecord& host) {
    uint64_t uCount = 0;
    // The first call has no buffer and only asks for the number of buckets; the second fills a
    // vector of that size.
    source.GetConcealBuckets(nullptr, uCount);
    host.concealBuckets.assign(uCount, 0);
    if (source.GetConcealBuckets(host.concealBuckets.data(), uCount) !=
        audio_jitter_buffer::AudioConcealmentInfo::kBucketsTold) {
        // Otherwise the zeros from assign() would pass for real counts.
        host.concealBuckets.clear();
    }
    // The order is the host's, with uWord2 before uWord1, and position alone tells the values
    // apart. The assertion below catches a missing or extra value, but not two that are swapped.
    const uint32_t values[] = {source.uWord0,
                               source.uWord2,
                               source.uWord1,
                               source.uWord4,
                               source.uWord5,
                               source.uWord16,
                               source.uWord14,
                               source.uWord13,
                               source.uWord15,
                               source.uWord17,
                               source.GetAbnormalConcealed(),
                               source.uWord64,
                               source.uWord65};
    static_assert(sizeof(values) == sizeof(host.values));
    std::ranges::copy(values, host.values);
}

}  // namespace kro
