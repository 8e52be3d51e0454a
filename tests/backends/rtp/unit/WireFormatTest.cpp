// The packet formats against bytes written by hand from the RFCs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/rtp/RtcpPacket.h"
#include "backends/rtp/RtpPacket.h"

namespace nasp {
namespace {

using Buffer = std::vector<uint8_t>;

// Turns a view of bytes into a buffer of its own, so that values which point into a packet or
// header can be joined and compared as buffers.
Buffer Copy(Bytes bytes) {
    return {bytes.begin(), bytes.end()};
}

Buffer Join(Buffer first, const Buffer& second) {
    std::copy(second.begin(), second.end(), std::back_inserter(first));
    return first;
}

// Puts the twelve fixed header bytes before `rest`. After the flags, 0xE1 is the marker bit with
// payload type 97 (0x80 + 0x61), then come sequence 0x1234, timestamp 0x1000 and SSRC 0xAABBCCDD.
// The flags byte holds the version in its top two bits, then padding (0x20), extension (0x10) and
// the CSRC count in its low four bits.
Buffer RtpWith(uint8_t uFlags, const Buffer& rest) {
    return Join({uFlags, 0xE1, 0x12, 0x34, 0, 0, 0x10, 0, 0xAA, 0xBB, 0xCC, 0xDD}, rest);
}

TEST(RtpPacket, ReadsAndWritesEveryField) {
    // 0x91 is version 2 with an extension and one CSRC. So `rest` is CSRC 7, profile 0xBEDE, a
    // length of one 32-bit word, and the four bytes of that word.
    const Buffer header = RtpWith(0x91, {0, 0, 0, 7, 0xBE, 0xDE, 0, 1, 0x31, 5, 6, 0});
    Buffer bytes = Join(header, {'h', 'i', 0, 2});
    // Only the copy gets the padding bit: `header` is compared with what the writer makes, which
    // must leave the bit clear. The last byte, 2, counts itself, so two bytes go and "hi" is left
    // as the payload.
    bytes[0] |= kPaddingBit;

    const auto packet = ParseRtpPacket(bytes);
    ASSERT_TRUE(packet);
    EXPECT_TRUE(packet->header.bMarker);
    EXPECT_EQ(packet->header.uPayloadType, 97);
    EXPECT_EQ(packet->header.uSequence, 0x1234);
    EXPECT_EQ(packet->header.uTimestamp, 0x1000U);
    EXPECT_EQ(packet->header.uSsrc, 0xAABBCCDDU);
    EXPECT_EQ(packet->header.csrcs, (CsrcList{1, {7}}));
    EXPECT_EQ(AsText(packet->payload), "hi");

    // The buffer has just the size that the header reports, 12 + 4 + 4 + 4 = 24 bytes here, so the
    // comparison below checks `WireSize` too.
    Buffer out(packet->header.WireSize());
    WireWriter writer(out);
    WriteRtpHeader(writer, packet->header);
    EXPECT_EQ(out, header);
}

TEST(RtpPacket, RefusesWhatIsMalformed) {
    // The flags promise what the bytes don't hold: 0x82 wants two CSRCs where one follows, and the
    // long extension claims two words where one follows. Padding must count at least its own byte
    // and stay behind the header, so 0 is refused, and so is 3 in a body of two bytes.
    const std::pair<const char*, Buffer> kCases[] = {
        {"short", Buffer(11, 0x80)},
        {"version 1", RtpWith(0x40, {1})},
        {"missing CSRC", RtpWith(0x82, {0, 0, 0, 1})},
        {"missing extension header", RtpWith(0x90, {0xBE, 0xDE})},
        {"extension too long", RtpWith(0x90, {0xBE, 0xDE, 0, 2, 0, 0, 0, 0})},
        {"padding of zero", RtpWith(0xA0, {1, 0})},
        {"padding into the header", RtpWith(0xA0, {1, 3})},
        {"padding without a body", RtpWith(0xA0, {})},
    };
    for (const auto& [sName, bytes] : kCases) {
        EXPECT_FALSE(ParseRtpPacket(bytes)) << sName;
    }
}

TEST(RtpPacket, WalksExtensionElementsOfBothForms) {
    // With 0xBEDE, one byte holds the id and the length less one: 0x21 is id 2 with two bytes. Id
    // 15 (0xF0) ends the walk, so the 0x20 after it isn't seen, and 0x2F claims 16 bytes where one
    // is left, which ends it too. Profile 0x1003 has a byte each for id and length, so 200 comes
    // with an empty value. Zero bytes between elements are skipped, and an unknown profile yields
    // nothing.
    const struct {
        uint16_t uProfile;
        Buffer extension;
        Buffer idsAndValues;
    } kCases[] = {
        {0xBEDE, {0x10, 9, 0, 0, 0x21, 7, 8, 0}, {1, 9, 2, 7, 8}},
        {0xBEDE, {0x10, 9, 0xF0, 0, 0x20, 7, 0, 0}, {1, 9}},
        {0xBEDE, {0x10, 9, 0x2F, 1}, {1, 9}},
        {0x1003, {200, 0, 0, 3, 2, 4, 5, 0}, {200, 3, 4, 5}},
        {0xABCD, {0x10, 9, 0, 0}, {}},
    };
    for (const auto& test : kCases) {
        RtpHeader header;
        header.uExtensionProfile = test.uProfile;
        header.extension = test.extension;
        Buffer seen;
        // The walk ends at the first empty result. Ids and values go into one flat buffer, where
        // an element without a value leaves its id alone.
        for (ExtensionReader reader(header); const auto element = reader.Next();) {
            seen.push_back(element->uId);
            seen = Join(seen, Copy(element->value));
        }
        EXPECT_EQ(seen, test.idsAndValues);
    }
}

// Writes each callback down as a name, its numbers and a semicolon, so that one string comparison
// checks which calls came, in which order and with which values.
struct RtcpJournal : IRtcpHandler {
    void OnSenderInfo(uint32_t uSsrc, const SenderInfo& info) override {
        Note("sender", {uSsrc, MillisecondsFromNtp(info.ntpTime), info.uRtpTimestamp, info.uPackets, info.uOctets});
    }
    void OnReportBlock(const ReportBlock& block) override {
        Note("block", {block.uSsrc, block.uFractionLost, block.iCumulativeLost, block.uHighestSequence, block.uJitter,
                       block.uLastSenderReport, block.uDelaySinceSenderReport});
    }
    void OnCName(uint32_t uSsrc, std::string_view sCName) override { Note(sCName, {uSsrc}); }
    void OnPictureLoss(uint32_t uMediaSsrc) override { Note("pli", {uMediaSsrc}); }
    void OnFullIntraRequest(uint32_t uSsrc, uint32_t uMediaSsrc, uint8_t uNumber) override {
        Note("fir", {uSsrc, uMediaSsrc, uNumber});
    }
    void OnApp(const AppPacket& packet) override { Note(AsText(packet.data), {packet.uSubtype, packet.uName}); }
    void OnBye(uint32_t uSsrc) override { Note("bye", {uSsrc}); }

    // The values are signed 64-bit so that a negative loss count and a full 32-bit SSRC both print
    // as they are.
    void Note(std::string_view sName, std::initializer_list<int64_t> values) {
        sText += sName;
        for (const int64_t iValue : values) {
            sText.append(" ").append(std::to_string(iValue));
        }
        sText += ";";
    }
    std::string sText;
};

TEST(RtcpPacket, WritesAndReadsACompoundPacket) {
    // clang-format off
    const Buffer expected = {
        0x81, 200, 0, 12,  0, 0, 0, 1,  0, 0, 0, 2,  0x80, 0, 0, 0,  0, 0, 0, 3,  0, 0, 0, 4,  0, 0, 0, 5,
            0, 0, 0, 6,  64, 0xFF, 0xFF, 0xFE,  0, 0, 0, 7,  0, 0, 0, 8,  0, 0, 0, 9,  0, 0, 0, 10,
        0x81, 202, 0, 3,  0, 0, 0, 1,  1, 2, 'm', 'e',  0, 0, 0, 0,
        0x81, 206, 0, 2,  0, 0, 0, 1,  0, 0, 0, 6,
        0x84, 206, 0, 4,  0, 0, 0, 1,  0, 0, 0, 0,  0, 0, 0, 6,  11, 0, 0, 0,
        0x83, 204, 0, 3,  0, 0, 0, 1,  0, 0, 0, 12,  'd', 'a', 't', 'a',
        0x81, 203, 0, 1,  0, 0, 0, 1};
    // clang-format on
    Buffer buffer(expected.size());
    // The buffer has room for the expected bytes and no more, which lets the test see below what
    // one packet too many does.
    RtcpWriter writer(buffer);
    // The cumulative loss is a signed 24-bit field: -2 goes out as FF FF FE, after the fraction
    // byte 64.
    const ReportBlock block{6, 64, -2, 7, 8, 9, 10};
    // NTP time is whole seconds and a 32-bit fraction, so 2.5 s becomes 2 and 0x80000000, and the
    // journal reads it back as 2500 ms.
    writer.AddReport(1, SenderInfo{NtpFromMicroseconds(2'500'000), 3, 4, 5}, {&block, 1});
    // The item (type 1, length 2, "me") fills its word, yet the list still needs a zero byte to
    // end it, hence a whole word of zeros after it.
    writer.AddCName(1, "me");
    writer.AddPictureLoss(1, 6);
    // The media SSRC in the packet's head stays 0; the source that is asked, 6, stands in the
    // entry with the request number 11.
    writer.AddFullIntraRequest(1, 6, 11);
    writer.AddApp({1, 3, 12, AsBytes("data")});
    writer.AddBye(1);
    EXPECT_TRUE(writer.Ok());
    EXPECT_EQ(buffer, expected);
    // The buffer is full by now, so this write can't fit and must turn `Ok` false.
    writer.AddPictureLoss(1, 6);
    EXPECT_FALSE(writer.Ok());

    RtcpJournal journal;
    // A type that the journal has no call for, with four bytes of padding. It must be accepted
    // without adding to the text; padding is allowed here because this is the last packet.
    const Buffer unknownAndPadded = {0xA0, 210, 0, 2, 1, 2, 3, 4, 0, 0, 0, 4};
    EXPECT_TRUE(ParseRtcp(Join(expected, unknownAndPadded), journal));
    EXPECT_EQ(journal.sText, "sender 1 2500 3 4 5;block 6 64 -2 7 8 9 10;me 1;pli 6;fir 1 6 11;data 3 12;bye 1;");
}

TEST(RtcpPacket, AByeNamesEachSourceThatLeavesAndMayGiveAReason) {
    // An empty receiver report, since a compound packet has to begin with a report. It causes no
    // call, so the journal shows the goodbyes alone.
    const Buffer report = {0x80, 201, 0, 1, 0, 0, 0, 9};
    // The count in the first byte tells how many SSRCs follow, and it may be 0. What comes after
    // them is the reason: a length byte, the text, and zeros up to the next whole word.
    const std::pair<Buffer, const char*> kCases[] = {
        {{0x80, 203, 0, 0}, ""},
        {{0x82, 203, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2}, "bye 1;bye 2;"},
        {{0x81, 203, 0, 3, 0, 0, 0, 1, 5, 'e', 'n', 'd', 'e', 'd', 0, 0}, "bye 1;"},
        {{0x81, 203, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0}, "bye 1;"},
    };
    for (const auto& [bye, pText] : kCases) {
        RtcpJournal journal;
        EXPECT_TRUE(ParseRtcp(Join(report, bye), journal)) << pText;
        EXPECT_EQ(journal.sText, pText);
    }
}

TEST(RtcpPacket, AMalformedCompoundHasNoEffect) {
    const Buffer pictureLoss = {0x81, 206, 0, 2, 0, 0, 0, 1, 0, 0, 0, 6};
    // The picture loss request before the fault would show as "pli" if the parser called the
    // handler while it was still checking. An empty journal thus proves that the whole compound is
    // checked before the first call.
    const Buffer sound = Join({0x80, 201, 0, 1, 0, 0, 0, 1}, pictureLoss);
    // The padded packet is well formed in itself, four bytes of padding in a body of four; it is
    // refused because another packet follows it.
    const std::pair<const char*, Buffer> kCases[] = {
        {"empty", {}},
        {"no report first", pictureLoss},
        {"stray bytes", Join(sound, {0x80, 201})},
        {"length beyond the end", Join(sound, {0x80, 201, 0, 2, 0, 0, 0, 1})},
        {"version 1", Join(sound, {0x40, 201, 0, 1, 0, 0, 0, 1})},
        {"missing block", Join(sound, {0x81, 201, 0, 1, 0, 0, 0, 1})},
        {"name beyond its packet", Join(sound, {0x81, 202, 0, 2, 0, 0, 0, 1, 1, 9, 'a', 'b'})},
        {"padding before the last packet", Join(Join(sound, {0xA0, 210, 0, 1, 0, 0, 0, 4}), pictureLoss)},
        {"goodbye of more sources than it holds", Join(sound, {0x83, 203, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2})},
        {"reason beyond its packet", Join(sound, {0x81, 203, 0, 2, 0, 0, 0, 1, 4, 'e', 'n', 'd'})},
    };
    for (const auto& [sName, bytes] : kCases) {
        RtcpJournal journal;
        EXPECT_FALSE(ParseRtcp(bytes, journal)) << sName;
        EXPECT_EQ(journal.sText, "") << sName;
    }
}

}  // namespace
}  // namespace nasp
