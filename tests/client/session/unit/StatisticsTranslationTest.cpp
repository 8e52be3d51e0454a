#include <cstring>
#include <span>

#include <gtest/gtest.h>

#include "session/KroMediaSession.h"
#include "session/KroStatisticsTranslation.h"
#include "support/Results.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

// Every byte of a record says where it came from: 'c' is copied from the library, 'k' is kept from the host.

template <typename T>
T Filled(char origin) {
    T record;
    std::memset(&record, origin, sizeof(record));
    return record;
}

/// One letter per 32-bit field, '0' for one that was cleared.
template <typename T>
std::string Origins(const T& record) {
    const auto bytes = std::as_bytes(std::span(&record, 1));
    std::string origins;
    for (size_t i = 0; i < bytes.size(); i += sizeof(uint32_t)) {
        origins += bytes[i] == std::byte{0} ? '0' : static_cast<char>(bytes[i]);
    }
    return origins;
}

TEST(StatisticsTranslation, SessionFieldsAreCopiedClearedOrKept) {
    auto host = Filled<KroSessionStatistics>('k');
    CopySessionStatistics(Filled<KroSessionStatistics>('c'), false, true, host);
    EXPECT_EQ(Origins(host.receive), "cccccc0ccccccccccccckc00ccc0000cccccccc0cckkccccc");
    EXPECT_EQ(Origins(host.send), "ccccccc0c00kkkk0c0c0cccc0kccccckkcckcccc0kkckkckk");
    EXPECT_EQ(Origins(host.receiveOrva), "cckcc");
    EXPECT_EQ(Origins(host.sendOrva), "ccccc");
    EXPECT_EQ(Origins(host.uLibraryValues), "cccccccc");
}

TEST(StatisticsTranslation, OrvaStandsInAndSingleUnitsHaveNoDropRatio) {
    auto library = Filled<KroSessionStatistics>('c');
    library.sendOrva = {0, 1, 2, 0.5F, 0};
    library.receiveOrva = {0, 3, 4, 0.25F, 0};
    KroSessionStatistics host{};
    CopySessionStatistics(library, true, false, host);
    EXPECT_EQ(std::tie(host.send.uJitter, host.send.uRoundTripTime, host.send.fLossRatio), std::tuple(1U, 2U, 0.5F));
    EXPECT_EQ(std::tie(host.receive.uJitter, host.receive.uRoundTripTime, host.receive.fLossRatio),
              std::tuple(3U, library.receive.uRoundTripTime, 0.25F));
    EXPECT_EQ(host.receive.fRTPDropRatio, 0);
}

TEST(StatisticsTranslation, StreamCountersFollowTheDirectionAndListsAreCapped) {
    nasp::StreamStatistics library{};
    library.uCSRCCount = 20;
    library.uVIDCount = 200;
    library.uLastSequence = 9;
    std::memset(library.uCounters, 'c', sizeof(library.uCounters));

    auto received = Filled<KroStreamStatistics>('k');
    auto sent = received;
    CopyStreamStatistics(library, KroStreamDirection_Receive, received);
    CopyStreamStatistics(library, KroStreamDirection_Send, sent);
    EXPECT_EQ(Origins(received.uCounters), "cccccccccc0ccccccccccc0000k0kkccc");
    EXPECT_EQ(Origins(sent.uCounters), "c00k00ccccc00000k0000ccccccccckkk");
    EXPECT_EQ(std::tie(received.uCSRCCount, received.uVIDCount, received.uLastSequence), std::tuple(15, 64, 0));
    EXPECT_EQ(std::tie(sent.uCSRCCount, sent.uVIDCount, sent.uLastSequence), std::tuple('k', 64, 9));
}

TEST(StatisticsTimer, LogsBothDirectionsOnceTheSessionHasAClient) {
    const TraceRecorder trace;
    const auto pSession = MakeRef<CKroMediaSession>(KroSessionType_Video, 1U);
    pSession->OnTimer();
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, "OnTimer(StatisticsTimer), get statistics fail"));

    ASSERT_OK(pSession->Init());
    pSession->OnTimer();
    EXPECT_TRUE(trace.Has("OnTimer(StatisticsTimer), m_eSessionType = 1, send info: fLossRatio = 0"));
    EXPECT_TRUE(trace.Has(", receive info: fLossRatio = 0"));
    EXPECT_EQ(pSession->Init(), KRO_E_FAIL);
}

}  // namespace
}  // namespace kro::test
