/*
 * Checks how a remote video track treats its options: which ones become a decoder call, which are
 * kept for later, what sizes are accepted and what a getter leaves behind when it fails. Tests set
 * options on the fixture's track, then compare the calls recorded by the probe with the values
 * stored in the channel. A result forced through the probe plays a decoder that refuses; a count
 * of 1 limits it to one call.
 */
#include "RemoteVideoFixture.h"

namespace kro::test {
namespace {

using namespace tolan;

constexpr KroResult kEngineError = 0x46024777;

class RemoteVideoOptions : public RemoteVideoTest {
protected:
    /// The hardware decoders that a start hands to the channel.
    uint32_t StartedWith() const {
        // The stop brings the track back to ready, so the next use of this helper starts it
        // afresh. The channel keeps the option after the stop, which is why it can be read here.
        m_pTrack->Start();
        m_pTrack->Stop();
        return Channel().options[ListenChannelOption_HardwareDecoderSupports].As<uint32_t>();
    }

    CYqProbe m_probe;
};

TEST_F(RemoteVideoOptions, EachReachesTheDecoderUnderItsOwnId) {
    struct Case {
        KroTrackOption eOption;
        // The exact length in bytes for this id; one byte more is refused.
        uint32_t uSize;
        const char* pCall;  ///< For the value 2; null when there is none.
    };
    // With the value 2, the one-byte flags that go through SetParams arrive as 1, while
    // Block_Thresdhold passes the number 2 on and EnableSmoothPlay the byte as it is. SetOption is
    // recorded by its id alone.
    constexpr Case kCases[] = {
        {KroTrackOption_EnableFaceDetect, 24, "SetOption(4)"},
        {KroTrackOption_CircularRender, 1, nullptr},
        {KroTrackOption_BlurringRender, 1, nullptr},
        {KroTrackOption_EllipseRender, 1, nullptr},
        {KroTrackOption_RoundRectRender, 8, nullptr},
        {KroTrackOption_ConcealmentMetricStatus, 4, "SetOption(5)"},
        {KroTrackOption_EnableDecoderMosaic, 1, "SetParams(17, 1, 0)"},
        {KroTrackOption_Block_Thresdhold, 4, "SetParams(9, 2, 0)"},
        {KroTrackOption_DecodeBufferSize, 4, "SetOption(2)"},
        {KroTrackOption_MinDecodeBufferTime, 4, "SetOption(3)"},
        {KroTrackOption_EnableSmoothPlay, 1, "EnableSmoothPlay(2)"},
        {KroTrackOption_ForceRequestIDR, 1, "SetOption(6)"},
        {KroTrackOption_EnableReceiverSideSuperResolution, 1, "SetParams(49, 1, 0)"},
        {KroTrackOption_EnableExternalDecoder, 1, "SetOption(8)"},
        {KroTrackOption_HardwareVideoDecoderSupports, 4, nullptr},
        {KroTrackOption_EnableFlickerDetection, 1, "SetParams(70, 1, 0)"},
    };
    const std::vector<std::string> calls{"ListenChannel::SetOption", "ListenChannel::SetParams",
                                         "ListenChannel::EnableSmoothPlay"};
    // The other bytes are zero, so the value reads as 2 both as a single byte and as a
    // little-endian uint32_t. The longest access is 24 + 1 = 25 bytes, which fits.
    uint8_t value[32] = {2};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.eOption);
        // Cleared for each row, so the list below also shows that the two refused calls did not
        // get as far as the decoder.
        m_probe.Clear();
        EXPECT_EQ(m_pTrack->SetOption(c.eOption, value, c.uSize + 1), KRO_E_INVALIDARG);
        EXPECT_EQ(m_pTrack->SetOption(c.eOption, nullptr, c.uSize), KRO_E_INVALIDARG);
        EXPECT_OK(m_pTrack->SetOption(c.eOption, value, c.uSize));
        EXPECT_EQ(m_probe.Calls(calls),
                  c.pCall ? std::vector{"ListenChannel::" + std::string(c.pCall)} : std::vector<std::string>{});
    }
    // The recorded SetOption calls lack the values, so those are checked in the channel's own
    // store.
    for (const auto& option : Channel().options) {
        EXPECT_EQ(option.second.As<uint32_t>(), 2U) << option.first;
    }
    EXPECT_THAT(Events(), ElementsAre("KeyFrameLost 5 0 0 0"));

    m_pTrack->Uninit();
    for (const Case& c : kCases) {
        // Without a decoder, the options that need a call fail, while those without one are still
        // accepted.
        EXPECT_EQ(m_pTrack->SetOption(c.eOption, value, c.uSize), c.pCall ? KRO_E_INVALIDPOINTER : KRO_S_OK)
            << c.eOption;
    }
}

TEST_F(RemoteVideoOptions, FlagsKeepTheHostsByteUnlessTheDecoderRefuses) {
    for (const KroTrackOption eOption :
         {KroTrackOption_EnableDecoderMosaic, KroTrackOption_EnableReceiverSideSuperResolution,
          KroTrackOption_EnableFlickerDetection}) {
        // The mosaic starts as 1, the other two flags as 0.
        EXPECT_EQ(Get<uint8_t>(m_pTrack, eOption), eOption == KroTrackOption_EnableDecoderMosaic);
        EXPECT_OK(Set(m_pTrack, eOption, uint8_t{2}));
        m_probe.Force("ListenChannel::SetParams", kEngineError, 1);
        EXPECT_EQ(Set(m_pTrack, eOption, uint8_t{0}), kEngineError);
        // Still the byte from the accepted call: neither the refused 0 nor the 1 that the decoder
        // was given.
        EXPECT_EQ(Get<uint8_t>(m_pTrack, eOption), 2);
    }
}

TEST_F(RemoteVideoOptions, HardwareDecodersNeedTheExternalDecoderFirst) {
    const char* const pCheck = "TolanDaxCheckHardwareAcceleratorDecoderSupport";
    m_probe.Force(pCheck, 6, 1);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_HardwareVideoDecoderSupports, 7U));
    // The 7 was accepted, but a start hands over 0 as long as the external decoder has not been
    // asked for.
    EXPECT_EQ(StartedWith(), 0U);

    m_probe.Force("ListenChannel::SetOption", kEngineError, 1);
    // The decoder's refusal is returned, yet the request still counts: the starts below do hand
    // decoders over.
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_EnableExternalDecoder, uint8_t{1}), kEngineError);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_HardwareVideoDecoderSupports, 7U));
    // What is handed over follows the answer of the check and not the host's 7: 1 without a forced
    // answer, 6 with one.
    EXPECT_EQ(StartedWith(), 1U);
    m_probe.Force(pCheck, 6, 1);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_HardwareVideoDecoderSupports, 7U));
    EXPECT_EQ(StartedWith(), 6U);
}

TEST_F(RemoteVideoOptions, TheCallIdIsTheTracksWhateverTheText) {
    char text[128] = "abc";
    // 128 bytes are refused and leave the id at 0. Three bytes are accepted, but the id that then
    // arrives is kCallId and owes nothing to the text.
    EXPECT_EQ(m_pTrack->SetOption(KroTrackOption_Cid, text, sizeof(text)), KRO_E_INVALIDARG);
    EXPECT_EQ(Channel().uCallId, 0U);
    EXPECT_OK(m_pTrack->SetOption(KroTrackOption_Cid, text, 3));
    EXPECT_EQ(Channel().uCallId, kCallId);
}

TEST_F(RemoteVideoOptions, GettersWriteNothingWhenTheyFail) {
    // A marker value that has to survive each failing getter below.
    uint32_t uValue = 77;
    for (const KroTrackOption eOption :
         {KroTrackOption_MetricCommon, KroTrackOption_MetricVideoCacheDuration, KroTrackOption_MetricVideoIDR}) {
        EXPECT_EQ(m_pTrack->GetOption(eOption, &uValue, sizeof(uValue)), KRO_E_INVALIDARG);
        EXPECT_EQ(m_pTrack->GetOption(eOption, nullptr, 64), KRO_E_INVALIDARG);
    }
    m_probe.Force("ListenChannel::GetParams", kEngineError);
    // Unlike the setters, this getter does not pass the engine's code on but turns it into
    // KRO_E_FAIL.
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_TimestampOfLatestDecodedFrame, &uValue, 4), KRO_E_FAIL);
    m_pTrack->Uninit();
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_TimestampOfLatestDecodedFrame, &uValue, 4), KRO_E_INVALIDPOINTER);
    // The missing decoder is reported ahead of the wrong size: the same four bytes gave
    // KRO_E_INVALIDARG before Uninit().
    EXPECT_EQ(m_pTrack->GetOption(KroTrackOption_MetricCommon, &uValue, 4), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(uValue, 77U);
    // This id is answered with 0 even without a decoder.
    EXPECT_EQ(Get(m_pTrack, KroTrackOption_DecoderControlBufferDepth, 77U), 0U);
}

TEST_F(RemoteVideoOptions, OtherIdsGoToTheLevelsBelow) {
    EXPECT_OK(Set(m_pTrack, KroTrackOption_RenderScalingMode, KroRenderScalingMode_CropFill));
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_RenderScalingMode), KroRenderScalingMode_CropFill);
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_AdaptiveAspectRatio, uint8_t{1}), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(Set(m_pTrack, KroTrackOption_EnableLipDetect, uint8_t{1}), KRO_E_INVALIDARG);
}

TEST_F(RemoteVideoOptions, RefusalsAreLoggedAsLogReadersKnowThem) {
    const TraceRecorder trace;
    Set(m_pTrack, KroTrackOption_Block_Thresdhold, uint8_t{1});
    m_pTrack->SetOption(KroTrackOption_Block_Thresdhold, nullptr, 4);
    m_pTrack->GetOption(KroTrackOption_DecoderControlBufferDepth, nullptr, 4);
    m_probe.Force("ListenChannel::SetOption", kEngineError);
    Set(m_pTrack, KroTrackOption_DecodeBufferSize, 1U);
    // The texts are fixed even where they disagree with the call. The first names the expected
    // size 4 although one byte was passed, the second spells the option in capitals, and the third
    // names DecoderControlInProgress for a request for the buffer depth. Tidying them up in the
    // track would fail here.
    for (const char* pText : {
             "CKroRemoteVideoTrack::SetOption(KroTrackOption_Block_Thresdhold), Invalid argument, uSize = 4",
             "CKroRemoteVideoTrack::SetOption(KroTrackOption_BLOCK_THRESDHOLD), Invalid argument, pValue = NULL",
             "CKroRemoteVideoTrack::GetOption(KroTrackOption_DecoderControlInProgress), Invalid argument, pValue = ",
             "DecodeBufferSize), m_pVideoListenChannel->SetOption(ListenChannelOption_RecvBufferSize, pValue) return ",
         }) {
        EXPECT_TRUE(trace.Has(KroTraceLevel_Error, pText)) << pText;
    }
}

}  // namespace
}  // namespace kro::test
