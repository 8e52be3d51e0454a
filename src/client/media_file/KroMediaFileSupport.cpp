#include "media_file/KroMediaFileSupport.h"

#include <new>
#include <utility>

#include "media_file/KroMediaFileFormats.h"

namespace kro {

bool CKroWavFile::Init() {
    IWavFileIO* pFile = nullptr;
    CreateWavFileIOInst(&pFile);
    m_pWavFileIO.reset(pFile);
    return pFile != nullptr;
}

bool CKroWavFile::Select(const std::string& path, const char* pMode, ThisTag owner) {
    Close();
    m_bWavFile = IsWavPath(path);
    if (m_bWavFile && m_pWavFileIO->OpenFile(path.c_str(), pMode) != ZUB_OK) {
        KRO_ERROR("CKroMediaFileCapturer::CreateWavFileIOInst Failed" << owner);
        return false;
    }
    return true;
}

void CKroWavFile::Close() {
    if (std::exchange(m_bWavFile, false)) {
        m_pWavFileIO->CloseFile();
    }
}

bool CKroFrameBuffer::Reserve(uint32_t uSize) {
    if (uSize > m_uCapacity) {
        m_pData.reset(new (std::nothrow) uint8_t[uSize]());
        m_uCapacity = m_pData ? uSize : 0;
    }
    return uSize <= m_uCapacity;
}

std::optional<std::string> MediaFileSetter::CopyPath(const char* pMethod, const char* pFilePath,
                                                     int32_t iLength) const {
    if (!pFilePath || iLength < 0) {
        KRO_ERROR(pClass << "::" << pMethod << ", Invalid argument, "
                         << (pFilePath ? "iLength < 0" : "pFilePath = NULL") << owner);
        return std::nullopt;
    }
    int32_t iEnd = 0;
    while (iEnd < iLength && pFilePath[iEnd] != '\0') {
        ++iEnd;
    }
    return std::string(pFilePath, pFilePath + iEnd);
}

KroResult MediaFileSetter::Refuse(const OptionFault& fault, uint32_t uFlags) const {
    if (fault.bWrongSize) {
        KRO_ERROR(pClass << "::SetConfig(" << fault.pName << "), Not expected size, uSize: " << fault.uSize
                         << ", expected: " << fault.uRequiredSize << owner);
        return KRO_E_FAIL;
    }
    KRO_ERROR((uFlags == kNullLineNamesCapturer ? "CKroMediaFileCapturer" : pClass)
              << "::SetConfig(" << fault.pName << "), Invalid argument, pValue = NULL" << owner);
    return KRO_E_INVALIDARG;
}

std::optional<uint32_t> MediaFileSetter::ChunkSize(const char* pConfig, const KroAudioRawFormat& format,
                                                   ChunkEnd eEnd) const {
    KRO_DETAIL(pClass << "::SetConfig(KroMediaFileConfig_AuidoRawFormat), detail: ch=" << format.iChannels
                      << ",samplerate=" << format.iSampleRate << ",bitspersample=" << format.iBitsPerSample << owner);
    const std::optional<uint32_t> size = GetAudioChunkSize(format, eEnd);
    if (!size) {
        KRO_ERROR(pClass << "::SetConfig(" << pConfig << "), audio format not right" << owner);
    }
    return size;
}

KroResult MediaFileSetter::ReserveChunk(const char* pConfig, const char* pBuffer, CKroFrameBuffer& buffer,
                                        uint32_t uSize) const {
    const bool bGrows = uSize > buffer.Capacity();
    const KroResult result = Reserve(pConfig, pBuffer, buffer, uSize);
    if (bGrows && result == KRO_S_OK) {
        KRO_DETAIL(pClass << "::SetConfig(" << pConfig << "), m_n" << pBuffer << "Len=" << buffer.Capacity() << owner);
    }
    return result;
}

KroResult MediaFileSetter::Reserve(const char* pConfig, const char* pBuffer, CKroFrameBuffer& buffer,
                                   uint32_t uSize) const {
    if (!buffer.Reserve(uSize)) {
        KRO_ERROR(pClass << "::SetConfig(" << pConfig << "), Invalid pointer, m_p" << pBuffer << " = NULL" << owner);
        return KRO_E_INVALIDPOINTER;
    }
    return KRO_S_OK;
}

void MediaFileSetter::TraceAudioFormatTaken(const KroAudioRawFormat& format) const {
    KRO_INFO(pClass << "::SetConfig(KroMediaFileConfig_AudioRawFormat), format detail, " << format.eRawType << ","
                    << format.iChannels << "," << format.iSampleRate << "," << format.iBitsPerSample << owner);
}

}  // namespace kro
