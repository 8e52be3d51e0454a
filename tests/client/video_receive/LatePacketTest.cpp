// Pictures whose packets the network holds back: a packet that comes within the receiver's patience is used, however
// many packets overtake it.
#include <algorithm>
#include <atomic>
#include <map>
#include <numeric>
#include <random>

#include "VideoCallFixture.h"

namespace kro::test {
namespace {

/// A packet and when it reaches the receiver.
struct Arrival {
    std::chrono::microseconds at;
    Packet packet;
};

class LatePacketTest : public VideoCallTest {
protected:
    /// Hands the packets over in the order of their times, letting the clock run to each.
    void Arrive(std::vector<Arrival> arrivals) {
        std::stable_sort(arrivals.begin(), arrivals.end(), [](const auto& x, const auto& y) { return x.at < y.at; });
        for (const Arrival& arrival : arrivals) {
            RunTo(arrival.at);
            EXPECT_OK(m_call.b.Receive(arrival.packet));
        }
        yqControl::Settle();
    }

    KroTransportStatistics Received() const {
        KroSessionStatistics statistics{};
        EXPECT_OK(m_call.b->GetStatistics(&statistics));
        return statistics.receive;
    }

    /// Lets the clock run to `at`.
    void RunTo(std::chrono::microseconds at) {
        m_runningTo = at;
        yqControl::AdvanceClock(at - std::exchange(m_now, at));
    }

    /// Since the last call.
    size_t KeyFrameRequests() {
        const std::vector<std::string> events = Events();
        return static_cast<size_t>(std::count_if(
            events.begin(), events.end(), [](const std::string& event) { return event.starts_with("KeyFrameLost"); }));
    }

    std::chrono::microseconds m_now{};
    std::atomic<std::chrono::microseconds> m_runningTo{};  ///< For the backends' threads, while the clock runs.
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

/// How late the third packet of a stream's first picture comes.
class APacketLaterThanThePatience : public LatePacketTest,
                                    public testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(APacketLaterThanThePatience, AsksForAKeyFrameAndIsUsedUntilTheCeiling) {
    // A key frame is asked for once the patience that the stream starts with has passed, in case the packet never
    // comes; the picture is shown when it comes, unless the patience's ceiling has passed: then it is late.
    const std::chrono::milliseconds lateness = GetParam();
    const bool bInTime = lateness < 1s;
    std::vector<Packet> packets = Encode(NoisePicture(160, 90, 1000));
    ASSERT_GT(packets.size(), 3U);
    Packet late = std::move(packets[2]);
    packets.erase(packets.begin() + 2);
    std::vector<Arrival> arrivals;
    for (Packet& packet : packets) {
        arrivals.push_back({0ms, std::move(packet)});
    }
    Arrive(std::move(arrivals));
    RunTo(99ms);
    EXPECT_EQ(KeyFrameRequests(), 0U);
    RunTo(100ms);
    EXPECT_EQ(KeyFrameRequests(), 1U) << "at the patience";
    Arrive({{lateness, std::move(late)}});
    EXPECT_EQ(m_renderer.pictures.Count(), bInTime ? 1U : 0U);
    EXPECT_EQ(Received().uLatePackets, bInTime ? 0U : 1U);
    EXPECT_EQ(Received().uLostPackets, 0U) << "a late packet is received, not lost";
}

INSTANTIATE_TEST_SUITE_P(LatePacketTest, APacketLaterThanThePatience, testing::Values(101ms, 999ms, 1001ms),
                         [](const testing::TestParamInfo<std::chrono::milliseconds>& info) {
                             return std::to_string(info.param.count()) + "ms";
                         });

TEST_F(LatePacketTest, PacketsOfTheStreamFarBehindAreUsedUntilTheCeilingAndLateAfterIt) {
    // At 15 fps, two packets in a row of the fifth picture come late, over a thousand numbers behind.
    const struct {
        std::chrono::milliseconds lateness;
        uint32_t uPictures;
        uint32_t uShown;
        uint32_t uLate;
    } kCases[] = {{300ms, 12, 12, 0}, {1100ms, 24, 4, 2}};
    for (const auto& test : kCases) {
        SCOPED_TRACE(test.lateness.count());
        const std::chrono::microseconds start = m_now;
        std::vector<Arrival> arrivals;
        std::vector<VideoPicture> sent;
        for (uint32_t i = 0; i < test.uPictures; ++i) {
            sent.push_back(NoisePicture(640, 360, 1000 + static_cast<uint32_t>(start.count() / 1000) + i * 66));
            std::vector<Packet> packets = Encode(sent.back());
            for (size_t k = 0; k < packets.size(); ++k) {
                const bool bLate = i == 4 && (k == 10 || k == 11);
                arrivals.push_back(
                    {start + std::chrono::milliseconds(i * 66) + (bLate ? test.lateness : 0ms), std::move(packets[k])});
            }
        }
        const auto uBehind =
            static_cast<uint16_t>(arrivals.back().packet.Sequence() - arrivals[4 * 300].packet.Sequence());
        ASSERT_GT(uBehind, 1024) << "the late packets must lie far behind";
        Arrive(std::move(arrivals));
        RunTo(m_now + 2s);
        EXPECT_EQ(Received().uLatePackets, test.uLate);
        EXPECT_EQ(Received().uLostPackets, 0U);
        EXPECT_GE(KeyFrameRequests(), 1U) << "once the patience has passed";
        std::vector<VideoPicture> shown = m_renderer.pictures.Take();
        ASSERT_EQ(shown.size(), test.uShown);
        EXPECT_EQ(shown, std::vector(sent.begin(), sent.begin() + test.uShown))
            << "after a loss, the stream waits for a key frame, which this sender is not asked for";
    }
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

/// A call over a network that holds some video packets back. Pictures are sent in real time, the
/// packets of each evenly over 3/4 of its interval as a pacer sends them, and key-frame requests go back.
class LateNetworkTest : public LatePacketTest {
protected:
    struct Network {
        uint32_t uLatePermille = 0;  ///< Of the packets.
        std::chrono::milliseconds lateness{};
        std::optional<size_t> uPictureWithLoss;  ///< A packet of it is lost.
        uint32_t uLostPermille = 0;              ///< Of the packets, drawn by m_loss.
    };

    struct Shown {
        size_t uIndex = 0;                  ///< Among those sent.
        std::chrono::microseconds delay{};  ///< From the picture's sending; at most 1 ms too long.
    };

    LateNetworkTest() {
        m_renderer.onPicture = [this] { m_shownAt.Add(m_runningTo.load()); };
        EXPECT_OK(m_pTrack->AddObserver(static_cast<IKroRemoteVideoTrackObserver*>(&m_requester)));
    }
    ~LateNetworkTest() override { m_pTrack->RemoveObserver(static_cast<IKroRemoteVideoTrackObserver*>(&m_requester)); }

    /// Sends `uCount` pictures, and gives those that were shown, exact, and how late.
    std::vector<Shown> Call(uint32_t uWidth, uint32_t uHeight, uint32_t uFps, size_t uCount, const Network& network) {
        const std::chrono::microseconds interval = std::chrono::microseconds(1s) / uFps;
        std::map<uint32_t, std::pair<VideoPicture, size_t>> sent;
        for (size_t i = 0; i < uCount; ++i) {
            const std::chrono::microseconds at = interval * i;
            ArriveUntil(at);
            RunTo(at);
            for (const Packet& packet : m_call.b.transport.Take()) {
                m_call.a.Receive(packet);  // Key-frame requests and reports.
            }
            const VideoPicture picture = NoisePicture(uWidth, uHeight, 1000 + static_cast<uint32_t>(at.count() / 1000));
            sent[picture.uTimestamp] = {picture, i};
            Leave(Encode(picture), at, interval * 3 / 4, network, network.uPictureWithLoss == i);
        }
        ArriveUntil(std::chrono::microseconds::max());
        RunTo(m_now + 1s);
        std::vector<Shown> shown;
        const std::vector<VideoPicture> pictures = m_renderer.pictures.Take();
        const std::vector<std::chrono::microseconds> shownAt = m_shownAt.Take();
        for (size_t i = 0; i < pictures.size(); ++i) {
            const auto& [picture, uIndex] = sent.at(pictures[i].uTimestamp);
            EXPECT_EQ(pictures[i], picture);
            shown.push_back({uIndex, shownAt.at(i) - interval * uIndex});
        }
        return shown;
    }

    /// Puts the packets of a picture on their way, evenly over `spread`; one is lost if `bLoss`.
    void Leave(std::vector<Packet> packets, std::chrono::microseconds at, std::chrono::microseconds spread,
               const Network& network, bool bLoss) {
        for (size_t i = 0; i < packets.size(); ++i) {
            const bool bLate = m_random() % 1000 < network.uLatePermille;
            const auto arrival = at + spread * i / packets.size() + (bLate ? network.lateness : 0ms);
            const bool bLost = (bLoss && i == packets.size() / 2) || m_loss() % 1000 < network.uLostPermille;
            m_uLost += bLost ? 1 : 0;
            if (!bLost) {
                // In whole milliseconds, so that the clock need not stop for each packet.
                m_inFlight.emplace(std::chrono::floor<std::chrono::milliseconds>(arrival), std::move(packets[i]));
            }
        }
    }

    /// Hands over the packets that arrive before `until`.
    void ArriveUntil(std::chrono::microseconds until) {
        while (!m_inFlight.empty() && m_inFlight.begin()->first < until) {
            RunTo(m_inFlight.begin()->first);
            for (auto due = m_inFlight.begin(); due != m_inFlight.end() && due->first == m_now;
                 due = m_inFlight.erase(due)) {
                EXPECT_OK(m_call.b.Receive(due->second));
            }
            yqControl::Settle();  // So that a picture is shown before the clock runs on.
        }
    }

    size_t KeyFrameRequests() {
        const std::vector<std::string> events = m_requester.events.Take();
        return static_cast<size_t>(std::count_if(events.begin(), events.end(), [](const std::string& event) {
            return event.rfind("KeyFrameLost", 0) == 0;
        }));
    }

    std::multimap<std::chrono::microseconds, Packet> m_inFlight;  ///< By their arrival.
    std::minstd_rand m_random{11};
    std::minstd_rand m_loss;
    uint32_t m_uLost = 0;  ///< Packets that never arrive.
    Recorder<std::chrono::microseconds> m_shownAt;
    RemoteVideoObserver m_requester{m_call.b.pSession.Get()};
    const KeyFrameRelay m_relay{*m_call.a.pSession, *m_pSender};
};

/// Pictures over a network that holds 0.5% or 2% of the packets back by more than the patience it starts with.
struct LateCase {
    uint32_t uWidth;
    uint32_t uHeight;
    uint32_t uFps;
    uint32_t uLatePermille;
    std::chrono::milliseconds lateness;
    uint32_t uSeconds = 2;
};

std::string NameOf(const LateCase& test) {
    return std::to_string(test.uHeight) + "p" + std::to_string(test.uFps) + "_" + std::to_string(test.uLatePermille) +
           "permille_" + std::to_string(test.lateness.count()) + "ms_" + std::to_string(test.uSeconds) + "s";
}

void PrintTo(const LateCase& test, std::ostream* pOut) {
    *pOut << NameOf(test);
}

class LateNetworkCases : public LateNetworkTest, public testing::WithParamInterface<LateCase> {};

TEST_P(LateNetworkCases, EveryPictureIsShownFromTheFirstLaterByAboutTheLateness) {
    const LateCase& test = GetParam();
    const size_t uCount = test.uFps * test.uSeconds;
    const std::chrono::microseconds interval = std::chrono::microseconds(1s) / test.uFps;
    const std::vector<Shown> shown =
        Call(test.uWidth, test.uHeight, test.uFps, uCount, {test.uLatePermille, test.lateness});
    // Until a late packet has come, nothing shows how late they are: a gap is overdue after 100 ms, and a key frame is
    // asked for, but what waits behind it is kept for its packet, which comes later.
    std::vector<size_t> expected(uCount);
    std::iota(expected.begin(), expected.end(), 0);
    std::vector<size_t> indices;
    std::chrono::microseconds latest{};
    for (const Shown& picture : shown) {
        indices.push_back(picture.uIndex);
        EXPECT_LE(picture.delay, test.lateness + interval) << "picture " << picture.uIndex;
        latest = std::max(latest, picture.delay);
    }
    EXPECT_EQ(indices, expected);
    EXPECT_GE(latest, test.lateness);
    EXPECT_EQ(Received().uLatePackets, 0U);
    EXPECT_EQ(Received().uLostPackets, 0U);
    EXPECT_LE(KeyFrameRequests(), 2U);
}

// Each size and rate twice, each share of late packets with each lateness; and two calls of 5 s.
INSTANTIATE_TEST_SUITE_P(Networks, LateNetworkCases,
                         testing::Values(LateCase{640, 360, 15, 5, 110ms}, LateCase{640, 360, 15, 20, 300ms},
                                         LateCase{640, 360, 30, 5, 150ms}, LateCase{640, 360, 30, 20, 110ms},
                                         LateCase{1280, 720, 15, 5, 300ms}, LateCase{1280, 720, 15, 20, 150ms},
                                         LateCase{1280, 720, 30, 5, 110ms}, LateCase{1280, 720, 30, 20, 300ms},
                                         LateCase{1280, 720, 15, 20, 300ms, 5}, LateCase{640, 360, 30, 20, 300ms, 5}),
                         [](const testing::TestParamInfo<LateCase>& info) { return NameOf(info.param); });

TEST_F(LateNetworkTest, APacketTrulyLostCostsThePatienceInForce) {
    const uint32_t uFps = 15;
    const std::chrono::microseconds interval = std::chrono::microseconds(1s) / uFps;
    const size_t uLoss = 20;
    const std::vector<Shown> shown = Call(1280, 720, uFps, 30, {20, 150ms, uLoss});
    // The patience that 150 ms of lateness taught, after which the next picture brings the key frame asked for.
    const std::chrono::microseconds patience = 150ms * 5 / 4 + 10ms;
    const size_t uKeyFrame = uLoss + static_cast<size_t>((patience + 2 * interval) / interval);
    std::vector<size_t> after;
    for (const Shown& picture : shown) {
        if (picture.uIndex >= uLoss) {
            after.push_back(picture.uIndex);
        }
    }
    ASSERT_FALSE(after.empty());
    EXPECT_GT(after.front(), uLoss);
    EXPECT_LE(after.front(), uKeyFrame);
    EXPECT_EQ(after.size(), 30 - after.front()) << "and every picture after it";
    EXPECT_EQ(Received().uLostPackets, 1U);
}

/// Pictures over a network that loses packets for good, each with the same chance, and holds none back. The figures
/// are those that a receiver which gives up each gap at its patience shows with the same losses: the pictures shown,
/// less the 4% by which they move when the losses fall on other packets, and its longest freeze, within two pictures,
/// since the moment at which a key frame is asked for can move by a picture from run to run.
struct LossCase {
    uint32_t uWidth;
    uint32_t uHeight;
    uint32_t uFps;
    uint32_t uLostPermille;
    uint32_t uSeed;  ///< Of the losses.
    size_t uShown;   ///< At least, of 10 s.
    std::chrono::milliseconds longestFreeze;
};

std::string NameOf(const LossCase& test) {
    return std::to_string(test.uHeight) + "p" + std::to_string(test.uFps) + "_" + std::to_string(test.uLostPermille) +
           "permille_seed" + std::to_string(test.uSeed);
}

void PrintTo(const LossCase& test, std::ostream* pOut) {
    *pOut << NameOf(test);
}

class LossyNetworkCases : public LateNetworkTest, public testing::WithParamInterface<LossCase> {
protected:
    /// The longest time in which no new picture is shown, from the first sent to the last.
    static std::chrono::microseconds LongestFreeze(const std::vector<Shown>& shown, std::chrono::microseconds interval,
                                                   size_t uCount) {
        std::chrono::microseconds previous{};
        std::chrono::microseconds longest{};
        for (const Shown& picture : shown) {
            const std::chrono::microseconds at = interval * static_cast<int64_t>(picture.uIndex) + picture.delay;
            longest = std::max(longest, at - std::exchange(previous, at));
        }
        return std::max(longest, interval * static_cast<int64_t>(uCount) - previous);
    }
};

TEST_P(LossyNetworkCases, ShowAsManyPicturesAsWhenEachGapIsGivenUpAtThePatience) {
    // Each gap asks for a key frame at the patience, however long the older ones are kept, and the first whole key
    // frame ends them all: so when the key frame that answers is hit as well, the next one is asked for at the patience
    // of that loss, as the interval between requests allows, and not once the older gap has been kept for 1 s.
    const LossCase& test = GetParam();
    const size_t uCount = test.uFps * 10;
    const std::chrono::microseconds interval = std::chrono::microseconds(1s) / test.uFps;
    m_loss.seed(test.uSeed);
    Network network;
    network.uLostPermille = test.uLostPermille;
    const std::vector<Shown> shown = Call(test.uWidth, test.uHeight, test.uFps, uCount, network);
    EXPECT_GE(shown.size(), test.uShown);
    EXPECT_LE(LongestFreeze(shown, interval, uCount), test.longestFreeze + 2 * interval);
    EXPECT_EQ(Received().uLostPackets, m_uLost);
    EXPECT_EQ(Received().uLatePackets, 0U);
}

INSTANTIATE_TEST_SUITE_P(Networks, LossyNetworkCases,
                         testing::Values(LossCase{640, 360, 15, 1, 2, 59, 1200ms},
                                         LossCase{640, 360, 15, 1, 6, 76, 766ms},
                                         LossCase{320, 180, 30, 3, 1, 113, 1166ms},
                                         LossCase{320, 180, 30, 3, 5, 110, 697ms}),
                         [](const testing::TestParamInfo<LossCase>& info) { return NameOf(info.param); });

}  // namespace
}  // namespace kro::test
