#pragma once

#include <cstdint>

#include "dsp/KroSampleBuffer.h"

namespace kro {

/// A first-in, first-out store of float samples that can also play its content in a loop. It allocates only at
/// construction and has no lock: its owner serialises the calls.
class SampleRing {
public:
    /// 200 ms and 120 s at 48000 Hz.
    static constexpr uint32_t kMinCapacity = 9600;
    static constexpr uint32_t kMaxCapacity = 5'760'000;

    /// The capacity is clamped to the limits above; it is 0 when there is no memory.
    explicit SampleRing(uint32_t uCapacity);

    uint32_t Capacity() const { return static_cast<uint32_t>(m_samples.Size()); }
    uint32_t Room() const { return Capacity() - m_uCount; }

    /// Appends all of the samples, or none when they do not fit.
    bool Write(const float* pSamples, uint32_t uCount);
    /// Takes out up to `uCount` samples and answers how many there were.
    uint32_t Read(float* pOutput, uint32_t uCount);
    /// Like Read, but leaves the samples in and uses up one loop whenever it reaches their end. The call that uses
    /// the last loop still goes on with their start; the next one empties the ring.
    uint32_t LoopRead(float* pOutput, uint32_t uCount);
    /// Drops the samples; the loop settings stay.
    void Clear();

    /// A count below 1 turns loop playback off. The loop starts at the oldest sample.
    void SetLoopCount(int32_t iCount);
    bool IsLoopMode() const { return m_bLoop; }
    int32_t LoopsLeft() const { return m_iLoopsLeft; }

private:
    /// Copies up to `uCount` samples, starting `uOffset` after the oldest, and answers how many there were.
    uint32_t Peek(uint32_t uOffset, float* pOutput, uint32_t uCount) const;

    SampleBuffer m_samples;
    uint32_t m_uReadPosition = 0;
    uint32_t m_uCount = 0;
    /// Counted from the oldest sample; never beyond m_uCount.
    uint32_t m_uLoopCursor = 0;
    int32_t m_iLoopsLeft = 1;
    bool m_bLoop = false;
};

}  // namespace kro
