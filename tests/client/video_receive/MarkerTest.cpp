// Streams whose marker bits do not end their pictures, as other senders send them: every picture is shown whole, the
// last one too, and no later than the stream lets the receiver know that it is complete.
#include <array>

#include "VideoCallFixture.h"

namespace kro::test {
namespace {

class MarkerTest : public VideoCallTest {
protected:
    /// Sends the picture with the marker bit on every packet, or on none.
    void SendMarked(const VideoPicture& picture, bool bMarker) {
        std::vector<Packet> packets = Encode(picture);
        for (Packet& packet : packets) {
            packet.bytes.at(1) = static_cast<uint8_t>((packet.bytes.at(1) & 0x7F) | (bMarker ? 0x80 : 0));
        }
        Hand(packets);
    }

    void Hand(const std::vector<Packet>& packets) {
        for (const Packet& packet : packets) {
            EXPECT_OK(m_call.b.Receive(packet));
        }
        yqControl::Settle();
    }

    static VideoPicture Picture(uint32_t uIndex) { return NoisePicture(640, 360, 1000 + uIndex * 40); }
};

TEST_F(MarkerTest, AStreamWithoutMarkersShowsItsLastPictureOnceSilentAndWhenTheTrackLeaves) {
    std::vector<VideoPicture> sent;
    for (uint32_t i = 0; i < 3; ++i) {
        sent.push_back(Picture(i));
        SendMarked(sent.back(), false);
    }
    EXPECT_EQ(m_renderer.pictures.Count(), 2U) << "a picture ends where the next begins";
    yqControl::AdvanceClock(99ms);
    EXPECT_EQ(m_renderer.pictures.Count(), 2U);
    yqControl::AdvanceClock(1ms);
    EXPECT_EQ(m_renderer.pictures.Count(), 3U) << "the stream has been silent for the patience, with no goodbye";

    sent.push_back(Picture(3));
    SendMarked(sent.back(), false);
    ASSERT_OK(m_call.b.Remove(m_pTrack));
    yqControl::Settle();
    EXPECT_EQ(m_renderer.pictures.Take(), sent) << "the last picture is shown when the track leaves the session";
}

TEST_F(MarkerTest, MarkersOnEveryPacketEndNoPictureBeforeItsEnd) {
    std::vector<VideoPicture> sent;
    for (uint32_t i = 0; i < 5; ++i) {
        sent.push_back(Picture(i));
        std::vector<Packet> packets = Encode(sent.back());
        // Parameter sets and several slices, each in a packet of its own.
        ASSERT_GT(packets.size(), 3U);
        for (Packet& packet : packets) {
            packet.bytes.at(1) |= 0x80;
        }
        Hand(packets);
        EXPECT_EQ(m_renderer.pictures.Count(), i) << "a picture ends where the next begins";
    }
    yqControl::AdvanceClock(100ms);
    EXPECT_EQ(m_renderer.pictures.Take(), sent);
    EXPECT_THAT(Events(), testing::Not(testing::Contains(testing::StartsWith("KeyFrameLost"))));
}

TEST_F(MarkerTest, AfterMarkersThatEndedNothingPicturesAreShownOnTimeOnceMarkersEndThemAgain) {
    // The first picture marks every packet, its parameter sets among them: from then on a picture ends where the next
    // begins, until markers have ended 8 in a row, the last of that picture's among them.
    std::vector<VideoPicture> sent = {Picture(0)};
    SendMarked(sent.back(), true);
    size_t uLate = 0;
    for (uint32_t i = 1; i < 16; ++i) {
        sent.push_back(Picture(i));
        Hand(Encode(sent.back()));
        uLate += m_renderer.pictures.Count() < sent.size() ? 1 : 0;
        if (i >= 8) {
            EXPECT_EQ(m_renderer.pictures.Count(), sent.size()) << "picture " << i << " is shown on time again";
        }
    }
    EXPECT_EQ(uLate, 7U);
    EXPECT_EQ(m_renderer.pictures.Take(), sent);
}

TEST_F(MarkerTest, TwoPicturesWithOneTimestampAreBothShown) {
    std::vector<VideoPicture> sent;
    std::array<uint8_t, 4> rtpTime{};
    for (uint32_t i = 0; i < 6; ++i) {
        sent.push_back(Picture(i));
        std::vector<Packet> packets = Encode(sent.back());
        if (i == 3) {
            sent.back().uTimestamp = sent[2].uTimestamp;
            for (Packet& packet : packets) {
                std::copy_n(rtpTime.begin(), 4, packet.bytes.begin() + 4);
            }
        }
        std::copy_n(packets.back().bytes.begin() + 4, 4, rtpTime.begin());
        Hand(packets);
        EXPECT_EQ(m_renderer.pictures.Count(), sent.size())
            << "picture " << i << " shown once its last packet has come";
    }
    EXPECT_EQ(m_renderer.pictures.Take(), sent);
}

}  // namespace
}  // namespace kro::test
