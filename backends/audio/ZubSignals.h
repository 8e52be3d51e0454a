// The sound outside the virtual devices: what a call's microphones and sharing hear, and where its speakers play to.
#pragma once

#include <atomic>
#include <span>

#include "backends/audio/ZubControl.h"

namespace zub {

/// Reads one call's microphone or sharing signal. Restart works from any thread, Read from one at a time.
class CSignalReader {
public:
    CSignalReader(uint32_t uCallId, ZubFlow eFlow) : m_uCallId(uCallId), m_eFlow(eFlow) {}

    void Restart() { m_bRestart = true; }
    void Read(std::span<int16_t> block, uint32_t uRate);

private:
    const uint32_t m_uCallId;
    const ZubFlow m_eFlow;
    std::atomic<bool> m_bRestart = false;
    std::shared_ptr<const zubControl::Signal> m_pSignal;
    uint64_t m_uIndex = 0;
};

void PlayOnSpeaker(uint32_t uCallId, std::span<const int16_t> block);
void ResetSignals();

}  // namespace zub
