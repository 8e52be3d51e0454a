#include "media_file/KroMediaFileSource.h"

namespace kro {

KroResult CKroMediaFileSource::SetPath(std::string path) {
    m_strFilePath = std::move(path);
    return m_wav.Select(m_strFilePath, "rb", m_owner) ? KRO_S_OK : KRO_S_FALSE;
}

std::optional<KroAudioRawFormat> CKroMediaFileSource::WavFormat() const {
    ZubWavHeader header;
    if (m_wav->ReadHeader(&header) != ZUB_OK) {
        return std::nullopt;
    }
    return KroAudioRawFormat{KroAudioRawType_PCM, header.nChannels, static_cast<int32_t>(header.nSamplesPerSec),
                             header.wBitsPerSample};
}

KroResult CKroMediaFileSource::Begin(CKroFrameBuffer& buffer, uint32_t uSize) {
    if (m_wav.InUse()) {
        return WavFormat() ? KRO_S_OK : KRO_E_INVALIDPOINTER;
    }
    return openFile(buffer, uSize);
}

KroResult CKroMediaFileSource::openFile(CKroFrameBuffer& buffer, uint32_t uSize) {
    if (m_pFile) {
        closeFile();
    }
    m_pFile.reset(std::fopen(m_strFilePath.c_str(), "rb"));
    if (!m_pFile) {
        KRO_ERROR("CKroMediaFileCapturer::openFile, path=" << m_strFilePath << ", Invalid pointer, m_pFile = NULL"
                                                           << m_owner);
        return KRO_E_INVALIDPOINTER;
    }
    if (uSize != 0 && readFile(buffer, uSize) != uSize) {
        KRO_ERROR("CKroMediaFileCapturer::openFile, failed to read the 1st frame" << m_owner);
        return KRO_E_FAIL;
    }
    KRO_INFO("CKroMediaFileCapturer::openFile OK" << m_owner);
    return KRO_S_OK;
}

void CKroMediaFileSource::closeFile() {
    m_pFile.reset();
    KRO_INFO("CKroMediaFileCapturer::closeFile OK" << m_owner);
}

CKroMediaFileSource::Frame CKroMediaFileSource::ReadFrame(CKroFrameBuffer& buffer, uint32_t uSize) {
    const uint32_t uBytes = readFile(buffer, uSize);
    if (uBytes == uSize) {
        return {Outcome::Complete, uBytes};
    }
    const bool bEnd = m_wav.InUse() || (m_pFile && std::feof(m_pFile.get()));
    return {bEnd ? Outcome::EndOfStream : Outcome::Error, uBytes};
}

uint32_t CKroMediaFileSource::readFile(CKroFrameBuffer& buffer, uint32_t uSize) {
    if (!buffer.Data() || (!m_wav.InUse() && !m_pFile)) {
        KRO_ERROR("CKroMediaFileCapturer::readFile, Invalid pointer, "
                  << (buffer.Data() ? "m_pFile" : "m_pReadingBuffer") << " = NULL" << m_owner);
        return 0;
    }
    if (uSize > buffer.Capacity()) {
        return 0;
    }
    uint32_t uRead = Read(buffer.Data(), uSize);
    if (uRead < uSize && m_bGoLoop) {
        Rewind();
        uRead = Read(buffer.Data(), uSize);
    }
    static CallCounter s_calls;
    if (s_calls.Every(kCaptureTracePeriod)) {
        KRO_DETAIL("CKroMediaFileCapturer::readFile, bytes=" << uRead << m_owner);
    }
    return uRead;
}

uint32_t CKroMediaFileSource::Read(uint8_t* pBuffer, uint32_t uSize) {
    return m_wav.InUse() ? m_wav->ReadData(pBuffer, uSize)
                         : static_cast<uint32_t>(std::fread(pBuffer, 1, uSize, m_pFile.get()));
}

void CKroMediaFileSource::Rewind() {
    if (m_wav.InUse()) {
        m_wav->RewindData();
    } else {
        std::fseek(m_pFile.get(), 0, SEEK_SET);
    }
}

}  // namespace kro
