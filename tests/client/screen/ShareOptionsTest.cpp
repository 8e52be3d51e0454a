/*
 * Sets options on a local share track and checks where each one ends up: in a parameter of the
 * sending channel, in a call on the capturer, in the sharing module, or in the answer to a later
 * read. Parameters are read back from the channel's store, while calls and log lines are collected
 * by the fixture's probe and trace. Those two go on collecting, so a test clears them before the
 * step it wants to look at alone. Several tests build on the options set earlier in them, which
 * makes the order of their steps matter.
 */
#include <cmath>

#include "ShareTrackFixture.h"

namespace kro::test {
namespace {

using namespace share_module;
using namespace tolan;
using testing::Contains;

using ShareOptionsTest = ShareTrackTest;

// Each row is taken through the same steps: two malformed writes, a good one, a read, and a write
// while the channel fails. bInBlock tells whether the channel stores the value as a block of
// memory or as a plain number, and bReportsFailure whether the caller learns of the channel's
// error.
TEST_F(ShareOptionsTest, EncoderOptionsReachTheirParameter) {
    struct Row {
        KroTrackOption eOption;
        uint32_t uSize;
        uint32_t uValue;
        ChannelParam eParam;
        bool bInBlock;
        bool bReportsFailure;
        bool bReadsBack = false;
    };
    Row rows[] = {
        {KroTrackOption_EnableAV1, 1, 1, DAX_VIDEO_ENABLE_AV1, false, true},
        {KroTrackOption_DisableAV1Encode, 1, 1, DAX_VIDEO_DISABLE_AV1_ENCODE, false, true, true},
        {KroTrackOption_DisableAV1EncodeInNormalShare, 1, 1, DAX_VIDEO_DISABLE_AV1_ENCODE_IN_NORMAL_SHARE, false, true,
         true},
        {KroTrackOption_EnableAV1RGBEncoding, 1, 1, DAX_VIDEO_ENABLE_AV1_RGB_ENCODING, false, true, true},
        {KroTrackOption_LandscapeForce, 1, 1, DAX_LANDSCAPE_FORCE, true, false, true},
        {KroTrackOption_MaxPayloadSize, 4, 900, DAX_MAX_PAYLOAD_SIZE, false, true},
        {KroTrackOption_MaxScreenCaptureDownSampleMinHeight, 4, 360, DAX_CAPTURE_DOWNSAMPLE_MIN_HEIGHT, true, false,
         true},
        {KroTrackOption_MaxScreenCaptureDownSampleMaxHeight, 4, 720, DAX_CAPTURE_DOWNSAMPLE_MAX_HEIGHT, true, false,
         true},
        {KroTrackOption_ConfigSceenCodeCMode, 4, 2, DAX_SCREEN_CODEC_MODE, false, false},
        {KroTrackOption_SetNewShareDpcStatus, 4, 8, DAX_NEW_SHARE_DPC_STATUS, true, true},
        {KroTrackOption_EnableAutoContentTypeDetect, 1, 1, DAX_VIDEO_CONTENT_DETECT, false, true},
        {KroTrackOption_UsingAIContentDetect, 1, 1, DAX_VIDEO_CONTENT_DETECT_BY_AI, false, true},
        {KroTrackOption_UsingAIOCR, 1, 1, DAX_VIDEO_OCR_BY_AI, false, true},
        {KroTrackOption_SetShareContentType, 4, 2, DAX_CONTENT_TYPE, false, false},
        {KroTrackOption_TemporalLayerNum, 4, 3, DAX_TEMPORAL_LAYER_NUM, true, false},
        {KroTrackOption_AV1_ENCODER_SPEED, 4, 6, DAX_AV1_ENCODER_SPEED, true, false},
        {KroTrackOption_EnableHighFidelityHfpsShare, 1, 1, DAX_HIGH_FIDELITY_HFPS, false, true},
        {KroTrackOption_VideoEncoderCabacSupport, 1, 1, DAX_ENTROPY_MODE, false, true},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.eOption);
        // No row has a size of 2, so this is wrong for the one-byte options as well as for the
        // four-byte ones.
        EXPECT_EQ(pTrack->SetOption(row.eOption, &row.uValue, 2), KRO_E_INVALIDARG);
        EXPECT_EQ(pTrack->SetOption(row.eOption, nullptr, row.uSize), KRO_E_INVALIDARG);
        EXPECT_OK(pTrack->SetOption(row.eOption, &row.uValue, row.uSize));
        const daxControl::StoredValue stored = Param(row.eParam);
        EXPECT_EQ(row.bInBlock ? stored.As<uint32_t>() : stored.uValue, row.uValue);

        uint32_t uRead = 0;
        EXPECT_EQ(pTrack->GetOption(row.eOption, &uRead, row.uSize), row.bReadsBack ? KRO_S_OK : KRO_E_INVALIDARG);
        // An option that cannot be read must also leave the caller's variable alone, hence the 0.
        EXPECT_EQ(uRead, row.bReadsBack ? row.uValue : 0);

        // The good value is written again, now with the channel failing. Options that do not
        // report failure still answer KRO_S_OK.
        probe.Force("SourceChannel::SetParams", KRO_E_OUTOFMEMORY);
        EXPECT_EQ(pTrack->SetOption(row.eOption, &row.uValue, row.uSize),
                  row.bReportsFailure ? KRO_E_OUTOFMEMORY : KRO_S_OK);
        probe.StopForcing("SourceChannel::SetParams");
    }

    // None of these is sent: 0 layers, the speed in force, no height, and a coding mode under automatic detection.
    Settle();
    probe.Clear();
    EXPECT_OK(Set(pTrack, KroTrackOption_TemporalLayerNum, 0));
    // 6 is the speed that the table has left in force, so there is nothing new to send.
    EXPECT_OK(Set(pTrack, KroTrackOption_AV1_ENCODER_SPEED, 6));
    EXPECT_OK(Set(pTrack, KroTrackOption_MaxScreenCaptureDownSampleMinHeight, 0));
    // The table sent mode 2 before its later row turned automatic detection on. With detection on,
    // mode 5 is accepted but not sent.
    EXPECT_OK(Set(pTrack, KroTrackOption_ConfigSceenCodeCMode, 5));
    EXPECT_OK(pTrack->ApplySourceCodecParams());
    // The list is compared whole and in order, so a call caused by one of the four settings above
    // would show as an extra line.
    EXPECT_EQ(probe.Calls({"SourceChannel::SetParams"}),
              (Lines{"SourceChannel::SetParams(65541, 0, 4)", "SourceChannel::SetParams(33, 2, 0)",
                     "SourceChannel::SetParams(38, 0, 4)"}));
}

// bKept marks the calls that must be made again on the capturer that replaces the first one. The
// order of the rows matters: window 12 and process 22 are added and then removed, so neither may
// reappear, while 11 and 21 stay.
TEST_F(ShareOptionsTest, CaptureOptionsReachTheCapturerAndSomeOutliveItsEngine) {
    struct Row {
        KroTrackOption eOption;
        uint32_t uSize;
        uint64_t uValue;
        std::string call;
        bool bKept = false;
    };
    const std::string capturer = "IShareCaptureEngine::";
    Row rows[] = {
        {KroTrackOption_AddSharedWindow, 8, 11, capturer + "AddSharedWindow(11)", true},
        {KroTrackOption_AddSharedWindow, 8, 12, capturer + "AddSharedWindow(12)"},
        {KroTrackOption_RemoveSharedWindow, 8, 12, capturer + "RemoveSharedWindow(12)"},
        {KroTrackOption_AddSharedProcess, 4, 21, capturer + "AddSharedProcess(21)", true},
        {KroTrackOption_AddSharedProcess, 4, 22, capturer + "AddSharedProcess(22)"},
        {KroTrackOption_RemoveSharedProcess, 4, 22, capturer + "RemoveSharedProcess(22)"},
        {KroTrackOption_AddUnSharedProcess, 4, 23, capturer + "AddUnSharedProcess(23)"},
        {KroTrackOption_RemoveUnSharedProcess, 4, 23, capturer + "RemoveUnSharedProcess(23)"},
        {KroTrackOption_ConfigCaptureMode, 4, 4, capturer + "SetCaptureMode(4)", true},
        {KroTrackOption_ConfigAppShareBackgroundColor, 4, 99, capturer + "SetAppShareBackgroundColor(99)"},
        {KroTrackOption_ConfigSceenCaptureThreadCount, 4, 3, capturer + "SetCaptureThreadCount(3)"},
        {KroTrackOption_EnableSceenShareCheckDup, 1, 1, capturer + "SetOption(1, 1, 1)", true},
        {KroTrackOption_EnableSceenShareWindowBaseContent, 1, 1, capturer + "SetOption(2, 1, 1)", true},
        {KroTrackOption_EnableSceenShareExcludeMenuBar, 1, 1, capturer + "SetOption(4, 1, 1)", true},
        {KroTrackOption_DisableSystemAnimation, 1, 1, capturer + "SetOption(5, 1, 1)", true},
        {KroTrackOption_EnableCatchMagAPIException, 1, 0, capturer + "SetOption(6, 0, 1)", true},
        {KroTrackOption_SetMagCapturerMaxExcludeWindowCount, 4, 7, capturer + "SetOption(7, 7, 4)", true},
        {KroTrackOption_EnableChangeAeroMode, 1, 1, "EnableChangeAeroMode(1)"},
        {KroTrackOption_ListenOnMacContentSharingPicker, 1, 0, "SetContentSharingPickerSink(0)"},
    };
    for (Row& row : rows) {
        // Cleared for each row, so the expected call must come from this option and not from an
        // earlier one.
        probe.Clear();
        EXPECT_OK(pTrack->SetOption(row.eOption, &row.uValue, row.uSize));
        EXPECT_THAT(probe.Calls(), Contains(row.call));
    }
    EXPECT_EQ(Set(pTrack, KroTrackOption_ConfigSceenCaptureThreadCount, 0), KRO_E_INVALIDARG);
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_ConfigCaptureMode), 4U);
    EXPECT_TRUE(Get<bool>(pTrack, KroTrackOption_CaptureStartAsync));

    // Window 11 is added a second time, yet the new capturer must be told of it only once.
    ASSERT_OK(Set(pTrack, KroTrackOption_AddSharedWindow, uint64_t{11}));
    // Puts a host-fed capturer in place of the screen capturer, so the switch below has to build a
    // new one. The probe is cleared in between, which leaves only the calls made from then on.
    Inputter();
    probe.Clear();
    ASSERT_OK(SetShare(SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER, true));
    ASSERT_OK(pTrack->Start());
    for (const Row& row : rows) {
        // Counted exactly: a kept setting appears once, and any other, such as the background
        // colour, not at all.
        EXPECT_EQ(std::ranges::count(probe.Calls(), row.call), row.bKept ? 1 : 0) << row.call;
    }
    EXPECT_OK(pTrack->ScreenShareMethod39(1));
    EXPECT_OK(pTrack->ScreenShareMethod40(2, 3));
    EXPECT_EQ(LastCapturerCall("CaptureEngineMethod63") + LastCapturerCall("CaptureEngineMethod64"), "(1)(2, 3)");
}

TEST_F(ShareOptionsTest, LinesNameTheOptionAsLogReadersKnowIt) {
    uint32_t uValue = 0;
    // A bool is one byte and a process id four, so the size is what is wrong here. The logged size
    // is the expected 4, not the 1 that was passed.
    EXPECT_EQ(Set(pTrack, KroTrackOption_AddSharedProcess, true), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(pTrack, KroTrackOption_CapturePause, uValue), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->GetOption(KroTrackOption_CaptureStatus, nullptr, 4), KRO_E_INVALIDARG);
    // A null pointer gets its own error here, while the null read of the capture status above
    // counts as an invalid argument.
    EXPECT_EQ(pTrack->GetOption(KroTrackOption_VideoMultiStreamSubscribe, nullptr, 408), KRO_E_INVALIDPOINTER);
    EXPECT_OK(Set(pTrack, KroTrackOption_AddUnSharedProcess, 42));
    // The lines are matched as fragments that stop before the parts that vary, such as addresses.
    // Some spell the option with its prefix and some without, so the texts cannot be built from
    // one pattern.
    for (
        const char* pLine :
        {"New::SetOption(AddSharedProcess), Invalid argument, uSize = 4 [this=",
         "New::SetOption, KroTrackOption_CapturePause, invalid parameters, pValue = ",
         "New::GetOption, KroTrackOption_CaptureStatus, invalid parameters, pValue = ",
         "New::GetOption(KroTrackOption_VideoMultiStreamSubscribe), Invalid pointer, pValue = NULL",
         "[CheckPoint][ScreenShare]CKroLocalScreenShareTrackNew::SetOption(KroTrackOption_AddUnSharedProcess), pid=42 ["}) {
        EXPECT_TRUE(trace.Has(pLine)) << pLine;
    }
    // Starts from an empty log, to show that both refusals of a source size below, a null pointer
    // and a zero width, write no line.
    trace.Clear();
    EXPECT_EQ(pTrack->SetOption(KroTrackOption_ConfigSourceInfo, nullptr, 16), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(pTrack, KroTrackOption_ConfigSourceInfo, KroShareSourceInfo{0, 100, 5}), KRO_E_INVALIDARG);
    EXPECT_EQ(trace.Lines(), Lines{});
}

TEST_F(ShareOptionsTest, TheEncodeConfigurationIsTheLargestCapture) {
    // The limits are cumulative: each step below changes one of them, and the result depends on
    // those set before it.
    const auto largest = [&] {
        const auto config = Get<KroVideoEncodeConfiguration>(pTrack, KroTrackOption_VideoEncodeConfiguraion);
        return std::tuple(config.iMaxWidth, config.iMaxHeight, config.iMaxFrameRate);
    };
    EXPECT_EQ(largest(), std::tuple(2880, 1800, 5.0F));
    EXPECT_OK(SetShare(SHARE_CONFIG_SET_MAX_SHARING_VIDEO_QUALITY, 3));
    EXPECT_EQ(largest(), std::tuple(8192, 4320, 5.0F));
    // A width of 0 sets no limit and NAN leaves the frame rate at 5. The height of 720 reduces
    // 8192 by 4320 in proportion: 8192 * 720 / 4320 is 1365.3, cut to 1365.
    EXPECT_OK(Set(pTrack, KroTrackOption_VideoEncodeConfiguraion, KroVideoEncodeConfiguration{0, 720, 1, NAN}));
    EXPECT_EQ(largest(), std::tuple(1365, 720, 5.0F));
    // The source now gives the shape and the limit of 720 still holds: 2560 * 720 / 1600 = 1152.
    // The huge frame rate is held at the largest 32-bit integer.
    EXPECT_OK(Set(pTrack, KroTrackOption_ConfigSourceInfo, KroShareSourceInfo{2560, 1600, 1e20F}));
    EXPECT_EQ(largest(), std::tuple(1152, 720, static_cast<float>(INT32_MAX)));
    // With the height at its largest, a width in the ratio 2560 to 1600 would be 1.6 times
    // INT32_MAX, so it is held at INT32_MAX instead of overflowing.
    EXPECT_OK(Set(pTrack, KroTrackOption_MaxScreenCaptureDownSampleMaxHeight, INT32_MAX));
    EXPECT_EQ(std::get<0>(largest()), INT32_MAX);
}

TEST_F(ShareOptionsTest, OnlyTheFirstStreamIsSubscribedWithoutSimulcast) {
    using Subscription = KroVideoMultiStreamSubscription;
    constexpr KroTrackOption kOption = KroTrackOption_VideoMultiStreamSubscribe;
    Subscription wanted{2, 0, {{.MaxFS = 100, .maxPicSize = 7}, {.MaxFS = 200}}};
    // Passed by address and not through Set, because the track writes the result for a stream into
    // the caller's own structure.
    ASSERT_OK(pTrack->SetOption(kOption, &wanted, sizeof(wanted)));
    EXPECT_EQ(wanted.streams[0].uStreamResult, 1);
    const auto sent = Param(DAX_SUBSCRIBE_MULTI_STREAM).As<Subscription>();
    // The count of 2 is sent as it was asked for, but the second stream is blank: its MaxFS is 0
    // instead of 200.
    EXPECT_EQ(std::tuple(sent.uNumbStreams, sent.streams[0].maxPicSize, sent.streams[1].MaxFS), std::tuple(2U, 7U, 0U));

    ASSERT_OK(Set(pTrack, KroTrackOption_VideoEncodeMaxCapability, KroVideoCapabilityRecord{.MaxFS = 300}));
    auto read = Get<Subscription>(pTrack, kOption, wanted);
    // Reading gives one stream. Its MaxFS is the 300 of the capability record, not the 100
    // subscribed, while maxPicSize is still the subscribed 7.
    EXPECT_EQ(std::tuple(read.uNumbStreams, read.streams[0].MaxFS, read.streams[0].maxPicSize),
              std::tuple(1U, 300U, 7U));

    ASSERT_OK(Set(pTrack, KroTrackOption_EnableSimulcastAVC, true));
    ASSERT_OK(Set(pTrack, kOption, wanted));
    read = Get<Subscription>(pTrack, kOption);
    EXPECT_EQ(std::tuple(read.uNumbStreams, read.streams[1].MaxFS), std::tuple(2U, 200U));
    // Refused are a count of 0, a count of 5, and a valid count whose stream has an nNumVids of 9.
    for (const Subscription& refused : {Subscription{0}, Subscription{5}, Subscription{1, 0, {{.nNumVids = 9}}}}) {
        EXPECT_EQ(Set(pTrack, kOption, refused), KRO_E_INVALIDARG);
    }
}

TEST_F(ShareOptionsTest, HardwareEncodingIsTurnedDownInTheHostsOwnValue) {
    // The call succeeds even when hardware encoding is denied. The answer is in the caller's byte,
    // which the track sets to 0, so a host that looks only at the result would miss it.
    const auto granted = [&] {
        uint8_t uWanted = 1;
        EXPECT_OK(pTrack->SetOption(KroTrackOption_EnableHardwareVideoCapencoder, &uWanted, 1));
        return uWanted != 0;
    };
    EXPECT_EQ(pTrack->SetOption(KroTrackOption_EnableHardwareVideoCapencoder, nullptr, 1), KRO_E_INVALIDARG);
    EXPECT_FALSE(granted());
    ASSERT_OK(Set(pTrack, KroTrackOption_EnableAutoContentTypeDetect, true));
    yqControl::SetDeviceModel("20 ThinkPad X1 Carbon 7");
    // Granted only after both the content detection and the device model were set. Adding a single
    // window to the share takes it away again.
    EXPECT_TRUE(granted());
    ASSERT_OK(Set(pTrack, KroTrackOption_AddSharedWindow, kChatWindow));
    EXPECT_FALSE(granted());
}

TEST_F(ShareOptionsTest, TheFrameRateTableIsPassedOn) {
    const KroShareSpcFpsEntry entries[2] = {};
    EXPECT_OK(Set(pTrack, KroTrackOption_ConfigShareSpcFpsInfo, KroShareSpcFpsInfo{2, entries}));
    // A count of 3 without a table is passed on too. Both calls set the parameter, hence the 2
    // below.
    EXPECT_OK(Set(pTrack, KroTrackOption_ConfigShareSpcFpsInfo, KroShareSpcFpsInfo{3, nullptr}));
    EXPECT_EQ(Param(DAX_SHARE_SPC_FPS_INFO).uTimesSet, 2U);
    // Fails once, to show that the channel's own error code reaches the caller.
    probe.Force("SourceChannel::SetParams", KRO_E_NOTIMPL, 1);
    EXPECT_EQ(Set(pTrack, KroTrackOption_ConfigShareSpcFpsInfo, KroShareSpcFpsInfo{}), KRO_E_NOTIMPL);
}

TEST_F(ShareOptionsTest, SubOptionsGoToTheTrackTheModuleAndTheNextCapturer) {
    // This option takes a four-byte number, so a one-byte bool is refused. Refused values do not
    // appear in the calls listed below.
    EXPECT_EQ(SetShare(SHARE_CONFIG_SET_CAPTURE_MAX_FS, true), KRO_E_INVALIDARG);
    EXPECT_EQ(SetShare(SHARE_CONFIG_SET_MAX_SHARING_VIDEO_QUALITY, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(SetShare(SHARE_CONFIG_SET_MAX_SHARING_VIDEO_QUALITY, -1), KRO_E_INVALIDARG);
    EXPECT_OK(SetShare(SHARE_CONFIG_ENABLE_ADJUST_RESOLUTION_BY_UPLINK, true));
    EXPECT_EQ(Param(DAX_ADJUST_RESOLUTION_BY_UPLINK).uValue, 1U);
    EXPECT_OK(SetShare(SHARE_CONFIG_SET_CAPTURE_MAX_FS, 3600));
    EXPECT_EQ(Param(DAX_CAPTURE_MAX_FS).As<int32_t>(), 3600);
    // The transient mark is a bit added to the option's number: 1073741825 is 2 to the power of
    // 30, plus 1. The module gets the option, but it is not stored for a capturer created later.
    EXPECT_OK(SetShare(kKroShareConfigTransient | 1, uint8_t{1}));
    // Creates the capturer only now. It receives option 11, set before it existed, and option 4
    // reaches it directly because it is already running.
    StartDisplay();
    EXPECT_OK(SetShare(4, true));

    const std::string capturer = "IShareCaptureEngine::SetShareOption";
    // The order shows the path: the module hears of an option when it is set, the capturer when it
    // starts. The uplink option is absent, as it goes to the channel alone.
    EXPECT_EQ(probe.Calls({"ShareConfig", capturer}),
              (Lines{"ShareConfig(11, 3600, 4)", "ShareConfig(1073741825, 1, 1)", capturer + "(11, 3600, 4)",
                     "ShareConfig(4, 1, 1)", capturer + "(4, 1, 1)"}));
    EXPECT_OK(SetShare(SHARE_CONFIG_SET_MAX_SHARING_VIDEO_QUALITY, 1));
    // A quality level becomes a frame size for the running capturer: level 1 is 4096 by 2160.
    EXPECT_EQ(LastCapturerCall("SetCaptureMaxFrameSize"), "(4096, 2160)");
}

}  // namespace
}  // namespace kro::test
