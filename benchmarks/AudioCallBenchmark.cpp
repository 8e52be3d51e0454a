// The whole way of one audio packet, from the sending host to the receiving one.
#include <array>

#include "Allocations.h"
#include "WarmUp.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroRemoteAudioTrack.h"
#include "support/AudioRenderers.h"
#include "support/Endpoints.h"
#include "support/Engine.h"

namespace kro::bench {
namespace {

constexpr uint32_t kPacketMs = 20;
constexpr size_t kPacketSamples = 160;
constexpr int32_t kPcmuIndex = 0;

/// Hands each RTP packet straight to the far session.
struct Wire final : IKroMediaTransport {
    KroResult SendRTPPacket(uint32_t, const uint8_t* pData, uint32_t uSize) override {
        return pFarSession->ReceiveRTPPacket(pReceiver, pData, uSize, 0);
    }
    KroResult SendRTCPPacket(const uint8_t*, uint32_t) override { return KRO_S_OK; }

    IKroMediaSession* pFarSession = nullptr;
    IKroMediaTrack* pReceiver = nullptr;
};

RefPtr<IKroExternalInputter> StartPcmuSender(IKroMediaEngineInternal& engine, test::Endpoint& endpoint) {
    RefPtr<IKroMediaCodecEnumerator> pCodecs;
    RefPtr<IKroMediaCodec> pCodec;
    RefPtr<IKroLocalAudioTrack> pSender;
    RefPtr<IKroExternalInputter> pInputter;
    engine.CreateMediaCodecEnumerator(KroMediaType_MainAudio, pCodecs.Receive());
    pCodecs->GetCodec(kPcmuIndex, pCodec.Receive());
    engine.CreateLocalAudioExternalTrack(pSender.Receive(), false);
    endpoint.Add(pSender);
    pSender->SetCodec(pCodec.Get());
    pSender->Start();
    pSender->GetExternalInputter(pInputter.Receive());
    return pInputter;
}

void PushAndPull(benchmark::State& state) {
    const test::Library library;
    test::PulledAudio renderer;
    Wire wire;
    const auto pNearEngine = test::NewEngine(1);
    const auto pFarEngine = test::NewEngine(2);
    test::Connection call(*pNearEngine, *pFarEngine, KroSessionType_Audio);

    RefPtr<IKroRemoteAudioTrack> pReceiver;
    pFarEngine->CreateRemoteAudioTrack(pReceiver.Receive());
    call.b.Add(pReceiver);
    pReceiver->AddExternalRenderer(&renderer, &renderer.format);
    pReceiver->Start();
    wire.pFarSession = call.b.pSession.Get();
    wire.pReceiver = pReceiver.Get();
    call.a->SetTransport(&wire);
    call.b->SetTransport(&wire);
    const auto pInputter = StartPcmuSender(*pNearEngine, call.a);

    const test::Samples said = test::Sine(400, 8000, kPacketSamples);
    std::array<int16_t, kPacketSamples> heard{};
    uint32_t uPackets = 0;
    const auto pass = [&] {
        pInputter->InputMediaData(++uPackets * kPacketMs, KroMediaFormatType_AudioRaw, &renderer.format,
                                  reinterpret_cast<const uint8_t*>(said.data()), sizeof(heard));
        heard.fill(0);
        renderer.PullInto(heard);
    };
    WarmUp(pass);
    const AllocationCounter allocations;
    for ([[maybe_unused]] auto iteration : state) {
        pass();
    }
    allocations.Report(state);
    if (test::MaxDifference(said, heard) > test::kG711Error) {
        state.SkipWithError("the audio did not arrive");
    }
}

BENCHMARK(PushAndPull)->Name("Audio/Packet20ms");

}  // namespace
}  // namespace kro::bench
