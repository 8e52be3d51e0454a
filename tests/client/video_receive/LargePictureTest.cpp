// The largest pictures and frames that the library takes, from the host to the far renderer, and the next larger.
#include "../robustness/ProcessCensus.h"
#include "VideoCallFixture.h"
#include "kro/KroSessionOptions.h"

namespace kro::test {
namespace {

using Bytes = std::vector<uint8_t>;
using LargePicture = VideoCallTest;

/// A start code of four bytes, or of `uStartCodeSize`, and a NAL unit of that header filled up to `uSize` in all.
Bytes Nal(size_t uSize, uint8_t uHeader, size_t uStartCodeSize = 4) {
    Bytes nal(uSize, 0x41);
    std::fill_n(nal.begin(), uStartCodeSize - 1, 0);
    nal.at(uStartCodeSize - 1) = 1;
    nal.at(uStartCodeSize) = uHeader;
    return nal;
}

TEST_F(LargePicture, ThePictureAtTheLimitArrivesWholeAndALargerOneIsRefused) {
    const VideoPicture sent = Send(NoisePicture(7680, 4320, 1000));
    const std::vector<VideoPicture> got = m_renderer.pictures.Take();
    ASSERT_EQ(got.size(), 1U);
    EXPECT_TRUE(got[0] == sent) << got[0];

    const size_t uSentBefore = m_call.a.transport.SentRtp();
    const VideoPicture larger{KroI420, 8192, 8192, 1040, Bytes(size_t{8192} * 8192 * 3 / 2)};
    EXPECT_EQ(larger.PushInto(*m_pInputter), KRO_E_FAIL);
    EXPECT_EQ(m_call.a.transport.SentRtp(), uSentBefore);
}

TEST_F(LargePicture, AnEncodedFrameAtTheLimitArrivesWholeAlsoInPiecesAndALargerOneIsRefused) {
    for (Endpoint* pEndpoint : {&m_call.a, &m_call.b}) {
        ASSERT_OK(Set(pEndpoint->pSession, KroSessionOption_PacketizationMode, KroPacketizationMode_Fragmented));
    }
    VideoRecorder encoded(KroRenderKind_EncodedVideo);
    ASSERT_OK(m_pTrack->AddExternalRenderer(&encoded, nullptr));
    KroVideoEncodedFrameInfo info{.eCodecType = KroCodecType_AVC, .uTimestamp = 1000, .uRtpTimestamp = 90'000};
    const auto push = [&](const Bytes& frame, size_t uFrom, size_t uLength, bool bMarker) {
        info.bMarker = bMarker ? 1 : 0;
        return m_pInputter->InputMediaData(0, KroMediaFormatType_VideoEncoded, &info, frame.data() + uFrom,
                                           static_cast<uint32_t>(uLength));
    };

    // One byte too many, and so is a short start code, which the receiver makes four bytes long.
    const Bytes large = Nal(kKroMaxVideoFrameBytes + 1, 0x65);
    EXPECT_EQ(push(large, 0, large.size(), true), KRO_E_FAIL);
    EXPECT_EQ(push(large, 1, large.size() - 1, true), KRO_E_FAIL);
    EXPECT_EQ(m_call.a.transport.SentRtp(), 0U);

    // A key frame of another encoder, in two pieces; a second piece that would make the frame too large is refused.
    const Bytes sps{0, 0, 0, 1, 0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0x40, 0x78, 0x02, 0x27, 0xE5, 0x40};
    const Bytes pps{0, 0, 0, 1, 0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0};
    Bytes head = Nal(kKroMaxVideoFrameBytes / 2, 0x65);
    head.insert(head.begin(), pps.begin(), pps.end());
    head.insert(head.begin(), sps.begin(), sps.end());
    const Bytes tail = Nal(kKroMaxVideoFrameBytes - head.size() + 1, 0x65);
    ASSERT_OK(push(head, 0, head.size(), false));
    EXPECT_EQ(push(tail, 0, tail.size(), true), KRO_E_FAIL);
    ASSERT_OK(push(tail, 0, tail.size() - 1, true));
    Deliver();

    const std::vector<EncodedVideoFrame> frames = encoded.frames.Take();
    ASSERT_EQ(frames.size(), 1U);
    const Bytes& got = frames[0].stream;
    ASSERT_EQ(got.size(), kKroMaxVideoFrameBytes);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), got.begin()));
    EXPECT_TRUE(std::equal(got.begin() + static_cast<ptrdiff_t>(head.size()), got.end(), tail.begin()));
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&encoded));
}

TEST_F(LargePicture, ARemoteTrackGivesBackWhatTheLargestPicturesTookOnceAFewSmallOnesFollow) {
    uint32_t uTimestamp = 1000;
    for (int i = 0; i < 4; ++i) {
        Send(NoisePicture(7680, 4320, uTimestamp += 40));
    }
    for (int i = 0; i < 8; ++i) {
        Send(NoisePicture(160, 90, uTimestamp += 40));
    }
    EXPECT_EQ(m_renderer.pictures.Take().size(), 12U);
    const size_t uWithTrack = HeapBytes();
    ASSERT_OK(m_call.b.Remove(m_pTrack));
    ASSERT_OK(m_pTrack->Uninit());
    m_pTrack = nullptr;
    yqControl::Settle();
    // Each of the track's buffers may keep a few megabytes whatever came before; one picture at the limit is 83 MB.
    constexpr size_t kMostKept = size_t{8} << 20;
    EXPECT_LT(uWithTrack - HeapBytes(), kMostKept) << "what the track held beyond what it now needs";
}

}  // namespace
}  // namespace kro::test
