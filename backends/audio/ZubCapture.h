#pragma once

#include "backends/audio/ZubSendChannel.h"
#include "backends/audio/ZubTaps.h"
#include "platform/audio/ZubPlatforms.h"
#include "platform/util/YqMutex.h"

namespace zub {

/// What captured and pushed audio both go through ahead of an encoder. Any thread.
class CCaptureChain {
public:
    explicit CCaptureChain(Taps& taps) : m_taps(taps) {}

    /// Takes one 10 ms block.
    void Process(std::span<int16_t> block, uint32_t uRate);
    uint32_t BlockCount() const { return m_uBlocks; }

    Gain digitalGain;
    CLevelMeter level;

private:
    Taps& m_taps;
    std::atomic<uint32_t> m_uBlocks = 0;
};

/// The sink of a capture platform: cuts what the host pushes into blocks and sends them on the pushing thread.
/// Start and Stop work from any thread and wait for nothing. m_pushMutex serialises the pushing threads, which alone
/// take it, and guards the members after it.
class CPushedInput final : public IZubAeAudioCaptureSink {
public:
    CPushedInput(CCaptureChain& chain, CSendChannel& channel) : m_chain(chain), m_channel(channel) {}

    /// With a format that is not usable 16-bit PCM, nothing is taken.
    void Start(const EngineAudioFormat& format);
    void Stop() { Start({}); }
    CSendChannel& Channel() const { return m_channel; }

    ZubResult OnCaptureData(const void* pData, uint32_t uLength) override;

private:
    void Push(std::span<const uint8_t> bytes);

    CCaptureChain& m_chain;
    CSendChannel& m_channel;
    CYqGuarded<EngineAudioFormat> m_nextFormat;
    std::atomic<bool> m_bRestart = false;

    CYqMutexThreadRecursive m_pushMutex;
    bool m_bPushing = false;
    EngineAudioFormat m_format;
    BlockBuffer m_block = {};
    size_t m_uFilled = 0;
};

}  // namespace zub
