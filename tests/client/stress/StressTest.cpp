// A careless host: random calls from several threads on two connected engines, while media of every kind flows and
// devices come and go. It is meant for the sanitizers.
//
// KRO_STRESS_SECONDS sets the duration and KRO_STRESS_SEED the seed of the first call. A seed fixes each thread's dice,
// but not how the threads interleave, so a fault may take several runs to show again.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Crew.h"
#include "Party.h"
#include "backends/audio/ZubControl.h"
#include "backends/util/YqControl.h"
#include "backends/video/DaxControl.h"
#include "platform/audio/ZubCallbacks.h"
#include "platform/config/KroConfigHelper.h"
#include "support/Engine.h"
#include "support/ShareModule.h"
#include "support/Wait.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kCallLength = 2s;
constexpr int kControlThreads = 4;
constexpr uint32_t kCallA = 1;
constexpr uint32_t kCallB = 2;
constexpr std::pair<KroSessionType, const char*> kConfigKeys[] = {{KroSessionType_Audio, "VesnaAEC"},
                                                                  {KroSessionType_Video, "EnableMLFaceDetect"},
                                                                  {KroSessionType_Video, "Enable3DCaptureMode"},
                                                                  {KroSessionType_ScreenShare, "ScreenMaxCaptureFps"}};

/// Has log lines written while it lives, for they read what other threads change.
class Log final : private IKroTraceSink {
public:
    Log() {
        KroSetTraceMaxLevel(AnyOf<int32_t>({KroTraceLevel_Error, KroTraceLevel_Info, KroTraceLevel_Verbose}));
        KroSetTraceSink(this);
    }
    ~Log() {
        KroSetTraceSink(nullptr);
        KroSetTraceMaxLevel(KroTraceLevel_Info);
    }

private:
    void OnTrace(uint32_t, const char*) override {}
};

uint32_t Setting(const char* pName, uint32_t uDefault) {
    const char* pText = std::getenv(pName);
    return pText ? static_cast<uint32_t>(std::stoull(pText)) : uDefault;
}

daxControl::Camera SmallCamera(uint32_t uNumber) {
    daxControl::Camera camera = daxControl::MakeCamera(uNumber);
    camera.capabilities.resize(1);
    return camera;
}

/// The devices, the desktop and the disk; all are put back afterwards.
class Machine {
public:
    explicit Machine(uint32_t uSeed)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("kro-stress-" + std::to_string(uSeed) + "-" + std::to_string(std::random_device{}()))) {
        daxControl::SetCameras({SmallCamera(0), SmallCamera(1)});
        m_share->EditDesktop([](auto& desktop) { desktop.displays.front().rect = {0, 0, 160, 90}; });
    }

    ~Machine() {
        daxControl::DestroySurface(pWindow);
        daxControl::Reset();
        zubControl::Reset();
        std::filesystem::remove_all(m_folder);
    }

    std::string NewFolder(const char* pName) const {
        std::filesystem::create_directories(m_folder / pName);
        return (m_folder / pName).string();
    }

    void Change() const {
        AnyOf({&Machine::ChangeAudioDevice, &Machine::ChangeCamera, &Machine::ChangeDesktop,
               &Machine::ChangeConfiguration, &Machine::ReportTrouble})(*this);
    }

    void* const pWindow = daxControl::CreateSurface(32, 18);

private:
    static void ChangeAudioDevice(const Machine&) {
        using namespace zubControl;
        Announce("machine", "audio device");
        const std::string_view id = AnyOf({kBuiltInMicrophone, kUsbMicrophone, kBuiltInSpeaker, kUsbSpeaker});
        if (OneIn(3)) {
            UnplugDevice(id);
        } else {
            PlugDevice(GetDevice(id));
            SetDefaultDevice(id, OneIn(2));
        }
    }

    static void ChangeCamera(const Machine&) {
        Announce("machine", "camera");
        const daxControl::Camera camera = SmallCamera(Below(2));
        if (OneIn(2)) {
            daxControl::UnplugCamera(camera.uniqueName);
            daxControl::PlugCamera(camera);
        } else if (OneIn(4)) {
            daxControl::FailNextStart(camera.uniqueName, KRO_E_FAIL);
        }
    }

    static void ChangeDesktop(const Machine& machine) {
        Announce("machine", "desktop");
        machine.m_share->EditDesktop([stock = share_module::DefaultDesktop(), bClosed = OneIn(3)](auto& desktop) {
            desktop.applications = stock.applications;
            desktop.windows = stock.windows;
            if (bClosed) {
                desktop.applications.pop_back();
                std::erase_if(desktop.windows,
                              [](auto& window) { return window.uProcessId == share_module::kChatProcess; });
            }
        });
    }

    static void ChangeConfiguration(const Machine&) {
        Announce("machine", "configuration");
        const auto [eGroup, pKey] = kConfigKeys[Below(std::size(kConfigKeys))];
        kroStore::KroConfigHelper(AnyOf({kCallA, kCallB}))
            .SetKroConfig(eGroup, pKey, kroStore::KroConfigData(AnyOf({0U, 1U, 10U})));
    }

    static void ReportTrouble(const Machine&) {
        Announce("machine", "audio engine's reports");
        zubControl::RaiseOnEngineSinks(AnyOf({kCallA, kCallB}), [](IZubAudioEngineSink& sink) {
            const AudioDeviceDescriptor device = zubControl::GetDevice(zubControl::kUsbSpeaker);
            uint8_t uData = 0;
            sink.OnError(1, "trouble", 0, &device);
            sink.OnDeviceErrNotification(&device, 1, 0, 0);
            sink.PostDeviceStatusNotification(&device, 1, 0);
            sink.OnAudioEngineEvent(Below(6), &uData, sizeof(uData));
        });
        Announce("machine", "camera's reports");
        daxControl::RaiseOnCaptureEngines([](tolan::IDaxVideoCapEngineSink& sink, tolan::IDaxVideoCapDevice* pCamera) {
            if (OneIn(4)) {
                OneIn(2) ? sink.OnCameraErrorEvicted(pCamera) : sink.OnHWEncoderError(nullptr);
            }
        });
    }

    const std::filesystem::path m_folder;
    ShareModule m_share;
};

void ExpectEveryFlowToArrive(const Party& party) {
    for (uint32_t uFlow = 0; uFlow < kFlowCount; ++uFlow) {
        EXPECT_TRUE(WaitFor([&] {
            Announce("test", "wait for media");
            return party.arrived[uFlow].load();
        })) << "flow "
            << uFlow << " to call " << party.uCallId;
    }
}

void Misbehave(uint32_t uSeed, const Machine& machine, Party& a, Party& b) {
    a.bCareless = b.bCareless = true;
    // Half of all steps go to a few subjects, so that calls on the same objects meet often.
    std::array<Subject*, 5> favourites{};
    std::ranges::generate(favourites, [&] { return &a.AnySubject(); });
    std::atomic<uint32_t> uSteps{0};
    Crew crew(~uSeed);
    for (int i = 0; i < kControlThreads; ++i) {
        crew.Hire("control", 500us, [&] {
            Party& party = OneIn(2) ? a : b;
            Subject& subject = OneIn(2) ? party.AnySubject() : *favourites[Below(favourites.size())];
            OneIn(60) ? party.CallEngine() : subject.Step();
            uSteps.fetch_add(1, std::memory_order_relaxed);
        });
    }
    crew.Hire("machine", 10ms, [&] { machine.Change(); });
    const auto end = Clock::now() + kCallLength;
    EXPECT_TRUE(WaitFor([&] { return Clock::now() >= end; }));
    std::fprintf(stderr, "  %u random steps\n", uSteps.load());
}

/// Releases everything in any order, the engines too.
void HangUp(Party& a, Party& b) {
    std::vector<std::function<void()>> steps;
    for (Party* pParty : {&a, &b}) {
        for (const auto& pSubject : pParty->subjects) {
            steps.emplace_back([&] { pSubject->Close(); });
        }
        steps.emplace_back([pParty] {
            if (OneIn(2)) {
                pParty->UninitEngine();
            }
            Announce("engine", "release");
            pParty->pEngine.Reset();
        });
    }
    std::shuffle(steps.begin(), steps.end(), Dice());
    std::ranges::for_each(steps, [](const auto& step) { step(); });
}

void RunCall(uint32_t uSeed) {
    SeedDice(uSeed, 0);
    const Machine machine(uSeed);
    const Log log;
    const Library library;
    Party a(kCallA, machine.pWindow, machine.NewFolder("a"));
    Party b(kCallB, machine.pWindow, machine.NewFolder("b"));
    for (Party* pParty : {&a, &b}) {
        std::ranges::for_each(pParty->subjects, &Subject::Open);
    }
    Crew media(uSeed);
    media.Hire("network a", 4ms, [&] { a.ReceiveFrom(b); });
    media.Hire("network b", 4ms, [&] { b.ReceiveFrom(a); });
    media.Hire("feed a", 30ms, [&] { a.Feed(); });
    media.Hire("feed b", 30ms, [&] { b.Feed(); });
    ExpectEveryFlowToArrive(a);
    ExpectEveryFlowToArrive(b);
    Misbehave(uSeed, machine, a, b);
    HangUp(a, b);
}

TEST(Stress, SurvivesACarelessHost) {
    const Watchdog watchdog("test");
    const auto end = Clock::now() + std::chrono::seconds(Setting("KRO_STRESS_SECONDS", 5));
    uint32_t uSeed = Setting("KRO_STRESS_SEED", std::random_device{}());
    do {
        std::fprintf(stderr, "KRO_STRESS_SEED=%u\n", uSeed);
        RunCall(uSeed++);
        EXPECT_EQ(yqControl::RunningThreads(), 0U);
    } while (Clock::now() < end && !HasFailure());
}

}  // namespace
}  // namespace kro::test
