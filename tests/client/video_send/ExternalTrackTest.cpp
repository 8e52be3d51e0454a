/*
 * Feeds raw pictures, compressed images and encoded frames into a host-fed track and checks what
 * leaves it: the RTP stream, the preview window, the observer's reports and the settings given to
 * the channel and the processing stage. StartTrack comes first in every test, because it creates
 * both the track and the inputter that Feed writes to. What was sent is taken out of the fake
 * transport as it is read, so each check sees just the frames fed since the last one. Later tests
 * stop or tear down the track while another thread is inside it.
 */
#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "SendingTest.h"
#include "kro/KroMediaPackage.h"
#include "support/FakeRTPChannel.h"
#include "support/Together.h"

namespace kro::test {
namespace {

constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 18;
constexpr KroVideoRawFormat kFormat{KroI420, kWidth, kHeight, 15, 1000};
// White in limited-range video, where luma runs from 16 for black to 235.
constexpr uint8_t kWhite = 235;
// The luma of one macroblock, 16 x 16 samples.
constexpr size_t kMacroblockBytes = 256;

/// One shade of grey in I420.
std::vector<uint8_t> Grey(uint8_t uLuma) {
    // An I420 picture of 32x18 takes 864 bytes: 576 of luma and two chroma planes of 144. Chroma
    // of 128 is neutral, so only the luma decides the shade.
    std::vector<uint8_t> picture(kWidth * kHeight * 3 / 2, 128);
    std::fill_n(picture.begin(), kWidth * kHeight, uLuma);
    return picture;
}

class ExternalTrackTest : public SendingTest {
protected:
    // The track joins the endpoint before it starts, so the first picture fed already has a
    // transport to leave by.
    void StartTrack(KroVideoSourceType eType = Kro_SourceType_Meeting_Camera) {
        m_pTrack = NewExternalTrack(eType);
        ASSERT_OK(m_pTrack->GetExternalInputter(m_pInputter.Receive()));
        ASSERT_OK(m_pTrack->AddObserver(&m_observer));
        ASSERT_OK(m_endpoint.Add(m_pTrack));
        ASSERT_OK(m_pTrack->Start());
    }

    // The format goes in as a bare address, so eType alone says which record it is and the
    // compiler cannot check the pair. The length comes from the vector and not from the format,
    // which lets a test make the two disagree.
    template <typename Format>
    KroResult Feed(KroMediaFormatType eType, const Format& format, const std::vector<uint8_t>& data) {
        return m_pInputter->InputMediaData(0, eType, &format, data.data(), static_cast<uint32_t>(data.size()));
    }

    KroResult Feed(const std::vector<uint8_t>& picture) { return Feed(KroMediaFormatType_VideoRaw, kFormat, picture); }

    /// The codec is lossless, so a flat macroblock shows in the stream as it is.
    bool TakeSentShade(uint8_t uLuma) { return Holds(TakeSent(), std::vector<uint8_t>(kMacroblockBytes, uLuma)); }

    // As large as the picture, so the pixels read from it need no scaling.
    Window m_window{kWidth, kHeight};
    RefPtr<IKroLocalVideoExternalTrack> m_pTrack;
    RefPtr<IKroExternalInputter> m_pInputter;
};

TEST_F(ExternalTrackTest, APictureIsShownAndSentAndItsSizeReported) {
    StartTrack();
    ASSERT_OK(m_pTrack->AddRenderWindow(m_window.pHandle));
    ASSERT_OK(Feed(Grey(kWhite)));
    EXPECT_TRUE(TakeSentShade(kWhite));
    EXPECT_EQ(m_window.Snapshot().At(5, 5), 0xFFFFFFU);
    yqControl::Settle();
    // The size and the rate come from kFormat and are each reported once for the first picture.
    EXPECT_THAT(m_observer.calls.Items(), ElementsAre("size 32 18", "rate 15"));
    EXPECT_EQ(Get<KroVideoCommonMetrics>(m_pTrack, KroTrackOption_MetricCommon).uFrames, 1U);

    ASSERT_OK(Feed(Grey(50)));
    // The second picture is no key frame by itself, so the key frame after the event below can be
    // put down to the request.
    EXPECT_FALSE(TakeKeyFrame());
    EXPECT_OK(Send(m_pTrack, KroTrackEvent_ForceKeyFrame, KroKeyFrameRequest{1}));
    ASSERT_OK(Feed(Grey(50)));
    EXPECT_TRUE(TakeKeyFrame());

    EXPECT_OK(m_pTrack->Stop());
    // Stop also blanks the window: the pixel that was white is black again.
    EXPECT_EQ(m_window.Snapshot().At(5, 5), 0U);
}

TEST_F(ExternalTrackTest, TheHostsRenderersGetNothing) {
    StartTrack();
    CountingRenderer plain(KroRenderKind_Default);
    CountingRenderer processed(KroRenderKind_ProcessedVideo);
    // Accepted, although no picture will reach it. A renderer for processed video is refused
    // outright.
    EXPECT_OK(m_pTrack->AddExternalRenderer(&plain, nullptr));
    EXPECT_EQ(m_pTrack->AddExternalRenderer(&processed, nullptr), KRO_E_NOTIMPL);
    ASSERT_OK(Feed(Grey(kWhite)));
    EXPECT_EQ(plain.uPictures + processed.uEncodedFrames, 0U);
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&plain));
}

TEST_F(ExternalTrackTest, PaddedPicturesAndCompressedImagesAreSent) {
    StartTrack();
    // A row of 32 BGRA pixels takes 128 bytes, so a stride of 160 leaves 32 bytes of padding after
    // each row.
    const KroVideoRawFormatEx padded{.eRawType = KroBGRA32, .iWidth = kWidth, .iHeight = kHeight, .uStride = 160};
    ASSERT_OK(Feed(KroMediaFormatType_VideoRawEx, padded, std::vector<uint8_t>(160 * kHeight, 0xFF)));
    EXPECT_TRUE(TakeSentShade(kWhite));

    // The data is a PPM image: a text header and then 32 x 18 x 3 zero bytes, which resize adds.
    // It is black, so it comes out as luma 16.
    const std::string header = "P6 32 18 255\n";
    std::vector<uint8_t> black(header.begin(), header.end());
    black.resize(header.size() + kWidth * kHeight * 3);
    ASSERT_OK(Feed(KroMediaFormatType_VideoRaw, KroVideoRawFormat{KroPNG, kWidth, kHeight}, black));
    EXPECT_TRUE(TakeSentShade(16));
}

TEST_F(ExternalTrackTest, ABadFrameGetsACodeAndGoesNowhere) {
    StartTrack();
    ASSERT_OK(m_pTrack->AddRenderWindow(m_window.pHandle));
    const auto picture = Grey(kWhite);
    // Each call feeds the same 864 bytes and varies just the format that describes them.
    const auto raw = [&](KroVideoRawFormat format) { return Feed(KroMediaFormatType_VideoRaw, format, picture); };
    // Two more rows would need 960 bytes, more than the 864 given.
    EXPECT_EQ(raw({KroI420, kWidth, kHeight + 2}), KRO_E_INVALIDARG);
    EXPECT_EQ(raw({KroI420, INT32_MAX, INT32_MAX}), KRO_E_FAIL);
    EXPECT_EQ(raw({KroI420, 8192, 8192}), KRO_E_FAIL) << "too large, whatever its length";
    EXPECT_EQ(raw({KroI420, 0, 0}), KRO_E_FAIL);
    // With no data the code is KRO_E_INVALIDARG, while the same 0x0 format with data gives
    // KRO_E_FAIL. The empty input is thus caught before the size is looked at.
    EXPECT_EQ(Feed(KroMediaFormatType_VideoRaw, KroVideoRawFormat{KroI420, 0, 0}, {}), KRO_E_INVALIDARG)
        << "its length is 0";
    EXPECT_EQ(raw({KroI420, -kWidth, kHeight}), KRO_E_FAIL);
    EXPECT_EQ(raw({KroMJPG, kWidth, kHeight}), KRO_E_FAIL);
    // Planes of 576 and 144 bytes would put the chroma at offsets 576 and 720. The second offset
    // points far past the 864 bytes instead.
    const KroVideoRawFormatEx outside{.eRawType = KroI420,
                                      .iWidth = kWidth,
                                      .iHeight = kHeight,
                                      .bPlanar = 1,
                                      .uPlaneCount = 3,
                                      .uPlaneOffsets = {0, 0xFFFFFF00, 720},
                                      .uPlaneStrides = {32, 16, 16}};
    EXPECT_TRUE(KroFailed(Feed(KroMediaFormatType_VideoRawEx, outside, picture)));
    EXPECT_EQ(Feed(KroMediaFormatType_AudioRaw, kFormat, picture), KRO_E_INVALIDARG);
    EXPECT_EQ(Feed({}), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pInputter->InputMediaData(nullptr), KRO_E_INVALIDARG);
    // Checked once for the whole series: none of the refused frames was sent or drawn.
    EXPECT_THAT(TakeSent(), IsEmpty());
    EXPECT_EQ(m_window.Snapshot().uPicturesDrawn, 0U);
}

TEST_F(ExternalTrackTest, APackageNeedsAWholeFormatRecord) {
    StartTrack();
    RefPtr<IKroMediaPackageAllocator> pAllocator;
    ASSERT_OK(KroCreateMediaPackageAllocator(0, pAllocator.Receive()));
    const auto feed = [&](KroMediaFormatType eType, const auto& format, uint32_t uFormatSize,
                          const std::vector<uint8_t>& data) {
        // The data starts 8 bytes into the block, so the shade and the slice come out right only
        // if the track honours the package's data offset.
        constexpr uint32_t kOffset = 8;
        const auto uLength = static_cast<uint32_t>(data.size());
        RefPtr<IKroMediaPackage> pPackage;
        uint8_t* pBlock = nullptr;
        pAllocator->GetPackage(eType, uFormatSize, kOffset + uLength, pPackage.Receive());
        pPackage->GetFormatPointer(&pBlock);
        std::memcpy(pBlock, &format, uFormatSize);
        pPackage->GetDataPointer(&pBlock);
        std::ranges::copy(data, pBlock + kOffset);
        pPackage->SetDataOffset(kOffset);
        pPackage->SetDataLength(uLength);
        return m_pInputter->InputMediaData(pPackage.Get());
    };
    // The limit is tested from both sides: 23 bytes of format are refused and 24 accepted. For an
    // encoded frame the same holds at 42 and 43.
    EXPECT_EQ(feed(KroMediaFormatType_VideoRaw, kFormat, 23, Grey(90)), KRO_E_INVALIDARG);
    EXPECT_OK(feed(KroMediaFormatType_VideoRaw, kFormat, 24, Grey(90)));
    EXPECT_TRUE(TakeSentShade(90));

    // 0x65 is the header byte of an H.264 IDR slice. Encoded data must come out byte for byte as
    // it went in.
    const std::vector<uint8_t> slice{0x65, 1, 2, 3};
    const KroVideoEncodedFrameInfo info{.eCodecType = KroCodecType_AVC, .bMarker = 1};
    EXPECT_EQ(feed(KroMediaFormatType_VideoEncoded, info, 42, slice), KRO_E_INVALIDARG);
    EXPECT_OK(feed(KroMediaFormatType_VideoEncoded, info, 43, slice));
    EXPECT_EQ(TakeSent(), slice);
}

TEST_F(ExternalTrackTest, AnEncodedFrameReachesTheChannelWithoutACopy) {
    StartTrack();
    FakeRTPChannel channel;
    nasp::RTPMediaData sent{};
    const uint32_t uReferences = m_pTrack->GetReference();
    channel.onSend = [&](nasp::RTPMediaData& data) {
        // The channel leaves a reference that is no longer owned by a RefPtr, so the sending side
        // has to release it. The track's reference count is compared with the earlier one further
        // down.
        data.pHolder = RefPtr<IKroUnknown>(m_pInputter).Detach();
        sent = data;
    };
    ASSERT_OK(m_pTrack->SetTrackRTPChannel(&channel));

    const std::vector<uint8_t> frame(100, 0x65);
    const KroVideoEncodedFrameInfo info{KroCodecType_HEVC, 10, 900, 7, {}, 720, 1280, 3, 0, {}, 4, {5, 6},
                                        {1, 2, 3, 4, 5}};
    EXPECT_OK(Feed(KroMediaFormatType_VideoEncoded, info, frame));
    // The same address, not just equal bytes, is what shows that the frame was not copied.
    EXPECT_EQ(sent.pData, frame.data());
    // The marker is given as 7 and arrives as 1. The two timestamps, 10 and 900, stay separate.
    EXPECT_EQ(Words("", sent.uLength, sent.eCodecType, sent.uTimestamp, sent.uRTPTimestamp, sent.bMarker),
              " 100 102 10 900 1");
    EXPECT_EQ(Words("", sent.video.uWidth, sent.video.uFrameType, sent.video.uFrameIndex, sent.video.layerIds[1],
                    sent.video.layerFlags[4]),
              " 720 3 4 6 5");
    // The height fills the upper 16 bits and the width the lower 16.
    EXPECT_EQ(sent.video.uResolution, 1280U << 16 | 720U);

    channel.result = KRO_E_NOTREADY;
    // The channel's KRO_E_NOTREADY reaches the host as KRO_E_FAIL. With the channel removed, the
    // code is KRO_E_INVALIDPOINTER.
    EXPECT_EQ(Feed(KroMediaFormatType_VideoEncoded, info, frame), KRO_E_FAIL);
    EXPECT_EQ(m_pTrack->GetReference(), uReferences);
    EXPECT_OK(m_pTrack->SetTrackRTPChannel(nullptr));
    EXPECT_EQ(Feed(KroMediaFormatType_VideoEncoded, info, frame), KRO_E_INVALIDPOINTER);
}

TEST_F(ExternalTrackTest, EachEncodedPictureLeavesWithATimestampOfItsOwnAndItsPiecesWithOne) {
    StartTrack();
    // The rows build on each other, as the track carries an offset along. It becomes 1 at the
    // repeated time, so 0x0F00 leaves as 0x0F01. At 0x0800 the sum 0x0801 would lie behind 0x0F01,
    // so the last value plus one is sent, 0x0F02, and the offset becomes 0x0702. That turns 0x1000
    // into 0x1702 and 0x2000 into 0x2702.
    const struct {
        uint32_t uGiven;
        bool bMarker;
        uint32_t uSent;
    } kFrames[] = {
        {0xFFFF'F000, false, 0xFFFF'F000},  // The pieces of a picture,
        {0xFFFF'F000, true, 0xFFFF'F000},   // the last with the marker.
        {0xFFFF'F000, true, 0xFFFF'F001},   // A picture of the same time.
        {0x0000'0F00, true, 0x0000'0F01},   // The time goes on, over the wrap.
        {0x0000'0800, true, 0x0000'0F02},   // And back.
        {0x0000'1000, false, 0x0000'1702},  // From there it keeps the host's steps.
        {0x0000'2000, true, 0x0000'2702},   // A new time ends the unit that no marker ended.
    };
    // A start code and a slice small enough for one packet, so each frame fed gives a single
    // timestamp to compare.
    const std::vector<uint8_t> slice{0, 0, 0, 1, 0x41, 1, 2, 3};
    for (const auto& frame : kFrames) {
        SCOPED_TRACE(frame.uGiven);
        KroVideoEncodedFrameInfo info{};
        info.eCodecType = KroCodecType_AVC;
        info.uRtpTimestamp = frame.uGiven;
        info.bMarker = frame.bMarker ? 1 : 0;
        ASSERT_OK(Feed(KroMediaFormatType_VideoEncoded, info, slice));
        const std::vector<Packet> packets = m_endpoint.transport.TakeRtp();
        ASSERT_EQ(packets.size(), 1U);
        EXPECT_EQ(packets[0].Timestamp(), frame.uSent);
        EXPECT_EQ(packets[0].Marker(), frame.bMarker);
    }
}

TEST_F(ExternalTrackTest, FramesAreTakenOnlyWhileLiveAndSending) {
    // StartTrack still demands success from Start, so a StartSend that fails must not fail the
    // track's start.
    m_probe.Force("SourceChannel::StartSend", KRO_E_FAIL, 1);
    StartTrack();
    EXPECT_OK(m_pTrack->Stop());
    EXPECT_EQ(Feed(Grey(50)), KRO_E_FAIL);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SendingData, false));
    // The track is still stopped, yet the answer changes from KRO_E_FAIL to KRO_S_FALSE, so the
    // sending flag is looked at before the state.
    EXPECT_EQ(Feed(Grey(50)), KRO_S_FALSE);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_SendingData, true));

    EXPECT_OK(m_pTrack->Uninit());
    EXPECT_EQ(StateOf(m_pTrack), KroTrackState_Ready);
    EXPECT_OK(m_pTrack->Start());
    // The inputter obtained before Uninit is still held and has to refuse the frame, although
    // Start has just succeeded.
    EXPECT_EQ(Feed(Grey(50)), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pTrack->AddObserver(&m_observer), KRO_E_NOTFOUND);
    EXPECT_OK(m_pTrack->GetExternalInputter(m_pInputter.Receive()));
    // Asking for an inputter now succeeds but yields null, so the result code alone does not tell
    // the caller that it has one.
    EXPECT_FALSE(m_pInputter);
    EXPECT_THAT(TakeSent(), IsEmpty());
}

TEST_F(ExternalTrackTest, MayBeTakenDownWhileAnotherThreadFeedsIt) {
    StartTrack(Kro_SourceType_ExternalCamera);
    ASSERT_OK(m_pTrack->AddRenderWindow(m_window.pHandle));
    std::atomic<bool> bFeeding{true};
    std::thread feeder([&] {
        // The shade wraps from 255 to 0. The results are ignored because they change as the track
        // is taken down.
        for (uint8_t uLuma = 0; bFeeding; ++uLuma) {
            Feed(Grey(uLuma));
        }
    });
    // Waits until frames are really flowing, so that the removal below falls into the middle of
    // the feeding.
    EXPECT_TRUE(WaitFor([&] { return m_endpoint.transport.SentRtp() > 10; }));
    EXPECT_OK(m_endpoint.Remove(m_pTrack));
    EXPECT_OK(m_pTrack->Uninit());
    bFeeding = false;
    feeder.join();
    // Checked after the join, when no frame can still be on its way through the track.
    EXPECT_THAT(daxControl::SourceChannels(), IsEmpty());
}

TEST_F(ExternalTrackTest, ItsTransportMayStopItWhileAnotherThreadStopsIt) {
    StartTrack(Kro_SourceType_ExternalCamera);
    std::promise<void> inside;
    // Runs on the feeding thread, from inside the transport. It holds the packet until the other
    // thread's Stop has reached StopSend and then stops the track as well. If either Stop waited
    // for the packet to finish, the test would not get past this point.
    FirstCall first{[&] {
        inside.set_value();
        EXPECT_TRUE(WaitFor([&] { return m_probe.Count("SourceChannel::StopSend") != 0; }));
        EXPECT_OK(m_pTrack->Stop());
    }};
    FirstPacketTransport transport(first);
    ASSERT_OK(m_endpoint->SetTransport(&transport));
    // The callback waits for a nonzero StopSend count, so earlier calls must not be counted.
    m_probe.Clear();
    RunTogether({[&] { EXPECT_OK(Feed(Grey(kWhite))); },
                 [&] {
                     inside.get_future().wait();
                     EXPECT_OK(m_pTrack->Stop());
                 }});
    EXPECT_EQ(StateOf(m_pTrack), KroTrackState_Ready);
    EXPECT_EQ(Feed(Grey(kWhite)), KRO_E_FAIL);
    // The local transport dies with the test, so the endpoint gets the fixture's one back. The
    // restart then shows that the double Stop left the track usable.
    ASSERT_OK(m_endpoint->SetTransport(&m_endpoint.transport));
    ASSERT_OK(m_pTrack->Start());
    ASSERT_OK(Feed(Grey(kWhite)));
    EXPECT_TRUE(TakeSentShade(kWhite));
}

TEST_F(ExternalTrackTest, ThePortraitEffectChangesWhatIsSentButNotTheWindow) {
    StartTrack(Kro_SourceType_ExternalCamera);
    auto stripes = Grey(20);
    std::vector<uint8_t> row;
    for (size_t i = 0; i < kWidth * kHeight; ++i) {
        // The width is even, so every row starts with white and the picture has upright stripes
        // one pixel wide, which a blur cannot leave as they are.
        stripes[i] = i % 2 ? 20 : kWhite;
    }
    // The first 16 luma samples, one macroblock row. It can be found in the lossless stream as
    // long as the stripes are untouched.
    row.assign(stripes.begin(), stripes.begin() + 16);
    ASSERT_OK(m_pTrack->AddRenderWindow(m_window.pHandle));

    const auto pBlur = NewEffect(KroVideoEffect_Portrait);
    EXPECT_EQ(m_pTrack->AddEffect(nullptr), KRO_E_INVALIDARG);
    EXPECT_OK(m_pTrack->AddEffect(pBlur.Get()));
    // Removing an effect that was never added succeeds and must leave the blur in place.
    EXPECT_OK(m_pTrack->RemoveEffect(NewEffect(KroVideoEffect_Fenra).Get()));
    ASSERT_OK(Feed(stripes));
    const auto blurred = TakeSent();
    EXPECT_FALSE(blurred.empty() || Holds(blurred, row));
    EXPECT_EQ(m_window.Snapshot().At(0, 0), 0xFFFFFFU);

    EXPECT_OK(m_pTrack->RemoveEffect(pBlur.Get()));
    ASSERT_OK(Feed(stripes));
    EXPECT_TRUE(Holds(TakeSent(), row));
}

TEST_F(ExternalTrackTest, ThreeDimensionalCaptureDoublesTheLongerSide) {
    StartTrack(Kro_SourceType_ExternalCamera);
    EXPECT_OK(m_pTrack->InitKroConfig(kCallId, KroSessionType_Video, 1));
    const auto formats = [] {
        const tolan::ProcessingConfig config = Stage().formats;
        return Words("", config.input.iWidth, config.input.iHeight, config.output.eRawType, config.output.iWidth);
    };
    // A picture comes first, so that the stage has a 32x18 input to which the mode can be applied.
    ASSERT_OK(Feed(Grey(50)));
    SetConfig("Enable3DCaptureMode", 2);
    // The longer side doubles from 32 to 64 and the output width follows, from 16 to 32.
    EXPECT_EQ(formats(), " 64 18 1 32");
    SetConfig("Enable3DCaptureMode", 0);
    EXPECT_EQ(formats(), " 32 18 1 16");

    m_probe.Force("TolanDaxCheckHardwareAcceleratorSupportH264", 1);
    EXPECT_OK(Set(m_pTrack, KroTrackOption_EnableHardwareVideoCapencoder, true));
    // The same 864 bytes serve as an upright picture of 18x32. Now the height is the longer side,
    // and it is the one that doubles.
    ASSERT_OK(Feed(KroMediaFormatType_VideoRaw, KroVideoRawFormat{KroI420, kHeight, kWidth}, Grey(50)));
    SetConfig("Enable3DCaptureMode", 1);
    EXPECT_EQ(formats(), " 18 64 3 32");
}

TEST_F(ExternalTrackTest, DescribesItsSourceAndItsBandwidth) {
    StartTrack();
    const auto source = [] { return Channel().params.at(tolan::DAX_SOURCE_INFO).As<tolan::SourceInfo>(); };
    EXPECT_OK(m_pTrack->ApplyFourByThreeLayers());
    EXPECT_THAT(source(), FieldsAre(2, 640, 480, 24));
    EXPECT_THAT(Layers(), ElementsAre("1 160 120 24 64000", "1 320 240 24 330000", "1 640 480 24 600000"));
    const KroVideoResolutionInfo share{800, 600, 5, 4};
    const KroVideoResolutionInfo unknown{1, 1, 1, 3};
    EXPECT_OK(m_pTrack->SetResolutionInfo(&share));
    // The fourth field, 3, is not recognised. The source read below must still be that of the
    // accepted record, whose fourth field comes first there.
    EXPECT_EQ(m_pTrack->SetResolutionInfo(&unknown), KRO_S_FALSE);
    EXPECT_EQ(m_pTrack->SetResolutionInfo(nullptr), KRO_E_INVALIDARG);
    EXPECT_THAT(source(), FieldsAre(4, 800, 600, 5));

    daxControl::RaiseOnSourceChannels([](auto& sink) { sink.OnNotifySourceBitrateInfo(1, 2, 3); });
    EXPECT_OK(Set(m_pTrack, KroTrackOption_IsActiveLocalVideoExternalTrack, false));
    // On an inactive track the first two fields read 0 in place of the bitrates just reported. The
    // third keeps the caller's 9, so it is not written at all.
    EXPECT_THAT(Get(m_pTrack, KroTrackOption_Bandwidth, KroTrackBandwidth{9, 9, 9}), FieldsAre(0, 0, 9));
}

}  // namespace
}  // namespace kro::test
