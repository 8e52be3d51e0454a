#include <array>
#include <tuple>

#include "RtpPeer.h"
#include "backends/rtp/NaspControl.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using RtpClient = RtpPeers;

TEST_F(RtpClient, ReportsBringLossAndRoundTripBackToTheSender) {
    const nasp::QosParams qos{};
    ASSERT_OK(a.pClient->EnableQoS(&qos));
    ASSERT_OK(a.pClient->SetInitialBandwidth(100'000));
    ASSERT_OK(b.pClient->EnableRecordLossData(1));
    for (uint32_t i = 0; i < 8; ++i) {
        ASSERT_OK(a.SendAudio(i));
    }
    const std::vector<Buffer> packets = a.rtp.Take();
    yqControl::Settle();
    yqControl::AdvanceClock(30ms);
    a.PassRtcpTo(b);
    for (const size_t i : {0U, 3U, 1U, 3U, 4U, 6U, 7U}) {
        EXPECT_OK(b.Receive(packets[i]));
    }
    yqControl::AdvanceClock(500ms);
    yqControl::AdvanceClock(40ms);
    const Buffer report = b.rtcp.Items().at(0);
    b.PassRtcpTo(a);

    ASSERT_EQ(a.uplink.Count(), 1U);
    const nasp::NetworkStatus status = a.uplink.Items()[0];
    EXPECT_EQ(status.fLossRatio, 0.25F);
    EXPECT_EQ(status.uDelay, 70U);
    EXPECT_GT(status.uJitter, 0U);
    EXPECT_EQ(status.uBandwidth, 75'000U);
    EXPECT_EQ(a.labelsAndShares.Items(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 75'000}}));

    const KroTransportStatistics sent = a.Statistics().send;
    const KroTransportStatistics received = b.Statistics().receive;
    EXPECT_EQ(std::tie(sent.uPackets, sent.uBytes, sent.uRoundTripTime), std::tuple(8U, 8U * 172, 70U));
    EXPECT_EQ(std::tie(received.uPackets, received.uLostPackets, received.uDupPackets, received.uOOOPackets),
              std::tuple(7U, 2U, 1U, 1U));
    EXPECT_EQ(received.uJitter, status.uJitter);
    nasp::LossRawData loss{};
    ASSERT_OK(b.pClient->GetLossRawData(&loss));
    EXPECT_EQ(std::tie(loss.entries[0].loss.uExpectedPackets, loss.entries[0].loss.uLostPackets), std::tuple(8U, 2U));

    ASSERT_OK(a.pClient->PauseQoS(false));
    EXPECT_OK(a.ReceiveRtcp(report));
    ASSERT_OK(a.pClient->ResumeQoS(false));
    EXPECT_OK(a.ReceiveRtcp(report));
    ASSERT_OK(a.pClient->DisableQoS());
    EXPECT_OK(a.ReceiveRtcp(report));
    EXPECT_EQ(a.uplink.Count(), 2U);
}

TEST_F(RtpClient, AStreamThatHasEndedTakesNoShareOfTheBandwidth) {
    const nasp::QosParams qos{};
    ASSERT_OK(a.pClient->EnableQoS(&qos));
    ASSERT_OK(a.pClient->SetInitialBandwidth(100'000));
    const RefPtr<nasp::IRTPChannel> pLive = a.pChannel;
    const RefPtr<nasp::IRTPChannel> pEnded = a.pChannel = a.pClient->CreateRTPChannel(5, nullptr);
    ASSERT_OK(a.SendAudio());
    a.PassRtpTo(b);
    a.pChannel = pLive;
    ASSERT_OK(a.SendAudio());
    a.PassRtpTo(b, KRO_E_FAIL);  // b's one channel follows the first stream, but hears of both.
    ASSERT_OK(pEnded->EndSending());
    a.PassRtcpTo(b);
    yqControl::AdvanceClock(500ms);
    b.PassRtcpTo(a);
    EXPECT_EQ(a.labelsAndShares.Items(), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 100'000}}));
}

TEST_F(RtpClient, EveryStreamOfALargeSessionIsReportedOnInPacketsWithinTheLimit) {
    constexpr uint32_t kStreams = 70;
    ASSERT_OK(b.pClient->SetMaxPacketSize(300));
    ASSERT_OK(b.SendAudio());  // So that some blocks share a packet with a sender report.
    const auto pSending = b.pChannel;
    std::vector<RefPtr<nasp::IRTPChannel>> channels;
    for (uint32_t i = 0; i < kStreams; ++i) {
        channels.push_back(a.pChannel = a.pClient->CreateRTPChannel(i, nullptr));
        channels.push_back(b.pChannel = b.pClient->CreateRTPChannel(i, nullptr));
        for (uint32_t uIndex : {0U, 50U}) {  // A second of audio at once, which is jitter.
            ASSERT_OK(a.SendAudio(uIndex));
        }
        a.PassRtpTo(b);
    }
    yqControl::AdvanceClock(500ms);
    for (const Buffer& packet : b.rtcp.Items()) {
        EXPECT_LE(packet.size(), 300U);
    }
    b.PassRtcpTo(a);
    std::vector<nasp::StreamStatistics> streams(kKroMaxStreams);
    uint32_t uCount = kKroMaxStreams;
    ASSERT_OK(a.pClient->GetSendStreamStatistics(streams.data(), &uCount));
    ASSERT_EQ(uCount, kStreams);
    for (uint32_t i = 0; i < kStreams; ++i) {
        EXPECT_EQ(streams[i].uCounters[KroStreamCounter_Label], i);
        EXPECT_EQ(streams[i].uCounters[KroStreamCounter_Jitter], 62U);
    }
}

TEST_F(RtpClient, PictureRequestsReachTheChannelThatOwnsTheStream) {
    EXPECT_NE(b.pClient->IndicatePictureLossTimeout(2), KRO_S_OK) << "nothing has been heard yet";
    ASSERT_OK(a.SendAudio());
    a.PassRtpTo(b);
    EXPECT_OK(b.pClient->IndicatePictureLoss(2, a.uSsrc + 1, 0, false, nullptr));
    EXPECT_OK(b.pClient->IndicatePictureLoss(2, a.uSsrc, 0, false, nullptr));
    EXPECT_OK(b.pClient->IndicatePictureLoss(2, a.uSsrc, 0, true, nullptr));
    EXPECT_OK(b.pClient->IndicatePictureLossTimeout(2));
    const Buffer repeated = b.rtcp.Items().at(3);
    b.PassRtcpTo(a);
    EXPECT_OK(a.ReceiveRtcp(repeated));
    EXPECT_EQ(a.pictureRequests.Items(),
              (std::vector<PictureRequest>{{1, a.uSsrc, false}, {1, a.uSsrc, true}, {1, a.uSsrc, true}}));

    b.pClient->SetTransport(nullptr);
    EXPECT_NE(b.pClient->IndicatePictureLoss(2, a.uSsrc, 0, false, nullptr), KRO_S_OK);
}

TEST_F(RtpClient, EachChangeOfSpeakersIsIndicatedOnce) {
    uint8_t uSequence = 0;
    for (const uint8_t uSpeaker : Buffer{5, 5, 6}) {
        EXPECT_OK(b.Receive({0x81, 0, 0, ++uSequence, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, uSpeaker, 0xFF}));
    }
    EXPECT_OK(b.Receive({0x80, 0, 0, ++uSequence, 0, 0, 0, 0, 0, 0, 0, 9, 0xFF}));
    yqControl::Settle();
    std::vector<std::array<uint32_t, 3>> seen;
    for (const KroActiveSpeakerIndication& indication : b.speakers.Items()) {
        seen.push_back({indication.uLabel, indication.uCount, indication.uCSRCs[0]});
    }
    EXPECT_EQ(seen, (std::vector<std::array<uint32_t, 3>>{{2, 1, 5}, {2, 1, 6}, {2, 0, 0}}));
}

struct SubscriptionRecorder : nasp::IRTPSimulcastResponseCallback {
    KroResult OnSubscribe(const nasp::SimulcastRequest* pRequests, uint8_t uCount) override {
        Buffer list;
        for (uint8_t i = 0; i < uCount; ++i) {
            list.push_back(pRequests[i].params.basic.uVid);
        }
        vids.Add(list);
        return KRO_S_OK;
    }
    Recorder<Buffer> vids;
};

TEST_F(RtpClient, SubscriptionsAreRepeatedAndEachVersionIsHeardOnce) {
    SubscriptionRecorder recorder;
    b.pClient->SetSimulcastResponseCallback(&recorder);
    nasp::SimulcastRequest request{};
    for (const uint8_t uVid : Buffer{1, 2, 2, 3}) {
        request.params.basic.uVid = uVid;
        ASSERT_OK(a.pClient->SubscribeWithPolicy(request));
    }
    ASSERT_OK(a.pClient->Unsubscribe(1));
    const std::vector<Buffer> delayed = a.rtcp.Take();
    RunFor(1500ms, 500ms);
    a.PassRtcpTo(b);
    EXPECT_OK(b.ReceiveRtcp(delayed.at(0)));
    ASSERT_OK(a.pClient->SendRequest());
    ASSERT_OK(a.pClient->UnsubscribeAll());
    a.PassRtcpTo(b);
    EXPECT_EQ(recorder.vids.Items(), (std::vector<Buffer>{{2, 3}, {2, 3}, {}}));
    b.pClient->SetSimulcastResponseCallback(nullptr);
}

TEST_F(RtpClient, ALongSubscriptionListKeepsToThePacketLimitAndOutlastsLoss) {
    SubscriptionRecorder recorder;
    b.pClient->SetSimulcastResponseCallback(&recorder);
    std::vector<nasp::SimulcastRequest> requests(UINT8_MAX);
    Buffer vids;
    for (nasp::SimulcastRequest& request : requests) {
        vids.push_back(request.params.basic.uVid = static_cast<uint8_t>(vids.size()));
    }
    for (const uint16_t uLimit : std::initializer_list<uint16_t>{1200, 203, 64}) {
        SCOPED_TRACE(uLimit);
        ASSERT_OK(a.pClient->SetMaxPacketSize(uLimit));
        ASSERT_OK(a.pClient->Subscribe(requests.data(), UINT8_MAX));
        for (const size_t uLost : {3U, 1U}) {  // No round arrives whole.
            EXPECT_EQ(recorder.vids.Count(), 0U);
            const std::vector<Buffer> packets = a.rtcp.Take();
            for (size_t i = 0; i < packets.size(); ++i) {
                EXPECT_LE(packets[i].size(), uLimit);
                EXPECT_TRUE(i == uLost || b.ReceiveRtcp(packets[i]) == KRO_S_OK);
            }
            RunFor(500ms, 500ms);
        }
        a.PassRtcpTo(b);
        EXPECT_EQ(recorder.vids.Take(), std::vector<Buffer>{vids});
    }
    b.pClient->SetSimulcastResponseCallback(nullptr);
}

TEST_F(RtpClient, ThePacketLimitAlwaysLeavesRoomBesideTheCName) {
    const std::string sLongest(255, 'x');
    EXPECT_NE(b.pClient->SetMaxPacketSize(63), KRO_S_OK);
    ASSERT_OK(b.pClient->SetMaxPacketSize(303));
    EXPECT_NE(b.pClient->SetLocalCName(sLongest.c_str()), KRO_S_OK);
    ASSERT_OK(b.pClient->SetMaxPacketSize(304));
    ASSERT_OK(b.pClient->SetLocalCName(sLongest.c_str()));
    EXPECT_NE(b.pClient->SetMaxPacketSize(303), KRO_S_OK);

    ASSERT_OK(a.SendAudio());
    a.PassRtpTo(b);
    ASSERT_OK(b.pClient->IndicatePictureLossTimeout(2));
    b.PassRtcpTo(a);
    EXPECT_EQ(a.pictureRequests.Count(), 1U);
}

TEST_F(RtpClient, AcceptedTuningIsStoredPerSession) {
    using naspControl::StoredSetting;
    const Buffer buffer{1, 2, 3};
    EXPECT_OK(a.pClient->SetRTPShareType(9, 9));
    EXPECT_OK(a.pClient->SetRTPShareType(4, 5));
    EXPECT_OK(a.pClient->SetSessionBuffer(0, buffer.data(), 3));
    EXPECT_NE(a.pClient->SetSessionBuffer(0, nullptr, 3), KRO_S_OK);
    EXPECT_OK(a.pClient->SetMaxSubsessionChannels(6, KroStreamDirection_Send));
    EXPECT_OK(a.pClient->SetMaxSubsessionChannels(7, KroStreamDirection_Receive));
    EXPECT_NE(a.pClient->EnableFEC(1), KRO_S_OK);

    EXPECT_EQ(StoredSetting(0, "SetRTPShareType"), (Buffer{4, 5}));
    EXPECT_EQ(StoredSetting(0, "SetSessionBuffer"), buffer);
    EXPECT_EQ(StoredSetting(0, "SetMaxSubsessionChannels", KroStreamDirection_Send), Buffer{6});
    EXPECT_EQ(StoredSetting(0, "EnableFEC"), Buffer{});
    EXPECT_EQ(StoredSetting(1, "SetRTPShareType"), Buffer{});
}

TEST_F(RtpClient, AskingForProtectionStopsTheTrafficUntilItIsTakenBack) {
    const nasp::SecurityConfiguration none{};
    nasp::SecurityConfiguration srtp{};
    srtp.eCryptoSuiteType = 1;
    ASSERT_OK(b.SendAudio());
    yqControl::Settle();
    const Buffer rtp = b.rtp.Items().at(0);
    const Buffer rtcp = b.rtcp.Items().at(0);
    const auto expectFlow = [&](const char* sAfter, bool bOut, bool bIn) {
        SCOPED_TRACE(sAfter);
        EXPECT_EQ(a.SendAudio() == KRO_S_OK, bOut);
        yqControl::AdvanceClock(500ms);
        EXPECT_EQ(!a.rtp.Take().empty(), bOut);
        EXPECT_EQ(!a.rtcp.Take().empty(), bOut);
        EXPECT_EQ(a.Receive(rtp) == KRO_S_OK, bIn);
        EXPECT_EQ(a.ReceiveRtcp(rtcp) == KRO_S_OK, bIn);
    };
    EXPECT_NE(a.pClient->SetSecurityConfiguration(&srtp), KRO_S_OK);
    expectFlow("inbound SRTP", true, false);
    EXPECT_EQ(a.media.Count(), 0U);
    EXPECT_NE(a.pClient->SetSecurityConfigurationDir0(&srtp), KRO_S_OK);
    EXPECT_OK(a.pClient->SetSecurityConfiguration(&none));
    EXPECT_OK(a.pClient->InitSframe(0, 0));
    expectFlow("outbound SRTP", false, true);
    EXPECT_OK(a.pClient->SetSecurityConfigurationDir0(&none));
    expectFlow("no protection", true, true);
    EXPECT_NE(a.pClient->UpdateEpochKey(1, rtp.data(), 16, 0, 0, 1), KRO_S_OK);
    expectFlow("an epoch key", false, false);
    EXPECT_OK(a.pClient->SetSecurityConfigurationDir0(&none));
    expectFlow("no outbound protection", true, false);
}

TEST_F(RtpClient, TheQuerierKnowsTheLatestPackets) {
    IKroRTPPacketQuerier* pQuerier = a.pClient->GetPacketQuery(KroStreamDirection_Send);
    KroRTPPacketRecord newest{};
    EXPECT_EQ(pQuerier->PacketQuery1(&newest, 0), KRO_E_FAIL);
    for (uint32_t i = 0; i < 130; ++i) {
        ASSERT_OK(a.SendAudio(i));
        yqControl::AdvanceClock(1ms);
    }
    EXPECT_EQ(pQuerier->PacketQuery5(), 130U);
    EXPECT_EQ(pQuerier->PacketQuery2(), 128U);
    EXPECT_EQ(pQuerier->PacketQuery8(), 128U * 172);
    ASSERT_OK(pQuerier->PacketQuery1(&newest, 0));
    EXPECT_EQ(newest.uTimestamp, 1000U + 129 * 160);

    KroRTPPacketRecord packet{};
    uint64_t uOldest = 0;
    uint64_t uNewest = 0;
    ASSERT_OK(pQuerier->PacketQuery4(newest.uTimeUs - 5500, &packet));
    EXPECT_EQ(packet.uTimestamp, newest.uTimestamp - 5 * 160);
    ASSERT_OK(pQuerier->PacketQuery6(packet.uSequence, &uOldest));
    EXPECT_EQ(uOldest, packet.uTimeUs);
    ASSERT_OK(pQuerier->PacketQuery7(&uOldest, &uNewest));
    EXPECT_EQ(uNewest - uOldest, 127'000U);
    EXPECT_EQ(pQuerier->PacketQuery3(static_cast<uint16_t>(newest.uSequence - 128), &packet), KRO_E_FAIL);
}

TEST_F(RtpClient, ASilentSessionSendsNothingAndTheLastOneTakesTheTimerThreadWithIt) {
    yqControl::AdvanceClock(5s);
    EXPECT_EQ(a.rtcp.Count(), 0U);
    const size_t uThreads = yqControl::RunningThreads();
    ASSERT_OK(a.SendAudio());
    a.pClient = b.pClient = nullptr;
    a.pChannel = b.pChannel = nullptr;
    EXPECT_EQ(yqControl::RunningThreads(), uThreads - 1);
    EXPECT_TRUE(naspControl::Sessions().empty());
}

TEST(RtpLibrary, OptionsReadBackAndNeverOverrunTheBuffer) {
    char text[8] = {};
    uint32_t uSize = 4;
    ASSERT_OK(nasp::NASPSetOption(2, "hello", 5));
    EXPECT_NE(nasp::NASPGetOption(2, text, &uSize), KRO_S_OK);
    EXPECT_STREQ(text, "");
    uSize = sizeof(text);
    EXPECT_OK(nasp::NASPGetOption(2, text, &uSize));
    EXPECT_EQ(std::string(text, uSize), "hello");
    EXPECT_NE(nasp::NASPGetOption(3, text, &uSize), KRO_S_OK);
    naspControl::Reset();
}

}  // namespace
}  // namespace kro::test
