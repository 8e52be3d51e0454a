#include "backends/audio/ZubCapture.h"

namespace zub {

void CCaptureChain::Process(std::span<int16_t> block, uint32_t uRate) {
    ++m_uBlocks;
    ApplyGain(block, digitalGain.Factor());
    m_taps.Process(ZubProcessingPoint_CaptureEarly, block, uRate);
    m_taps.Listen(ZubTapPoint_Captured, block, uRate);
    m_taps.Process(ZubProcessingPoint_CaptureLate, block, uRate);
    m_taps.Listen(ZubTapPoint_Processed, block, uRate);
    m_taps.Listen(ZubTapPoint_EncoderInput, block, uRate);
    level.Measure(block);
}

void CPushedInput::Start(const EngineAudioFormat& format) {
    m_nextFormat.Store(format);
    m_bRestart = true;
}

ZubResult CPushedInput::OnCaptureData(const void* pData, uint32_t uLength) {
    const std::lock_guard lock(m_pushMutex);
    if (m_bPushing) {
        return ZUB_E_FAIL;  // From inside a tap or the transport.
    }
    if (m_bRestart.exchange(false)) {
        m_format = m_nextFormat.Load();
        m_uFilled = 0;
        m_channel.Restart();
    }
    if (!pData || !IsUsableFormat(m_format) || m_format.wBitsPerSample != 16) {
        return ZUB_E_INVALID_PARAMETER;
    }
    m_bPushing = true;
    Push({static_cast<const uint8_t*>(pData), uLength});
    m_bPushing = false;
    return ZUB_OK;
}

// Bytes that do not fill a frame are dropped, so that one odd length does not garble all later audio.
void CPushedInput::Push(std::span<const uint8_t> bytes) {
    const size_t uFrameBytes = FrameBytes(m_format);
    const std::span<int16_t> block = BlockAt(m_block, m_format.nSamplesPerSec);
    while (bytes.size() >= uFrameBytes && !m_bRestart) {
        const size_t uFrames = std::min(bytes.size() / uFrameBytes, block.size() - m_uFilled);
        ReadFrames(bytes.data(), m_format, block.subspan(m_uFilled, uFrames));
        bytes = bytes.subspan(uFrames * uFrameBytes);
        m_uFilled += uFrames;
        if (m_uFilled == block.size()) {
            m_uFilled = 0;
            m_chain.Process(block, m_format.nSamplesPerSec);
            m_channel.Encode(block, m_format.nSamplesPerSec);
        }
    }
}

}  // namespace zub
