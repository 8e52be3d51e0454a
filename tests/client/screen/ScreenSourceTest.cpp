// Screen sources, their enumerator and the window enumerator.
#include <atomic>

#include "CaptureEngineFixture.h"

namespace kro::test {
namespace {

using namespace share_module;
using testing::ElementsAre;
using testing::FieldsAre;

std::string NameOf(IKroScreenSource& source) {
    char szName[64];
    int32_t iLength = sizeof(szName);
    EXPECT_OK(source.GetSourceName(szName, &iLength));
    EXPECT_EQ(szName[iLength], '\0');
    return {szName, static_cast<size_t>(iLength)};
}

class ScreenSourceTest : public CaptureEngineTest, public IKroScreenSourceEnumeratorEventObserver {
protected:
    KroResult OnScreenSourceEvent(IKroScreenSourceEnumerator* pEnumerator, eKroScreenSourceEvent eEvent,
                                  IKroScreenSource* pSource) override {
        uint32_t uCount = 0;
        EXPECT_OK(pEnumerator->GetNumber(&uCount));
        changes.Add(std::to_string(eEvent) + " " + (pSource ? NameOf(*pSource) : "-") + " of " +
                    std::to_string(uCount));
        if (onChange) {
            onChange();
        }
        return KRO_S_OK;
    }

    Recorder<std::string> changes;
    std::function<void()> onChange;
};

TEST_F(ScreenSourceTest, DescribesDisplaysAndApplications) {
    const RefPtr<IKroScreenSource> pDisplay = Source(KroScreenSourceType_Desktop, 1);
    const RefPtr<IKroScreenSource> pEditor = Source(KroScreenSourceType_Application, 0);
    EXPECT_EQ(NameOf(*pDisplay), "DISPLAY2");
    EXPECT_EQ(NameOf(*pEditor), "Office\\Editor");
    EXPECT_EQ(pDisplay->GetSourceHandle(), kSideDisplay);
    EXPECT_EQ(pEditor->GetSourceHandle(), kDocumentWindow);

    eKroScreenSourceType eType{};
    KroScreenRect rect{};
    EXPECT_OK(pDisplay->GetSourceType(&eType));
    EXPECT_OK(pDisplay->GetSourceRect(&rect));
    EXPECT_EQ(eType, KroScreenSourceType_Desktop);
    EXPECT_THAT(rect, FieldsAre(640, 0, 320, 240));
    EXPECT_OK(pEditor->GetSourceType(&eType));
    EXPECT_OK(pEditor->GetSourceRect(&rect));
    EXPECT_EQ(eType, KroScreenSourceType_Application);
    EXPECT_THAT(rect, FieldsAre(0, 0, 0, 0));

    char text[] = "xxxxxx";
    uint32_t uLength = 5;
    EXPECT_OK(pDisplay->GetSourceId(text, &uLength));
    EXPECT_EQ(uLength, 4u);
    EXPECT_THAT(text, ElementsAre('1', '0', '0', '0', '\0', 'x', '\0'));

    uint64_t uData = 0;
    EXPECT_EQ(pDisplay->GetSourceData(&uData, &uLength), KRO_E_FAIL);
    uLength = sizeof(uData);
    EXPECT_OK(pDisplay->GetSourceData(&uData, &uLength));
    EXPECT_EQ(uData, kSideDisplay);
}

TEST_F(ScreenSourceTest, RefusesBadArguments) {
    const RefPtr<IKroScreenSourceEnumerator> pList = Enumerate(KroScreenSourceType_Desktop);
    IKroScreenSource* pNone = nullptr;
    EXPECT_THAT((std::vector{pList->GetSource(-1, &pNone), pList->GetSource(2, &pNone), pList->GetSource(0, nullptr),
                             pList->ReservedSource(nullptr)}),
                testing::Each(KRO_E_FAIL));

    const RefPtr<IKroScreenSource> p = Source(KroScreenSourceType_Desktop, 0);
    char text[1];
    uint32_t uZero = 0;
    uint32_t uOne = 1;
    int32_t iNegative = -1;
    EXPECT_THAT((std::vector{pList->GetNumber(nullptr), p->GetSourceType(nullptr), p->GetSourceId(text, &uZero),
                             p->GetSourceId(nullptr, &uOne), p->GetSourceId(text, nullptr),
                             p->GetSourceName(text, &iNegative), p->GetSourceName(text, nullptr),
                             p->GetSourceData(text, nullptr), p->GetSourceRect(nullptr), p->GetSourceFlag(nullptr)}),
                testing::Each(KRO_E_INVALIDARG));

    IKroScreenSourceEnumerator* pCameras = nullptr;
    EXPECT_EQ(pMediaEngine->CreateScreenSourceEnumerator(&pCameras, KroScreenSourceType_Camera, false), KRO_E_NOTIMPL);
    EXPECT_EQ(pMediaEngine->CreateScreenSourceEnumerator(nullptr, KroScreenSourceType_Desktop, false),
              KRO_E_INVALIDPOINTER);
    EXPECT_EQ(pMediaEngine->CreateWindowEnumerator(nullptr), KRO_E_INVALIDPOINTER);
}

TEST_F(ScreenSourceTest, FollowsTheDesktop) {
    const RefPtr<IKroScreenSourceEnumerator> pList = Enumerate(KroScreenSourceType_Application);
    ASSERT_OK(pList->AddObserver(this));
    module->EditDesktop([](VirtualDesktop& desktop) { desktop.applications.push_back({77, "Mail"}); });
    EXPECT_OK(pList->Refresh());
    yqControl::Settle();
    RefPtr<IKroScreenSource> pMail;
    ASSERT_OK(pList->GetSource(2, pMail.Receive()));

    bool bShared = false;
    ASSERT_OK(pEngine->AddScreenSource(pMail.Get()));
    EXPECT_OK(pMail->GetSourceFlag(&bShared));
    EXPECT_TRUE(bShared);
    EXPECT_OK(pEngine->Stop());
    module->EditDesktop([](VirtualDesktop& desktop) { desktop.applications.pop_back(); });
    yqControl::Settle();
    EXPECT_THAT(changes.Take(), ElementsAre("0 Mail of 3", "2 Mail of 3", "3 Mail of 3", "1 Mail of 2"));
    EXPECT_EQ(NameOf(*pMail), "Mail");
    EXPECT_EQ(pEngine->AddScreenSource(pMail.Get()), KRO_E_SCREEN_SOURCE_NOT_FOUND);
}

TEST_F(ScreenSourceTest, PassesOnOnlyEventsThatMakeSense) {
    const RefPtr<IKroScreenSourceEnumerator> pList = Enumerate(KroScreenSourceType_Desktop);
    ASSERT_OK(pList->AddObserver(this));
    const std::pair<uint32_t, uint64_t> raised[] = {
        {0, kMainDisplay}, {0, 0}, {1, 5}, {2, kMainDisplay}, {3, 5}, {5, 0}, {6, 0}, {7, kMainDisplay}};
    for (const auto& [uEvent, uId] : raised) {
        module->RaiseSourceEvent(uEvent, ShareSourceType_Desktop, uId);
    }
    yqControl::Settle();
    EXPECT_THAT(changes.Take(), ElementsAre("4 - of 2", "5 - of 2"));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "OnShareSourceEvent,SourceType=1, lpSource is NULL, SourceType=1"));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, ",KroScreenSourceRemoved fail to find matched source, sourceid=5,"));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, ",invalid event=2,sourceid=1000001,"));
}

TEST_F(ScreenSourceTest, ReleaseWaitsForAnObserverThatCallsTheModule) {
    RefPtr<IKroScreenSourceEnumerator> pList = Enumerate(KroScreenSourceType_Desktop);
    std::atomic<bool> bReleasing = false;
    onChange = [&] {
        EXPECT_TRUE(WaitFor([&] { return bReleasing.load(); }));
        EXPECT_OK(pEngine->SelectSharedDisplay(kMainDisplay));
    };
    ASSERT_OK(pList->AddObserver(this));
    module->RaiseSourceEvent(ShareSourceEvent_ListChanged, ShareSourceType_Desktop, 0);
    ASSERT_TRUE(changes.WaitForCount(1));
    bReleasing = true;
    pList.Reset();
    EXPECT_EQ(module->CapturerCount(), 1u);
}

TEST_F(ScreenSourceTest, EnumeratesWindows) {
    struct Titles final : IKroWindowCallback {
        bool OnWindow(const KroWindowInfo& window) override {
            titles.push_back(window.pszTitle);
            return window.pWindow != pLast;
        }
        void* pLast = nullptr;
        std::vector<std::string> titles;
    } all, some;
    some.pLast = WindowHandle(kPaletteWindow);

    IKroWindowEnumerator* pWindows = nullptr;
    ASSERT_OK(pMediaEngine->CreateWindowEnumerator(&pWindows));
    EXPECT_FALSE(pWindows->EnumWindows(nullptr, IKroWindowEnumerator::Option_All));
    EXPECT_TRUE(pWindows->EnumWindows(&all, IKroWindowEnumerator::Option_All));
    EXPECT_TRUE(pWindows->EnumWindows(&some, IKroWindowEnumerator::Option{7}));
    EXPECT_THAT(all.titles, ElementsAre("Document", "Palette", "Chat", "Chat settings"));
    EXPECT_THAT(some.titles, ElementsAre("Document", "Palette"));
    EXPECT_THAT(probe.Calls({"ZubEnumWindows"}), ElementsAre("ZubEnumWindows(0)", "ZubEnumWindows(2)"));
    probe.Force("ZubEnumWindows", KRO_E_FAIL);
    EXPECT_FALSE(pWindows->EnumWindows(&all, IKroWindowEnumerator::Option_Visible));
    pWindows->Release();
}

}  // namespace
}  // namespace kro::test
