/*
 * Drives a media file capturer through its public interface and checks which buffers reach an
 * inputter, when, on which thread and with what format and timestamp. FileCapturer connects the
 * capturer to a recording Inputter and to an Observer for the end of the stream. A test sets a
 * source and a format, starts the capturer and moves the frozen clock; Play then returns the data
 * recorded since the last Take. Later tests use the action hooks to stop or release the capturer
 * from inside its own callbacks.
 */
#include <cmath>
#include <thread>

#include "MediaFileTest.h"
#include "platform/util/KroObject.h"
#include "platform/util/YqClock.h"

namespace kro::test {
namespace {

// Copies each raw buffer before it runs action, so action finds the block that triggered it as the
// last item. The answer is read after action and comes back out of CaptureOneFrameData.
class Inputter final : public CKroObjectOf<IKroExternalInputter> {
public:
    KroResult InputMediaData(uint32_t uTimestamp, KroMediaFormatType eType, const void* pFormat, const uint8_t* pData,
                             uint32_t uLength) override {
        blocks.Add({uTimestamp, eType, pFormat, pData, uLength});
        if (action) {
            action();
        }
        return answer;
    }
    KroResult InputMediaData(IKroMediaPackage*) override { return KRO_E_NOTIMPL; }

    Recorder<MediaBlock> blocks;
    KroResult answer = KRO_S_OK;
    std::function<void()> action;  ///< Runs after each block is recorded.
};

// Is not reference counted: the capturer gets its bare address, so an observer has to outlive its
// registration or be removed first. The thread name is added before action runs, so a count of 1
// does not mean that action has finished.
struct Observer final : IKroMediaFileCapturerObserver {
    void OnEndOfStream(IKroMediaFileCapturer* pCapturer) override {
        threads.Add(yqControl::CurrentThreadName());
        if (action) {
            action(*pCapturer);
        }
    }

    Recorder<std::string> threads;
    std::function<void(IKroMediaFileCapturer&)> action;
};

class FileCapturer : public MediaFileTest {
protected:
    /// The source is two and a half frames of 2 by 2.
    FileCapturer() {
        EXPECT_OK(m_pCapturer->SetExternalInputter(KroMediaType_MainAudio, m_pInputter.Get()));
        EXPECT_OK(m_pCapturer->AddObserver(&m_observer));
        // At 6 bytes a frame the 15 bytes split into aaaaaa, bbbbbb and 3 odd bytes, which show
        // how the end of a file is handled.
        EXPECT_OK(Source("in.yuv", "aaaaaabbbbbbccc"));
    }
    // Derived members are destroyed before those of MediaFileTest, so without this the capturer,
    // possibly still running, would outlive the observer whose address it holds.
    ~FileCapturer() override { m_pCapturer.Reset(); }

    KroResult Video(KroVideoRawFormat format = Picture(2, 2)) {
        return Configure(m_pCapturer, KroMediaFileConfig_VideoRawFormat, format);
    }
    KroResult Audio(KroAudioRawFormat format) {
        return Configure(m_pCapturer, KroMediaFileConfig_AudioRawFormat, format);
    }
    KroResult FormatOfWav() { return m_pCapturer->SetConfig(KroMediaFileConfig_AudioWavFormat, nullptr, 24); }
    KroResult Loop(uint8_t uValue) { return Configure(m_pCapturer, KroMediaFileConfig_GoLoop, uValue); }
    KroResult Fps(uint32_t uFps) { return Configure(m_pCapturer, KroMediaFileConfig_SetFPS, uFps); }

    eKroExternalCapturerStatus Status() {
        eKroExternalCapturerStatus eStatus{};
        EXPECT_OK(m_pCapturer->GetCapturerStatus(&eStatus));
        return eStatus;
    }

    template <typename T>
    std::vector<T> Take(T MediaBlock::*pField) {
        std::vector<T> values;
        for (const MediaBlock& block : m_pInputter->blocks.Take()) {
            values.push_back(block.*pField);
        }
        return values;
    }

    std::vector<std::string> Play(std::chrono::milliseconds duration) {
        RunFor(duration, 1ms);
        yqControl::Settle();
        return Take(&MediaBlock::data);
    }

    RefPtr<Inputter> m_pInputter = MakeRef<Inputter>();
    Observer m_observer;
};

TEST_F(FileCapturer, LoopsWholeFramesAtTheFrameRate) {
    ASSERT_OK(Video());
    const auto uStart = YqNowMs32();
    ASSERT_OK(m_pCapturer->Start());
    // The period is 1000 / 30 cut to 33 ms, and nothing is sent at time 0: 32 ms bring no frame,
    // one more brings the first.
    EXPECT_THAT(Play(32ms), IsEmpty());
    RunFor(1ms, 1ms);
    const MediaBlock first = m_pInputter->blocks.Items().at(0);
    EXPECT_EQ(first.thread, "f-capture");
    EXPECT_EQ(first.eFormatType, KroMediaFormatType_VideoRaw);
    EXPECT_EQ(first.uTimestamp, uStart + 33);
    EXPECT_EQ(first.format, BytesOf(KroVideoRawFormat{KroI420, 2, 2, 30, uStart + 33, 0}));
    EXPECT_THAT(Play(99ms), ElementsAre("aaaaaa", "bbbbbb", "aaaaaa", "bbbbbb"));
    RunFor(10s, 100ms);
    // 10132 / 33 makes 307 ticks in all, less the 4 already taken. Steps of 100 ms span three
    // periods, and no tick is lost in them.
    EXPECT_EQ(m_pInputter->blocks.Count(), 303u);
    EXPECT_EQ(m_observer.threads.Count(), 0u);
}

TEST_F(FileCapturer, ReportsTheEndOncePerRunAndRepeatsTheLastBuffer) {
    ASSERT_OK(Video());
    for (const uint8_t uLoop : std::vector<uint8_t>{0, 2}) {
        ASSERT_OK(Loop(uLoop));
        ASSERT_OK(m_pCapturer->Start());
        // The third read fills only 3 of 6 bytes, so the tail of bbbbbb stays in the buffer and
        // gives cccbbb. Later ticks send that buffer again, without a second report.
        EXPECT_THAT(Play(132ms), ElementsAre("aaaaaa", "bbbbbb", "cccbbb", "cccbbb"));
        EXPECT_THAT(m_observer.threads.Take(), ElementsAre("f-capture"));
        ASSERT_OK(m_pCapturer->Stop());
    }
}

TEST_F(FileCapturer, SizesFramesAndChunksAndRefusesUnusableFormats) {
    EXPECT_EQ(m_pCapturer->CaptureOneFrameData(), KRO_E_INVALIDPOINTER);
    const auto sizeAfter = [&](KroResult configured) -> size_t {
        if (configured != KRO_S_OK) {
            EXPECT_EQ(configured, KRO_E_FAIL);
            return 0;
        }
        EXPECT_OK(m_pCapturer->CaptureOneFrameData());
        const std::string data = Take(&MediaBlock::data).at(0);
        EXPECT_EQ(data, std::string(data.size(), '\0'));
        return data.size();
    };
    // Indexed by the raw type value, with 0 for refused types. For 4 pixels, 6 bytes mean 1.5
    // bytes a pixel, 8 mean 2, 12 mean 3 and 16 mean 4.
    const size_t kSizeOfType[] = {0, 6, 6, 6, 6, 8, 0, 12, 12, 12, 12, 16, 16, 16, 16, 16, 16, 16, 16, 0};
    for (uint32_t uType = 0; uType < std::size(kSizeOfType); ++uType) {
        EXPECT_EQ(sizeAfter(Video(Picture(2, 2, 30, KroVideoRawType{uType}))), kSizeOfType[uType]) << uType;
    }
    EXPECT_EQ(sizeAfter(Video(Picture(4097, 4097))), 25'178'113U) << "as many bytes as the track takes";
    // These differ in what a check has to catch: -2 * -2 is a positive 4, 65537 * 65537 wraps to
    // 131073 in 32 bits, and 40000 * 40000 needs 2.4 billion bytes, more than INT32_MAX. 16386 by
    // 2 needs just 49158 bytes, so a limit on the total alone would let it pass.
    for (const auto& format : {Picture(0, 2), Picture(-2, -2), Picture(65537, 65537), Picture(40000, 40000),
                               Picture(8192, 8192), Picture(16386, 2)}) {
        EXPECT_EQ(Video(format), KRO_E_FAIL) << format.iWidth;
    }
    EXPECT_EQ(sizeAfter(Audio(Pcm(2, 48000))), 1920u);
    // A chunk is 10 ms, but the division comes first: 176400 bytes a second / 1000 is cut to 176,
    // and times 10 gives 1760, not 1764.
    EXPECT_EQ(sizeAfter(Audio(Pcm(2, 44100))), 1760u);
    EXPECT_EQ(sizeAfter(Audio(Pcm(0x10001, 16000, 0x10010))), 320u);
    EXPECT_EQ(sizeAfter(Audio(Pcm(1, 500))), 10u);
    EXPECT_EQ(sizeAfter(Audio(Pcm(2, 37800))), 1508u) << "whole frames";
    // Some of these fail only in the arithmetic: INT32_MAX * 4 overflows 32 bits, 499 * 2 = 998
    // bytes a second give 0 bytes per ms, and 16 channels at 32 Hz give 10 bytes, less than one
    // frame of 32.
    for (const auto& format : {Pcm(-1, 8000), Pcm(1, -8000), Pcm(1, 8000, -16), Pcm(2, INT32_MAX), Pcm(1, 499),
                               Pcm(0, 8000), Pcm(1, 8000, 7), Pcm(16, 32)}) {
        EXPECT_EQ(Audio(format), KRO_E_FAIL) << format.iChannels << " " << format.iSampleRate;
    }
}

TEST_F(FileCapturer, ReachesTheEndOfEveryWavThatItTakes) {
    // Below 1000 bytes a second a chunk would be empty, and reading empty chunks never gets to the end.
    ASSERT_OK(Loop(0));
    std::vector<uint32_t> played;
    for (const uint32_t uRate : {300u, 499u, 500u, 8000u}) {
        ASSERT_OK(Source("in.wav", Wav(1, uRate, std::string(400, 'a'))));
        if (FormatOfWav() == KRO_S_OK) {
            ASSERT_OK(m_pCapturer->Start());
            ASSERT_TRUE(RunUntil([&] { return m_observer.threads.Count() == 1; })) << uRate;
            ASSERT_OK(m_pCapturer->Stop());
            m_observer.threads.Take();
            played.push_back(uRate);
        }
    }
    EXPECT_THAT(played, ElementsAre(500u, 8000u));
}

TEST_F(FileCapturer, ChecksItsArguments) {
    const TraceRecorder trace;
    EXPECT_EQ(Configure(m_pCapturer, KroMediaFileConfig_SaveToFile, true), KRO_E_NOTIMPL);
    EXPECT_EQ(m_pCapturer->SetConfig(KroMediaFileConfig_GoLoop, nullptr, 4), KRO_E_FAIL);
    EXPECT_TRUE(
        trace.Has("CKroMediaFileCapturer::SetConfig(KroMediaFileConfig_GoLoop), Not expected size, uSize: 4, "
                  "expected: 1 [this="));
    EXPECT_EQ(m_pCapturer->SetConfig(KroMediaFileConfig_GoLoop, nullptr, 1), KRO_E_INVALIDARG);
    EXPECT_OK(Configure(m_pCapturer, KroMediaFileConfig_TimestampMode, uint8_t{2}));
    EXPECT_TRUE(trace.Has("CKroMediaFileCapturer::SetConfig(KroMediaFileConfig_TimestampMode), loop=2 [this="));
    EXPECT_EQ(Fps(0), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pCapturer->SetCaptureFile(nullptr, 1), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pCapturer->SetCaptureFile("a", -1), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pCapturer->GetCapturerStatus(nullptr), KRO_E_INVALIDARG);
    EXPECT_EQ(Query<IKroMediaEventNotifier>(m_pCapturer).Get(), m_pCapturer.Get());

    m_folder.Write("in.wav", Wav(1, 8000, ""));
    const std::string path = m_folder.Path("in.wav");
    // The first pair ends the path by its length, before .old; the second has a length far beyond
    // the text, so the terminating null ends it.
    for (const auto& [text, iLength] :
         {std::pair{path + ".old", static_cast<int32_t>(path.size())}, {path, INT32_MAX}}) {
        EXPECT_OK(m_pCapturer->SetCaptureFile(text.c_str(), iLength));
        EXPECT_OK(FormatOfWav());
    }
    EXPECT_EQ(m_pCapturer->SetConfig(KroMediaFileConfig_AudioWavFormat, nullptr, 0), KRO_E_FAIL);
}

TEST_F(FileCapturer, UnusableFilesLeaveItReadyForAnother) {
    ASSERT_OK(Video());
    ASSERT_OK(Source("missing.WAV"));
    EXPECT_EQ(m_pCapturer->Start(), KRO_E_INVALIDPOINTER);
    ASSERT_OK(Source("short.yuv", "abc"));
    EXPECT_EQ(m_pCapturer->Start(), KRO_E_FAIL);
    // A header cut at 30 of its 44 bytes, a frame of 0xFFFF * 2 = 131070 bytes, which does not fit
    // its 16-bit field, and a rate whose bytes per second wrap in 32 bits.
    for (const std::string& content : {Wav(1, 8000, "").substr(0, 30), Wav(0xFFFF, 8000, "ab"), Wav(1, ~0u, "ab")}) {
        EXPECT_EQ(Source("bad.wav", content), KRO_S_FALSE);
        EXPECT_EQ(FormatOfWav(), KRO_E_FAIL);
        EXPECT_EQ(m_pCapturer->Start(), KRO_E_INVALIDPOINTER);
        EXPECT_EQ(Status(), KroExternalCapturerStatus_Stopped);
    }

    ASSERT_OK(Source("good.wav", Wav(1, 8000, "wavewave")));
    ASSERT_OK(Source("in.yuv"));
    EXPECT_EQ(FormatOfWav(), KRO_E_FAIL);
    ASSERT_OK(m_pCapturer->Start());
    EXPECT_THAT(Play(33ms), ElementsAre("aaaaaa"));
}

TEST_F(FileCapturer, PlaysAWavFileAfterOneSilentChunkAndKeepsItsPlace) {
    const std::string a(40, 'a'), b(40, 'b'), c(40, 'c');
    // 4 bytes a frame at 1000 Hz give 40 bytes for 10 ms, so the file is three full chunks and 4
    // bytes.
    ASSERT_OK(Source("in.wav", Wav(2, 1000, a + b + c + "rest")));
    ASSERT_OK(FormatOfWav());
    ASSERT_OK(m_pCapturer->Start());
    RunFor(10ms);
    const MediaBlock first = m_pInputter->blocks.Items().at(0);
    EXPECT_EQ(first.eFormatType, KroMediaFormatType_AudioWav);
    EXPECT_EQ(first.format, Words({1, 2, 1000, 16, 0, 0x00010000}));
    EXPECT_THAT(Play(10ms), ElementsAre(std::string(40, '\0'), a));

    ASSERT_OK(Fps(5));  // Restarts it, but audio keeps its pace.
    EXPECT_THAT(Play(30ms), ElementsAre(b, c, a));
    ASSERT_OK(Loop(0));
    // Without looping the last 4 bytes are sent too, filled up with silence and not with the
    // remains of c, as a raw file would be.
    EXPECT_THAT(Play(30ms), ElementsAre(b, c, "rest" + std::string(36, '\0')));
    EXPECT_EQ(m_observer.threads.Count(), 1u);
}

TEST_F(FileCapturer, SendsEverySampleOfAWavFileOnceBetweenSilences) {
    // Chunks of 80 samples at 8000 Hz; the file ends a chunk, ends within one, or is shorter than one.
    ASSERT_OK(Loop(0));
    for (const uint32_t uBits : {8u, 16u}) {
        for (const size_t uSamples : {1u, 40u, 80u, 200u, 1000u}) {
            SCOPED_TRACE(std::to_string(uBits) + " bits, " + std::to_string(uSamples) + " samples");
            const size_t uSampleBytes = uBits / 8;
            const std::string silence(80 * uSampleBytes, uBits == 8 ? '\x80' : '\0');
            std::string samples;
            for (size_t i = 0; i < uSamples * uSampleBytes; ++i) {
                samples += static_cast<char>(1 + i % 251);  // Never silent, and no chunk is like another.
            }
            std::string sent;
            size_t uSentAtTheEnd = 0;
            // Both hooks refer to variables of this pass and are called while the capturer runs,
            // so they are set before Start, and Stop comes before these variables are read or go
            // out of scope.
            m_pInputter->action = [&] { sent += m_pInputter->blocks.Items().back().data; };
            m_observer.action = [&](IKroMediaFileCapturer&) { uSentAtTheEnd = sent.size(); };
            ASSERT_OK(Source("in.wav", Wav(1, 8000, samples, uBits)));
            ASSERT_OK(FormatOfWav());
            ASSERT_OK(m_pCapturer->Start());
            ASSERT_TRUE(RunUntil([&] { return m_observer.threads.Count() == 1; }));
            RunFor(30ms, 10ms);
            ASSERT_OK(m_pCapturer->Stop());
            m_observer.threads.Take();
            for (const std::string& block : Take(&MediaBlock::data)) {
                EXPECT_EQ(block.size(), silence.size());
            }

            ASSERT_GE(sent.size(), silence.size() + samples.size() + silence.size());
            EXPECT_EQ(sent.substr(0, silence.size()), silence) << "a silent lead-in";
            EXPECT_TRUE(sent.substr(silence.size(), samples.size()) == samples);
            const std::string after = sent.substr(silence.size() + samples.size());
            EXPECT_EQ(after, std::string(after.size(), silence[0])) << "nothing but silence afterwards";
            EXPECT_GE(uSentAtTheEnd, silence.size() + samples.size()) << "the end comes after the last sample";
        }
    }
}

TEST_F(FileCapturer, PausesResumesAndRestartsAtANewRate) {
    EXPECT_EQ(m_pCapturer->Pause(), KRO_E_FAIL);
    EXPECT_OK(m_pCapturer->Stop());
    ASSERT_OK(m_pCapturer->Start());
    EXPECT_THAT(Play(20ms), IsEmpty()) << "no format yet";
    EXPECT_EQ(m_pCapturer->Start(), KRO_E_FAIL);
    EXPECT_EQ(m_pCapturer->Resume(), KRO_E_FAIL);

    ASSERT_OK(Video());
    ASSERT_OK(Fps(25));
    EXPECT_THAT(Play(79ms), ElementsAre("aaaaaa"));
    // At 40 ms a frame the second one is due at 80. Setting the same rate at 79 must not restart
    // the wait, or bbbbbb would come 40 ms later.
    ASSERT_OK(Fps(25));
    EXPECT_THAT(Play(1ms), ElementsAre("bbbbbb"));

    ASSERT_OK(m_pCapturer->Pause());
    EXPECT_EQ(m_pCapturer->Stop(), KRO_E_FAIL);
    ASSERT_OK(Fps(50));
    EXPECT_EQ(Status(), KroExternalCapturerStatus_Paused);
    EXPECT_THAT(Play(80ms), IsEmpty());
    ASSERT_OK(m_pCapturer->Resume());
    EXPECT_THAT(Play(40ms), ElementsAre("aaaaaa"));
    // 5000 frames a second would be 0.2 ms each; the period is held at 1 ms. A changed rate also
    // starts a raw file from the top, hence aaaaaa twice in a row.
    ASSERT_OK(Fps(5000));
    EXPECT_THAT(Play(2ms), ElementsAre("aaaaaa", "bbbbbb"));
}

TEST_F(FileCapturer, CountsTimestampsWhenTheHostSetsThePace) {
    const auto step = [&](int iFrames) {
        for (int i = 0; i < iFrames; ++i) {
            EXPECT_EQ(m_pCapturer->CaptureOneFrameData(), KRO_E_NOTREADY);
        }
        return Take(&MediaBlock::uTimestamp);
    };
    m_pInputter->answer = KRO_E_NOTREADY;
    m_pCapturer->EnableTimer(false);
    ASSERT_OK(Video());
    ASSERT_OK(Configure(m_pCapturer, KroMediaFileConfig_TimestampMode, uint8_t{2}));
    ASSERT_OK(m_pCapturer->Start());
    EXPECT_THAT(Play(100ms), IsEmpty());
    // The stamp is n * 1000 / 30, computed anew for each n, so it does not drift: 3 gives 100,
    // where adding 33 each time would give 99.
    EXPECT_THAT(step(4), ElementsAre(0, 33, 66, 100));
    // This does not override a usable rate in the format: 4 * 1000 / 30 = 133. With -1 or NAN in
    // the format the 20 set here applies, 50 ms a frame, and audio counts in chunks of 10 ms.
    ASSERT_OK(Fps(20));
    EXPECT_THAT(step(1), ElementsAre(133));
    ASSERT_OK(Video(Picture(2, 2, -1)));
    EXPECT_THAT(step(1), ElementsAre(5 * 50));
    ASSERT_OK(Video(Picture(2, 2, NAN)));
    EXPECT_THAT(step(1), ElementsAre(6 * 50));
    ASSERT_OK(Audio(Pcm(1, 1000, 8)));
    EXPECT_THAT(step(1), ElementsAre(7 * 10));

    ASSERT_OK(m_pCapturer->SetExternalInputter(KroMediaType_MainAudio, nullptr));
    EXPECT_EQ(m_pInputter->GetReference(), 1u);
    EXPECT_EQ(m_pCapturer->CaptureOneFrameData(), KRO_E_INVALIDPOINTER);
}

TEST_F(FileCapturer, NoTimerOutlivesItsRun) {
    ASSERT_OK(Video());
    ASSERT_OK(m_pCapturer->Start());
    m_pCapturer->EnableTimer(false);
    ASSERT_OK(Audio(Pcm(1, 1000, 8)));
    ASSERT_OK(m_pCapturer->Stop());
    ASSERT_OK(m_pCapturer->Start());
    EXPECT_THAT(Play(70ms), IsEmpty());

    m_pCapturer->EnableTimer(true);
    ASSERT_OK(Fps(10));
    ASSERT_OK(m_pCapturer->Pause());
    const size_t uThreads = yqControl::RunningThreads();
    m_pCapturer.Reset();
    EXPECT_EQ(yqControl::RunningThreads(), uThreads - 1);
    EXPECT_EQ(m_pInputter->GetReference(), 1u);
}

TEST_F(FileCapturer, AnObserverMayRemoveAnotherAndStopOrReleaseIt) {
    Observer second;
    ASSERT_OK(m_pCapturer->AddObserver(&second));
    // Runs on the capture thread in the middle of the report, so removing second has to take
    // effect within it, and Stop cannot wait for the thread it is called on.
    m_observer.action = [&](IKroMediaFileCapturer& capturer) {
        EXPECT_OK(capturer.RemoveObserver(&second));
        EXPECT_OK(capturer.Stop());
    };
    ASSERT_OK(Video());
    ASSERT_OK(Loop(0));
    ASSERT_OK(m_pCapturer->Start());
    EXPECT_THAT(Play(132ms), ElementsAre("aaaaaa", "bbbbbb"));
    EXPECT_EQ(second.threads.Count(), 0u);

    // Detach below leaves this hook as the only owner, so Release destroys the capturer on its own
    // thread. The test can only wait until the inputter's extra reference and the thread are gone.
    m_observer.action = [](IKroMediaFileCapturer& capturer) { capturer.Release(); };
    const size_t uThreads = yqControl::RunningThreads();
    ASSERT_OK(m_pCapturer.Detach()->Start());
    EXPECT_TRUE(RunUntil([&] { return m_pInputter->GetReference() == 1 && yqControl::RunningThreads() < uThreads; }));
}

TEST_F(FileCapturer, ItsInputterMayReleaseItOnTheTimerOrOnTheHostsThread) {
    for (const bool bTimer : {true, false}) {
        SCOPED_TRACE(bTimer ? "timer" : "host");
        if (!m_pCapturer) {
            ASSERT_OK(m_pEngine->CreateMediaFileCapturer(m_pCapturer.Receive()));
            ASSERT_OK(m_pCapturer->SetExternalInputter(KroMediaType_MainAudio, m_pInputter.Get()));
            ASSERT_OK(Source("in.yuv"));
        }
        ASSERT_OK(Video());
        m_pCapturer->EnableTimer(bTimer);
        ASSERT_OK(m_pCapturer->Start());
        const size_t uThreads = yqControl::RunningThreads();
        IKroMediaFileCapturer* pCapturer = m_pCapturer.Detach();
        // The frozen clock cannot tick between Start and this line, so the hook is in place for
        // the first frame. The exchange leaves null behind, so the capturer cannot be released
        // twice.
        m_pInputter->action = [&pCapturer] { std::exchange(pCapturer, nullptr)->Release(); };
        if (!bTimer) {
            EXPECT_OK(pCapturer->CaptureOneFrameData());
        }
        EXPECT_TRUE(
            RunUntil([&] { return m_pInputter->GetReference() == 1 && yqControl::RunningThreads() < uThreads; }));
        m_pInputter->action = nullptr;
        EXPECT_EQ(Take(&MediaBlock::data), std::vector<std::string>{"aaaaaa"});
    }
}

TEST_F(FileCapturer, StopWaitsForAnObserverThatStopsToo) {
    KroResult inner = KRO_S_OK;
    m_observer.action = [&](IKroMediaFileCapturer& capturer) {
        // Waits for the Stop at the end of the test to begin, so that the two calls are sure to
        // overlap.
        EXPECT_TRUE(WaitFor([&] { return Status() == KroExternalCapturerStatus_Stopping; }));
        inner = capturer.Stop();
    };
    ASSERT_OK(Video());
    ASSERT_OK(Loop(0));
    ASSERT_OK(m_pCapturer->Start());
    // Two captures are enough: the end is reported once bbbbbb has been handed over, before the
    // partly filled third buffer is sent.
    EXPECT_OK(m_pCapturer->CaptureOneFrameData());
    EXPECT_OK(m_pCapturer->CaptureOneFrameData());
    EXPECT_OK(m_pCapturer->Stop());
    EXPECT_EQ(inner, KRO_E_FAIL);
}

TEST_F(FileCapturer, MayBeReconfiguredUnderARunningTimer) {
    ASSERT_OK(Source("in.yuv", std::string(1000, 'x')));
    ASSERT_OK(Video(Picture(2, 2, 1000)));
    ASSERT_OK(m_pCapturer->Start());
    std::thread clock([] { RunFor(200ms); });
    for (int32_t iWidth = 2; iWidth < 200; iWidth += 2) {
        EXPECT_OK(Video(Picture(iWidth, 2)));
        EXPECT_OK(m_pCapturer->SetExternalInputter(KroMediaType_MainAudio, m_pInputter.Get()));
    }
    clock.join();
    const std::vector<MediaBlock> blocks = m_pInputter->blocks.Take();
    EXPECT_EQ(blocks.size(), 200u);
    for (const MediaBlock& block : blocks) {
        // With a height of 2 a frame has 3 bytes for each pixel of width, and bytes 4 to 7 of the
        // format hold that width. A mismatch would mean a block with the format of one call and
        // the size of another.
        EXPECT_EQ(block.format.substr(4, 4), Words({static_cast<uint32_t>(block.data.size() / 3)}));
    }
}

TEST_F(FileCapturer, BothFactoriesFailWithoutAThreadOrAWavObject) {
    EXPECT_EQ(m_pEngine->CreateMediaFileCapturer(nullptr), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(m_pEngine->CreateMediaFileRenderer(nullptr), KRO_E_INVALIDPOINTER);
    const size_t uThreads = yqControl::RunningThreads();
    // Each call is made to fail in turn; the thread count afterwards shows that a creation that
    // fails halfway leaves no thread behind.
    for (const char* pCall : {"CreateUserTaskThread", "CreateWavFileIOInst"}) {
        CYqProbe probe;
        probe.Force(pCall, KRO_E_OUTOFMEMORY);
        IKroMediaFileCapturer* pCapturer = nullptr;
        IKroMediaFileRenderer* pRenderer = nullptr;
        EXPECT_EQ(m_pEngine->CreateMediaFileCapturer(&pCapturer), KRO_E_FAIL);
        EXPECT_EQ(m_pEngine->CreateMediaFileRenderer(&pRenderer), KRO_E_FAIL);
    }
    EXPECT_EQ(yqControl::RunningThreads(), uThreads);
}

}  // namespace
}  // namespace kro::test
