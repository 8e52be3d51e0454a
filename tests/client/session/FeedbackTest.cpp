#include <array>
#include <cmath>

#include "SessionFixture.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using ::testing::_;
using ::testing::FieldsAre;

/// Fails every call and spoils every record: neither may reach the library or the next observer.
struct Listener : IKroMediaMessageTransmitterObserver {
    struct PictureLoss {
        IKroMediaSession* pSession;
        uint32_t uSourceId;
        uint32_t uStreamId;
        KroKeyFrameRequest request;
    };

    KroResult OnPictureLossIndication(IKroMediaSession* pSession, uint32_t uSourceId, uint32_t uStreamId,
                                      KroKeyFrameRequest* pRequest) override {
        losses.push_back({pSession, uSourceId, uStreamId, std::exchange(*pRequest, {})});
        return KRO_E_FAIL;
    }
    KroResult OnActiveSpeakerIndication(const KroActiveSpeakerIndication* pIndication) override {
        return Note(speakers, pIndication->uCSRCs[0]);
    }
    KroResult OnReceiverBandwidthUpdate(uint32_t uBandwidth) override { return Note(bandwidths, uBandwidth); }
    KroResult OnOrvaDredRecommended(bool bDred) override { return Note(dred, bDred); }

    static KroResult Note(std::vector<uint32_t>& values, uint32_t uValue) {
        values.push_back(uValue);
        return KRO_E_FAIL;
    }

    std::vector<PictureLoss> losses;
    std::vector<uint32_t> speakers;
    std::vector<uint32_t> bandwidths;
    std::vector<uint32_t> dred;
};

class SessionFeedback : public SessionFixture {
protected:
    SessionFeedback() {
        EXPECT_OK(pSession->AddObserver(&first));
        EXPECT_OK(pSession->AddObserver(&second));
        EnableQos();
    }

    KroResult QueryBandwidth(nasp::BandwidthQuery eKind, uint32_t& uSum, void* pValue = nullptr) {
        KroResult result = KRO_E_NOTREADY;
        pSinks->filter.Call([&](auto& filter) { result = filter.QueryTrackBandwidth(eKind, &uSum, pValue); });
        return result;
    }

    Listener first;
    Listener second;
};

TEST_F(SessionFeedback, PictureLossCrossesTheWire) {
    SendBuffers(AddSender(5), 1);
    AddReceiver(5);
    const Packet packet = call.a.transport.TakeRtp().at(0);
    ASSERT_OK(call.b.Receive(packet));

    bool bMsync = false;
    EXPECT_OK(call.b->IndicatePictureLoss(5, packet.Ssrc(), 0, false, &bMsync));
    EXPECT_OK(call.b->IndicatePictureLossTimeout(5));
    call.Pump();
    EXPECT_FALSE(bMsync);
    EXPECT_THAT(second.losses, ElementsAre(FieldsAre(pSession, 5, packet.Ssrc(), FieldsAre(_, 0, _, _, _, _, _)),
                                           FieldsAre(pSession, 5, packet.Ssrc(), FieldsAre(_, 1, _, _, _, _, _))));

    const TraceRecorder trace;
    EXPECT_EQ(call.b->IndicatePictureLossTimeout(6), KRO_E_FAIL);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, "IndicatePictureLossTimeout, indicate fail, m_eSessionType = 4"));
}

TEST_F(SessionFeedback, PictureLossGetsItsReason) {
    pSinks->indications.Call([](auto& sink) {
        for (const nasp::PictureLoss loss :
             {nasp::PictureLoss{0, 0, 0, 8, 9}, {0, 1, 0, 8, 9}, {0, 0, 1, 8, 9}, {1, 1, 0, 8, 9}}) {
            EXPECT_OK(sink.OnPictureLossIndication(1, 2, &loss));
        }
        EXPECT_EQ(sink.OnPictureLossIndication(1, 2, nullptr), KRO_E_INVALIDPOINTER);
    });
    const auto request = [](int iInstant, int iFir, int iMandatory, int iReason) {
        return FieldsAre(_, 1, 2, FieldsAre(iInstant, iFir, iMandatory, 0, 8, 9, iReason));
    };
    EXPECT_THAT(second.losses,
                ElementsAre(request(0, 0, 0, 0), request(0, 1, 0, 1), request(0, 0, 1, 1), request(1, 1, 0, 2)));
}

TEST_F(SessionFeedback, OnlyRegisteredObserversHear) {
    EXPECT_EQ(pSession->AddObserver(&second), KRO_E_ALREADYEXIST);
    EXPECT_OK(pSession->RemoveObserver(&first));
    EXPECT_EQ(pSession->RemoveObserver(&first), KRO_E_FAIL);

    const KroActiveSpeakerIndication indication{1, 1, {77}};
    pSinks->indications.Call([&](auto& sink) { EXPECT_OK(sink.OnActiveSpeakerIndication(&indication)); });
    pSinks->networkStatus.Call([](auto& sink) { sink.OnReceiverBandwidthUpdate(500); });
    pSinks->configObserver.Call([](auto& sink) { EXPECT_OK(sink.OnOrvaDredRecommended(true)); });
    EXPECT_THAT(second.speakers, ElementsAre(77));
    EXPECT_THAT(second.bandwidths, ElementsAre(500));
    EXPECT_THAT(second.dred, ElementsAre(1));
    EXPECT_THAT(first.bandwidths, IsEmpty());
}

TEST_F(SessionFeedback, UplinkStatusIsConvertedWithoutOverflow) {
    const auto pLocal = AddFake();
    const auto pRemote = AddFake(KroTrackRole_Remote);
    pSinks->networkStatus.Call([](auto& sink) {
        sink.OnUplinkStatus({2, 1000, 99, 30, 40, 0.0125F});
        sink.OnUplinkStatus({0, 0x20000000, 0, 0, 0, -1.0F});
        sink.OnUplinkStatus({0, 0, 0, 0, 0, NAN});
        sink.OnUplinkStatus({0, 0, 0, 0, 0, INFINITY});
    });
    EXPECT_THAT(pLocal->Events<KroUpLinkStat>(KroTrackEvent_UpLinkStat),
                ElementsAre(FieldsAre(12, 40, 30, 0, 8000, 2), FieldsAre(0, 0, 0, 0, UINT32_MAX, 0),
                            FieldsAre(0, 0, 0, 0, 0, 0), FieldsAre(UINT32_MAX, 0, 0, 0, 0, 0)));
    EXPECT_THAT(pRemote->Events<KroUpLinkStat>(KroTrackEvent_UpLinkStat), IsEmpty());
}

TEST_F(SessionFeedback, ThePeersReportsReachLocalTracks) {
    const auto pWatcher = AddFake(KroTrackRole_Local, 1);
    ASSERT_OK(Set(pSession, KroSessionOption_InitialBandwidth, 50000U));
    AddReceiver();
    SendBuffers(AddSender(), 10);
    call.RunFor(1100ms);

    const auto uplink = pWatcher->Events<KroUpLinkStat>(KroTrackEvent_UpLinkStat);
    ASSERT_FALSE(uplink.empty());
    EXPECT_EQ(uplink.back().dwEvaluateBandwidth, 400000U);
    EXPECT_FALSE(pWatcher->Events<KroStreamInfo>(KroTrackEvent_StreamInfo).empty());
}

TEST_F(SessionFeedback, StreamBandwidthReachesEveryTrackOfTheLabelAndTheSendQueueOnlyTheFirst) {
    const auto pOther = AddFake(KroTrackRole_Local, 1);
    const auto pFirst = AddFake(KroTrackRole_Local, 2);
    const auto pSecond = AddFake(KroTrackRole_Local, 2);
    const uint8_t bytes[] = {4, 5};
    pSinks->networkStatus.Call([&](auto& sink) {
        sink.NotifyStreamBandwidth({2, 3, bytes, 2}, 900);
        sink.NotifyStreamBandwidth({2, 3, nullptr, 0}, 900);
    });
    pSinks->sendingFilter.Call([&](auto& sink) {
        sink.OnSendingFilterInfo({2, 3}, 2, 100, bytes, 2);
        sink.OnSendingFilterInfo({2, 3}, 7, 100, bytes, 2);
        sink.OnSendingStatusChanged({2, 3}, 10, 20, 30);
        sink.OnSendingStatusChanged({9, 3}, 10, 20, 30);
    });

    for (const auto& pTrack : {pFirst, pSecond}) {
        EXPECT_THAT(pTrack->vids.Items(), ElementsAre(ElementsAre(4, 5), IsEmpty()));
        const KroStreamInfo info = pTrack->Events<KroStreamInfo>(KroTrackEvent_StreamInfo).at(1);
        EXPECT_EQ(info.DID, 3);
        EXPECT_EQ(info.uBandwidth, 900U);
        EXPECT_NE(info.vidArray, nullptr);
    }
    EXPECT_THAT(pOther->vids.Items(), IsEmpty());
    EXPECT_THAT(pFirst->Events<KroSendingFilterInfo>(KroTrackEvent_SendingFilterInfo),
                ElementsAre(FieldsAre(2, 100, &bytes[0], 2, 0), FieldsAre(0, 100, &bytes[0], 2, 0)));
    EXPECT_THAT(pFirst->Events<KroSendingBufferStatus>(KroTrackEvent_SendingStatusChanged),
                ElementsAre(FieldsAre(10, 20, 30, 3)));
    EXPECT_THAT(pSecond->Events<KroSendingBufferStatus>(KroTrackEvent_SendingStatusChanged), IsEmpty());
}

TEST_F(SessionFeedback, BandwidthIsSummedOverWhatEachTrackReallyWrote) {
    using nasp::BandwidthQuery;
    uint32_t uSum = 77;
    EXPECT_EQ(QueryBandwidth(BandwidthQuery::First, uSum), KRO_E_FAIL);
    EXPECT_EQ(uSum, 77U);

    AddFake()->readable = {{KroTrackOption_Bandwidth, {100, 10, 1}}};
    AddFake()->readable = {{KroTrackOption_Bandwidth, {200, 20}}, {KroTrackOption_AdaptiveBandwidthConfig, {1, 2, 3}}};
    AddFake();
    const std::pair<BandwidthQuery, uint32_t> kSums[] = {
        {BandwidthQuery::First, 300}, {BandwidthQuery::Second, 30}, {BandwidthQuery::Third, 1}, {BandwidthQuery{9}, 0}};
    for (const auto& [eKind, uExpected] : kSums) {
        EXPECT_OK(QueryBandwidth(eKind, uSum));
        EXPECT_EQ(uSum, uExpected);
    }
    std::array<uint32_t, 3> config{};
    EXPECT_OK(QueryBandwidth(BandwidthQuery::AdaptiveConfig, uSum, config.data()));
    EXPECT_THAT(config, ElementsAre(1, 2, 3));
}

TEST_F(SessionFeedback, ThePayloadLimitFollowsPacketSizeAndMode) {
    const auto pLocal = AddFake();
    const auto pRemote = AddFake(KroTrackRole_Remote);
    pSinks->configObserver.Call([](auto& sink) { sink.OnMaxRTPPayloadSizeUpdated(1184); });
    EXPECT_OK(Set(pSession, KroSessionOption_MaxPacketSize, 1016U));
    EXPECT_OK(Set(pSession, KroSessionOption_PacketizationMode, KroPacketizationMode_Fragmented));
    EXPECT_OK(Set(pSession, KroSessionOption_MaxPacketSize, 516U));
    EXPECT_EQ(Get<uint32_t>(pSession, KroSessionOption_MaxRTPPayloadSize), 500U);

    // The last track's refusal is the option's answer, although the mode is applied.
    const auto pRefusing = AddFake();
    pRefusing->optionAnswer = KRO_E_INVALIDARG;
    EXPECT_EQ(Set(pSession, KroSessionOption_PacketizationMode, KroPacketizationMode_SingleUnit), KRO_E_INVALIDARG);
    EXPECT_THAT(pLocal->payloadLimits.Items(), ElementsAre(1184, 1000, 0, 500));
    EXPECT_THAT(pRefusing->payloadLimits.Items(), ElementsAre(0, 500));
    EXPECT_THAT(pRemote->payloadLimits.Items(), IsEmpty());
}

}  // namespace
}  // namespace kro::test
