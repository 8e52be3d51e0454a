// The capturer's file, format and pace.
#include <algorithm>

#include "kro/KroVideoFormat.h"
#include "media_file/KroMediaFileCapturer.h"

namespace kro {
namespace {

constexpr const char* kBufferName = "ReadingBuffer";
constexpr uint32_t kShortestPeriodMs = 1;

}  // namespace

KroResult CKroMediaFileCapturer::SetCaptureFile(const char* pFilePath, int32_t iLength) {
    std::optional<std::string> path = m_setter.CopyPath("SetCaptureFile", pFilePath, iLength);
    if (!path) {
        return KRO_E_INVALIDARG;
    }
    KRO_INFO_THIS("CKroMediaFileCapturer::SetCaptureFile");
    const std::lock_guard lock(m_dataMutex);
    return m_source.SetPath(std::move(*path));
}

KroResult CKroMediaFileCapturer::SetConfig(KroMediaFileConfig eConfig, void* pValue, uint32_t uSize) {
    using Self = CKroMediaFileCapturer;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroMediaFileConfig_VideoRawFormat), Exactly<KroVideoRawFormat>(Method<&Self::SetVideoRawFormat>)},
        {KRO_OPTION(KroMediaFileConfig_AudioRawFormat), Exactly<KroAudioRawFormat>(Method<&Self::SetAudioRawFormat>)},
        {KRO_OPTION(KroMediaFileConfig_AudioWavFormat), Unchecked(Method<&Self::SetAudioWavFormat>)},
        {KRO_OPTION(KroMediaFileConfig_GoLoop), Exactly<uint8_t>(Method<&Self::SetGoLoop>)},
        {KRO_OPTION(KroMediaFileConfig_TimestampMode), Exactly<uint8_t>(Method<&Self::SetTimestampMode>)},
        {KRO_OPTION(KroMediaFileConfig_SetFPS), Exactly<uint32_t>(Method<&Self::SetFPS>)},
    };
    return m_setter.Apply(kRows, *this, eConfig, pValue, uSize);
}

KroResult CKroMediaFileCapturer::SetVideoRawFormat(KroVideoRawFormat format) {
    constexpr const char* kConfig = "KroMediaFileConfig_VideoRawFormat";
    const std::lock_guard lock(m_dataMutex);
    // A picture larger than the library takes would be read, and then refused by the track frame after frame.
    const bool bFits = KroVideoSizeFits(static_cast<uint32_t>(format.iWidth), static_cast<uint32_t>(format.iHeight));
    m_uBufferBytes_OneFrame = bFits ? GetRawFrameSize(format) : 0;
    if (m_uBufferBytes_OneFrame == 0) {
        KRO_ERROR_THIS("CKroMediaFileCapturer::SetConfig(" << kConfig << "), m_uBufferBytes_OneFrame not right");
        return KRO_E_FAIL;
    }
    if (format.fFrameRate > 0) {
        m_uMilliSeconds_OneFrame = std::max(WholeMilliseconds(1000.0f / format.fFrameRate), kShortestPeriodMs);
    } else {
        format.fFrameRate = 0;
    }
    const KroResult result = m_setter.Reserve(kConfig, kBufferName, m_readingBuffer, m_uBufferBytes_OneFrame);
    if (KroFailed(result)) {
        return result;
    }
    m_eFormatType = KroMediaFormatType_VideoRaw;
    m_videoFormat = format;
    KRO_INFO_THIS("CKroMediaFileCapturer::SetConfig(" << kConfig << ") OK, detail: w=" << format.iWidth
                                                      << ",h=" << format.iHeight << ",fps=" << format.fFrameRate
                                                      << ",m_uMilliSeconds_OneFrame=" << m_uMilliSeconds_OneFrame
                                                      << ",m_nReadingBufferLen=" << m_readingBuffer.Capacity());
    return KRO_S_OK;
}

KroResult CKroMediaFileCapturer::SetAudioRawFormat(const KroAudioRawFormat& format) {
    const std::lock_guard lock(m_dataMutex);
    return SetAudioFormat("KroMediaFileConfig_AudioRawFormat", KroMediaFormatType_AudioRaw, format);
}

KroResult CKroMediaFileCapturer::SetAudioWavFormat(const void*, uint32_t uSize) {
    constexpr const char* kConfig = "KroMediaFileConfig_AudioWavFormat";
    constexpr uint32_t kSize = sizeof(KroAudioRawFormat);
    if (uSize != kSize) {
        return m_setter.Refuse({KroMediaFileConfig_AudioWavFormat, kConfig, false, true, uSize, kSize});
    }
    const std::lock_guard lock(m_dataMutex);
    const std::optional<KroAudioRawFormat> format = m_source.WavFormat();
    if (!format) {
        KRO_ERROR_THIS("SetConfig failed, no wav file IO inited");
        return KRO_E_FAIL;
    }
    return SetAudioFormat(kConfig, KroMediaFormatType_AudioWav, *format);
}

KroResult CKroMediaFileCapturer::SetAudioFormat(const char* pConfig, KroMediaFormatType eFormatType,
                                                const KroAudioRawFormat& format) {
    // The host-fed track takes no part of a frame.
    const std::optional<uint32_t> size = m_setter.ChunkSize(pConfig, format, ChunkEnd::WholeFrame);
    if (!size) {
        return KRO_E_FAIL;
    }
    m_uMilliSeconds_OneFrame = kAudioChunkMs;
    KRO_INFO_THIS("CKroMediaFileCapturer::SetCaptureIntervalTime" << KRO_PAIR(m_uMilliSeconds_OneFrame));
    m_uBufferBytes_OneFrame = *size;
    if (const KroResult result = m_setter.ReserveChunk(pConfig, kBufferName, m_readingBuffer, *size);
        KroFailed(result)) {
        return result;
    }
    m_eFormatType = eFormatType;
    m_audioFormat = format;
    // What a WAV file sends first, before anything is read.
    std::fill_n(m_readingBuffer.Data(), *size, SilentByte(format));
    m_setter.TraceAudioFormatTaken(format);
    return KRO_S_OK;
}

void CKroMediaFileCapturer::SetGoLoop(uint8_t uValue) {
    const std::lock_guard lock(m_dataMutex);
    m_source.SetLoop(uValue == 1);
    KRO_INFO_THIS("CKroMediaFileCapturer::SetConfig(KroMediaFileConfig_GoLoop), loop=" << uValue);
}

void CKroMediaFileCapturer::SetTimestampMode(uint8_t uValue) {
    const std::lock_guard lock(m_dataMutex);
    m_bTimestampMode = uValue != 0;
    KRO_INFO_THIS("CKroMediaFileCapturer::SetConfig(KroMediaFileConfig_TimestampMode), loop=" << uValue);
}

KroResult CKroMediaFileCapturer::SetFPS(uint32_t uFps) {
    if (uFps == 0) {
        KRO_ERROR_THIS("CKroMediaFileCapturer::SetConfig(KroMediaFileConfig_SetFPS), Invalid argument, fps = 0");
        return KRO_E_INVALIDARG;
    }
    const uint32_t uPeriodMs = std::max(1000 / uFps, kShortestPeriodMs);
    std::unique_lock lock(m_dataMutex);
    if (std::exchange(m_uMilliSeconds_OneFrame, uPeriodMs) != uPeriodMs) {
        KRO_INFO_THIS("CKroMediaFileCapturer::SetConfig(KroMediaFileConfig_SetFPS)"
                      << KRO_PAIR(m_uMilliSeconds_OneFrame));
        lock.unlock();
        Restart();
    }
    return KRO_S_OK;
}

}  // namespace kro
