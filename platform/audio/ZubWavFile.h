#pragma once

#include "platform/audio/ZubTypes.h"

/// The canonical 44-byte header of a RIFF WAVE file.
struct ZubWavHeader {
    char riffId[4] = {'R', 'I', 'F', 'F'};
    uint32_t uRiffSize = 0;
    char waveId[4] = {'W', 'A', 'V', 'E'};
    char formatId[4] = {'f', 'm', 't', ' '};
    uint32_t uFormatSize = 16;
    uint16_t wFormatTag = kZubFormatTagPcm;
    int16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    int16_t wBitsPerSample = 0;
    char dataId[4] = {'d', 'a', 't', 'a'};
    uint32_t uDataSize = 0;
};
static_assert(sizeof(ZubWavHeader) == 44 && offsetof(ZubWavHeader, nChannels) == 22);
static_assert(offsetof(ZubWavHeader, wBitsPerSample) == 34);

/// Reads or writes one WAV file. Its owner serialises the calls and deletes it, which closes the file.
class IWavFileIO {
public:
    virtual ~IWavFileIO() = default;

    /// szMode is "rb" or "wb". Closes the file that was open. Fails for reading unless the file holds integer PCM.
    virtual ZubResult OpenFile(const char* szPath, const char* szMode) = 0;
    virtual ZubResult CloseFile() = 0;

    /// The file's format in canonical form, whatever chunks it has; the data size is bounded by the file's.
    virtual ZubResult ReadHeader(ZubWavHeader* pHeader) = 0;
    /// Answers the number of bytes read: fewer than asked at the end of the data, 0 without an open file.
    virtual uint32_t ReadData(void* pBuffer, uint32_t uLength) = 0;
    virtual ZubResult RewindData() = 0;

    /// The format of the 16-bit samples to write, before or after OpenFile; mono at 16000 Hz until it is set.
    virtual ZubResult SetFormat(int32_t iChannels, int32_t iSampleRate) = 0;
    /// uCount counts 16-bit values over all channels. The file is complete after every call. ZUB_E_FAIL, and the file
    /// stays as it was, when none is open for writing, when the disk takes no more, or when the data would pass what
    /// the header's sizes can count (4 GiB in all).
    virtual ZubResult WriteSamples(const void* pSamples, uint32_t uCount) = 0;
};

/// Makes a reader and writer that the caller owns; writes null on failure.
KRO_PLATFORM_API ZubResult CreateWavFileIOInst(IWavFileIO** ppFile);
