#include <thread>

#include "core/KroObserverManager.h"
#include "support/Results.h"

namespace kro::test {
namespace {

TEST(ObserverTurn, AnObserverCanWaitForAThreadThatHasAnEventToDeliver) {
    const auto pManager = MakeRef<CKroObserverManager>();
    int iCalls = 0;
    pManager->AddGroup(ObserverKindOf<int>());
    pManager->addOneObserver(ObserverKindOf<int>(), &iCalls);
    auto count = [](int& iCount) { ++iCount; };

    auto stopTheOtherThread = [&](int&) {
        std::thread other([&] { EXPECT_EQ(pManager->Notify<int>(count), KRO_S_FALSE); });
        const CKroObserverManager::DropOtherEvents dropping(pManager);
        other.join();
        EXPECT_OK(pManager->Notify<int>(count));
    };
    EXPECT_OK(pManager->Notify<int>(stopTheOtherThread));
    EXPECT_EQ(iCalls, 1);

    const CKroObserverManager::DropOtherEvents outsideAnyObserver(pManager);
    std::thread([&] { EXPECT_OK(pManager->Notify<int>(count)); }).join();
    EXPECT_EQ(iCalls, 2);
}

}  // namespace
}  // namespace kro::test
