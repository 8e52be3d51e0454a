/*
 * Checks the byte format of simulcast messages and the joining of messages sent in pieces.
 * Messages are encoded, compared or decoded again, then cut short or damaged to show that a bad
 * count or length is refused. The joiner is fed interleaved halves from two senders, where the
 * order of the calls is the test itself.
 */
#include <gtest/gtest.h>

#include "backends/rtp/MessagePieces.h"
#include "backends/rtp/SimulcastMessages.h"

namespace nasp {
namespace {

using namespace kro;
using Buffer = std::vector<uint8_t>;

TEST(SimulcastMessages, AnAnnouncementIsWrittenFieldByFieldAndEveryCountIsChecked) {
    // Numbers are written high byte first. The 0 and nullptr do not reach the bytes: the count at
    // index 3 is 1, for the single entry of the second list.
    const Announcement message{{0x0102, 3, 0, nullptr, 0x0405, 1, {{6, 0x0708}}}, {{10, 11, 12, 0x0D0E0F10}}};
    Buffer bytes = {1, 2, 3, 1, 10, 11, 12, 13, 14, 15, 16, 4, 5, 1, 6, 7, 8};
    EXPECT_EQ(Encode(message), bytes);
    EXPECT_EQ(Encode(DecodeAnnouncement(bytes).value()), bytes);
    for (size_t uSize = 0; uSize < bytes.size(); ++uSize) {
        EXPECT_FALSE(DecodeAnnouncement(Bytes(bytes).first(uSize))) << uSize;
    }
    // Index 13 holds the count of the {6, 0x0708} list. Growing to 100 bytes puts 83 zeros behind
    // the message, so the list does not simply run out of data.
    bytes[13] = kKroSimulcastLimitSlots + 1;
    bytes.resize(100);
    EXPECT_FALSE(DecodeAnnouncement(bytes));
}

TEST(SimulcastMessages, NoDamagedSubscriptionYieldsACountBeyondItsList) {
    SimulcastRequest request{SimulcastPolicy::Layered, {}, {KroSimulcastCodec_ExtendedVideo, {}}};
    request.params.layered.ids = {2, {4, 5}};
    request.codec.params.extendedVideo.uMaxSampleRate = 0x0102030405060708;
    Buffer sound = Encode(Subscriptions{request}).value();
    sound.resize(2000);  // So that it is the count that is refused, and not the lack of data.
    const SimulcastRequest decoded = DecodeSubscriptions(sound).value().at(0);
    EXPECT_EQ(decoded.params.layered.ids.uIds[1], 5);
    EXPECT_EQ(decoded.codec.params.extendedVideo.uMaxSampleRate, 0x0102030405060708U);

    // One byte at a time becomes 9, whatever field it belongs to. Refusal is a fine outcome too:
    // it gives an empty list, and only what was decoded has its counts checked.
    for (size_t uAt = 0; uAt < 150; ++uAt) {
        Buffer damaged = sound;
        damaged[uAt] = 9;
        const Subscriptions message = DecodeSubscriptions(damaged).value_or(Subscriptions{});
        for (const SimulcastRequest& got : message) {
            EXPECT_LE(got.ePolicy, SimulcastPolicy::PresetC);
            EXPECT_LE(got.params.layered.ids.uCount, kKroSimulcastMaxIds);
            EXPECT_LE(got.codec.params.video.rates.uCount, kKroSimulcastMaxRates);
            EXPECT_LE(got.codec.params.extendedVideo.rates.uCount, kKroSimulcastMaxRates);
        }
    }
    // 256 is one more than a single byte can count.
    EXPECT_FALSE(Encode(Subscriptions(256, request)));
}

TEST(SimulcastMessages, PiecesOfDifferentSendersAndVersionsNeverMix) {
    const Buffer older(10, 1);
    const Buffer newer(10, 2);
    MessageJoiner joiner;
    const auto add = [&](uint32_t uSsrc, uint32_t uVersion, const Buffer& bytes, uint16_t uOffset) {
        return joiner.Add(uSsrc, {uVersion, 10, uOffset, Bytes(bytes).subspan(uOffset, 5)});
    };
    EXPECT_FALSE(add(7, UINT32_MAX, older, 0));
    EXPECT_FALSE(add(8, UINT32_MAX, older, 0));
    // This half is not kept, since its first half has not come: the next call completes nothing,
    // and offset 5 must be added again. The late piece of version UINT32_MAX in between does not
    // disturb version 0.
    EXPECT_FALSE(add(7, 0, newer, 5));
    EXPECT_FALSE(add(7, 0, newer, 0));
    EXPECT_FALSE(add(7, UINT32_MAX, older, 5));
    EXPECT_EQ(add(7, 0, newer, 5), newer);
    EXPECT_EQ(add(8, UINT32_MAX, older, 5), older);

    // At offset 8 of 10 only 2 of the 10 bytes given survive; an offset of 11 lies past the end
    // and is refused.
    EXPECT_EQ(MessagePiece::Parse(MessagePiece{1, 10, 8, older}.Encode()).value().data.size(), 2U);
    EXPECT_FALSE(MessagePiece::Parse(MessagePiece{1, 10, 11, older}.Encode()));
}

}  // namespace
}  // namespace nasp
