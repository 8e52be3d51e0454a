#pragma once

#include "backends/audio/ZubOpenDevices.h"
#include "backends/audio/ZubPlayer.h"
#include "backends/audio/ZubSender.h"
#include "backends/audio/ZubSettings.h"
#include "platform/util/YqMutex.h"
#include "platform/util/YqTimer.h"

namespace zub {

/// Everything that one call's engine, wrapper and managers share, and the thread that moves its audio every 10 ms.
/// The thread starts with the first path that needs it, and its timer runs only while one does.
/// Any thread may call it; m_clockMutex guards the members after it.
class CEngineCore final : public std::enable_shared_from_this<CEngineCore>, private CYqTimerWrapperIDSink {
public:
    explicit CEngineCore(uint32_t uCallId);

    /// False when the rate had been set before.
    bool SetSampleRateOnce(uint32_t uRate);
    uint32_t SampleRate() const;

    ZubResult ChooseDevice(ZubFlow eFlow, const AudioDeviceDescriptor& device);
    /// The chosen device or the default; null without devices.
    CVirtualDevice* CurrentDevice(ZubFlow eFlow) const;
    /// Null for another target than the three directions.
    Gain* GainOf(int32_t eFlow);

    /// Starts a path: start() gives the result, and after a success the timer runs.
    template <typename F>
    ZubResult Run(F start) {
        ZubResult result = EnsureThread();
        if (result == ZUB_OK) {
            result = start();
        }
        return result == ZUB_OK ? EnsureTimer() : result;
    }
    /// Ends the thread for good, and waits for it unless called on it.
    void Shutdown();

    CSettings settings;
    Taps taps;
    CSender sender;
    CPlayer player;
    COpenDevices openDevices;
    CEventSinks<IZubAudioEngineSink> sinks;
    std::atomic<bool> bFollowsCommunicationDevices = false;

private:
    ZubResult EnsureThread();
    ZubResult EnsureTimer();
    void OnTimer() override;
    void PlaySpeakers(uint32_t uRate);

    const uint32_t m_uCallId;
    std::atomic<uint32_t> m_uSampleRate = 0;
    std::array<std::atomic<CVirtualDevice*>, 2> m_chosenDevices = {};  ///< By ZubFlow.

    CYqMutexThread m_clockMutex;
    bool m_bShutDown = false;
    bool m_bTimerRunning = false;
    YqTaskThread m_pThread;
    CYqTimerWrapperID m_timer;
};

}  // namespace zub
