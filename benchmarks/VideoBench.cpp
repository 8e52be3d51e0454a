// What one frame of a video call costs, beside merely copying it.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "Allocations.h"
#include "WarmUp.h"
#include "kro/KroLocalVideoTrack.h"
#include "support/Endpoints.h"
#include "support/Engine.h"
#include "support/VideoCall.h"

namespace kro::bench {
namespace {

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr uint32_t kFrameMs = 33;
constexpr int kWarmUpFramesPerRound = 2;

/// Hands each RTP packet straight to the far session, and signals each picture that comes out of its track.
struct VideoWire final : IKroMediaTransport, IKroExternalRenderer {
    KroResult SendRTPPacket(uint32_t, const uint8_t* pData, uint32_t uSize) override {
        return pFarSession->ReceiveRTPPacket(pReceiver.Get(), pData, uSize, 0);
    }
    KroResult SendRTCPPacket(const uint8_t*, uint32_t) override { return KRO_S_OK; }

    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(IKroMediaPackage*) override {
        const std::lock_guard lock(mutex);
        ++uRendered;
        rendered.notify_one();
        return KRO_S_OK;
    }

    bool WaitForPictures(uint32_t uCount) {
        std::unique_lock lock(mutex);
        return rendered.wait_for(lock, test::kWaitLimit, [&] { return uRendered == uCount; });
    }

    std::mutex mutex;
    std::condition_variable rendered;
    uint32_t uRendered = 0;
    IKroMediaSession* pFarSession = nullptr;
    RefPtr<IKroRemoteVideoTrack> pReceiver;
};

test::VideoPicture Noise(uint32_t uTurn) {
    return test::NoisePicture(kWidth, kHeight, uTurn);
}

/// The largest picture of 16:9 that the library takes.
test::VideoPicture Noise4320p(uint32_t uTurn) {
    return test::NoisePicture(7680, 4320, uTurn);
}

/// Some 28,000 escapes in the bitstream, a few in every block.
test::VideoPicture ZeroRuns(uint32_t uTurn) {
    test::VideoPicture picture = Noise(uTurn);
    for (size_t i = 0; i < picture.bytes.size(); ++i) {
        picture.bytes[i] = i % 97 < 5 ? 0 : picture.bytes[i];
    }
    return picture;
}

/// Full-range black, the most that there is to escape, with a tint that changes.
test::VideoPicture Black(uint32_t uTurn) {
    test::VideoPicture picture = Noise(uTurn);
    const auto chroma = picture.bytes.begin() + kWidth * kHeight;
    std::fill(picture.bytes.begin(), chroma, 0);
    std::fill(chroma, picture.bytes.end(), 127 + uTurn);
    return picture;
}

/// Two pictures take turns, so that every block of every frame has changed.
void Call(benchmark::State& state, test::VideoPicture (*pMakePicture)(uint32_t uTurn), int iWarmUpFramesPerRound) {
    const test::Library library;
    const auto pEngine = test::NewEngine(1);
    test::VideoRecorder recorder;
    VideoWire wire;
    test::Connection call(*pEngine, *pEngine, KroSessionType_Video);
    RefPtr<IKroLocalVideoExternalTrack> pSender;
    RefPtr<IKroExternalInputter> pInputter;
    pEngine->CreateLocalVideoExternalTrack(pSender.Receive(), 0);
    pEngine->CreateRemoteVideoTrack(wire.pReceiver.Receive());
    call.a.Add(pSender);
    call.b.Add(wire.pReceiver);
    wire.pFarSession = call.b.pSession.Get();
    call.a->SetTransport(&wire);
    call.b->SetTransport(&wire);
    wire.pReceiver->AddExternalRenderer(&wire, nullptr);
    wire.pReceiver->Start();
    pSender->GetExternalInputter(pInputter.Receive());
    pSender->Start();

    test::VideoPicture pictures[] = {pMakePicture(1), pMakePicture(2)};
    uint32_t uSent = 0;
    const auto sendOne = [&] {
        test::VideoPicture& picture = pictures[++uSent % 2];
        picture.uTimestamp = uSent * kFrameMs;
        return picture.PushInto(*pInputter) == KRO_S_OK && wire.WaitForPictures(uSent);
    };
    bool bArrived = true;
    WarmUp([&] { bArrived = bArrived && sendOne(); }, iWarmUpFramesPerRound);
    const AllocationCounter allocations;
    for ([[maybe_unused]] auto iteration : state) {
        bArrived = bArrived && sendOne();
    }
    allocations.Report(state);

    wire.pReceiver->AddExternalRenderer(&recorder, nullptr);
    bArrived = bArrived && sendOne() && recorder.pictures.WaitForCount(1);
    if (!bArrived || recorder.pictures.Items().back().bytes != pictures[uSent % 2].bytes) {
        state.SkipWithError("a picture did not arrive as it was sent");
    }
}

void Copy720p(benchmark::State& state) {
    const test::VideoPicture picture = Noise(1);
    std::vector<uint8_t> copy(picture.bytes.size());
    for ([[maybe_unused]] auto iteration : state) {
        std::memcpy(copy.data(), picture.bytes.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

/// The CPU column of a call is that of all threads.
void OnAllThreads(benchmark::internal::Benchmark* pBenchmark) {
    pBenchmark->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(Call, , Noise, kWarmUpFramesPerRound)->Name("Video/Call720p")->Apply(OnAllThreads);
BENCHMARK_CAPTURE(Call, , ZeroRuns, kWarmUpFramesPerRound)->Name("Video/CallZeroRuns720p")->Apply(OnAllThreads);
BENCHMARK_CAPTURE(Call, , Black, kWarmUpFramesPerRound)->Name("Video/CallBlack720p")->Apply(OnAllThreads);
// Its time is that from the push to the far renderer.
BENCHMARK_CAPTURE(Call, , Noise4320p, 0)->Name("Video/Call4320p")->Apply(OnAllThreads)->Iterations(10);
BENCHMARK(Copy720p)->Name("Video/Copy720p")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kro::bench
