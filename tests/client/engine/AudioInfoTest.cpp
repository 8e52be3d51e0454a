#include <array>
#include <cstring>

#include "AudioEngineTest.h"
#include "platform/audio/ZubInfoRecords.h"

namespace kro::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

constexpr uint32_t kUntouched = 0xABABABAB;

template <typename T, typename Record>
T At(const Record& record, size_t uPosition) {
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + uPosition, sizeof(T));
    return value;
}

/// Makes every T from uBegin to uEnd hold its own position, so that a copy shows where it came from.
template <typename T>
void Number(void* pRecord, size_t uBegin, size_t uEnd) {
    for (size_t i = uBegin; i < uEnd; i += sizeof(T)) {
        const auto value = static_cast<T>(i);
        std::memcpy(static_cast<uint8_t*>(pRecord) + i, &value, sizeof(T));
    }
}

/// Pairs of a position in the host's record and the value that belongs there.
template <typename T, typename Record>
void ExpectAt(const Record& record, std::initializer_list<std::pair<size_t, uint32_t>> expected) {
    for (const auto& pair : expected) {
        EXPECT_EQ(At<T>(record, pair.first), static_cast<T>(pair.second)) << "at " << pair.first;
    }
}

template <typename Plain>
void Mark(Plain& plain) {
    std::memset(&plain, 0xAB, sizeof(plain));
}

class AudioInfo : public AudioEngineTest {
protected:
    AudioInfo() { StartAudio(); }

    template <typename T>
    KroResult Fill(KroAudioEngineInfoType eType, T& value) {
        return m_pEngine->GetAudioEngineInfo(&value, sizeof(value), eType);
    }

    template <typename T>
    T Read(KroAudioEngineInfoType eType) {
        T value;
        Mark(value);
        EXPECT_OK(Fill(eType, value)) << eType;
        return value;
    }

    template <typename T>
    KroResult Write(KroAudioEngineInfoType eType, T value) {
        return m_pEngine->SetAudioEngineInfo(&value, sizeof(value), eType);
    }

    template <typename Record, typename Edit>
    void Answer(Edit edit, const char* pGetter = "GetAudioStatus") {
        zubControl::EditAnswers(kCallId, pGetter,
                                [edit](void* p, int32_t iKey) { edit(*static_cast<Record*>(p), iKey); });
    }
};

TEST_F(AudioInfo, RefusesBadTypesSizesAndBuffers) {
    uint8_t three[3] = {};
    for (int32_t i = -1; i <= 26; ++i) {
        const bool bReadable = i >= 0 && i <= 25 && i != 11 && i != 21 && i != 22;
        EXPECT_EQ(Fill(static_cast<KroAudioEngineInfoType>(i), three),
                  bReadable ? KRO_E_INVALIDARG : KRO_E_NOTAVAILABLE)
            << i;
    }
    EXPECT_EQ(Write(KroAudioEngineInfo_CaptureCounter, 0u), KRO_E_NOTAVAILABLE);
    EXPECT_EQ(Write(KroAudioEngineInfo_ChannelSetting, uint16_t{0}), KRO_E_INVALIDARG);
    EXPECT_EQ(Write(KroAudioEngineInfo_ChannelSetting, uint8_t{0}), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->SetAudioEngineInfo(three, 0, KroAudioEngineInfo_Value64), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pEngine->GetAudioEngineInfo(nullptr, 4, KroAudioEngineInfo_Value2), KRO_E_INVALIDPOINTER);

    // Only writing starts audio, and it does so before it looks at the buffer.
    m_pEngine->Uninit();
    EXPECT_EQ(Fill(KroAudioEngineInfo_StartOption, three[0]), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->SetAudioEngineInfo(nullptr, 1, KroAudioEngineInfo_Flag6), KRO_E_INVALIDPOINTER);
    EXPECT_TRUE(m_pEngine->IsAudioEngineCreated());
}

TEST_F(AudioInfo, PlainValuesPassInBothDirections) {
    Answer<uint8_t>([](uint8_t& first, int32_t iKind) { first = static_cast<uint8_t>(100 + iKind); });
    EXPECT_EQ(Read<uint32_t>(KroAudioEngineInfo_CaptureCounter), 100u);
    EXPECT_EQ(Read<uint32_t>(KroAudioEngineInfo_Value2), 103u);
    EXPECT_EQ(Read<uint8_t>(KroAudioEngineInfo_Flag3), 104);
    EXPECT_EQ(Read<uint16_t>(KroAudioEngineInfo_Value23), 112);
    EXPECT_THAT((Read<std::array<int32_t, 2>>(KroAudioEngineInfo_Pair14)), ElementsAre(106, 107));

    zubControl::Store(kCallId, "GetInfoFlag10", {10});
    zubControl::Store(kCallId, "SetStartValue2", {18});
    zubControl::Store(kCallId, "GetInfoTriple", {1, 2, 3});
    zubControl::Store(kCallId, "SetAGCStatus", {1}, ZubAGCKind_Analog);
    EXPECT_EQ(Read<uint8_t>(KroAudioEngineInfo_StartOption), 1);
    EXPECT_EQ(Read<uint8_t>(KroAudioEngineInfo_Flag10), 10);
    EXPECT_EQ(Read<uint8_t>(KroAudioEngineInfo_MicAnalogAGC), 1);
    EXPECT_EQ(Read<uint32_t>(KroAudioEngineInfo_StartValue1), 0u);
    EXPECT_EQ(Read<uint32_t>(KroAudioEngineInfo_StartValue2), 18u);
    EXPECT_THAT((Read<std::array<uint32_t, 3>>(KroAudioEngineInfo_Triple25)), ElementsAre(1, 2, 3));

    EXPECT_OK(Write(KroAudioEngineInfo_Flag6, uint8_t{6}));
    EXPECT_OK(Write(KroAudioEngineInfo_Value12, 12u));
    EXPECT_OK(Write(KroAudioEngineInfo_Trigger11, 0.0));
    EXPECT_OK(Write(KroAudioEngineInfo_Value64, 0x0105u));
    EXPECT_EQ(Read<uint8_t>(KroAudioEngineInfo_Flag6), 6);
    EXPECT_EQ(Read<uint32_t>(KroAudioEngineInfo_Value12), 12u);
    EXPECT_THAT(m_probe.Calls({"TriggerInfo11", "SetInfoValue64"}),
                ElementsAre("TriggerInfo11()", "SetInfoValue64(64, 5)"));
}

TEST_F(AudioInfo, ARefusedQueryWritesNoRecord) {
    for (const char* pCall : {"GetAudioStatus", "GetInfoValue12", "GetConcealmentInfo"}) {
        m_probe.Force(pCall, KRO_E_NOTREADY);
    }
    AudioEngineInfo4Record record4;
    Mark(record4);
    EXPECT_EQ(Fill(KroAudioEngineInfo_Record4, record4), KRO_S_FALSE);
    EXPECT_EQ(record4.first.head[0], kUntouched);
    AudioEngineInfo9Record record9;
    EXPECT_EQ(Fill(KroAudioEngineInfo_Record9, record9), KRO_S_FALSE);
    EXPECT_EQ(record9.tailTexts[0], "");
    AudioEngineInfo15Record record15;
    EXPECT_EQ(Fill(KroAudioEngineInfo_Detail15, record15), KRO_E_NOTREADY);
    EXPECT_THAT(record15.firstValues, Each(0));
    ConcealmentStatsRecord concealment{{1}, {}};
    EXPECT_OK(Fill(KroAudioEngineInfo_Concealment, concealment));
    EXPECT_THAT(concealment.concealBuckets, ElementsAre(1));
    EXPECT_EQ(Read<uint32_t>(KroAudioEngineInfo_Value12), kUntouched);
    EXPECT_THAT((Read<std::array<int32_t, 2>>(KroAudioEngineInfo_Pair14)), Each(-1));
}

TEST_F(AudioInfo, Record4CopiesAtMostTenBlocksWithoutTheirMiddles) {
    for (const int32_t iCount : {12, 1, -3}) {
        Answer<AudioEngineInfo4Record>([iCount](auto& source, int32_t) {
            Number<uint32_t>(&source, 0, sizeof(source));
            source.count = iCount;
        });
        const auto record = Read<AudioEngineInfo4Record>(KroAudioEngineInfo_Record4);
        EXPECT_EQ(record.count, std::min(iCount, 10));
        ExpectAt<uint32_t>(record, {{36, 36},
                                    {40, kUntouched},
                                    {72, kUntouched},
                                    {76, 76},
                                    {1104, 1104},
                                    {1176, 1176},
                                    {104, iCount > 0 ? 104 : kUntouched},
                                    {144, kUntouched},
                                    {1100, iCount > 9 ? 1100 : kUntouched}});
    }
}

TEST_F(AudioInfo, Record5IsPackedAndItsTextCut) {
    Answer<AudioEngineInfo5Source>([](auto& source, int32_t) {
        Number<uint32_t>(&source, 0, sizeof(source.values));
        source.text.assign(600, 't');
    });
    const auto record = Read<AudioEngineInfo5Record>(KroAudioEngineInfo_Record5);
    ExpectAt<uint32_t>(record, {{4, 4},
                                {28, 28},
                                {32, 36},
                                {36, 44},
                                {56, 64},
                                {60, 116},
                                {64, 132},
                                {68, 136},
                                {72, 144},
                                {88, 160},
                                {92, kUntouched}});
    EXPECT_THAT(record.text, Each('t'));
}

TEST_F(AudioInfo, Record9StartsUnmeasuredAndIsRearranged) {
    AudioEngineInfo9Record record;
    Mark(record.head);
    Mark(record.middle);
    record.headTexts[2] = "mine";
    EXPECT_OK(Fill(KroAudioEngineInfo_Record9, record));
    ExpectAt<uint32_t>(record, {{504, 3600000}, {512, 0}, {528, 3600000}, {592, ~0u}, {1056, 128}, {1272, 128}});
    EXPECT_EQ(At<float>(record, 532), -127.0f);
    EXPECT_EQ(record.tailTexts[5], std::string(256, '\0'));
    EXPECT_EQ(record.tailTexts[6], std::string(64, '\0'));

    Answer<AudioEngineInfoRecord>([](auto& source, int32_t) {
        Number<uint32_t>(&source, 0, 800);
        Number<uint32_t>(&source, 928, 1336);
        std::ranges::copy(std::array{"a", "b", "c", "d"}, source.headTexts);
    });
    EXPECT_OK(Fill(KroAudioEngineInfo_Record9, record));
    ExpectAt<uint32_t>(record, {{24, 56},
                                {48, 28},
                                {92, kUntouched},
                                {380, 420},
                                {452, 496},
                                {456, 488},
                                {576, 752},
                                {724, 748},
                                {740, 772},
                                {888, 928},
                                {932, kUntouched},
                                {1272, 1328},
                                {1276, kUntouched}});
    EXPECT_THAT(record.headTexts, ElementsAre("a", "b", "mine", "c"));
}

TEST_F(AudioInfo, DetailRecordsCopyTheirSeriesOnlyForASoundCount) {
    AudioEngineInfo15Record record;
    record.widenedValue = 0xFFFF;
    EXPECT_OK(Fill(KroAudioEngineInfo_Detail15, record));
    ExpectAt<uint8_t>(record, {{20, 0xFF}, {128, 0x81}, {131, 0xFF}, {135, 0}, {305, 0x81}, {320, 0xFF}});
    EXPECT_EQ(record.widenedValue, 0);

    // The kinds 8, 10 and 11 answer 32, 33 and 0 samples.
    Answer<AudioEngineDetailRecord>([](auto& source, int32_t iKind) {
        Number<uint8_t>(&source, 0, sizeof(source.values));
        source.iArrayCount = iKind == 8 ? 32 : iKind == 10 ? 33 : 0;
    });
    for (const auto eType : {KroAudioEngineInfo_Detail19, KroAudioEngineInfo_Detail20}) {
        record.lastSeries = {7};
        EXPECT_OK(Fill(eType, record));
        EXPECT_THAT(record.lastSeries, ElementsAre(7));
        ExpectAt<uint8_t>(record, {{20, 376},
                                   {128, 218},
                                   {134, 212},
                                   {142, 226},
                                   {270, 326},
                                   {271, 330},
                                   {313, 375},
                                   {320, 390},
                                   {326, 333},
                                   {327, 0},
                                   {335, 403}});
    }
    EXPECT_OK(Fill(KroAudioEngineInfo_Detail15, record));
    ASSERT_EQ(record.lastSeries.size(), 32u);
    EXPECT_THAT((std::vector{record.firstSeries[3].at(0), record.secondSeries[2].at(0), record.lastSeries[31]}),
                ElementsAre(116, 227, 365 % 256));
}

TEST_F(AudioInfo, Record16StartsUnmeasuredAndIsRearranged) {
    AudioEngineInfo16Record record;
    EXPECT_OK(Fill(KroAudioEngineInfo_Record16, record));
    ExpectAt<uint8_t>(record, {{48, 0xFF}, {49, 0}, {72, 0xFF}, {73, 0xFF}});

    Answer<AudioEngineInfo16Source>([](auto& source, int32_t) {
        Number<uint8_t>(&source, 0, sizeof(source));
        source.iArrayCount = 2;
    });
    EXPECT_OK(Fill(KroAudioEngineInfo_Record16, record));
    EXPECT_THAT(record.series, ElementsAre(ElementsAre(0, 1), ElementsAre(32, 33)));
    ExpectAt<uint8_t>(record, {{50, 70}, {51, 84}, {52, 74}, {56, 80}, {60, 72}, {62, 86}, {71, 99}, {72, 88}});
}

TEST_F(AudioInfo, TextsThatAreEmptyOrTooLongKeepTheHosts) {
    Answer<AudioEngineInfoTexts>([](auto& source, int32_t) {
        source.groups[0].shortTexts[0].length = 65;
        source.groups[1].shortTexts[1] = {"hi", 2};
    });
    const auto texts = Read<AudioEngineInfoTexts>(KroAudioEngineInfo_Texts);
    ExpectAt<uint32_t>(texts, {{0, kUntouched}, {256, kUntouched}, {264, kUntouched}, {328, kUntouched}, {808, 2}});
    ExpectAt<uint8_t>(texts, {{744, 'h'}, {745, 'i'}, {746, kUntouched}});
}

TEST_F(AudioInfo, ConcealmentHasBurstsOnlyOnRequest) {
    const auto edit = [](auto& source, int32_t bSinceLastQuery) {
        source = {0, 1, 2, 4, 5, 13, 14, 15, 16, 17, 64, 65, 99, {8, static_cast<uint32_t>(bSinceLastQuery)}, {9}};
    };
    Answer<audio_jitter_buffer::AudioConcealmentInfo>(edit, "GetConcealmentInfo");
    ConcealmentStatsRecord record{{1, 1, 1}, {2, 2}};
    EXPECT_OK(Fill(KroAudioEngineInfo_Concealment, record));
    EXPECT_THAT(record.concealBuckets, ElementsAre(8, 1));
    EXPECT_THAT(record.burstLossCounts, ElementsAre(2, 2));
    EXPECT_THAT(record.values, ElementsAre(0, 2, 1, 4, 5, 16, 14, 13, 15, 17, 99, 64, 65));
    EXPECT_OK(Fill(KroAudioEngineInfo_ConcealmentWithBursts, record));
    EXPECT_THAT(record.concealBuckets, ElementsAre(8, 0));
    EXPECT_THAT(record.burstLossCounts, ElementsAre(9));
}

}  // namespace
}  // namespace kro::test
