#include <cmath>

#include <gtest/gtest.h>

#include "kro/KroLocalScreenShareTrack.h"
#include "screen/KroSharePerformanceControl.h"

namespace kro::test {
namespace {

using Control = CKroSharePerformanceControl;
using Outcome = Control::Outcome;

constexpr uint32_t kDown = KroShareDpcStatus_CpuBusy;
constexpr uint32_t kUp = KroShareDpcStatus_RoomToGoUp;
constexpr uint32_t kDownIfBusy = KroShareDpcStatus_DownIfCaptureBusy;
constexpr uint32_t kEvenIfBusy = KroShareDpcStatus_UpIfCaptureBusy;
constexpr int32_t kUncapped = 99;

bool Succeed() {
    return true;
}

ShareLoad Text(uint32_t uFps, float fMeasured = 0) {
    return {.uCaptureFps = uFps, .fMeasuredFps = fMeasured, .nFPS = 30};
}

ShareLoad Video(uint32_t uWidth, uint32_t uHeight, uint32_t uFps, bool b1080P = false, float fMeasured = 0) {
    return {KroContentType_Video, uFps, uWidth, uHeight, b1080P, false, false, fMeasured, false, 30, 30};
}

TEST(SharePerformanceControl, TheStatusAndTheCaptureFlagChooseTheDirection) {
    struct Row {
        uint32_t uStatus;
        bool bCaptureBusy;
        uint32_t uUp;
        uint32_t uDown;
    };
    for (const Row& row : {Row{kDown | kUp, false, 0, 1},
                           {kUp, false, 1, 0},
                           {kUp, true, 0, 0},
                           {kUp | kEvenIfBusy, true, 1, 0},
                           {kEvenIfBusy, true, 0, 0},
                           {kDownIfBusy, false, 0, 0},
                           {kDownIfBusy | kUp, false, 1, 0},
                           {kDownIfBusy | kUp | kEvenIfBusy, true, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << row.uStatus << " " << row.bCaptureBusy);
        Control control(nullptr);
        ShareLoad load = Text(5);
        load.bCaptureBusy = row.bCaptureBusy;
        EXPECT_EQ(control.Step(row.uStatus, load, Succeed) == Outcome::Refused, row.uUp + row.uDown == 0);
        EXPECT_EQ(control.UpCount(), row.uUp);
        EXPECT_EQ(control.DownCount(), row.uDown);
    }
    ShareLoad unknown = Text(5);
    unknown.eContentType = KroContentType_None;
    Control control(nullptr);
    EXPECT_EQ(control.Step(kDown, unknown, Succeed), Outcome::Refused);
    EXPECT_FALSE(control.CanDown(unknown) || control.CanUp(unknown));
}

TEST(SharePerformanceControl, TextStepsChangeTheFrameRate) {
    struct Row {
        uint32_t uStatus;
        ShareLoad load;
        int32_t iFps;
    };
    const Row rows[] = {{kDown, Text(30), 5},       {kDown, Text(9), 4},        {kDown, Text(2), 1},
                        {kDown, Text(1), 1},        {kDown, Text(30, 5.6F), 3}, {kDown, Text(8, NAN), 4},
                        {kUp, Text(1), 2},          {kUp, Text(4, 9), 5},       {kUp, Text(5), 10},
                        {kDown, Text(0), kUncapped}};
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        Control control(nullptr);
        EXPECT_EQ(control.Step(row.uStatus, row.load, Succeed), Outcome::TextStep);
        EXPECT_EQ(control.CapTextFps(kUncapped), row.iFps);
        EXPECT_EQ(control.CapVideoFps(kUncapped), row.uStatus == kDown ? 20 : kUncapped);
    }
}

TEST(SharePerformanceControl, VideoStepsGoByTheMacroblockRate) {
    struct Row {
        uint32_t uStatus;
        ShareLoad load;
        uint32_t uLevel;
        int32_t iFps;
    };
    const Row rows[] = {
        {kUp, Video(1920, 1080, 20, true), 4, 30},
        {kUp, Video(1920, 1080, 19, true), 4, 20},
        {kUp, Video(1280, 720, 30, true), 4, 20},
        {kUp, Video(1920, 1080, 30), 3, 30},
        {kUp, Video(1280, 720, 20), 3, 30},
        {kUp, Video(640, 360, 30), 3, 20},
        {kUp, Video(640, 360, 20), 2, 30},
        {kUp, Video(640, 360, 19), 2, 20},
        {kUp, Video(1280, 200, 20), 3, 30},  // Both count as 1280 x 720.
        {kUp, Video(200, 720, 20), 3, 30},
        {kDown, Video(1920, 1080, 5, true, 25.5F), 4, 20},
        {kDown, Video(1920, 1080, 30, true, 25.4F), 3, 30},
        {kDown, Video(1920, 1080, 30, true, 15.5F), 3, 30},
        {kDown, Video(1920, 1080, 15, true, 14.6F), 3, 20},
        {kDown, Video(1920, 1080, 30), 3, 20},
        {kDown, Video(1280, 720, 29), 2, 30},
        {kDown, Video(1280, 720, 19), 2, 20},
        {kDown, Video(1U << 31, 1U << 31, 1U << 31, true), 4, 20},
        {kDown, Video(0, 0, 30), 2, kUncapped},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        Control control(nullptr);
        control.Step(kDown, Text(5), Succeed);
        EXPECT_EQ(control.Step(row.uStatus, row.load, Succeed), Outcome::VideoStep);
        EXPECT_EQ(control.VideoLevel(), row.uLevel);
        EXPECT_EQ(control.CapVideoFps(kUncapped), row.iFps);
    }
}

TEST(SharePerformanceControl, AV1GoesFirstForVideoAndLastForText) {
    struct Row {
        uint32_t uStatus;
        ShareLoad load;
        bool bCanDisable;
        bool bAsked;
        Outcome eOutcome;
    };
    const ShareLoad video = Video(1280, 720, 30);
    Row rows[] = {{kDown, video, true, true, Outcome::CodecDropped},
                  {kDownIfBusy, video, true, true, Outcome::VideoStep},
                  {kDown, video, false, true, Outcome::VideoStep},
                  {kUp | kEvenIfBusy, video, true, false, Outcome::VideoStep},
                  {kDown, Text(1), true, true, Outcome::CodecDropped},
                  {kDown, Text(1), false, true, Outcome::Refused},
                  {kDown, Text(2), true, false, Outcome::TextStep},
                  {kDownIfBusy, Text(1), true, false, Outcome::TextStep}};
    for (Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        row.load.bEnableAV1 = row.load.bCaptureBusy = true;
        Control control(nullptr);
        bool bAsked = false;
        const auto disable = [&] {
            bAsked = true;
            return row.bCanDisable;
        };
        EXPECT_EQ(control.Step(row.uStatus, row.load, disable), row.eOutcome);
        EXPECT_EQ(bAsked, row.bAsked);
        EXPECT_EQ(control.UpCount() + control.DownCount(), row.eOutcome == Outcome::Refused ? 0U : 1U);
        EXPECT_EQ(control.VideoLevel() != 2, row.eOutcome == Outcome::VideoStep);
    }
}

TEST(SharePerformanceControl, KnowsWhenItHasReachedAnEnd) {
    const auto with = [](ShareLoad load, auto pField, auto value) {
        load.*pField = value;
        return load;
    };
    struct Row {
        ShareLoad load;
        bool bCanDown;
        bool bCanUp;
    };
    const Row rows[] = {
        {Text(1), false, true},
        {with(Text(1), &ShareLoad::bEnableAV1, true), true, true},
        {Text(10), true, false},
        {with(Text(5), &ShareLoad::nFPS, 5), true, false},
        {with(Text(5), &ShareLoad::fpsSpc, 5U), true, false},
        {Video(640, 360, 20), false, true},
        {Video(1280, 720, 30), true, false},
        {Video(1280, 720, 30, true), true, true},
        {Video(2560, 1080, 29, true), true, true},  // By its short side.
        {with(Video(1280, 720, 20), &ShareLoad::nFPSMax, 20), true, false},
        {with(Video(640, 360, 30), &ShareLoad::ecLevel, 2U), true, true},
        {with(Video(640, 360, 30), &ShareLoad::ecLevel, 3U), true, false},  // The step would only lower the rate.
    };
    Control control(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        EXPECT_EQ(control.CanDown(row.load), row.bCanDown);
        EXPECT_EQ(control.CanUp(row.load), row.bCanUp);
    }

    const ShareLoad top = with(Video(1280, 720, 20), &ShareLoad::ecLevel, 3U);
    EXPECT_TRUE(control.CanUp(top));
    control.Step(kUp, top, Succeed);
    control.Step(kUp, Text(5), Succeed);
    EXPECT_FALSE(control.CanUp(top));
    EXPECT_FALSE(control.CanUp(Text(5)));
}

}  // namespace
}  // namespace kro::test
