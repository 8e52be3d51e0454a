// How a screen share follows its encoder, its content and the machine's load.
#include "ShareTrackFixture.h"
#include "platform/util/YqClock.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;

class ShareAdaptationTest : public ShareTrackTest {
protected:
    /// A live share at 30 fps whose encoder gets no picture, and so reports only what the test raises.
    ShareAdaptationTest() {
        EXPECT_OK(Set(pTrack, KroTrackOption_SendingData, false));
        EXPECT_OK(Set(pTrack, KroTrackOption_ConfigSourceInfo, KroShareSourceInfo{320, 240, 30.9F}));
        StartDisplay();
        events.Take();
    }

    static void Detect(int32_t eType, int64_t iAgoMs = 0) {
        daxControl::RaiseOnSourceChannels([=](EncoderSink& sink) {
            sink.OnNotifyVideoContentType(eType, static_cast<uint64_t>(YqNowMs() - iAgoMs), 4);
            sink.OnNotifyContentDetectionCommit();
        });
    }

    static void ReportEncodedSize(uint32_t uWidth, uint32_t uHeight) {
        const tolan::EncodedParameters report{{}, 1, {}, {uWidth}, {uHeight}, {30}};
        daxControl::RaiseOnSourceChannels([&](EncoderSink& sink) {
            sink.OnSourceParameterChanged(0, tolan::DAX_SOURCE_CHANNEL_ENCODED_PARAMETER,
                                          reinterpret_cast<uintptr_t>(&report));
        });
    }

    void ReportUplink() {
        KroUpLinkStat uplink{};
        EXPECT_OK(pTrack->SendEvent(KroTrackEvent_UpLinkStat, &uplink, sizeof(uplink)));
    }

    void ReportLoad(uint32_t uStatus) {
        EXPECT_OK(Set(pTrack, KroTrackOption_SetNewShareDpcStatus, uStatus));
        Settle();
    }

    std::string Fps() const { return LastCapturerCall("SetCaptureFps"); }
    std::string Size() const { return LastCapturerCall("SetCaptureMaxFrameSize"); }
    static uint32_t SourceType() { return Param(tolan::DAX_SOURCE_TYPE).As<uint32_t>(); }
    uint32_t StepsDown() const { return Get<uint32_t>(pTrack, KroTrackOption_GetNewShareDpcDownActionCnt); }
};

TEST_F(ShareAdaptationTest, TheCaptureFollowsWhatTheEncoderRequires) {
    EXPECT_EQ(Size() + Fps(), "(320, 240)(30)");
    ASSERT_OK(Set(pTrack, KroTrackOption_VideoEncodeConfiguraion, KroVideoEncodeConfiguration{0, 180, 1, 15}));
    EXPECT_EQ(Size() + Fps(), "(240, 180)(15)");
    daxControl::RaiseOnSourceChannels([](EncoderSink& sink) {
        const KroVideoCapability wanted{KroI420, 0, 120};
        sink.OnCaptureParameterChanged(&wanted);
    });
    EXPECT_EQ(Size(), "(160, 120)");
    ASSERT_OK(Set(pTrack, KroTrackOption_VideoEncodeMaxCapability, KroVideoCapabilityRecord{.MaxFPS = 12}));
    EXPECT_EQ(Fps(), "(12)");

    ASSERT_OK(pTrack->InitKroConfig(kCallId, KroSessionType_ScreenShare, KroStreamDirection_Send));
    const uint32_t uSent = Param(tolan::DAX_SOURCE_INFO).uTimesSet;
    for (const uint32_t uFps : {8U, 8U, 0U}) {
        kroStore::KroConfigHelper(kCallId).SetKroConfig(0, "ScreenMaxCaptureFps", kroStore::KroConfigData(uFps));
    }
    Settle();
    EXPECT_EQ(Fps(), "(8)");
    EXPECT_EQ(Param(tolan::DAX_SOURCE_INFO).uTimesSet, uSent + 1);

    ASSERT_OK(Set(pTrack, KroTrackOption_ConfigEnableCaptureDownsample, false));
    ASSERT_OK(SetShare(SHARE_CONFIG_SET_MAX_RESOLUTION, uint32_t{60}));
    EXPECT_EQ(Size(), "(160, 120)");
    yqControl::SetDebugValue(5, 1);
    ReportUplink();
    EXPECT_EQ(Size(), "(80, 60)");
}

TEST_F(ShareAdaptationTest, OverTheVideoPipelineTheCaptureFollowsWhatIsEncoded) {
    ReportEncodedSize(128, 96);
    ASSERT_OK(Set(pTrack, KroTrackOption_ConfigSceenShareMode, uint32_t{1}));
    EXPECT_EQ(SourceType(), Kro_SourceType_ShareOverVideo);
    ReportEncodedSize(128, 0);
    EXPECT_EQ(Size(), "(320, 240)");
    ReportEncodedSize(160, 120);
    EXPECT_EQ(Size(), "(160, 120)");
    ASSERT_OK(Set(pTrack, KroTrackOption_ConfigSceenShareMode, uint32_t{0}));
    EXPECT_EQ(Size(), "(320, 240)");
}

TEST_F(ShareAdaptationTest, AnInstantKeyFrameIsCapturedAtOnce) {
    const auto request = [&](bool bInstant, uint32_t uSize = sizeof(KroKeyFrameRequest)) {
        probe.Clear();
        KroKeyFrameRequest key{bInstant};
        const KroResult result = pTrack->SendEvent(KroTrackEvent_ForceKeyFrame, &key, uSize);
        return std::pair(result, LastCapturerCall("SetOption"));
    };
    EXPECT_EQ(request(true), std::pair(KRO_S_OK, std::string("(3, 1, 1)")));
    EXPECT_EQ(request(false), std::pair(KRO_S_OK, std::string()));
    EXPECT_EQ(request(true, 1), std::pair(KRO_E_INVALIDARG, std::string()));
}

TEST_F(ShareAdaptationTest, DetectedContentSwitchesTheWholeChain) {
    Detect(tolan::DetectedContent_Video);
    EXPECT_EQ(events.Take(), Lines{});

    yqControl::SetOSVersion(WIN_OS{10});
    ASSERT_OK(Set(pTrack, KroTrackOption_EnableAutoContentTypeDetect, true));
    ASSERT_OK(SetShare(SHARE_CONFIG_SET_NORMAL_SHARE_CAPTURE_MAX_FPS, uint32_t{3}));
    EXPECT_EQ(Fps(), "(3)");
    Detect(tolan::DetectedContent_Video, 300);
    EXPECT_EQ(events.Take(), Lines{"event 104 2"});
    EXPECT_EQ(SourceType(), Kro_SourceType_ShareOverVideo);
    EXPECT_EQ(Fps() + LastCapturerCall("SetOption") + LastCapturerCall("SetCaptureMode"), "(30)(8, 2, 4)(6)");
    EXPECT_EQ(Param(tolan::DAX_CONTENT_TYPE).uTimesSet, 0U);
    KroScreenShareStatistics statistics{};
    ASSERT_OK(pTrack->GetVideoslideMetrics(&statistics));
    const KroScreenCaptureStatistics& capture = statistics.capture;
    EXPECT_EQ(std::tuple(capture.uContentDetectionDelayMs, capture.uDetectedContentType, capture.uDetectionMethod),
              std::tuple(300U, 2, 4));

    Detect(7);
    EXPECT_EQ(events.Take(), Lines{"event 104 1"});
    EXPECT_EQ(SourceType(), Kro_SourceType_ScreenShare);
    EXPECT_EQ(Fps(), "(3)");
}

TEST_F(ShareAdaptationTest, TheMiddleStateSendsTextWithoutItsRateLimit) {
    ASSERT_OK(Set(pTrack, KroTrackOption_EnableAutoContentTypeDetect, true));
    ASSERT_OK(SetShare(SHARE_CONFIG_ENABLEAUTOCONTENTMIDDLESTATE, true));
    Detect(tolan::DetectedContent_Video);
    EXPECT_EQ(events.Take(), Lines{});
    Detect(tolan::DetectedContent_Video);
    EXPECT_EQ(events.Take(), Lines{"event 104 2"});
    EXPECT_EQ(SourceType(), Kro_SourceType_ShareOverVideo);

    Detect(tolan::DetectedContent_Text);
    EXPECT_EQ(events.Take(), Lines{"event 104 1"});
    EXPECT_EQ(SourceType(), Kro_SourceType_ScreenShare);
    EXPECT_EQ(Fps(), "(30)");
    Detect(tolan::DetectedContent_Text);
    ReportUplink();  // Settling on text takes effect with the next update.
    EXPECT_EQ(Fps(), "(5)");
}

TEST_F(ShareAdaptationTest, TheModulesViewOfTheContentReachesTheEncoder) {
    ASSERT_OK(Set(pTrack, KroTrackOption_EnableAutoContentTypeDetect, true));
    const auto status = [] {
        Settle();
        const daxControl::StoredValue value = Param(tolan::DAX_CAPTURE_CONTENT_DETECTION_STATUS);
        return std::pair(value.uValue, value.As<uint32_t>());
    };
    module->CapturerSink()->OnCaptureEvent(KroScreenCaptureEvent_VideoPreferred, 5, nullptr);
    module->CapturerSink()->OnCaptureEvent(KroScreenCaptureEvent_ContentDetection, 4, nullptr);
    EXPECT_EQ(status(), std::pair(1U, 0U));
    EXPECT_EQ(Param(tolan::DAX_PREFERRED_CONTENT_TYPE).uValue, KroContentType_Video);
    ASSERT_OK(Set(pTrack, KroTrackOption_CapturePause, true));
    module->CapturerSink()->OnCaptureEvent(KroScreenCaptureEvent_ContentDetection, 2, nullptr);
    EXPECT_EQ(status(), std::pair(0U, 0U));
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_CaptureStatus), KroExternalCapturerStatus_Paused);
    ASSERT_OK(Set(pTrack, KroTrackOption_CapturePause, uint8_t{2}));
    EXPECT_EQ(status(), std::pair(0U, 1U));
}

TEST_F(ShareAdaptationTest, TextStepsDownToOneFrameThenDropsAV1AndHoldsVideoBack) {
    module->SetCaptureLoad({0, false});
    ASSERT_OK(Set(pTrack, KroTrackOption_EnableAV1, true));
    for (const char* pFps : {"(5)", "(2)", "(1)", "(1)"}) {
        EXPECT_FALSE(Get<bool>(pTrack, KroTrackOption_DisableAV1Encode));
        ReportLoad(KroShareDpcStatus_CpuBusy);
        EXPECT_EQ(Fps(), pFps);
    }
    EXPECT_EQ(Param(tolan::DAX_VIDEO_DISABLE_AV1_ENCODE).uValue, 1U);
    EXPECT_EQ(StepsDown(), 4U);

    ASSERT_OK(Set(pTrack, KroTrackOption_ConfigSceenShareMode, uint32_t{1}));
    EXPECT_EQ(Fps(), "(20)");
    EXPECT_EQ(Param(tolan::DAX_VIDEO_ENABLE_AV1).uValue, 0U);
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_DynamicPerf), KroVideoQuality_360P);

    ASSERT_OK(Set(pTrack, KroTrackOption_ConfigSceenShareMode, uint32_t{0}));
    EXPECT_TRUE(Get<bool>(pTrack, KroTrackOption_GetNewShareDpcCanUp));
    ReportLoad(KroShareDpcStatus_RoomToGoUp);
    EXPECT_EQ(Fps(), "(2)");
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_GetNewShareDpcUpActionCnt), 1U);
}

TEST_F(ShareAdaptationTest, VideoStepsOnlyOnceTheContentHasSettled) {
    module->SetCaptureLoad({29, true});
    ASSERT_OK(Set(pTrack, KroTrackOption_CapturePause, true));
    ASSERT_OK(Set(pTrack, KroTrackOption_EnableAutoContentTypeDetect, true));
    Detect(tolan::DetectedContent_Video);
    ReportEncodedSize(1280, 720);
    yqControl::AdvanceClock(9999ms);
    EXPECT_FALSE(Get<bool>(pTrack, KroTrackOption_GetNewShareDpcCanDown));
    ReportLoad(KroShareDpcStatus_DownIfCaptureBusy);
    EXPECT_EQ(StepsDown(), 0U);

    yqControl::AdvanceClock(1ms);
    EXPECT_TRUE(Get<bool>(pTrack, KroTrackOption_GetNewShareDpcCanDown));
    ReportLoad(KroShareDpcStatus_DownIfCaptureBusy);
    EXPECT_EQ(StepsDown(), 1U);
    EXPECT_EQ(Fps(), "(20)");
    EXPECT_EQ(Param(tolan::DAX_VIDEO_DYNAMIC_PERF).uValue, KroVideoQuality_720P);
}

}  // namespace
}  // namespace kro::test
