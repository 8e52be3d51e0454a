/*
 * Options of the whole library are set and read through KroSetMediaEngineOption and
 * KroGetMediaEngineOption, without a media engine in most tests. The tests check the size and
 * pointer rules, then that each value reaches the right backend in the right form, seen through
 * the backends' control functions and the calls in m_probe. Results of a backend are either handed
 * on or replaced by a general failure, depending on the option. The last test shows that audio
 * options take effect when an engine is created, not when it starts.
 */
#include <numeric>

#include <gmock/gmock.h>

#include "backends/config/ConfigControl.h"
#include "backends/rtp/NaspControl.h"
#include "backends/util/YqControl.h"
#include "backends/video/DaxControl.h"
#include "support/Engine.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using ::testing::ElementsAre;

// The size sent is that of T, so the type of the argument is part of each test: 4u sends four
// bytes, uint8_t{2} and true send one.
template <typename T>
KroResult SetLibrary(KroOption eOption, T value) {
    return KroSetMediaEngineOption(eOption, &value, sizeof(value));
}

// The value passed in is the buffer's starting content, so a caller can see which parts the getter
// leaves alone.
template <typename T>
T GetLibrary(KroOption eOption, T value = {}) {
    uint32_t uSize = sizeof(value);
    EXPECT_OK(KroGetMediaEngineOption(eOption, &value, &uSize)) << eOption;
    return value;
}

class LibraryOptions : public ::testing::Test {
protected:
    // The backends' settings are not members of the fixture and would reach the next test. This
    // body runs before m_probe and m_library are destroyed.
    ~LibraryOptions() override {
        naspControl::Reset();
        daxControl::Reset();
        configControl::Reset();
        yqControl::ResetMachine();
    }

    Library m_library;
    CYqProbe m_probe;
};

TEST_F(LibraryOptions, BadIdsSizesAndPointersReachNoEngine) {
    uint8_t buffer[512] = {};
    const auto option = [](uint32_t uId) { return static_cast<KroOption>(uId); };
    // Refused although the buffer is valid and four bytes long.
    for (const uint32_t uId : {8u, 14u, 499u, 505u, 508u, 514u, 517u, 528u, UINT32_MAX}) {
        EXPECT_EQ(KroSetMediaEngineOption(option(uId), buffer, 4), KRO_E_INVALIDARG) << uId;
    }
    // Each of these ids is tried with a size that is too small and with one that is far too large.
    for (const uint32_t uId : {1u, 3u, 500u, 506u, 507u, 513u, 518u, 524u, 525u, 527u}) {
        EXPECT_EQ(KroSetMediaEngineOption(option(uId), buffer, 3), KRO_E_INVALIDARG) << uId;
        EXPECT_EQ(KroSetMediaEngineOption(option(uId), buffer, UINT32_MAX), KRO_E_INVALIDARG) << uId;
    }
    for (const uint32_t uId : {1u, 4u, 5u, 6u, 11u, 12u, 13u, 502u, 523u}) {
        EXPECT_EQ(KroSetMediaEngineOption(option(uId), nullptr, 4), KRO_E_INVALIDARG) << uId;
    }
    using Get = std::pair<uint32_t, uint32_t>;
    // The pair is copied because the getter takes a pointer to the size. Id 503 fails with a full
    // four bytes since it cannot be read at all.
    for (Get get : {Get{12, 1}, {13, 1}, {503, 4}, {11, 2}, {502, 0}, {505, 39}, {523, 0}}) {
        EXPECT_EQ(KroGetMediaEngineOption(option(get.first), buffer, &get.second), KRO_E_INVALIDARG) << get.first;
    }
    EXPECT_EQ(KroGetMediaEngineOption(KroOption_RtpOption0, buffer, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(SetLibrary(KroOption_VideoFramework, 4u), KRO_E_INVALIDARG);
    EXPECT_EQ(SetLibrary(KroOption_Reserved2, 0), KRO_E_NOTIMPL);
    EXPECT_EQ(SetLibrary(KroOption_Reserved7, 0), KRO_E_FAIL);
    EXPECT_EQ(SetLibrary(KroOption_Reserved9, 0), KRO_E_FAIL);
    // The one accepted call here: a null pointer with a length of 9 succeeds. It makes no recorded
    // call either, as the next check shows.
    EXPECT_OK(KroSetMediaEngineOption(KroOption_BundleIdentifier, nullptr, 9));
    EXPECT_THAT(m_probe.Calls(), ElementsAre());
}

TEST_F(LibraryOptions, RtpOptionsArriveUnderTheRtpLibrarysNumbers) {
    // Links an option id to its number in the RTP library, its size in bytes and whether it can be
    // read back. The numbers do not follow the ids: 512 goes to 9 and 513 to 8.
    const struct {
        uint32_t uId, uRtpId, uSize;
        bool bReadable;
    } kRows[] = {{500, 0, 4, true},   {501, 1, 4, true},   {502, 2, 9, true},   {503, 3, 4, false},
                 {504, 4, 4, true},   {511, 7, 4, false},  {512, 9, 4, false},  {513, 8, 8, false},
                 {519, 11, 1, false}, {520, 12, 1, false}, {521, 13, 8, false}, {522, 14, 16, false},
                 {526, 15, 2, false}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.uId);
        const auto eOption = static_cast<KroOption>(row.uId);
        std::vector<uint8_t> value(row.uSize);
        // Counts up from the low byte of the id, so 500 gives 244, 245, 246, 247. No row is all
        // zeros, so a getter that writes nothing cannot pass for one that works.
        std::iota(value.begin(), value.end(), static_cast<uint8_t>(row.uId));
        EXPECT_OK(KroSetMediaEngineOption(eOption, value.data(), row.uSize));
        EXPECT_EQ(naspControl::StoredOption(row.uRtpId), value);

        std::vector<uint8_t> read(row.uSize);
        uint32_t uSize = row.uSize;
        EXPECT_EQ(KroGetMediaEngineOption(eOption, read.data(), &uSize), row.bReadable ? KRO_S_OK : KRO_E_INVALIDARG);
        EXPECT_EQ(read == value, row.bReadable);
    }
    char text[32];
    uint32_t uSize = sizeof(text);
    EXPECT_OK(KroGetMediaEngineOption(KroOption_RtpOption2, text, &uSize));
    // The size comes back as that of the stored value, not of the 32-byte buffer.
    EXPECT_EQ(uSize, 9u);

    m_probe.Force("NASPSetOption", KRO_E_NOTREADY);
    // The RTP library's own error is replaced by KRO_E_FAIL.
    EXPECT_EQ(SetLibrary(KroOption_RtpOption0, 1), KRO_E_FAIL);
    EXPECT_OK(SetLibrary(KroOption_EnableDefaultServer4PrimaryIp, uint8_t{2}));
    // Any detail in the byte is lost on the way: 2 arrives as 1.
    EXPECT_THAT(m_probe.Calls({"EnableDefaultServer4PrimaryIp"}), ElementsAre("EnableDefaultServer4PrimaryIp(1)"));
}

TEST_F(LibraryOptions, PathsNeedNoTerminator) {
    // Each path below is a longer piece of the same unterminated array. Code that ignored the
    // length would store more than "a" for the first one.
    char path[] = {'a', 'b', 'c', 'd'};
    EXPECT_OK(KroSetMediaEngineOption(KroOption_DataDumpPath, path, 1));
    EXPECT_OK(KroSetMediaEngineOption(KroOption_ClientLogPath, path, 2));
    EXPECT_OK(KroSetMediaEngineOption(KroOption_FenraLibPath, path, 3));
    EXPECT_OK(KroSetMediaEngineOption(KroOption_ZRKDirPath, path, 4));
    const auto stored = daxControl::ReadLibrarySettings();
    EXPECT_THAT((std::vector{stored.dumpPath, stored.clientLogPath, stored.fenraLibPath}),
                ElementsAre("a", "ab", "abc"));

    char read[8];
    uint32_t uSize = sizeof(read);
    EXPECT_OK(KroGetMediaEngineOption(KroOption_ZRKDirPath, read, &uSize));
    // The text read back is terminated, unlike the one that was set, and the size stays that of
    // the buffer.
    EXPECT_STREQ(read, "abcd");
    EXPECT_EQ(uSize, sizeof(read));
    // Too small for the four characters.
    uSize = 3;
    EXPECT_EQ(KroGetMediaEngineOption(KroOption_ZRKDirPath, read, &uSize), KRO_E_FAIL);
}

TEST_F(LibraryOptions, CaptureSettingsReadBack) {
    EXPECT_OK(SetLibrary(KroOption_VideoFramework, 3u));
    EXPECT_OK(SetLibrary(KroOption_UseSystemBufferPool, true));
    EXPECT_TRUE(GetLibrary<bool>(KroOption_UseSystemBufferPool));

    VideoCapFrameworkRecord record{};
    // Marks two fields. The getter overwrites the width with 0 but leaves reserved[1] as the
    // caller had it.
    record.uWidth = record.reserved[1] = 9;
    record = GetLibrary(KroOption_VideoCapFramework, record);
    EXPECT_EQ(record.uFramework, 3u);
    EXPECT_EQ(record.uWidth, 0u);
    EXPECT_EQ(record.reserved[1], 9);

    m_probe.Force("TolanDaxSetVideoFramework", KRO_E_NOTREADY);
    // Here the video engine's error is handed on unchanged.
    EXPECT_EQ(SetLibrary(KroOption_VideoFramework, 1u), KRO_E_NOTREADY);
}

TEST_F(LibraryOptions, AbilitiesAreTheVideoEngines) {
    const auto abilities = [] {
        return std::vector{GetLibrary<bool>(KroOption_SupportGestureFilter),
                           GetLibrary<bool>(KroOption_SupportRetouchFilter), GetLibrary<bool>(KroOption_SupportMP4VBG),
                           KroDeviceSupportCVORecv(), KroDeviceSupportCVOSend()};
    };
    // Forced abilities stay on, so one more entry turns true in each round: first only the gesture
    // filter, at the end all five. The names must therefore keep the order used in abilities; a
    // mix-up shows as a true in the wrong place.
    std::vector<bool> expected(5);
    auto next = expected.begin();
    for (const char* pAbility : {"TolanDaxSupportGestureFilter", "TolanIsSupportRetouchFilter", "TolanDaxSupportMP4VBG",
                                 "TolanDaxDeviceSupportCVORecv", "TolanDaxDeviceSupportCVOSend"}) {
        m_probe.Force(pAbility, 1);
        *next++ = true;
        EXPECT_EQ(abilities(), expected) << pAbility;
    }
    yqControl::SetOSVersion(static_cast<WIN_OS>(12));
    // The ability is still forced to 1, but with the system version set to 12 the option reads
    // false all the same.
    EXPECT_FALSE(GetLibrary<bool>(KroOption_SupportRetouchFilter));
}

TEST_F(LibraryOptions, TimerResolutionIsStoredOnlyInRangeAndWhileInitialised) {
    KroUninit();
    // Reports success but stores nothing while the library is not initialised; the value read
    // below is 1, not 5.
    EXPECT_OK(SetLibrary(KroOption_AudioTimerResolution, 5u));
    KroInit(0);
    EXPECT_EQ(SetLibrary(KroOption_AudioTimerResolution, 0u), KRO_E_INVALIDARG);
    // Refused like 0, and neither changes the stored 1. The largest value tried that is accepted
    // is 7.
    EXPECT_EQ(SetLibrary(KroOption_AudioTimerResolution, 8u), KRO_E_INVALIDARG);
    EXPECT_EQ(GetLibrary<uint32_t>(KroOption_AudioTimerResolution), 1u);
    EXPECT_OK(SetLibrary(KroOption_AudioTimerResolution, 7u));
    EXPECT_EQ(GetLibrary<uint32_t>(KroOption_AudioTimerResolution), 7u);
}

TEST_F(LibraryOptions, ScreenDumpNeedsBothBits) {
    EXPECT_OK(SetLibrary(KroOption_DataDumpFlag, 0x00000001u));
    EXPECT_OK(SetLibrary(KroOption_DataDumpFlag, 0x10000000u));
    m_probe.Force("TolanDaxSetDataDumpFlag", KRO_E_NOTREADY);
    EXPECT_EQ(SetLibrary(KroOption_DataDumpFlag, 0x10000003u), KRO_E_FAIL);
    // 0x1 and 0x10000000 alone each pass 0. The last value contains both and passes 1, even though
    // the video engine's failure made that call return KRO_E_FAIL.
    EXPECT_THAT(m_probe.Calls({"EnableScreenShareDump"}),
                ElementsAre("EnableScreenShareDump(0)", "EnableScreenShareDump(0)", "EnableScreenShareDump(1)"));
}

TEST_F(LibraryOptions, PickerIsConfiguredOnRequestAndAnswersItsActivation) {
    TraceRecorder trace;
    ContentSharingPickerRequest request{};
    // The fields get different values so that each can be recognised in the recorded arguments 2,
    // 6, 8, 9.
    request.uPickerByte = 2;
    request.uRange = 6;
    request.firstBlock[0] = 8;
    request.secondBlock[0] = 9;
    request.activation = {1, {}, 4};
    // When the library cannot be loaded, here for one attempt, activation answers KRO_E_NOTREADY.
    m_probe.Force("YqLoadLibrary", KRO_E_FAIL, 1);
    EXPECT_EQ(SetLibrary(KroOption_ContentSharingPickerActivate, request.activation), KRO_E_NOTREADY);

    m_probe.Force("ConfigureContentSharingPicker", 5);
    m_probe.Force("ActivateContentSharingPicker", 77);
    // 0 skips the configuration, -1 configures with 0 and 1 configures with 1. All three activate
    // the picker and return its 77; the configuration's result 5 appears only in the trace.
    for (const int32_t iConfigure : {0, -1, 1}) {
        request.iConfigure = iConfigure;
        EXPECT_EQ(SetLibrary(KroOption_ContentSharingPickerConfig, request), 77u);
    }
    EXPECT_THAT(
        m_probe.Calls({"ConfigureContentSharingPicker"}),
        ElementsAre("ConfigureContentSharingPicker(0, 2, 6, 8, 9)", "ConfigureContentSharingPicker(1, 2, 6, 8, 9)"));
    EXPECT_TRUE(trace.Has("ContentSharingPicker config = 0, range = 6, res = 5"));
    EXPECT_TRUE(trace.Has("ContentSharingPicker config = 1, range = 6, res = 5"));
    EXPECT_EQ(trace.Count("ContentSharingPicker activated = 1, mode = 4, res = 77"), 3u);
}

TEST_F(LibraryOptions, AudioFlagsReachOnlyEnginesCreatedAfterwards) {
    // Clears the record first, so the calls returned belong to this engine alone.
    const auto startCalls = [&](const RefPtr<IKroMediaEngineInternal>& pEngine) {
        m_probe.Clear();
        EXPECT_OK(pEngine->SetFixedAudioProcessingArch(false));
        return m_probe.Calls({"SetIOSVPIOEnable", "SetECType", "AudioChannelManagerInterface::SetECType"});
    };
    const auto pPlain = NewEngine(1);
    EXPECT_OK(SetLibrary(KroOption_QHAECMode, uint32_t{2}));
    const auto pWithCanceller = NewEngine(2);
    EXPECT_OK(SetLibrary(KroOption_IOSCaptureVPIO, true));
    const auto pWithVoiceProcessing = NewEngine(3);
    EXPECT_TRUE(GetLibrary<bool>(KroOption_IOSCaptureVPIO));
    // None of the three engines has started yet. What they do below depends on the options as they
    // were when each was created.
    SetLibrary(KroOption_QHAECMode, false);
    SetLibrary(KroOption_IOSCaptureVPIO, false);

    EXPECT_THAT(startCalls(pPlain), ElementsAre("SetIOSVPIOEnable(0)"));
    // Two names for the call pass the filter, so only its end is compared.
    EXPECT_THAT(startCalls(pWithCanceller), ElementsAre("SetIOSVPIOEnable(0)", ::testing::EndsWith("SetECType(4, 1)")));
    // This engine was created with both options set, yet no SetECType call is made: voice
    // processing takes the place of the echo setting.
    EXPECT_THAT(startCalls(pWithVoiceProcessing), ElementsAre("SetIOSVPIOEnable(1)"));
}

}  // namespace
}  // namespace kro::test
