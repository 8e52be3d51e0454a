/*
 * Checks the track level that audio and video share, using the smallest audio track that can be
 * built. It covers the identity, the options, the RTP channel a track holds, and the renderers
 * hooked to that channel. Calls go in at the track and are observed at the other end: in the fake
 * channel, the list of identities the track was told of, the trace and the count of failed
 * assertions. The last test runs the option table by itself, without a track.
 */
#include <gmock/gmock.h>

#include "TestTracks.h"
#include "backends/util/YqControl.h"
#include "support/FakeRTPChannel.h"
#include "support/Results.h"
#include "support/TraceRecorder.h"
#include "track/KroTrackOptionTable.h"

namespace kro::test {
namespace {

using testing::ElementsAre;

// The channel is declared first so that it outlives the track, which gives its reference back when
// it is destroyed.
class MediaTrack : public testing::Test {
protected:
    FakeRTPChannel channel;
    RefPtr<TestAudioTrack> pTrack = MakeRef<TestAudioTrack>();
};

TEST_F(MediaTrack, KeepsTheLabelAndTheHostsByteApartFromTheIdentity) {
    // The nines differ from the expected defaults, so a getter that wrote nothing would be
    // noticed.
    uint32_t uLabel = 9;
    uint8_t uByte = 9;
    KroTrackState eState{};
    EXPECT_OK(pTrack->GetTrackLabel(&uLabel));
    EXPECT_OK(pTrack->GetSessionType(&uByte));
    EXPECT_OK(pTrack->GetTrackState(&eState));
    EXPECT_EQ(std::tuple(uLabel, uByte, eState), std::tuple(0u, 1, KroTrackState_Init));

    pTrack->SetTrackLabel(5);
    pTrack->SetSessionType(3);
    pTrack->GetTrackLabel(&uLabel);
    pTrack->GetSessionType(&uByte);
    EXPECT_EQ(std::tuple(uLabel, uByte), std::tuple(5u, 3));
    // The packed identity has the session type above its lower 32 bits. It still holds 15 here, so
    // neither the label 5 nor the host's byte 3 went into it.
    EXPECT_EQ(pTrack->Identity().Pack(), uint64_t{15} << 32);

    for (const KroResult result :
         {pTrack->GetTrackType(nullptr), pTrack->GetTrackRole(nullptr), pTrack->GetTrackLabel(nullptr),
          pTrack->GetSessionType(nullptr), pTrack->GetTrackState(nullptr), pTrack->GetRTPChannel(nullptr),
          pTrack->GetCodec(nullptr), pTrack->SetCodec(nullptr)}) {
        EXPECT_EQ(result, KRO_E_INVALIDARG);
    }
}

TEST_F(MediaTrack, OnlyTheIdentityOptionTellsTheInstances) {
    const TraceRecorder trace;
    // This sets the identity without telling the instances, as the single entry in the list below
    // shows. The call id 8 is kept apart from the packed value.
    EXPECT_OK(pTrack->InitKroConfig(8, KroSessionType_Video, 0));
    EXPECT_EQ(pTrack->GetCallId(), 8u);
    EXPECT_EQ(pTrack->Identity().Pack(), uint64_t{1} << 32);
    EXPECT_TRUE(trace.Has("kro::CKroMediaTrack<class kro::IKroAudioTrack>::InitKroConfig, callId=8, sessionType=1"));

    // 53 is 0x35, of which the low four bits, 5, survive as the session type. The option succeeds
    // although TestAudioTrack's UpdateIdentityToInstances returns a failure.
    EXPECT_OK(Set(pTrack, KroTrackOption_KROIdentity, uint64_t{53} << 32 | 7));
    EXPECT_THAT(pTrack->identities, ElementsAre(uint64_t{5} << 32 | 7));
}

TEST_F(MediaTrack, ChecksItsOptions) {
    const TraceRecorder trace;
    const uint32_t uAssertions = yqControl::FailedAssertions();
    char value[128] = "x";
    // Lengths from 1 to 127 are accepted; 128 is refused although the buffer has that many bytes.
    for (const auto& [uSize, expected] :
         {std::pair{0u, KRO_E_INVALIDARG}, {1u, KRO_S_OK}, {127u, KRO_S_OK}, {128u, KRO_E_INVALIDARG}}) {
        EXPECT_EQ(pTrack->SetOption(KroTrackOption_Cid, value, uSize), expected) << uSize;
    }
    EXPECT_EQ(Get<uint32_t>(pTrack, KroTrackOption_Cid, 77), 77u);
    EXPECT_EQ(pTrack->GetOption(KroTrackOption_Cid, value, 0), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->GetOption(KroTrackOption_SendingData, value, 1), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->SetOption(KroTrackOption_RenderScalingMode, value, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->SetOption(KroTrackOption_KROIdentity, nullptr, 4), KRO_E_INVALIDARG);
    // The refusals so far are ordinary ones. The null identity with size 4 doesn't trip the
    // assertion either, since that accepts a null value whatever its size.
    EXPECT_EQ(yqControl::FailedAssertions(), uAssertions);

    // Four bytes match neither a bool nor a 64-bit identity, so each call is refused and fails one
    // assertion.
    EXPECT_EQ(pTrack->SetOption(KroTrackOption_DataTerminatedAtRTP, value, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(pTrack->SetOption(KroTrackOption_KROIdentity, value, 4), KRO_E_INVALIDARG);
    EXPECT_EQ(yqControl::FailedAssertions(), uAssertions + 2);
    // The text includes where in the header the assertion stands, so edits above it there have to
    // be followed here.
    EXPECT_TRUE(trace.Has("KroMediaTrackImp.h:167 Assert failed: pValue == NULL || uSize == sizeof(bool)"));
    EXPECT_TRUE(trace.Has("KroMediaTrackImp.h:175 Assert failed: pValue == NULL || uSize == sizeof(uint64_t)"));
}

TEST_F(MediaTrack, HoldsOneReferenceOnItsChannelAndPassesCallsOn) {
    const auto pPack = Query<IKroRTPPackObject>(pTrack);
    const uint8_t packet[12] = {};
    EXPECT_EQ(pPack->ReceiveRTPPacket(packet, 12, 0), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(pPack->ReceiveRTPPackage(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(pTrack->ConfigRTPChannel(nullptr), KRO_E_INVALIDPOINTER);

    EXPECT_OK(pPack->SetRTPChannel(&channel));
    // Setting the same channel a second time, by the other method, must not add a reference.
    EXPECT_OK(pTrack->SetTrackRTPChannel(&channel));
    nasp::IRTPChannel* pStored = nullptr;
    // The pointer is lent: it isn't released here, and the count below is still 1.
    EXPECT_OK(pPack->GetRTPChannel(&pStored));
    EXPECT_EQ(pStored, &channel);
    EXPECT_OK(pTrack->ConfigRTPChannel(nullptr));

    // The receive calls return the channel's own result, whereas ConfigRTPChannel turns it into
    // KRO_E_FAIL. The 12 bytes are those of this one packet, as the earlier one had no channel to
    // go to.
    channel.result = KRO_E_NOTREADY;
    EXPECT_EQ(pPack->ReceiveRTPPacket(packet, 12, 0), KRO_E_NOTREADY);
    EXPECT_EQ(pPack->ReceiveRTPPackage(nullptr), KRO_E_NOTREADY);
    EXPECT_EQ(pTrack->ConfigRTPChannel(nullptr), KRO_E_FAIL);
    EXPECT_EQ(channel.uReceivedBytes, 12u);
    EXPECT_EQ(channel.uReferences, 1u);

    EXPECT_OK(pPack->SetRTPChannel(nullptr));
    EXPECT_EQ(channel.uReferences, 0u);
}

TEST_F(MediaTrack, HooksOnlyRenderersOfTheRtpKindsAndUnhooksWhenItGoes) {
    TestRenderer data(KroRenderKind_RtpData);
    TestRenderer packets(KroRenderKind_RtpPackets);
    TestRenderer other(KroRenderKind_ProcessedVideo);
    // A missing channel is reported before anything else. With a channel set, an unsuitable kind
    // and a null renderer are both KRO_E_NOTIMPL.
    EXPECT_EQ(pTrack->AddExternalRenderer(&data, nullptr), KRO_E_INVALIDSTATE);
    EXPECT_EQ(pTrack->RemoveExternalRenderer(&data), KRO_E_INVALIDSTATE);

    pTrack->SetRTPChannel(&channel);
    EXPECT_EQ(pTrack->AddExternalRenderer(&other, nullptr), KRO_E_NOTIMPL);
    EXPECT_EQ(pTrack->AddExternalRenderer(nullptr, nullptr), KRO_E_NOTIMPL);
    EXPECT_OK(pTrack->AddExternalRenderer(&data, nullptr));
    EXPECT_EQ(channel.hook.pRenderer, &data);
    EXPECT_FALSE(channel.hook.bDataTerminated || channel.hook.bAlternateKind);
    EXPECT_OK(pTrack->RemoveExternalRenderer(&data));
    EXPECT_EQ(channel.hook.pRenderer, nullptr);

    // A bool option takes any nonzero byte as true. It is set before the renderer is added, and
    // the hook then carries it; the alternate kind comes from the renderer being of the RtpPackets
    // kind.
    EXPECT_OK(Set(pTrack, KroTrackOption_DataTerminatedAtRTP, uint8_t{2}));
    EXPECT_OK(pTrack->AddExternalRenderer(&packets, nullptr));
    EXPECT_TRUE(channel.hook.bDataTerminated && channel.hook.bAlternateKind);
    // Destroying the track with a renderer still hooked has to unhook it and release the channel.
    pTrack.Reset();
    EXPECT_EQ(channel.hook.pRenderer, nullptr);
    EXPECT_EQ(channel.uReferences, 0u);
}

TEST(TrackOptionTable, StoresValuesAndWordsRefusalsAsTheTableOrTheRowSays) {
    struct Owner {
        std::atomic<uint32_t> uValue{0};
    } owner;
    // Builds a table of one row for option 1. The table words refusals with the required size
    // unless the row's flags say otherwise.
    const auto apply = [&](uint32_t uRowFlags, void* pValue, uint32_t uSize) {
        const OptionRow<Owner> rows[] = {{1, "Name", Stores<&Owner::uValue>(), uRowFlags}};
        return ApplyTrackOption(rows, owner, {"Set", &owner, kRefuseWithRequiredSize}, 1, pValue, uSize);
    };
    uint32_t uValue = 6;
    EXPECT_OK(apply(0, &uValue, 4));
    EXPECT_EQ(owner.uValue, 6u);

    TraceRecorder trace;
    EXPECT_EQ(apply(kRefuseSilently, nullptr, 4), KRO_E_INVALIDARG);
    EXPECT_THAT(trace.Lines(), testing::IsEmpty());
    // Each value is null, so each call fails and the wording alone differs. The first row reports
    // the required 4 although 2 was given, so 0x100 leaves the table's wording in force; the
    // second has the right size and is refused for the null.
    const std::tuple<uint32_t, uint32_t, const char*> cases[] = {
        {0x100, 2, "Set(Name), Invalid argument, uSize = 4 [this="},
        {0, 4, "Set(Name), Invalid argument, pValue = NULL [this="},
        {kRefuseWithGivenSize, 2, "Set(Name), Invalid argument, uSize = 2 [this="},
        {kRefuseWithValue, 2, "Set(Name), Invalid paramters, pValue = "},
        {kRefuseWithArguments, 2, "Set(Name), Invalid arguments, pValue = "},
        {kRefuseAsFailed, 2, "Set(Name) fail. Invalid parameters, pValue = "},
    };
    for (const auto& [uFlags, uSize, pLine] : cases) {
        EXPECT_EQ(apply(uFlags, nullptr, uSize), KRO_E_INVALIDARG);
        EXPECT_TRUE(trace.Has(KroTraceLevel_Error, pLine)) << pLine;
    }
}

}  // namespace
}  // namespace kro::test
