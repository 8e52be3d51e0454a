// Loading and unloading the sharing module. No control is held here, so the file really comes and goes.
#include "CaptureDoubles.h"
#include "backends/share/VirtualDesktop.h"
#include "kro/KroMediaEngine.h"
#include "kro/KroScreenSource.h"
#include "support/ShareModule.h"

namespace kro::test {
namespace {

using namespace share_module;
using testing::ElementsAre;

using ShareModuleLoadingTest = CaptureTest;

TEST_F(ShareModuleLoadingTest, LoadsOnFirstUseAndAgainAfterShutdown) {
    uint32_t uAffinity = 0;
    // Zero means failure for the two affinity functions. Before the module is loaded this call
    // fails, and it does not load the module either, as the next line checks.
    EXPECT_EQ(KroSetWindowDisplayAffinity(WindowHandle(kChatWindow), 17), 0);
    EXPECT_EQ(probe.Count("YqLoadLibrary"), 0u);
    // Counted before anything is loaded, to be compared after shutdown: a thread left behind by
    // the module would raise the number.
    const size_t uThreads = yqControl::RunningThreads();

    EXPECT_OK(KroLaunchRYLHost());
    EXPECT_OK(KroStopRYLHost());
    // Stopping the host does not unload the module, so the same call that failed above now works.
    EXPECT_NE(KroSetWindowDisplayAffinity(WindowHandle(kChatWindow), 17), 0);
    EXPECT_NE(KroGetWindowDisplayAffinity(WindowHandle(kChatWindow), &uAffinity), 0);
    EXPECT_EQ(uAffinity, 17u);

    KroUninit();
    ASSERT_OK(KroInit(0));
    EXPECT_EQ(yqControl::RunningThreads(), uThreads);
    // The library has been initialised again but the module has not: it is loaded by the next
    // launch, not by KroInit.
    EXPECT_EQ(KroGetWindowDisplayAffinity(WindowHandle(kChatWindow), &uAffinity), 0);
    EXPECT_OK(KroLaunchRYLHost());
    EXPECT_THAT(probe.Names({"ShareEngineInit", "ShareEngineUninit"}),
                ElementsAre("ShareEngineInit", "ShareEngineUninit", "ShareEngineInit"));
}

TEST_F(ShareModuleLoadingTest, EverythingAnswersWithoutTheModuleUntilItAppears) {
    // Fails once only. Without a path there is nothing to load, and no line of the module's loader
    // is logged, unlike the failed load further down.
    probe.Force("kro_get_module_path", KRO_E_FAIL, 1);
    EXPECT_EQ(KroLaunchRYLHost(), KRO_E_NOTREADY);
    EXPECT_FALSE(trace.Has("CKroAsModule"));
    probe.Force("YqLoadLibrary", KRO_E_FAIL);
    EXPECT_EQ(KroLaunchRYLHost(), KRO_E_NOTREADY);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, "CKroAsModule::Init load appshare module fail"));

    RefPtr<IKroMediaEngine> pMediaEngine;
    RefPtr<IKroScreenSourceEnumerator> pList;
    // Starts at 1, so the 0 read below must have been written by the call.
    uint32_t uCount = 1;
    ASSERT_OK(KroCreateMediaEngine(pMediaEngine.Receive()));
    ASSERT_OK(pMediaEngine->CreateScreenSourceEnumerator(pList.Receive(), KroScreenSourceType_Desktop, false));
    EXPECT_OK(pList->GetNumber(&uCount));
    EXPECT_EQ(uCount, 0u);
    // The enumerator can be created and reports an empty list; only an explicit refresh tells that
    // the module is absent.
    EXPECT_EQ(pList->Refresh(), KRO_E_FAIL);

    const auto pEngine = RefPtr<IKroScreenCaptureEngine>::Adopt(KroCreateScreenCaptureEngine(nullptr));
    EXPECT_EQ(pEngine->SelectSharedDisplay(kMainDisplay), KRO_E_FAIL);
    EXPECT_EQ(pEngine->ListenOnMacContentSharingPicker(true), KRO_E_FAIL);
    EXPECT_EQ(pEngine->Start(), KRO_E_NOTREADY);
    EXPECT_OK(pEngine->Stop());

    // The same engine object is used again, so a failed load is not remembered: the next call
    // tries once more.
    probe.StopForcing("YqLoadLibrary");
    EXPECT_OK(pEngine->SelectSharedDisplay(kMainDisplay));
    EXPECT_OK(pEngine->Start());
    yqControl::Settle();
}

TEST_F(ShareModuleLoadingTest, RefusesAModuleThatLacksAnEntryPoint) {
    for (const std::string name : {"CreateShareCaptureEngine", "EnableScreenShareHWEncode", "GetGPUDetectorResult",
                                   "ConfigureContentSharingPicker"}) {
        yqControl::HideSymbol(name);
        EXPECT_EQ(KroLaunchRYLHost(), KRO_E_NOTREADY);
        // A module that is refused for one absent function must not be used for its others either.
        EXPECT_EQ(KroSetWindowDisplayAffinity(WindowHandle(kChatWindow), 1), 0);
        EXPECT_TRUE(trace.Has(KroTraceLevel_Error, "CKroAsModule::Init fail get proc address of " + name));
    }
    // The entry points are looked up before the engine is initialised, so a refused module has not
    // been started at all.
    EXPECT_EQ(probe.Count("ShareEngineInit"), 0u);
}

}  // namespace
}  // namespace kro::test
