/*
 * Prepares host audio for an engine that is fed 16-bit samples, remembers whether the engine takes
 * the current format, and watches the host's timestamps for drift. A format that IsSameWaveFormat
 * rejects has to go through CopyZubWaveFormat before the engine's answer to its first block
 * reaches Judge, because that call clears the earlier verdict. It also settles whether blocks need
 * To16Bit. The drift counter and the converter share no state with the format.
 */
#include "audio_send/KroPushedAudio.h"

#include <cmath>

#include "core/KroOptionTable.h"

namespace kro {
namespace {

constexpr uint32_t kMaxDriftMs = 100;
constexpr uint16_t kEngineBits = 16;

// Unsigned samples have their silence at 128: 128 becomes 0, 0 becomes -32768 and 255 becomes
// 32512, so the result fits in 16 bits.
int16_t FromUnsigned8(uint8_t uSample) {
    return static_cast<int16_t>((uSample - 128) * 256);
}

int16_t FromInteger32(int32_t iSample) {
    return static_cast<int16_t>(iSample);
}

int16_t FromFloat(float fSample) {
    const double dRounded = fSample + 0.5;
    // NaN would fail both range comparisons and reach the integer cast, which is undefined for it;
    // it becomes silence instead.
    if (std::isnan(fSample)) {
        return 0;
    }
    if (dRounded >= INT16_MAX) {
        return INT16_MAX;
    }
    return dRounded <= INT16_MIN ? int16_t{INT16_MIN} : static_cast<int16_t>(fSample);
}

}  // namespace

// Two channels of 16 bits at 48000 Hz give blocks of 4 bytes and 192000 bytes per second.
EngineAudioFormat DescribePcm(uint16_t nChannels, uint32_t nSamplesPerSec, uint16_t wBitsPerSample) {
    EngineAudioFormat format = MakeEngineAudioFormat(nChannels, nSamplesPerSec, wBitsPerSample);
    format.nBlockAlign = static_cast<uint16_t>(uint32_t{nChannels} * wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * nSamplesPerSec;
    return format;
}

bool CKroPushedFormat::IsSameWaveFormat(const EngineAudioFormat& format) const {
    const EngineAudioFormat& stored = m_stWaveFormat;
    const bool bSameStream = format.uSize == stored.uSize && format.wFormatTag == stored.wFormatTag &&
                             format.nChannels == stored.nChannels && format.nSamplesPerSec == stored.nSamplesPerSec;
    const bool bSameSamples = format.nAvgBytesPerSec == stored.nAvgBytesPerSec &&
                              format.nBlockAlign == stored.nBlockAlign &&
                              format.wBitsPerSample == stored.wBitsPerSample;
    return bSameStream && (m_bNeedChangeDataType || bSameSamples);
}

bool CKroPushedFormat::CopyZubWaveFormat(const EngineAudioFormat& format) {
    // The engine's verdict belongs to the old format, so the next answer has to be judged afresh.
    m_bEngineRefuses.reset();
    if (IsConvertibleWidth(format.wBitsPerSample)) {
        m_stWaveFormat = DescribePcm(format.nChannels, format.nSamplesPerSec, kEngineBits);
        m_bNeedChangeDataType |= format.wBitsPerSample != kEngineBits;
        return true;
    }
    // Unconverted, these samples reach the engine, which must not take them for the 16-bit ones that came before.
    m_stWaveFormat = DescribePcm(format.nChannels, format.nSamplesPerSec, m_bNeedChangeDataType ? kEngineBits : 0);
    return false;
}

// The first conclusive answer after a format change is kept. If that was ZUB_OK, a later
// ZUB_E_INVALID_PARAMETER still yields Taken; if it was a refusal, further refusals yield Refused,
// so RefusedNow comes once per format.
CKroPushedFormat::Verdict CKroPushedFormat::Judge(ZubResult engineAnswer) {
    const bool bRefused = engineAnswer == ZUB_E_INVALID_PARAMETER;
    if (m_bEngineRefuses) {
        return *m_bEngineRefuses && bRefused ? Verdict::Refused : Verdict::Taken;
    }
    if (bRefused || engineAnswer == ZUB_OK) {  // The other answers say nothing of the format.
        m_bEngineRefuses = bRefused;
    }
    return bRefused ? Verdict::RefusedNow : Verdict::Taken;
}

bool CKroTimestampDrift::NeedsRebase(uint32_t uTimestamp, uint32_t uDurationMs) {
    m_uDurationSum += uDurationMs;
    if (m_uBaseTimestamp) {
        // Unsigned subtraction carries over a timestamp wrap: from 4294967286 to 10 is 20 ms. A
        // timestamp before the base gives a huge value instead and so forces a rebase. With 40 ms
        // pushed and 200 ms elapsed, the drift of 160 ms does too.
        const uint32_t uElapsed = uTimestamp - *m_uBaseTimestamp;
        const uint32_t uDrift = m_uDurationSum > uElapsed ? m_uDurationSum - uElapsed : uElapsed - m_uDurationSum;
        if (uDrift <= kMaxDriftMs) {
            return false;
        }
    }
    m_uBaseTimestamp = uTimestamp;
    m_uDurationSum = 0;
    return true;
}

template <typename Sample, typename F>
std::span<const uint8_t> CKroPcmConverter::Convert(std::span<const uint8_t> input, F convert) {
    // An incomplete sample at the end is dropped: 10 bytes of 32-bit input give 2 samples, or 4
    // bytes of output.
    const size_t uCount = input.size() / sizeof(Sample);
    if (m_pConvertBuffer.size() < uCount) {
        m_pConvertBuffer.resize(uCount);
    }
    for (size_t i = 0; i < uCount; ++i) {
        m_pConvertBuffer[i] = convert(ReadValue<Sample>(&input[i * sizeof(Sample)]));
    }
    return {reinterpret_cast<const uint8_t*>(m_pConvertBuffer.data()), uCount * sizeof(int16_t)};
}

std::optional<std::span<const uint8_t>> CKroPcmConverter::To16Bit(std::span<const uint8_t> input,
                                                                  uint16_t wBitsPerSample, KroAudioRawType eRawType) {
    switch (wBitsPerSample) {
        case 8:
            return Convert<uint8_t>(input, FromUnsigned8);
        case 16:
            return input.first(input.size() - input.size() % sizeof(int16_t));
        case 32:
            return eRawType == KroAudioRawType_PCM ? Convert<int32_t>(input, FromInteger32)
                                                   : Convert<float>(input, FromFloat);
        default:
            return std::nullopt;
    }
}

}  // namespace kro
