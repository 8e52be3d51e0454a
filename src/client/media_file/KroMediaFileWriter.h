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

/// The renderer's output files. Raw ones open with their first data and are flushed after every frame. A file stops
/// at its first failed write (a full disk, a WAV file at its size limit) and takes nothing more; that is logged once,
/// as later frames would not line up with what was written. It has no lock: its owner serialises the calls, and lends
/// its log tag.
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

    struct RawFile {
        FilePtr pFile;  ///< Null when a pull could not create it.
        std::string path;
        bool bStopped = false;
    };

    struct TargetFile {
        RawFile file;
        Content eContent = Content::Nothing;
    };

    struct SizedFile {
        RawFile file;
        int32_t iWidth;
        int32_t iHeight;
    };

    KroResult WriteWav(const uint8_t* pData, uint32_t uLength);
    KroResult WriteDump(const PushedMedia& media);
    KroResult WriteRaw(const PushedMedia& media);
    KroResult WritePicture(RawFile* pFile, const PushedMedia& media) const;
    void TracePush(const PushedMedia& media) const;

    /// The file of a push, created if need be; both answer null, with a log line, when that fails.
    RawFile* FileOfSize(const KroVideoRawFormat& format);
    TargetFile* Target();
    FilePtr OpenForPush(const std::string& path) const;

    FilePtr openFile(const std::string& path) const;
    KroResult writeFile(RawFile* pFile, const void* pData, const FilePieces& pieces) const;
    /// KRO_E_FAIL, with the one log line of the recording into `path` when it has not stopped before.
    KroResult Stop(bool& bStopped, const std::string& path) const;
    void closeFile();

    const ThisTag m_owner;
    std::string m_strTargetFile;
    std::optional<TargetFile> m_target;
    std::vector<SizedFile> m_vecFiles;
    CKroWavFile m_wav;
    bool m_bWavStopped = false;
    bool m_bDumpWithFormat = false;
    bool m_bSaveToFile = true;
};

}  // namespace kro
