/*
 * Keeps float samples in a circular buffer described by a read position and a count, from which
 * the write position follows. Read and LoopRead both copy through Peek, but Read then moves the
 * read position, while LoopRead moves a cursor of its own. SetLoopCount has to come first if
 * LoopRead is to make more than one pass.
 */
#include "audio_dsp/KroSampleRing.h"

#include <algorithm>

namespace kro {

SampleRing::SampleRing(uint32_t uCapacity) {
    m_samples.Allocate(std::clamp(uCapacity, kMinCapacity, kMaxCapacity));
}

bool SampleRing::Write(const float* pSamples, uint32_t uCount) {
    if (uCount == 0 || uCount > Room()) {
        return false;
    }
    // With a capacity of 9600, a read position of 9000 and 500 samples held, 200 new ones start at
    // 9500: 100 go before the wrap and 100 to the start of the buffer.
    const uint32_t uPosition = (m_uReadPosition + m_uCount) % Capacity();
    const uint32_t uBeforeWrap = std::min(uCount, Capacity() - uPosition);
    std::copy_n(pSamples, uBeforeWrap, m_samples.Data() + uPosition);
    std::copy_n(pSamples + uBeforeWrap, uCount - uBeforeWrap, m_samples.Data());
    m_uCount += uCount;
    return true;
}

uint32_t SampleRing::Read(float* pOutput, uint32_t uCount) {
    // Also keeps a ring without memory away from the modulo by its capacity of 0.
    if (m_uCount == 0) {
        return 0;
    }
    const uint32_t uRead = Peek(0, pOutput, uCount);
    m_uReadPosition = (m_uReadPosition + uRead) % Capacity();
    m_uCount -= uRead;
    m_uLoopCursor = 0;
    return uRead;
}

uint32_t SampleRing::LoopRead(float* pOutput, uint32_t uCount) {
    if (m_uCount == 0 || m_iLoopsLeft < 1) {
        Clear();
        return 0;
    }
    uint32_t uRead = 0;
    while (uRead < uCount) {
        const uint32_t uPiece = Peek(m_uLoopCursor, pOutput + uRead, uCount - uRead);
        uRead += uPiece;
        m_uLoopCursor += uPiece;
        // With 100 samples, one loop left and 250 wanted, the first piece uses up the loop, the
        // second repeats the 100 samples, and this ends the call with 200.
        if (m_uLoopCursor < m_uCount || m_iLoopsLeft < 1) {
            break;
        }
        m_uLoopCursor = 0;
        --m_iLoopsLeft;
    }
    return uRead;
}

void SampleRing::Clear() {
    // Nothing unwritten can be read, so the playback thread need not wait for megabytes to be zeroed.
    m_uReadPosition = 0;
    m_uCount = 0;
    m_uLoopCursor = 0;
}

void SampleRing::SetLoopCount(int32_t iCount) {
    m_bLoop = iCount >= 1;
    // One pass remains even with looping off, because LoopRead empties the ring when it finds none
    // left.
    m_iLoopsLeft = std::max(iCount, 1);
    m_uLoopCursor = 0;
}

uint32_t SampleRing::Peek(uint32_t uOffset, float* pOutput, uint32_t uCount) const {
    // The offset must not exceed m_uCount, or the unsigned difference wraps to a huge number.
    const uint32_t uAvailable = std::min(uCount, m_uCount - uOffset);
    const uint32_t uPosition = (m_uReadPosition + uOffset) % Capacity();
    const uint32_t uBeforeWrap = std::min(uAvailable, Capacity() - uPosition);
    std::copy_n(m_samples.Data() + uPosition, uBeforeWrap, pOutput);
    std::copy_n(m_samples.Data(), uAvailable - uBeforeWrap, pOutput + uBeforeWrap);
    return uAvailable;
}

}  // namespace kro
