#pragma once

#include "media_file/KroMediaFileSupport.h"

namespace kro {

/// The capturer's per-frame lines are written once in this many calls.
inline constexpr uint32_t kCaptureTracePeriod = 100;

/// The capturer's input file, raw or WAV. It has no lock: its owner serialises the calls, and lends its log tag.
class CKroMediaFileSource {
public:
    enum class Outcome { Complete, EndOfStream, Error };
    struct Frame {
        Outcome eOutcome;
        uint32_t uBytes;  ///< At the start of the buffer; those after them are as the last read left them.
    };

    explicit CKroMediaFileSource(ThisTag owner) : m_owner(owner) {}

    /// False without a WAV reader; nothing else may be called then.
    bool Init() { return m_wav.Init(); }

    /// A WAV file is opened here and stays open until the next path: KRO_S_FALSE when it cannot be.
    KroResult SetPath(std::string path);
    void SetLoop(bool bGoLoop) { m_bGoLoop = bGoLoop; }
    /// Nothing unless a WAV file is open.
    std::optional<KroAudioRawFormat> WavFormat() const;

    /// Opens a raw file anew and reads its first uSize bytes into the buffer; only checks a WAV file.
    KroResult Begin(CKroFrameBuffer& buffer, uint32_t uSize);
    /// Closes a raw file.
    void closeFile();

    /// Reads the next uSize bytes. When looping, an incomplete frame at the end gives way to the first one.
    Frame ReadFrame(CKroFrameBuffer& buffer, uint32_t uSize);

private:
    KroResult openFile(CKroFrameBuffer& buffer, uint32_t uSize);
    uint32_t readFile(CKroFrameBuffer& buffer, uint32_t uSize);
    uint32_t Read(uint8_t* pBuffer, uint32_t uSize);
    void Rewind();

    const ThisTag m_owner;
    std::string m_strFilePath;
    FilePtr m_pFile;
    CKroWavFile m_wav;
    bool m_bGoLoop = true;
};

}  // namespace kro
