// What the file capturer and the file renderer do alike.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/KroOptionTable.h"
#include "core/KroTrace.h"
#include "kro/KroAudioFormat.h"
#include "media_file/KroMediaFileFormats.h"
#include "platform/audio/ZubWavFile.h"

namespace kro {

struct FileCloser {
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

/// The audio engine's WAV reader and writer, in use while the owner's path names a WAV file.
class CKroWavFile {
public:
    /// False when the audio engine gives none; only Close may be called then.
    bool Init();
    /// Closes the open file, and opens the path if it names a WAV file. False when that fails; it is in use even so.
    bool Select(const std::string& path, const char* pMode, ThisTag owner);
    void Close();

    bool InUse() const { return m_bWavFile; }
    IWavFileIO* operator->() const { return m_pWavFileIO.get(); }

private:
    std::unique_ptr<IWavFileIO> m_pWavFileIO;
    bool m_bWavFile = false;
};

/// Room for one frame or chunk. It only grows, and starts as zeros whenever it does.
class CKroFrameBuffer {
public:
    /// False, and empty, without memory.
    bool Reserve(uint32_t uSize);
    uint8_t* Data() const { return m_pData.get(); }
    uint32_t Capacity() const { return m_uCapacity; }

private:
    std::unique_ptr<uint8_t[]> m_pData;
    uint32_t m_uCapacity = 0;
};

/// The checks and log lines of the two classes' setters.
struct MediaFileSetter {
    /// A row flag of the renderer: its line for a null value names the capturer, and log readers expect that.
    static constexpr uint32_t kNullLineNamesCapturer = 1;

    /// A host's path up to its first NUL; nothing for a null path or a negative length.
    std::optional<std::string> CopyPath(const char* pMethod, const char* pFilePath, int32_t iLength) const;

    /// The body of SetConfig.
    template <typename Table, typename Owner>
    KroResult Apply(const Table& rows, Owner& object, uint32_t uId, void* pValue, uint32_t uSize) const {
        const auto* pRow = FindOption(rows, uId);
        if (!pRow) {
            return KRO_E_NOTIMPL;
        }
        std::optional<KroResult> refusal;
        const KroResult result = pRow->Apply(object, pValue, uSize,
                                             [&](const OptionFault& fault) { refusal = Refuse(fault, pRow->uFlags); });
        return refusal.value_or(result);
    }

    /// Logs the fault, the size first, and answers its code.
    KroResult Refuse(const OptionFault& fault, uint32_t uFlags = 0) const;

    /// The bytes of one chunk; nothing, with a log line, for an unusable format.
    std::optional<uint32_t> ChunkSize(const char* pConfig, const KroAudioRawFormat& format, ChunkEnd eEnd) const;
    /// Makes room in `buffer`; KRO_E_INVALIDPOINTER without memory. The two names are for the log.
    KroResult Reserve(const char* pConfig, const char* pBuffer, CKroFrameBuffer& buffer, uint32_t uSize) const;
    /// The same for audio, where growth is logged.
    KroResult ReserveChunk(const char* pConfig, const char* pBuffer, CKroFrameBuffer& buffer, uint32_t uSize) const;
    void TraceAudioFormatTaken(const KroAudioRawFormat& format) const;

    const char* pClass;
    ThisTag owner;
};

}  // namespace kro
