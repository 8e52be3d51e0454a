/*
 * Checks how a sync box picks the member that drives its common clock, and which members it turns
 * away. The tests join fake members that keep the controller and the source flag the box hands
 * them in a CKroSyncMembership. Timestamps go in through a member's membership and come out
 * through the box's statistics, so a report shows there if its sender is the current source.
 * Reference counts are compared as well, to show that the box lets go of what it has removed or
 * refused.
 */
#include "support/Results.h"
#include "sync/KroMediaSyncBox.h"
#include "sync/KroSyncMembership.h"
#include "track/KroMediaTrackImp.h"

namespace kro::test {
namespace {

class PlainTrack : public CKroMediaTrack<IKroMediaTrack> {
public:
    PlainTrack() : CKroMediaTrack("IKroMediaTrack", KroTrackRole_Remote) {}
    KroResult GetTrackType(KroTrackType* pType) override { return WriteOut(pType, KroTrackType_Video); }
};

class Member final : public CKroObject<Offers<IKroMediaSyncObject>, PlainTrack, IKroMediaSyncObject> {
public:
    /// Without a priority it writes none.
    explicit Member(std::optional<uint32_t> priority) : m_priority(priority) {}

    // Without a priority the call still succeeds and leaves *pPriority as it was, so the result
    // code alone doesn't tell the caller that no priority was given.
    KroResult GetSyncObjectType(uint32_t* pPriority) override {
        return m_priority ? WriteOut(pPriority, *m_priority) : KRO_S_OK;
    }
    KroResult SetSyncSource(bool bSource) override {
        sync.SetSource(bSource);
        return KRO_S_OK;
    }
    KroResult SetSyncController(IKroMediaSyncController* pController) override {
        sync.SetController(pController);
        return KRO_S_OK;
    }

    // The callback does nothing. What counts is whether AsSource gives back a value, not which
    // result that value holds.
    bool IsSource() const {
        return sync.AsSource([](auto&) { return KRO_S_OK; }).has_value();
    }

    CKroSyncMembership sync;

private:
    const std::optional<uint32_t> m_priority;
};

class SyncBoxTest : public ::testing::Test {
protected:
    RefPtr<Member> Join(uint32_t uPriority) {
        auto pMember = MakeRef<Member>(uPriority);
        EXPECT_OK(m_pBox->AddTrack(pMember.Get()));
        return pMember;
    }

    /// 0 after a reset.
    uint32_t CommonTimestamp() {
        KroMediaSyncStatistics statistics{};
        EXPECT_OK(m_pBox->GetStatistics(&statistics));
        return statistics.uCommonTimestamp;
    }

    RefPtr<IKroMediaSyncBox> m_pBox = MakeRef<CKroMediaSyncBox>();
};

TEST_F(SyncBoxTest, TheEarliestMemberOfTheBestPriorityDrivesTheClockWhichRestartsWithEachNewSource) {
    const auto pFirst = Join(127);
    pFirst->sync.ReportTimestamp(10);
    const auto pEqual = Join(127);
    // A tie doesn't displace the member that joined first, so the 20 is ignored and the clock
    // stays at 10. Both members still share one controller.
    pEqual->sync.ReportTimestamp(20);
    EXPECT_EQ(CommonTimestamp(), 10u);
    EXPECT_EQ(pEqual->sync.Controller(), pFirst->sync.Controller());

    // The lower number wins: 3 takes over from 127 and the clock restarts. The 30 from the former
    // source has no effect, so the time stays 0 until the new source reports 40.
    const auto pBetter = Join(3);
    pFirst->sync.ReportTimestamp(30);
    EXPECT_EQ(CommonTimestamp(), 0u);
    pBetter->sync.ReportTimestamp(40);

    // Priority 5 is worse than 3, so this member comes and goes without a change of source, and
    // the 40 survives.
    const auto pBystander = Join(5);
    EXPECT_OK(m_pBox->RemoveTrack(pBystander.Get()));
    EXPECT_EQ(CommonTimestamp(), 40u);

    // Once the source is removed, the two members with 127 are left and the earlier one takes
    // over. The removed member has lost its controller, and the one reference left on it is the
    // test's own.
    EXPECT_OK(m_pBox->RemoveTrack(pBetter.Get()));
    EXPECT_FALSE(pBetter->sync.Controller());
    EXPECT_EQ(pBetter->GetReference(), 1u);
    EXPECT_TRUE(pFirst->IsSource());
    EXPECT_FALSE(pEqual->IsSource());
    EXPECT_EQ(CommonTimestamp(), 0u);

    // The box goes while members are still joined, and must take back its controller and its
    // references by itself.
    m_pBox.Reset();
    EXPECT_FALSE(pFirst->sync.Controller());
    EXPECT_EQ(pFirst->GetReference(), 1u);
}

TEST_F(SyncBoxTest, ARefusedCallChangesNothingAndKeepsNoReference) {
    const auto pMember = Join(1);
    pMember->sync.ReportTimestamp(10);
    // Each row fails in its own way: no track, a track that isn't a sync object, a priority just
    // past the accepted 127, the largest value, and a priority that is never written.
    const struct {
        RefPtr<IKroMediaTrack> pTrack;
        KroResult result;
    } kCases[] = {
        {nullptr, KRO_E_INVALIDPOINTER},
        {MakeRef<PlainTrack>(), KRO_E_INVALIDARG},
        {MakeRef<Member>(128u), KRO_E_INVALIDARG},
        {MakeRef<Member>(UINT32_MAX), KRO_E_INVALIDARG},
        {MakeRef<Member>(std::nullopt), KRO_E_INVALIDARG},
    };
    for (const auto& row : kCases) {
        EXPECT_EQ(m_pBox->AddTrack(row.pTrack.Get()), row.result);
        EXPECT_EQ(m_pBox->RemoveTrack(row.pTrack.Get()), row.result);
        // The row's own reference must be the one that remains. The null row has no count to
        // check.
        EXPECT_TRUE(!row.pTrack || row.pTrack->GetReference() == 1);
    }
    EXPECT_EQ(m_pBox->AddTrack(pMember.Get()), KRO_E_FAIL);
    // Both strangers have valid priorities, and the second has the same one as the joined member.
    // Members are therefore matched by object and not by priority, and the failure is KRO_E_FAIL
    // rather than KRO_E_INVALIDARG.
    EXPECT_EQ(m_pBox->RemoveTrack(MakeRef<Member>(0u).Get()), KRO_E_FAIL);
    EXPECT_EQ(m_pBox->RemoveTrack(MakeRef<Member>(1u).Get()), KRO_E_FAIL);
    // One reference is the test's and one the box's; the refused second AddTrack added none.
    EXPECT_EQ(pMember->GetReference(), 2u);
    EXPECT_EQ(CommonTimestamp(), 10u);

    EXPECT_EQ(m_pBox->GetStatistics(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pBox->GetLabel(nullptr), KRO_E_INVALIDARG);
    uint32_t uLabel = 0;
    EXPECT_OK(m_pBox->GetLabel(&uLabel));
    EXPECT_EQ(uLabel, UINT32_MAX);
}

}  // namespace
}  // namespace kro::test
