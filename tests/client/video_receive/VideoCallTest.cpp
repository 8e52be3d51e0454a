/*
 * Runs whole calls: pictures pushed in at one end are encoded, carried as RTP packets and compared
 * with what the remote track's renderer shows at the other. In between, tests lose, reorder or
 * rewrite packets, mix in other sources, block callbacks or let two threads stop the track at
 * once. Send() pushes a picture and delivers it in one step, while Encode() takes the packets out
 * so that the test can hand them on itself. The clock is frozen, so time passes where a test moves
 * it.
 */
#include <future>
#include <optional>
#include <set>
#include <unordered_set>

#include "VideoCallFixture.h"
#include "kro/KroMediaSync.h"
#include "kro/KroRemoteAudioTrack.h"
#include "support/Together.h"

namespace kro::test {
namespace {

using Bytes = std::vector<uint8_t>;
using VideoCall = VideoCallTest;

class VideoCallInMode : public VideoCallTest, public testing::WithParamInterface<KroPacketizationMode> {};

TEST_P(VideoCallInMode, PicturesCrossInBothDirectionsPixelForPixel) {
    VideoRecorder backRenderer;
    RefPtr<IKroRemoteVideoTrack> pBackReceiver;
    RefPtr<IKroExternalInputter> pBackInputter;
    ASSERT_OK(m_pEngine->CreateRemoteVideoTrack(pBackReceiver.Receive()));
    const auto pBackSender = StartSender(m_call.b);
    ASSERT_OK(pBackSender->GetExternalInputter(pBackInputter.Receive()));
    StartReceiver(m_call.a, pBackReceiver, backRenderer);
    // Both sessions get the mode, because both ends send.
    ASSERT_OK(Set(m_call.a.pSession, KroSessionOption_PacketizationMode, GetParam()));
    ASSERT_OK(Set(m_call.b.pSession, KroSessionOption_PacketizationMode, GetParam()));
    // Applies to what this end sends, so the pictures on the way back also show that the receiver
    // restores the order.
    m_call.b.transport.Impair({.uReorderPercent = 20});
    std::atomic<bool> bFragmented{false};
    // Used as a tap: it returns false, so nothing is dropped. The low five bits of the first
    // payload byte are the H.264 unit type, and 28 is a fragment. RTCP is sorted out first, before
    // a payload is read from it.
    m_call.a.transport.DropIf([&](const Packet& packet) {
        constexpr uint8_t kFragmentationUnit = 28;
        bFragmented = bFragmented || (!packet.bRtcp && (packet.Payload().at(0) & 0x1F) == kFragmentationUnit);
        return false;
    });

    std::vector<VideoPicture> there;
    std::vector<VideoPicture> back;
    uint32_t uTimestamp = 1000;
    for (const auto& size : {std::pair(16U, 16U), {2U, 2U}, {162U, 94U}, {34U, 130U}, {320U, 180U}}) {
        for (int i = 0; i < 3; ++i, uTimestamp += 40) {
            // Width and height are swapped on the way back, and the time is one later, so a
            // picture that ended up in the wrong stream would be noticed. The Send() below
            // delivers both directions.
            back.push_back(NoisePicture(size.second, size.first, uTimestamp + 1));
            ASSERT_OK(back.back().PushInto(*pBackInputter));
            there.push_back(Send(NoisePicture(size.first, size.second, uTimestamp)));
        }
    }
    // A picture of which little has changed leans on the one before.
    VideoPicture almost = there.back();
    almost.uTimestamp = uTimestamp;
    // One byte in the luma plane, which takes up the first 320 * 180 = 57600 bytes.
    almost.bytes[30000] ^= 0x55;
    there.push_back(Send(almost));

    EXPECT_EQ(m_renderer.pictures.Take(), there);
    EXPECT_EQ(backRenderer.pictures.Take(), back);
    EXPECT_EQ(bFragmented, GetParam() == KroPacketizationMode_Fragmented);
    // The tap refers to a local variable, and the transport outlives this function. For the same
    // reason the receiver is shut down below, before its local renderer goes.
    m_call.a.transport.DropIf(nullptr);
    EXPECT_OK(pBackReceiver->Uninit());
}

INSTANTIATE_TEST_SUITE_P(, VideoCallInMode,
                         testing::Values(KroPacketizationMode_SingleUnit, KroPacketizationMode_Fragmented));

TEST_F(VideoCall, AnOddSideGrowsByOneAndKeepsItsPixels) {
    const VideoPicture sent = Send(NoisePicture(33, 17, 1000));
    const VideoPicture got = m_renderer.pictures.Take().at(0);
    ASSERT_EQ(std::pair(got.uWidth, got.uHeight), std::pair(34U, 18U));
    // Rows lie 33 bytes apart in the sent picture and 34 in the received one, so they are compared
    // one at a time: row 1 begins at 33 and at 34.
    for (ptrdiff_t y = 0; y < 17; ++y) {
        EXPECT_TRUE(
            std::equal(sent.bytes.begin() + y * 33, sent.bytes.begin() + (y + 1) * 33, got.bytes.begin() + y * 34));
    }
    // The new column and row repeat the edge, in each plane.
    const auto at = [&](size_t uPlane, size_t uWidth, size_t x, size_t y) {
        return got.bytes.at(uPlane + y * uWidth + x);
    };
    // The three planes of the received picture: luma with 34 * 18 = 612 bytes at 0, then two
    // chroma planes of 17 * 9 = 153 bytes at 612 and at 765.
    for (const auto& [uPlane, uWidth, uHeight] :
         {std::tuple<size_t, size_t, size_t>{0, 34, 18}, {34 * 18, 17, 9}, {34 * 18 + 17 * 9, 17, 9}}) {
        for (size_t y = 0; y < uHeight; ++y) {
            EXPECT_EQ(at(uPlane, uWidth, uWidth - 1, y), at(uPlane, uWidth, uWidth - 2, y)) << uPlane << " " << y;
        }
        for (size_t x = 0; x < uWidth; ++x) {
            EXPECT_EQ(at(uPlane, uWidth, x, uHeight - 1), at(uPlane, uWidth, x, uHeight - 2)) << uPlane << " " << x;
        }
    }
}

class VideoCallOfCamera : public VideoCallTest, public testing::WithParamInterface<bool> {};

/// At its smallest size, or at its largest.
TEST_P(VideoCallOfCamera, ACameraReachesTheOtherEndPixelForPixel) {
    daxControl::Camera camera = daxControl::MakeCamera(0);
    const KroVideoCapability only = GetParam() ? camera.capabilities.back() : camera.capabilities.front();
    // With a single capability left, the track has no other size to choose.
    camera.capabilities = {only};
    daxControl::SetCameras({camera});
    // Makes room for the camera track, which takes over the label and so feeds the same receiver.
    ASSERT_OK(m_call.a.Remove(m_pSender));
    RefPtr<IKroLocalVideoTrack> pCamera;
    EXPECT_OK(m_pEngine->CreateLocalVideoTrack(pCamera.Receive()));
    EXPECT_OK(m_call.a.Add(pCamera, kLabel));
    EXPECT_OK(pCamera->Start());
    EXPECT_TRUE(m_call.RunUntil([&] { return m_renderer.pictures.Count() >= 5; }));
    EXPECT_OK(pCamera->Stop());
    daxControl::Reset();
    for (const VideoPicture& picture : m_renderer.pictures.Take()) {
        EXPECT_EQ(std::pair(picture.uWidth, picture.uHeight), std::pair(only.width, only.height));
        // The expected picture can be computed from size and timestamp, so no copy of what was
        // sent is needed.
        EXPECT_TRUE(picture.bytes == daxControl::CameraPicture(picture.uWidth, picture.uHeight, picture.uTimestamp))
            << picture;
    }
}

INSTANTIATE_TEST_SUITE_P(, VideoCallOfCamera, testing::Bool());

TEST_F(VideoCall, AWindowShowsThePictureUntilTheTrackStops) {
    const Window window(64, 36);
    // Gets the same picture as BGRA and thereby supplies the pixels expected in the window.
    VideoRecorder converted(KroRenderKind_Default, KroBGRA32);
    ASSERT_OK(m_pTrack->AddRenderWindow(window.Handle()));
    ASSERT_OK(m_pTrack->AddExternalRenderer(&converted, nullptr));
    SendNoise(1000);
    ASSERT_OK(m_pTrack->RemoveExternalRenderer(&converted));
    const Bytes bgra = converted.pictures.Take().at(0).bytes;
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < bgra.size(); i += 4) {
        // Packs blue, green, red and alpha bytes into 0x00RRGGBB: 0x10, 0x20, 0x30 become
        // 0x302010, and alpha is left out.
        expected.push_back(static_cast<uint32_t>(bgra[i + 2] << 16 | bgra[i + 1] << 8 | bgra[i]));
    }
    EXPECT_EQ(window.Snapshot().pixels, expected);

    ASSERT_OK(m_pTrack->Stop());
    SendNoise(1040);
    // The stop has emptied the window, and the picture sent meanwhile does not appear in it.
    EXPECT_THAT(window.Snapshot().pixels, testing::Each(0U));
    ASSERT_OK(m_pTrack->Start());
    Send(NoisePicture(32, 18, 1080));
    EXPECT_EQ(window.Snapshot().uLastTimestamp, 1080U);
    // Those of 1000 and 1080; the one of 1040 met a stopped track.
    EXPECT_EQ(m_renderer.pictures.Count(), 2U);
}

TEST_F(VideoCall, TheObserverAndTheFiguresFollowTheStream) {
    ASSERT_OK(Set(m_pTrack, KroTrackOption_Block_Thresdhold, 300U));
    SendNoise(1000);
    SendNoise(1040);
    EXPECT_THAT(Events(), ElementsAre("DecodeSize 5 64 36", "FirstPicture 5", "RenderSize 5 64 36"));
    // Ten milliseconds past the threshold of 300 set above, so the lack of a new picture is
    // reported with 1. The next picture ends the blockage with 0, between the reports of its new
    // decode size and its new render size.
    m_call.RunFor(310ms);
    EXPECT_THAT(Events(), ElementsAre("Blocked 5 1 4242"));
    Send(NoisePicture(48, 32, 1400));
    EXPECT_THAT(Events(), ElementsAre("DecodeSize 5 48 32", "Blocked 5 0 4242", "RenderSize 5 48 32"));

    KroVideoStatistics statistics{};
    ASSERT_OK(m_pTrack->GetStatistics(&statistics, false));
    EXPECT_THAT(
        (std::vector{statistics.uWidth, statistics.uHeight, statistics.uFramesReceived, statistics.uFramesLost}),
        ElementsAre(48, 32, 3, 0));
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_TimestampOfLatestDecodedFrame), 1400U);
    EXPECT_EQ(Get<KroVideoCommonMetrics>(m_pTrack, KroTrackOption_MetricCommon).uFrames, 3U);
    // Two key frames for three pictures: one opens the stream and one goes with the new size. The
    // picture of 1040 leans on the first.
    EXPECT_EQ(Get<KroVideoIdrMetrics>(m_pTrack, KroTrackOption_MetricVideoIDR).uReceived, 2U);
}

TEST_F(VideoCall, AfterLossNothingBrokenIsShownAndAKeyFrameMendsThePicture) {
    // This observer holds the receiver's session, and the relay joins the sender's session to the
    // sender. Together they let a key frame reported lost at one end lead to a new one at the
    // other.
    RemoteVideoObserver requester(m_call.b.pSession.Get());
    ASSERT_OK(m_pTrack->AddObserver(static_cast<IKroRemoteVideoTrackObserver*>(&requester)));
    const KeyFrameRelay relay(*m_call.a.pSession, *m_pSender);

    // Each picture changes one block, so one that was decoded without its predecessor would be wrong.
    std::map<uint32_t, VideoPicture> sent;
    VideoPicture picture = NoisePicture(160, 96, 1000);
    const auto sendNext = [&] {
        picture.uTimestamp += 40;
        // The changed byte moves on by 1777 for each picture, within 160 * 96 * 3 / 2 = 23040
        // bytes: 0, 1777, 3554 and so on, until 13 * 1777 = 23101 wraps to 61.
        picture.bytes[sent.size() * 1777 % picture.bytes.size()] ^= 0xFF;
        sent[picture.uTimestamp] = Send(picture);
        m_call.RunFor(40ms);
    };
    sendNext();
    // The first picture has already crossed intact, so the losses hit a stream that is running.
    m_call.a.transport.Impair({.uLossPercent = 10, .uReorderPercent = 10});
    while (sent.size() < 60) {
        sendNext();
    }
    // Thirty pictures without loss follow, 40 ms apart, which gives the stream 1.2 s to recover.
    m_call.a.transport.Impair({});
    while (sent.size() < 90) {
        sendNext();
    }

    const std::vector<VideoPicture> shown = m_renderer.pictures.Take();
    for (const VideoPicture& got : shown) {
        // An unknown timestamp would create an empty entry here and fail the comparison too, so an
        // invented picture does not slip through.
        EXPECT_EQ(got, sent[got.uTimestamp]);
    }
    // Some pictures must have been withheld, or the losses did no harm and the test shows nothing.
    // The last one must be there again, which proves the recovery.
    EXPECT_LT(shown.size(), sent.size());
    EXPECT_EQ(shown.back(), picture);
    EXPECT_THAT(Events(), testing::Contains(testing::StartsWith("KeyFrameLost 5 4242 ")));
    // The observer is a local object, while the track lives on in the fixture.
    EXPECT_OK(m_pTrack->RemoveObserver(static_cast<IKroRemoteVideoTrackObserver*>(&requester)));
}

TEST_F(VideoCall, AKeyFrameThatLostItsParameterSetsIsNotDecodedWithOlderOnes) {
    constexpr uint8_t kSps = 7;
    constexpr uint8_t kPps = 8;
    uint32_t uTimestamp = 1000;
    for (const uint8_t uLastLost : {kSps, kPps}) {
        // In the second round this brings the old size back, and the picture has to be shown
        // although the one before it was not.
        const VideoPicture wide = SendNoise(uTimestamp);
        // The first round drops type 7 alone, the second drops types 7 and 8. The rest of the key
        // frame still arrives, and RTCP counts as 0 and passes.
        m_call.a.transport.DropIf([uLastLost](const Packet& packet) {
            const int iType = packet.bRtcp ? 0 : packet.Payload().at(0) & 0x1F;
            return iType >= kSps && iType <= uLastLost;
        });
        // The camera is turned: as many blocks as before, so the old size would decode without a fault.
        Send(NoisePicture(36, 64, uTimestamp + 40));
        m_call.RunFor(600ms);
        m_call.a.transport.DropIf(nullptr);
        EXPECT_THAT(m_renderer.pictures.Take(), ElementsAre(wide));
        EXPECT_THAT(Events(), testing::Contains(testing::StartsWith("KeyFrameLost")));
        uTimestamp += 1000;
    }
}

TEST_F(VideoCall, TheDecoderResumesAtAKeyFrameAfterTheHostHasDecoded) {
    const VideoPicture first = SendNoise(1000);
    // The built-in decoder leaves the stream alone from here on, so the next picture, with its new
    // size and key frame, passes it by.
    ASSERT_OK(Set(m_pTrack, KroTrackOption_EnableExternalDecoder, uint8_t{1}));
    VideoPicture unseen = Send(NoisePicture(36, 64, 1040));
    ASSERT_OK(Set(m_pTrack, KroTrackOption_EnableExternalDecoder, uint8_t{0}));
    // It leans on the key frame that the decoder has missed, and has the number that the decoder expects.
    unseen.uTimestamp = 1080;
    Send(unseen);
    EXPECT_THAT(m_renderer.pictures.Take(), ElementsAre(first));
    EXPECT_THAT(Events(), testing::Contains(testing::StartsWith("KeyFrameLost")));
}

/// One RTP packet of a sender that is not this library.
Packet ForeignPacket(uint16_t uSequence, uint32_t uTimestamp, bool bMarker, const Bytes& payload) {
    constexpr uint8_t kPayloadType = 97;
    const auto byte = [](uint32_t uValue, int iShift) { return static_cast<uint8_t>(uValue >> iShift); };
    // The header takes 12 bytes: version 2, then the marker bit with the payload type (97 is 0x61,
    // or 0xE1 with the marker), the sequence number and the timestamp with the high byte first,
    // and 9 as SSRC.
    Packet packet{false,
                  kLabel,
                  {0x80, byte(kPayloadType | (bMarker ? 0x80U : 0U), 0), byte(uSequence, 8), byte(uSequence, 0),
                   byte(uTimestamp, 24), byte(uTimestamp, 16), byte(uTimestamp, 8), byte(uTimestamp, 0), 0, 0, 0, 9}};
    packet.bytes.insert(packet.bytes.end(), payload.begin(), payload.end());
    return packet;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes whole;
    for (const Bytes& part : parts) {
        whole.insert(whole.end(), part.begin(), part.end());
    }
    return whole;
}

TEST_F(VideoCall, AnotherProgramsH264ReachesAnEncodedFrameRendererUnchanged) {
    // High profile with CABAC, 1920 x 1088 cropped to 1080.
    const Bytes sps{0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0x40, 0x78, 0x02, 0x27, 0xE5, 0x40};
    const Bytes pps{0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0};
    const Bytes idrHead{0x88, 0x84, 0x00, 0x00, 0x03, 0x01};
    const Bytes idrTail{0x2B, 0xFF, 0xFE, 0xF5};
    const Bytes slice{0x41, 0x9A, 0x24, 0x6C, 0x42, 0xBF};
    const Bytes start{0, 0, 0, 1};

    // The old track leaves the call before Create() replaces it. The new one belongs to an
    // endpoint of its own, to which the test hands packets directly.
    ASSERT_OK(m_call.b.Remove(m_pTrack));
    Create(&IKroMediaEngineInternal::CreateRemoteScreenShareTrack);
    Endpoint screen(*m_pEngine, KroSessionType_ScreenShare);
    VideoRecorder encoded(KroRenderKind_EncodedVideo);
    StartReceiver(screen, m_pTrack, encoded);
    ASSERT_OK(m_pTrack->AddExternalRenderer(&m_renderer, nullptr));
    ASSERT_OK(Set(m_pTrack, KroTrackOption_EnableExternalDecoder, uint8_t{1}));

    // An aggregation packet, two fragments that swap places across the sequence wrap, and a single unit.
    EXPECT_OK(screen.Receive(ForeignPacket(65534, 9000, false, Join({{24, 0, 12}, sps, {0, 6}, pps}))));
    // 0x7C marks a fragment of type 28. In the byte after it, 0x45 has the end bit and 0x85 the
    // start bit, both with unit type 5. The receiver has to rebuild the unit's first byte from the
    // upper bits of 0x7C and that type: 0x60 | 5 = 0x65.
    EXPECT_OK(screen.Receive(ForeignPacket(0, 9000, true, Join({{0x7C, 0x45}, idrTail}))));
    EXPECT_OK(screen.Receive(ForeignPacket(65535, 9000, false, Join({{0x7C, 0x85}, idrHead}))));
    // 3600 ticks of the 90 kHz clock after the picture before it, which is 40 ms.
    EXPECT_OK(screen.Receive(ForeignPacket(1, 12600, true, slice)));
    EXPECT_THAT(Events(), ElementsAre("DecodeSize 5 1920 1080", "FirstPicture 5", "RenderSize 5 1920 1080"));

    // The built-in decoder cannot read it, and says so once.
    ASSERT_OK(Set(m_pTrack, KroTrackOption_EnableExternalDecoder, uint8_t{0}));
    // Type 24 opens an aggregation packet, where a 16-bit length stands before each unit: 12 and 6
    // for the parameter sets, then 7 for the byte 0x65 with the six bytes of idrHead.
    EXPECT_OK(
        screen.Receive(ForeignPacket(2, 16200, true, Join({{24, 0, 12}, sps, {0, 6}, pps, {0, 7, 0x65}, idrHead}))));
    EXPECT_OK(screen.Receive(ForeignPacket(3, 19800, true, slice)));
    EXPECT_THAT(Events(), ElementsAre("DecodeFailed 5 1"));
    EXPECT_EQ(m_renderer.pictures.Count(), 0U);
    EXPECT_OK(m_pTrack->Uninit());

    const std::vector<EncodedVideoFrame> frames = encoded.frames.Take();
    // The encoded frames arrive whichever way the decoder option is set: two from before the
    // switch and two from after it.
    ASSERT_EQ(frames.size(), 4U);
    EXPECT_EQ(frames[0].stream, Join({start, sps, start, pps, start, {0x65}, idrHead, idrTail}));
    EXPECT_EQ(frames[1].stream, Join({start, slice}));
    const auto facts = [](const KroVideoEncodedFrameInfo& info) {
        return std::vector<uint32_t>{info.eCodecType, info.uRtpTimestamp, info.uWidth,
                                     info.uHeight,    info.bMarker,       info.uFrameFlag};
    };
    EXPECT_THAT(facts(frames[0].info), ElementsAre(100, 9000, 1920, 1080, 1, 1));
    // A slice does not state a size; 1920 x 1080 carries over from the parameter sets of the frame
    // before. The last number is 1 for the key frame and 0 here.
    EXPECT_THAT(facts(frames[1].info), ElementsAre(100, 12600, 1920, 1080, 1, 0));
}

TEST_F(VideoCall, InASyncBoxLatePicturesAreDroppedAndEarlyOnesHeld) {
    RefPtr<IKroRemoteAudioTrack> pAudio;
    RefPtr<IKroMediaSyncBox> pBox;
    ASSERT_OK(m_pEngine->CreateRemoteAudioTrack(pAudio.Receive()));
    ASSERT_OK(m_pEngine->CreateMediaSyncBox(pBox.Receive()));
    ASSERT_OK(pBox->AddTrack(m_pTrack.Get()));
    ASSERT_OK(pBox->AddTrack(pAudio.Get()));
    // The first picture brings the sender report that ties the stream to the common clock.
    const VideoPicture first = SendNoise(10'000);
    uint32_t uPlaying = 11'000;
    ASSERT_OK(pAudio->SendEvent(KroTrackEvent_AudioPlaybackTimestamp, &uPlaying, sizeof(uPlaying)));

    // Measured against audio at 11'000, this picture is 500 ms late and is dropped. The next is 20
    // ms early and shown at once, and the third is 500 ms early and held.
    SendNoise(10'500);
    const VideoPicture onTime = SendNoise(11'020);
    const VideoPicture early = SendNoise(11'500);
    // After this the held picture is still 150 ms ahead of the audio. The further 100 ms below
    // bring that down to 50 ms, and it is shown.
    m_call.RunFor(350ms);
    EXPECT_THAT(m_renderer.pictures.Take(), ElementsAre(first, onTime));
    EXPECT_EQ(Get<uint32_t>(m_pTrack, KroTrackOption_DecoderControlBufferDepth), 1U);
    EXPECT_EQ(Get<KroVideoCacheMetrics>(m_pTrack, KroTrackOption_MetricVideoCacheDuration).uQueuedFrames, 1U);
    m_call.RunFor(100ms);
    EXPECT_THAT(m_renderer.pictures.Take(), ElementsAre(early));

    // What is far ahead must be on another clock, and outside the box nothing is judged.
    const VideoPicture farAhead = SendNoise(20'000);
    // Against this audio time the picture of 20'040 would be almost ten seconds late. It is shown
    // because the track has left the box before it arrives.
    uPlaying = 30'000;
    ASSERT_OK(pAudio->SendEvent(KroTrackEvent_AudioPlaybackTimestamp, &uPlaying, sizeof(uPlaying)));
    ASSERT_OK(pBox->RemoveTrack(m_pTrack.Get()));
    const VideoPicture unjudged = SendNoise(20'040);
    EXPECT_THAT(m_renderer.pictures.Take(), ElementsAre(farAhead, unjudged));
}

TEST_F(VideoCall, AStuckRendererHoldsUpNeitherPacketsNorUnlimitedMemory) {
    std::promise<void> resume;
    // The shared future can be copied into the callback and waited on again and again; once the
    // promise is kept, later pictures pass without a delay.
    m_renderer.onPicture = [resumed = resume.get_future().share()] { resumed.wait(); };
    constexpr uint32_t kSent = 700;
    for (uint32_t i = 0; i < kSent; ++i) {
        // Send() is no use here: it would settle, and so wait for the renderer that is stuck.
        EXPECT_OK(NoisePicture(16, 16, 1000 + i * 10).PushInto(*m_pInputter));
        m_call.Pump();
        EXPECT_TRUE(m_renderer.pictures.WaitForCount(1));
    }
    EXPECT_EQ(m_renderer.pictures.Count(), 1U);
    // Fewer than 350 of the 700 pictures may be waiting, so the queue has a limit and the rest has
    // been given up.
    EXPECT_LT(Get<uint32_t>(m_pTrack, KroTrackOption_DecoderControlBufferDepth), kSent / 2);

    resume.set_value();
    EXPECT_THAT(Events(), testing::Contains(testing::StartsWith("KeyFrameLost")));
    // The discarded pictures have broken the chain on which later ones lean, so the stream needs a
    // key frame before the next picture can be shown.
    KroKeyFrameRequest request{.bInstant = 1};
    ASSERT_OK(m_pSender->SendEvent(KroTrackEvent_ForceKeyFrame, &request, sizeof(request)));
    const VideoPicture next = Send(NoisePicture(16, 16, 9000));
    EXPECT_EQ(m_renderer.pictures.Take().back(), next);
}

TEST_F(VideoCall, ARendererMayAskForStatisticsWhileItsRemovalWaitsForIt) {
    const CYqProbe probe;
    // Stays in the callback until the removal, on the main thread, has reached the decoder, and
    // asks for statistics then. The removal waits for this callback to return, so GetStatistics()
    // must not need anything that the removal holds.
    m_renderer.onPicture = [&] {
        EXPECT_TRUE(WaitFor([&] { return probe.Count("ListenChannel::RemoveRender") != 0; }));
        KroVideoStatistics statistics{};
        EXPECT_OK(m_pTrack->GetStatistics(&statistics, true));
    };
    // Pushed and pumped without settling, since the callback cannot return before the removal
    // below has begun.
    ASSERT_OK(NoisePicture(16, 16, 1000).PushInto(*m_pInputter));
    m_call.Pump();
    EXPECT_TRUE(m_renderer.pictures.WaitForCount(1));
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&m_renderer));
}

TEST_F(VideoCall, ARendererMayStopTheTrackOrRemoveItselfWhileAnotherThreadStopsIt) {
    uint32_t uTimestamp = 1000;
    // The removal has to come second, because nothing adds the renderer back.
    for (const bool bRemove : {false, true}) {
        SCOPED_TRACE(bRemove ? "it removes itself" : "it stops the track");
        const CYqProbe probe;
        std::promise<void> inside;
        std::atomic<bool> bArmed{true};
        m_renderer.onPicture = [&] {
            // Lets just one picture into this branch. A second set_value() on the same promise
            // would throw.
            if (bArmed.exchange(false)) {
                inside.set_value();
                // Waits until the other thread's stop has reached the decoder, so that the two
                // calls do overlap.
                EXPECT_TRUE(WaitFor([&] { return probe.Count("ListenChannel::Stop") != 0; }));
                EXPECT_OK(bRemove ? m_pTrack->RemoveExternalRenderer(&m_renderer) : m_pTrack->Stop());
            }
        };
        // The first turn finds the track live, where another start does nothing; the second finds
        // it stopped by the turn before.
        ASSERT_OK(m_pTrack->Start());
        // Asks for a key frame, so that the picture can be decoded without those from before the
        // restart.
        KroKeyFrameRequest request{.bInstant = 1};
        ASSERT_OK(m_pSender->SendEvent(KroTrackEvent_ForceKeyFrame, &request, sizeof(request)));
        ASSERT_OK(NoisePicture(16, 16, uTimestamp += 40).PushInto(*m_pInputter));
        m_call.Pump();
        RunTogether({[&] {
            inside.get_future().wait();
            EXPECT_OK(m_pTrack->Stop());
        }});
        EXPECT_EQ(State(), KroTrackState_Ready);
        EXPECT_EQ(Channel().uConsumers, 0U);
        // The callback refers to variables of this turn, so it must go before they do.
        m_renderer.onPicture = nullptr;
    }
}

TEST_F(VideoCall, AnObserverMayStopTheTrackWhileAnotherThreadStopsIt) {
    uint32_t uTimestamp = 1000;
    uint32_t uSide = 16;
    for (const char* pEvent : {"DecodeSize", "FirstPicture", "RenderSize"}) {
        SCOPED_TRACE(pEvent);
        const CYqProbe probe;
        std::promise<void> inside;
        std::atomic<bool> bArmed{true};
        m_observer.onEvent = [&](const std::string& event) {
            // The first event of the wanted kind stops the track, from within the observer. Later
            // ones pass, since the flag is down and the promise may be kept only once.
            if (event.starts_with(pEvent) && bArmed.exchange(false)) {
                inside.set_value();
                EXPECT_TRUE(WaitFor([&] { return probe.Count("ListenChannel::Stop") != 0; }));
                EXPECT_OK(m_pTrack->Stop());
            }
        };
        ASSERT_OK(m_pTrack->Start());
        KroKeyFrameRequest request{.bInstant = 1};
        ASSERT_OK(m_pSender->SendEvent(KroTrackEvent_ForceKeyFrame, &request, sizeof(request)));
        ASSERT_OK(NoisePicture(uSide, uSide, uTimestamp += 40).PushInto(*m_pInputter));
        // The sides run 16, 24, 32, so a decode size and a render size are there to be reported
        // after each restart.
        uSide += 8;  // A new size for each turn.
        m_call.Pump();
        RunTogether({[&] {
            inside.get_future().wait();
            EXPECT_OK(m_pTrack->Stop());
        }});
        // Events may still be on their way on other threads. They have to be over before the
        // callback and the variables it refers to go.
        yqControl::Settle();
        m_observer.onEvent = nullptr;
        EXPECT_EQ(State(), KroTrackState_Ready);
        EXPECT_EQ(Channel().uConsumers, 0U);
    }
    // Throws away what the three turns have shown, so the last check sees just the picture sent
    // after them. That one proves that the track still works.
    m_renderer.pictures.Take();
    ASSERT_OK(m_pTrack->Start());
    KroKeyFrameRequest request{.bInstant = 1};
    ASSERT_OK(m_pSender->SendEvent(KroTrackEvent_ForceKeyFrame, &request, sizeof(request)));
    const VideoPicture sent = SendNoise(uTimestamp + 40);
    EXPECT_EQ(m_renderer.pictures.Take(), std::vector{sent});
}

/// Writes the value into the field of the packet's header that begins at that byte.
void Put(Packet& packet, size_t uAt, size_t uSize, uint32_t uValue) {
    // Goes from the last byte to the first, which puts the high byte first: 0x1234 in two bytes at
    // 2 writes 0x34 at 3 and then 0x12 at 2. Bits beyond the field are lost, so sequence numbers
    // wrap at 65536.
    for (size_t i = uSize; i-- > 0; uValue >>= 8) {
        packet.bytes[uAt + i] = static_cast<uint8_t>(uValue);
    }
}

/// A well-formed packet of 54 bytes from another source: a piece of a picture that leans on others.
Packet Stray(const Packet& real, uint32_t uSsrc, uint32_t uSequence) {
    // Starts from the real packet's header and so keeps its payload type. The next lines replace
    // the first byte, set the marker and write a number, a time and an SSRC of their own.
    Packet stray{false, kLabel, Bytes(real.bytes.begin(), real.bytes.begin() + 12)};
    stray.bytes[0] = 0x80;
    stray.bytes[1] |= 0x80;
    Put(stray, 2, 2, uSequence);
    // 90'000 ticks a second divided by 15 pictures gives 6000 for each step.
    Put(stray, 4, 4, uSequence * 6000);
    Put(stray, 8, 4, uSsrc);
    stray.bytes.push_back(0x41);
    // 12 bytes of header, the byte 0x41 and 41 bytes of filling make 54.
    stray.bytes.resize(54, 0x9A);
    return stray;
}

/// The pixels of each picture that the renderer has shown since the last call.
std::vector<Bytes> Shown(VideoRecorder& renderer) {
    std::vector<Bytes> shown;
    for (const VideoPicture& picture : renderer.pictures.Take()) {
        shown.push_back(picture.bytes);
    }
    return shown;
}

/// What comes after the `uPacket`th packet of the `uPicture`th picture, at 15 pictures a second.
using StrayTraffic = std::function<std::vector<Packet>(const Packet& real, uint32_t uPicture, uint32_t uPacket)>;

TEST_F(VideoCall, PacketsOfOtherSourcesCostThePicturesNothing) {
    constexpr uint32_t kPictures = 75;
    // 1334 for each picture, which comes to 100'050 packets over 75 pictures, or 5 s at 15 a
    // second.
    constexpr uint32_t kFloodPerPicture = 100'000 / kPictures + 1;
    uint32_t uOtherSequence = 7000;
    const std::pair<const char*, StrayTraffic> traffic[] = {
        {"one foreign packet a second",
         [](const Packet& real, uint32_t uPicture, uint32_t uPacket) {
             // True for pictures 0, 15, 30, 45 and 60, so five packets in all.
             const bool bNow = uPicture % 15 == 0 && uPacket == 0;
             return bNow ? std::vector{Stray(real, 0xF0F0, uPicture)} : std::vector<Packet>{};
         }},
        {"another stream at the same rate",
         [&](const Packet& real, uint32_t, uint32_t) { return std::vector{Stray(real, 0xB0B, uOtherSequence++)}; }},
        {"100,000 SSRCs in 5 s",
         [](const Packet& real, uint32_t uPicture, uint32_t uPacket) {
             std::vector<Packet> flood;
             for (uint32_t k = 0; uPacket == 0 && k < kFloodPerPicture; ++k) {
                 // No SSRC comes twice: picture 1 goes on at 0x10000 + 1334, where picture 0 left
                 // off. The range also begins above the SSRCs of the other two rows and of the
                 // real stream.
                 flood.push_back(Stray(real, 0x10000 + uPicture * kFloodPerPicture + k, k));
             }
             return flood;
         }},
    };
    uint32_t uTimestamp = 1000;
    // The receiver's totals run on from row to row, and so do these. Sources are counted through a
    // set, since a row may repeat an SSRC: 1, then 2, then 100'052.
    std::vector<uint32_t> setAside(3);  // Packets, bytes and sources, of all rows so far.
    std::unordered_set<uint32_t> sources;
    for (const auto& [pName, strays] : traffic) {
        std::vector<VideoPicture> sent;
        for (uint32_t uPicture = 0; uPicture < kPictures; ++uPicture, uTimestamp += 66) {
            sent.push_back(NoisePicture(64, 36, uTimestamp));
            ASSERT_OK(sent.back().PushInto(*m_pInputter));
            yqControl::Settle();
            const std::vector<Packet> packets = m_call.a.transport.TakeRtp();
            for (uint32_t uPacket = 0; uPacket < packets.size(); ++uPacket) {
                EXPECT_OK(m_call.b.Receive(packets[uPacket]));
                for (const Packet& stray : strays(packets[uPacket], uPicture, uPacket)) {
                    // The result is not checked, as a stray packet may be refused; what counts is
                    // that the real ones are accepted and the pictures come out unharmed.
                    m_call.b.Receive(stray);
                    ++setAside[0];
                    setAside[1] += static_cast<uint32_t>(stray.bytes.size());
                    sources.insert(stray.Ssrc());
                }
            }
            yqControl::Settle();
        }
        EXPECT_EQ(m_renderer.pictures.Take(), sent) << pName;
        setAside[2] = static_cast<uint32_t>(sources.size());
        EXPECT_EQ(m_call.b.SetAside(), setAside) << pName;
    }
}

TEST_F(VideoCall, AKeepAliveOfAnotherSsrcNeverTakesTheTrackFromAStreamThatPauses) {
    // A picture a second, with a pause of three seconds after every second picture; and one packet a second of
    // another SSRC, its numbers in sequence, half a second after each full second.
    constexpr int64_t kStepMs = 500;
    const std::set<int64_t> pictureTimesMs = {0, 1000, 4000, 5000, 8000, 9000, 12000, 13000};
    std::vector<Bytes> sent;
    std::optional<Packet> real;
    uint32_t uKeepAlives = 0;
    uint32_t uKeepAliveBytes = 0;
    uint32_t uRefused = 0;  // Of the stream.
    // Half-second steps put the pictures on full seconds and the keep-alives in between, from 500
    // to 12'500 ms. The clock is moved by hand at the end of each step.
    for (int64_t iNowMs = 0; iNowMs <= *pictureTimesMs.rbegin(); iNowMs += kStepMs) {
        if (pictureTimesMs.contains(iNowMs)) {
            const VideoPicture picture = NoisePicture(64, 36, 1000 + static_cast<uint32_t>(iNowMs));
            sent.push_back(picture.bytes);
            for (const Packet& packet : Encode(picture)) {
                // Keeps the first real packet as the model for the keep-alives. The picture at 0
                // ms makes sure that it is there before the first of them, at 500 ms.
                real = real.value_or(packet);
                uRefused += m_call.b.Receive(packet) == KRO_S_OK ? 0 : 1;
            }
        } else if (iNowMs % 1000 == kStepMs) {
            const Packet keepAlive = Stray(*real, 0x4B41, uKeepAlives++);
            uKeepAliveBytes += static_cast<uint32_t>(keepAlive.bytes.size());
            m_call.b.Receive(keepAlive);
        }
        yqControl::Settle();
        yqControl::AdvanceClock(std::chrono::milliseconds(kStepMs));
    }
    const std::vector<Bytes> shown = Shown(m_renderer);
    EXPECT_TRUE(shown == sent) << shown.size() << " pictures of " << sent.size();
    EXPECT_EQ(uRefused, 0U) << "packets of the stream refused";
    // Thirteen packets of 54 bytes, which is 702, and all from one source.
    EXPECT_THAT(m_call.b.SetAside(), ElementsAre(uKeepAlives, uKeepAliveBytes, 1));
}

TEST_F(VideoCall, ASenderThatHandsOverToAnotherSsrcWithoutAByeIsFollowedFromItsKeyFrame) {
    // After the first stream, two other senders take over in turn, each 40 ms after the last packet of the one before
    // and with a key frame first: their numbers and timestamps lie behind the old ones, then ahead of them.
    const struct {
        uint32_t uSsrc;
        // The addition wraps: -1000 becomes 64536, so number 5000 turns into 4000. The ticks work
        // the same way in 32 bits, 40 s back for the second stream and 100 s ahead for the third.
        uint16_t uNumbers;  ///< Added to the sender's.
        uint32_t uTicks;
    } streams[] = {{kSsrc, 0, 0},
                   {0x5EC0, static_cast<uint16_t>(-1000), static_cast<uint32_t>(-40 * 90'000)},
                   {0x5EC1, 20'000, 100 * 90'000}};
    constexpr uint32_t kPictures = 10;
    std::vector<Bytes> sent;
    uint32_t uTimestamp = 1000;
    for (const auto& stream : streams) {
        // The first stream opens with a key frame by itself; the two that take over have to ask
        // for one.
        if (stream.uSsrc != kSsrc) {
            KroKeyFrameRequest request{.bInstant = 1};
            ASSERT_OK(m_pSender->SendEvent(KroTrackEvent_ForceKeyFrame, &request, sizeof(request)));
        }
        for (uint32_t i = 0; i < kPictures; ++i, uTimestamp += 40) {
            const VideoPicture picture = NoisePicture(64, 36, uTimestamp);
            sent.push_back(picture.bytes);
            for (Packet& packet : Encode(picture)) {
                // Number, time and SSRC are rewritten in the finished packets, so one sender can
                // play all three.
                Put(packet, 2, 2, packet.Sequence() + stream.uNumbers);
                Put(packet, 4, 4, packet.Timestamp() + stream.uTicks);
                Put(packet, 8, 4, stream.uSsrc);
                m_call.b.Receive(packet);  // The first of a new source may be held until its next.
            }
            yqControl::Settle();
            yqControl::AdvanceClock(40ms);
        }
    }
    const std::vector<Bytes> shown = Shown(m_renderer);
    EXPECT_TRUE(shown == sent) << shown.size() << " pictures of " << sent.size();
    // The takeover must not be mistaken for a loss, in spite of the jumps in the numbers.
    EXPECT_THAT(Events(), testing::Not(testing::Contains(testing::StartsWith("KeyFrameLost"))));
}

TEST_F(VideoCall, PicturesWhoseTimesRepeatOrGoBackEachLeaveWithATimestampOfTheirOwn) {
    constexpr uint32_t kPictures = 60;
    constexpr uint32_t kRepeated = 21;  // Has the time of the picture before it.
    constexpr uint32_t kEarlier = 40;   // A second before it: the host's clock started again.
    constexpr int32_t kStepMs = 66;
    Recorder<uint32_t> rtpTimes;  // Of the last packet of each picture.
    // A tap that drops nothing. The marker stands on the last packet of a picture, so one time is
    // noted for each.
    m_call.a.transport.DropIf([&](const Packet& packet) {
        if (!packet.bRtcp && packet.Marker()) {
            rtpTimes.Add(packet.Timestamp());
        }
        return false;
    });

    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint32_t> expectedSteps;
    uint32_t uHostTime = 1000;
    for (uint32_t i = 0; i < kPictures; ++i) {
        const int32_t iStepMs = i == kRepeated ? 0 : i == kEarlier ? -1000 : kStepMs;
        if (i != 0) {
            // Unsigned addition wraps, so adding -1000 takes a second off.
            uHostTime += static_cast<uint32_t>(iStepMs);
            // A step of 66 ms gives 66 * 90 = 5940 ticks. A repeated time or a jump back gives 1,
            // the smallest step that still keeps two pictures apart.
            expectedSteps.push_back(iStepMs > 0 ? static_cast<uint32_t>(iStepMs) * 90 : 1);
        }
        // The host's time is put in afterwards, so what is drawn depends on i and not on a time
        // that repeats.
        VideoPicture picture = NoisePicture(64, 36, i);
        picture.uTimestamp = uHostTime;
        sent.push_back(Send(picture).bytes);
    }

    const std::vector<uint32_t> times = rtpTimes.Take();
    ASSERT_EQ(times.size(), kPictures);
    // The host's first time, 1000 ms, at 90 ticks for each millisecond.
    EXPECT_EQ(times[0], 90'000U);
    std::vector<uint32_t> steps;
    for (size_t i = 1; i < times.size(); ++i) {
        steps.push_back(times[i] - times[i - 1]);
    }
    EXPECT_EQ(steps, expectedSteps);
    // Compared by their bytes alone, in order, because the host's times are no longer unique.
    std::vector<std::vector<uint8_t>> shown;
    for (const VideoPicture& picture : m_renderer.pictures.Take()) {
        shown.push_back(picture.bytes);
    }
    EXPECT_TRUE(shown == sent) << shown.size() << " pictures of " << sent.size();
    // The tap refers to rtpTimes, which ends with this function, while the transport lives on.
    m_call.a.transport.DropIf(nullptr);
}

}  // namespace
}  // namespace kro::test
