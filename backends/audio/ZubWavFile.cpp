/*
 * Reads and writes PCM WAV files through an object that is closed, reading or writing. Opening for
 * reading walks the chunks up to the samples and keeps a rebuilt header, the place where the data
 * starts and the count of unread bytes, from which ReadData and RewindData work. Writing keeps a
 * count of bytes written and renews the header after each batch of samples, so the file can be
 * read between calls. SetFormat works before or after opening, and its format also holds for files
 * written later.
 */
#include "platform/audio/ZubWavFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <string_view>

#include "backends/util/YqProbe.h"

namespace zub {
namespace {

static_assert(std::endian::native == std::endian::little, "The records below are read and written as they lie");

constexpr uint16_t kFormatTagExtensible = 0xFFFE;
constexpr int32_t kMaxFileChannels = 64;
constexpr int32_t kMaxFileRate = 768000;

struct ChunkHeader {
    bool Is(const char (&name)[4]) const { return std::memcmp(id, name, sizeof(id)) == 0; }

    char id[4] = {};
    uint32_t uSize = 0;
};

// The RIFF size leaves out the chunk header it stands in, so it is the data size plus the rest of
// the file header.
constexpr uint32_t kRiffOverhead = sizeof(ZubWavHeader) - sizeof(ChunkHeader);

/// The "fmt " chunk as far as it is read; the fields from wExtensionSize on exist in the extensible form only.
struct FormatChunk {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t wExtensionSize = 0;
    uint16_t wValidBits = 0;
    uint32_t uChannelMask = 0;
    // The first four bytes of the 16-byte sub-format GUID, which carry the actual format tag.
    uint32_t uSubFormatTag = 0;
};

std::optional<ZubWavHeader> MakeHeader(int64_t iChannels, int64_t iRate, int32_t iBits) {
    // Takes 64-bit numbers so that an unsigned rate from a file cannot turn negative before the
    // check. At the limits a frame has 64 * 32 / 8 = 256 bytes, and 256 * 768000 = 196608000 bytes
    // per second still fits its field.
    if (iChannels < 1 || iChannels > kMaxFileChannels || iRate < 1 || iRate > kMaxFileRate || iBits < 8 || iBits > 32 ||
        iBits % 8 != 0) {
        return std::nullopt;
    }
    ZubWavHeader header;
    header.nChannels = static_cast<int16_t>(iChannels);
    header.nSamplesPerSec = static_cast<uint32_t>(iRate);
    header.wBitsPerSample = static_cast<int16_t>(iBits);
    header.nBlockAlign = static_cast<uint16_t>(iChannels * iBits / 8);
    header.nAvgBytesPerSec = header.nBlockAlign * header.nSamplesPerSec;
    return header;
}

/// One thread at a time.
class CWavFile final : public IWavFileIO {
public:
    ZubResult OpenFile(const char* szPath, const char* szMode) override {
        // The previous file is closed even if the new arguments are refused.
        CloseFile();
        if (!szPath || !szMode) {
            return ZUB_E_INVALID_PARAMETER;
        }
        const std::string_view mode = szMode;
        if ((mode == "rb" && OpenForReading(szPath)) || (mode == "wb" && OpenForWriting(szPath))) {
            return ZUB_OK;
        }
        // A failed attempt can leave the stream open, and for writing the mode is already set;
        // this puts both back.
        CloseFile();
        return ZUB_E_FAIL;
    }

    ZubResult CloseFile() override {
        const bool bWasOpen = m_eMode != Mode::Closed;
        m_file.close();
        m_eMode = Mode::Closed;
        return bWasOpen ? ZUB_OK : ZUB_E_FAIL;
    }

    ZubResult ReadHeader(ZubWavHeader* pHeader) override {
        if (m_eMode != Mode::Reading || !pHeader) {
            return ZUB_E_FAIL;
        }
        *pHeader = m_readHeader;
        return ZUB_OK;
    }

    uint32_t ReadData(void* pBuffer, uint32_t uLength) override {
        if (m_eMode != Mode::Reading || !pBuffer) {
            return 0;
        }
        // Stops at the end of the data, so that later chunks are not taken for samples: with 100
        // bytes unread, a request for 160 gives 100 and the next one 0.
        m_file.read(static_cast<char*>(pBuffer), std::min(uLength, m_uUnread));
        const auto uRead = static_cast<uint32_t>(m_file.gcount());
        m_uUnread -= uRead;
        return uRead;
    }

    ZubResult RewindData() override {
        if (m_eMode != Mode::Reading) {
            return ZUB_E_FAIL;
        }
        m_uUnread = m_readHeader.uDataSize;
        return Seek(m_iDataStart) ? ZUB_OK : ZUB_E_FAIL;
    }

    ZubResult SetFormat(int32_t iChannels, int32_t iSampleRate) override {
        const std::optional<ZubWavHeader> header = MakeHeader(iChannels, iSampleRate, 16);
        if (!header) {
            return ZUB_E_INVALID_PARAMETER;
        }
        m_writeHeader = *header;
        // While writing, the header on disk is replaced at once, and samples already written then
        // count as being in the new format. In the other modes the format is only remembered.
        return m_eMode != Mode::Writing || WriteHeader() ? ZUB_OK : ZUB_E_FAIL;
    }

    ZubResult WriteSamples(const void* pSamples, uint32_t uCount) override {
        YQ_PROBE(__func__, uCount);
        const uint64_t uBytes = uint64_t{uCount} * sizeof(int16_t);
        // m_uWritten grows only past this check, so the subtraction cannot wrap and the RIFF size
        // stays within 32 bits.
        if (m_eMode != Mode::Writing || (!pSamples && uCount > 0) || uBytes > UINT32_MAX - kRiffOverhead - m_uWritten) {
            return ZUB_E_FAIL;
        }
        // The header follows the samples, so that it never promises more than a full disk has taken.
        if (!WriteAt(sizeof(ZubWavHeader) + uint64_t{m_uWritten}, pSamples, uBytes)) {
            return ZUB_E_FAIL;
        }
        // Counted only once the samples are written, so the next call writes over whatever a
        // failed one left behind.
        m_uWritten += static_cast<uint32_t>(uBytes);
        return WriteHeader() ? ZUB_OK : ZUB_E_FAIL;
    }

private:
    enum class Mode { Closed, Reading, Writing };

    bool OpenForReading(const char* szPath) {
        m_file.open(szPath, std::ios::in | std::ios::binary | std::ios::ate);
        // The file was opened at its end, so the position is its size.
        const int64_t iFileSize = m_file.tellg();
        ChunkHeader riff;
        char form[4] = {};
        if (!Seek(0) || !Read(riff) || !Read(form) || !riff.Is(m_readHeader.riffId) ||
            std::memcmp(form, m_readHeader.waveId, sizeof(form)) != 0) {
            return false;
        }
        std::optional<ZubWavHeader> header;
        for (ChunkHeader chunk; Read(chunk);) {
            const int64_t iStart = m_file.tellg();
            if (chunk.Is(m_readHeader.dataId)) {
                // Samples are of no use without a format, so the "fmt " chunk has to come first. A
                // size beyond the end of the file is cut down: 1000 bytes announced with 600 left
                // give 600.
                return header && BeginData(*header, iStart, std::clamp<int64_t>(iFileSize - iStart, 0, chunk.uSize));
            }
            if (chunk.Is(m_readHeader.formatId)) {
                header = ReadFormat(chunk.uSize);
            }
            // Chunks of odd size are followed by a padding byte: one of 5 bytes starting at 20
            // puts the next at 26. Seeking there also makes up for however much of the chunk
            // ReadFormat took.
            const int64_t iNext = iStart + chunk.uSize + chunk.uSize % 2;
            if (iNext >= iFileSize || !Seek(iNext)) {
                break;
            }
        }
        return false;
    }

    std::optional<ZubWavHeader> ReadFormat(uint32_t uChunkSize) {
        FormatChunk format;
        // The plain form has 16 bytes, which leaves the extension fields at zero; of a longer
        // chunk only the record's 28 bytes are read. A chunk too short to reach wBitsPerSample
        // leaves it zero, and MakeHeader refuses that.
        if (!Read(format, uChunkSize)) {
            return std::nullopt;
        }
        const uint32_t uTag = format.wFormatTag == kFormatTagExtensible ? format.uSubFormatTag : format.wFormatTag;
        return uTag == kZubFormatTagPcm ? MakeHeader(format.nChannels, format.nSamplesPerSec, format.wBitsPerSample)
                                        : std::nullopt;
    }

    bool BeginData(const ZubWavHeader& header, int64_t iStart, int64_t iSize) {
        const auto uSize = static_cast<uint32_t>(std::min<int64_t>(iSize, UINT32_MAX - kRiffOverhead));
        m_readHeader = header;
        // Only whole frames count: 603 bytes of 16-bit stereo, at 4 bytes a frame, become 600.
        // MakeHeader lets no block size below 1 through, so the division is defined.
        m_readHeader.uDataSize = m_uUnread = uSize - uSize % header.nBlockAlign;
        m_readHeader.uRiffSize = m_readHeader.uDataSize + kRiffOverhead;
        m_iDataStart = iStart;
        m_eMode = Mode::Reading;
        return true;
    }

    bool OpenForWriting(const char* szPath) {
        m_file.open(szPath, std::ios::out | std::ios::binary | std::ios::trunc);
        m_uWritten = 0;
        m_eMode = Mode::Writing;
        // Even a file that never gets a sample has a complete header, with a data size of 0.
        return WriteHeader();
    }

    bool WriteHeader() {
        m_writeHeader.uDataSize = m_uWritten;
        m_writeHeader.uRiffSize = m_uWritten + kRiffOverhead;
        return WriteAt(0, &m_writeHeader, sizeof(m_writeHeader));
    }

    bool WriteAt(uint64_t uPosition, const void* pData, uint64_t uBytes) {
        // Flushing makes a full disk show up in this call's result instead of at some later write
        // or at closing.
        return Seek(static_cast<int64_t>(uPosition)) &&
               m_file.write(static_cast<const char*>(pData), static_cast<std::streamsize>(uBytes)).flush();
    }

    bool Seek(int64_t iPosition) {
        // A read that hit the end of the file leaves the stream failed, and seekg would then
        // refuse to move. A file stream has one position for both directions, so this serves
        // writing as well.
        m_file.clear();
        return !m_file.seekg(iPosition).fail();
    }

    template <class Record>
    bool Read(Record& record, size_t uLimit = sizeof(Record)) {
        const auto iSize = static_cast<std::streamsize>(std::min(uLimit, sizeof(Record)));
        return !m_file.read(reinterpret_cast<char*>(&record), iSize).fail();
    }

    std::fstream m_file;
    Mode m_eMode = Mode::Closed;
    ZubWavHeader m_readHeader;
    int64_t m_iDataStart = 0;
    uint32_t m_uUnread = 0;
    // Files are mono with 16 bits until SetFormat says otherwise. These values pass MakeHeader's
    // checks, so there is a header to dereference.
    ZubWavHeader m_writeHeader = *MakeHeader(1, kZubWidebandSampleRate, 16);
    uint32_t m_uWritten = 0;
};

}  // namespace
}  // namespace zub

ZubResult CreateWavFileIOInst(IWavFileIO** ppFile) {
    if (!ppFile) {
        return ZUB_E_INVALID_PARAMETER;
    }
    *ppFile = YqJournal(__func__) ? nullptr : new (std::nothrow) zub::CWavFile;
    // The caller's pointer has been overwritten either way; it is null if YqJournal answered true
    // or memory ran out.
    return *ppFile ? ZUB_OK : ZUB_E_FAIL;
}
