/*
 * Tests the config store, which keeps values by call and group beyond the life of the helper that
 * set them, and the media entities shared by kind and call. Changes reach subscribers on the
 * config-store thread, so a test either lets that thread settle or follows a callback through an
 * atomic iStage that both share. After each test the fixture resets the store and expects no
 * subscription and no thread to be left.
 */
#include <thread>

#include <gmock/gmock.h>

#include "backends/config/ConfigControl.h"
#include "backends/util/YqControl.h"
#include "support/Recorder.h"
#include "support/Results.h"

namespace kro::test {
namespace {

using namespace kroStore;
using testing::ElementsAre;

class ConfigStore : public testing::Test {
protected:
    void TearDown() override {
        configControl::Reset();
        EXPECT_EQ(configControl::LiveSubscriptions(), 0u);
        EXPECT_EQ(yqControl::RunningThreads(), 0u);
    }
};

TEST_F(ConfigStore, ValuesBelongToACallAndAGroupAndOutliveTheirHelper) {
    KroConfigHelper(7).SetKroConfig(1, "fps", KroConfigData(30));
    KroConfigData value;
    // The helper that set the value is already gone. Here the call comes first and the group last.
    EXPECT_OK(GetKroConfigValue(7, "fps", value, 1));
    EXPECT_EQ(value.ToString(), "30");
    EXPECT_EQ(GetKroConfigValue(7, "fps", value, 2), KRO_E_NOTFOUND);
    EXPECT_TRUE(KroConfigHelper(8).GetKroConfig(1, "fps").IsEmpty());
    EXPECT_EQ(KroConfigData("12").ToUInt32(), 12u);

    EXPECT_FALSE(KroConfigHelper().GetFeatureToggle(186).ToBool());
    configControl::SetFeatureToggle(186, true);
    EXPECT_TRUE(KroConfigHelper().GetFeatureToggle(186).ToBool());
}

TEST_F(ConfigStore, EverySubscriberOfTheCallHearsAChangeOnTheStoresThread) {
    Recorder<std::string> heard;
    const auto listener = [&](const std::string& name) {
        return [&heard, name](const KroConfigEvent& event) {
            heard.Add(name + event.value.ToString() + " " + yqControl::CurrentThreadName());
        };
    };
    KroConfigHelper helper(7);
    KroConfigHelper otherCall(8);
    // A subscription that names no group hears the change in group 1 here, and changes in group 0
    // in the tests below.
    const KroSubscriptionId first = helper.SubscribeConfig("fps", listener("a"));
    helper.SubscribeConfig("fps", listener("b"));
    helper.SubscribeConfig("fps", listener("other group"), 2);
    helper.SubscribeConfig("size", listener("other key"));
    otherCall.SubscribeConfig("fps", listener("other call"));

    helper.SetKroConfig(1, "fps", KroConfigData(5));
    // Value 5 has to be delivered before the first subscription is cancelled, or a5 could be
    // missing.
    yqControl::Settle();
    helper.UnsubscribeConfig(first);
    helper.SetKroConfig(1, "fps", KroConfigData(6));
    yqControl::Settle();
    EXPECT_THAT(heard.Items(), ElementsAre("a5 config-store", "b5 config-store", "b6 config-store"));
}

TEST_F(ConfigStore, CancellingWaitsForARunningCallbackButNotInsideIt) {
    KroConfigHelper helper(7);
    std::atomic<int> iStage{0};
    helper.SubscribeConfig("other", [](const KroConfigEvent&) {});  // Keeps the thread, so no join hides a fault.
    const KroSubscriptionId id = helper.SubscribeConfig("slow", [&](const KroConfigEvent&) {
        iStage = 1;
        // The count falls from 2 to 1 once UnsubscribeConfig has taken this subscription out,
        // while the callback still runs. That call must then wait for stage 2; if it returned
        // early, the check after it could still find 1.
        EXPECT_TRUE(WaitFor([] { return configControl::LiveSubscriptions() == 1; }));
        iStage = 2;
    });
    helper.SetKroConfig(0, "slow", KroConfigData(1));
    ASSERT_TRUE(WaitFor([&] { return iStage == 1; }));
    helper.UnsubscribeConfig(id);
    EXPECT_EQ(iStage, 2);

    helper.SubscribeConfig("self", [&](const KroConfigEvent&) {
        // Waiting for the running callback here would mean waiting for itself, and stage 3 would
        // never come.
        helper.UnsubscribeAll();
        iStage = 3;
    });
    helper.SetKroConfig(0, "self", KroConfigData(1));
    EXPECT_TRUE(WaitFor([&] { return iStage == 3; }));
}

TEST_F(ConfigStore, AHelperEndsWithoutWaitingForAnothersCallback) {
    KroConfigHelper busy(7);
    std::atomic<int> iStage{0};
    busy.SubscribeConfig("slow", [&](const KroConfigEvent&) {
        iStage = 1;
        // The callback runs on until the helper of call 8 has ended. If that end waited for this
        // callback, stage 2 would not come.
        EXPECT_TRUE(WaitFor([&] { return iStage == 2; }));
    });
    busy.SetKroConfig(0, "slow", KroConfigData(1));
    ASSERT_TRUE(WaitFor([&] { return iStage == 1; }));
    std::thread closing([&] { busy.UnsubscribeAll(); });
    EXPECT_TRUE(WaitFor([] { return configControl::LiveSubscriptions() == 0; }));

    KroConfigHelper(8).SubscribeConfig("other", [](const KroConfigEvent&) {});
    iStage = 2;
    closing.join();
}

TEST_F(ConfigStore, EntitiesAreSharedByKindAndCallAndReleasedByPointer) {
    IZindleEntity* pFirst = nullptr;
    IZindleEntity* pSecond = nullptr;
    ASSERT_OK(createZindleEntity(KroMediaType_MainAudio, 7, &pFirst));
    ASSERT_OK(createZindleEntity(KroMediaType_MainAudio, 7, &pSecond));
    EXPECT_EQ(pFirst, pSecond);
    pFirst->SetBitRate(64000);

    // Call 99 is wrong, but the pointer finds the entity and gives up one of its two references;
    // only the second release ends it.
    EXPECT_OK(releaseZindleEntity(KroMediaType_MainAudio, 99, pFirst));
    EXPECT_EQ(configControl::FindEntity(KroMediaType_MainAudio, 7).value().uBitRate, 64000u);
    EXPECT_OK(releaseZindleEntity(KroMediaType_MainAudio, 7, pSecond));
    EXPECT_EQ(configControl::LiveEntities(), 0u);
}

}  // namespace
}  // namespace kro::test
