#include "media_file/KroMediaFileRenderer.h"

#include <algorithm>

#include "track/KroHostPicture.h"

namespace kro {

KroResult CKroMediaFileRenderer::Init() {
    m_pThread = MakeTaskThread("f-render");
    if (!m_pThread) {
        KRO_ERROR_THIS("CKroMediaFileRenderer::Init, failed to create a user thread");
        return KRO_E_FAIL;
    }
    KRO_DETAIL_THIS("CKroMediaFileRenderer::Init, create a user task thread");
    if (!m_writer.Init()) {
        KRO_ERROR_THIS("CKroMediaFileRenderer::Init, failed to create wavIO");
        return KRO_E_FAIL;
    }
    return KRO_S_OK;
}

void CKroMediaFileRenderer::Uninit() {
    KRO_INFO_THIS("CKroMediaFileRenderer::Uninit begin");
    m_Timer.Cancel();
    m_pThread.reset();
    m_writer.Uninit();
    KRO_INFO_THIS("CKroMediaFileRenderer::Uninit end");
}

KroResult CKroMediaFileRenderer::SetTargetFile(const char* pFilePath, int32_t iLength) {
    std::optional<std::string> path = m_setter.CopyPath("SetTargetFile", pFilePath, iLength);
    if (!path) {
        return KRO_E_INVALIDARG;
    }
    const std::lock_guard lock(m_mutex);
    if (const KroResult result = m_writer.SetTarget(std::move(*path)); KroFailed(result)) {
        return result;
    }
    if (m_audioFormat) {
        m_eFormatType = KroMediaFormatType_AudioRaw;
        m_writer.SetWavFormat(*m_audioFormat);
    }
    KRO_INFO_THIS("CKroMediaFileRenderer::SetTargetFile");
    return KRO_S_OK;
}

KroResult CKroMediaFileRenderer::SetConfig(KroMediaFileConfig eConfig, void* pValue, uint32_t uSize) {
    using Self = CKroMediaFileRenderer;
    constexpr uint32_t kOddNullLine = MediaFileSetter::kNullLineNamesCapturer;
    static constexpr OptionRow<Self> kRows[] = {
        {KRO_OPTION(KroMediaFileConfig_AudioRawFormat), Exactly<KroAudioRawFormat>(Method<&Self::SetAudioRawFormat>)},
        {KRO_OPTION(KroMediaFileConfig_DumpWithFormat), Exactly<uint8_t>(Method<&Self::SetDumpWithFormat>),
         kOddNullLine},
        {KRO_OPTION(KroMediaFileConfig_SaveToFile), Exactly<uint8_t>(Method<&Self::SetSaveToFile>), kOddNullLine},
    };
    const std::lock_guard lock(m_mutex);
    return m_setter.Apply(kRows, *this, eConfig, pValue, uSize);
}

KroResult CKroMediaFileRenderer::SetAudioRawFormat(const KroAudioRawFormat& format) {
    constexpr const char* kConfig = "KroMediaFileConfig_AudioRawFormat";
    const std::optional<uint32_t> size = m_setter.ChunkSize(kConfig, format, ChunkEnd::AnyByte);
    const KroResult result =
        size ? m_setter.ReserveChunk(kConfig, "PullingBuffer", m_pullingBuffer, *size) : KRO_E_FAIL;
    if (KroFailed(result)) {
        return result;
    }
    m_eFormatType = KroMediaFormatType_AudioRaw;
    m_audioFormat = format;
    m_writer.SetWavFormat(format);
    m_setter.TraceAudioFormatTaken(format);
    return KRO_S_OK;
}

void CKroMediaFileRenderer::SetDumpWithFormat(uint8_t uValue) {
    KRO_INFO_THIS("CKroMediaFileRenderer::SetConfig(KroMediaFileConfig_DumpWithFormat), m_bDumpWithFormat=" << uValue);
    m_writer.SetDumpWithFormat(uValue != 0);
}

void CKroMediaFileRenderer::SetSaveToFile(uint8_t uValue) {
    KRO_INFO_THIS("CKroMediaFileRenderer::SetConfig(KroMediaFileConfig_SaveToFile), m_bSaveToFile=" << uValue);
    m_writer.SetSaveToFile(uValue != 0);
}

KroResult CKroMediaFileRenderer::SetRenderSink(IKroMediaFileRenderSink* pSink) {
    const std::lock_guard lock(m_mutex);
    m_pRenderSink = pSink;
    return KRO_S_OK;
}

KroResult CKroMediaFileRenderer::RenderMediaData(uint32_t uTimestamp, KroMediaFormatType eFormatType,
                                                 const void* pFormat, const uint8_t* pData, uint32_t uLength) {
    const RefPtr<CKroMediaFileRenderer> pSelf(this);  // The sink may release the renderer, which then ends here.
    const std::lock_guard lock(m_mutex);
    if (m_pRenderSink) {
        return m_pRenderSink->OnRenderData(uTimestamp, eFormatType, pFormat, pData, uLength);
    }
    return m_writer.WritePushed({eFormatType, pFormat, pData, uLength});
}

KroResult CKroMediaFileRenderer::RenderMediaData(IKroMediaPackage* pPackage) {
    if (pPackage) {
        const PackageContents contents(*pPackage);
        uint32_t uFormatSize = 0;
        pPackage->GetFormatSize(&uFormatSize);
        const uint8_t* pFormat = uFormatSize >= sizeof(KroAudioRawFormat) ? contents.pFormat : nullptr;

        const RefPtr<CKroMediaFileRenderer> pSelf(this);  // As in the call below.
        const std::lock_guard lock(m_mutex);
        const bool bWavAudio = m_writer.IsWav() && !IsVideo(contents.eFormatType);
        RenderMediaData(contents.uTimestamp, bWavAudio ? KroMediaFormatType_AudioWav : contents.eFormatType, pFormat,
                        contents.pData, contents.uLength);
    }
    return KRO_E_NOTIMPL;  // Kept for compatibility: the answer even when the package was written.
}

KroResult CKroMediaFileRenderer::RegisterRequestAnswerer(IKroExternalRenderAnswerer* pAnswerer) {
    KRO_DETAIL_THIS("CKroMediaFileRenderer::RegisterRequestAnswerer begin");
    bool bStarted = false;
    if (KroFailed(SendInvokeEvent(m_pThread.get(), [&] { bStarted = StartTimer(pAnswerer); }))) {
        KRO_ERROR_THIS("CKroMediaFileRenderer::RegisterRequestAnswerer, failed to send start event to user thread");
        return KRO_E_FAIL;
    }
    if (!bStarted) {
        KRO_ERROR_THIS("CKroMediaFileRenderer::RegisterRequestAnswerer error, please unregister first");
        return KRO_E_FAIL;
    }
    KRO_DETAIL_THIS("CKroMediaFileRenderer::RegisterRequestAnswerer end");
    return KRO_S_OK;
}

KroResult CKroMediaFileRenderer::UnregisterRequestAnswerer() {
    KRO_DETAIL_THIS("CKroMediaFileRenderer::UnregisterRequestAnswerer begin");
    if (KroFailed(SendInvokeEvent(m_pThread.get(), [this] { StopTimer(); }))) {
        KRO_ERROR_THIS("CKroMediaFileCapturer::Stop(): failed to send stop event to user thread");
        StopTimer();
    }
    KRO_DETAIL_THIS("CKroMediaFileRenderer::UnregisterRequestAnswerer end");
    return KRO_S_OK;
}

bool CKroMediaFileRenderer::StartTimer(IKroExternalRenderAnswerer* pAnswerer) {
    const std::lock_guard lock(m_mutex);
    if (m_pAnswerer) {
        return false;
    }
    m_pAnswerer = pAnswerer;
    const uint32_t uPullIntervalMs = m_audioFormat ? kAudioChunkMs : kPullIntervalWithoutFormatMs;
    if (KroFailed(m_Timer.Schedule(this, CYqTimeValue::FromMs(uPullIntervalMs)))) {
        KRO_ERROR_THIS("CKroMediaFileRenderer::StartTimer, failed to schedule timer");
    }
    KRO_DETAIL_THIS("CKroMediaFileRenderer::StartTimer");
    return true;
}

void CKroMediaFileRenderer::StopTimer() {
    m_Timer.Cancel();
    const std::lock_guard lock(m_mutex);
    m_pAnswerer = nullptr;
    KRO_DETAIL_THIS("CKroMediaFileRenderer::StopTimer");
}

void CKroMediaFileRenderer::OnTimer() {
    // The answerer or the sink may release the renderer, which then ends here. A pull that meets the destructor does
    // nothing.
    const RefPtr<CKroMediaFileRenderer> pSelf = TryRef(this);
    if (!pSelf) {
        return;
    }
    const std::lock_guard lock(m_mutex);
    if (!m_pAnswerer) {
        return;
    }
    const uint32_t uLength = Pull();
    if (m_pRenderSink) {
        m_pRenderSink->OnRenderData(0, KroMediaFormatType_AudioRaw, AudioFormat(), m_pullingBuffer.Data(),
                                    m_pullingBuffer.Capacity());
    }
    if (m_writer.IsWav()) {
        m_eFormatType = KroMediaFormatType_AudioWav;
    }
    m_writer.WritePulled(m_eFormatType, m_pullingBuffer.Data(), uLength);
}

uint32_t CKroMediaFileRenderer::Pull() {
    const uint32_t uCapacity = m_pullingBuffer.Capacity();
    std::fill_n(m_pullingBuffer.Data(), uCapacity, uint8_t{0});
    uint32_t uTimestamp = 0;
    uint32_t uLength = uCapacity;
    const KroResult result =
        m_pAnswerer->OnRequestData(&uTimestamp, &m_eFormatType, AudioFormat(), m_pullingBuffer.Data(), &uLength);
    if (result != KRO_S_OK) {
        KRO_ERROR_THIS("CKroMediaFileRenderer::OnTimer, OnRequestData fail, res=" << result);
    }
    if (uLength != uCapacity) {
        KRO_WARNING_THIS(
            "CKroMediaFileRenderer::OnTimer, OnRequestData abnormal, data len is short. "
            "m_nPullingBufferLen="
            << uCapacity << ",uLen=" << uLength);
    }
    return std::min(uLength, uCapacity);
}

}  // namespace kro
