// What an engine costs while its remote tracks wait for media that does not come.
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "kro/KroRemoteAudioTrack.h"
#include "kro/KroRemoteVideoTrack.h"
#include "support/Endpoints.h"
#include "support/Engine.h"

namespace kro::bench {
namespace {

constexpr int kTracksOfEachKind = 10;
constexpr auto kWatched = std::chrono::seconds(2);

// The CPU time of all threads together, in seconds, so the engine's own threads count while the
// benchmark's thread sleeps.
double ProcessCpuSeconds() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

/// The resident memory of the whole process, in megabytes.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            // The kernel gives this figure in kB, and the parse stops at the blank before the
            // unit: "VmRSS: 20480 kB" yields 20480 / 1024 = 20.
            return std::stod(line.substr(line.find_first_of("0123456789"))) / 1024;
        }
    }
    return 0;
}

/// Reports "core_percent", the share of one core that the process used while idle, and "resident_MB".
void Idle20Tracks(benchmark::State& state) {
    const test::Library library;
    const auto pEngine = test::NewEngine(1);
    test::Endpoint audio(*pEngine, KroSessionType_Audio);
    test::Endpoint video(*pEngine, KroSessionType_Video);
    std::vector<RefPtr<IKroMediaTrack>> tracks;
    bool bStarted = true;
    for (uint32_t uLabel = 1; uLabel <= kTracksOfEachKind; ++uLabel) {
        RefPtr<IKroRemoteAudioTrack> pAudio;
        RefPtr<IKroRemoteVideoTrack> pVideo;
        pEngine->CreateRemoteAudioTrack(pAudio.Receive());
        pEngine->CreateRemoteVideoTrack(pVideo.Receive());
        // After the first failure the && skips every later Add and Start, though the loop still
        // creates the remaining tracks.
        bStarted = bStarted && audio.Add(pAudio, uLabel) == KRO_S_OK && video.Add(pVideo, uLabel) == KRO_S_OK;
        bStarted = bStarted && pAudio->Start() == KRO_S_OK && pVideo->Start() == KRO_S_OK;
        // The list keeps a reference to each track beyond this pass of the loop, so that all can
        // be stopped at the end.
        tracks.emplace_back(pAudio);
        tracks.emplace_back(pVideo);
    }
    if (!bStarted) {
        state.SkipWithError("a track did not start");
        return;
    }
    double dCpu = 0;
    for ([[maybe_unused]] auto iteration : state) {
        const double dStart = ProcessCpuSeconds();
        std::this_thread::sleep_for(kWatched);
        // Assigned, not summed, so it holds the last iteration alone, which suits the single
        // iteration that the registration asks for.
        dCpu = ProcessCpuSeconds() - dStart;
    }
    // With 0.05 s of CPU time in the 2 s watched, this is 100 * 0.05 / 2 = 2.5 percent.
    state.counters["core_percent"] = 100 * dCpu / std::chrono::duration<double>(kWatched).count();
    state.counters["resident_MB"] = ResidentMegabytes();
    for (const RefPtr<IKroMediaTrack>& pTrack : tracks) {
        pTrack->Stop();
    }
    pEngine->Uninit();
}

// The count is fixed because the library would otherwise choose it from the measured time, and a
// sleeping thread gathers hardly any, so the two-second wait would be repeated many times.
BENCHMARK(Idle20Tracks)->Name("Engine/Idle20Tracks")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace kro::bench
