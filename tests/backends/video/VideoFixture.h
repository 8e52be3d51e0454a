/*
 * Shared ground for the video backend tests: short helpers that read samples, a consumer that
 * records what it is given, and a base fixture with an allocator and a frozen clock. Test fixtures
 * derive from VideoBackend, make input with Make() or Picture(), and collect callbacks through
 * Note() and Events(). The destructor puts the fake devices back and then waits for the thread
 * count to return to where it began.
 */
#pragma once

#include <future>

#include <gmock/gmock.h>

#include "backends/util/YqControl.h"
#include "backends/video/DaxControl.h"
#include "platform/video/DaxObject.h"
#include "support/Recorder.h"
#include "support/Results.h"

namespace kro::test {

using namespace std::chrono_literals;
using namespace tolan;
using testing::ElementsAre;
using testing::IsEmpty;
using Bytes = std::vector<uint8_t>;
using Sample = RefPtr<IDaxVideoSample>;

inline VideoFormat Format(KroVideoRawType eType, int32_t iWidth, int32_t iHeight, uint32_t uTimestamp = 0,
                          float fRate = 0) {
    return {eType, iWidth, iHeight, fRate, uTimestamp, 0, 0, {}};
}

inline VideoFormat FormatOf(const Sample& pSample) {
    VideoFormat format{};
    EXPECT_OK(pSample->GetVideoFormat(&format));
    return format;
}

inline uint8_t* BufferOf(const Sample& pSample) {
    uint8_t* pBuffer = nullptr;
    EXPECT_OK(pSample->GetBufferPointer(&pBuffer));
    return pBuffer;
}

// Copies the payload, so the result stays valid after the sample is released or changed. The
// length is the payload's, not that of the buffer.
inline Bytes BytesOf(const Sample& pSample) {
    uint32_t uLength = 0;
    EXPECT_OK(pSample->GetPayloadLength(&uLength));
    return {BufferOf(pSample), BufferOf(pSample) + uLength};
}

/// "name a b", for lists of callbacks.
template <typename... Args>
std::string Line(const char* pName, const Args&... args) {
    // Numbers go through std::to_string, which writes a float as 30.000000; cast it to an integer
    // first for a short line.
    return (std::string(pName) + ... + (" " + std::to_string(args)));
}

/// Keeps the pictures and the encoded frames that it is given.
class Consumer final : public CVxObject<Offers<IDaxVideoTransport>, IDaxVideoDeliverer, IDaxVideoTransport> {
public:
    // Holds copies, so a test can look at a frame long after the callback that brought it.
    struct Encoded {
        VideoFormat description;
        Bytes stream;
        uint32_t uFlags;
    };

    KroResult DeliverImage(IDaxVideoSample* pSample) override {
        // Recorded before the callback runs, so onPicture can already find the picture. The record
        // also holds a reference, which keeps the memory from being reused until a test takes the
        // picture out.
        pictures.Add(pSample);
        if (onPicture) {
            onPicture();
        }
        return KRO_S_OK;
    }

    KroResult SendEncodedFrame(const VideoFormat* pDescription, const uint8_t* pData, uint32_t uLength,
                               uint32_t uFlags) override {
        frames.Add({*pDescription, {pData, pData + uLength}, uFlags});
        return KRO_S_OK;
    }

    Recorder<Sample> pictures;
    Recorder<Encoded> frames;
    std::function<void()> onPicture;
};

/// Time stands still in these tests, and each must end all the threads that it has started.
class VideoBackend : public testing::Test {
protected:
    VideoBackend() { CreateVideoSampleAllocator2(64, m_pAllocator.Receive(), 0, 0); }

    ~VideoBackend() override {
        // Members of derived fixtures are gone by now, but the allocator, the consumer and the
        // clock of this class still exist.
        daxControl::Reset();
        EXPECT_TRUE(WaitFor([this] { return yqControl::RunningThreads() == m_uThreads; }));
    }

    Sample Make(const VideoFormat& format, const Bytes& bytes = {}) {
        Sample pSample;
        EXPECT_OK(m_pAllocator->GetSample(&format, pSample.Receive(), true));
        // Copies as many bytes as it is given, so they must not exceed the sample's buffer. Fewer
        // are fine and leave the rest as the allocator made it.
        std::ranges::copy(bytes, BufferOf(pSample));
        return pSample;
    }

    /// An I420 picture that differs from one time stamp to the next.
    Sample Picture(uint32_t uTimestamp, int32_t iWidth = 64, int32_t iHeight = 36) {
        return Make(
            Format(KroI420, iWidth, iHeight, uTimestamp, 15),
            daxControl::CameraPicture(static_cast<uint32_t>(iWidth), static_cast<uint32_t>(iHeight), uTimestamp));
    }

    KroResult Note(std::string line) {
        m_events.Add(std::move(line));
        return KRO_S_OK;
    }

    /// What has been noted since the last call, once every thread has caught up.
    std::vector<std::string> Events() {
        // Without this wait, a callback still on its way would be missed here and turn up in the
        // next call.
        yqControl::Settle();
        return m_events.Take();
    }

    Recorder<std::string> m_events;
    // Declared ahead of the clock and the allocator, so it is counted before either of them is
    // created.
    const size_t m_uThreads = yqControl::RunningThreads();
    const yqControl::FrozenClock m_clock;
    RefPtr<IDaxVideoSampleAllocator> m_pAllocator;
    const RefPtr<Consumer> m_pConsumer = MakeRef<Consumer>();
};

}  // namespace kro::test
