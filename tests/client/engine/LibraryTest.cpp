/*
 * Checks the library-wide free functions: counted start and stop, tracing, failure callbacks,
 * version texts, network metrics, the sharing host and the shared package pool. A CYqProbe records
 * the calls that reach the engines underneath and can force their results, while a TraceRecorder
 * collects the log lines. Much of what is tested is process-wide state, such as the use count, the
 * trace sink and the stored settings. A test therefore has to balance KroInit with KroUninit and
 * put back what it changes, or later tests begin with a changed library.
 */
#include <cstring>
#include <thread>

#include <gmock/gmock.h>

#include "backends/config/ConfigControl.h"
#include "backends/rtp/NaspControl.h"
#include "backends/util/YqControl.h"
#include "backends/video/DaxControl.h"
#include "kro/KroMediaPackage.h"
#include "support/Engine.h"
#include "support/Recorder.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Serves both as the filter for the probe and as the expected sequence of one full start and stop,
// so the order of the names matters.
const std::vector<std::string> kLifecycleCalls = {"TolanDaxInit",      "YqUtilInit",     "NASPInit",
                                                  "NASPUninit",        "YqUtilCleanup",  "TolanDaxUninit",
                                                  "ShareEngineUninit", "DestroyInstance"};

TEST(Library, OnlyTheFirstInitAndTheLastUninitReachTheEngines) {
    CYqProbe probe;
    TraceRecorder trace;
    // The second round shows that the use count really came back to zero and that the library can
    // be started again in the same process.
    for (int round = 0; round < 2; ++round) {
        probe.Clear();
        EXPECT_OK(KroInit(0));
        EXPECT_OK(KroInit(0));
        KroStopRYLHost();  // Loads the sharing module.
        EXPECT_OK(KroUninit());
        EXPECT_THAT(probe.Names(kLifecycleCalls), ElementsAre("TolanDaxInit", "YqUtilInit", "NASPInit"));

        EXPECT_OK(KroUninit());
        // One KroUninit more than there were inits still succeeds. It must not reach the engines
        // again, which the comparison with the whole list below would reveal.
        EXPECT_OK(KroUninit());
        EXPECT_EQ(probe.Names(kLifecycleCalls), kLifecycleCalls);
        EXPECT_EQ(yqControl::RunningThreads(), 0u);
    }
    // Four successful inits in two rounds log this line twice, so a nested KroInit does not repeat
    // it.
    EXPECT_EQ(
        trace.Count(
            "KroInit SDK version = [15.3.0.5072], build number = [KRO build:5072, KRO revision:6ee2d3c],KRO version:15.3.0.5072, build timestamp:"),
        2u);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Info, "KroUninit still using, g_uGlobalRef=1"));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "KroUninit done already, g_uGlobalRef=0"));
}

TEST(Library, NeedsTheVideoEngineButOutlivesOtherFailures) {
    CYqProbe probe;
    TraceRecorder trace;
    // The last argument limits the forced result to one call, which is why the later KroInit(0)
    // succeeds. KRO_S_FALSE is no error code, yet KroInit turns it into KRO_E_FAIL.
    probe.Force("TolanDaxInit", KRO_S_FALSE, 1);
    EXPECT_EQ(KroInit(5), KRO_E_FAIL);
    // The failed init started none of the other engines, so this call has nothing to undo: the
    // probe has seen TolanDaxInit alone, with the 5 passed through.
    EXPECT_OK(KroUninit());
    EXPECT_THAT(probe.Calls(kLifecycleCalls), ElementsAre("TolanDaxInit(5)"));

    for (const char* pCall : {"NASPInit", "NASPUninit", "TolanDaxUninit"}) {
        probe.Force(pCall, KRO_E_FAIL);
    }
    EXPECT_OK(KroInit(0));
    EXPECT_OK(KroUninit());
    EXPECT_EQ(probe.Count("DestroyInstance"), 1u);
    // The trace covers both halves of the test: the first line stems from the forced KRO_S_FALSE
    // above, the other three from the failures that init and uninit tolerate. The spelling has to
    // match the logged text.
    for (const char* pLine :
         {"init daxclient fail", "KroInit init nasp fail", "uninit nasp fail", "unint daxclient fail"}) {
        EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, pLine)) << pLine;
    }
}

TEST(Library, InitAndUninitPairUpAcrossThreads) {
    CYqProbe probe;
    // Each Library object holds one init for its scope. Scopes of the two threads may overlap and
    // share a start, so the number of engine starts differs from run to run and only its balance
    // with the cleanups can be checked.
    const auto use = [] {
        for (int i = 0; i < 20; ++i) {
            const Library library;
        }
    };
    std::thread other(use);
    use();
    other.join();
    EXPECT_EQ(probe.Count("YqUtilInit"), probe.Count("YqUtilCleanup"));
    EXPECT_EQ(yqControl::RunningThreads(), 0u);
}

TEST(Library, TraceSinkHearsLinesUpToTheLevelUntilItIsRemoved) {
    struct Sink final : IKroTraceSink {
        // Puts the level in front of the text, so that one string comparison checks both, as in
        // "1[KRO] ...".
        void OnTrace(uint32_t uLevel, const char* pText) override { lines.Add(std::to_string(uLevel) + pText); }
        Recorder<std::string> lines;
    } sink;

    EXPECT_OK(KroSetMediaEngineOption(KroOption_TraceSink, static_cast<IKroTraceSink*>(&sink), 0));
    int32_t iLevel = KroTraceLevel_Warning;
    EXPECT_OK(KroSetMediaEngineOption(KroOption_TraceMaxLevel, &iLevel, sizeof(iLevel)));
    EXPECT_THAT(sink.lines.Take(), Contains(HasSubstr("set max level to 1")));
    // The library is not in use here, so this call does nothing but log a warning, which is just
    // within the maximum level set above.
    KroUninit();
    EXPECT_THAT(sink.lines.Take(), ElementsAre("1[KRO] KroUninit done already, g_uGlobalRef=0"));

    // The sink is a local variable, so it has to be unregistered before the test returns, or later
    // trace lines would go to a dead object.
    EXPECT_OK(KroSetTraceSink(nullptr));
    EXPECT_OK(KroSetTraceMaxLevel(KroTraceLevel_Info));
    KroUninit();
    EXPECT_THAT(sink.lines.Take(), IsEmpty());
}

TEST(Library, FailureCallbacksReachTheirEngines) {
    CYqProbe probe;
    EXPECT_OK(KroSetCrashEventFunc([](const char*) {}));
    EXPECT_OK(KroSetCrashEventFunc(nullptr));
    EXPECT_THAT(probe.Calls({"set_util_external_crash_sink"}),
                ElementsAre("set_util_external_crash_sink(1)", "set_util_external_crash_sink(0)"));

    // Converting the lambda to a plain function pointer gives one value that can be compared with
    // what the engine settings hold.
    const KroUnrecoverableErrorCallback pCallback = [](int32_t) {};
    EXPECT_OK(KroSetFenraSDKSetUnrecoverableErrorCallback(pCallback));
    EXPECT_EQ(daxControl::ReadLibrarySettings().pErrorCallback, pCallback);
    EXPECT_OK(KroSetFenraSDKSetUnrecoverableErrorCallback(nullptr));
}

TEST(Library, TellsItsVersionAndBuild) {
    KroVersionRecord version{};
    EXPECT_OK(KroGetVersion(&version));
    EXPECT_THAT((std::vector{version.uMajor, version.uMinor, version.uPatch, version.uBuild}),
                ElementsAre(15, 3, 0, 5072));
    EXPECT_EQ(KroGetVersion(nullptr), KRO_E_INVALIDARG);

    // The text has 36 characters and needs 37 bytes with its terminator. Told of 36, the call
    // fails but has already zeroed those 36 bytes; the two beyond them show that it stays within
    // the given length.
    std::string text(38, 'x');
    int32_t iLength = 36;
    EXPECT_EQ(KroGetBuildInfo(text.data(), &iLength), KRO_E_OUTOFMEMORY);
    EXPECT_EQ(text, std::string(36, '\0') + "xx");
    // With 37 the text just fits. The length comes back as 36, without the terminator, and the
    // last of the 38 bytes is still untouched.
    iLength = 37;
    EXPECT_OK(KroGetBuildInfo(text.data(), &iLength));
    EXPECT_STREQ(text.c_str(), "KRO build:5072, KRO revision:6ee2d3c");
    EXPECT_EQ(iLength, 36);
    EXPECT_EQ(text.back(), 'x');
}

TEST(Library, TextGettersRefuseBadBuffers) {
    for (const auto get : {KroGetBuildInfo, KroGetFenraSDKVersion, KroGetAIModuleDescription}) {
        char c = 'x';
        int32_t iLength = 1;
        EXPECT_EQ(get(nullptr, &iLength), KRO_E_INVALIDARG);
        EXPECT_EQ(get(&c, nullptr), KRO_E_INVALIDARG);
        iLength = -1;
        // A refused call must not write, so the one-byte buffer keeps its 'x'.
        EXPECT_EQ(get(&c, &iLength), KRO_E_INVALIDARG);
        EXPECT_EQ(c, 'x');
    }
}

TEST(Library, SdkVersionComesFromTheStoreWhileInitialised) {
    const auto read = [] {
        char text[16];
        int32_t iLength = sizeof(text);
        EXPECT_OK(KroGetFenraSDKVersion(text, &iLength));
        return std::string(text, static_cast<size_t>(iLength));
    };
    // The value is stored before the library starts and still reads as empty, which ties the
    // getter to the initialised state and not to the presence of the setting.
    kroStore::KroConfigHelper(0).SetKroConfig(5, "FenraSDKVersion", kroStore::KroConfigData("2.4"));
    EXPECT_EQ(read(), "");
    {
        const Library library;
        EXPECT_EQ(read(), "2.4");
    }
    EXPECT_EQ(read(), "");
    configControl::Reset();
}

TEST(Library, AIModuleDescriptionIsCutToTheBuffer) {
    std::string text(4096, 'x');
    int32_t iLength = 4096;
    EXPECT_OK(KroGetAIModuleDescription(text.data(), &iLength));
    EXPECT_STREQ(text.c_str(), R"({"modules":[{"name":"pellit","priority":1},{"name":"zrk_engine","priority":2},)"
                               R"({"name":"fenra","priority":3},{"name":"vorn","priority":3}]})");
    // The text is 138 characters long, and the rest of the 4096 bytes has been zeroed too, not
    // just the one terminator.
    EXPECT_EQ(text.find_first_not_of('\0', 138), std::string::npos);

    // Unlike KroGetBuildInfo, this getter cuts the text: 10 bytes hold 9 characters and the
    // terminator, and the length stays 10. A length of 0 is refused, as there is no room for a
    // terminator.
    iLength = 10;
    EXPECT_OK(KroGetAIModuleDescription(text.data(), &iLength));
    EXPECT_STREQ(text.c_str(), R"({"modules)");
    EXPECT_EQ(iLength, 10);
    iLength = 0;
    EXPECT_EQ(KroGetAIModuleDescription(text.data(), &iLength), KRO_E_INVALIDARG);
}

TEST(Library, NetworkMetricsAreCopiedAroundTheHostsOwnBytes) {
    KroNetworkMetrics metrics;
    // The pattern marks the bytes that the call leaves alone, which the checks on entry 9 and on
    // the reserved bytes rely on.
    std::memset(&metrics, 0xAB, sizeof(metrics));
    EXPECT_OK(KroGetNetworkMetrics(&metrics, nullptr, 0));
    EXPECT_THAT(metrics.ratios, ElementsAre(0, 0, 1));
    EXPECT_EQ(metrics.entries[0].uKind, 3u);

    nasp::AggregateNetworkMetricStats stats{};
    stats.blocks[5][23] = 1.5;
    stats.uFlag = 1;
    // A kind of 7 is not handed on and comes out as 3, whereas entry 8 with kind 2 is copied byte
    // for byte.
    stats.entries[2].uKind = 7;
    stats.entries[8] = {2, 99, {1, 2, 3}};
    naspControl::SetNetworkMetrics(stats);
    EXPECT_OK(KroGetNetworkMetrics(&metrics, nullptr, 0));
    naspControl::Reset();
    EXPECT_EQ(metrics.blocks[5][23], 1.5);
    EXPECT_EQ(metrics.uFlag, 1);
    EXPECT_EQ(metrics.entries[2].uKind, 3u);
    EXPECT_EQ(std::memcmp(&metrics.entries[8], &stats.entries[8], sizeof(metrics.entries[8])), 0);
    EXPECT_EQ(metrics.entries[9].uValue, 0xABABABABu);
    EXPECT_THAT(metrics.reserved, ElementsAre(0xAB, 0xAB, 0xAB));
    EXPECT_EQ(KroGetNetworkMetrics(nullptr, nullptr, 0), KRO_E_INVALIDARG);
}

TEST(Library, SharingHostAnswersAreMapped) {
    const Library library;
    CYqProbe probe;

    // The forced load failure lasts for one call. The next launch gets past loading, so a failed
    // load is not remembered.
    probe.Force("YqLoadLibrary", KRO_E_FAIL, 1);
    EXPECT_EQ(KroLaunchRYLHost(), KRO_E_NOTREADY);
    probe.Force("LaunchRYLHost", 0x46004129);
    EXPECT_EQ(KroLaunchRYLHost(), KRO_E_NOTIMPL);
    probe.Force("StopRYLHost", static_cast<KroResult>(-305));
    EXPECT_EQ(KroStopRYLHost(), KRO_S_FALSE);
}

TEST(Library, HandsOutOnePoolThatSurvivesItsDestroyCall) {
    RefPtr<IKroMediaPackageAllocator> pFirst;
    RefPtr<IKroMediaPackageAllocator> pSecond;
    ASSERT_OK(KroCreateMediaPackageAllocator(0, pFirst.Receive()));
    // The call reports success, but the pool lives on while pFirst holds it, and the next create
    // returns the same object although it asks for 64. The count of 2 is made up of the two
    // pointers here.
    EXPECT_OK(KroDestoryMediaPackageAllocator());
    ASSERT_OK(KroCreateMediaPackageAllocator(64, pSecond.Receive()));
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_EQ(pFirst->GetReference(), 2u);
}

}  // namespace
}  // namespace kro::test
