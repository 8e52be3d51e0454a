/*
 * Checks what a session does with RTP and RTCP packets handed in by the host, raw or packaged. For
 * delivery, packets are sent from side a of the fixture's call, taken from its transport and given
 * to side b, where observers note the timestamps that arrive. Bad arguments and junk are tried on
 * single calls. The last test receives on several threads while tracks are removed and added
 * again, and leaves the last session reference to a worker.
 */
#include <atomic>
#include <thread>

#include "SessionFixture.h"
#include "kro/KroLibrary.h"
#include "kro/KroMediaPackage.h"

namespace kro::test {
namespace {

// Observer and recorder in one. In the threaded test all tracks share a single instance.
struct Timestamps : IKroRemoteGamestateTrackObserver, Recorder<uint32_t> {
    KroResult OnRecvMediaData(const uint8_t*, uint32_t, uint32_t uTimestamp, uint32_t) override {
        Add(uTimestamp);
        return KRO_S_OK;
    }
};

class SessionReceive : public SessionFixture {
protected:
    SessionReceive() { EXPECT_OK(KroCreateMediaPackageAllocator(0, pAllocator.Receive())); }

    /// The packet, behind three bytes that are not part of it.
    RefPtr<IKroMediaPackage> Wrap(const Packet& packet) {
        const auto uSize = static_cast<uint32_t>(packet.bytes.size());
        RefPtr<IKroMediaPackage> pPackage;
        uint8_t* pData = nullptr;
        EXPECT_OK(pAllocator->GetPackage(KroMediaFormatType_RTPPacket, 0, uSize + 3, pPackage.Receive()));
        EXPECT_OK(pPackage->GetDataPointer(&pData));
        // fill_n returns the position after the three zeros, and the packet is copied there. A
        // reader that ignored the offset would see those zeros first.
        std::ranges::copy(packet.bytes, std::fill_n(pData, 3, uint8_t{0}));
        EXPECT_OK(pPackage->SetDataOffset(3));
        EXPECT_OK(pPackage->SetDataLength(uSize));
        return pPackage;
    }

    RefPtr<IKroMediaPackageAllocator> pAllocator;
    const Packet emptyReport{true, 0, {0x80, 201, 0, 1, 0, 0, 0, 9}};
};

TEST_F(SessionReceive, PacketsReachTheTrackThatTheHostNames) {
    Timestamps first;
    Timestamps second;
    const auto pFirst = AddReceiver(1);
    const auto pSecond = AddReceiver(2);
    ASSERT_OK(pFirst->AddObserver(&first));
    ASSERT_OK(pSecond->AddObserver(&second));

    SendBuffers(AddSender(2), 2);
    const auto packets = call.a.transport.TakeRtp();
    ASSERT_EQ(packets.size(), 2U);
    EXPECT_OK(call.b.Receive(packets[0]));
    EXPECT_OK(call.b->ReceiveRTPPacket(pSecond.Get(), Wrap(packets[1]).Get()));
    EXPECT_THAT(first.Items(), IsEmpty());
    EXPECT_THAT(second.Items(), ElementsAre(0, 1));
}

TEST_F(SessionReceive, WithoutATransportNothingLeaves) {
    const auto pSender = AddSender();
    EXPECT_OK(pSession->SetTransport(nullptr));
    const uint8_t data = 1;
    EXPECT_TRUE(KroFailed(pSender->SendMediaData(&data, 1, 0)));
    EXPECT_EQ(call.a.transport.SentRtp(), 0U);
}

TEST_F(SessionReceive, BadRtpIsRefused) {
    const TraceRecorder trace(KroTraceLevel_Verbose);
    const auto pTrack = AddFake(KroTrackRole_Remote);
    const uint8_t junk[4] = {};
    EXPECT_EQ(pSession->ReceiveRTPPacket(nullptr, junk, 4, 0), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->ReceiveRTPPacket(pTrack.Get(), nullptr, 4, 0), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->ReceiveRTPPacket(pTrack.Get(), junk, 0, 0), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->ReceiveRTPPacket(pTrack.Get(), nullptr), KRO_E_INVALIDARG);
    // The track was added to the other session, so this one cannot find it and says so in a
    // warning.
    EXPECT_EQ(call.b->ReceiveRTPPacket(pTrack.Get(), junk, 4, 0), KRO_E_INVALIDARG);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, " CKroMediaSession::ReceiveRTPPacket, can't find track"));

    // The 9 must reach the track even though the packet is then refused.
    EXPECT_EQ(pSession->ReceiveRTPPacket(pTrack.Get(), junk, 4, 9), KRO_E_FAIL);
    EXPECT_EQ(pTrack->uLastFlag, 9);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Verbose, "RTP packet receive fail"));

    pTrack->bPacks = false;
    EXPECT_OK(pSession->ReceiveRTPPacket(pTrack.Get(), junk, 4, 0)) << "dropped without a word";
    EXPECT_OK(pSession->RemoveTrack(pTrack.Get()));
}

TEST_F(SessionReceive, RtcpComesRawOrPackagedAndReusesItsBuffer) {
    EXPECT_EQ(pSession->ReceiveRTCPPacket(nullptr, 8), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->ReceiveRTCPPacket(emptyReport.bytes.data(), 0), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->ReceiveRTCPPacket(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(pSession->ReceiveRTCPPacket(emptyReport.bytes.data(), 7), KRO_E_FAIL);
    EXPECT_OK(pSession->ReceiveRTCPPacket(Wrap(emptyReport).Get()));

    const auto blocksAfterReceiving = [&] {
        EXPECT_OK(call.a.Receive(emptyReport));
        uint32_t values[KroAllocatorStatistic_Count];
        pAllocator->GetStatistics(values);
        return values[KroAllocatorStatistic_DataBlocksCreated];
    };
    // The first report may create a data block. The second must manage without a new one, so the
    // count stays the same.
    const uint32_t uBlocks = blocksAfterReceiving();
    EXPECT_EQ(blocksAfterReceiving(), uBlocks);
}

TEST_F(SessionReceive, ThreadsReceiveWhileTracksComeAndGoAndTheLastOneEndsTheSession) {
    constexpr size_t kThreads = 3;
    SendBuffers(AddSender(), 1);
    const Packet original = call.a.transport.TakeRtp().at(0);

    // Declared before the session and the tracks, so that it is destroyed after them and stays
    // valid as their observer.
    Timestamps received;
    auto pShared = MakeSession(KroSessionType_Gamestate);
    std::vector<RefPtr<IKroGamestateTrack>> tracks(kThreads);
    std::vector<std::thread> threads;
    std::atomic<bool> bStop{false};
    for (auto& pTrack : tracks) {
        EXPECT_OK(m_pEngine->CreateRemoteGamestateTrack(pTrack.Receive()));
        EXPECT_OK(pTrack->AddObserver(&received));
        // Each thread owns a reference to the session and a copy of the packet, whose sequence
        // number it rewrites in bytes 2 and 3, high byte first. The track is captured by
        // reference, which holds because the vector is not resized and the threads are joined
        // before it goes away.
        threads.emplace_back([&, pOwn = pShared, bytes = original.bytes]() mutable {
            for (uint16_t uSequence = 0; !bStop; ++uSequence) {
                bytes[2] = static_cast<uint8_t>(uSequence >> 8);
                bytes[3] = static_cast<uint8_t>(uSequence);
                // The results are ignored, as the track may be out of the session at this moment.
                pOwn->ReceiveRTPPacket(pTrack.Get(), bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
                pOwn->ReceiveRTCPPacket(emptyReport.bytes.data(), 8);
                std::this_thread::yield();
            }
        });
    }
    for (size_t i = 0; i < 60; ++i) {
        IKroGamestateTrack* pTrack = tracks[i % kThreads].Get();
        // The first three rounds only add. From i = 3 on, a track is taken out and put back,
        // beginning with track 0, and at least one more timestamp must arrive after each round's
        // AddTrack.
        if (i >= kThreads) {
            EXPECT_OK(pShared->RemoveTrack(pTrack));
        }
        EXPECT_OK(pShared->AddTrack(pTrack));
        EXPECT_TRUE(received.WaitForCount(received.Count() + 1));
        yqControl::AdvanceClock(std::chrono::milliseconds(100));
    }
    // Released before bStop is set, so the workers hold the last references and the session ends
    // on one of their threads. Each track must then be left with the test's single reference.
    pShared.Reset();
    bStop = true;
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& pTrack : tracks) {
        EXPECT_EQ(pTrack->GetReference(), 1U);
    }
}

}  // namespace
}  // namespace kro::test
