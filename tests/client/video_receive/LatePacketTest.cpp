// Pictures whose packets the network holds back: a packet that comes within the receiver's patience is used, however
// many packets overtake it.
#include <algorithm>
#include <random>

#include "VideoCallFixture.h"

namespace kro::test {
namespace {

/// A packet and when it reaches the receiver.
struct Arrival {
    std::chrono::milliseconds at;
    Packet packet;
};

class LatePacketTest : public VideoCallTest {
protected:
    /// Encodes the picture and gives the packets that it leaves in.
    std::vector<Packet> Encode(const VideoPicture& picture) {
        EXPECT_OK(picture.PushInto(*m_pInputter));
        yqControl::Settle();
        return m_call.a.transport.TakeRtp();
    }

    /// Hands the packets over in the order of their times, letting the clock run to each.
    void Arrive(std::vector<Arrival> arrivals) {
        std::stable_sort(arrivals.begin(), arrivals.end(), [](const auto& x, const auto& y) { return x.at < y.at; });
        for (const Arrival& arrival : arrivals) {
            yqControl::AdvanceClock(arrival.at - std::exchange(m_now, arrival.at));
            EXPECT_OK(m_call.b.Receive(arrival.packet));
        }
        yqControl::Settle();
    }

    KroTransportStatistics Received() const {
        KroSessionStatistics statistics{};
        EXPECT_OK(m_call.b->GetStatistics(&statistics));
        return statistics.receive;
    }

    std::chrono::milliseconds m_now{};
};

TEST_F(LatePacketTest, APacketThatManyOvertakeIsStillUsed) {
    const struct {
        uint32_t uWidth;
        uint32_t uHeight;
        size_t uOvertaking;
    } kCases[] = {{640, 360, 65}, {1280, 720, 500}, {1920, 1080, 2000}};
    std::vector<VideoPicture> sent;
    uint32_t uTimestamp = 1000;
    for (const auto& test : kCases) {
        for (const size_t uLate : {size_t{0}, size_t{1}, size_t{100}}) {
            sent.push_back(NoisePicture(test.uWidth, test.uHeight, uTimestamp += 40));
            std::vector<Packet> packets = Encode(sent.back());
            ASSERT_GT(packets.size(), uLate + test.uOvertaking);
            const auto late = packets.begin() + static_cast<ptrdiff_t>(uLate);
            std::rotate(late, late + 1, late + 1 + static_cast<ptrdiff_t>(test.uOvertaking));
            std::vector<Arrival> arrivals;
            for (Packet& packet : packets) {
                arrivals.push_back({m_now + 2ms, std::move(packet)});
            }
            Arrive(std::move(arrivals));
            EXPECT_EQ(m_renderer.pictures.Count(), sent.size()) << test.uOvertaking << " overtake packet " << uLate;
        }
    }
    EXPECT_EQ(m_renderer.pictures.Take(), sent);
    EXPECT_EQ(Received().uLatePackets, 0U);
    EXPECT_EQ(Received().uLostPackets, 0U) << "a packet that many overtook is received, however many";
}

TEST_F(LatePacketTest, PicturesArriveWholeWhenATenthOfThePacketsComeThirtyMillisecondsLate) {
    std::minstd_rand random(7);
    std::vector<VideoPicture> sent;
    std::vector<Arrival> arrivals;
    for (uint32_t i = 0; i < 8; ++i) {
        sent.push_back(NoisePicture(640, 360, 1000 + i * 40));
        for (Packet& packet : Encode(sent.back())) {
            const bool bLate = arrivals.empty() || random() % 10 == 0;  // The stream's first packet among them.
            arrivals.push_back({std::chrono::milliseconds(i * 40 + (bLate ? 30 : 0)), std::move(packet)});
        }
    }
    Arrive(std::move(arrivals));
    yqControl::AdvanceClock(100ms);
    EXPECT_EQ(m_renderer.pictures.Take(), sent);
    EXPECT_EQ(Received().uLatePackets, 0U);
    EXPECT_EQ(Received().uLostPackets, 0U);
}

TEST_F(LatePacketTest, APacketBeyondThePatienceCountsAsLateAndItsPictureAsLost) {
    const VideoPicture first = NoisePicture(160, 90, 1000);
    std::vector<Packet> packets = Encode(first);
    std::vector<Arrival> arrivals;
    for (Packet& packet : packets) {
        arrivals.push_back({arrivals.size() == 2 ? 101ms : 0ms, std::move(packet)});
    }
    Arrive(std::move(arrivals));
    EXPECT_EQ(m_renderer.pictures.Count(), 0U);
    EXPECT_EQ(Received().uLatePackets, 1U);
    EXPECT_EQ(Received().uLostPackets, 0U) << "a late packet is received, not lost";
}

TEST_F(LatePacketTest, PacketsOfTheStreamLaterThanThePatienceAreLateHoweverFarBehind) {
    // At 15 fps, two packets in a row of the fifth picture come 300 ms late, over a thousand numbers behind.
    std::vector<Arrival> arrivals;
    std::vector<VideoPicture> sent;
    for (uint32_t i = 0; i < 12; ++i) {
        sent.push_back(NoisePicture(640, 360, 1000 + i * 66));
        std::vector<Packet> packets = Encode(sent.back());
        for (size_t k = 0; k < packets.size(); ++k) {
            const bool bLate = i == 4 && (k == 10 || k == 11);
            arrivals.push_back({std::chrono::milliseconds(i * 66 + (bLate ? 300 : 0)), std::move(packets[k])});
        }
    }
    const uint16_t uBehind = arrivals.back().packet.Sequence() - arrivals[4 * 300].packet.Sequence();
    ASSERT_GT(uBehind, 1024) << "the late packets must lie far behind";
    Arrive(std::move(arrivals));
    yqControl::AdvanceClock(1s);
    EXPECT_EQ(Received().uLatePackets, 2U);
    EXPECT_EQ(Received().uLostPackets, 0U);
    const std::vector<std::string> events = Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& event) { return event.starts_with("KeyFrameLost"); }),
              1)
        << "one picture is lost, once";
    std::vector<VideoPicture> shown = m_renderer.pictures.Take();
    ASSERT_GE(shown.size(), 4U);
    EXPECT_EQ(std::vector(shown.begin(), shown.begin() + 4), std::vector(sent.begin(), sent.begin() + 4));
}

TEST_F(LatePacketTest, ASenderThatBeginsAfreshBehindItsOldNumbersIsShownAtOnce) {
    // A sender stops with a BYE and begins again 0.5 s later on the same SSRC, its numbers this far behind.
    uint32_t uTimestamp = 1000;
    uint16_t uShift = 0;
    for (const uint16_t uBehind : {uint16_t{0}, uint16_t{500}, uint16_t{1024}, uint16_t{16000}}) {
        uShift += uBehind;
        std::vector<VideoPicture> sent;
        for (uint32_t i = 0; i < 5; ++i) {
            sent.push_back(NoisePicture(320, 180, uTimestamp += 66));
            std::vector<Arrival> arrivals;
            for (Packet& packet : Encode(sent.back())) {
                const auto uSequence = static_cast<uint16_t>(packet.Sequence() - uShift);
                packet.bytes[2] = static_cast<uint8_t>(uSequence >> 8);
                packet.bytes[3] = static_cast<uint8_t>(uSequence);
                arrivals.push_back({m_now + 1ms, std::move(packet)});
            }
            Arrive(std::move(arrivals));
        }
        EXPECT_EQ(m_renderer.pictures.Take(), sent) << uBehind << " behind";
        ASSERT_OK(m_pSender->Stop());
        for (const Packet& packet : m_call.a.transport.Take()) {
            EXPECT_OK(m_call.b.Receive(packet));
        }
        yqControl::AdvanceClock(500ms);
        m_now += 500ms;
        uTimestamp += 500;
        ASSERT_OK(m_pSender->Start());
    }
    EXPECT_EQ(Received().uLatePackets, 0U);
    EXPECT_EQ(Received().uLostPackets, 0U);
}

}  // namespace
}  // namespace kro::test
