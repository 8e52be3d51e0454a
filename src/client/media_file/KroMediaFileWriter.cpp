#include "media_file/KroMediaFileWriter.h"

#include <algorithm>
#include <utility>

#include "kro/KroMediaFile.h"

namespace kro {
namespace {

constexpr uint32_t kRenderTracePeriod = 300;

bool WriteRows(std::FILE* pFile, const uint8_t* pData, const ByteRows& rows) {
    for (size_t i = 0; i < rows.uCount; ++i) {
        if (std::fwrite(pData + rows.uOffset + i * rows.uStride, 1, rows.uWidth, pFile) != rows.uWidth) {
            return false;
        }
    }
    return true;
}

/// Nothing for an I420 picture whose record does not fit its data.
std::optional<FilePieces> PiecesOfPicture(const PushedMedia& media) {
    const auto format = ReadValue<KroVideoRawFormat>(media.pFormat);
    if (format.eRawType != KroI420) {
        return WholeBlock(media.uLength);
    }
    if (media.eFormatType == KroMediaFormatType_VideoRawEx) {
        return FindI420Planes(ReadValue<KroVideoRawFormatEx>(media.pFormat), media.uLength);
    }
    // The short record has no plane tables, so only a packed picture can be understood.
    return media.uLength == GetRawFrameSize(format) ? std::optional(WholeBlock(media.uLength)) : std::nullopt;
}

}  // namespace

void CKroMediaFileWriter::Uninit() {
    closeFile();
    m_wav.Close();
}

KroResult CKroMediaFileWriter::SetTarget(std::string path) {
    m_strTargetFile = std::move(path);
    m_bWavStopped = false;
    return m_wav.Select(m_strTargetFile, "wb", m_owner) ? KRO_S_OK : KRO_E_INVALIDPOINTER;
}

void CKroMediaFileWriter::SetWavFormat(const KroAudioRawFormat& format) {
    if (m_wav.InUse()) {
        m_wav->SetFormat(static_cast<uint16_t>(format.iChannels), format.iSampleRate);
    }
}

void CKroMediaFileWriter::SetDumpWithFormat(bool bDump) {
    m_bDumpWithFormat = bDump;
    closeFile();
}

KroResult CKroMediaFileWriter::WritePushed(const PushedMedia& media) {
    if (m_wav.InUse()) {
        return IsVideo(media.eFormatType) ? KRO_E_INVALIDARG : WriteWav(media.pData, media.uLength);
    }
    if (IsRawPicture(media.eFormatType) && !media.pFormat) {
        return KRO_E_INVALIDARG;
    }
    return m_bDumpWithFormat ? WriteDump(media) : WriteRaw(media);
}

void CKroMediaFileWriter::WritePulled(KroMediaFormatType eFormatType, const uint8_t* pData, uint32_t uLength) {
    if (m_wav.InUse()) {
        WriteWav(pData, uLength);
        return;
    }
    const bool bAudio = eFormatType == KroMediaFormatType_AudioRaw;
    if (bAudio && !m_target) {
        m_target = TargetFile{{openFile(m_strTargetFile), m_strTargetFile}};
        if (!m_target->file.pFile) {
            KRO_ERROR("CKroMediaFileRenderer::OnTimer, OpenFile fail, res=" << KRO_E_INVALIDPOINTER << m_owner);
        }
    }
    if (!m_bSaveToFile || (bAudio && m_target->eContent == Content::Dump)) {
        return;
    }
    if (bAudio) {
        m_target->eContent = Content::Audio;
    }
    writeFile(bAudio ? &m_target->file : nullptr, pData, WholeBlock(uLength));
}

KroResult CKroMediaFileWriter::WriteWav(const uint8_t* pData, uint32_t uLength) {
    if (!m_bSaveToFile) {
        return KRO_S_OK;
    }
    if (m_bWavStopped || m_wav->WriteSamples(pData, uLength / sizeof(int16_t)) != ZUB_OK) {
        return Stop(m_bWavStopped, m_strTargetFile);
    }
    return KRO_S_OK;
}

KroResult CKroMediaFileWriter::WriteDump(const PushedMedia& media) {
    const bool bWrite = m_bSaveToFile && IsRawPicture(media.eFormatType);
    if (bWrite && m_target && m_target->eContent == Content::Audio) {
        m_target.reset();  // A dump can only be read when it begins with a header.
    }
    TargetFile* pTarget = Target();
    if (!pTarget) {
        return KRO_E_INVALIDPOINTER;
    }
    if (!bWrite) {
        return KRO_S_OK;
    }
    pTarget->eContent = Content::Dump;
    const RawFrameHeader header{.eFormatType = media.eFormatType,
                                .uLength = media.pData ? media.uLength : 0,
                                .format = ReadValue<KroVideoRawFormat>(media.pFormat)};
    const KroResult result = writeFile(&pTarget->file, &header, WholeBlock(sizeof(header)));
    return KroFailed(result) ? result : writeFile(&pTarget->file, media.pData, WholeBlock(media.uLength));
}

KroResult CKroMediaFileWriter::WriteRaw(const PushedMedia& media) {
    const bool bPicture = IsRawPicture(media.eFormatType);
    RawFile* pFile = nullptr;
    if (bPicture) {
        pFile = FileOfSize(ReadValue<KroVideoRawFormat>(media.pFormat));
        if (!pFile) {
            return KRO_E_INVALIDPOINTER;
        }
    } else if (media.eFormatType == KroMediaFormatType_AudioRaw) {
        TargetFile* pTarget = Target();
        if (!pTarget) {
            return KRO_E_INVALIDPOINTER;
        }
        pFile = &pTarget->file;
    }
    if (!m_bSaveToFile) {
        return KRO_S_OK;
    }
    TracePush(media);
    return bPicture ? WritePicture(pFile, media) : writeFile(pFile, media.pData, WholeBlock(media.uLength));
}

KroResult CKroMediaFileWriter::WritePicture(RawFile* pFile, const PushedMedia& media) const {
    const std::optional<FilePieces> pieces = PiecesOfPicture(media);
    if (!pieces) {
        KRO_ERROR("CKroMediaFileRenderer::RenderMediaData, Invalid argument, planes do not fit uLength="
                  << media.uLength << m_owner);
        return KRO_E_INVALIDARG;
    }
    return writeFile(pFile, media.pData, *pieces);
}

void CKroMediaFileWriter::TracePush(const PushedMedia& media) const {
    static CallCounter s_calls;
    if (s_calls.Every(kRenderTracePeriod)) {
        // An audio record is as long, and shows its channels and rate as the width and height.
        const bool bHasRecord = media.pFormat && media.eFormatType <= KroMediaFormatType_VideoRawEx;
        const auto format = bHasRecord ? ReadValue<KroVideoRawFormat>(media.pFormat) : KroVideoRawFormat{};
        KRO_INFO("CKroMediaFileRenderer::RenderMediaData, RawType=" << format.eRawType << ", width=" << format.iWidth
                                                                    << ", height=" << format.iHeight << m_owner);
    }
}

CKroMediaFileWriter::RawFile* CKroMediaFileWriter::FileOfSize(const KroVideoRawFormat& format) {
    for (SizedFile& sized : m_vecFiles) {
        if (sized.iWidth == format.iWidth && sized.iHeight == format.iHeight) {
            return &sized.file;
        }
    }
    std::string path = SizedFileName(m_strTargetFile, format.iWidth, format.iHeight);
    FilePtr pFile = OpenForPush(path);
    if (!pFile) {
        return nullptr;
    }
    m_vecFiles.push_back({{std::move(pFile), std::move(path)}, format.iWidth, format.iHeight});
    return &m_vecFiles.back().file;
}

CKroMediaFileWriter::TargetFile* CKroMediaFileWriter::Target() {
    if (!m_target) {
        FilePtr pFile = OpenForPush(m_strTargetFile);
        if (!pFile) {
            return nullptr;
        }
        m_target = TargetFile{{std::move(pFile), m_strTargetFile}};
    }
    return &*m_target;
}

FilePtr CKroMediaFileWriter::OpenForPush(const std::string& path) const {
    FilePtr pFile = openFile(path);
    if (!pFile) {
        KRO_ERROR("CKroMediaFileRenderer::RenderMediaData, openFile, res return " << KRO_E_INVALIDPOINTER << m_owner);
    }
    return pFile;
}

FilePtr CKroMediaFileWriter::openFile(const std::string& path) const {
    FilePtr pFile(std::fopen(path.c_str(), "wb"));
    if (pFile) {
        KRO_DETAIL("CKroMediaFileRenderer::openFile OK" << m_owner);
    } else {
        KRO_ERROR("CKroMediaFileRenderer::openFile, Invalid pointer, *pFile = NULL" << m_owner);
    }
    return pFile;
}

KroResult CKroMediaFileWriter::writeFile(RawFile* pFile, const void* pData, const FilePieces& pieces) const {
    if (!pFile || !pFile->pFile) {
        KRO_ERROR("CKroMediaFileRenderer::writeFile, Invalid argument, pFile = NULL" << m_owner);
        return KRO_E_INVALIDARG;
    }
    if (pFile->bStopped) {
        return KRO_E_FAIL;
    }
    if (!pData) {
        return KRO_S_OK;
    }
    std::FILE* pStream = pFile->pFile.get();
    const auto write = [&](const ByteRows& rows) {
        return WriteRows(pStream, static_cast<const uint8_t*>(pData), rows);
    };
    if (!std::ranges::all_of(pieces, write) || std::fflush(pStream) != 0) {
        return Stop(pFile->bStopped, pFile->path);
    }
    return KRO_S_OK;
}

KroResult CKroMediaFileWriter::Stop(bool& bStopped, const std::string& path) const {
    if (!std::exchange(bStopped, true)) {
        KRO_ERROR("CKroMediaFileRenderer::writeFile, failed to write, the recording into " << path << " stops here"
                                                                                           << m_owner);
    }
    return KRO_E_FAIL;
}

void CKroMediaFileWriter::closeFile() {
    m_target.reset();
    m_vecFiles.clear();
    KRO_DETAIL("CKroMediaFileRenderer::closeFile OK" << m_owner);
}

}  // namespace kro
