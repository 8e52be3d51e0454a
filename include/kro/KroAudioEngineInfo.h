// The information types and records of IKroMediaEngineInternal::GetAudioEngineInfo and SetAudioEngineInfo.
//
// The library only carries these values from the audio engine to the host; what each one measures is defined by the
// audio engine in use. Records that hold strings or vectors must be constructed by the host with the standard library
// that this library was built with. Fields that are marked "not written" keep what the host put there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kro {

/// What to read or write. The size given with the buffer must be exactly that of the value type named here.
enum KroAudioEngineInfoType : int32_t {
    KroAudioEngineInfo_CaptureCounter = 0,         ///< Get: uint32_t, the 10 ms frames captured so far.
    KroAudioEngineInfo_StartOption = 1,            ///< Get: one byte, always 1. Set: one byte, accepted and ignored.
    KroAudioEngineInfo_Value2 = 2,                 ///< Get: uint32_t.
    KroAudioEngineInfo_Flag3 = 3,                  ///< Get: one byte.
    KroAudioEngineInfo_Record4 = 4,                ///< Get: AudioEngineInfo4Record; KRO_S_FALSE when there is none.
    KroAudioEngineInfo_Record5 = 5,                ///< Get: AudioEngineInfo5Record; KRO_S_FALSE when there is none.
    KroAudioEngineInfo_Flag6 = 6,                  ///< Get and set: one byte.
    KroAudioEngineInfo_ConcealmentWithBursts = 7,  ///< Get: ConcealmentStatsRecord; untouched when there is none.
    KroAudioEngineInfo_Concealment = 8,            ///< Get: the same, without writing burstLossCounts.
    KroAudioEngineInfo_Record9 = 9,                ///< Get: AudioEngineInfo9Record; KRO_S_FALSE when there is none.
    KroAudioEngineInfo_Flag10 = 10,                ///< Get: one byte.
    KroAudioEngineInfo_Trigger11 = 11,             ///< Set: any buffer, which is not read.
    KroAudioEngineInfo_Value12 = 12,               ///< Get and set: uint32_t.
    KroAudioEngineInfo_MicAnalogAGC = 13,    ///< Get: one byte, 1 while the microphone's analog gain control is on.
    KroAudioEngineInfo_Pair14 = 14,          ///< Get: two int32_t, -1 where the audio engine has no value.
    KroAudioEngineInfo_Detail15 = 15,        ///< Get: AudioEngineInfo15Record.
    KroAudioEngineInfo_Record16 = 16,        ///< Get: AudioEngineInfo16Record.
    KroAudioEngineInfo_StartValue1 = 17,     ///< Get: uint32_t.
    KroAudioEngineInfo_StartValue2 = 18,     ///< Get: uint32_t.
    KroAudioEngineInfo_Detail19 = 19,        ///< Get: AudioEngineInfo15Record.
    KroAudioEngineInfo_Detail20 = 20,        ///< Get: AudioEngineInfo15Record.
    KroAudioEngineInfo_ChannelSetting = 21,  ///< Set: one byte for the microphone track's channel, which must exist.
    KroAudioEngineInfo_Value64 = 22,         ///< Set: one byte; a longer buffer is accepted.
    KroAudioEngineInfo_Value23 = 23,         ///< Get: uint16_t.
    KroAudioEngineInfo_Texts = 24,           ///< Get: AudioEngineInfoTexts.
    KroAudioEngineInfo_Triple25 = 25,        ///< Get: three uint32_t.
};

/// One block of AudioEngineInfo4Record.
struct AudioEngineInfo4Block {
    uint32_t head[10];
    uint32_t reserved[9];  ///< Not written.
    uint32_t tail[6];
};

/// The value of KroAudioEngineInfo_Record4.
struct AudioEngineInfo4Record {
    static constexpr int32_t kMaxEntries = 10;

    AudioEngineInfo4Block first;
    int32_t count;                               ///< At most kMaxEntries; may be 0 or negative.
    AudioEngineInfo4Block entries[kMaxEntries];  ///< Those from `count` on are not written.
    uint8_t tail[76];
};
static_assert(sizeof(AudioEngineInfo4Record) == 1180 && offsetof(AudioEngineInfo4Record, count) == 100 &&
              offsetof(AudioEngineInfo4Record, tail) == 1104);

/// The value of KroAudioEngineInfo_Record5.
struct AudioEngineInfo5Record {
    uint32_t counters[6];
    float measures[17];
    uint8_t reserved[4];  ///< Not written.
    char text[512];       ///< Gets no terminator: zero it before the call.
};
static_assert(sizeof(AudioEngineInfo5Record) == 608 && offsetof(AudioEngineInfo5Record, text) == 96);

/// How much received audio had to be concealed: the value of the two concealment types.
struct ConcealmentStatsRecord {
    std::vector<uint32_t> concealBuckets;
    std::vector<uint32_t> burstLossCounts;
    uint32_t values[13] = {};  ///< values[10] counts the abnormal concealments.
};
static_assert(sizeof(ConcealmentStatsRecord) == 104);

/// The value of KroAudioEngineInfo_Record9. Only part of `head` and `middle` is written.
struct AudioEngineInfo9Record {
    uint32_t head[190] = {};
    std::string headTexts[4];  ///< headTexts[2] is not written. A text may be padded with NUL characters.
    uint32_t middle[98] = {};
    std::string tailTexts[8];
};
static_assert(sizeof(AudioEngineInfo9Record) == 1536);

/// The value of the three detail types. The vectors are written only when the audio engine has 1 to 32 samples.
struct AudioEngineInfo15Record {
    uint32_t head[7] = {};
    std::vector<uint8_t> firstSeries[4];
    uint8_t firstValues[16] = {};
    std::vector<uint8_t> secondSeries[5];
    uint8_t secondValues[16] = {};
    std::vector<uint8_t> lastSeries;
    uint8_t lastValues[22] = {};
    uint16_t widenedValue = 0;
    uint32_t tail[2] = {};
};
static_assert(sizeof(AudioEngineInfo15Record) == 336);

/// The value of KroAudioEngineInfo_Record16. The vectors are written only when the audio engine has 1 to 32 samples.
struct AudioEngineInfo16Record {
    std::vector<uint8_t> series[2];
    uint8_t values[26] = {};
};
static_assert(sizeof(AudioEngineInfo16Record) == 80);

/// A text without terminator, and its length.
template <size_t kCapacity>
struct AudioEngineInfoText {
    char text[kCapacity];
    uint64_t length;
};

/// Three texts that belong together.
struct AudioEngineInfoTextGroup {
    AudioEngineInfoText<256> longText;
    AudioEngineInfoText<64> shortTexts[2];
};

/// The value of KroAudioEngineInfo_Texts. A text that the audio engine does not have is not written.
struct AudioEngineInfoTexts {
    AudioEngineInfoTextGroup groups[2];
};
static_assert(sizeof(AudioEngineInfoTexts) == 816 && sizeof(AudioEngineInfoTextGroup) == 408);

}  // namespace kro
