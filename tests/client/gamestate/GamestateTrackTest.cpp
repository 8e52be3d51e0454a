/*
 * Checks the gamestate tracks, which carry small data buffers with a timestamp and an optional VID
 * from a local track to the observers of a remote one. GamestateCall joins both tracks through a
 * connection: Send puts a buffer into the local track, Pump moves the packets, and the Observer
 * records what arrives. GamestateTrack leaves the tracks unconnected, or gives them a fake
 * channel, to look at states, options and references. Several tests take a channel or a track away
 * in the middle of a delivery, where the order of releases matters.
 */
#include <thread>

#include <gmock/gmock.h>

#include "backends/util/YqControl.h"
#include "kro/KroExternalMedia.h"
#include "kro/KroGamestateTrack.h"
#include "kro/KroMediaCodec.h"
#include "support/Endpoints.h"
#include "support/Engine.h"
#include "support/FakeRTPChannel.h"
#include "support/Recorder.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// The data, the timestamp and the VID.
using Buffer = std::tuple<std::string, uint32_t, uint32_t>;

// Records the buffer before it runs onBuffer, so a buffer is kept even if the callback shuts the
// track down. The failure it returns must not stop later buffers from arriving.
struct Observer : IKroRemoteGamestateTrackObserver, Recorder<Buffer> {
    KroResult OnRecvMediaData(const uint8_t* pData, uint32_t uSize, uint32_t uTimestamp, uint32_t uVid) override {
        Add({std::string(pData, pData + uSize), uTimestamp, uVid});
        if (onBuffer) {
            onBuffer();
        }
        return KRO_E_FAIL;
    }

    std::function<void()> onBuffer;
};

KroTrackState StateOf(const RefPtr<IKroGamestateTrack>& pTrack) {
    KroTrackState eState{};
    EXPECT_OK(pTrack->GetTrackState(&eState));
    return eState;
}

class GamestateTrack : public EngineTest {
protected:
    void SetUp() override {
        ASSERT_OK(m_pEngine->CreateLocalGamestateTrack(pLocal.Receive()));
        ASSERT_OK(m_pEngine->CreateRemoteGamestateTrack(pRemote.Receive()));
        ASSERT_OK(pRemote->AddObserver(&observer));
    }

    // A text of length zero still passes a valid pointer, which matters because a null pointer is
    // refused even with size 0.
    KroResult Send(std::string_view text, uint32_t uTimestamp) {
        return pLocal->SendMediaData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                                     uTimestamp);
    }

    // The channels and the observer are declared before the tracks and so are destroyed after
    // them, as a track lets go of its channel when it ends.
    FakeRTPChannel channel;
    FakeRTPChannel otherChannel;
    Observer observer;
    RefPtr<IKroGamestateTrack> pLocal;
    RefPtr<IKroGamestateTrack> pRemote;
};

class GamestateCall : public GamestateTrack {
protected:
    void SetUp() override {
        // The tracks are made here and must exist before they can be added to the two ends of the
        // call.
        GamestateTrack::SetUp();
        ASSERT_OK(call.a.Add(pLocal));
        ASSERT_OK(call.b.Add(pRemote));
    }

    Connection call{*m_pEngine, *m_pEngine, KroSessionType_Gamestate};
};

TEST_F(GamestateCall, BuffersArriveWhateverTheStateOfEitherTrack) {
    EXPECT_OK(Send("ready", 1000));
    call.Pump();
    EXPECT_OK(pLocal->Start());
    EXPECT_OK(pRemote->Start());
    EXPECT_OK(Send("live", 0xFFFFFFFF));
    call.Pump();
    // Uninit ends the local track's state but does not take its channel away, so the next Send
    // still succeeds. Removing the track from the session is what makes Send fail.
    EXPECT_OK(pLocal->Uninit());
    EXPECT_OK(pRemote->Stop());
    EXPECT_OK(Send("stopped", 5));
    // A buffer of 2000 bytes is refused as a whole: no part of it shows up among the three
    // received below.
    EXPECT_TRUE(KroFailed(Send(std::string(2000, 'x'), 6)));
    call.Pump();
    EXPECT_THAT(observer.Items(),
                ElementsAre(Buffer{"ready", 1000, 0}, Buffer{"live", 0xFFFFFFFF, 0}, Buffer{"stopped", 5, 0}));

    EXPECT_OK(call.a.Remove(pLocal));
    EXPECT_EQ(Send("alone", 7), KRO_E_INVALIDPOINTER);
}

TEST_F(GamestateCall, ASenderThatBeginsAfreshJustBehindItsOldNumbersIsHeardWhole) {
    // The sender leaves with a BYE and comes back half a second later on the same SSRC, its numbers 50 behind the old
    // ones and its timestamps alike: each of its messages arrives, none is taken for a repetition of an old one.
    std::vector<Buffer> sent;
    std::optional<std::pair<uint32_t, uint16_t>> stream;  // The SSRC, and the next number.
    const auto send = [&] {
        for (uint32_t i = 0; i < 100; ++i) {
            sent.push_back({"message " + std::to_string(sent.size()), i, 0});
            EXPECT_OK(Send(std::get<0>(sent.back()), i));
        }
        for (Packet& packet : call.a.transport.TakeRtp()) {
            // The first packet fixes the SSRC and the first number for good. Later packets are
            // rewritten to continue from there, so the far end takes the second run for the same
            // stream whatever the sender chose.
            stream = stream.value_or(std::pair(packet.Ssrc(), packet.Sequence()));
            const uint32_t uSsrc = stream->first;
            const uint16_t uSequence = stream->second++;
            // In an RTP header bytes 2 and 3 hold the sequence number and bytes 8 to 11 the SSRC,
            // both with the high byte first.
            packet.bytes[2] = static_cast<uint8_t>(uSequence >> 8);
            packet.bytes[3] = static_cast<uint8_t>(uSequence);
            for (size_t k = 0; k < 4; ++k) {
                packet.bytes[8 + k] = static_cast<uint8_t>(uSsrc >> (24 - 8 * k));
            }
            EXPECT_OK(call.b.Receive(packet));
        }
    };
    send();
    ASSERT_OK(call.a.Remove(pLocal));
    call.Pump();
    // Moves the test clock on without waiting.
    yqControl::AdvanceClock(std::chrono::milliseconds(500));
    ASSERT_OK(call.a.Add(pLocal));
    // Half of the second run reuses old numbers: if the first run used 1000 to 1099, the second
    // uses 1050 to 1149. A receiver that kept its record of the first run would drop the first 50
    // messages as repeats.
    stream->second -= 50;
    send();
    EXPECT_EQ(observer.Take(), sent);
}

TEST_F(GamestateCall, AnEmptyBufferArrivesAsAnEmptyMessage) {
    EXPECT_OK(Send("", 3));
    EXPECT_EQ(pLocal->SendMediaData(nullptr, 0, 4), KRO_E_INVALIDARG);
    EXPECT_OK(Send("after", 5));
    call.Pump();
    EXPECT_THAT(observer.Items(), ElementsAre(Buffer{"", 3, 0}, Buffer{"after", 5, 0}));
}

TEST_F(GamestateCall, TheFirstVidTravelsUntilAnEmptyOrBadListReplacesIt) {
    const uint8_t vids[] = {7, 9};
    const std::tuple<KroVidList, uint32_t, KroResult> replacements[] = {
        {{0, nullptr}, 16, KRO_S_OK},
        {{2, vids}, 8, KRO_E_INVALIDARG},
        {{2, nullptr}, 16, KRO_E_INVALIDARG},
    };
    for (auto [list, uSize, expected] : replacements) {
        // Each round starts again from a valid list. Of 7 and 9 only the first travels with the
        // buffers, and the refused payload size that follows must not disturb it.
        EXPECT_OK(Set(pLocal, KroTrackOption_VID, KroVidList{2, vids}));
        EXPECT_EQ(Set(pLocal, KroTrackOption_MaxPayloadSize, 1000), KRO_E_INVALIDARG);
        Send("with", 1);
        // Even a list refused for its size or its null pointer clears the old one, so the next
        // buffer arrives with VID 0.
        EXPECT_EQ(pLocal->SetOption(KroTrackOption_VID, &list, uSize), expected);
        Send("without", 2);
        call.Pump();
        EXPECT_THAT(observer.Take(), ElementsAre(Buffer{"with", 1, 7}, Buffer{"without", 2, 0}));
    }
}

TEST_F(GamestateCall, AnRtpRendererCanTakeThePacketsAwayFromTheObservers) {
    struct Hook : IKroExternalRenderer {
        KroRenderKind GetRenderKind() override { return KroRenderKind_RtpData; }
        // The packets are expected through the other overload, with pointer and length.
        KroResult RenderMediaData(IKroMediaPackage*) override { return KRO_E_NOTIMPL; }
        KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void*, const uint8_t* pData,
                                  uint32_t uLength) override {
            packets.emplace_back(pData, pData + uLength);
            return KRO_S_OK;
        }
        std::vector<std::string> packets;
    } hook;
    // The option alone does not divert anything for good: once the renderer is removed, buffers
    // reach the observers again although the option stays set.
    EXPECT_OK(Set(pRemote, KroTrackOption_DataTerminatedAtRTP, true));
    EXPECT_OK(pRemote->AddExternalRenderer(&hook));
    Send("hooked", 1);
    call.Pump();
    EXPECT_OK(pRemote->RemoveExternalRenderer(&hook));
    Send("observed", 2);
    call.Pump();
    // The hook gets the whole packet with its header, so the payload is only the end of what it
    // sees.
    EXPECT_THAT(hook.packets, ElementsAre(testing::EndsWith("hooked")));
    EXPECT_THAT(observer.Items(), ElementsAre(Buffer{"observed", 2, 0}));
}

TEST_F(GamestateCall, AnObserverMayUninitialiseItsTrack) {
    // Shuts the track down from inside its own delivery. Both buffers are sent before Pump, so the
    // second is under way at that moment and must not be delivered any more.
    observer.onBuffer = [&] { EXPECT_OK(pRemote->Uninit()); };
    Send("first", 1);
    Send("second", 2);
    call.Pump();
    EXPECT_THAT(observer.Items(), ElementsAre(Buffer{"first", 1, 0}));
}

TEST_F(GamestateCall, TracksLoseTheirChannelsWhileOtherThreadsSendAndReceive) {
    // Results of sending and receiving are ignored, as both may fail while a track is detached.
    // The thread is stopped and joined at the end of the test, before the fixture's members go.
    const std::jthread sender([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            Send("data", 1);
            for (const Packet& packet : call.a.transport.TakeRtp()) {
                call.b->ReceiveRTPPacket(pRemote.Get(), packet.bytes.data(), static_cast<uint32_t>(packet.bytes.size()),
                                         0);
            }
        }
    });
    for (int iRound = 0; iRound < 20; ++iRound) {
        // Waits for one more buffer, so each removal happens while data is flowing and a track
        // that did not recover would be noticed.
        ASSERT_TRUE(observer.WaitForCount(observer.Count() + 1));
        EXPECT_OK(call.a.Remove(pLocal));
        EXPECT_OK(call.a.Add(pLocal));
    }
    // The other thread is still feeding packets to the track at this point.
    EXPECT_OK(pRemote->Uninit());
}

TEST_F(GamestateTrack, EachTrackSaysWhatItIsAndWhatItLacks) {
    for (const auto& [pTrack, eExpectedRole] :
         {std::pair{pLocal, KroTrackRole_Local}, {pRemote, KroTrackRole_Remote}}) {
        KroTrackType eType{};
        KroTrackRole eRole{};
        pTrack->GetTrackType(&eType);
        pTrack->GetTrackRole(&eRole);
        EXPECT_EQ(std::tuple(eType, eRole), std::tuple(KroTrackType_Gamestate, eExpectedRole));
        EXPECT_EQ(Query<IKroGamestateTrack>(pTrack), pTrack);
        EXPECT_EQ(pTrack->SendEvent(KroTrackEvent_UpLinkStat, nullptr, 0), KRO_E_NOTIMPL);
        EXPECT_OK(pTrack->InitKroConfig(kCallId, KroSessionType_Gamestate, 0));
    }
    // The local track alone offers the event interface. Each track also refuses the other's job
    // with its own code: KRO_E_NOTFOUND for an observer, KRO_E_FAIL for sending.
    EXPECT_TRUE(Query<IKroMediaEventNotifier>(pLocal));
    EXPECT_FALSE(Query<IKroMediaEventNotifier>(pRemote));
    EXPECT_EQ(pLocal->AddObserver(&observer), KRO_E_NOTFOUND);
    EXPECT_EQ(pRemote->SendMediaData(nullptr, 0, 0), KRO_E_FAIL);
    EXPECT_EQ(m_pEngine->CreateLocalGamestateTrack(nullptr), KRO_E_INVALIDPOINTER);
}

TEST_F(GamestateTrack, OnlyTheRemoteTrackKeepsACodec) {
    RefPtr<IKroMediaCodecEnumerator> pCodecs;
    RefPtr<IKroMediaCodec> pCodec;
    ASSERT_OK(m_pEngine->CreateMediaCodecEnumerator(KroMediaType_Gamestate, pCodecs.Receive()));
    ASSERT_OK(pCodecs->GetCodec(0, pCodec.Receive()));
    // Drops the enumerator so that it cannot hold the codec. The final count of 2 then stands for
    // pCodec and pKept, which shows that the remote track gave up its reference.
    pCodecs.Reset();

    RefPtr<IKroMediaCodec> pKept;
    EXPECT_EQ(pLocal->SetCodec(pCodec.Get()), KRO_E_NOTIMPL);
    EXPECT_OK(pLocal->GetCodec(pKept.Receive()));
    EXPECT_FALSE(pKept);
    EXPECT_OK(pRemote->SetCodec(pCodec.Get()));
    EXPECT_OK(pRemote->GetCodec(pKept.Receive()));
    EXPECT_EQ(pKept, pCodec);
    pRemote.Reset();
    EXPECT_EQ(pCodec->GetReference(), 2u);
}

TEST_F(GamestateTrack, StopRevivesTheLocalTrackButEndsTheRemoteOne) {
    // Both tracks go through the same steps and part at Stop: the local one returns to Ready and
    // can start again, the remote one stays Stopped and refuses.
    for (const auto& pTrack : {pLocal, pRemote}) {
        EXPECT_EQ(StateOf(pTrack), KroTrackState_Ready);
        EXPECT_OK(pTrack->Start());
        EXPECT_EQ(pTrack->Start(), KRO_E_FAIL);
        EXPECT_EQ(StateOf(pTrack), KroTrackState_Live);
        EXPECT_OK(pTrack->Stop());
    }
    EXPECT_EQ(StateOf(pLocal), KroTrackState_Ready);
    EXPECT_EQ(StateOf(pRemote), KroTrackState_Stopped);
    EXPECT_EQ(pRemote->Start(), KRO_E_FAIL);

    const TraceRecorder trace;
    EXPECT_OK(pLocal->Uninit());
    EXPECT_OK(pRemote->Uninit());
    // Uninit of the local track goes through Stop, which finds the track not running and warns,
    // but the call succeeds.
    EXPECT_TRUE(trace.Has(KroTraceLevel_Warning, "CKroLocalGamestateTrack::Stop, already stopped [cid=7]"));
    EXPECT_TRUE(trace.Has("CKroRemoteGamestateTrack::Uninit(), begin, m_eState:4 [cid=0]"));
    EXPECT_EQ(StateOf(pLocal), KroTrackState_Stopped);
    EXPECT_EQ(StateOf(pRemote), KroTrackState_Constructed);
    EXPECT_EQ(pRemote->AddObserver(&observer), KRO_E_NOTFOUND);

    // After Uninit the local track refuses to start until another Stop has brought it back to
    // Ready.
    EXPECT_EQ(pLocal->Start(), KRO_E_FAIL);
    EXPECT_OK(pLocal->Stop());
    EXPECT_OK(pLocal->Start());
}

TEST_F(GamestateTrack, TheLocalTrackReportsAFixedBandwidth) {
    EXPECT_TRUE(Get<bool>(pLocal, KroTrackOption_SendingData));
    // The three start values show what is written: the first two become 62500, the third keeps its
    // 3.
    const auto bandwidth = Get(pLocal, KroTrackOption_Bandwidth, KroTrackBandwidth{1, 2, 3});
    EXPECT_EQ(std::tuple(bandwidth.uMaxBandwidth, bandwidth.uMinBandwidth, bandwidth.uMaxSubscribedBandwidth),
              std::tuple(62500u, 62500u, 3u));

    const TraceRecorder trace;
    EXPECT_EQ(pLocal->GetOption(KroTrackOption_SendingData, nullptr, 4), KRO_E_INVALIDARG);
    EXPECT_TRUE(trace.Has("GetOption(KroTrackOption_SendingData), Invalid argument, uSize = 4"));
}

TEST_F(GamestateTrack, ASendKeepsItsChannelAndReleasesWhatThatLeavesBehind) {
    channel.result = KRO_E_NOTREADY;
    channel.onSend = [&](nasp::RTPMediaData& data) {
        // Takes the track's channel away in the middle of the send. The reference still counted is
        // the one the running Send holds; without it the channel could disappear under the call.
        pLocal->SetTrackRTPChannel(nullptr);
        EXPECT_EQ(channel.uReferences, 1u);
        // Hands over a counted reference that the track has to release after sending. The count of
        // 1 at the end shows that it did, even though the channel reported a failure.
        data.pHolder = RefPtr(pRemote).Detach();
    };
    pLocal->SetTrackRTPChannel(&channel);
    EXPECT_EQ(Send("data", 1), KRO_E_NOTREADY);
    EXPECT_EQ(channel.uReferences, 0u);
    EXPECT_EQ(pRemote->GetReference(), 1u);
}

TEST_F(GamestateTrack, NoChannelThatTheRemoteTrackLetsGoKeepsItAsASink) {
    pRemote->SetTrackRTPChannel(&channel);
    // Setting the same channel again must leave the track registered. Clearing the sink of the old
    // channel after registering with the new one would break this.
    pRemote->SetTrackRTPChannel(&channel);
    EXPECT_NE(channel.pSink, nullptr);
    pRemote->SetTrackRTPChannel(&otherChannel);
    EXPECT_EQ(channel.pSink, nullptr);
    EXPECT_NE(otherChannel.pSink, nullptr);
    pRemote->Uninit();
    EXPECT_EQ(otherChannel.pSink, nullptr);

    // The track accepts a channel even after Uninit, so its destruction has to unregister it once
    // more, or the channel would keep a pointer to a dead sink.
    pRemote->SetTrackRTPChannel(&channel);
    pRemote.Reset();
    EXPECT_EQ(channel.pSink, nullptr);
    EXPECT_EQ(channel.uReferences + otherChannel.uReferences, 0u);
}

TEST_F(GamestateTrack, ABufferOfAnotherCodecIsReportedAndStillDelivered) {
    pRemote->SetTrackRTPChannel(&channel);
    // Taken while the track is registered, so that a late call can be made after Uninit has
    // removed it from the channel. pRemote keeps the object alive for that.
    nasp::IMediaDataRecvSink* pSink = channel.pSink;
    nasp::RTPMediaData data{};
    data.eCodecType = KroCodecType_AVC;

    const TraceRecorder trace;
    // The wrong codec, 100 in the log, does not hold a buffer back: 40 calls give 40 buffers. The
    // line about it is logged twice and not 40 times, so a steady stream does not flood the trace.
    for (int i = 0; i < 40; ++i) {
        EXPECT_OK(pSink->OnRecvMediaData(&data, nullptr, nullptr));
    }
    EXPECT_EQ(observer.Take().size(), 40u);
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, "codecType is wrong: 100"));
    EXPECT_EQ(trace.Count("OnRecvMediaData codetype is 100"), 2u);

    pRemote->Uninit();
    EXPECT_EQ(pSink->OnRecvMediaData(&data, nullptr, nullptr), KRO_E_FAIL);
    // Take emptied the record above, so an empty list means that the late call delivered nothing.
    EXPECT_THAT(observer.Items(), IsEmpty());
}

}  // namespace
}  // namespace kro::test
