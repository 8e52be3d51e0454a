#pragma once

#include <vector>

#include "media_file/KroMediaFileFormats.h"
#include "media_file/KroMediaFileSupport.h"

namespace kro {

/// The arguments of a push.
struct PushedMedia {
    KroMediaFormatType eFormatType;
    const void* pFormat;
    const uint8_t* pData;
    uint32_t uLength;
};

/// The renderer's output files. Raw ones open with their first data and are flushed after every frame. It has no
/// lock: its owner serialises the calls, and lends its log tag.
class CKroMediaFileWriter {
public:
    explicit CKroMediaFileWriter(ThisTag owner) : m_owner(owner) {}

    /// False without a WAV writer; only Uninit may be called then.
    bool Init() { return m_wav.Init(); }
    void Uninit();

    /// Finishes an open WAV file, and creates the new one if the path names one.
    KroResult SetTarget(std::string path);
    bool IsWav() const { return m_wav.InUse(); }
    void SetWavFormat(const KroAudioRawFormat& format);
    /// Also closes and forgets the raw files.
    void SetDumpWithFormat(bool bDump);
    void SetSaveToFile(bool bSave) { m_bSaveToFile = bSave; }

    KroResult WritePushed(const PushedMedia& media);
    void WritePulled(KroMediaFormatType eFormatType, const uint8_t* pData, uint32_t uLength);

private:
    /// What the raw file at the target path holds; audio and a dump never share it.
    enum class Content { Nothing, Audio, Dump };

    struct TargetFile {
        FilePtr pFile;  ///< Null when a pull could not create it.
        Content eContent = Content::Nothing;
    };

    struct SizedFile {
        FilePtr pFile;
        int32_t iWidth;
        int32_t iHeight;
    };

    KroResult WriteWav(const uint8_t* pData, uint32_t uLength);
    KroResult WriteDump(const PushedMedia& media);
    KroResult WriteRaw(const PushedMedia& media);
    KroResult WritePicture(std::FILE* pFile, const PushedMedia& media) const;
    void TracePush(const PushedMedia& media) const;

    /// The file of a push, created if need be; both answer null, with a log line, when that fails.
    std::FILE* FileOfSize(const KroVideoRawFormat& format);
    TargetFile* Target();
    FilePtr OpenForPush(const std::string& path) const;

    FilePtr openFile(const std::string& path) const;
    KroResult writeFile(std::FILE* pFile, const void* pData, const FilePieces& pieces) const;
    void closeFile();

    const ThisTag m_owner;
    std::string m_strTargetFile;
    std::optional<TargetFile> m_target;
    std::vector<SizedFile> m_vecFiles;
    CKroWavFile m_wav;
    bool m_bDumpWithFormat = false;
    bool m_bSaveToFile = true;
};

}  // namespace kro
