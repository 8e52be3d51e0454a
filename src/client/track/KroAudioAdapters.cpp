#include "track/KroAudioAdapters.h"

#include "core/KroTrace.h"

namespace kro {
namespace {

KroAudioRawFormat DescribeBlock(const EngineAudioFormat& block) {
    KroAudioRawFormat format{};
    format.eRawType = KroAudioRawType_PCM;
    format.iChannels = block.nChannels;
    format.iSampleRate = static_cast<int32_t>(block.nSamplesPerSec);
    format.iBitsPerSample = block.wBitsPerSample;
    format.uCSI = block.uCSI;
    format.uFlag = block.uFlag;
    return format;
}

}  // namespace

void CKroAudioDataExternalTransport::SetExternalRenderer(IKroExternalRenderer* pRender) {
    KRO_DETAIL_THIS("CKroAudioDataTransport::SetExternalRenderer::SetExternalRenderer()");
    m_pRender = pRender;
}

ZubResult CKroAudioDataExternalTransport::SendData(const uint8_t* pData, uint32_t uLength,
                                                   const EngineAudioFormat* pFormat, uint32_t uTimestamp) {
    if (!m_pRender || !pData || uLength == 0 || !pFormat) {
        return KRO_E_INVALIDPOINTER;
    }
    const KroAudioRawFormat format = DescribeBlock(*pFormat);
    KRO_DETAIL_THIS("CKroAudioDataExternalTransport::SendData(), csi value:" << format.uCSI);
    return m_served.HandOverTo(*m_pRender)
        .RenderMediaData(uTimestamp, KroMediaFormatType_AudioRaw, &format, pData, uLength);
}

CKroMediaExternalProcessing::CKroMediaExternalProcessing() {
    KRO_INFO_THIS("CKroMediaExternalProcessing::CKroMediaExternalProcessing(), this:" << this);
}

CKroMediaExternalProcessing::~CKroMediaExternalProcessing() {
    KRO_INFO_THIS("CKroMediaExternalProcessing::~CKroMediaExternalProcessing(), this:" << this);
}

void CKroMediaExternalProcessing::SetExternalDataProcessing(IKroMediaExternalProcessing* pProcessing) {
    KRO_INFO_THIS("CKroAudioDataExternalProcessing::SetExternalDataProcessing, processing:" << pProcessing);
    m_pProcessing = pProcessing;
}

ZubResult CKroMediaExternalProcessing::OnMediaProcessing(uint8_t* pData, uint32_t uLength,
                                                         const EngineAudioFormat* pFormat, uint64_t uTimestamp,
                                                         uint32_t uPoint) {
    if (!m_pProcessing || !pData || uLength == 0 || !pFormat) {
        KRO_WARNING_THIS("CKroMediaExternalProcessing::OnMediaProcessing, paramters are wrong!");
        return KRO_E_INVALIDPOINTER;
    }
    const KroAudioRawFormat format = DescribeBlock(*pFormat);
    return m_served.HandOverTo(*m_pProcessing).ProcessMediaData(0, &format, pData, uLength, uTimestamp, uPoint);
}

}  // namespace kro
