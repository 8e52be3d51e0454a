#include "VideoFixture.h"
#include "support/FakeRTPChannel.h"

namespace kro::test {
namespace {

using testing::Contains;
using testing::IsSupersetOf;

class SourceChannel : public VideoBackend, public IDaxVideoSourceChannelNotifySink {
protected:
    void SetUp() override {
        ASSERT_OK(TolanDaxCreateEngine(m_pEngine.Receive()));
        ASSERT_OK(m_pEngine->CreateVideoSourceChannel(0, DAX_REALTIME_APP, Kro_SourceType_Meeting_Camera, nullptr,
                                                      &m_pChannel));
        m_rtp.onSend = [this](const nasp::RTPMediaData& data) {
            // Time stamps are in milliseconds and the RTP clock for video runs at 90 kHz, hence 90
            // ticks for each.
            EXPECT_EQ(data.uRTPTimestamp, data.uTimestamp * 90);
            // Skips the four bytes of the start code to reach the NAL header. Type 7 is a sequence
            // parameter set, which stands at the front of a key frame here.
            m_sent += (data.pData[4] & 0x1F) == 7 ? 'I' : 'P';
        };
        m_pChannel->SetRTPChannel(&m_rtp);
        m_pChannel->SetNotifySink(this);
    }

    // Lets go of the engine while the fixture, which is the channel's sink, is still whole.
    void TearDown() override { m_pEngine.Reset(); }

    /// Delivers that many pictures and says which kinds left.
    std::string Send(int iCount, int32_t iWidth = 64) {
        for (int i = 0; i < iCount; ++i) {
            m_pChannel->DeliverImage(Picture(m_uTime += 100, iWidth).Get());
        }
        // Empties the record, so each call reports just its own pictures.
        return std::exchange(m_sent, {});
    }

    // The size passed on is that of T, so the type of the argument matters: 3U sends four bytes.
    template <typename T>
    void SetData(uint32_t eParam, T data) {
        EXPECT_OK(m_pChannel->SetParams(eParam, 0, &data, sizeof(data)));
    }

    KroResult OnSourceParameterChanged(uint32_t, uint32_t eType, uintptr_t uValue) override {
        // This one type carries a pointer to a structure in uValue. The others are noted as two 16
        // bit halves, so 36 << 16 | 64 becomes "36 64", height before width.
        if (eType != DAX_SOURCE_CHANNEL_ENCODED_PARAMETER) {
            return Note(Line("parameter", eType, uValue >> 16, uValue & 0xFFFF));
        }
        const auto& layers = *reinterpret_cast<const EncodedParameters*>(uValue);
        return Note(Line("layers", layers.iLayerCount, layers.uWidths[0], layers.uHeights[0]));
    }
    KroResult OnNotifySourceBitrateInfo(uint32_t uMin, uint32_t uMax, uint32_t uSubscribed) override {
        return Note(Line("limits", uMin, uMax, uSubscribed));
    }
    KroResult OnNotifyVideoEncoderBitrateInfo(uint32_t uInstant, uint32_t) override {
        // Notes just whether there were bits, as the exact rate depends on how well the picture
        // compresses.
        return Note(Line("bits", uInstant != 0));
    }
    KroResult OnNotifyIDRInfo(uint32_t uRequested, uint32_t uSent, uint32_t) override {
        return Note(Line("key frames", uRequested, uSent));
    }
    KroResult OnNotifyStreamBandwidthChanged(uint32_t uCount, const EncodedStreamInfo* pStreams) override {
        return Note(Line("streams", uCount, pStreams->uMaxBandwidth));
    }
    KroResult OnNotifyVideoContentType(int32_t eType, uint64_t, uint32_t) override {
        return Note(Line("content", eType));
    }
    KroResult OnNewShareDpcStatus(uint32_t uStatus, uint64_t) override { return Note(Line("status", uStatus)); }

    FakeRTPChannel m_rtp;
    std::string m_sent;
    uint32_t m_uTime = 0;
    RefPtr<IDaxEngine> m_pEngine;
    IDaxVideoSourceChannel* m_pChannel = nullptr;
};

TEST_F(SourceChannel, SendsAKeyFrameWheneverTheFarSideNeedsOne) {
    EXPECT_EQ(Send(1), "");
    ASSERT_OK(m_pChannel->StartSend());
    EXPECT_EQ(Send(2), "IP");
    m_pChannel->ForceKeyFrame(true, 0, 0, 0);
    EXPECT_EQ(Send(2), "IP");
    // The failing send is still recorded as P. The far side has missed that picture, so the next
    // one must be a key frame.
    m_rtp.result = KRO_E_FAIL;
    EXPECT_EQ(Send(1), "P");
    m_rtp.result = KRO_S_OK;
    EXPECT_EQ(Send(2), "IP");
    // A new picture size also starts with a key frame, as does a restart after StopSend().
    EXPECT_EQ(Send(2, 32), "IP");
    m_pChannel->StopSend();
    m_pChannel->StartSend();
    EXPECT_EQ(Send(2, 32), "IP");

    const auto pOutput = Query<IDaxVideoRenderOutput>(m_pChannel);
    ASSERT_OK(pOutput->AddRender(m_pConsumer.Get()));
    // A key frame is due at every third picture, so the fourth is one again.
    SetData(DAX_PERIAD_INTRA_CODING, 3U);
    EXPECT_EQ(Send(4, 32), "IPPI");
    const auto frames = m_pConsumer->frames.Items();
    ASSERT_EQ(frames.size(), 4U);
    EXPECT_EQ(frames[0].uFlags, EncodedFrame_EndOfPicture | EncodedFrame_KeyFrame);
    EXPECT_EQ(frames[1].uFlags, EncodedFrame_EndOfPicture);
    EXPECT_EQ(m_pChannel->SetParams(DAX_EXTERNAL_CODEC_TYPE, KroCodecType_AV1, nullptr, 0), KRO_E_NOTIMPL);
}

TEST_F(SourceChannel, FeedbackBeginsWithTheFirstPictureAndThenTellsOnlyNews) {
    KroVideoMultiStreamSubscription subscription{};
    subscription.uNumbStreams = 1;
    subscription.streams[0].MaxBitRate = 700;
    m_pChannel->StartSend();
    ASSERT_OK(m_pChannel->SetParams(DAX_SUBSCRIBE_MULTI_STREAM, 0, &subscription, sizeof(subscription)));
    // The channel writes its answer back into the caller's structure.
    EXPECT_EQ(subscription.streams[0].uStreamResult, 1);
    // Time passes without a picture, and nothing may be reported although sending has started.
    RunFor(1500ms, 500ms);
    EXPECT_THAT(Events(), IsEmpty());

    Send(1);
    EXPECT_THAT(Events(), ElementsAre("parameter 1 36 64", "parameter 2 0 15", "layers 1 64 36",
                                      "limits 100000 2500000 700", "streams 1 2500000", "key frames 0 1", "bits 1"));
    Send(3);
    EXPECT_THAT(Events(), IsEmpty());
    const uint8_t uVid = 9;
    // The limit of 1000 comes back as 8000, so it is given in bytes and reported in bits.
    const StreamInfo info{0, &uVid, 1, 1000};
    m_pChannel->UpdateStreamInfo(&info);
    SetData(DAX_NEW_SHARE_DPC_STATUS, 5U);
    EXPECT_THAT(Events(), IsSupersetOf({"streams 1 8000", "status 5"}));

    m_pChannel->SetParams(DAX_VIDEO_CONTENT_DETECT, 1, nullptr, 0);
    // No picture is delivered from here on, and the reported type moves from 2 to 1 between the
    // two steps.
    RunFor(1000ms, 500ms);
    EXPECT_THAT(Events(), Contains("content 2"));
    RunFor(1000ms, 500ms);
    EXPECT_THAT(Events(), Contains("content 1"));
    m_pChannel->StopSend();
    RunFor(2000ms, 500ms);
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(SourceChannel, AsksForTheLargestCaptureThatItsLimitsAllow) {
    const std::vector<KroVideoCapability> formats = daxControl::MakeCamera(0).capabilities;
    // Offers the camera's formats from index uFirst onwards, so that a test can leave the smaller
    // ones out.
    const auto choose = [&](uint32_t uFirst) {
        KroVideoCapability choice{};
        EXPECT_OK(m_pChannel->GetCaptureCapability(static_cast<uint32_t>(formats.size()) - uFirst, &formats[uFirst],
                                                   &choice));
        return choice.height;
    };
    EXPECT_EQ(choose(0), 720U);
    EXPECT_EQ(choose(4), 1080U) << "the smallest, when all are too large";
    m_pChannel->SetParams(DAX_ENABLE_4K, 1, nullptr, 4);
    EXPECT_EQ(choose(0), 2160U);

    const auto required = [&] {
        SourceInfo info{};
        uint32_t uValue = 0;
        EXPECT_OK(m_pChannel->GetParams(DAX_SOURCE_INFO, uValue, &info, sizeof(info)));
        return Line("", info.uWidth, info.uHeight, static_cast<int>(info.fFrameRate));
    };
    EXPECT_EQ(required(), " 1280 720 30");
    SetData(DAX_SOURCE_INFO, SourceInfo{Kro_SourceType_ScreenShare, 2561, 1441, 10});
    EXPECT_EQ(required(), " 2561 1441 10");
    SetData(DAX_SOURCE_INFO, SourceInfo{Kro_SourceType_ScreenShare, 16384, 16384, 10});
    // A square of 5968 is 373 blocks of 16 on a side, 139,129 in all. One more block each way
    // would make 139,876, above the limit of 139,264.
    EXPECT_EQ(required(), " 5968 5968 10") << "the largest picture that there may be";
    SetData(DAX_SOURCE_INFO, SourceInfo{Kro_SourceType_ScreenShare, 2560, 1440, 10});
    SetData(DAX_CAPTURE_DOWNSAMPLE_MAX_HEIGHT, 1080);
    EXPECT_EQ(required(), " 1920 1080 10");
    KroVideoCapabilityRecord capability{};
    // The limits count blocks of 16 by 16. 1280 by 720 is 80 * 45 = 3600 of them, and 3600 * 4 a
    // second leaves 4 pictures a second.
    capability.MaxFS = 3600;
    capability.MaxMBPS = 3600 * 4;
    SetData(DAX_MAX_ENCODER_CAPABILITY, capability);
    EXPECT_EQ(required(), " 1280 720 4");
}

TEST_F(SourceChannel, CanBeDeletedFromInsideTheTransportAndIsIdleAfterwards) {
    // Keeps the object alive after the engine has deleted it, so that the calls below still have
    // something to act on.
    const RefPtr<IDaxVideoSourceChannel> pHeld(m_pChannel);
    m_rtp.onSend = [&](const nasp::RTPMediaData&) {
        EXPECT_OK(m_pEngine->DeleteVideoSourceChannel(pHeld->GetChannelId()));
    };
    m_pChannel->StartSend();
    // The first picture deletes the channel from within its own send. The second reaches a channel
    // that is already deleted and must be ignored.
    Send(2);
    EXPECT_EQ(m_rtp.uReferences, 0U);
    EXPECT_EQ(pHeld->StartSend(), KRO_E_INVALIDSTATE);
    EXPECT_THAT(Events(), IsEmpty());
}

}  // namespace
}  // namespace kro::test
