/*
 * Checks helpers for callbacks, test probes and libraries. A sink list is changed from inside its
 * own round of calls, and a slot is given a new sink while the old one is being called. The probe
 * makes a thread's creation fail on demand, and a library is loaded from the directory of the
 * running module.
 */
#include <future>

#include <gmock/gmock.h>

#include "backends/util/YqProbe.h"
#include "backends/util/YqSinks.h"
#include "platform/util/YqSystem.h"
#include "platform/util/YqThread.h"
#include "support/Results.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

TEST(Sinks, ACallMayChangeTheList) {
    CYqSinkList<char> sinks;
    for (const char c : {'a', 'b', 'c'}) {
        EXPECT_TRUE(sinks.Add(c));
    }
    EXPECT_FALSE(sinks.Add('a'));
    std::string called;
    // The call for 'a' removes 'a' and 'b' and adds 'd'. 'b' is then skipped, 'c' is called and
    // removed, and 'd', added during the round, isn't called in it: "ac", with one sink left.
    sinks.ForEach([&](char c) {
        called += c;
        sinks.Remove(c);
        sinks.Remove('b');
        sinks.Add('d');
    });
    EXPECT_EQ(called, "ac");
    EXPECT_EQ(sinks.Size(), 1u);
}

TEST(Sinks, ReplacingASinkWaitsForTheCallInFlight) {
    int iOld = 0;
    int iNew = 0;
    CYqSinkSlot<int*> slot;
    slot.Set(&iOld);
    // Declared outside the call because the future of `std::async` waits for its task when
    // destroyed. Inside, it would wait for a `Set` that itself waits for the call to end.
    std::future<void> replaced;
    slot.Call([&](int&) {
        replaced = std::async(std::launch::async, [&] { slot.Set(&iNew); });
        EXPECT_EQ(replaced.wait_for(50ms), std::future_status::timeout);
    });
    replaced.get();
    slot.Call([](int& i) { ++i; });
    EXPECT_EQ(iOld, 0);
    EXPECT_EQ(iNew, 1);
}

TEST(Probe, JournalsCallsAndForcesAnswers) {
    CYqProbe probe;
    // Only one call is forced to fail, so the second creation succeeds; the journal has both.
    probe.Force("CreateUserTaskThread", KRO_E_FAIL, 1);
    EXPECT_FALSE(MakeTaskThread("first"));
    EXPECT_TRUE(MakeTaskThread("second"));
    EXPECT_THAT(probe.Calls(), ElementsAre("CreateUserTaskThread(first)", "CreateUserTaskThread(second)"));
}

TEST(Modules, ALibraryIsFoundBesideTheProgram) {
    // An address within this module, by which its directory is found.
    static const char s_anchor = 0;
    char directory[2048];
    ASSERT_TRUE(kro_get_module_path(&s_anchor, directory, sizeof(directory)));
    EXPECT_FALSE(kro_get_module_path(&s_anchor, directory, 1));

    const std::string prefix = std::string(directory) + "/";
    EXPECT_EQ(YqLoadLibrary((prefix + YqLibraryFileName("missing")).c_str()), nullptr);
    void* pLibrary = YqLoadLibrary((prefix + YqLibraryFileName("kro")).c_str());
    ASSERT_NE(pLibrary, nullptr);
    EXPECT_NE(YqFindSymbol(pLibrary, "KroInit"), nullptr);
    EXPECT_EQ(YqFindSymbol(pLibrary, "KroMissing"), nullptr);
    YqFreeLibrary(pLibrary);
}

}  // namespace
}  // namespace kro::test
