#include "backends/audio/ZubEngineCore.h"

namespace zub {

CEngineCore::CEngineCore(uint32_t uCallId)
    : sender(uCallId, taps), player(taps), openDevices(uCallId), m_uCallId(uCallId) {}

bool CEngineCore::SetSampleRateOnce(uint32_t uRate) {
    uint32_t uUnset = 0;
    return m_uSampleRate.compare_exchange_strong(uUnset, uRate);
}

uint32_t CEngineCore::SampleRate() const {
    const uint32_t uRate = m_uSampleRate;
    return uRate != 0 ? uRate : kZubHDSampleRate;
}

ZubResult CEngineCore::ChooseDevice(ZubFlow eFlow, const AudioDeviceDescriptor& device) {
    CVirtualDevice* pDevice = CHardware::Instance().FindPlugged(device, eFlow);
    if (!pDevice) {
        return ZUB_E_INVALID_DEVICE;
    }
    m_chosenDevices[eFlow] = pDevice;
    return ZUB_OK;
}

CVirtualDevice* CEngineCore::CurrentDevice(ZubFlow eFlow) const {
    CVirtualDevice* pChosen = m_chosenDevices[eFlow];
    if (pChosen && pChosen->bPlugged) {
        return pChosen;
    }
    return CHardware::Instance().Default(eFlow, !bFollowsCommunicationDevices);
}

Gain* CEngineCore::GainOf(int32_t eFlow) {
    const std::array gains = {&sender.microphoneGain, &player.gain, &sender.sharingGain};
    return eFlow >= 0 && eFlow < std::ssize(gains) ? gains[static_cast<size_t>(eFlow)] : nullptr;
}

ZubResult CEngineCore::EnsureThread() {
    const std::lock_guard lock(m_clockMutex);
    if (!m_pThread && !m_bShutDown) {
        m_pThread = MakeTaskThread("audio-engine");
    }
    return m_pThread ? ZUB_OK : ZUB_E_FAIL;
}

ZubResult CEngineCore::EnsureTimer() {
    const std::lock_guard lock(m_clockMutex);
    if (m_pThread && !m_bTimerRunning) {
        const CYqTimeValue interval = CYqTimeValue::FromMs(1000 / kBlocksPerSecond);
        m_bTimerRunning = m_timer.ScheduleInThread(m_pThread.get(), this, interval) == kro::KRO_S_OK;
    }
    return m_bTimerRunning ? ZUB_OK : ZUB_E_FAIL;
}

void CEngineCore::Shutdown() {
    YqTaskThread pThread;  // Joined after the lock is released.
    const std::lock_guard lock(m_clockMutex);
    m_bShutDown = true;
    m_bTimerRunning = false;
    pThread = std::move(m_pThread);
}

void CEngineCore::OnTimer() {
    const auto pSelf = shared_from_this();  // A callback may release the engine.
    const uint32_t uRate = SampleRate();
    if (const CVirtualDevice* pMicrophone = CurrentDevice(ZubFlow_Capture)) {
        sender.SendMicrophone(uRate, pMicrophone->Factor());
    }
    sender.SendSharing(uRate);
    PlaySpeakers(uRate);

    const std::lock_guard lock(m_clockMutex);
    if (!sender.IsSending() && !sender.IsSharing() && !player.IsStarted() && openDevices.Count() == 0) {
        m_timer.Cancel();
        m_bTimerRunning = false;
    }
}

void CEngineCore::PlaySpeakers(uint32_t uRate) {
    BlockBuffer buffer = {};
    const std::span<int16_t> block = BlockAt(buffer, uRate);
    const bool bStreams = player.MixForSpeaker(block, uRate);
    const CVirtualDevice* pSpeaker = CurrentDevice(ZubFlow_Playback);
    ApplyGain(block, pSpeaker ? pSpeaker->Factor() : 0.0f);
    const bool bLocalSound = openDevices.Serve(block, uRate, player.gain.Factor());
    if (pSpeaker && (bStreams || bLocalSound)) {
        PlayOnSpeaker(m_uCallId, block);
    }
}

}  // namespace zub
