// The encoder side, through the camera track and the host-fed track.
#include "SendingTest.h"
#include "kro/KroMediaCodec.h"

namespace kro::test {
namespace {

using Sink = tolan::IDaxVideoSourceChannelNotifySink;

enum class Kind { Camera, External };

// Each test body runs once per Kind. The track is kept as the common IKroVideoTrack, so one body
// serves both kinds, and expectations that differ between them go through Either.
class EncoderTest : public SendingTest, public ::testing::WithParamInterface<Kind> {
protected:
    EncoderTest() {
        if (IsCamera()) {
            Keep(NewCameraTrack());
        } else {
            Keep(NewExternalTrack(Kro_SourceType_ExternalCamera));
        }
        // Creating the track has already made engine calls. They are dropped here, so that tests
        // which compare whole call lists start from an empty record.
        m_probe.Clear();
    }

    static bool IsCamera() { return GetParam() == Kind::Camera; }

    // Both arguments are evaluated before one is chosen, so neither may have side effects. They
    // must also deduce to one type, which is why a braced list needs the type spelled out, as in
    // Either<Layout>.
    template <typename T>
    static T Either(T camera, T external) {
        return IsCamera() ? camera : external;
    }

    RefPtr<IKroMediaCodec> Codec(int32_t iIndex) {
        RefPtr<IKroMediaCodecEnumerator> pCodecs;
        RefPtr<IKroMediaCodec> pCodec;
        EXPECT_OK(m_pEngine->CreateMediaCodecEnumerator(KroMediaType_MainVideo, pCodecs.Receive()));
        EXPECT_OK(pCodecs->GetCodec(iIndex, pCodec.Receive()));
        return pCodec;
    }

    // Copies the SetParams calls and then clears the whole record, other calls included. Anything
    // else a test wants from the record must be read before this.
    std::vector<std::string> TakeParams() {
        auto calls = m_probe.Calls({"SourceChannel::SetParams"});
        m_probe.Clear();
        return calls;
    }

    // Positions in the enumerator's list, handed to GetCodec, not codec type values.
    static constexpr int32_t kH264 = 0;
    static constexpr int32_t kH265 = 1;

    RefPtr<IKroVideoTrack> m_pTrack;

private:
    // T is the concrete track interface. The observer is added through it before the pointer is
    // stored as the common one.
    template <typename T>
    void Keep(const RefPtr<T>& pTrack) {
        EXPECT_OK(pTrack->AddObserver(&m_observer));
        m_pTrack = pTrack;
    }
};

// The lambda gives the run a readable suffix in place of an index, for example
// Tracks/EncoderTest.EachCodecHasItsLayers/Camera.
INSTANTIATE_TEST_SUITE_P(Tracks, EncoderTest, ::testing::Values(Kind::Camera, Kind::External),
                         [](const auto& run) { return run.param == Kind::Camera ? "Camera" : "External"; });

TEST_P(EncoderTest, EachCodecHasItsLayers) {
    using Layout = std::vector<std::string>;
    // After the leading number, a layer reads as width, height and frame rate. The two kinds share
    // these and differ in the last number. The leading number changes with the codec set: 1 before
    // SetCodec, 0 after H264, and 5 after H265 on the external track.
    EXPECT_EQ(
        Layers(),
        Either<Layout>({"1 160 90 6 100000", "1 320 180 12 200000", "1 640 360 30 800000", "1 1280 720 30 2500000"},
                       {"1 160 90 6 64000", "1 320 180 12 330000", "1 640 360 30 600000", "1 1280 720 30 1440000"}));
    EXPECT_EQ(m_pTrack->SetCodec(nullptr), KRO_E_INVALIDARG);
    // Accepted by both kinds here. The same call after H264 has been set is refused by the camera
    // track.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_VideoEncodeLayerType, 1));

    m_probe.Clear();
    EXPECT_OK(m_pTrack->SetCodec(Codec(kH264).Get()));
    EXPECT_THAT(Layers(), ElementsAre(Either("0 1280 720 30 1400000", "0 1280 720 30 1440000")));
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_VideoEncodeLayerType, 1), Either(KRO_E_FAIL, KRO_S_OK));
    // The exact list covers SetCodec and the option after it. The camera refused that option and
    // the external track accepted it, yet the lists are equal, so accepting it adds no SetParams
    // call.
    EXPECT_THAT(TakeParams(),
                ElementsAre("SourceChannel::SetParams(15, 100, 0)", "SourceChannel::SetParams(27, 0, 0)"));

    // The engine lacks this one, which only the camera track minds.
    EXPECT_EQ(m_pTrack->SetCodec(Codec(kH265).Get()), Either(KRO_E_NOTIMPL, KRO_S_OK));
    // The refused codec leaves the camera with its H264 layer, while the external track has moved
    // on to a new set of layers.
    EXPECT_EQ(Layers().front(), Either("0 1280 720 30 1400000", "5 160 90 6 96000"));
}

// Runs one table twice. With the channel present, a wrong size must be refused and a right one
// must lead to exactly one SetParams call. After Uninit the same calls must give the code in
// withoutChannel.
TEST_P(EncoderTest, OptionsReachTheChannelOrSayThatItIsGone) {
    const struct {
        KroTrackOption eOption;
        uint32_t uSize;
        const char* pParams;  ///< Id, value and size that a value of 2 leads to.
        // Some options are still accepted without a channel, with KRO_S_OK or KRO_S_FALSE. The
        // others need the channel and give KRO_E_INVALIDPOINTER.
        KroResult withoutChannel;
        // The external track refuses such an option with KRO_E_INVALIDARG even at the right size.
        // It defaults to false, so just the rows at the end of the table state it.
        bool bCameraOnly = false;
    } kCases[] = {
        {KroTrackOption_VideoQuality, 8, "3, 2, 8", KRO_E_INVALIDPOINTER},
        {KroTrackOption_VideoEncodeLayerType, 4, "0, 0, 0", KRO_E_INVALIDPOINTER},
        {KroTrackOption_VideoEncoderCabacSupport, 1, "16, 1, 0", KRO_E_INVALIDPOINTER},
        {KroTrackOption_VideoEncodeMaxCapability, 80, "20, 0, 80", KRO_E_INVALIDPOINTER},
        {KroTrackOption_VideoMultiStreamSubscribe, 408, "22, 0, 408", KRO_E_INVALIDPOINTER},
        {KroTrackOption_VideoEncodeIdrPeriod, 4, "6, 1, 4", KRO_E_INVALIDPOINTER},
        {KroTrackOption_EnableHardwareVideoCapencoder, 1, "30, 0, 0", KRO_S_OK},
        {KroTrackOption_Enable1080P, 1, "34, 2, 4", KRO_S_OK},
        {KroTrackOption_Enable4KP, 1, "57, 2, 4", KRO_S_OK},
        {KroTrackOption_VideoStrategy, 8, "48, 0, 8", KRO_S_OK},
        {KroTrackOption_MaxPayloadSize, 4, "19, 2, 0", KRO_E_INVALIDPOINTER},
        {KroTrackOption_DynamicPerf, 4, "37, 2, 0", KRO_E_INVALIDPOINTER},
        {KroTrackOption_DPCEncodeCapability, 80, "41, 0, 80", KRO_E_INVALIDPOINTER},
        {KroTrackOption_SetImmersiveOverlapPos, 28, "65552, 0, 28", KRO_S_FALSE},
        {KroTrackOption_SetImmersiveShareEn, 4, "65556, 1, 0", KRO_S_FALSE},
        {KroTrackOption_EnableAV1, 1, "51, 1, 0", KRO_S_OK, true},
        {KroTrackOption_Disable90P, 1, "32, 2, 4", KRO_S_OK, true},
        {KroTrackOption_EnableAdapFpsAdj, 1, "50, 2, 4", KRO_S_OK, true},
        {KroTrackOption_DisableDenoise, 1, "53, 2, 4", KRO_S_OK, true},
        {KroTrackOption_AV1_ENCODER_SPEED, 4, "40, 0, 4", KRO_S_OK, true},
    };
    // One buffer serves every row: it is as long as the largest record, 408 bytes, and only its
    // first byte is set. A one-byte flag reads as 2, and so does a four-byte integer on a
    // little-endian machine.
    uint8_t value[sizeof(KroVideoMultiStreamSubscription)] = {2};
    for (const auto& option : kCases) {
        SCOPED_TRACE(option.eOption);
        if (option.bCameraOnly && !IsCamera()) {
            EXPECT_EQ(m_pTrack->SetOption(option.eOption, value, option.uSize), KRO_E_INVALIDARG);
            continue;
        }
        // Made anew for each row, so that a message left by an earlier option cannot satisfy the
        // check below.
        const TraceRecorder trace;
        EXPECT_EQ(m_pTrack->SetOption(option.eOption, nullptr, option.uSize + 1), KRO_E_INVALIDARG);
        // The space after the number matters: without it, an expected size of 4 would also match a
        // message that says 408, and 8 would match 80.
        EXPECT_TRUE(trace.Has("), Invalid argument, uSize = " + std::to_string(option.uSize) + " "));
        EXPECT_OK(m_pTrack->SetOption(option.eOption, value, option.uSize));
        // One element exactly, so this also shows that the call with the wrong size sent nothing.
        // Taking the calls empties the record for the next row.
        EXPECT_THAT(TakeParams(), ElementsAre(std::string("SourceChannel::SetParams(") + option.pParams + ")"));
    }
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_DynamicPerf), 2U);

    // Uninit takes the channel away but leaves the track object usable, so the options can be
    // tried again.
    m_pTrack->Uninit();
    for (const auto& option : kCases) {
        if (IsCamera() || !option.bCameraOnly) {
            EXPECT_EQ(m_pTrack->SetOption(option.eOption, value, option.uSize), option.withoutChannel)
                << option.eOption;
        }
    }
    // Turning sending off needs the channel on the camera track, but not on the external one.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_SendingData, false), Either(KRO_E_INVALIDPOINTER, KRO_S_OK));
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_MetricCommon, value, sizeof(value)), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(Send(m_pTrack, KroTrackEvent_ForceKeyFrame, KroKeyFrameRequest{}), KRO_E_INVALIDPOINTER);
}

// A flag set to a byte of 2 must be stored as 1. The test then looks at which of the options set
// are passed on to the processing stage and to the channel.
TEST_P(EncoderTest, FlagsReadBackAndReachTheProcessingStage) {
    m_probe.Force("TolanDaxCheckHardwareAcceleratorSupportH264", 1);
    for (const KroTrackOption eOption :
         {KroTrackOption_EnableHardwareVideoCapencoder, KroTrackOption_LandscapeForce, KroTrackOption_EnableCVO,
          KroTrackOption_EnableAdjustContrast, KroTrackOption_CaptureStartAsync}) {
        EXPECT_FALSE(Get<bool>(m_pTrack, eOption)) << eOption;
        EXPECT_OK(Set(m_pTrack, eOption, uint8_t{2}));
        // Read as a byte and not as bool, because the stored number matters: a 2 kept as it came
        // would fail here.
        EXPECT_EQ(Get<uint8_t>(m_pTrack, eOption), 1) << eOption;
    }
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableFaceDetect, true));
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_VideoResizeMethod), 1U);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_VideoResizeMethod, 3));
    // Seven options were set, but the stage gets four calls, in this order. The list is exact, so
    // passing on one more flag would fail the test.
    EXPECT_THAT(m_probe.Calls({"Processing::SetOption"}),
                ElementsAre("Processing::SetOption(1, 1)", "Processing::SetOption(35, 1)",
                            "Processing::SetOption(10, 1)", "Processing::SetOption(17, 4)"));
    // Both kinds read the CVO flag back, but only the camera track hands it to the channel.
    EXPECT_EQ(Channel().params.contains(tolan::DAX_ENABLE_CVO), IsCamera());
}

TEST_P(EncoderTest, TheLiveStateDecidesAboutSomeOptions) {
    // Sending is turned off before Start, so Start succeeds and yet leaves the channel idle.
    // Turning it on afterwards starts the channel without another Start.
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SendingData, false));
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_VideoStabilization, true), Either(KRO_S_OK, KRO_E_INVALIDARG));
    ASSERT_OK(m_pTrack->Start());
    EXPECT_FALSE(Channel().bRunning);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SendingData, true));
    EXPECT_TRUE(Channel().bRunning);
    // The forced failure of StopSend comes back through the camera track's SetOption, while the
    // external track still answers KRO_S_OK.
    m_probe.Force("SourceChannel::StopSend", KRO_E_NOTREADY, 1);
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_SendingData, false), Either(KRO_E_NOTREADY, KRO_S_OK));

    // The camera took this with KRO_S_OK before Start. On the live track the same call gives
    // KRO_S_FALSE.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_VideoStabilization, true), Either(KRO_S_FALSE, KRO_E_INVALIDARG));
    EXPECT_EQ(m_pTrack->SetOption(KroTrackOption_EnableSimulcastAVC, nullptr, 0), Either(KRO_E_FAIL, KRO_E_INVALIDARG));
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_VideoQuality, KroVideoQuality{}), Either(KRO_S_OK, KRO_E_FAIL));
}

TEST_P(EncoderTest, TheEncodeConfigurationChangesTheTopLayerOnly) {
    constexpr auto kOption = KroTrackOption_VideoEncodeConfiguraion;
    // Before a configuration is set, the camera reports the width of its top layer, 1280, and the
    // external track reports 0.
    EXPECT_EQ(Get<KroVideoEncodeConfiguration>(m_pTrack, kOption).iMaxWidth, Either(1280, 0));
    EXPECT_OK(Set(m_pTrack, kOption, KroVideoEncodeConfiguration{400, 300, 2, 15}));
    const auto layers = Layers();
    // The record asks for 2 layers, so the four become two: the lowest stays at 160x90 and 6
    // frames, and the top one takes 400x300 at 15. The last number is left open by StartsWith.
    EXPECT_THAT(layers, ElementsAre(::testing::StartsWith("1 160 90 6 "), ::testing::StartsWith("1 400 300 15 ")));

    for (const int32_t iCount : {0, -1, 8}) {
        const KroVideoEncodeConfiguration refused{100, 100, iCount, 5};
        EXPECT_EQ(Set(m_pTrack, kOption, refused), KRO_E_INVALIDARG) << iCount;
        // The record just refused gives KRO_S_OK when it is set again unchanged. The layers are
        // compared after the loop, so neither answer may have moved them.
        EXPECT_OK(Set(m_pTrack, kOption, refused));
    }
    EXPECT_EQ(Layers(), layers);
}

TEST_P(EncoderTest, ASubscriptionGoesThroughFieldByFieldAndGetsItsResults) {
    constexpr auto kOption = KroTrackOption_VideoMultiStreamSubscribe;
    KroVideoMultiStreamSubscription wanted{2};
    // There are three vids but nNumVids is 2, so the 9 lies past the count and must arrive as 0.
    wanted.streams[1] = {.MaxFS = 920, .vids = {7, 8, 9}, .nNumVids = 2, .MaxNumRef = 3, .uTier = 1};
    // The record's own address is passed, because the track writes uStreamResult back into it.
    // With a count of 2, the first two streams get a 1 and the third stays 0.
    ASSERT_OK(m_pTrack->SetOption(kOption, &wanted, sizeof(wanted)));
    EXPECT_EQ(
        Words("", wanted.streams[0].uStreamResult, wanted.streams[1].uStreamResult, wanted.streams[2].uStreamResult),
        " 1 1 0");
    const auto sent =
        Channel().params.at(tolan::DAX_SUBSCRIBE_MULTI_STREAM).As<KroVideoMultiStreamSubscription>().streams[1];
    // The external track hands uTier on as 1, while the camera sends 0 in its place. The other
    // fields arrive alike from both.
    EXPECT_EQ(Words("", sent.MaxFS, sent.vids[1], sent.vids[2], sent.MaxNumRef, sent.uTier),
              Either(" 920 8 0 3 1", " 920 8 0 3 0"));
    if (IsCamera()) {
        const auto read = Get<KroVideoMultiStreamSubscription>(m_pTrack, kOption).streams[1];
        EXPECT_EQ(Words("", read.MaxFS, read.MaxNumRef, read.uTier), " 920 3 0");
        EXPECT_OK(Set(m_pTrack, KroTrackOption_VideoEncodeMaxCapability, wanted.streams[1]));
        // MaxNumRef was set to 3, but the prefilled 77 is still there after the read. GetOption
        // leaves that field of the caller's record alone, so its value must not be taken for an
        // answer.
        const auto limits =
            Get(m_pTrack, KroTrackOption_VideoEncodeMaxCapability, KroVideoCapabilityRecord{.MaxNumRef = 77});
        EXPECT_EQ(Words("", limits.MaxFS, limits.vids[1], limits.MaxNumRef), " 920 8 77");
    }

    // Cleared so that the empty list at the end proves that none of the refused records below
    // reached the channel.
    m_probe.Clear();
    // A null pointer with the right size gives KRO_E_INVALIDPOINTER. With a wrong size the same
    // option gives KRO_E_INVALIDARG.
    EXPECT_EQ(m_pTrack->SetOption(kOption, nullptr, sizeof(wanted)), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(Set(m_pTrack, kOption, KroVideoMultiStreamSubscription{0}), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(m_pTrack, kOption, KroVideoMultiStreamSubscription{6}), KRO_E_INVALIDARG);
    wanted.streams[1].nNumVids = 9;
    EXPECT_EQ(Set(m_pTrack, kOption, wanted), KRO_E_INVALIDARG);
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_VideoEncodeMaxCapability, wanted.streams[1]), KRO_E_INVALIDARG);
    EXPECT_THAT(TakeParams(), IsEmpty());
}

TEST_P(EncoderTest, EventsReachTheEncoderInItsForm) {
    daxControl::RaiseOnSourceChannels([](Sink& sink) { sink.OnNotifySourceBitrateInfo(100, 300, 500); });
    // The first two numbers change places: the sink is told 100, 300, 500 and the option reads
    // 300, 100, 500.
    EXPECT_THAT(Get<KroTrackBandwidth>(m_pTrack, KroTrackOption_Bandwidth), FieldsAre(300, 100, 500));

    m_probe.Clear();
    // The channel gets the six fields and a seventh value, the 300 kept from the bitrate
    // notification above, so that notification has to come first.
    EXPECT_OK(Send(m_pTrack, KroTrackEvent_UpLinkStat, KroUpLinkStat{1, 2, 3, 4, 5, 6}));
    // The filter types are translated: 0 becomes 2, 1 becomes 0 and 2 becomes 1. The unknown 7
    // goes out as 2, just as 0 does.
    for (const uint32_t uType : {0, 1, 2, 7}) {
        EXPECT_OK(Send(m_pTrack, KroTrackEvent_SendingFilterInfo, KroSendingFilterInfo{uType, 9}));
    }
    EXPECT_OK(Send(m_pTrack, KroTrackEvent_SendingStatusChanged, KroSendingBufferStatus{1, 2, 3, 4}));
    // Four of the seven fields go on, in another order: 1, then 3, 40 and 2.
    EXPECT_OK(Send(m_pTrack, KroTrackEvent_ForceKeyFrame, KroKeyFrameRequest{1, 1, 1, 0, 40, 3, 2}));
    EXPECT_THAT(m_probe.Calls(), ElementsAre("SourceChannel::UpdateUpLinkStat(1, 2, 3, 4, 5, 6, 300)",
                                             "SourceChannel::UpdateSendingFilterInfo(2, 9, 0)",
                                             "SourceChannel::UpdateSendingFilterInfo(0, 9, 0)",
                                             "SourceChannel::UpdateSendingFilterInfo(1, 9, 0)",
                                             "SourceChannel::UpdateSendingFilterInfo(2, 9, 0)",
                                             "SourceChannel::UpdateSendingBufferStatus(1, 2, 3, 4)",
                                             "SourceChannel::ForceKeyFrame(1, 3, 40, 2)"));

    const uint8_t vids[] = {1, 1};
    EXPECT_EQ(Send(m_pTrack, KroTrackEvent_StreamInfo,
                   KroStreamInfo{.DID = 2, .uBandwidth = 50, .vidCount = 2, .vidArray = vids}),
              Either(KRO_S_OK, KRO_E_INVALIDARG));
    // The two vid bytes arrive as one number, 0x0101 or 257. The external track refuses the event,
    // so its last recorded call is still the ForceKeyFrame from above.
    EXPECT_EQ(m_probe.Calls().back() == "SourceChannel::UpdateStreamInfo(2, 2, 257, 50)", IsCamera());
    EXPECT_EQ(Send(m_pTrack, KroTrackEvent_StreamInfo, KroStreamInfo{}), KRO_E_INVALIDARG);
    EXPECT_EQ(Send(m_pTrack, KroTrackEvent_RenderingType, uint8_t{}), Either(KRO_S_OK, KRO_E_INVALIDARG));
    m_probe.Force("SourceChannel::ForceKeyFrame", KRO_S_FALSE);
    // The channel's own result is passed back, even a success code other than KRO_S_OK.
    EXPECT_EQ(Send(m_pTrack, KroTrackEvent_ForceKeyFrame, KroKeyFrameRequest{}), KRO_S_FALSE);
}

TEST_P(EncoderTest, ReportsAreCutToWhatTheirRecordsHold) {
    m_pTrack->SetTrackLabel(4);
    daxControl::RaiseOnSourceChannels([](Sink& sink) {
        // Seven streams are reported where the record holds five. The observer must see a count of
        // 5, and the fifth entry must still be whole.
        const std::vector<tolan::EncodedStreamInfo> streams(7, {1, 2, 3, 4, 5, 6, 7});
        sink.OnNotifyStreamBandwidthChanged(7, streams.data());
        const tolan::EncodedParameters report{
            .iLayerCount = 900, .uWidths = {640, 480, 480}, .uHeights = {360, 480, 480}, .fFrameRates = {30, 15, 5}};
        sink.OnSourceParameterChanged(0, tolan::DAX_SOURCE_CHANNEL_ENCODED_PARAMETER,
                                      reinterpret_cast<uintptr_t>(&report));
        EXPECT_EQ(sink.OnSourceParameterChanged(0, tolan::DAX_SOURCE_CHANNEL_ENCODED_PARAMETER, 0),
                  KRO_E_INVALIDPOINTER);
    });
    const KroEncodedStreamBandwidth record = m_observer.bandwidths.Items().at(0);
    const KroEncodedStreamEntry& last = record.streams[4];
    EXPECT_EQ(Words("", record.uLabel, record.uNumStreams), " 4 5");
    EXPECT_EQ(Words("", last.DID, last.uVids, last.uVidCount, last.uMaxBandwidth, last.uMinBandwidth, last.uWidth,
                    last.uHeight),
              " 1 2 3 4 5 6 7");
    // The count of 900 comes back as 5. The size and rate are those of the second entry: 640x360
    // and 480x480 have the same area, 230400, so area alone does not decide, and of the two
    // 480x480 entries the first one's rate of 15 is reported.
    EXPECT_THAT(Get<KroVideoEncodeConfiguration>(m_pTrack, KroTrackOption_VideoEncodeConfiguraion),
                FieldsAre(480, 480, 5, 15));
}

TEST_P(EncoderTest, TheIdentityBringsTheStatisticsEntity) {
    KroVideoStatistics statistics{};
    // Without an entity the answer is KRO_E_FAIL even for a null pointer. Once there is one, null
    // gives KRO_E_INVALIDARG, so the entity is checked before the pointer.
    EXPECT_EQ(m_pTrack->GetStatistics(nullptr, false), KRO_E_FAIL);
    for (const uint32_t uCallId : {11, 12}) {
        const uint64_t uIdentity = KROIdentity{uCallId, KroSessionType_Video}.Pack();
        EXPECT_OK(Set(m_pTrack, KroTrackOption_KROIdentity, uIdentity));
        EXPECT_EQ(Channel().params.at(tolan::DAX_IDENTITY).As<uint64_t>(), uIdentity);
        EXPECT_TRUE(configControl::FindEntity(KroMediaType_MainVideo, uCallId));
    }
    // The second identity replaces the first one's entity instead of adding another.
    EXPECT_EQ(configControl::LiveEntities(), 1U);
    EXPECT_EQ(m_pTrack->CreateZindleEntity(), KRO_S_FALSE);
    EXPECT_OK(m_pTrack->GetStatistics(&statistics, false));
    EXPECT_EQ(m_pTrack->GetStatistics(nullptr, false), KRO_E_INVALIDARG);

    char text[kKroMaxCidLength + 1] = "99";
    EXPECT_EQ(m_pTrack->SetOption(KroTrackOption_Cid, text, sizeof(text)), KRO_E_INVALIDARG);
    EXPECT_OK(m_pTrack->SetOption(KroTrackOption_Cid, text, 2));
    // The text was "99", yet the channel is given 12, the call id of the last identity set.
    EXPECT_THAT(m_probe.Calls({"SourceChannel::SetCallId"}), ElementsAre("SourceChannel::SetCallId(12)"));
    m_pTrack->Uninit();
    EXPECT_EQ(configControl::LiveEntities(), 0U);
}

TEST_P(EncoderTest, NothingOutlivesTheTrack) {
    // The count is taken as a baseline, since the fixture may hold subscriptions of its own.
    const size_t uSubscriptions = configControl::LiveSubscriptions();
    EXPECT_OK(m_pTrack->InitKroConfig(kCallId, KroSessionType_Video, 1));
    EXPECT_EQ(configControl::LiveSubscriptions(), uSubscriptions + 1);
    EXPECT_OK(m_pTrack->AddEffect(NewEffect(KroVideoEffect_Portrait).Get()));
    EXPECT_EQ(daxControl::PortraitFilters().size(), 1U);
    ASSERT_OK(m_pTrack->Start());

    // The store goes on reporting while the track is being destroyed.
    kroStore::KroConfigHelper store(kCallId);
    for (uint64_t i = 0; i < 50; ++i) {
        // The value alternates between 0 and 1, so every write differs from the one before it.
        store.SetKroConfig(KroSessionType_Video, Either("EnableMLFaceDetect", "Enable3DCaptureMode"),
                           kroStore::KroConfigData(i % 2));
    }
    m_pTrack.Reset();
    EXPECT_EQ(configControl::LiveSubscriptions(), uSubscriptions);
    // The sizes are unsigned, so a sum of 0 means that each list is empty.
    EXPECT_EQ(daxControl::SourceChannels().size() + daxControl::ProcessingStages().size() +
                  daxControl::PortraitFilters().size() + daxControl::CaptureEngines().size(),
              0U);
}

TEST_P(EncoderTest, AFailingEngineCallFailsTheFactory) {
    for (const char* pCall :
         {"TolanDaxCreateEngine", "Engine::CreateVideoSourceChannel", "TolanDaxCreateVideoProcessing"}) {
        RefPtr<IKroLocalVideoTrack> pCamera;
        RefPtr<IKroLocalVideoExternalTrack> pExternal;
        m_probe.Force(pCall, KRO_E_NOTREADY, 1);
        // The camera factory passes the engine's code on, while the external one turns it into
        // KRO_E_FAIL.
        EXPECT_EQ(IsCamera()
                      ? m_pEngine->CreateLocalVideoTrack(pCamera.Receive())
                      : m_pEngine->CreateLocalVideoExternalTrack(pExternal.Receive(), Kro_SourceType_ExternalCamera),
                  Either(KRO_E_NOTREADY, KRO_E_FAIL))
            << pCall;
        EXPECT_FALSE(pCamera || pExternal);
        // The one channel left belongs to the fixture's track, so the failed factory has released
        // whatever it had created.
        EXPECT_EQ(daxControl::SourceChannels().size(), 1U);
    }
}

}  // namespace
}  // namespace kro::test
