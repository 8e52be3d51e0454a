/*
 * Checks the helpers that create objects and hand them out, and the counter for external
 * references. CreateObject makes an object, runs its Init and lets a rule decide which results
 * count as failure. HandOutKept does the same for an object that is stored and shared by later
 * callers.
 */
#include <gmock/gmock.h>

#include "core/KroExternalRef.h"
#include "engine/KroFactory.h"
#include "platform/util/KroObject.h"
#include "support/Results.h"

namespace kro::test {
namespace {

// Init returns what it is given, so a test can choose the outcome.
struct Product final : CKroObject<Offers<>, IKroUnknown> {
    KroResult Init(KroResult result) { return result; }
};

TEST(Factory, EachRuleJudgesInitAndOnlySuccessHandsOut) {
    // The rules differ in two cases: whether KRO_S_FALSE counts as success, and whether an error
    // code reaches the caller or becomes KRO_E_FAIL.
    const struct {
        InitRule eRule;
        KroResult forNothingDone;
        KroResult forNotReady;
    } kRules[] = {{InitRule::NonZeroFails, KRO_E_FAIL, KRO_E_FAIL},
                  {InitRule::FailurePassedOn, KRO_S_OK, KRO_E_NOTREADY},
                  {InitRule::NonZeroPassedOn, KRO_E_FAIL, KRO_E_NOTREADY}};
    for (const auto& rule : kRules) {
        const auto create = [&](KroResult init) {
            RefPtr<IKroUnknown> pObject;
            const KroResult result = CreateObject<Product>(pObject.Receive(), rule.eRule, InitWith(init));
            // The final result decides and not Init's: under FailurePassedOn, KRO_S_FALSE becomes
            // KRO_S_OK and the object is handed out.
            EXPECT_EQ(pObject ? pObject->GetReference() : 0, result == KRO_S_OK ? 1u : 0u);
            return result;
        };
        EXPECT_OK(create(KRO_S_OK));
        EXPECT_EQ(create(KRO_S_FALSE), rule.forNothingDone);
        EXPECT_EQ(create(KRO_E_NOTREADY), rule.forNotReady);
    }
}

TEST(Factory, AKeptObjectIsMadeUntilItSucceedsAndThenShared) {
    RefPtr<Product> pKept;
    RefPtr<IKroUnknown> pFirst;
    RefPtr<IKroUnknown> pSecond;
    // Acts as a maker that has run out of memory.
    const auto none = [] { return RefPtr<Product>(); };
    EXPECT_EQ(HandOutKept(pKept, pFirst.Receive(), none, InitWith(KRO_S_OK)), KRO_E_OUTOFMEMORY);
    EXPECT_EQ(HandOutKept(pKept, pFirst.Receive(), MakeRef<Product>, InitWith(KRO_S_FALSE)), KRO_E_FAIL);
    EXPECT_FALSE(pKept || pFirst);

    ASSERT_OK(HandOutKept(pKept, pFirst.Receive(), MakeRef<Product>, InitWith(KRO_S_OK)));
    // Both the maker and Init would fail here, so success proves that neither is used once an
    // object is kept.
    EXPECT_OK(HandOutKept(pKept, pSecond.Receive(), none, InitWith(KRO_E_FAIL)));
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_EQ(pKept->GetReference(), 3u);
}

TEST(ExternalRef, TellsEachCountAndWrapsBelowZero) {
    struct Sink final : IKroExternalRefSink {
        uint32_t OnExternalRefAdded(uint32_t uCount) override { return added.emplace_back(uCount); }
        uint32_t OnRefReleased(uint32_t uCount) override { return released.emplace_back(uCount); }
        std::vector<uint32_t> added, released;
    } sink;
    CKroExternalRef counter;
    EXPECT_EQ(counter.AddExternalRef(nullptr), 1u);
    EXPECT_EQ(counter.AddExternalRef(&sink), 2u);
    EXPECT_EQ(counter.ReleaseExternalRef(nullptr), 1u);
    counter.ReleaseExternalRef(&sink);
    // The count goes from 1 to 0 above and from 0 to UINT32_MAX here. The sink hears of the calls
    // it is passed to, and not of those made with null.
    counter.ReleaseExternalRef(&sink);
    EXPECT_THAT(sink.added, ::testing::ElementsAre(2));
    EXPECT_THAT(sink.released, ::testing::ElementsAre(0, UINT32_MAX));
}

}  // namespace
}  // namespace kro::test
