// What the library adds to a packet's way, beside what the operating system charges for it.
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <numeric>
#include <span>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "Allocations.h"
#include "WarmUp.h"
#include "kro/KroGamestateTrack.h"
#include "support/Endpoints.h"
#include "support/Engine.h"

namespace kro::bench {
namespace {

constexpr uint32_t kPayloadSize = 1000;

/// Hands each RTP packet straight to the far session, and counts what comes out of its track.
struct Wire final : IKroMediaTransport, IKroRemoteGamestateTrackObserver {
    KroResult SendRTPPacket(uint32_t, const uint8_t* pData, uint32_t uSize) override {
        return pFarSession->ReceiveRTPPacket(pReceiver.Get(), pData, uSize, 0);
    }
    KroResult SendRTCPPacket(const uint8_t*, uint32_t) override { return KRO_S_OK; }
    KroResult OnRecvMediaData(const uint8_t* pData, uint32_t uSize, uint32_t, uint32_t) override {
        uDelivered += uSize == sent.size() && std::equal(sent.begin(), sent.end(), pData) ? 1 : 0;
        return KRO_S_OK;
    }

    std::span<const uint8_t> sent;
    IKroMediaSession* pFarSession = nullptr;
    RefPtr<IKroGamestateTrack> pReceiver;
    uint32_t uDelivered = 0;
};

/// Sends on the last of `uTracks` pairs of tracks.
void ThroughLibrary(benchmark::State& state, uint32_t uTracks) {
    const test::Library library;
    const auto pEngine = test::NewEngine(1);
    Wire wire;
    RefPtr<IKroGamestateTrack> pSender;
    test::Connection call(*pEngine, *pEngine, KroSessionType_Gamestate);
    for (uint32_t uLabel = 1; uLabel <= uTracks; ++uLabel) {
        pEngine->CreateLocalGamestateTrack(pSender.Receive());
        pEngine->CreateRemoteGamestateTrack(wire.pReceiver.Receive());
        call.a.Add(pSender, uLabel);
        call.b.Add(wire.pReceiver, uLabel);
    }
    wire.pFarSession = call.b.pSession.Get();
    wire.pReceiver->AddObserver(&wire);
    call.a->SetTransport(&wire);
    call.b->SetTransport(&wire);

    std::array<uint8_t, kPayloadSize> payload{};
    std::iota(payload.begin(), payload.end(), uint8_t{1});
    wire.sent = payload;
    uint32_t uSent = 0;
    const auto sendOne = [&] { pSender->SendMediaData(payload.data(), kPayloadSize, uSent++); };
    WarmUp(sendOne);
    const AllocationCounter allocations;
    for ([[maybe_unused]] auto iteration : state) {
        sendOne();
    }
    allocations.Report(state);
    if (wire.uDelivered != uSent) {
        state.SkipWithError("packets were lost or changed");
    }
}

/// One socket that sends to itself on the loopback interface.
void ThroughSocket(benchmark::State& state) {
    const int iSocket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto* pAddress = reinterpret_cast<sockaddr*>(&address);
    socklen_t uSize = sizeof(address);
    if (bind(iSocket, pAddress, uSize) != 0 || getsockname(iSocket, pAddress, &uSize) != 0 ||
        connect(iSocket, pAddress, uSize) != 0) {
        state.SkipWithError("no loopback socket");
    }

    std::array<uint8_t, kPayloadSize> payload{};
    for ([[maybe_unused]] auto iteration : state) {
        if (send(iSocket, payload.data(), kPayloadSize, 0) != kPayloadSize ||
            recv(iSocket, payload.data(), kPayloadSize, 0) != kPayloadSize) {
            state.SkipWithError("a datagram was lost");
            break;
        }
    }
    close(iSocket);
}

constexpr uint32_t kChunks = 31;   // As many as one description holds.
constexpr size_t kChunkSize = 12;  // The SSRC; type, length and two characters; the end of the list and padding.
constexpr size_t kFirstChunk = 12;

/// A receiver report of SSRC 1, and a description that names 31 SSRCs with a CNAME each.
std::vector<uint8_t> ThirtyOneNames() {
    std::vector<uint8_t> packet = {0x80, 201, 0, 1, 0, 0, 0, 1, 0x80 | kChunks, 202, 0, kChunks * kChunkSize / 4};
    for (uint32_t i = 0; i < kChunks; ++i) {
        packet.insert(packet.end(), {0, 0, 0, 0, 1, 2, 'p', 'c', 0, 0, 0, 0});
    }
    return packet;
}

/// Names the SSRCs from `uFirst` on.
void Rename(std::vector<uint8_t>& packet, uint32_t uFirst) {
    for (uint32_t i = 0; i < kChunks; ++i) {
        const uint32_t uSsrc = uFirst + i;
        for (size_t uByte = 0; uByte < 4; ++uByte) {
            packet[kFirstChunk + i * kChunkSize + uByte] = static_cast<uint8_t>(uSsrc >> (24 - 8 * uByte));
        }
    }
}

/// Each report names 31 sources, which the session has heard of or not, while its table of peers is full.
void SourcesInReports(benchmark::State& state, bool bNew) {
    const test::Library library;
    const auto pEngine = test::NewEngine(1);
    test::Connection call(*pEngine, *pEngine, KroSessionType_Gamestate);
    std::vector<uint8_t> packet = ThirtyOneNames();
    uint32_t uFailed = 0;
    const auto take = [&](uint32_t uFirst) {
        Rename(packet, uFirst);
        uFailed += call.b->ReceiveRTCPPacket(packet.data(), static_cast<uint32_t>(packet.size())) == KRO_S_OK ? 0 : 1;
    };
    uint32_t uFirst = 1000;
    for (int i = 0; i < 100; ++i, uFirst += kChunks) {  // Fills the table three times over.
        take(uFirst);
    }
    const uint32_t uStep = bNew ? kChunks : 0;
    uFirst -= kChunks - uStep;  // The last ones again, or the next.
    const AllocationCounter allocations;
    for ([[maybe_unused]] auto iteration : state) {
        take(uFirst);
        uFirst += uStep;
    }
    allocations.Report(state);
    if (uFailed != 0) {
        state.SkipWithError("a report was refused");
    }
}

BENCHMARK_CAPTURE(ThroughLibrary, , 1)->Name("Packet/Library");
BENCHMARK_CAPTURE(ThroughLibrary, , 50)->Name("Packet/Library50Tracks");
BENCHMARK(ThroughSocket)->Name("Packet/Socket");
BENCHMARK_CAPTURE(SourcesInReports, , true)->Name("Packet/ReportOf31NewSources");
BENCHMARK_CAPTURE(SourcesInReports, , false)->Name("Packet/ReportOf31KnownSources");

}  // namespace
}  // namespace kro::bench
