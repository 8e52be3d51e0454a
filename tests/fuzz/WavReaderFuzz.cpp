// Any bytes as a WAV file: the reader refuses them, or delivers exactly the whole frames that its header promises.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "platform/audio/ZubWavFile.h"

namespace {

struct ScratchFile {
    ~ScratchFile() { std::filesystem::remove(path); }

    const std::string path =
        (std::filesystem::temp_directory_path() / ("kro-fuzz-" + std::to_string(std::random_device()()))).string();
};

void Require(bool bCondition) {
    if (!bCondition) {
        std::abort();
    }
}

size_t ReadToEnd(IWavFileIO& file) {
    size_t uTotal = 0;
    for (char buffer[100]; const uint32_t uRead = file.ReadData(buffer, sizeof(buffer));) {
        uTotal += uRead;
    }
    return uTotal;
}

void Check(const std::string& content) {
    static const ScratchFile s_scratch;
    std::ofstream(s_scratch.path, std::ios::binary) << content;
    IWavFileIO* pFile = nullptr;
    Require(CreateWavFileIOInst(&pFile) == ZUB_OK);
    const std::unique_ptr<IWavFileIO> pOwner(pFile);
    if (pFile->OpenFile(s_scratch.path.c_str(), "rb") != ZUB_OK) {
        Require(ReadToEnd(*pFile) == 0);
        return;
    }
    ZubWavHeader header;
    Require(pFile->ReadHeader(&header) == ZUB_OK);
    Require(header.nChannels > 0 && header.nSamplesPerSec > 0 && header.uDataSize % header.nBlockAlign == 0);
    Require(ReadToEnd(*pFile) == header.uDataSize);
    Require(pFile->RewindData() == ZUB_OK && ReadToEnd(*pFile) == header.uDataSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize) {
    std::string content(pData, pData + uSize);
    Check(content);

    // The same bytes as damage to a sound file, which gets past the magic numbers without a corpus.
    const ZubWavHeader sound{.nChannels = 2, .nSamplesPerSec = 8000, .wBitsPerSample = 16, .uDataSize = 64};
    content.resize(std::max(uSize, sizeof(sound)));
    for (size_t i = 0; i < sizeof(sound); ++i) {
        content[i] = static_cast<char>(content[i] ^ reinterpret_cast<const char*>(&sound)[i]);
    }
    Check(content);
    return 0;
}
