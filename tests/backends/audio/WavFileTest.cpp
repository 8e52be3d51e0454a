/*
 * Tests the WAV reader and writer behind IWavFileIO with files built byte by byte. Bytes makes the
 * fields, Chunk and Format the chunks, and Riff the whole file, for input and expected content
 * alike. A test either opens its file for writing and compares Content with a built one, or hands
 * a built one to Open and takes the data back through Read.
 */
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/audio/ZubWavFile.h"
#include "support/Results.h"

namespace kro::test {
namespace {

using namespace std::string_literals;

// Copies the low bytes as they lie in memory, so a little-endian host gives the order that WAV
// wants: Bytes(1, 2) is 01 00. uCount may be 4 at most.
std::string Bytes(uint32_t uValue, size_t uCount = 4) {
    return {reinterpret_cast<const char*>(&uValue), uCount};
}

std::string Chunk(const char* pId, const std::string& body) {
    // The size leaves out the pad byte that brings an odd body to an even length: "odd" has size 3
    // and takes 4 bytes.
    return pId + Bytes(static_cast<uint32_t>(body.size())) + body + std::string(body.size() % 2, '\0');
}

std::string Format(uint32_t uTag, uint32_t uChannels, uint32_t uRate, uint32_t uBits, const std::string& rest = "") {
    const uint32_t uAlign = uChannels * uBits / 8;
    return Chunk("fmt ", Bytes(uTag, 2) + Bytes(uChannels, 2) + Bytes(uRate) + Bytes(uRate * uAlign) +
                             Bytes(uAlign, 2) + Bytes(uBits, 2) + rest);
}

std::string Riff(const std::string& chunks) {
    return Chunk("RIFF", "WAVE" + chunks);
}

class WavFile : public ::testing::Test {
protected:
    void SetUp() override {
        IWavFileIO* pFile = nullptr;
        ASSERT_OK(CreateWavFileIOInst(&pFile));
        m_pFile.reset(pFile);
    }

    void TearDown() override {
        m_pFile.reset();
        std::filesystem::remove(m_path);
    }

    ZubResult Open(const std::string& content) {
        m_pFile->CloseFile();
        std::ofstream(m_path, std::ios::binary) << content;
        return m_pFile->OpenFile(m_path.c_str(), "rb");
    }

    std::string Read(uint32_t uLength) {
        std::string data(uLength, '\0');
        data.resize(m_pFile->ReadData(data.data(), uLength));
        return data;
    }

    std::string Content() const {
        std::ostringstream content;
        content << std::ifstream(m_path, std::ios::binary).rdbuf();
        return content.str();
    }

    const std::string m_path = ::testing::TempDir() + "kro-" + std::to_string(std::random_device()()) + ".wav";
    std::unique_ptr<IWavFileIO> m_pFile;
};

TEST_F(WavFile, IsCompleteAfterEveryWrite) {
    EXPECT_EQ(m_pFile->WriteSamples("ab", 1), ZUB_E_FAIL);
    ASSERT_OK(m_pFile->OpenFile(m_path.c_str(), "wb"));
    EXPECT_EQ(m_pFile->SetFormat(0, 8000), ZUB_E_INVALID_PARAMETER);
    EXPECT_OK(m_pFile->SetFormat(2, 44100));
    EXPECT_OK(m_pFile->WriteSamples("abcd", 2));
    EXPECT_EQ(Content(), Riff(Format(1, 2, 44100, 16) + Chunk("data", "abcd")));
    EXPECT_OK(m_pFile->WriteSamples("efgh", 2));
    // The RIFF size counts up to 4 GiB: a write past that is refused before a byte of it is read.
    EXPECT_EQ(m_pFile->WriteSamples("ijkl", (UINT32_MAX - 36 - 8) / 2 + 1), ZUB_E_FAIL);
    EXPECT_OK(m_pFile->CloseFile());
    EXPECT_EQ(Content(), Riff(Format(1, 2, 44100, 16) + Chunk("data", "abcdefgh")));
}

TEST_F(WavFile, ReadsOnlyTheDataChunkAndHandsOverACanonicalHeader) {
    const std::string extension = Bytes(22, 2) + Bytes(16, 2) + Bytes(3) + Bytes(1) + std::string(12, 'g');
    ASSERT_OK(Open(Riff(Chunk("JUNK", "odd") + Format(0xFFFE, 2, 22050, 16, extension) + Chunk("data", "abcdefgh") +
                        Chunk("LIST", "tail"))));
    ZubWavHeader header;
    ASSERT_OK(m_pFile->ReadHeader(&header));
    // The header must be 44 bytes with tag 1 and a RIFF size of 36 + 8, as if the JUNK and LIST
    // chunks and the extension were not there.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header), sizeof(header)) + "abcdefgh",
              Riff(Format(1, 2, 22050, 16) + Chunk("data", "abcdefgh")));
    EXPECT_EQ(Read(6), "abcdef");
    EXPECT_EQ(Read(6), "gh");
    EXPECT_EQ(Read(6), "");
    EXPECT_OK(m_pFile->RewindData());
    EXPECT_EQ(Read(2), "ab");
}

TEST_F(WavFile, BoundsTheDataByTheFileInWholeFrames) {
    // The chunk claims UINT32_MAX bytes but 5 follow; at 2 bytes a frame, 4 can be read and the e
    // is dropped.
    ASSERT_OK(Open(Riff(Format(1, 1, 8000, 16)) + "data" + Bytes(UINT32_MAX) + "abcde"));
    EXPECT_EQ(Read(100), "abcd");
}

TEST_F(WavFile, RefusesWhatItCannotRead) {
    const std::string data = Chunk("data", "abcd");
    const std::string good = Riff(Format(1, 1, 8000, 16) + data);
    // The cuts at 30 and 42 fall inside the format chunk and the data chunk's size. The JUNK size
    // plus its 8-byte header wraps to 0 in 32 bits, so a 32-bit position would never move on.
    // 0x8000 channels of 2 bytes make a frame of 65536, which the 16-bit field holds as 0.
    const std::string files[] = {"",
                                 good.substr(0, 30),
                                 good.substr(0, 42),
                                 "RIFX" + good.substr(4),
                                 Riff(data),
                                 Riff(Chunk("fmt ", "\1\0"s) + data),
                                 Riff("JUNK" + Bytes(UINT32_MAX - 7) + Format(1, 1, 8000, 16) + data),
                                 Riff(Format(3, 1, 8000, 32) + data),
                                 Riff(Format(1, 0, 8000, 16) + data),
                                 Riff(Format(1, 0x8000, 8000, 16) + data),
                                 Riff(Format(1, 1, 0, 16) + data),
                                 Riff(Format(1, 1, UINT32_MAX, 16) + data),
                                 Riff(Format(1, 1, 8000, 4) + data)};
    for (const std::string& file : files) {
        ZubWavHeader header;
        EXPECT_EQ(Open(file), ZUB_E_FAIL) << &file - files;
        EXPECT_EQ(m_pFile->ReadHeader(&header), ZUB_E_FAIL);
        EXPECT_EQ(Read(2), "");
    }
    EXPECT_OK(Open(good));
    // m_path is a regular file, so nothing can be created below it; the failed open also gives up
    // the file that was open before.
    EXPECT_EQ(m_pFile->OpenFile((m_path + "/below").c_str(), "wb"), ZUB_E_FAIL);
    EXPECT_EQ(Read(2), "");
}

#ifndef _WIN32
TEST_F(WavFile, ReportsAFullDiskAndIsUsableAfterwards) {
    // On Linux, /dev/full can be opened but refuses writes, so the failure shows that opening
    // already writes the header.
    EXPECT_EQ(m_pFile->OpenFile("/dev/full", "wb"), ZUB_E_FAIL);
    EXPECT_EQ(m_pFile->WriteSamples("ab", 1), ZUB_E_FAIL);
    EXPECT_OK(m_pFile->OpenFile(m_path.c_str(), "wb"));
    EXPECT_EQ(Content(), Riff(Format(1, 1, 16000, 16) + Chunk("data", "")));
}
#endif

}  // namespace
}  // namespace kro::test
