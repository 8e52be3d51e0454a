#include <cstring>
#include <thread>

#include "MediaFileTest.h"
#include "kro/KroMediaPackage.h"

namespace kro::test {
namespace {

/// Fills a pull with `data`, and claims `uClaimed` bytes if that is set.
struct Answerer final : IKroExternalRenderAnswerer {
    KroResult OnRequestData(uint32_t*, KroMediaFormatType* pType, KroAudioRawFormat*, void* pData,
                            uint32_t* pLength) override {
        EXPECT_EQ(yqControl::CurrentThreadName(), "f-render");
        asked.Add(*pLength);
        *pType = KroMediaFormatType_AudioRaw;
        *pLength = static_cast<uint32_t>(data.copy(static_cast<char*>(pData), *pLength));
        *pLength = uClaimed != 0 ? uClaimed : *pLength;
        if (action) {
            action();
        }
        return data.empty() ? KRO_E_FAIL : KRO_S_OK;
    }

    std::string data = "0123456789";
    uint32_t uClaimed = 0;
    Recorder<uint32_t> asked;
    std::function<void()> action;
};

struct Sink final : IKroMediaFileRenderSink {
    KroResult OnRenderData(uint32_t uTimestamp, KroMediaFormatType eType, const void* pFormat, const uint8_t* pData,
                           uint32_t uLength) override {
        blocks.Add({uTimestamp, eType, pFormat, pData, uLength});
        if (action) {
            action();
        }
        return KRO_S_FALSE;
    }

    Recorder<MediaBlock> blocks;
    std::function<void()> action;
};

/// 4 by 2, with padded luma rows and the planes out of order.
const std::string kPadded = "VV.UU.YYYY..yyyy";
constexpr KroVideoRawFormatEx kPaddedFormat{KroI420, 4, 2, 30, 77, 0, {}, 0, 0, 1, {}, 3, {6, 3, 0}, {6, 2, 3}};

class FileRenderer : public MediaFileTest {
protected:
    ~FileRenderer() override { m_pRenderer.Reset(); }

    KroResult Push(KroMediaFormatType eType, const void* pFormat, const std::string& data) {
        return m_pRenderer->RenderMediaData(5, eType, pFormat, reinterpret_cast<const uint8_t*>(data.data()),
                                            static_cast<uint32_t>(data.size()));
    }
    KroResult Push(KroVideoRawFormat format, const std::string& data) {
        return Push(KroMediaFormatType_VideoRaw, &format, data);
    }
    KroResult Push(const KroVideoRawFormatEx& format) { return Push(KroMediaFormatType_VideoRawEx, &format, kPadded); }
    KroResult PushAudio(const std::string& data) { return Push(KroMediaFormatType_AudioRaw, nullptr, data); }

    /// The default has chunks of 10 bytes.
    KroResult Audio(KroAudioRawFormat format = Pcm(1, 500)) {
        return Configure(m_pRenderer, KroMediaFileConfig_AudioRawFormat, format);
    }
    KroResult Dump(bool bDump) { return Configure(m_pRenderer, KroMediaFileConfig_DumpWithFormat, bDump); }

    Answerer m_answerer;
    Sink m_sink;
};

TEST_F(FileRenderer, WritesOneFilePerPictureSizeAndKeepsAudioApart) {
    ASSERT_OK(Target("out.v1.i420"));
    EXPECT_OK(Push(Picture(2, 2), "aaaaaa"));
    EXPECT_OK(Push(kPaddedFormat));
    EXPECT_OK(PushAudio("pcm"));
    EXPECT_OK(Push(Picture(2, 2, 30, KroRGB24), "as it is"));
    EXPECT_EQ(Push(KroMediaFormatType_RTPPacket, nullptr, "rtp"), KRO_E_INVALIDARG);

    std::filesystem::create_directory(m_folder.Path("a.b"));
    ASSERT_OK(Target("a.b/c"));
    EXPECT_OK(Push(Picture(123456, 123456, 30, KroMJPG), "jpeg"));
    EXPECT_EQ(m_folder.Contents(), (Files{{"out.v1_2x2.i420", "aaaaaaas it is"},
                                          {"out.v1_4x2.i420", "YYYYyyyyUUVV"},
                                          {"out.v1.i420", "pcm"},
                                          {"a.b/c_123456x123456.yuv", "jpeg"}}));
}

TEST_F(FileRenderer, RefusesPlanesThatDoNotFitTheData) {
    ASSERT_OK(Target("out"));
    using Edit = void (*)(KroVideoRawFormatEx&);
    const Edit kEdits[] = {
        [](auto& format) { format.uPlaneCount = 0; },        [](auto& format) { format.uPlaneCount = 5; },
        [](auto& format) { format.uPlaneStrides[0] = 7; },   [](auto& format) { format.uPlaneStrides[0] = 0; },
        [](auto& format) { format.uPlaneOffsets[2] = ~0u; },
    };
    for (const Edit edit : kEdits) {
        KroVideoRawFormatEx format = kPaddedFormat;
        edit(format);
        EXPECT_EQ(Push(format), KRO_E_INVALIDARG);
    }
    EXPECT_EQ(Push(Picture(4, 2), kPadded), KRO_E_INVALIDARG);
    EXPECT_EQ(Push(KroMediaFormatType_VideoRaw, nullptr, kPadded), KRO_E_INVALIDARG);
    EXPECT_EQ(m_folder.Contents(), (Files{{"out_4x2.yuv", ""}}));
}

TEST_F(FileRenderer, DumpsPicturesBehindHeadersAndNothingElse) {
    ASSERT_OK(Target("dump"));
    ASSERT_OK(Dump(true));
    ASSERT_OK(Audio());
    ASSERT_OK(m_pRenderer->RegisterRequestAnswerer(&m_answerer));
    RunFor(10ms);
    const KroVideoRawFormat small = Picture(2, 2);
    EXPECT_OK(Push(small, "aaaaaa"));
    EXPECT_OK(PushAudio("pcm"));
    RunFor(10ms);
    EXPECT_OK(m_pRenderer->RenderMediaData(0, KroMediaFormatType_VideoRaw, &small, nullptr, 6));
    EXPECT_OK(Push(kPaddedFormat));
    const std::string last = Words({60, 4, 16}) + BytesOf(kPaddedFormat).substr(0, 24) + kPadded;
    const std::string all = Words({60, 3, 6}) + BytesOf(small) + "aaaaaa" + Words({60, 3, 0}) + BytesOf(small) + last;
    EXPECT_EQ(m_folder.Contents(), (Files{{"dump", all}}));

    ASSERT_OK(Dump(true));
    EXPECT_OK(Push(kPaddedFormat));
    EXPECT_EQ(m_folder.Contents(), (Files{{"dump", last}}));
}

TEST_F(FileRenderer, WritesAPackagesPayloadAndAnswersNotImplemented) {
    RefPtr<IKroMediaPackageAllocator> pAllocator;
    ASSERT_OK(KroCreateMediaPackageAllocator(0, pAllocator.Receive()));
    RefPtr<IKroMediaPackage> pPackage;
    ASSERT_OK(pAllocator->GetPackage(KroMediaFormatType_AudioRaw, 0, 8, pPackage.Receive()));
    uint8_t* pData = nullptr;
    ASSERT_OK(pPackage->GetDataPointer(&pData));
    std::memcpy(pData, "..data..", 8);
    ASSERT_OK(pPackage->SetDataOffset(2));
    ASSERT_OK(pPackage->SetDataLength(4));

    for (const char* pName : {"out.pcm", "out.wav"}) {
        ASSERT_OK(Target(pName));
        EXPECT_EQ(m_pRenderer->RenderMediaData(pPackage.Get()), KRO_E_NOTIMPL);
    }
    EXPECT_EQ(m_pRenderer->RenderMediaData(nullptr), KRO_E_NOTIMPL);
    EXPECT_EQ(m_folder.Contents(), (Files{{"out.pcm", "data"}, {"out.wav", Wav(1, 16000, "data")}}));
}

TEST_F(FileRenderer, PullsWhatTheAnswererGivesAndNeverStaleBytes) {
    ASSERT_OK(Target("out.pcm"));
    ASSERT_OK(Audio());
    ASSERT_OK(m_pRenderer->RegisterRequestAnswerer(&m_answerer));
    Answerer other;
    EXPECT_EQ(m_pRenderer->RegisterRequestAnswerer(&other), KRO_E_FAIL);
    RunFor(10ms);
    m_answerer.data = "ab";
    RunFor(10ms);
    m_answerer.data = "";
    m_answerer.uClaimed = 1000;
    RunFor(10ms);
    EXPECT_OK(m_pRenderer->UnregisterRequestAnswerer());
    EXPECT_OK(m_pRenderer->UnregisterRequestAnswerer());
    RunFor(30ms);
    EXPECT_EQ(m_folder.Contents(), (Files{{"out.pcm", "0123456789ab" + std::string(10, '\0')}}));
}

TEST_F(FileRenderer, KeepsThePeriodOfItsRegistrationAndTheLargestChunk) {
    ASSERT_OK(Target("out.pcm"));
    ASSERT_OK(m_pRenderer->RegisterRequestAnswerer(&m_answerer));
    RunFor(30ms);
    ASSERT_OK(Audio(Pcm(2, 48000)));
    ASSERT_OK(Audio(Pcm(1, 16000)));
    RunFor(60ms);
    EXPECT_THAT(m_answerer.asked.Take(), ElementsAre(0, 1920, 1920));
}

TEST_F(FileRenderer, WritesWavAudioInAnyOrderOfSettingsUntilTheNextTarget) {
    ASSERT_OK(Audio(Pcm(2, 250)));
    ASSERT_OK(Dump(true));
    ASSERT_OK(Target("out.wav"));
    ASSERT_OK(m_pRenderer->RegisterRequestAnswerer(&m_answerer));
    RunFor(10ms);
    EXPECT_OK(PushAudio("ab"));
    EXPECT_EQ(Push(kPaddedFormat), KRO_E_INVALIDARG);
    ASSERT_OK(Target("next.WAV"));
    RunFor(10ms);
    m_pRenderer.Reset();
    EXPECT_EQ(m_folder.Contents(), (Files{{"out.wav", Wav(2, 250, "0123456789ab")}, {"next.WAV", "0123456789"}}));
}

TEST_F(FileRenderer, ASinkTakesPushesAndSeesPulls) {
    ASSERT_OK(Target("out"));
    ASSERT_OK(Audio());
    ASSERT_OK(m_pRenderer->SetRenderSink(&m_sink));
    EXPECT_EQ(Push(Picture(2, 2), "aaaaaa"), KRO_S_FALSE);
    m_answerer.data = "ab";
    ASSERT_OK(m_pRenderer->RegisterRequestAnswerer(&m_answerer));
    RunFor(10ms);
    const std::vector<MediaBlock> blocks = m_sink.blocks.Take();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].data, "aaaaaa");
    EXPECT_EQ(blocks[1].data, "ab" + std::string(8, '\0'));
    EXPECT_EQ(blocks[1].format, BytesOf(Pcm(1, 500)));

    ASSERT_OK(m_pRenderer->SetRenderSink(nullptr));
    ASSERT_OK(Configure(m_pRenderer, KroMediaFileConfig_SaveToFile, false));
    EXPECT_OK(Push(kPaddedFormat));
    RunFor(10ms);
    EXPECT_EQ(m_folder.Contents(), (Files{{"out", "ab"}, {"out_4x2.yuv", ""}}));
}

TEST_F(FileRenderer, ItsAnswererOrItsSinkMayReleaseIt) {
    enum class Releaser { Answerer, SinkOfAPull, SinkOfAPush };
    for (const Releaser eReleaser : {Releaser::Answerer, Releaser::SinkOfAPull, Releaser::SinkOfAPush}) {
        SCOPED_TRACE(static_cast<int>(eReleaser));
        if (!m_pRenderer) {
            ASSERT_OK(m_pEngine->CreateMediaFileRenderer(m_pRenderer.Receive()));
        }
        ASSERT_OK(Target("out.pcm"));
        ASSERT_OK(Audio());
        const size_t uThreads = yqControl::RunningThreads();
        IKroMediaFileRenderer* pRenderer = m_pRenderer.Detach();
        const auto release = [&pRenderer] { std::exchange(pRenderer, nullptr)->Release(); };
        (eReleaser == Releaser::Answerer ? m_answerer.action : m_sink.action) = release;
        if (eReleaser != Releaser::Answerer) {
            ASSERT_OK(pRenderer->SetRenderSink(&m_sink));
        }
        if (eReleaser == Releaser::SinkOfAPush) {
            const uint8_t kSample[2] = {1, 2};
            EXPECT_EQ(pRenderer->RenderMediaData(5, KroMediaFormatType_AudioRaw, nullptr, kSample, 2), KRO_S_FALSE);
        } else {
            ASSERT_OK(pRenderer->RegisterRequestAnswerer(&m_answerer));
        }
        EXPECT_TRUE(RunUntil([&] { return yqControl::RunningThreads() < uThreads; }));
        m_answerer.action = m_sink.action = nullptr;
        EXPECT_EQ(m_answerer.asked.Take().size(), eReleaser == Releaser::SinkOfAPush ? 0u : 1u);
        EXPECT_EQ(m_sink.blocks.Take().size(), eReleaser == Releaser::Answerer ? 0u : 1u);
    }
}

TEST_F(FileRenderer, ReportsBadArgumentsAndFilesThatCannotBeCreated) {
    const TraceRecorder trace;
    EXPECT_EQ(Configure(m_pRenderer, KroMediaFileConfig_GoLoop, true), KRO_E_NOTIMPL);
    EXPECT_EQ(Configure(m_pRenderer, KroMediaFileConfig_SaveToFile, 1), KRO_E_FAIL);
    EXPECT_EQ(m_pRenderer->SetConfig(KroMediaFileConfig_SaveToFile, nullptr, 1), KRO_E_INVALIDARG);
    EXPECT_TRUE(trace.Has("CKroMediaFileCapturer::SetConfig(KroMediaFileConfig_SaveToFile), Invalid argument, pValue"));
    EXPECT_OK(Configure(m_pRenderer, KroMediaFileConfig_SaveToFile, uint8_t{2}));
    EXPECT_TRUE(trace.Has("CKroMediaFileRenderer::SetConfig(KroMediaFileConfig_SaveToFile), m_bSaveToFile=2 [this="));
    EXPECT_EQ(Audio(Pcm(1, -8000)), KRO_E_FAIL);
    EXPECT_EQ(Audio(Pcm(1, 499)), KRO_E_FAIL);  // Its chunk would be empty.
    EXPECT_EQ(m_pRenderer->SetTargetFile("a", -1), KRO_E_INVALIDARG);

    EXPECT_EQ(Target("later/out.wav"), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(PushAudio("ab"), KRO_E_FAIL);
    ASSERT_OK(Target("later/out"));
    EXPECT_EQ(Push(kPaddedFormat), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(PushAudio("ab"), KRO_E_INVALIDPOINTER);
    ASSERT_OK(Audio());
    ASSERT_OK(m_pRenderer->RegisterRequestAnswerer(&m_answerer));
    RunFor(20ms);
    EXPECT_EQ(trace.Count("OnTimer, OpenFile fail"), 1u);
    EXPECT_EQ(trace.Count("writeFile, Invalid argument, pFile = NULL"), 2u);
    std::filesystem::create_directory(m_folder.Path("later"));
    EXPECT_OK(Push(kPaddedFormat));
}

/// The one line that tells of a recording that stopped.
std::string StopLine(const std::string& path) {
    return "the recording into " + path + " stops here";
}

TEST_F(FileRenderer, SaysOnceThatAWavRecordingStopsAndStartsAgainWithTheNextTarget) {
    const TraceRecorder trace;
    CYqProbe probe;
    ASSERT_OK(Target("out.wav"));
    ASSERT_OK(Audio());
    ASSERT_OK(m_pRenderer->RegisterRequestAnswerer(&m_answerer));
    RunFor(10ms);
    probe.Force("WriteSamples", KRO_E_FAIL);  // What the writer answers at 4 GiB or on a full disk.
    RunFor(30ms);
    probe.StopForcing("WriteSamples");
    RunFor(10ms);
    EXPECT_EQ(PushAudio("ab"), KRO_E_FAIL);
    EXPECT_EQ(probe.Count("WriteSamples"), 2u);
    EXPECT_THAT(trace.Lines(StopLine(m_folder.Path("out.wav"))), ::testing::SizeIs(1));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, StopLine(m_folder.Path("out.wav"))));

    ASSERT_OK(Target("next.wav"));
    RunFor(10ms);
    EXPECT_OK(PushAudio("ab"));
    m_pRenderer.Reset();
    EXPECT_EQ(m_folder.Contents(),
              (Files{{"out.wav", Wav(1, 500, "0123456789")}, {"next.wav", Wav(1, 500, "0123456789ab")}}));
}

#if defined(__linux__)
TEST_F(FileRenderer, ReportsAFullDiskOnceForEachFileAndLeavesOtherFilesReadable) {
    for (const char* pName : {"full", "full_4x2.yuv", "full.wav"}) {
        std::filesystem::create_symlink("/dev/full", m_folder.Path(pName));
    }
    const TraceRecorder trace;
    ASSERT_OK(Target("first.wav"));
    EXPECT_OK(PushAudio("ab"));
    EXPECT_EQ(Target("full.wav"), KRO_E_INVALIDPOINTER);
    ASSERT_OK(Target("full"));
    ASSERT_OK(Audio());
    ASSERT_OK(m_pRenderer->RegisterRequestAnswerer(&m_answerer));
    RunFor(30ms);
    EXPECT_EQ(PushAudio("ab"), KRO_E_FAIL);
    EXPECT_EQ(Push(kPaddedFormat), KRO_E_FAIL);
    EXPECT_EQ(Push(kPaddedFormat), KRO_E_FAIL);
    EXPECT_THAT(trace.Lines(StopLine(m_folder.Path("full"))), ::testing::SizeIs(1));
    EXPECT_THAT(trace.Lines(StopLine(m_folder.Path("full_4x2.yuv"))), ::testing::SizeIs(1));
    EXPECT_TRUE(trace.Has(KroTraceLevel_Error, StopLine(m_folder.Path("full"))));
    EXPECT_OK(m_pRenderer->UnregisterRequestAnswerer());

    ASSERT_OK(Dump(true));  // A new file, which stops in its turn.
    EXPECT_EQ(Push(kPaddedFormat), KRO_E_FAIL);
    EXPECT_EQ(Push(kPaddedFormat), KRO_E_FAIL);
    EXPECT_THAT(trace.Lines(StopLine(m_folder.Path("full"))), ::testing::SizeIs(2));
    EXPECT_EQ(m_folder.Contents(), (Files{{"first.wav", Wav(1, 16000, "ab")}}));
}
#endif

TEST_F(FileRenderer, MayBePushedPulledAndReconfiguredAtOnce) {
    ASSERT_OK(Target("out"));
    ASSERT_OK(Audio());
    ASSERT_OK(m_pRenderer->RegisterRequestAnswerer(&m_answerer));
    std::thread clock([] { RunFor(500ms); });
    for (int32_t i = 1; i <= 50; ++i) {
        EXPECT_OK(Audio(Pcm(1, 500 * i)));
        EXPECT_OK(Dump(false));
        EXPECT_OK(Push(kPaddedFormat));
    }
    clock.join();
    EXPECT_EQ(m_answerer.asked.Count(), 50u);
    EXPECT_EQ(m_folder.Contents()["out_4x2.yuv"], "YYYYyyyyUUVV");
}

}  // namespace
}  // namespace kro::test
