// From a screen-share track to the far side's.
#include <thread>

#include "ShareTrackFixture.h"
#include "kro/KroMediaSync.h"
#include "support/Endpoints.h"
#include "support/VideoCall.h"

namespace kro::test {
namespace {

using namespace share_module;
using namespace std::chrono_literals;

constexpr uint32_t kBlack = 0;
constexpr uint32_t kOrange = 0xF08020;

/// Whether a pixel of a BGRA picture has that colour, but for the rounding of the way through YUV.
testing::AssertionResult Shows(const VideoPicture& picture, uint32_t x, uint32_t y, uint32_t uColor) {
    // The rows are packed with no padding, so the offset is four bytes per pixel; at() throws when
    // that offset lies outside the picture instead of reading past it.
    const uint8_t* pPixel = &picture.bytes.at((size_t{y} * picture.uWidth + x) * 4);
    // Only blue, green and red are compared. Alpha is left out, and Plain gives it the value 0 for
    // the colours used here.
    for (int i = 0; i < 3; ++i) {
        // The lowest byte of the colour is blue, so kOrange is compared as 0x20, 0x80 and 0xF0.
        // Each may be off by up to 4 in either direction.
        if (std::abs(pPixel[i] - static_cast<uint8_t>(uColor >> 8 * i)) > 4) {
            return testing::AssertionFailure() << "byte " << i << " is " << int{pPixel[i]};
        }
    }
    return testing::AssertionSuccess();
}

VideoPicture Plain(uint32_t uWidth, uint32_t uHeight, uint32_t uColor, uint32_t uTimestamp = 0) {
    VideoPicture picture{KroBGRA32, uWidth, uHeight, uTimestamp, std::vector<uint8_t>(size_t{uWidth} * uHeight * 4)};
    for (size_t i = 0; i < picture.bytes.size(); ++i) {
        // The shift is (i % 4) * 8, because % and * bind tighter than >>. For kOrange, i = 5 gives
        // a shift of 8 and the byte 0x80, the green of the second pixel.
        picture.bytes[i] = static_cast<uint8_t>(uColor >> i % 4 * 8);
    }
    return picture;
}

// Joins the fixture's local track to a remote one over a connection whose two ends belong to the
// same engine. Two recorders hang on the remote track: shown asks for BGRA so that colours can be
// checked, while decoded names no format and serves for exact comparisons. The helpers wait on
// shown alone, so a test that removes it has to wait on decoded itself.
class ShareCallTest : public ShareTrackTest {
protected:
    ShareCallTest() {
        EXPECT_OK(pEngine->CreateRemoteScreenShareTrack(pRemote.Receive()));
        EXPECT_OK(call.a.Add(pTrack));
        EXPECT_OK(call.b.Add(pRemote));
        EXPECT_OK(pRemote->AddExternalRenderer(&shown, nullptr));
        EXPECT_OK(pRemote->AddExternalRenderer(&decoded, nullptr));
        EXPECT_OK(pRemote->Start());
    }

    ~ShareCallTest() override {
        // Both tracks are shut down here, while the recorders they hold raw pointers to still
        // exist; the members are destroyed only after this body has run.
        pTrack->Uninit();
        pRemote->Uninit();
    }

    /// Everything that arrives up to the next picture; time passes only when none is on its way.
    std::vector<VideoPicture> Receive() {
        // What is already under way is moved across first: the sender finishes its work, the
        // packets are pumped, and the receiver finishes its own. Simulated time runs only if that
        // brought nothing, so a test on a standing clock keeps its clock.
        Settle();
        call.Pump();
        Settle();
        EXPECT_TRUE(shown.pictures.Count() != 0 || call.RunUntil([&] { return shown.pictures.Count() != 0; }));
        return shown.pictures.Take();
    }

    VideoPicture Next() {
        const std::vector<VideoPicture> pictures = Receive();
        // The latest picture is the one that reflects the newest settings. If nothing arrived,
        // size() - 1 wraps round to the largest size_t and at() throws, which ends the test
        // instead of reading from an empty vector.
        return pictures.at(pictures.size() - 1);
    }

    // Lets late pictures of a stopped share arrive and throws them away, so that the next Receive
    // does not return them. Only shown is emptied; decoded and preview keep what they have.
    void Drain() {
        call.RunFor(100ms);
        shown.pictures.Take();
    }

    VideoRecorder shown{KroRenderKind_Default, KroBGRA32};
    VideoRecorder decoded;
    VideoRecorder preview{KroRenderKind_Default, KroBGRA32};
    RefPtr<IKroRemoteVideoTrack> pRemote;
    Connection call{*pEngine, *pEngine, KroSessionType_ScreenShare};
};

TEST_F(ShareCallTest, EveryKindOfScreenSourceArrivesTheRightWayUp) {
    struct Row {
        const char* pName;
        std::function<KroResult()> choose;
        uint32_t uWidth;
        uint32_t uHeight;
        uint32_t uTop;
        uint32_t uBottom;
    };
    char connector[] = "VIRT-2";
    const Row rows[] = {
        {"display", [&] { return pTrack->AddScreenSource(Source(KroScreenSourceType_Desktop).Get()); }, 640, 360,
         kSkyColor, kGroundColor},
        {"connector", [&] { return pTrack->SetOption(KroTrackOption_SelectSharedDisplay_WayLand, connector, 8); }, 320,
         240, kSkyColor, kGroundColor},
        {"application", [&] { return pTrack->AddScreenSource(Source(KroScreenSourceType_Application).Get()); }, 336,
         192, kTitleBarColor, kDocumentColor},
        {"window", [&] { return Set(pTrack, KroTrackOption_AddSharedWindow, kChatWindow); }, 160, 128, kTitleBarColor,
         kChatColor},
        {"portion",
         [&] {
             // The last two numbers are a size, not the right and bottom edges: 128 by 96 is what
             // the row expects to arrive.
             return Set(pTrack, KroTrackOption_SelectSharedPortion, KroScreenRect{64, 16, 128, 96});
         },
         128, 96, kSkyColor, kDocumentColor},
    };
    // Attached once for the whole table, so the preview also has to survive every Stop and Start
    // in the loop.
    ASSERT_OK(pTrack->AddExternalRenderer(&preview, nullptr));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pName);
        // The source is chosen anew in each round, because Stop drops the one before.
        ASSERT_OK(row.choose());
        ASSERT_OK(pTrack->Start());
        Receive();  // The first picture may still have the size limit of the share before.
        // A braced list is evaluated from left to right, so Next has let the picture through
        // before the preview is emptied. The last preview picture is used because earlier ones can
        // still be from the previous row.
        for (const VideoPicture& picture : {Next(), preview.pictures.Take().back()}) {
            ASSERT_EQ(std::pair(picture.uWidth, picture.uHeight), std::pair(row.uWidth, row.uHeight));
            // One point near the top and one near the bottom have different colours in every row,
            // so a picture turned upside down fails both checks. For the display they lie at
            // heights 4 and 340.
            EXPECT_TRUE(Shows(picture, 20, 4, row.uTop));
            EXPECT_TRUE(Shows(picture, 20, row.uHeight - 20, row.uBottom));
        }
        ASSERT_OK(pTrack->Stop());
        Drain();
    }
}

TEST_F(ShareCallTest, ACameraArrivesUnchanged) {
    // Leaves only the recorder that asks for no format, as the comparison below is byte for byte.
    // Receive and Next wait on shown, so they are of no use from here on.
    ASSERT_OK(pRemote->RemoveExternalRenderer(&shown));
    ASSERT_OK(ChooseCamera());
    ASSERT_OK(pTrack->Start());
    ASSERT_TRUE(call.RunUntil([&] { return decoded.pictures.Count() != 0; }));
    const VideoPicture picture = decoded.pictures.Take().at(0);
    // The expected picture is built from the timestamp that arrived, so the test need not know
    // which of the camera's pictures came through first.
    EXPECT_TRUE(picture.bytes == daxControl::CameraPicture(1920, 1080, picture.uTimestamp)) << picture;
}

TEST_F(ShareCallTest, HostFedPicturesArriveAndDriveTheSyncClock) {
    RefPtr<IKroMediaSyncBox> pBox;
    ASSERT_OK(pEngine->CreateMediaSyncBox(pBox.Receive()));
    ASSERT_OK(pBox->AddTrack(pTrack.Get()));
    const auto pInputter = Inputter();
    const VideoPicture picture = NoisePicture(96, 64, 4000);
    // The inputter exists before the track runs, but a picture pushed through it then is refused.
    // The same push succeeds after Start.
    EXPECT_EQ(picture.PushInto(*pInputter), KRO_E_FAIL);

    ASSERT_OK(pTrack->Start());
    ASSERT_OK(picture.PushInto(*pInputter));
    KroMediaSyncStatistics sync{};
    // Read before anything is pumped to the far side, so it is the push itself that moves the
    // clock to the picture's timestamp, not the arrival.
    ASSERT_OK(pBox->GetStatistics(&sync));
    EXPECT_EQ(sync.uCommonTimestamp, 4000U);
    Receive();
    EXPECT_EQ(decoded.pictures.Take().at(0).bytes, picture.bytes);
}

TEST_F(ShareCallTest, RenderersOfProcessedVideoGetWhatTheProcessingStageSends) {
    VideoRecorder before(KroRenderKind_ProcessedVideo);
    VideoRecorder after(KroRenderKind_ProcessedVideo);
    // This renderer is there before the first Start and the other joins while the track runs.
    // Neither is added again in the second round, which shows that both outlast a Stop.
    ASSERT_OK(pTrack->AddExternalRenderer(&before, nullptr));
    const auto pInputter = Inputter();
    for (const uint32_t uTimestamp : {100U, 200U}) {
        SCOPED_TRACE(uTimestamp);
        ASSERT_OK(pTrack->Start());
        if (uTimestamp == 100) {
            ASSERT_OK(pTrack->AddExternalRenderer(&after, nullptr));
        }
        // The stage gets it centred on black and makes I420 of it, which differs from what was pushed in every way.
        ASSERT_OK(Plain(40, 28, kOrange, uTimestamp).PushInto(*pInputter));
        Receive();
        const VideoPicture sent = decoded.pictures.Take().at(0);
        // A 40 by 28 BGRA picture leaves as 64 by 64 I420. Type, size and bytes all differ from
        // the input, so a renderer that was handed the pushed picture could not pass.
        EXPECT_EQ(std::tuple(sent.eType, sent.uWidth, sent.uHeight), std::tuple(KroI420, 64U, 64U));
        for (VideoRecorder* pRenderer : {&before, &after}) {
            const std::vector<VideoPicture> pictures = pRenderer->pictures.Take();
            // Exactly one picture for each push: a renderer that got both the unprocessed and the
            // processed one would have two.
            ASSERT_EQ(pictures.size(), 1U);
            EXPECT_EQ(std::tuple(pictures[0].eType, pictures[0].uWidth, pictures[0].uHeight),
                      std::tuple(sent.eType, sent.uWidth, sent.uHeight));
            EXPECT_TRUE(pictures[0].bytes == sent.bytes);
            EXPECT_EQ(pRenderer->frames.Count(), 0U);
        }
        ASSERT_OK(pTrack->Stop());
        Drain();
    }
    // The recorders are locals and go before the fixture shuts the track down, so the track must
    // let go of them here.
    EXPECT_OK(pTrack->RemoveExternalRenderer(&before));
    EXPECT_OK(pTrack->RemoveExternalRenderer(&after));
}

TEST_F(ShareCallTest, AHostFedPictureAtTheLimitArrivesWholeAndALargerOneIsRefused) {
    // Its capturer's limits are stored, but they are not a host's: only the library's own is.
    const auto pInputter = Inputter();
    ASSERT_OK(pRemote->RemoveExternalRenderer(&shown));  // It would convert the picture.
    ASSERT_OK(pTrack->Start());
    const VideoPicture picture = NoisePicture(7680, 4320, 1000);
    ASSERT_OK(picture.PushInto(*pInputter));
    EXPECT_TRUE(call.RunUntil([&] { return decoded.pictures.Count() != 0; }));
    const std::vector<VideoPicture> got = decoded.pictures.Take();
    ASSERT_EQ(got.size(), 1U);
    // Size, format, timestamp and bytes have to match, so a picture that was scaled down on the
    // way would fail even though it arrived.
    EXPECT_TRUE(got[0] == picture) << got[0];

    // Taken once the accepted picture has arrived, so any packet counted after the refused push
    // could only come from that push.
    const size_t uSentBefore = call.a.transport.SentRtp();
    const VideoPicture larger{KroI420, 8192, 8192, 2000, std::vector<uint8_t>(size_t{8192} * 8192 * 3 / 2)};
    EXPECT_EQ(larger.PushInto(*pInputter), KRO_E_FAIL);
    call.Pump();
    EXPECT_EQ(call.a.transport.SentRtp(), uSentBefore);
}

TEST_F(ShareCallTest, PicturesWithoutATimeOnAClockThatStandsStillEachArrive) {
    // The library stamps them with the time of its clock, the same for all.
    const auto pInputter = Inputter();
    ASSERT_OK(pRemote->RemoveExternalRenderer(&shown));
    ASSERT_OK(pTrack->Start());
    std::vector<std::vector<uint8_t>> sent;
    for (uint32_t i = 0; i < 4; ++i) {
        VideoPicture picture = NoisePicture(64, 64, i);
        // Zero is what makes the library supply the time, so the timestamp used to build the
        // picture is cleared before the push.
        picture.uTimestamp = 0;
        ASSERT_OK(picture.PushInto(*pInputter));
        sent.push_back(picture.bytes);
        // Each picture is carried across before the next is pushed, without running the clock, so
        // all four get the same stamp.
        Settle();
        call.Pump();
    }
    EXPECT_TRUE(call.RunUntil([&] { return decoded.pictures.Count() >= sent.size(); }));
    std::vector<std::vector<uint8_t>> got;
    for (const VideoPicture& picture : decoded.pictures.Take()) {
        got.push_back(picture.bytes);
    }
    // The whole lists are compared, so a picture that was dropped as a repeat, delivered twice or
    // overtaken by another makes them differ.
    EXPECT_TRUE(got == sent) << got.size() << " pictures of " << sent.size();
}

TEST_F(ShareCallTest, SmallPicturesAreCentredOnBlack) {
    const auto pInputter = Inputter();
    ASSERT_OK(pTrack->AddExternalRenderer(&preview, nullptr));
    ASSERT_OK(pTrack->Start());
    // Pushes one picture and returns what the far side shows. On the way it checks that the local
    // preview has the pushed width: 40 for the first picture, although 64 arrives remotely.
    const auto send = [&](const VideoPicture& picture) {
        EXPECT_OK(picture.PushInto(*pInputter));
        EXPECT_EQ(preview.pictures.Take().at(0).uWidth, picture.uWidth);
        return Next();
    };
    // x and y are the first coloured column and row. For 40 by 28 on 64 by 64 they are (64 - 40) /
    // 2 = 12 and (64 - 28) / 2 = 18.
    const auto expectCentred = [&](const VideoPicture& picture, uint32_t uWidth, uint32_t uHeight, uint32_t x,
                                   uint32_t y) {
        ASSERT_EQ(std::pair(picture.uWidth, picture.uHeight), std::pair(uWidth, uHeight));
        // The second point mirrors the first: 64 - 12 - 1 = 51 and 64 - 18 - 1 = 45 are the last
        // coloured column and row.
        EXPECT_TRUE(Shows(picture, x, y, kOrange) && Shows(picture, uWidth - x - 1, uHeight - y - 1, kOrange));
        // One pixel further out on each side must be black: column 11 and row 17 here, column 52
        // and row 46 on the next line. A picture placed one pixel off fails.
        EXPECT_TRUE(Shows(picture, x - 1, y, kBlack) && Shows(picture, x, y - 1, kBlack));
        EXPECT_TRUE(Shows(picture, uWidth - x, y, kBlack) && Shows(picture, x, uHeight - y, kBlack));
        // Width and height share one number, with the width in the upper 16 bits: 64 by 64 is
        // 4194368.
        EXPECT_EQ(Param(tolan::DAX_SOURCE_CAPTURER_SOURCE_INFO).As<uint32_t>(), uWidth << 16 | uHeight);
    };
    expectCentred(send(Plain(40, 28, kOrange, 100)), 64, 64, 12, 18);
    expectCentred(send(Plain(20, 20, kOrange, 200)), 64, 64, 22, 22);
    // The second picture was smaller but was sent at the same 64 by 64, so the parameter was not
    // set again.
    EXPECT_EQ(Param(tolan::DAX_SOURCE_CAPTURER_SOURCE_INFO).uTimesSet, 1U);
    // This one is not enlarged: it arrives 32 wide, and the warning gives its format as the
    // reason.
    EXPECT_EQ(send(NoisePicture(32, 32, 300)).uWidth, 32U);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "capturer generate frame with unsupport format"));

    ASSERT_OK(Set(pTrack, KroTrackOption_LandscapeForce, true));
    EXPECT_EQ(send(Plain(40, 28, kOrange, 400)).uWidth, 40U);  // No size is required yet.
    ASSERT_OK(Set(pTrack, KroTrackOption_ConfigSourceInfo, KroShareSourceInfo{160, 96, 5}));
    // The configured size is now the canvas: 80 by 80 on 160 by 96 starts at (160 - 80) / 2 = 40
    // and (96 - 80) / 2 = 8.
    expectCentred(send(Plain(80, 80, kOrange, 500)), 160, 96, 40, 8);

    configControl::SetFeatureToggle(184, true);
    // At 128 rows it is taller than the 96 configured, so there is nothing to centre it on. It
    // arrives at its own height with a warning, and the announced size stays 160 by 96.
    EXPECT_EQ(send(Plain(80, 128, kOrange, 600)).uHeight, 128U);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "capturer generate frame size is bigger than setting"));
    EXPECT_EQ(Param(tolan::DAX_SOURCE_CAPTURER_SOURCE_INFO).As<uint32_t>(), 160U << 16 | 96);
}

// Two points tell what is visible: at (520, 260) the chat window covers the ground, and at (100,
// 100) the editor's document covers the sky. The second round puts a host-fed capturer in place
// first, so the hiding requests have to reach the screen capturer that follows it.
TEST_F(ShareCallTest, WhatIsHiddenIsNeverSentEvenAfterASwitchOfCapturer) {
    for (const bool bSwitch : {false, true}) {
        SCOPED_TRACE(bSwitch);
        if (bSwitch) {
            Inputter();
        }
        ASSERT_OK(Set(pTrack, KroTrackOption_AddUnSharedWindow, kChatWindow));
        ASSERT_OK(Set(pTrack, KroTrackOption_AddUnSharedProcess, kEditorProcess));
        ASSERT_OK(Set(pTrack, KroTrackOption_SelectSharedDisplay, kMainDisplay));
        ASSERT_OK(SetShare(SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER, true));
        ASSERT_OK(pTrack->Start());
        // Every picture is checked, not just the last: a hidden window seen in the first picture
        // alone would already have been sent.
        for (const VideoPicture& picture : Receive()) {
            EXPECT_TRUE(Shows(picture, 520, 260, kGroundColor));
            EXPECT_TRUE(Shows(picture, 100, 100, kSkyColor));
        }
        ASSERT_OK(Set(pTrack, KroTrackOption_RemoveUnSharedWindow, kChatWindow));
        EXPECT_TRUE(Shows(Next(), 520, 260, kChatColor));
        ASSERT_OK(pTrack->Stop());
        Drain();
    }

    // Stop has forgotten both the source and what to hide.
    EXPECT_EQ(pTrack->Start(), KRO_E_NOTREADY);
    // The display is chosen again but nothing is hidden, so the document at (100, 100) must now be
    // visible.
    ASSERT_OK(Set(pTrack, KroTrackOption_SelectSharedDisplay, kMainDisplay));
    ASSERT_OK(pTrack->Start());
    EXPECT_TRUE(Shows(Next(), 100, 100, kDocumentColor));
}

// The camera is chosen last, so it is what the first Start shares. Stopping it brings the display
// back for the second Start, with no new choice made and the chat window still hidden.
TEST_F(ShareCallTest, AScreenThatWaitedBehindACameraStillHidesItsWindows) {
    ASSERT_OK(Set(pTrack, KroTrackOption_AddUnSharedWindow, kChatWindow));
    ASSERT_OK(Set(pTrack, KroTrackOption_SelectSharedDisplay, kMainDisplay));
    ASSERT_OK(ChooseCamera());
    ASSERT_OK(pTrack->Start());
    ASSERT_OK(pTrack->Stop());
    Drain();
    ASSERT_OK(pTrack->Start());
    EXPECT_TRUE(Shows(Next(), 520, 260, kGroundColor));
}

TEST_F(ShareCallTest, AddingASourceToALiveShareKeepsItFlowing) {
    ASSERT_OK(Set(pTrack, KroTrackOption_AddSharedWindow, kPaletteWindow));
    ASSERT_OK(pTrack->Start());
    Receive();
    // A source that cannot be added is refused without disturbing the running share: the palette
    // is still in the next picture.
    EXPECT_EQ(pTrack->AddScreenSource(nullptr), KRO_E_SCREEN_SOURCE_NOT_FOUND);
    EXPECT_TRUE(Shows(Next(), 20, 60, kPaletteColor));
}

TEST_F(ShareCallTest, TheTrackCanBeChangedAndReleasedWhilePicturesFlow) {
    const VideoPicture picture = Plain(64, 64, kOrange);
    for (int iRound = 0; iRound < 4; ++iRound) {
        RefPtr<IKroLocalScreenShareTrack> pBusy;
        ASSERT_OK(pEngine->CreateLocalScreenShareTrack(pBusy.Receive()));
        ASSERT_OK(call.a.Add(pBusy, 2));
        ASSERT_OK(pBusy->InitKroConfig(kCallId, KroSessionType_ScreenShare, KroStreamDirection_Send));
        ASSERT_OK(Set(pBusy, KroTrackOption_EnableAutoContentTypeDetect, true));
        RefPtr<IKroExternalInputter> pInputter;
        ASSERT_OK(pBusy->GetExternalInputter(pInputter.Receive()));
        ASSERT_OK(pBusy->Start());

        // Declared after the track and the inputter, so at the end of a round it is stopped and
        // joined before they are destroyed. The result of each push is ignored, since the track is
        // stopped and released while the thread goes on pushing.
        const std::jthread world([&](const std::stop_token& stop) {
            kroStore::KroConfigHelper config(kCallId);
            for (uint32_t i = 0; !stop.stop_requested(); ++i) {
                picture.PushInto(*pInputter);
                // Alternates between 10 and 11, so each write really changes the setting while
                // pictures are in flight.
                config.SetKroConfig(KroSessionType_ScreenShare, "ScreenMaxCaptureFps",
                                    kroStore::KroConfigData(10 + i % 2));
                yqControl::AdvanceClock(300ms);
            }
        });
        const auto watch = [&] {
            // Older pictures are dropped first, so the two waited for must arrive after the
            // renderer is attached. They come from the other thread, which is why this waits
            // instead of pumping the call.
            preview.pictures.Take();
            ASSERT_OK(pBusy->AddExternalRenderer(&preview, nullptr));
            ASSERT_TRUE(preview.pictures.WaitForCount(2));
            ASSERT_OK(pBusy->RemoveExternalRenderer(&preview));
        };
        watch();
        ASSERT_OK(pBusy->Stop());
        const bool bSwitch = true;
        ASSERT_OK(Set(pBusy, KroTrackOption_SetShareOption,
                      KroShareTrackOptionData{SHARE_CONFIG_SWITCH_LOCAL_TRACK_CAPTURER, &bSwitch, 1}));
        ASSERT_OK(Set(pBusy, KroTrackOption_AddSharedWindow, kPaletteWindow));
        ASSERT_OK(pBusy->Start());
        watch();
        if (iRound % 2 != 0) {
            // In odd rounds the running window capture is replaced by a host-fed one just before
            // the release, so both kinds of capturer are torn down under load.
            RefPtr<IKroExternalInputter> pNext;
            ASSERT_OK(pBusy->GetExternalInputter(pNext.Receive()));
        }
        ASSERT_OK(call.a.Remove(pBusy));
        pBusy.Reset();
        // The round still holds its first inputter and the thread still pushes into it, yet no
        // capturer may remain once the track is gone.
        EXPECT_EQ(module->CapturerCount(), 0U);
    }
    EXPECT_FALSE(trace.Has("blocked for more than"));
}

}  // namespace
}  // namespace kro::test
