/*
 * Tests samples, their allocator, the colour converter and the image decoder, mostly through exact
 * byte counts and contents. Padded() and Planes() build layouts with explicit strides and offsets,
 * which the allocator must either refuse or honour. Other tests follow a buffer through release
 * and reuse, narrow a sample to part of its memory, and compare converted pixels with values
 * worked out beforehand.
 */
#include "VideoFixture.h"

namespace kro::test {
namespace {

using Samples = VideoBackend;

VideoSampleFormat Padded(KroVideoRawType eType, int32_t iWidth, int32_t iHeight, uint32_t uStride) {
    VideoSampleFormat format{};
    format.format = Format(eType, iWidth, iHeight);
    format.uStride = uStride;
    return format;
}

// Lays out 16 by 16 I420 as three planes, the third fixed at offset 1000, so that a test can vary
// the start of the second and the stride of the first.
VideoSampleFormat Planes(uint32_t uSecondOffset, uint32_t uFirstStride) {
    return {Format(KroI420, 16, 16), 0, 0, 1, {}, 3, {0, uSecondOffset, 1000}, {uFirstStride, 8, 8}};
}

TEST_F(Samples, AFreshSampleHasExactlyItsFormatsSizeEvenInALargerBuffer) {
    // The odd I420 size is 9 * 5 * 3 / 2 = 67, rounded down; rounding each chroma plane up would
    // give 75. A compressed type has no size that follows from its dimensions, so its payload
    // starts at 0.
    const std::pair<VideoFormat, size_t> cases[] = {
        {Format(KroBGRA32, 10, 6), 240}, {Format(KroRGB24, 10, 6), 180}, {Format(KroYUY2, 10, 6), 120},
        {Format(KroNV12, 10, 6), 90},    {Format(KroI420, 9, 5), 67},    {Format(KroPNG, 10, 6), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesOf(Make(c.first)), Bytes(c.second)) << c.first.eRawType;
    }
}

TEST_F(Samples, NonsenseFromAHostIsRefused) {
    // Each case breaks one rule: 65536 squared overflows 32 bits, a BGRA row of 16 pixels needs 64
    // bytes and not 63, and an offset near UINT32_MAX wraps round once the plane's size is added.
    const VideoSampleFormat cases[] = {
        Padded(KroI420, 0, 16, 0),          Padded(KroI420, 16, -16, 0),   Padded(KroI420, 65536, 65536, 0),
        Padded(KroVideoUnknown, 16, 16, 0), Padded(KroBGRA32, 16, 16, 63), Padded(KroBGRA32, 16, 16, UINT32_MAX),
        Planes(UINT32_MAX - 8, 16),         Planes(100 << 20, 16),         Planes(512, 15),
    };
    for (const VideoSampleFormat& format : cases) {
        Sample pSample;
        EXPECT_EQ(m_pAllocator->GetSampleEx(&format, pSample.Receive(), false), KRO_E_INVALIDARG) << &format - cases;
    }
    Sample pSample;
    const VideoSampleFormat format = Planes(512, 32);
    ASSERT_OK(m_pAllocator->GetSampleEx(&format, pSample.Receive(), true));
    uint8_t* pPlane = nullptr;
    EXPECT_OK(pSample->GetPlanePointer(&pPlane, 1));
    EXPECT_EQ(pPlane, BufferOf(pSample) + 512);
    // The end of the last plane sets the length: 1000 + 8 * 8 = 1064.
    EXPECT_EQ(BytesOf(pSample).size(), 1064U);
}

TEST_F(Samples, MemoryIsReusedOnlyAfterTheLastReleaseAndComesBackClean) {
    const VideoFormat format = Format(KroI420, 16, 16);
    Sample pFirst = Make(format, {1, 2, 3});
    const SampleRecord record{{1, 2, 3, 4}};
    ASSERT_OK(pFirst->SetSideData(&record, 1));
    const uint8_t* pMemory = BufferOf(pFirst);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pMemory) % 64, 0U);
    // The first sample is still held, so this one must get other memory. It is a temporary and is
    // released again at the end of the line.
    EXPECT_NE(BufferOf(Make(format)), pMemory);
    pFirst.Reset();

    const Sample pAgain = Make(format);
    // A sample must stay usable after the test has let go of its allocator.
    m_pAllocator.Reset();
    EXPECT_EQ(BufferOf(pAgain), pMemory);
    EXPECT_EQ(BytesOf(pAgain), Bytes(384));
    SampleRecord read{};
    uint32_t uCount = 1;
    EXPECT_EQ(pAgain->GetSideData(&read, &uCount), KRO_E_NOTAVAILABLE);
}

TEST_F(Samples, CanBeNarrowedToAPartOfTheirOwnBufferOnly) {
    const Sample pSample = Make(Format(KroBGRA32, 8, 8));
    uint8_t* pStart = BufferOf(pSample);
    EXPECT_EQ(pSample->SetDataPointer(pStart + 256), KRO_E_INVALIDARG);
    // Moves to row 4, column 4 of a 256 byte buffer, at offset 144, which leaves 112 bytes. The
    // old 8 by 8 format no longer fits there, so CheckSample() fails until a new one is set.
    ASSERT_OK(pSample->SetDataPointer(pStart + 4 * 32 + 16));
    EXPECT_FALSE(pSample->CheckSample());
    EXPECT_EQ(pSample->SetDataLength(113), KRO_E_INVALIDARG);
    // Five rows need 4 * 32 + 16 = 144 bytes. Four need 3 * 32 + 16 = 112, which is just what is
    // left.
    const VideoSampleFormat tooTall = Padded(KroBGRA32, 4, 5, 32);
    EXPECT_EQ(pSample->SetVideoFormatEx(&tooTall), KRO_E_INVALIDARG);
    const VideoSampleFormat part = Padded(KroBGRA32, 4, 4, 32);
    ASSERT_OK(pSample->SetVideoFormatEx(&part));

    // A plain format carries no stride, so the 32 set before must survive; a tightly packed row
    // would be 16.
    const VideoFormat later = Format(KroBGRA32, 4, 4, 77);
    ASSERT_OK(pSample->SetVideoFormat(&later));
    uint32_t uStride = 0;
    EXPECT_OK(pSample->GetSampleInfo(&uStride));
    EXPECT_EQ(uStride, 32U);
    EXPECT_TRUE(pSample->CheckSample());
}

TEST_F(Samples, EveryRawTypeIsConvertedInBothDirections) {
    RefPtr<IDaxColorspaceConverter> pConverter;
    ASSERT_OK(TolanDaxCreateColorspaceConverter(pConverter.Receive()));
    const auto convert = [&](const Sample& pSource, KroVideoRawType eType) {
        const Sample pTarget = Make(Format(eType, 2, 2));
        EXPECT_OK(pConverter->Convert(pSource.Get(), pTarget.Get(), 0));
        return pTarget;
    };
    const Sample pRedOverBlue = Make(Format(KroRGB24, 2, 2), {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255});
    // Red is Y 82, U 90, V 240 and blue is Y 41, U 240, V 110. The 4:2:0 types take their chroma
    // from the upper row instead of averaging, while UYVY keeps that of both rows. The flipped
    // type stores the blue row first.
    const std::pair<KroVideoRawType, Bytes> cases[] = {
        {KroI420, {82, 82, 41, 41, 90, 240}},
        {KroNV21, {82, 82, 41, 41, 240, 90}},
        {KroUYVY, {90, 82, 240, 82, 240, 41, 110, 41}},
        {KroBGRA32, {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255}},
        {KroARGB32Flip, {255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BytesOf(convert(pRedOverBlue, c.first)), c.second) << c.first;
    }
    // These values stay between about 15 and 226 as RGB, so no clipping spoils the round trip and
    // an error of 1 is enough for rounding.
    const Sample pYuv = Make(Format(KroI420, 2, 2), {60, 100, 140, 180, 110, 150});
    // Walks the enumeration by number, so a type added between these two ends is tested as well.
    for (uint32_t eType = KroYV12; eType <= KroABGR32Flip; ++eType) {
        const Bytes back = BytesOf(convert(convert(pYuv, static_cast<KroVideoRawType>(eType)), KroI420));
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_NEAR(back[i], BytesOf(pYuv)[i], 1) << eType;
        }
    }
    EXPECT_EQ(pConverter->Convert(pYuv.Get(), Make(Format(KroRGB24, 4, 2)).Get(), 0), KRO_E_INVALIDARG);
    EXPECT_EQ(pConverter->Convert(pYuv.Get(), Make(Format(KroMJPG, 2, 2)).Get(), 0), KRO_E_INVALIDARG);
}

TEST_F(Samples, TheImageDecoderReadsWholePpmImagesOfTheRightSize) {
    RefPtr<IDaxImageDecoder> pDecoder;
    ASSERT_OK(TolanDaxCreateImageDecoder(pDecoder.Receive(), 0, 0));
    const Sample pTarget = Make(Format(KroBGRA32, 2, 1));
    const auto decode = [&](std::string_view text) {
        const Bytes image(text.begin(), text.end());
        return pDecoder->Decode(KroPNG, image.data(), static_cast<uint32_t>(image.size()), pTarget.Get());
    };
    // In turn: one byte short, wrong shape, two-byte samples, no pixels, a comment that never
    // ends, a grey image, and a width that overflows 32 bits.
    for (const char* pBad : {"P6 2 1 255 abcde", "P6 1 2 255 abcdef", "P6 2 1 65535 abcdef", "P6 2 1 255", "P6#",
                             "P5 2 1 255 abcdef", "P6 99999999999 1 255 abcdef"}) {
        EXPECT_EQ(decode(pBad), KRO_E_INVALIDARG) << pBad;
    }
    EXPECT_OK(decode("P6\n# two pixels\n2 1\n255\nabcdef"));
    EXPECT_THAT(BytesOf(pTarget), ElementsAre('c', 'b', 'a', 255, 'f', 'e', 'd', 255));
}

}  // namespace
}  // namespace kro::test
