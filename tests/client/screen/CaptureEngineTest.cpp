// The capture engine's life, settings and choice of what is shared.
#include <future>

#include "CaptureEngineFixture.h"
#include "backends/config/ConfigControl.h"

namespace kro::test {
namespace {

using namespace share_module;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsSupersetOf;
using testing::Pair;

// The first half checks the colours at known points, which a picture turned upside down would not
// match. The second half checks rate and size against the frozen clock, which makes exact counts
// possible.
TEST_F(CaptureEngineTest, CapturesADisplayTheRightWayUpAtTheSetRateAndSize) {
    ASSERT_OK(pEngine->AddScreenSource(Source(KroScreenSourceType_Desktop, 0).Get()));
    const CapturedPicture picture = Capture();
    EXPECT_EQ(picture.format.eRawType, KroBGRA32Flip);
    ASSERT_THAT(picture.Size(), Pair(640, 360));
    EXPECT_EQ(picture.At(10, 10), kSkyColor);
    EXPECT_EQ(picture.At(100, 50), kTitleBarColor);
    EXPECT_EQ(picture.At(100, 100), kDocumentColor);
    EXPECT_EQ(picture.At(20, 300), kGroundColor) << "an invisible window lies here";
    // ElementsAre compares the order too, so these notifications must come in just this sequence.
    // Capture has let the callback thread settle, and nothing else has happened since.
    EXPECT_THAT(events.Take(), ElementsAre("event 5 2", "status 2", "size 640 360", "region 0 0 640 360",
                                           "windows 65552 65568 131088"));

    EXPECT_OK(pEngine->SetCaptureFps(10));
    // 640 by 360 must fit into 320 by 320 with its proportions kept. The width allows a factor of
    // 0.5 and the height 0.88, so the smaller one decides and the picture becomes 320 by 180.
    EXPECT_OK(pEngine->SetCaptureMaxFrameSize(320, 320));
    RunFor(1s);
    const std::vector<CapturedPicture> pictures = pSink->pictures.Take();
    // Capture has already taken the earlier pictures, so only those of this one second are
    // counted.
    ASSERT_EQ(pictures.size(), 10u);
    EXPECT_THAT(pictures[9].Size(), Pair(320, 180));
    // Ten pictures a second are 1000 / 10 = 100 ms apart.
    EXPECT_EQ(pictures[9].format.uTimestamp - pictures[8].format.uTimestamp, 100u);

    KroScreenCaptureStatistics statistics{};
    ASSERT_OK(pEngine->GetCaptureStatistics(&statistics));
    // The display keeps its true size in the statistics, while the frame shows the size after the
    // limit.
    EXPECT_EQ(statistics.uDisplayWidth, 640u);
    EXPECT_EQ(statistics.uDisplayHeight, 360u);
    EXPECT_EQ(statistics.uFrameWidth, 320u);
    EXPECT_FLOAT_EQ(statistics.fFrameRate, 10);
}

// Three shares follow one another on the same engine. Each ends with Stop, which drops the choice,
// so the next one can be of another kind.
TEST_F(CaptureEngineTest, SharesWindowsApplicationsAndPortions) {
    bool bShared = false;
    ASSERT_OK(pEngine->AddSharedWindow(WindowHandle(kChatWindow)));
    EXPECT_THAT(Capture().Size(), Pair(160, 128));
    // Capture calls Start again on the running engine. That answers KRO_S_FALSE, which counts as
    // success.
    EXPECT_EQ(Capture().At(80, 64), kChatColor);
    EXPECT_OK(pEngine->IsWindowShared(WindowHandle(kChatWindow), &bShared));
    EXPECT_TRUE(bShared);
    EXPECT_OK(pEngine->Stop());

    EXPECT_OK(pEngine->SetAppShareBackgroundColor(0x123456));
    const RefPtr<IKroScreenSource> pEditor = Source(KroScreenSourceType_Application, 0);
    ASSERT_OK(pEngine->AddScreenSource(pEditor.Get()));
    const CapturedPicture editor = Capture();
    ASSERT_THAT(editor.Size(), Pair(336, 192));
    EXPECT_EQ(editor.At(300, 50), kPaletteColor);
    // No window of the application covers this point, so the background colour set before the
    // share began shows through.
    EXPECT_EQ(editor.At(300, 150), 0x123456u);
    uint32_t uApplications = 0;
    EXPECT_OK(pEngine->AddSharedProcess(kChatProcess));
    EXPECT_OK(pEngine->GetSharedAppCount(&uApplications));
    // The application added as a source and the one added by its process are counted together.
    EXPECT_EQ(uApplications, 2u);
    EXPECT_OK(pEngine->RemoveScreenSource(pEditor.Get()));
    // The editor was added as a source but is asked for by its process, so both ways must lead to
    // the same entry.
    EXPECT_OK(pEngine->IsApplicationShared(kEditorProcess, &bShared));
    EXPECT_FALSE(bShared);
    EXPECT_OK(pEngine->Stop());

    ASSERT_OK(pEngine->SelectSharedDisplayWayLand("VIRT-2"));
    EXPECT_OK(pEngine->IsDisplayShared(kSideDisplay, &bShared));
    EXPECT_TRUE(bShared);
    // The width reaches far beyond the display, and 100 + INT32_MAX does not even fit into 32
    // bits. The portion must end at the display's right edge: 320 - 100 = 220 columns.
    const KroScreenRect toTheRightEdge{100, 110, INT32_MAX, 40};
    ASSERT_OK(pEngine->SelectSharedPortion(&toTheRightEdge));
    const CapturedPicture portion = Capture();
    ASSERT_THAT(portion.Size(), Pair(220, 40));
    // The portion begins at row 110 of the display, so its rows 9 and 10 are the display's rows
    // 119 and 120, where sky meets ground. A shift by a single row would fail here.
    EXPECT_EQ(portion.At(0, 9), kSkyColor);
    EXPECT_EQ(portion.At(0, 10), kGroundColor);
}

// The exclusions are made while a window is shared and must still hold once a display has taken
// its place. Only Stop clears them.
TEST_F(CaptureEngineTest, HiddenWindowsStayHiddenWhenADisplayReplacesAWindowShare) {
    ASSERT_OK(pEngine->AddSharedWindow(WindowHandle(kDocumentWindow)));
    ASSERT_OK(pEngine->AddUnSharedWindow(WindowHandle(kPaletteWindow)));
    ASSERT_OK(pEngine->AddUnSharedProcess(kChatProcess));
    ASSERT_OK(pEngine->AddScreenSource(Source(KroScreenSourceType_Desktop, 0).Get()));
    // The display has taken the window's place in the share, and no second capturer is left beside
    // the first.
    EXPECT_EQ(module->CapturerCount(), 1u);
    // The hidden palette would lie at this point and the hidden chat window at the next one. What
    // shows instead is the desktop behind them.
    EXPECT_EQ(Capture().At(350, 100), kSkyColor);
    EXPECT_EQ(Capture().At(500, 250), kGroundColor);

    EXPECT_OK(pEngine->RemoveUnSharedWindow(WindowHandle(kPaletteWindow)));
    EXPECT_EQ(Capture().At(350, 100), kPaletteColor);
    // A display may replace a window share, as above, but an application is refused while a
    // display is shared.
    EXPECT_EQ(pEngine->AddScreenSource(Source(KroScreenSourceType_Application, 0).Get()), KRO_E_INVALIDARG);

    EXPECT_OK(pEngine->Stop());
    // The first number tells what happens to the list: 1 adds an entry, -1 removes it and 0 clears
    // all. The palette window comes and goes by itself, and Stop then clears both lists, though
    // only the chat process was still in one.
    EXPECT_THAT(
        probe.Calls({"UpdateContentSharingPickerExcludedWindow", "UpdateContentSharingPickerExcludedApplication"}),
        ElementsAre("UpdateContentSharingPickerExcludedWindow(1, 65568)",
                    "UpdateContentSharingPickerExcludedApplication(1, 4200)",
                    "UpdateContentSharingPickerExcludedWindow(-1, 65568)",
                    "UpdateContentSharingPickerExcludedWindow(0, 0)",
                    "UpdateContentSharingPickerExcludedApplication(0, 0)"));
    ASSERT_OK(pEngine->SelectSharedDisplay(kMainDisplay));
    // The chat window is visible again in a new share, so its exclusion did not outlive Stop.
    EXPECT_EQ(Capture().At(500, 250), kChatColor);
}

TEST_F(CaptureEngineTest, PausesResumesAndNeedsANewChoiceAfterStop) {
    const auto status = [&] {
        eKroExternalCapturerStatus eStatus{};
        EXPECT_OK(pEngine->GetCapturerStatus(&eStatus));
        return eStatus;
    };
    EXPECT_EQ(status(), KroExternalCapturerStatus_Stopped);
    ASSERT_OK(pEngine->SelectSharedDisplay(kSideDisplay));
    // Starts the engine and takes the pictures so far, so the counts below begin at zero.
    Capture();
    EXPECT_EQ(pEngine->Start(), KRO_S_FALSE);
    events.Take();

    EXPECT_OK(pEngine->Pause());
    EXPECT_EQ(pEngine->Pause(), KRO_S_FALSE);
    EXPECT_EQ(status(), KroExternalCapturerStatus_Paused);
    RunFor(1s);
    // A whole second of the test's clock passes, in which a running engine would have delivered
    // several pictures.
    EXPECT_EQ(pSink->pictures.Count(), 0u);
    EXPECT_OK(pEngine->Resume());
    RunFor(500ms);
    // At the initial five a second, pictures are 200 ms apart. Three of them span 400 ms, so the
    // first must come within 100 ms of Resume and not a full interval later.
    EXPECT_EQ(pSink->pictures.Count(), 3u);

    EXPECT_OK(pEngine->Stop());
    // Stopping twice is plain success, unlike pausing twice. It also sends no second notification,
    // as the single "status 6" below shows.
    EXPECT_OK(pEngine->Stop());
    EXPECT_THAT(events.Take(), ElementsAre("status 3", "status 2", "status 6"));
    EXPECT_EQ(module->CapturerCount(), 0u);
    // Stop has discarded the capturer along with the choice, so there is nothing to start until
    // something is selected again.
    EXPECT_EQ(pEngine->Start(), KRO_E_NOTREADY);
    EXPECT_TRUE(trace.Has("CKroAsScreenCaptureEngine::Start >> m_pIShareCaptureEngine not init,[ScreenShare]"));
}

// Nothing has been chosen to share, so there is no capturer, and each answer comes from the engine
// itself.
TEST_F(CaptureEngineTest, AnswersWithoutACapturerAndRefusesBadArguments) {
    bool bAnswer = false;
    uint32_t uValue = 0;
    eKroShareType eType = KroShareTypeUser;
    KroScreenCaptureStatistics statistics{};
    IKroScreenCaptureEngine& e = *pEngine;
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces. A rate of 0 and a width of 0 also get KRO_E_FAIL here, not KRO_E_INVALIDARG.
    EXPECT_THAT(
        (std::vector{e.Pause(), e.AddUnSharedWindow(&e), e.RemoveSharedProcess(1), e.IsDesktopSharing(),
                     e.IsWindowShared(&e, &bAnswer), e.GetSharedAppCount(&uValue), e.GetCaptureStatistics(&statistics),
                     e.CaptureEngineMethod63(1), e.SetCaptureFps(0), e.SetCaptureMaxFrameSize(0, 720),
                     e.SetShareableContentFilter(7), e.SetExternalInputter(KroMediaType_MainAudio, nullptr)}),
        testing::Each(KRO_E_FAIL));
    // Arguments are checked before the capturer is looked for: GetSharedAppCount fails with
    // KRO_E_FAIL when given a valid pointer above, but with KRO_E_INVALIDARG when given null.
    EXPECT_THAT((std::vector{e.GetCapturerStatus(nullptr), e.IsDisplayShared(1, nullptr), e.GetSharedAppCount(nullptr),
                             e.GetCaptureStatistics(nullptr), e.GetCaptureMaxFrameSize(&uValue, nullptr),
                             e.GetShareType(nullptr), e.SelectSharedPortion(nullptr),
                             e.SelectSharedDisplayWayLand(nullptr), e.SetCaptureThreadCount(0)}),
                testing::Each(KRO_E_INVALIDARG));
    // Removing nothing succeeds, whereas adding nothing reports a source that was not found.
    EXPECT_OK(e.RemoveScreenSource(nullptr));
    EXPECT_OK(e.CaptureEngineMethod64(1, 2));
    EXPECT_EQ(e.AddScreenSource(nullptr), KRO_E_SCREEN_SOURCE_NOT_FOUND);
    EXPECT_EQ(e.RefreshCapture(), KRO_E_NOTREADY);
    EXPECT_EQ(e.GetShareType(&eType), KRO_S_FALSE);
    EXPECT_EQ(eType, KroShareTypeUser);
    // The refused rate of 0 has not replaced the initial 5.
    EXPECT_EQ(e.GetCaptureFps(), 5u);
    EXPECT_EQ(module->CapturerCount(), 0u);
}

// Settings belong to the engine and not to a capturer. They are passed on at once if there is a
// capturer, and given again to each new one.
TEST_F(CaptureEngineTest, GivesEveryCapturerTheSettings) {
    ASSERT_OK(pEngine->InitKroConfig(7, KroSessionType_ScreenShare, 1));
    ASSERT_OK(pEngine->AddSharedWindow(WindowHandle(1)));
    ASSERT_OK(pEngine->AddSharedWindow(WindowHandle(2)));
    // The first shared window creates the capturer, which receives all settings before the window.
    // The second window adds one call only, so it joins the same capturer. SetOption shows the
    // option, its value and the value's size in bytes; 32896 is the colour 0x8080.
    EXPECT_THAT(TakeCapturerCalls(),
                ElementsAre("SetSink(1)", "InitConfig(7, 2, 1)", "SetOption(8, 1, 4)", "SetCaptureMode(0)",
                            "SetAppShareBackgroundColor(32896)", "SetCaptureFps(5)",
                            "SetCaptureMaxFrameSize(2880, 1800)", "SetCaptureThreadCount(0)", "SetOption(1, 0, 1)",
                            "SetOption(2, 0, 1)", "SetOption(4, 0, 1)", "SetOption(5, 0, 1)", "SetOption(6, 1, 1)",
                            "SetOption(7, 0, 4)", "AddSharedWindow(1)", "AddSharedWindow(2)"));

    const std::pair<std::function<KroResult()>, const char*> settings[] = {
        {[&] { return pEngine->SetCaptureMode(KroScreenCaptureMode_Auto); }, "SetCaptureMode(2)"},
        {[&] { return pEngine->SetCaptureThreadCount(3); }, "SetCaptureThreadCount(3)"},
        {[&] { return pEngine->SetCaptureFps(12); }, "SetCaptureFps(12)"},
        {[&] { return pEngine->EnableCheckDup(true); }, "SetOption(1, 1, 1)"},
        {[&] { return pEngine->EnableWindowBaseContent(true); }, "SetOption(2, 1, 1)"},
        {[&] { return pEngine->EnableExcludeMenuBar(true); }, "SetOption(4, 1, 1)"},
        {[&] { return pEngine->DisableSystemAnimation(true); }, "SetOption(5, 1, 1)"},
        {[&] { return pEngine->EnableCatchMagAPIException(false); }, "SetOption(6, 0, 1)"},
        {[&] { return pEngine->SetMagCapturerMaxExcludeWindowCount(9); }, "SetOption(7, 9, 4)"},
        {[&] { return pEngine->SetShareContentType(KroContentType_Video); }, "SetOption(8, 2, 4)"},
    };
    std::vector<std::string> calls;
    for (const auto& [set, call] : settings) {
        EXPECT_OK(set());
        // Each setter must reach the running capturer as exactly one call, with none of the other
        // settings repeated.
        EXPECT_THAT(TakeCapturerCalls(), ElementsAre(call));
        calls.push_back(call);
    }
    EXPECT_OK(pEngine->Stop());
    ASSERT_OK(pEngine->AddSharedProcess(1));
    // The capturer made after Stop must get all the changed values. It also gets its sink, its
    // configuration and the shared process, so the list is only required to contain these calls.
    EXPECT_THAT(TakeCapturerCalls(), IsSupersetOf(calls));

    yqControl::SetOSVersion(WIN_OS{10});
    EXPECT_OK(pEngine->SetCaptureMode(KroScreenCaptureMode_Default));
    EXPECT_OK(pEngine->SetCaptureMode(eKroScreenCaptureMode{3}));
    // On this version of the system the default mode reaches the capturer as 6, while the value 3
    // goes through as it is.
    EXPECT_THAT(TakeCapturerCalls(), ElementsAre("SetCaptureMode(6)", "SetCaptureMode(3)"));
}

TEST_F(CaptureEngineTest, ForwardsTheFurtherListsAndMapsTheCapturersAnswers) {
    IKroScreenCaptureEngine& e = *pEngine;
    // These calls need a capturer: without one, CaptureEngineMethod63 fails, as the test above
    // shows.
    ASSERT_OK(e.AddSharedProcess(1));
    probe.Clear();
    // With a capturer, removing a null source is passed on as RemoveSource(0); without one the
    // engine answers by itself.
    EXPECT_THAT((std::vector{e.AddHandleEntryA(1), e.RemoveHandleEntryA(2), e.AddNameEntryA("a"),
                             e.RemoveNameEntryA("b"), e.AddIdEntry(3), e.RemoveIdEntry(4), e.AddHandleEntryB(5),
                             e.RemoveHandleEntryB(6), e.AddNameEntryB("c"), e.RemoveNameEntryB("d"),
                             e.CaptureEngineMethod63(7), e.CaptureEngineMethod67(8), e.RemoveScreenSource(nullptr)}),
                testing::Each(KRO_S_OK));
    EXPECT_THAT(TakeCapturerCalls(),
                ElementsAre("AddHandleEntryA(1)", "RemoveHandleEntryA(2)", "AddNameEntryA(a)", "RemoveNameEntryA(b)",
                            "AddIdEntry(3)", "RemoveIdEntry(4)", "AddHandleEntryB(5)", "RemoveHandleEntryB(6)",
                            "AddNameEntryB(c)", "RemoveNameEntryB(d)", "CaptureEngineMethod63(7)",
                            "CaptureEngineMethod67(8)", "RemoveSource(0)"));

    // Left is the capturer's answer, right what the host gets. Four codes pass unchanged, -305
    // becomes KRO_S_FALSE and 0x46004129 is folded into 0x46004004. The rest, even the positive 1,
    // become KRO_E_FAIL.
    const std::pair<ShareResult, KroResult> answers[] = {
        {-305, KRO_S_FALSE},      {0x46004003, 0x46004003}, {0x46004004, 0x46004004}, {0x46004008, 0x46004008},
        {0x46034105, 0x46034105}, {0x46004129, 0x46004004}, {0x46034104, KRO_E_FAIL}, {1, KRO_E_FAIL}};
    for (const auto& [answer, expected] : answers) {
        probe.Force("IShareCaptureEngine::AddIdEntry", static_cast<KroResult>(answer));
        EXPECT_EQ(e.AddIdEntry(1), expected) << answer;
    }
    probe.Force("IShareCaptureEngine::CaptureEngineMethod64", 77);
    // This method's answer bypasses the mapping: 77 comes back as it is, where AddIdEntry would
    // have turned it into KRO_E_FAIL.
    EXPECT_EQ(e.CaptureEngineMethod64(1, 2), 77u);
}

TEST_F(CaptureEngineTest, ChecksShareOptionsAndKeepsTheFirstThousand) {
    // Only the first element is 42. The array has 1600 bytes, so even the refused size of 1025
    // stays inside it.
    uint64_t value[200] = {42};
    const auto set = [&](uint32_t uOption, uint32_t uSize) {
        return pEngine->SetShareOption(eKroShareConfigOption{uOption}, value, uSize);
    };
    // A size has to suit its option: 13 is refused with 2 bytes here and accepted with 4 below,
    // and 1001 is refused with 4 and accepted with 8.
    EXPECT_THAT((std::vector{set(0, 4), set(13, 2), set(4, 4), set(1001, 4), set(1002, 1025), set(0x80000003, 1),
                             pEngine->SetShareOption(SHARE_CONFIG_SET_CAPTURE_MAX_FS, nullptr, 4)}),
                testing::Each(KRO_E_INVALIDARG));
    // KRO_E_NOTREADY says only that no capturer is there yet. The options are valid, and those
    // meant for a capturer are kept for it.
    EXPECT_THAT((std::vector{set(13, 4), set(0x40000001, 100), set(1002, 0), set(221, 1), set(13, 4)}),
                testing::Each(KRO_E_NOTREADY));
    // The capturer made next must still receive 42, which proves that the engine copied the value
    // when the option was set and did not keep the pointer.
    value[0] = 0;
    ASSERT_OK(pEngine->AddSharedProcess(1));
    // Options are replayed in the order they were set, and the repeated 13 is not merged with the
    // first. 0x40000001 and 1002 were accepted too but are not replayed.
    EXPECT_THAT(probe.Calls({"IShareCaptureEngine::SetShareOption"}),
                ElementsAre(testing::EndsWith("(13, 42, 4)"), testing::EndsWith("(221, 42, 1)"),
                            testing::EndsWith("(13, 42, 4)")));

    for (int i = 0; i < 1000; ++i) {
        ASSERT_OK(set(1001, 8));
    }
    // The comma ends the number, so a line with times=2000 would not be counted.
    EXPECT_EQ(trace.Count("add too much configs,times=200,"), 1u);
    EXPECT_OK(pEngine->Stop());
    probe.Clear();
    ASSERT_OK(pEngine->AddSharedProcess(1));
    // Three options were kept before the loop and a thousand more were set in it, yet the new
    // capturer gets 1000. The list is full at that size and survives Stop.
    EXPECT_EQ(probe.Count("IShareCaptureEngine::SetShareOption"), 1000u);
}

TEST_F(CaptureEngineTest, ThePickersChoiceCreatesACapturerUntilTheEngineIsGone) {
    // Counted before InitKroConfig, so that the subscriptions made from there on must be gone at
    // the end.
    const size_t uSubscriptions = configControl::LiveSubscriptions();
    ASSERT_OK(pEngine->InitKroConfig(7, KroSessionType_ScreenShare, 1));
    // The choice arrives as a configuration value under the same id 7 and session type that the
    // engine was initialised with. No method of the engine is called to share the window.
    kroStore::KroConfigHelper(7).SetKroConfig(KroSessionType_ScreenShare, "SetShareableContentFilterSeq",
                                              kroStore::KroConfigData(kChatWindow));
    // Lets the change reach the engine before it is asked for the share type.
    yqControl::Settle();
    eKroShareType eType{};
    EXPECT_OK(pEngine->GetShareType(&eType));
    EXPECT_EQ(eType, KroShareTypeWindow);
    EXPECT_OK(pEngine->SetShareableContentFilter(kChatWindow));
    EXPECT_EQ(Capture().At(80, 64), kChatColor);

    EXPECT_NE(module->PickerSink(), nullptr);
    EXPECT_OK(pEngine->ListenOnMacContentSharingPicker(false));
    EXPECT_EQ(module->PickerSink(), nullptr);
    // Listening is turned on again so that the check after Reset means something: the sink must
    // vanish because the engine does.
    EXPECT_OK(pEngine->ListenOnMacContentSharingPicker(true));
    // Drops the fixture's reference while the module is still there to be asked what the engine
    // has left behind.
    pEngine.Reset();
    EXPECT_EQ(module->PickerSink(), nullptr);
    EXPECT_EQ(module->CapturerCount(), 0u);
    EXPECT_EQ(configControl::LiveSubscriptions(), uSubscriptions);
    configControl::Reset();
}

/// A source of the host's own making, which fills the whole buffer with its id and leaves no room for a zero.
class HostSource final : public CKroObjectOf<IKroScreenSource> {
public:
    explicit HostSource(std::string id) : m_id(std::move(id)) {}

    KroResult GetSourceType(eKroScreenSourceType* pType) override {
        *pType = KroScreenSourceType_Desktop;
        return KRO_S_OK;
    }
    KroResult GetSourceId(char* pBuffer, uint32_t* pLength) override {
        // *pLength comes in as the size of the buffer and is left alone, so all of it counts as
        // used. The id is put at the right end behind zeros: "1000002" in ten characters becomes
        // "0001000002". It must not be longer than the buffer.
        std::fill_n(pBuffer, *pLength, '0');
        m_id.copy(pBuffer + *pLength - m_id.size(), m_id.size());
        return KRO_S_OK;
    }
    KroResult GetSourceName(char* pBuffer, int32_t* pLength) override {
        std::fill_n(pBuffer, *pLength, 'n');
        return KRO_S_OK;
    }
    // The engine has to manage with the type, the id and the name alone.
    KroResult GetSourceData(void*, uint32_t*) override { return KRO_E_NOTIMPL; }
    KroResult GetSourceRect(KroScreenRect*) override { return KRO_E_NOTIMPL; }
    KroResult GetSourceFlag(bool*) override { return KRO_E_NOTIMPL; }
    uint64_t GetSourceHandle() override { return 0; }

private:
    std::string m_id;
};

TEST_F(CaptureEngineTest, ReadsAHostsSourceWithinItsBuffers) {
    // In turn: a character after the number, no number at all, a number no source has, and one too
    // large for 64 bits. The zeros in front must not change the outcome.
    for (const char* pszId : {"1000002x", "display", "5", "99999999999999999999999"}) {
        EXPECT_EQ(pEngine->AddScreenSource(MakeRef<HostSource>(pszId).Get()), KRO_E_SCREEN_SOURCE_NOT_FOUND) << pszId;
    }
    EXPECT_OK(pEngine->AddScreenSource(MakeRef<HostSource>("1000002").Get()));
    // The name has no terminating zero, so reading has to stop at the end of the 256 characters.
    EXPECT_TRUE(trace.Has("szSourceName=" + std::string(256, 'n') + ", eKroScreenSourceType=1"));
    EXPECT_THAT(Capture().Size(), Pair(320, 240));
}

// Stop waits for the deliverer while the deliverer calls the engine. If Stop held a lock that
// SetCaptureFps needs, neither would ever go on.
TEST_F(CaptureEngineTest, ADelivererMaySetLimitsWhileStopWaitsForIt) {
    std::promise<KroResult> result;
    pSink->onPicture = [&] {
        // Holds the delivery until Stop has reached the capturer, so that the setter surely runs
        // in the middle of it.
        EXPECT_TRUE(WaitFor([&] { return probe.Count("IShareCaptureEngine::Stop") != 0; }));
        result.set_value(pEngine->SetCaptureFps(30));
    };
    ASSERT_OK(pEngine->SelectSharedDisplay(kSideDisplay));
    ASSERT_OK(pEngine->Start());
    // The sink stores the picture before it runs the hook, so this returns while the deliverer is
    // still waiting.
    ASSERT_TRUE(pSink->pictures.WaitForCount(1));
    EXPECT_OK(pEngine->Stop());
    // The setter reports failure during the stop, yet the engine keeps the new rate for the next
    // capturer.
    EXPECT_EQ(result.get_future().get(), KRO_E_FAIL);
    EXPECT_EQ(pEngine->GetCaptureFps(), 30u);
}

TEST_F(CaptureEngineTest, ADelivererMayStopTheEngine) {
    // Stop is called from within a delivery here, so it must not wait for that same delivery to
    // end.
    pSink->onPicture = [&] { EXPECT_OK(pEngine->Stop()); };
    ASSERT_OK(pEngine->SelectSharedDisplay(kSideDisplay));
    ASSERT_OK(pEngine->Start());
    RunFor(1s);
    // A second at the initial rate would bring several pictures; the first one ended the capture.
    EXPECT_EQ(pSink->pictures.Count(), 1u);
    EXPECT_EQ(module->CapturerCount(), 0u);
}

}  // namespace
}  // namespace kro::test
