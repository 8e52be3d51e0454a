#include "SessionFixture.h"

namespace kro::test {
namespace {

using ::testing::FieldsAre;

/// Keeps what it is shown and then spoils it, which the next observer must not notice.
struct Peer : IKroSimulcastRequestObserver, IKroSimulcastResponseObserver {
    KroResult OnAnnounce(KroSimulcastAnnounceInfo* pInfo) override {
        sources.assign(pInfo->pSources, pInfo->pSources + pInfo->uSourceCount);
        announcements.push_back(std::exchange(*pInfo, {}));
        return KRO_E_FAIL;
    }

    KroResult OnSubscribe(KroSimulcastSubscribeRequest* pRequests, uint8_t uCount) override {
        EXPECT_EQ(pRequests == nullptr, uCount == 0);
        subscriptions.emplace_back(pRequests, pRequests + uCount);
        std::fill_n(pRequests, uCount, KroSimulcastSubscribeRequest{});
        return KRO_E_FAIL;
    }

    std::vector<KroSimulcastAnnounceInfo> announcements;
    std::vector<KroSimulcastSource> sources;
    std::vector<std::vector<KroSimulcastSubscribeRequest>> subscriptions;
};

KroSimulcastSubscribeRequest Request(uint32_t uPolicy, uint8_t uVid = 0) {
    KroSimulcastSubscribeRequest request{};
    request.ePolicy = KroSimulcastPolicy{uPolicy};
    request.params.basic.uVid = uVid;
    return request;
}

/// `call.b` asks, and pSession hears.
class SessionSimulcast : public SessionFixture {
protected:
    SessionSimulcast() {
        EXPECT_OK(call.b->GetSimulcastRequester(pRequester.Receive()));
        for (Peer* pPeer : {&earlier, &peer}) {
            EXPECT_OK(pSession->AddObserver(static_cast<IKroSimulcastRequestObserver*>(pPeer)));
            EXPECT_OK(pSession->AddObserver(static_cast<IKroSimulcastResponseObserver*>(pPeer)));
        }
    }

    std::vector<uint32_t> SubscribedVids() {
        call.Pump();
        std::vector<uint32_t> vids;
        for (const auto& request : peer.subscriptions.at(peer.subscriptions.size() - 1)) {
            vids.push_back(request.params.basic.uVid);
        }
        return vids;
    }

    RefPtr<IKroSimulcastRequester> pRequester;
    Peer earlier;
    Peer peer;
};

TEST_F(SessionSimulcast, AnAnnouncementReachesThePeer) {
    const KroSimulcastSource sources[] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    KroSimulcastAnnounceInfo info{9, 3, 2, sources, 11, 7, {}};
    info.limits[6] = {12, 13};
    EXPECT_OK(pRequester->Announce(&info, true));
    call.Pump();
    EXPECT_THAT(peer.sources, ElementsAre(FieldsAre(1, 2, 3, 4), FieldsAre(5, 6, 7, 8)));
    ASSERT_EQ(peer.announcements.size(), 1U);
    const auto& heard = peer.announcements[0];
    EXPECT_EQ(std::tie(heard.uAvailableSources, heard.uMaxStreams, heard.uFlags, heard.uLimitCount),
              std::tuple(9, 3, 11, 7));
    EXPECT_THAT(heard.limits[6], FieldsAre(12, 13));
}

TEST_F(SessionSimulcast, AnAnnouncementNeverCountsMoreThanItHolds) {
    const KroSimulcastAnnounceInfo info{0, 0, 3, nullptr, 0, 8, {}};
    EXPECT_OK(pRequester->Announce(&info, false));
    EXPECT_THAT(probe.Calls({"Announce"}), ElementsAre("Announce(0, 0, 0)"));

    pSinks->announcements.Call([&](auto& sink) { sink.OnAnnounce(info); });
    EXPECT_EQ(peer.announcements.at(0).uSourceCount, 0);
    EXPECT_EQ(peer.announcements.at(0).uLimitCount, 0);
}

TEST_F(SessionSimulcast, EveryPolicySurvivesTheTripOrBecomesBasic) {
    std::vector<KroSimulcastSubscribeRequest> requests;
    for (uint32_t uPolicy = 0; uPolicy <= 10; ++uPolicy) {
        requests.push_back(Request(uPolicy, 7));
        EXPECT_OK(pRequester->RegisterPolicyId(0, KroSimulcastPolicy{uPolicy}, 0, KroStreamDirection_Both));
    }
    std::string libraryNumbers;
    for (const std::string& text : probe.Calls({"RegisterPolicyId"})) {
        libraryNumbers += text.at(text.find(", ") + 2);
    }
    EXPECT_EQ(libraryNumbers, "01203457680");

    EXPECT_OK(pRequester->Subscribe(requests.data(), 11));
    EXPECT_THAT(SubscribedVids(), ElementsAre(7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 7));
    std::vector<uint32_t> policies;
    for (const auto& request : peer.subscriptions.back()) {
        policies.push_back(request.ePolicy);
    }
    EXPECT_THAT(policies, ElementsAre(0, 1, 2, 0, 4, 5, 6, 7, 8, 9, 0));
}

TEST_F(SessionSimulcast, SubscriptionsComeAndGo) {
    for (const auto& request : {Request(KroSimulcastPolicy_Basic, 1), Request(KroSimulcastPolicy_Content, 2)}) {
        EXPECT_OK(pRequester->Subscribe(&request));
    }
    EXPECT_THAT(SubscribedVids(), ElementsAre(1, 2));
    EXPECT_OK(pRequester->Unsubscribe(1));
    EXPECT_THAT(SubscribedVids(), ElementsAre(2));
    peer.subscriptions.clear();
    EXPECT_OK(pRequester->SendRequest());
    EXPECT_THAT(SubscribedVids(), ElementsAre(2));
    EXPECT_OK(pRequester->UnsubscribeAll());
    EXPECT_THAT(SubscribedVids(), IsEmpty());
}

TEST_F(SessionSimulcast, BadRequestsAreRefused) {
    for (const uint32_t uPolicy : {3U, 7U, 9U, 10U}) {
        const auto request = Request(uPolicy);
        EXPECT_EQ(pRequester->Subscribe(&request), KRO_E_FAIL) << uPolicy;
    }
    EXPECT_EQ(pRequester->Subscribe(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pRequester->Subscribe(nullptr, 1), KRO_E_INVALIDARG);
    EXPECT_EQ(pRequester->Announce(nullptr, true), KRO_E_INVALIDARG);
    EXPECT_THAT(probe.Calls(), IsEmpty());
    pSinks->subscriptions.Call([](auto& sink) { EXPECT_EQ(sink.OnSubscribe(nullptr, 1), KRO_E_INVALIDARG); });

    EXPECT_OK(pRequester->Subscribe(nullptr, 0));
    probe.Force("SetMaxSubsessionChannels", kLibraryFailure);
    EXPECT_EQ(pRequester->SetMaxSubsessionChannels(4, KroStreamDirection_Send), KRO_E_FAIL);
}

TEST_F(SessionSimulcast, AHostGetsOnlyWhatTheCodecTypeCarriesAndNoOversizedCount) {
    nasp::SimulcastRequest request{};
    request.ePolicy = nasp::SimulcastPolicy::Layered;
    request.params.layered.ids.uCount = 9;
    request.params.layered.uFlags[2] = 5;
    auto& codec = request.codec.params;
    codec.uFormat[3] = codec.uFlags = 1;
    codec.tags[1].uLength = 12;
    codec.video.rates = codec.extendedVideo.rates = {6, {1, 2, 3, 4}};

    // The type that arrives, the format, the flags, the tag's length, and the two rate counts.
    const std::tuple<uint32_t, int, int, int, int, int> kExpected[] = {{0, 1, 0, 0, 0, 0}, {1, 1, 1, 10, 0, 0},
                                                                       {2, 0, 0, 0, 4, 0}, {3, 0, 0, 0, 4, 4},
                                                                       {4, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    for (uint32_t uType = 0; uType < std::size(kExpected); ++uType) {
        request.codec.eType = KroSimulcastCodec{uType};
        pSinks->subscriptions.Call([&](auto& sink) { EXPECT_OK(sink.OnSubscribe(&request, 1)); });
        const auto& heard = peer.subscriptions.at(uType).at(0);
        EXPECT_EQ(std::tie(heard.eCodec, heard.codec.uFormat[3], heard.codec.uFlags, heard.codec.tags[1].uLength,
                           heard.codec.video.rates.uCount, heard.codec.extendedVideo.rates.uCount),
                  kExpected[uType]);
        EXPECT_EQ(heard.params.layered.ids.uCount, 0);
        EXPECT_EQ(heard.params.layered.uFlags[2], 5);
    }
}

}  // namespace
}  // namespace kro::test
