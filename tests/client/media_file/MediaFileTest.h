/*
 * Supplies what the media file tests share: builders for formats, WAV files and byte strings, a
 * record of one delivered block, a temporary folder, and a fixture that owns a capturer and a
 * renderer. The fixture freezes the clock, so time passes only when a test moves it, and Source
 * and Target turn names into paths in the folder. The builders check nothing, so tests can pass
 * values that must be refused.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <gmock/gmock.h>

#include "backends/util/YqControl.h"
#include "kro/KroMediaFile.h"
#include "support/Engine.h"
#include "support/Recorder.h"
#include "support/TraceRecorder.h"

namespace kro::test {

using namespace std::chrono_literals;
using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

template <typename T>
std::string BytesOf(const T& record) {
    return {reinterpret_cast<const char*>(&record), sizeof(record)};
}

// Uses the byte order of the machine, which matches the little-endian fields of a WAV file on
// little-endian hosts only.
inline std::string Words(std::initializer_list<uint32_t> words) {
    return {reinterpret_cast<const char*>(words.begin()), words.size() * sizeof(uint32_t)};
}

/// A WAV file of PCM samples.
inline std::string Wav(uint32_t uChannels, uint32_t uRate, const std::string& data, uint32_t uBits = 16) {
    const auto uSize = static_cast<uint32_t>(data.size());
    const uint32_t uFrameBytes = uChannels * uBits / 8;
    // The header has 44 bytes, 36 of them after the RIFF size. Two 16-bit fields share a word, the
    // first in the low half: 1 | uChannels << 16 is the PCM tag and the channels. Two channels of
    // 16 bits at 1000 Hz make 4 bytes a frame and 4000 a second.
    return "RIFF" + Words({36 + uSize}) + "WAVEfmt " +
           Words({16, 1 | uChannels << 16, uRate, uRate * uFrameBytes, uFrameBytes | uBits << 16}) + "data" +
           Words({uSize}) + data;
}

constexpr KroAudioRawFormat Pcm(int32_t iChannels, int32_t iRate, int32_t iBits = 16) {
    return {KroAudioRawType_PCM, iChannels, iRate, iBits};
}

constexpr KroVideoRawFormat Picture(int32_t iWidth, int32_t iHeight, float fRate = 30,
                                    KroVideoRawType eType = KroI420) {
    return {eType, iWidth, iHeight, fRate, 0, 0};
}

// The size follows from the type of value, and SetConfig checks it, so a literal for a one-byte
// setting has to be written as uint8_t{2}, not 2.
template <typename Object, typename T>
KroResult Configure(const Object& pObject, KroMediaFileConfig eConfig, T value) {
    return pObject->SetConfig(eConfig, &value, sizeof(value));
}

/// One call of an inputter or a sink.
struct MediaBlock {
    // Copies the format and the data, so the block stays valid after the call. pFormat has to be
    // null or point to at least sizeof(KroVideoRawFormat) readable bytes, for audio too.
    MediaBlock(uint32_t uTime, KroMediaFormatType eType, const void* pFormat, const uint8_t* pData, uint32_t uLength)
        : uTimestamp(uTime),
          eFormatType(eType),
          format(static_cast<const char*>(pFormat), pFormat ? sizeof(KroVideoRawFormat) : 0),
          data(pData, pData + uLength) {}

    uint32_t uTimestamp;
    KroMediaFormatType eFormatType;
    std::string format;
    std::string data;
    std::string thread = yqControl::CurrentThreadName();
};

/// A folder that is gone with this object.
class ScratchFolder {
public:
    using Files = std::map<std::string, std::string>;

    ScratchFolder() { std::filesystem::create_directory(m_root); }
    ~ScratchFolder() { std::filesystem::remove_all(m_root); }

    std::string Path(const std::string& name) const { return m_root.string() + "/" + name; }
    void Write(const std::string& name, const std::string& content) const {
        // The stream is a temporary and closes at the end of the statement, so the content is
        // written out before anyone opens the file.
        std::ofstream(Path(name), std::ios::binary) << content;
    }

    /// Every file with its content.
    Files Contents() const {
        Files files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root)) {
            if (entry.is_regular_file()) {
                std::ostringstream content;
                content << std::ifstream(entry.path(), std::ios::binary).rdbuf();
                files[entry.path().lexically_relative(m_root).generic_string()] = content.str();
            }
        }
        return files;
    }

private:
    const std::filesystem::path m_root =
        std::filesystem::temp_directory_path() / ("kro-files-" + std::to_string(std::random_device{}()));
};

/// A capturer, a renderer and a folder for their files, on a clock that stands still.
class MediaFileTest : public EngineTest {
protected:
    using Files = ScratchFolder::Files;

    MediaFileTest() {
        EXPECT_OK(m_pEngine->CreateMediaFileCapturer(m_pCapturer.Receive()));
        EXPECT_OK(m_pEngine->CreateMediaFileRenderer(m_pRenderer.Receive()));
    }

    KroResult Source(const std::string& name) {
        const std::string path = m_folder.Path(name);
        return m_pCapturer->SetCaptureFile(path.c_str(), static_cast<int32_t>(path.size()));
    }

    KroResult Source(const std::string& name, const std::string& content) {
        m_folder.Write(name, content);
        return Source(name);
    }

    KroResult Target(const std::string& name) {
        const std::string path = m_folder.Path(name);
        return m_pRenderer->SetTargetFile(path.c_str(), static_cast<int32_t>(path.size()));
    }

    // Members are destroyed from the last to the first, so the fixture gives up both media objects
    // before the folder is deleted and the clock is let go.
    yqControl::FrozenClock m_clock;
    ScratchFolder m_folder;
    RefPtr<IKroMediaFileCapturer> m_pCapturer;
    RefPtr<IKroMediaFileRenderer> m_pRenderer;
};

}  // namespace kro::test
