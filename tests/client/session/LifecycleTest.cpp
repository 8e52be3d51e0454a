/*
 * Checks the life of a media session and its tracks, from creation to the last release. The tests
 * drive the session's calls and compare the library calls noted by the probe, in order, with the
 * expected text. Some use the fixture's session, while those that need a particular type or watch
 * the release make their own. Fake tracks show by their channel and reference count whether a
 * session still holds them.
 */
#include <thread>

#include "SessionFixture.h"
#include "backends/config/ConfigControl.h"

namespace kro::test {
namespace {

using SessionLifecycle = SessionFixture;

// Each row gives a type number, the library type and QoS priority it maps to, and the track kinds
// it takes. Type 1, for example, must create client 3 and enable QoS with priority 20. The unknown
// type 99 gets the same values as type 4: library type 0, priority 0 and all three track kinds.
TEST_F(SessionLifecycle, TheTypeDecidesLibraryTypePriorityAndTracks) {
    const struct {
        uint32_t uType;
        int iLibraryType;
        int iPriority;
        std::vector<KroTrackType> accepted;
    } kCases[] = {
        {0, 1, 0, {KroTrackType_Audio}},
        {1, 3, 20, {KroTrackType_Video}},
        {2, 4, 10, {KroTrackType_Video}},
        {3, 2, 0, {KroTrackType_Audio}},
        {4, 0, 0, {KroTrackType_Audio, KroTrackType_Video, KroTrackType_Gamestate}},
        {5, 5, 15, {KroTrackType_Audio, KroTrackType_Video, KroTrackType_Gamestate}},
        {99, 0, 0, {KroTrackType_Audio, KroTrackType_Video, KroTrackType_Gamestate}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.uType);
        probe.Clear();
        const auto pMade = MakeSession(KroSessionType{c.uType});
        // The type passed here is the same for every row, yet GetSessionType must still answer
        // with the one given at creation.
        ASSERT_OK(pMade->InitKroConfig(42, KroSessionType_Video));
        KroSessionType eType{};
        EXPECT_OK(pMade->GetSessionType(&eType));
        EXPECT_EQ(eType, c.uType);

        ASSERT_OK(Set(pMade, KroSessionOption_EnableQOS, KroSessionQosSwitch{KroQosMode{7}, 1, 0, 0, 0}));
        const std::string library = std::to_string(c.iLibraryType);
        EXPECT_THAT(probe.Calls({"NASPCreateRTPSessionClient", "EnableQoS"}),
                    ElementsAre("NASPCreateRTPSessionClient(" + library + ", 1, 0)",
                                "EnableQoS(3, " + std::to_string(c.iPriority) + ", " + library + ", 42, 15)"));

        std::vector<KroTrackType> accepted;
        for (const KroTrackType eTrack : {KroTrackType_Audio, KroTrackType_Video, KroTrackType_Gamestate}) {
            const KroResult result = pMade->AddTrack(MakeTrack(KroTrackRole_Local, 1, eTrack).Get());
            if (result == KRO_S_OK) {
                accepted.push_back(eTrack);
            } else {
                EXPECT_EQ(result, KRO_E_INVALIDARG);
            }
        }
        EXPECT_EQ(accepted, c.accepted);
    }
}

TEST_F(SessionLifecycle, WiresTheClientAndUnwiresItInOrder) {
    // The toggle shows in the third argument of NASPCreateRTPSessionClient, which is 1 here and 0
    // in the table test. It is reset right after creation, the only step that has to see it.
    configControl::SetFeatureToggle(126, true);
    auto pMade = MakeSession(KroSessionType_Video);
    configControl::Reset();
    EXPECT_THAT(probe.Calls(), ElementsAre("KroConfigHelper::InitKroConfig(7, 1)",
                                           "NASPCreateRTPSessionClient(3, 1, 1)", "GetSingletonThread(rtp-timer)",
                                           "SetPackageAllocator(1)", "SetSink(1)", "SetSendingFilterSink(1)",
                                           "RegisterSessionConfigObserver(1)", "SetSimulcastRequestCallback(1)",
                                           "SetSimulcastResponseCallback(1)", "SetPacketizationMode(0)"));

    // One track per direction, so the teardown must show EndSending() twice, before
    // SetTransport(0) takes the transport away.
    const RefPtr<FakeTrack> tracks[] = {MakeTrack(KroTrackRole_Local), MakeTrack(KroTrackRole_Remote)};
    for (const auto& pTrack : tracks) {
        ASSERT_OK(pMade->AddTrack(pTrack.Get()));
    }
    IKroRTPPacketQuerier* pQuerier = nullptr;
    ASSERT_OK(pMade->GetRTPPacketQuerier(KroStreamDirection_Send, &pQuerier));
    const size_t uClients = naspControl::Sessions().size();
    probe.Clear();
    pMade.Reset();

    // Each stream may say goodbye while the transport is there.
    EXPECT_THAT(probe.Calls(),
                ElementsAre("EndSending()", "EndSending()", "DisableQoS()", "SetSimulcastResponseCallback(0)",
                            "SetSimulcastRequestCallback(0)", "UnregisterSessionConfigObserver()",
                            "SetSendingFilterSink(0)", "SetSink(0)", "SetTransport(0)"));
    EXPECT_EQ(naspControl::Sessions().size(), uClients - 1);
    for (const auto& pTrack : tracks) {
        EXPECT_FALSE(pTrack->pChannel);
        EXPECT_EQ(pTrack->GetReference(), 1U);
    }
}

TEST_F(SessionLifecycle, NoSessionComesWithoutAClient) {
    const TraceRecorder trace;
    // A failed client creation must end the construction at once: it is the last call noted, so no
    // sink or callback was set, and the caller's pointer stays null.
    probe.Force("NASPCreateRTPSessionClient", KRO_E_FAIL);
    IKroMediaSession* pMade = nullptr;
    EXPECT_EQ(m_pEngine->CreateMediaSession(KroSessionType_Audio, &pMade), KRO_E_FAIL);
    EXPECT_EQ(pMade, nullptr);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, "create RTP session client fail, m_eSessionType = 0, bRTCPEnabled = 1"));
    EXPECT_EQ(probe.Names().back(), "NASPCreateRTPSessionClient");
    EXPECT_EQ(m_pEngine->CreateMediaSession(KroSessionType_Audio, nullptr), KRO_E_INVALIDARG);
}

TEST_F(SessionLifecycle, TheRequesterIsTheSameObject) {
    RefPtr<IKroSimulcastRequester> pRequester;
    ASSERT_OK(pSession->GetSimulcastRequester(pRequester.Receive()));
    // One reference is held by the fixture and one by pRequester, so both interfaces share a
    // single count.
    EXPECT_EQ(pSession->GetReference(), 2U);
    EXPECT_EQ(Query<IKroMediaSession>(pRequester).Get(), pSession);
    EXPECT_EQ(Query<IKroMediaMessageTransmitter>(pSession).Get(), pSession);
    EXPECT_FALSE(Query<IKroRTPPackObject>(pSession));
    EXPECT_EQ(pSession->QueryInterface(KROIID_IKroMediaSession, nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetSimulcastRequester(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetSessionType(nullptr), KRO_E_INVALIDARG);
}

TEST_F(SessionLifecycle, ATrackIsAddedOnceAndRemovedOnce) {
    const TraceRecorder trace;
    const auto pTrack = AddFake(KroTrackRole_Local, 7);
    // Adding the same track again succeeds with a warning, but makes no second channel and takes
    // no second reference: the count is 2, one for the test and one for the session.
    EXPECT_OK(pSession->AddTrack(pTrack.Get(), 5));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "AddTrack, same track"));
    EXPECT_THAT(probe.Calls({"CreateRTPChannel"}), ElementsAre("CreateRTPChannel(7)"));
    EXPECT_TRUE(pTrack->pChannel);
    EXPECT_EQ(pTrack->GetReference(), 2U);

    EXPECT_OK(pSession->RemoveTrack(pTrack.Get()));
    EXPECT_TRUE(trace.Has("RemoveTrack, remove a track, type = 2, role = 1, lable = 7"));
    EXPECT_FALSE(pTrack->pChannel);
    EXPECT_EQ(pTrack->GetReference(), 1U);
    EXPECT_EQ(pSession->RemoveTrack(pTrack.Get()), KRO_E_INVALIDARG);
    // The 1184 came when the track was added. The new packet size would cause a second entry if
    // the session still knew the track.
    EXPECT_OK(Set(pSession, KroSessionOption_MaxPacketSize, 1000U));
    EXPECT_THAT(pTrack->payloadLimits.Items(), ElementsAre(1184)) << "a removed track hears nothing";

    EXPECT_OK(pSession->AddTrack(pTrack.Get()));
    EXPECT_TRUE(pTrack->pChannel);
}

TEST_F(SessionLifecycle, ATrackThatGetsNoChannelIsNotKept) {
    EXPECT_EQ(pSession->AddTrack(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->RemoveTrack(nullptr), KRO_E_INVALIDARG);

    const auto pTrack = MakeTrack();
    // Two failures are tried in turn: a track that does not pack, then a library that gives no
    // channel. After both, the session must have given back its reference, or the track would
    // leak.
    pTrack->bPacks = false;
    EXPECT_EQ(pSession->AddTrack(pTrack.Get()), KRO_E_FAIL);
    pTrack->bPacks = true;
    probe.Force("CreateRTPChannel", KRO_E_FAIL);
    EXPECT_EQ(pSession->AddTrack(pTrack.Get()), KRO_E_FAIL);
    EXPECT_EQ(pTrack->GetReference(), 1U);
    EXPECT_EQ(pSession->RemoveTrack(pTrack.Get()), KRO_E_INVALIDARG);
}

TEST_F(SessionLifecycle, ReleaseLetsASendingThreadFinishItsSinkCall) {
    auto pMade = MakeSession(KroSessionType_Video);
    const auto pMadeSinks = naspControl::NewestSession();
    const auto pTrack = MakeTrack();
    ASSERT_OK(pMade->AddTrack(pTrack.Get()));

    // A real track waits here for its sending thread.
    Recorder<bool> sinkCalls;
    // Declared outside the hook because the thread outlives it. It is joined after the release,
    // before the locals it refers to go away.
    std::thread sender;
    // Runs within pMade.Reset(), while the track is being detached. Waiting here for the sink call
    // holds up the release, so a session that kept a lock needed by the sink would leave the two
    // threads waiting for each other.
    pTrack->onDetach = [&] {
        sender = std::thread([&] {
            sinkCalls.Add(pMadeSinks->sendingFilter.Call([](auto& sink) {
                sink.OnSendingStatusChanged({1, 0}, 0, 0, 0);
            }));
        });
        EXPECT_TRUE(sinkCalls.WaitForCount(1));
    };
    pMade.Reset();
    sender.join();
    EXPECT_THAT(sinkCalls.Items(), ElementsAre(true));
}

}  // namespace
}  // namespace kro::test
