/*
 * Tests the H.264 encoder, decoder, NAL writer and reader, and parameter set parser directly,
 * without the fixture of the other tests. Noise pictures from fixed seeds go through Encode(),
 * Split() and Decode(), and because the coding is lossless the result must equal the input byte
 * for byte. The encoder and the decoder both carry state from picture to picture, so the order of
 * calls within a test matters. The remaining tests feed in lost slices, flipped bits, oversized
 * pictures and parameter sets in other styles.
 */
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "backends/video/H264Decoder.h"
#include "backends/video/H264Encoder.h"
#include "backends/video/PictureOps.h"

namespace kro::test {
namespace {

using namespace tolan;
using namespace tolan::h264;
using Stream = std::vector<uint8_t>;

/// Values below 4 are the ones that need escaping.
COwnedPicture Noise(uint32_t uWidth, uint32_t uHeight, uint32_t uSeed, uint32_t uValues = 256) {
    std::minstd_rand random(uSeed);
    COwnedPicture picture = *COwnedPicture::Create(KroI420, uWidth, uHeight);
    for (const Channel& channel : picture.View().channels) {
        // Fills each channel as one run, which relies on rows without padding in a picture from
        // Create(). With uValues at 1 the picture is all zeros.
        std::generate_n(channel.pOrigin, channel.uWidth * channel.uHeight,
                        [&] { return static_cast<uint8_t>(random() % uValues); });
    }
    return picture;
}

// Returns views into the stream, not copies, so the stream must outlive them. A temporary lasts
// long enough when the whole chain is a single expression.
std::vector<Bytes> Split(Bytes stream) {
    std::vector<Bytes> nals;
    SplitAnnexB(stream, nals);
    return nals;
}

Stream Encode(CEncoder& encoder, const COwnedPicture& picture, uint32_t uLimit, bool bKeyFrame = false) {
    const Bytes stream = encoder.Encode(picture.View(), bKeyFrame, uLimit).stream;
    // Copied out because the encoder hands back a view, and tests keep a stream while the same
    // encoder makes the next one.
    return {stream.begin(), stream.end()};
}

COwnedPicture Decoded(const CDecoder& decoder) {
    COwnedPicture picture = *COwnedPicture::Create(KroI420, decoder.Width(), decoder.Height());
    decoder.CopyTo(picture.View());
    return picture;
}

TEST(H264, IsLosslessAndKeepsEveryNalUnitWithinTheLimit) {
    struct Case {
        uint32_t uWidth, uHeight, uValues, uLimit;
    };
    // The sizes cover whole blocks, sides that are no multiple of 16, and the smallest I420
    // picture. One value means all zeros, which need the most escapes, and a limit of 0 means
    // none.
    for (const Case& c :
         {Case{64, 48, 256, 0}, {202, 118, 256, 1184}, {202, 118, 2, 1184}, {96, 32, 1, 600}, {2, 2, 256, 1184}}) {
        SCOPED_TRACE(testing::Message() << c.uWidth << "x" << c.uHeight << ", " << c.uValues << " values");
        CEncoder encoder;
        CDecoder decoder;
        const auto expectExact = [&](const COwnedPicture& picture) {
            const Stream stream = Encode(encoder, picture, c.uLimit);
            for (const Bytes nal : Split(stream)) {
                EXPECT_LE(nal.size(), c.uLimit != 0 ? c.uLimit : SIZE_MAX);
            }
            EXPECT_EQ(decoder.Decode(Split(stream)), DecodeResult::Complete);
            EXPECT_EQ(Decoded(decoder).Bytes(), picture.Bytes());
            return stream.size();
        };
        expectExact(Noise(c.uWidth, c.uHeight, 1, c.uValues));
        const COwnedPicture picture = Noise(c.uWidth, c.uHeight, 2, c.uValues);
        expectExact(picture);
        EXPECT_LT(expectExact(picture), 16U) << "an unchanged picture is all skips";
        // Changes the lowest bit of one pixel in every 40 columns. These lie in different blocks,
        // so the picture mixes a few changed blocks with many that can be skipped.
        for (uint32_t x = 0; x < c.uWidth; x += 40) {
            picture.View().channels[0].At(x, x % c.uHeight) ^= 1;
        }
        expectExact(picture);
    }
}

TEST(H264, TheLargestPictureFitsTheLargestFrameEvenAtItsWorst) {
    // 139,264 blocks, the most that a picture may have. Zeros need the most escapes, and a limit of one byte gives
    // each block a slice of its own.
    const COwnedPicture black = *COwnedPicture::Create(KroI420, 8704, 4096);
    // 8704 by 4096 is 544 * 256 blocks. No slice can fit in one byte, so that limit forces the
    // smallest slices there can be, with the most headers.
    for (const uint32_t uLimit : {0U, 1U}) {
        CEncoder encoder;
        EXPECT_LE(encoder.Encode(black.View(), true, uLimit).stream.size(), kKroMaxVideoFrameBytes) << uLimit;
    }
}

TEST(H264, WholeBlocksAreEscapedExactlyAsSingleBytesAre) {
    std::minstd_rand random(1);
    for (int i = 0; i < 2000; ++i) {
        Stream payload(random() % 80);
        // Runs through 1, 2, 4, 8, 16 and 32, from payloads with few zeros to ones that are nearly
        // all zeros. The other bytes lie from 0 to 5, on both sides of the border at 3 up to which
        // a byte after two zeros is escaped.
        const uint32_t uNonZeroOneIn = 1U << (i % 6);
        std::ranges::generate(payload, [&] { return random() % uNonZeroOneIn == 0 ? random() % 6 : 0; });
        // Cuts the payload at a random place, which may be either end, so that a run of zeros can
        // cross from one call into the next. The writer must remember the zeros already written: 0
        // 0 | 1 has to become 0 0 3 1.
        const size_t uCut = random() % (payload.size() + 1);

        Stream inBlocks;
        CNalWriter blockWriter(inBlocks);
        blockWriter.Begin(Nal_Slice);
        blockWriter.AlignedBytes(Bytes(payload).first(uCut));
        blockWriter.AlignedBytes(Bytes(payload).subspan(uCut));
        blockWriter.End();
        Stream singly;
        CNalWriter byteWriter(singly);
        byteWriter.Begin(Nal_Slice);
        for (const uint8_t uByte : payload) {
            byteWriter.Bits(uByte, 8);
        }
        byteWriter.End();
        ASSERT_EQ(inBlocks, singly);
        // Four bytes of start code, one of header and one for the stop bit.
        constexpr size_t kStartCodeHeaderAndStopByte = 6;
        ASSERT_LE(inBlocks.size(), payload.size() + MostEscapes(payload) + kStartCodeHeaderAndStopByte);

        Stream scratch;
        CNalReader reader(Split(inBlocks).at(0), scratch);
        const Bytes read = reader.AlignedBytes(payload.size());
        ASSERT_EQ(Stream(read.begin(), read.end()), payload);
        // Just the stop bit may be left, which does not count as data.
        ASSERT_FALSE(reader.HasMore());
    }
}

TEST(H264, AnOddSideGrowsByRepeatingItsEdge) {
    const COwnedPicture picture = Noise(17, 9, 1);
    CEncoder encoder;
    CDecoder decoder;
    ASSERT_EQ(decoder.Decode(Split(Encode(encoder, picture, 0))), DecodeResult::Complete);
    const COwnedPicture decoded = Decoded(decoder);
    // I420 halves both sides for chroma, so 17 by 9 is coded as 18 by 10. The new corner at (17,
    // 9) repeats the old one at (16, 8).
    ASSERT_EQ(decoded.View().Width(), 18U);
    ASSERT_EQ(decoded.View().Height(), 10U);
    EXPECT_EQ(decoded.View().channels[0].At(17, 9), picture.View().channels[0].At(16, 8));
}

TEST(H264, NothingDecodesAfterAMissingSliceOrPictureUntilAKeyFrame) {
    CEncoder encoder;
    // The first picture of a new encoder is a key frame without being asked for, and the two after
    // it build on what came before.
    const Stream key = Encode(encoder, Noise(64, 48, 1), 1184);
    const Stream second = Encode(encoder, Noise(64, 48, 2), 1184);
    const Stream third = Encode(encoder, Noise(64, 48, 3), 1184);
    CDecoder decoder;
    EXPECT_EQ(decoder.Decode(Split(second)), DecodeResult::Broken);
    EXPECT_EQ(decoder.Decode(Split(key)), DecodeResult::Complete);
    EXPECT_EQ(decoder.Decode(Split(third)), DecodeResult::Broken);
    // Drops each NAL unit of the second picture in turn. The key frame mends the decoder before
    // each try, and the third picture must fail as well because its reference was never completed.
    for (size_t uMissing = 0; uMissing < Split(second).size(); ++uMissing) {
        std::vector<Bytes> nals = Split(second);
        nals.erase(nals.begin() + static_cast<ptrdiff_t>(uMissing));
        EXPECT_EQ(decoder.Decode(Split(key)), DecodeResult::Complete);
        EXPECT_EQ(decoder.Decode(nals), DecodeResult::Broken);
        EXPECT_EQ(decoder.Decode(Split(third)), DecodeResult::Broken);
    }
}

TEST(H264, DamagedHeadersNeverGiveAPictureLargerThanTheData) {
    CEncoder encoder;
    const Stream frames[] = {Encode(encoder, Noise(48, 16, 1), 900), Encode(encoder, Noise(48, 16, 2), 900)};
    CDecoder decoder;
    for (size_t uDamaged = 0; uDamaged < std::size(frames); ++uDamaged) {
        // Flips each of the first 320 bits, first in the key frame and then in the picture after
        // it. The decoder is shared by all rounds, so whatever a damaged header leaves behind is
        // carried into the next ones.
        for (size_t uBit = 0; uBit < 40 * 8; ++uBit) {
            for (size_t i = 0; i < std::size(frames); ++i) {
                Stream stream = frames[i];
                stream[uBit / 8] ^= static_cast<uint8_t>(i == uDamaged ? 1U << uBit % 8 : 0);
                if (decoder.Decode(Split(stream)) == DecodeResult::Complete) {
                    // The picture takes 48 * 16 * 3 / 2 = 1152 bytes, and noise does not shrink
                    // when coded without loss. A header that claims more than the data can fill
                    // must therefore not end as complete.
                    EXPECT_LE(Decoded(decoder).Bytes().size(), frames[0].size());
                }
            }
        }
    }
}

TEST(H264, NoPictureLargerThanTheLibraryTakesIsDecoded) {
    struct Case {
        uint32_t uWidth, uHeight;
        DecodeResult eResult;
    };
    // The key frame has no slices, so a picture within the limit is only broken.
    for (const Case& c : {Case{8704, 4096, DecodeResult::Broken},
                          {8704, 4112, DecodeResult::Unsupported},
                          {16400, 16, DecodeResult::Unsupported}}) {
        Stream stream;
        CNalWriter writer(stream);
        WriteParameterSets(MakeSps(c.uWidth, c.uHeight), writer);
        writer.Begin(Nal_IdrSlice);
        writer.Unsigned(0);
        writer.End();
        CDecoder decoder;
        EXPECT_EQ(decoder.Decode(Split(stream)), c.eResult) << c.uWidth << "x" << c.uHeight;
    }
}

/// High profile, 1280x720, with two scaling lists: one complete, one ended early.
Stream SpsWithScalingLists() {
    Stream stream;
    CNalWriter writer(stream);
    writer.Begin(Nal_Sps);
    // Profile 100, no constraint flags, level 31.
    writer.Bits(0x64001F, 24);
    for (const uint32_t uValue : {0U, 1U, 0U, 0U}) {
        writer.Unsigned(uValue);
    }
    // The last two bits say that scaling lists follow and that the first one is present.
    writer.Bits(0b011, 3);
    for (int i = 0; i < 16; ++i) {
        // A signed value is coded as an unsigned one that alternates in sign: 1 is +1, 2 is -1, 3
        // is +2.
        writer.Unsigned(3);  // +2
    }
    // Five lists are absent and the seventh is present.
    writer.Bits(0b000001, 6);
    // The scale starts at 8, so 8 - 8 = 0 ends the list after one value, and a parser that read on
    // would lose its place.
    writer.Unsigned(16);  // -8 makes the scale 0
    writer.Flag(false);
    for (const uint32_t uValue : {0U, 0U, 2U, 4U}) {
        writer.Unsigned(uValue);
    }
    writer.Flag(false);
    // Sizes are stored in blocks less one: (79 + 1) * 16 = 1280 and (44 + 1) * 16 = 720.
    writer.Unsigned(79);
    writer.Unsigned(44);
    writer.Bits(0b1100, 4);
    writer.End();
    // Leaves out the start code but keeps the header byte, which is the form that ParseSps() is
    // given in the other cases too.
    return {stream.begin() + 4, stream.end()};
}

TEST(H264, ReadsTheSizeFromOtherEncodersParameterSets) {
    struct Case {
        const char* pName;
        Stream sps;
        uint32_t uWidth, uHeight;
    };
    const Case cases[] = {
        {"interlaced", {0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0x40, 0x78, 0x04, 0x4F, 0xDE, 0x02, 0x20}, 1920, 1080},
        {"4:4:4", {0x67, 0xF4, 0x00, 0x0D, 0x91, 0x9B, 0x28, 0x2A, 0x33, 0xC7, 0xC6, 0x60, 0x22}, 322, 181},
        {"cropped", {0x67, 0x64, 0x00, 0x0A, 0xAC, 0xD9, 0x4D, 0x78, 0x88, 0x8C, 0x04, 0x40}, 34, 18},
        {"scaling lists", SpsWithScalingLists(), 1280, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        const std::optional<Sps> sps = ParseSps(c.sps);
        ASSERT_TRUE(sps);
        EXPECT_EQ(std::pair(sps->uWidth, sps->uHeight), std::pair(c.uWidth, c.uHeight));
        // The size can be read even from a stream that this decoder does not decode.
        EXPECT_FALSE(sps->bDecodable);
        for (size_t uSize = 1; uSize < 8; ++uSize) {
            // Sets cut off after 1 to 7 bytes must give no result at all, rather than a size read
            // from past the end.
            EXPECT_FALSE(ParseSps(Bytes(c.sps).first(uSize)));
        }
    }
}

}  // namespace
}  // namespace kro::test
