// The pure logic behind audio that a host pushes in. None of it is thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kro/KroAudioFormat.h"
#include "platform/audio/ZubTypes.h"

namespace kro {

/// 8, 16 and 32 bits: the widths that reach the audio engine as 16-bit samples.
constexpr bool IsConvertibleWidth(uint16_t wBitsPerSample) {
    return wBitsPerSample == 8 || wBitsPerSample == 16 || wBitsPerSample == 32;
}

/// A PCM record whose block size is rounded once, over all channels. The derived fields wrap for absurd arguments.
EngineAudioFormat DescribePcm(uint16_t nChannels, uint32_t nSamplesPerSec, uint16_t wBitsPerSample);

/// The format that the audio engine was last told to expect.
class CKroPushedFormat {
public:
    /// While samples are converted, their width is no part of the format.
    bool IsSameWaveFormat(const EngineAudioFormat& format) const;
    /// 8 and 32 bits are stored as 16 and switch conversion on for good. False for an unsupported width, of which
    /// only the channels and the rate are stored; without conversion the stored width is then 0.
    bool CopyZubWaveFormat(const EngineAudioFormat& format);

    const EngineAudioFormat& Format() const { return m_stWaveFormat; }
    bool NeedsConversion() const { return m_bNeedChangeDataType; }

    /// Takes the audio engine's answer to a block. The engine says whether it takes a format only by its answer to the
    /// first block of it, and that answer stands until the format changes, since a capture stopped later refuses
    /// blocks of a good format as well. RefusedNow is that first refusal.
    enum class Verdict : uint8_t { Taken, Refused, RefusedNow };
    Verdict Judge(ZubResult engineAnswer);

private:
    EngineAudioFormat m_stWaveFormat;
    bool m_bNeedChangeDataType = false;
    std::optional<bool> m_bEngineRefuses;
};

/// Compares the host's timestamps with the length of the audio that it has pushed.
class CKroTimestampDrift {
public:
    /// True for the first block, and whenever the two have come more than 100 ms apart; counting then starts anew.
    bool NeedsRebase(uint32_t uTimestamp, uint32_t uDurationMs);

private:
    std::optional<uint32_t> m_uBaseTimestamp;
    uint32_t m_uDurationSum = 0;
};

/// Turns pushed samples into 16-bit ones, in a buffer that only grows.
class CKroPcmConverter {
public:
    /// The bytes are valid until the next call; 16-bit input is not copied. Nothing for a width other than 8, 16 or 32.
    /// 32-bit samples are in the 16-bit range already: integers keep their low half, floats are clipped.
    std::optional<std::span<const uint8_t>> To16Bit(std::span<const uint8_t> input, uint16_t wBitsPerSample,
                                                    KroAudioRawType eRawType);

private:
    template <typename Sample, typename F>
    std::span<const uint8_t> Convert(std::span<const uint8_t> input, F convert);

    std::vector<int16_t> m_pConvertBuffer;
};

}  // namespace kro
