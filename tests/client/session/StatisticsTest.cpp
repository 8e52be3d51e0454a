#include <thread>

#include "SessionFixture.h"

namespace kro::test {
namespace {

class SessionStatistics : public SessionFixture {
protected:
    /// Ten packets, of which the fourth is lost and the last comes twice.
    std::vector<Packet> Exchange() {
        AddReceiver(3);
        SendBuffers(AddSender(3), 10);
        const auto packets = call.a.transport.TakeRtp();
        for (const size_t i : {0U, 1U, 2U, 4U, 5U, 6U, 7U, 8U, 9U, 9U}) {
            EXPECT_OK(call.b.Receive(packets.at(i)));
        }
        return packets;
    }
};

TEST_F(SessionStatistics, CountWhatCrossedTheWire) {
    const uint32_t uSsrc = Exchange()[0].Ssrc();
    KroSessionStatistics sent{};
    KroSessionStatistics received{};
    ASSERT_OK(call.a->GetStatistics(&sent));
    ASSERT_OK(call.b->GetStatistics(&received));
    EXPECT_EQ(sent.send.uPackets, 10U);
    EXPECT_EQ(received.receive.uProcessedPackets, 9U);
    EXPECT_EQ(received.receive.uLostPackets, 1U);
    EXPECT_EQ(received.receive.uDupPackets, 1U);

    for (const auto eDirection : {KroStreamDirection_Send, KroStreamDirection_Receive}) {
        const bool bSend = eDirection == KroStreamDirection_Send;
        std::vector<KroStreamStatistics> streams(200);
        streams[0].e2eDelay.nodeNum = 5;
        uint32_t uCount = 200;
        ASSERT_OK((bSend ? call.a : call.b)->GetStreamStatistics(streams.data(), &uCount, eDirection, false));
        ASSERT_EQ(uCount, 1U);
        EXPECT_EQ(streams[0].uSSRC, uSsrc);
        EXPECT_EQ(streams[0].uCounters[KroStreamCounter_Label], 3U);
        EXPECT_EQ(streams[0].uCounters[KroStreamCounter_LostPackets], bSend ? 0U : 1U);
        EXPECT_EQ(streams[0].e2eDelay.nodeNum, bSend ? 5U : 0U);
    }
    EXPECT_THAT(probe.Calls({"GetSendStreamStatistics"}), ElementsAre("GetSendStreamStatistics(84)"));
}

TEST_F(SessionStatistics, LossIsRecordedOnRequest) {
    ASSERT_OK(Set(call.b, KroSessionOption_RecordLossData, uint8_t{1}));
    Exchange();
    ASSERT_TRUE(call.RunUntil([&] { return call.b->GetLossRawDataRecordedBytes() != 0; }));
    KroLossRawData raw{};
    KroGroupedLossData grouped{};
    ASSERT_OK(call.b->GetLossRawData(&raw));
    ASSERT_OK(call.b->GetGroupedRawData(&grouped));
    EXPECT_EQ(raw.entries[0].uLostPackets, 1U);
    EXPECT_EQ(grouped.groups[0][0].uExpectedPackets, 10U);

    probe.Force("GetLossRawData", kLibraryFailure);
    EXPECT_EQ(call.b->GetLossRawData(&raw), KRO_E_FAIL);
    EXPECT_EQ(raw.entries[0].uLostPackets, 1U);
}

TEST_F(SessionStatistics, BadArgumentsAndLibraryFailuresAreReported) {
    KroStreamStatistics stream{};
    uint32_t uCount = 1;
    EXPECT_EQ(pSession->GetStatistics(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetLossRawData(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetGroupedRawData(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetE2EDStatistics(nullptr, &stream.e2eDelay), KRO_E_FAIL);
    EXPECT_EQ(pSession->GetStreamStatistics(nullptr, &uCount, KroStreamDirection_Send, false), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetStreamStatistics(&stream, nullptr, KroStreamDirection_Send, false), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->GetStreamStatistics(&stream, &uCount, KroStreamDirection_Both, false), KRO_E_FAIL);
    probe.Force("GetSendStreamStatistics", kLibraryFailure);
    EXPECT_EQ(pSession->GetStreamStatistics(&stream, &uCount, KroStreamDirection_Send, false), KRO_E_FAIL);
    EXPECT_EQ(uCount, 0U);
}

TEST_F(SessionStatistics, EndToEndNodesAreNamedCappedAndLoggedNowAndThen) {
    const std::string fits(31, 'a');
    const std::string tooLong(32, 'b');
    naspControl::SetNodeTypeName(1, fits);
    naspControl::SetNodeTypeName(2, tooLong);
    KroE2EDelayHop hops[10] = {{7, 41, 1, 0, {1, 2, 3, 4, 5, 6}, 0}, {0, 0, 2, 0, {}, 0}};
    const KroE2EDelayRecord record{0, 99, 10, hops};
    KroE2EDelayStatistics host;
    std::memset(&host, '?', sizeof(host));

    const TraceRecorder trace;
    for (int i = 0; i < 100; ++i) {
        ASSERT_OK(pSession->GetE2EDStatistics(&record, &host));
    }
    naspControl::Reset();
    EXPECT_EQ(host.totalDelay, 99U);
    EXPECT_EQ(host.nodeNum, 8U);
    EXPECT_EQ(host.nodes[0].nodeType, fits);
    EXPECT_THAT(host.nodes[0].address, ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(host.nodes[1].nodeType[0], '?');
    EXPECT_EQ(trace.Count("sEnd2EndDetail:[{i:0,transmitDelay:20,traversalDelay:7,nodeType:" + fits +
                          "}{i:1,transmitDelay:0,traversalDelay:0,nodeType:" + tooLong + "}{i:2,"),
              2U);
    EXPECT_EQ(trace.Count("}],nodeNum:8"), 2U);
}

TEST_F(SessionStatistics, QueriersAnswerForTheirDirection) {
    const auto packets = Exchange();
    IKroRTPPacketQuerier* pSent = nullptr;
    IKroRTPPacketQuerier* pReceived = nullptr;
    ASSERT_OK(pSession->GetRTPPacketQuerier(KroStreamDirection_Send, &pSent));
    ASSERT_OK(pSession->GetRTPPacketQuerier(KroStreamDirection_Receive, &pReceived));
    EXPECT_EQ(std::tuple(pSent->PacketQuery2(), pSent->PacketQuery5(), pSent->PacketQuery8()),
              std::tuple(10U, 10U, 10 * packets[0].bytes.size()));

    KroRTPPacketRecord found[3] = {};
    uint64_t times[3] = {};
    EXPECT_OK(pSent->PacketQuery1(&found[0], 1));
    EXPECT_OK(pSent->PacketQuery3(packets[2].Sequence(), &found[1]));
    EXPECT_OK(pSent->PacketQuery4(0, &found[2]));
    EXPECT_EQ(std::tie(found[0].uTimestamp, found[1].uTimestamp, found[2].uTimestamp), std::tuple(8U, 2U, 0U));
    EXPECT_OK(pSent->PacketQuery6(packets[2].Sequence(), &times[0]));
    EXPECT_OK(pSent->PacketQuery7(&times[1], &times[2]));
    EXPECT_THAT(times, ::testing::Each(found[0].uTimeUs));
    EXPECT_EQ(pReceived->PacketQuery1(&found[0], 0), KRO_E_FAIL);

    probe.Force("GetPacketQuery", KRO_E_FAIL);
    EXPECT_EQ(pSent->PacketQuery1(&found[0], 0), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(pSent->PacketQuery2(), 0U);
    EXPECT_EQ(pSession->GetRTPPacketQuerier(KroStreamDirection_Both, &pSent), KRO_E_INVALIDARG);
    EXPECT_EQ(pSent, nullptr);
    EXPECT_EQ(pSession->GetRTPPacketQuerier(KroStreamDirection_Send, nullptr), KRO_E_INVALIDARG);
}

TEST_F(SessionStatistics, TwoThreadsGetTheSameQuerier) {
    IKroRTPPacketQuerier* queriers[2] = {};
    std::thread other([&] { EXPECT_OK(pSession->GetRTPPacketQuerier(KroStreamDirection_Send, &queriers[0])); });
    EXPECT_OK(pSession->GetRTPPacketQuerier(KroStreamDirection_Send, &queriers[1]));
    other.join();
    EXPECT_EQ(queriers[0], queriers[1]);
}

}  // namespace
}  // namespace kro::test
