#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/rtp/H264Assembler.h"

namespace nasp {
namespace {

using Buffer = std::vector<uint8_t>;

/// The units may hold those of an earlier stream, as a sender's do.
std::vector<Buffer> Packetize(const Buffer& stream, size_t uLimit, std::vector<Bytes>& units) {
    std::vector<Buffer> payloads;
    H264Packetizer packetizer(stream, uLimit, units);
    const size_t uCount = packetizer.CountPackets(true);
    while (const auto piece = packetizer.Next()) {
        Buffer& payload = payloads.emplace_back(piece->prefix.begin(), piece->prefix.end());
        std::copy(piece->data.begin(), piece->data.end(), std::back_inserter(payload));
        EXPECT_EQ(piece->bLast, payloads.size() == uCount);
    }
    EXPECT_EQ(payloads.size(), uCount);
    return payloads;
}

TEST(H264Packetizer, CutsAtStartCodesAndFragmentsWhatIsTooLarge) {
    const struct {
        Buffer stream;
        std::vector<Buffer> payloads;
    } kCases[] = {
        {{0, 0, 0, 1, 0x67, 1, 0, 0, 1, 0x68, 2, 0, 0, 0, 0, 1, 0x65, 3, 4, 5},
         {{0x67, 1}, {0x68, 2}, {0x65, 3, 4, 5}}},
        {{0x41, 0, 0, 1}, {{0x41, 0, 0, 1}}},
        {{0x65, 1, 2, 3, 4, 5}, {{0x7C, 0x85, 1, 2}, {0x7C, 0x05, 3, 4}, {0x7C, 0x45, 5}}},
        {{0, 0, 1, 0x41, 1, 2, 3, 4, 0, 0, 1, 0, 0, 1}, {{0x5C, 0x81, 1, 2}, {0x5C, 0x41, 3, 4}}},
        {{0, 0, 1}, {}},
        {{0x7C, 0x85, 1}, {}},
    };
    std::vector<Bytes> units;
    for (const auto& test : kCases) {
        EXPECT_EQ(Packetize(test.stream, 4, units), test.payloads);
    }
    EXPECT_EQ(H264Packetizer(kCases[0].stream, 4, units).CountPackets(false), 3U);
    EXPECT_EQ(H264Packetizer(kCases[0].stream, 3, units).CountPackets(false), 0U);
}

TEST(H264Payload, RefusesWhatIsMalformed) {
    const Buffer kCases[] = {{0},        {24}, {24, 0, 2, 0x67}, {24, 0, 0}, {24, 0, 1, 0x67, 0},
                             {25, 0, 0}, {28}, {28, 0x9C, 1}};
    for (const Buffer& payload : kCases) {
        EXPECT_FALSE(IsValidH264Payload(payload)) << testing::PrintToString(payload);
    }
}

class H264AssemblerTest : public testing::Test {
protected:
    void Push(size_t uIndex, uint32_t uTimestamp, bool bMarker, const Buffer& payload) {
        RtpPacket packet;
        packet.header.uSsrc = m_uSsrc;
        packet.header.uSequence = static_cast<uint16_t>(65533 + uIndex);
        packet.header.uTimestamp = uTimestamp;
        packet.header.bMarker = bMarker;
        packet.payload = payload;
        m_assembler.Push(packet);
    }

    /// The timestamps of the finished units, with an x for each loss.
    std::string Drain() {
        std::string sUnits;
        for (AccessUnit unit; m_assembler.Pop(unit);) {
            sUnits += unit.data.empty() ? "x" : std::to_string(unit.uTimestamp);
            m_lastUnit = unit.data;
        }
        return sUnits;
    }

    H264Assembler m_assembler;
    uint32_t m_uSsrc = 1;
    Buffer m_lastUnit;
    const Buffer m_firstSlice = {0x41, 0x80};
};

TEST_F(H264AssemblerTest, JoinsEveryPacketFormAndEndsAUnitAtANewTimestamp) {
    Push(0, 1, false, {24, 0, 2, 0x67, 1, 0, 2, 0x68, 2});
    Push(1, 1, false, {0x06, 3});
    Push(2, 1, false, {0x7C, 0x85, 4});
    Push(3, 1, false, {});
    Push(4, 1, false, {0x7C, 0x45, 5});
    Push(5, 2, false, m_firstSlice);
    m_assembler.SkipGap();
    EXPECT_EQ(Drain(), "1");
    EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x67, 1, 0, 0, 0, 1, 0x68, 2, 0, 0, 0, 1, 6, 3, 0, 0, 0, 1, 0x65, 4, 5}));
}

TEST_F(H264AssemblerTest, DeliversOnlyWholePicturesAndReportsTheRest) {
    // Four pictures of three packets: a first slice, and a second one in two fragments.
    const Buffer kPackets[] = {m_firstSlice, {0x5C, 0x81, 0x40}, {0x5C, 0x41, 1}};
    const std::pair<std::vector<size_t>, const char*> kCases[] = {
        {{1, 0, 2, 3, 6, 6, 5, 4, 4, 8, 7, 0, 11, 10, 9}, "0123"},
        {{0, 1, 2, 4, 5, 6, 7, 8}, "0x2"},
        {{0, 1, 2, 3, 5, 6, 7, 8}, "0x2"},
        {{0, 1, 2, 3, 4, 6, 7, 8}, "0x2"},
        {{0, 1, 2, 6, 7, 8}, "0x2"},
        {{0, 1, 2, 3, 7, 8, 9, 10, 11}, "0xx3"},
        {{2, 3, 4, 5}, "x1"},
    };
    for (const auto& [order, sExpected] : kCases) {
        m_assembler = {};
        for (const size_t uIndex : order) {
            Push(uIndex, static_cast<uint32_t>(uIndex / 3), uIndex % 3 == 2, kPackets[uIndex % 3]);
        }
        m_assembler.SkipGap();
        EXPECT_EQ(Drain(), sExpected) << testing::PrintToString(order);
    }
}

TEST_F(H264AssemblerTest, StartsAfreshWithANewSource) {
    Push(0, 1, true, m_firstSlice);
    Push(1, 2, false, m_firstSlice);
    m_uSsrc = 2;
    Push(500, 2, true, {0x65, 0x80});
    EXPECT_EQ(Drain(), "1x2");
    EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x65, 0x80}));
}

TEST_F(H264AssemblerTest, GivesUpAGapWhenTheWindowIsFullAndAUnitThatNeverEnds) {
    Push(0, 1, true, m_firstSlice);
    size_t uIndex = 2;
    for (; uIndex < 2 + H264Assembler::kMaxHeldPackets; ++uIndex) {
        Push(uIndex, 2, false, m_firstSlice);
    }
    EXPECT_FALSE(m_assembler.FirstHeld());

    const Buffer large(60'000, 0x41);
    for (size_t uSize = 0; uSize <= H264Assembler::kMaxUnitSize; uSize += large.size()) {
        Push(uIndex++, 2, false, large);
    }
    Push(uIndex, 3, true, m_firstSlice);
    EXPECT_EQ(Drain(), "1xx3");
}

}  // namespace
}  // namespace nasp
