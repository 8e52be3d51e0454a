#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../client/robustness/ProcessCensus.h"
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
    static constexpr uint64_t kPatience = 100'000;
    static constexpr uint64_t kMaxPatience = 1'000'000;

    static H264Assembler NewAssembler() { return H264Assembler(kPatience, kMaxPatience); }

    H264Assembler::Arrival Push(size_t uIndex, uint32_t uTimestamp, bool bMarker, const Buffer& payload) {
        RtpPacket packet;
        packet.header.uSsrc = m_uSsrc;
        packet.header.uSequence = static_cast<uint16_t>(65533 + uIndex);
        packet.header.uTimestamp = uTimestamp;
        packet.header.bMarker = bMarker;
        packet.payload = payload;
        return m_assembler.Push(packet, m_uNow);
    }

    /// Lets the patience pass.
    void Wait() { m_assembler.GiveUpGaps(m_uNow += kPatience); }

    /// Lets the clock run to `uAt`, giving up what is due when it is due, as the owner's timer does.
    void RunTo(uint64_t uAt) {
        for (std::optional<uint64_t> uDue; (uDue = m_assembler.GapDeadline()) && *uDue <= uAt && *uDue > m_uNow;) {
            m_assembler.GiveUpGaps(m_uNow = *uDue);
        }
        m_assembler.GiveUpGaps(m_uNow = uAt);
    }

    /// The timestamps of the finished units, with an x for each loss and a ? for each overdue packet.
    std::string Drain() {
        std::string sUnits;
        for (AccessUnit unit; m_assembler.Pop(unit);) {
            sUnits += unit.bOverdue ? "?" : (unit.data.empty() ? "x" : std::to_string(unit.uTimestamp));
            m_lastUnit = unit.data;
        }
        return sUnits;
    }

    H264Assembler m_assembler = NewAssembler();
    uint64_t m_uNow = 1'000'000;
    uint32_t m_uSsrc = 1;
    Buffer m_lastUnit;
    const Buffer m_sps = {0x67, 0x42};
    const Buffer m_firstSlice = {0x41, 0x80};
};

TEST_F(H264AssemblerTest, JoinsEveryPacketFormAndEndsAUnitAtANewTimestamp) {
    Push(0, 1, false, {24, 0, 2, 0x67, 1, 0, 2, 0x68, 2});
    Push(1, 1, false, {0x06, 3});
    Push(2, 1, false, {0x7C, 0x85, 4});
    Push(3, 1, false, {});
    Push(4, 1, false, {0x7C, 0x45, 5});
    Push(5, 2, false, m_firstSlice);
    EXPECT_EQ(Drain(), "1") << "a stream that begins with its parameter sets is not waited for";
    EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x67, 1, 0, 0, 0, 1, 0x68, 2, 0, 0, 0, 1, 6, 3, 0, 0, 0, 1, 0x65, 4, 5}));
}

TEST_F(H264AssemblerTest, AStreamThatBeginsWithAWholeKeyFrameBehindASeiAsksForNone) {
    // As ffmpeg's stream begins, with the marker on the key frame's last packet, and the next picture not yet come.
    Push(0, 1, false, {0x06, 5});
    Push(1, 1, false, m_sps);
    Push(2, 1, false, {0x68, 0xCE});
    Push(3, 1, false, {0x7C, 0x85, 0x80});
    Push(4, 1, true, {0x7C, 0x45, 1});
    EXPECT_EQ(Drain(), "") << "an earlier packet may still come";
    Wait();
    EXPECT_EQ(Drain(), "1");
}

TEST_F(H264AssemblerTest, DeliversOnlyWholePicturesAndReportsTheRest) {
    // Four pictures of three packets: a first slice, and a second one in two fragments.
    const Buffer kPackets[] = {m_firstSlice, {0x5C, 0x81, 0x40}, {0x5C, 0x41, 1}};
    // The overdue marks: one for the packets that may come before the first, one for a gap between those that came.
    const struct {
        std::vector<size_t> order;
        const char* pOverdue;
        const char* pExpected;
    } kCases[] = {
        {{1, 0, 2, 3, 6, 6, 5, 4, 4, 8, 7, 0, 11, 10, 9}, "?", "0123"},
        {{0, 1, 2, 4, 5, 6, 7, 8}, "??", "0x2"},
        {{0, 1, 2, 3, 5, 6, 7, 8}, "??", "0x2"},
        {{0, 1, 2, 3, 4, 6, 7, 8}, "??", "0x2"},
        {{0, 1, 2, 6, 7, 8}, "??", "0x2"},
        {{0, 1, 2, 3, 7, 8, 9, 10, 11}, "??", "0xx3"},
        {{2, 3, 4, 5}, "?", "x1"},
    };
    for (const auto& [order, pOverdue, sExpected] : kCases) {
        m_assembler = NewAssembler();
        for (const size_t uIndex : order) {
            Push(uIndex, static_cast<uint32_t>(uIndex / 3), uIndex % 3 == 2, kPackets[uIndex % 3]);
        }
        EXPECT_EQ(Drain(), "") << "a stream that does not begin with a parameter set waits for earlier packets";
        Wait();
        EXPECT_EQ(Drain(), pOverdue) << "for the patience, and then for as long as it may, since no key frame comes";
        RunTo(m_uNow + kMaxPatience);
        EXPECT_EQ(Drain(), sExpected) << testing::PrintToString(order);
    }
}

TEST_F(H264AssemblerTest, StartsAfreshWithANewSource) {
    Push(0, 1, true, m_sps);
    Push(1, 1, true, m_firstSlice);
    Push(2, 2, false, m_firstSlice);
    m_uSsrc = 2;
    Push(500, 2, true, {0x65, 0x80});
    Wait();
    // The receiver begins afresh for another source by itself: no loss is told, which would ask it for a key frame.
    EXPECT_EQ(Drain(), "12");
    EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x65, 0x80}));
}

/// A picture of two parameter sets and one slice in `uFragments` fragments; the marker is on its last packet.
std::vector<Buffer> FragmentedPicture(size_t uFragments) {
    std::vector<Buffer> packets = {{0x67, 0x42}, {0x68, 0xCE}};
    for (size_t i = 0; i < uFragments; ++i) {
        const uint8_t uFlags = (i == 0 ? 0x80 : 0) | (i + 1 == uFragments ? 0x40 : 0);
        packets.push_back({0x7C, static_cast<uint8_t>(uFlags | 5), static_cast<uint8_t>(i == 0 ? 0x80 : i % 251)});
    }
    return packets;
}

TEST_F(H264AssemblerTest, WaitsForAGapByTimeHoweverManyPacketsComeBehindIt) {
    for (const size_t uBehind : {size_t{65}, size_t{500}, size_t{2000}, size_t{20'000}}) {
        for (const size_t uLate : {size_t{0}, size_t{1}, size_t{2}, size_t{3}}) {
            m_assembler = NewAssembler();
            const std::vector<Buffer> packets = FragmentedPicture(uBehind + 10);
            // The late packet comes after uBehind later ones, within the patience.
            std::vector<size_t> order;
            for (size_t i = 0; i < packets.size(); ++i) {
                if (i != uLate) {
                    order.push_back(i);
                }
                if (i == uLate + uBehind) {
                    order.push_back(uLate);
                }
            }
            for (const size_t i : order) {
                m_uNow += (kPatience - 1) / packets.size();
                EXPECT_EQ(Push(i, 7, i + 1 == packets.size(), packets[i]), H264Assembler::Arrival::Used);
            }
            EXPECT_EQ(Drain(), "7") << uBehind << " behind packet " << uLate;
            EXPECT_EQ(m_lastUnit.size(), 4 + 2 + 4 + 2 + 4 + 1 + packets.size() - 2);
        }
    }
}

TEST_F(H264AssemblerTest, WhatAnOverdueGapHoldsUpIsKeptUntilTheCeilingOrAWholeKeyFrameBehindIt) {
    // Three pictures, at the timestamps 1, 2 and 3: K is a key frame of FragmentedPicture(3), P a slice that leans on
    // others. One packet comes late, or never; the third picture comes when the gap begins, or later.
    const struct {
        const char* pPictures;
        size_t uMissing;  ///< Counted over all packets.
        uint64_t uLateness;
        uint64_t uThirdAt;
        const char* pBefore;  ///< What comes out until the late packet does.
        H264Assembler::Arrival eArrival;
        const char* pAfter;
    } kCases[] = {
        {"KKP", 8, 50'000, 0, "1", H264Assembler::Arrival::Used, "23"},
        {"KKP", 8, 500'000, 0, "1?", H264Assembler::Arrival::Used, "23"},
        {"KKP", 8, 999'999, 0, "1?", H264Assembler::Arrival::Used, "23"},
        {"KKP", 8, 1'000'000, 0, "1?x3", H264Assembler::Arrival::Late, ""},
        {"KKK", 8, 50'000, 0, "1", H264Assembler::Arrival::Used, "23"},
        {"KKK", 8, 500'000, 0, "1x3", H264Assembler::Arrival::Late, ""},
        {"KKK", 8, 500'000, 200'000, "1?x3", H264Assembler::Arrival::Late, ""},
        {"KPP", 0, 300'000, 0, "?", H264Assembler::Arrival::Used, "123"},  // The stream's first packet.
    };
    for (const auto& test : kCases) {
        SCOPED_TRACE(std::string(test.pPictures) + " without packet " + std::to_string(test.uMissing) + " for " +
                     std::to_string(test.uLateness));
        m_assembler = NewAssembler();
        const uint64_t uStart = m_uNow;
        struct Late {
            size_t uIndex;
            uint32_t uTimestamp;
            bool bMarker;
            Buffer payload;
        };
        std::optional<Late> late;
        size_t uIndex = 0;
        for (uint32_t uTimestamp = 1; uTimestamp <= 3; ++uTimestamp) {
            const std::vector<Buffer> packets =
                test.pPictures[uTimestamp - 1] == 'K' ? FragmentedPicture(3) : std::vector<Buffer>{m_firstSlice};
            if (uTimestamp == 3) {
                RunTo(uStart + test.uThirdAt);
            }
            for (size_t i = 0; i < packets.size(); ++i, ++uIndex) {
                if (uIndex == test.uMissing) {
                    late = Late{uIndex, uTimestamp, i + 1 == packets.size(), packets[i]};
                } else {
                    Push(uIndex, uTimestamp, i + 1 == packets.size(), packets[i]);
                }
            }
        }
        RunTo(uStart + test.uLateness);
        EXPECT_EQ(Drain(), test.pBefore);
        EXPECT_EQ(Push(late->uIndex, late->uTimestamp, late->bMarker, late->payload), test.eArrival);
        EXPECT_EQ(Drain(), test.pAfter);
        RunTo(m_uNow + kMaxPatience);
        EXPECT_EQ(Drain(), "");
        EXPECT_FALSE(m_assembler.GapDeadline());
    }
}

/// Pictures of FragmentedPicture(3), each at its own timestamp, with the marker on its last packet.
class H264PatienceTest : public H264AssemblerTest {
protected:
    /// Pushes a picture, all but the packet at `uMissing`, and gives the sequence number of that one.
    size_t PushPicture(uint32_t uTimestamp, size_t uFragments = 3, size_t uMissing = SIZE_MAX) {
        const std::vector<Buffer> packets = FragmentedPicture(uFragments);
        for (size_t i = 0; i < packets.size(); ++i) {
            if (i != uMissing) {
                Push(m_uNext + i, uTimestamp, i + 1 == packets.size(), packets[i]);
            }
        }
        m_uNext += packets.size();
        return m_uNext - packets.size() + uMissing;
    }

    size_t m_uNext = 0;
};

TEST_F(H264PatienceTest, APacketThatClosesItsGapLateOrComesAfterItRaisesThePatience) {
    const struct {
        size_t uFragments;
        uint64_t uLateness;
        H264Assembler::Arrival eArrival;
        uint64_t uPatience;
        const char* pUnits;
    } kCases[] = {
        {3, 50'000, H264Assembler::Arrival::Used, kPatience, "12"},
        {3, 90'000, H264Assembler::Arrival::Used, 90'000 * 5 / 4 + 10'000, "12"},
        {3, 150'000, H264Assembler::Arrival::Used, 150'000 * 5 / 4 + 10'000, "1?2"},
        {1100, 150'000, H264Assembler::Arrival::Used, 150'000 * 5 / 4 + 10'000, "1?2"},  // Far behind when it comes.
        {3, 900'000, H264Assembler::Arrival::Used, kMaxPatience, "1?2"},
        {3, 2'000'000, H264Assembler::Arrival::Late, kMaxPatience, "1?x"},
    };
    for (const auto& test : kCases) {
        m_assembler = NewAssembler();
        m_uNext = 0;
        PushPicture(1);
        const uint64_t uSent = m_uNow;
        const size_t uMissing = PushPicture(2, test.uFragments, 3);
        RunTo(uSent + test.uLateness);
        EXPECT_EQ(Push(uMissing, 2, false, FragmentedPicture(test.uFragments)[3]), test.eArrival) << test.uLateness;
        EXPECT_EQ(m_assembler.Patience(), test.uPatience) << test.uLateness;
        EXPECT_EQ(Drain(), test.pUnits) << test.uLateness;
    }
}

TEST_F(H264PatienceTest, ALostPacketCostsThePatienceInForceWhichFallsBackWhenNoPacketIsLate) {
    PushPicture(1);
    const uint64_t uLearnt = m_uNow;
    const size_t uLate = PushPicture(2, 3, 3);
    RunTo(uLearnt + 150'000);
    Push(uLate, 2, false, FragmentedPicture(3)[3]);
    const uint64_t uPatience = 150'000 * 5 / 4 + 10'000;
    ASSERT_EQ(m_assembler.Patience(), uPatience);

    // A packet that never comes holds the pictures behind it for the patience, after which a whole key frame behind it
    // goes on.
    const uint64_t uLost = m_uNow;
    PushPicture(3, 3, 1);
    PushPicture(4);
    EXPECT_EQ(m_assembler.GapDeadline(), uLost + uPatience);
    RunTo(uLost + uPatience - 1);
    EXPECT_EQ(Drain(), "1?2");
    RunTo(uLost + uPatience);
    EXPECT_EQ(Drain(), "x4");

    // Pictures on time, every 100 ms.
    std::optional<uint64_t> uFellBackAt;
    for (uint32_t uTimestamp = 5; !uFellBackAt && uTimestamp < 200; ++uTimestamp) {
        RunTo(m_uNow + 100'000);
        PushPicture(uTimestamp);
        if (m_assembler.Patience() != uPatience) {
            EXPECT_EQ(m_assembler.Patience(), kPatience);
            uFellBackAt = m_uNow;
        }
    }
    ASSERT_TRUE(uFellBackAt);
    EXPECT_GE(*uFellBackAt - uLearnt, ReorderPatience::kLatenessMemory);
    EXPECT_LE(*uFellBackAt - uLearnt, 2 * ReorderPatience::kLatenessMemory);
}

TEST_F(H264PatienceTest, EachGapIsOverdueAtItsPatienceHoweverLongAnOlderOneIsKept) {
    // Key frames, each hit by a loss, until one comes whole.
    PushPicture(1);
    const uint64_t uFirstGap = m_uNow;
    PushPicture(2, 3, 3);
    RunTo(uFirstGap + kPatience);
    EXPECT_EQ(Drain(), "1?");
    RunTo(uFirstGap + 150'000);
    const uint64_t uSecondGap = m_uNow;
    PushPicture(3, 3, 3);
    EXPECT_EQ(m_assembler.GapDeadline(), uSecondGap + kPatience) << "not the ceiling of the older gap";
    RunTo(uSecondGap + kPatience - 1);
    EXPECT_EQ(Drain(), "");
    RunTo(uSecondGap + kPatience);
    EXPECT_EQ(Drain(), "?") << "the key frame that answered the first may be lost too";
    RunTo(m_uNow + 50'000);
    PushPicture(4, 3, 2);
    PushPicture(5);
    EXPECT_EQ(Drain(), "xxx5") << "the first whole key frame behind overdue gaps ends them all at once";
    EXPECT_FALSE(m_assembler.GapDeadline());
}

TEST_F(H264AssemblerTest, APacketFarFromItsStreamCostsNothingAndTwoInARowStartAfresh) {
    const std::vector<Buffer> picture = FragmentedPicture(3);
    const auto push = [&](size_t uFirst, uint32_t uTimestamp) {
        for (size_t i = 0; i < picture.size(); ++i) {
            Push(uFirst + i, uTimestamp, i + 1 == picture.size(), picture[i]);
        }
    };
    push(0, 1);
    EXPECT_EQ(Drain(), "1");
    const size_t uFarBehind = 0x10000 - 2000;
    EXPECT_EQ(Push(uFarBehind, 9, true, picture.back()), H264Assembler::Arrival::Late);
    push(picture.size(), 2);
    EXPECT_EQ(Push(5000, 9, true, picture.back()), H264Assembler::Arrival::Stray);
    push(2 * picture.size(), 3);
    EXPECT_EQ(Drain(), "23") << "the stream goes on as if the strays had not come";

    // Packets far behind whose timestamps are the stream's are late, however many come in a row.
    EXPECT_EQ(Push(uFarBehind + 20, 3, false, m_sps), H264Assembler::Arrival::Late);
    EXPECT_EQ(Push(uFarBehind + 21, 3, false, m_sps), H264Assembler::Arrival::Late);
    EXPECT_EQ(Drain(), "");
    // One whose number lies behind while its timestamp lies a second ahead may be a new stream's: the next number
    // confirms it, and the new stream begins with it. So does one beyond the stream's numbers.
    constexpr uint32_t kSecondLater = 3 + H264Assembler::kClockRate;
    const Buffer keyFrame = {0x65, 0x80};
    for (const size_t uFirst : {uFarBehind + 30, size_t{30000}}) {
        const uint32_t uTimestamp = kSecondLater + (uFirst == 30000 ? 1 : 0);
        EXPECT_EQ(Push(uFirst, uTimestamp, false, m_sps), H264Assembler::Arrival::Stray);
        EXPECT_EQ(Push(uFirst + 1, uTimestamp, true, keyFrame), H264Assembler::Arrival::Used);
        EXPECT_EQ(Drain(), "x" + std::to_string(uTimestamp)) << "the sender has started afresh";
        EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x65, 0x80})) << "with its parameter set";
    }
}

TEST_F(H264AssemblerTest, LargePacketsThatWaitedLeaveNoRoomBehind) {
    const size_t uHeapBefore = kro::test::HeapBytes();
    // Pictures of two large fragments, the second of which overtakes the first, so that each waits in a slot.
    const size_t kFragmentBytes = 65'000;
    Buffer first(kFragmentBytes, 0x11);
    Buffer last(kFragmentBytes, 0x22);
    first[0] = last[0] = 0x7C;
    first[1] = 0x85;
    last[1] = 0x45;
    std::string sExpected;
    Push(0, 0, false, m_sps);
    for (uint32_t i = 0; i < 200; ++i) {
        Push(2 * i + 2, i, true, last);
        Push(2 * i + 1, i, false, first);
        sExpected += std::to_string(i);
    }
    for (uint32_t i = 200; i < 220; ++i) {
        Push(201 + i, i, true, {0x65, 0x80});
        sExpected += std::to_string(i);
    }
    EXPECT_EQ(Drain(), sExpected);
    EXPECT_LT(kro::test::HeapBytes() - uHeapBefore, size_t{4} << 20)
        << "the slots keep the room of packets that have left";
}

TEST_F(H264AssemblerTest, MarkersThatEndMoreThanUnitsEndNothing) {
    // A marker on every packet, parameter sets and fragments among them, as some senders mark a stream.
    const std::vector<Buffer> picture = FragmentedPicture(3);
    size_t uIndex = 0;
    for (const uint32_t uTimestamp : {1U, 2U, 3U}) {
        for (const Buffer& payload : picture) {
            Push(uIndex++, uTimestamp, true, payload);
        }
    }
    EXPECT_EQ(Drain(), "12") << "the first picture is whole too";
    EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 0, 1, 0x65, 0x80, 1, 2}));

    // Then a marker on each slice: each picture shows again that markers end more than pictures.
    const Buffer kSecondSlice = {0x41, 0x40};
    for (uint32_t uTimestamp = 4; uTimestamp < 24; ++uTimestamp) {
        Push(uIndex++, uTimestamp, true, m_firstSlice);
        Push(uIndex++, uTimestamp, true, kSecondSlice);
    }
    std::string sExpected = "3";
    for (uint32_t uTimestamp = 4; uTimestamp < 23; ++uTimestamp) {
        sExpected += std::to_string(uTimestamp);
    }
    EXPECT_EQ(Drain(), sExpected) << "such markers are not trusted again";
    EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x41, 0x80, 0, 0, 0, 1, 0x41, 0x40}));

    // The last picture comes when the stream ends, once its last packets have had time to come.
    m_assembler.End(m_uSsrc + 1, m_uNow);
    m_assembler.End(m_uSsrc, m_uNow);
    EXPECT_EQ(m_assembler.GapDeadline(), m_uNow + kPatience);
    m_assembler.GiveUpGaps(m_uNow + kPatience - 1);
    EXPECT_EQ(Drain(), "");
    Wait();
    EXPECT_EQ(Drain(), "23");
    EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x41, 0x80, 0, 0, 0, 1, 0x41, 0x40}));
}

TEST_F(H264AssemblerTest, MarkersAreTrustedAgainOnceTheyEndUnitsAgain) {
    // Pictures of one slice with their markers; the first brings its parameter set.
    const Buffer kSecondSlice = {0x41, 0x40};
    size_t uIndex = 0;
    Push(uIndex++, 1, false, m_sps);
    const auto push = [&](uint32_t uTimestamp, const Buffer& payload) {
        Push(uIndex++, uTimestamp, true, payload);
        return Drain();
    };
    EXPECT_EQ(push(1, m_firstSlice), "1");
    EXPECT_EQ(push(2, m_firstSlice), "2");
    EXPECT_EQ(push(2, m_firstSlice), "2") << "two pictures with one timestamp are two pictures";
    EXPECT_EQ(push(3, m_firstSlice), "3") << "and the markers still end pictures";

    // A marker that a second slice of its picture follows: the timestamps end pictures, until markers have ended
    // kUnitsToTrustMarkers in a row.
    EXPECT_EQ(push(4, m_firstSlice), "4");
    EXPECT_EQ(push(4, kSecondSlice), "");
    EXPECT_EQ(push(5, m_firstSlice), "x");
    const uint32_t uTrusted = 4 + H264Assembler::kUnitsToTrustMarkers;
    for (uint32_t uTimestamp = 6; uTimestamp < uTrusted; ++uTimestamp) {
        EXPECT_EQ(push(uTimestamp, m_firstSlice), std::to_string(uTimestamp - 1)) << "one picture late";
    }
    EXPECT_EQ(push(uTrusted, m_firstSlice), std::to_string(uTrusted - 1) + std::to_string(uTrusted));
    EXPECT_EQ(push(uTrusted + 1, m_firstSlice), std::to_string(uTrusted + 1));
    EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x41, 0x80}));
}

TEST_F(H264AssemblerTest, AStreamWithoutMarkersYieldsItsLastPictureOnceSilentOrStopped) {
    const Buffer kSecondSlice = {0x41, 0x40};
    const Buffer kLastPicture = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x41, 0x80, 0, 0, 0, 1, 0x41, 0x40};
    for (const bool bStop : {false, true}) {
        m_assembler = NewAssembler();
        Push(0, 1, false, m_sps);
        Push(1, 1, false, m_firstSlice);
        Push(2, 2, false, m_sps);
        Push(3, 2, false, m_firstSlice);
        EXPECT_EQ(Drain(), "1");
        m_uNow += kPatience / 2;
        Push(5, 2, false, kSecondSlice);
        if (bStop) {
            m_assembler.Stop();
            EXPECT_EQ(Drain(), "x") << "what waits behind a gap is given up at once";
            m_assembler.Stop();
            EXPECT_EQ(Drain(), "");
            continue;
        }
        Push(4, 2, false, kSecondSlice);
        EXPECT_EQ(m_assembler.GapDeadline(), m_uNow + kPatience) << "each packet renews the wait";
        m_assembler.GiveUpGaps(m_uNow + kPatience - 1);
        EXPECT_EQ(Drain(), "");
        Wait();
        EXPECT_EQ(Drain(), "2");
        EXPECT_EQ(m_lastUnit, (Buffer{0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x41, 0x80,
                                      0, 0, 0, 1, 0x41, 0x40, 0, 0, 0, 1, 0x41, 0x40}));
        EXPECT_FALSE(m_assembler.GapDeadline());

        // What comes of that picture after it has gone is of no use; the next picture is.
        Push(6, 2, false, kSecondSlice);
        Push(7, 3, false, m_firstSlice);
        Wait();
        EXPECT_EQ(Drain(), "x3");
    }
}

TEST_F(H264AssemblerTest, WhatWaitsIsBoundedByTheLargestFrame) {
    Push(0, 1, false, m_sps);
    Push(1, 1, true, m_firstSlice);
    const Buffer large(60'000, 0x41);
    size_t uIndex = 3;
    const uint64_t uStart = m_uNow;
    for (size_t uSize = 0; uSize <= H264Assembler::kMaxUnitSize; uSize += large.size()) {
        Push(uIndex++, 2, false, large);
        ++m_uNow;
    }
    EXPECT_GT(m_assembler.GapDeadline(), uStart + kPatience) << "the gap is given up before its time";
    Push(uIndex, 3, true, m_firstSlice);
    EXPECT_EQ(Drain(), "1x3") << "and the unit that grows too large is lost";
}

}  // namespace
}  // namespace nasp
