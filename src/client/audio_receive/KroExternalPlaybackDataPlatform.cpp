/*
 * Lets a host pull playback data from the audio engine's sink on its own thread, in place of a
 * sound device. SetSink stores the engine's sink, and GetPlaybackData passes each request on to
 * it. The device calls only check their pointer, if they have one, and answer; they have no effect
 * on whether a pull works. The format is independent of the pulls: it is stored and loaded as a
 * whole, and nothing converts the data to it.
 */
#include "audio_receive/KroExternalPlaybackDataPlatform.h"

#include <cstring>

#include "audio_dsp/KroEngineAudioFormat.h"
#include "core/KroTrace.h"

namespace kro {

ZubResult CKroExternalPlaybackDataPlatform::GetDefaultFormat(EngineAudioFormat* pFormat) {
    KRO_VERBOSE_THIS("CKroExternalPlaybackDataPlatform::GetDefaultFormat, begin.");
    if (!pFormat) {
        KRO_ERROR_THIS("CKroExternalPlaybackDataPlatform::GetDefaultFormat, pFormat = NULL");
        return ZUB_E_INVALID_PARAMETER;
    }
    // The fields after the wave format describe a block, and are the caller's.
    const EngineAudioFormat format = m_format.Load();
    // Copies from a local snapshot, so a concurrent SetDefaultFormat cannot mix two formats in the
    // answer.
    std::memcpy(static_cast<void*>(pFormat), &format, offsetof(EngineAudioFormat, uCSI));
    KRO_VERBOSE_THIS("CKroExternalPlaybackDataPlatform::GetDefaultFormat,end.");
    return ZUB_OK;
}

KroResult CKroExternalPlaybackDataPlatform::SetDefaultFormat(const KroAudioRawFormat* pFormat) {
    KRO_VERBOSE_THIS("CKroExternalPlaybackDataPlatform::SetDefaultFormat, begin.");
    if (!pFormat) {
        KRO_ERROR_THIS("CKroExternalPlaybackDataPlatform::SetDefaultFormat, pFormat = NULL");
        return ZUB_E_INVALID_PARAMETER;
    }
    // Filled in completely before it is stored, so that readers see either the old format or the
    // finished new one. The byte rate is multiplied out in 64 bits and divided last: 8000 Hz, one
    // channel and 12 bits give 96000 / 8 = 12000 bytes per second.
    EngineAudioFormat format;
    ConvertToEngineFormat(*pFormat, format);
    // Unlike the block size, the rate counts the bits of a width that is no whole number of bytes.
    format.nAvgBytesPerSec =
        static_cast<uint32_t>(int64_t{pFormat->iSampleRate} * format.nChannels * format.wBitsPerSample / 8);
    m_format.Store(format);
    KRO_INFO_THIS("CKroExternalPlaybackDataPlatform::SetDefaultFormat,end.");
    return KRO_S_OK;
}

ZubResult CKroExternalPlaybackDataPlatform::OpenDevice(const AudioDeviceDescriptor* pDevice) {
    KRO_DETAIL_THIS("CKroExternalPlaybackDataPlatform::OpenDevice.");
    // The descriptor is only tested for null; nothing of it is kept.
    return pDevice ? ZUB_OK : ZUB_E_INVALID_PARAMETER;
}

ZubResult CKroExternalPlaybackDataPlatform::CloseDevice() {
    KRO_DETAIL_THIS("CKroExternalPlaybackDataPlatform::CloseDevice, begin.");
    // The sink stays set, so pulls still reach it after the device is closed.
    StopPlayback();
    KRO_DETAIL_THIS("CKroExternalPlaybackDataPlatform::CloseDevice,end.");
    return ZUB_OK;
}

ZubResult CKroExternalPlaybackDataPlatform::StartPlayback() {
    KRO_DETAIL_THIS("CKroExternalPlaybackDataPlatform::StartPlayback.");
    return ZUB_OK;
}

ZubResult CKroExternalPlaybackDataPlatform::StopPlayback() {
    KRO_DETAIL_THIS("CKroExternalPlaybackDataPlatform::StopPlayback.");
    return ZUB_OK;
}

ZubResult CKroExternalPlaybackDataPlatform::SetDevice(const AudioDeviceDescriptor* pDevice) {
    KRO_DETAIL_THIS("CKroExternalPlaybackDataPlatform::SetDevice, begin.");
    if (!pDevice) {
        KRO_ERROR_THIS("CKroExternalPlaybackDataPlatform::SetDevice,Set device to NULL.");
        // Null gets another code here than in OpenDevice, which answers ZUB_E_INVALID_PARAMETER.
        return ZUB_E_INVALID_DEVICE;
    }
    KRO_DETAIL_THIS("CKroExternalPlaybackDataPlatform::SetDevice, end.");
    return ZUB_OK;
}

ZubResult CKroExternalPlaybackDataPlatform::SetSink(IZubAePlaybackDataSink* pSink) {
    KRO_DETAIL_THIS("CKroExternalPlaybackDataPlatform::SetSink.");
    // Null detaches the engine. A pull that has already loaded the previous pointer goes on using
    // it after this returns, which is why the engine has to outlive a running pull.
    m_pSink = pSink;
    return ZUB_OK;
}

KroResult CKroExternalPlaybackDataPlatform::GetPlaybackData(void* pData, uint32_t& uLength) {
    if (!pData || uLength == 0) {
        KRO_ERROR_THIS("CKroExternalPlaybackDataPlatform::GetPlaybackData, "
                       << (pData ? "uLength<= 0." : "pData is NULL."));
        return KRO_E_INVALIDARG;
    }
    // The pointer is loaded once, so the test and the call see the same sink even if SetSink runs
    // in between.
    if (IZubAePlaybackDataSink* pSink = m_pSink) {
        uLength = pSink->RequestPlaybackData(pData, uLength, true);
    }
    return KRO_S_OK;
}

}  // namespace kro
