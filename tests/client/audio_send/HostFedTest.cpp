#include <cmath>

#include "SendFixture.h"
#include "platform/audio/ZubPlatforms.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

using HostFedTest = SendTest;

const Samples kBlock = Sine(400, 8000, 160);

TEST_F(HostFedTest, IsACaptureDeviceOfTheAudioEngine) {
    EXPECT_EQ(m_pEngine->CreateLocalAudioExternalTrack(nullptr, false), KRO_E_INVALIDARG);
    for (const bool bProcessing : {false, true}) {
        m_probe.Clear();
        const TrackPtr pTrack = HostFed(bProcessing);
        EXPECT_EQ(m_probe.Names({"CreateChannel", "CreateRecordChannel"}),
                  Calls{bProcessing ? "CreateRecordChannel" : "CreateChannel"});
        EXPECT_EQ(Get<bool>(pTrack, KroTrackOption_EnableAcousticProcessingForExternalCapture), bProcessing);
        EXPECT_EQ(pTrack->StartCaptureEngine(), KRO_E_NOTIMPL);
        EXPECT_EQ(pTrack->GetExternalInputter(nullptr), KRO_E_INVALIDARG);
        TrackPtr pSame;
        EXPECT_OK(
            pTrack->QueryInterface(KROIID_IKroLocalAudioExternalTrack, reinterpret_cast<void**>(pSame.Receive())));
        EXPECT_EQ(pSame, pTrack);

        IZubAeAudioCapturePlatform* pPlatform = zubControl::GetAttachments(kCallId).pCapturePlatform;
        EXPECT_EQ(pPlatform->GetDefaultFormat(nullptr), ZUB_E_INVALID_PARAMETER);
        EXPECT_EQ(pPlatform->OpenDevice(nullptr), ZUB_E_INVALID_PARAMETER);
        EXPECT_EQ(pPlatform->SetDevice(nullptr), ZUB_E_INVALID_DEVICE);
        EXPECT_OK(Push(pTrack, 0, {KroAudioRawType_PCM, 2, 48000, 8}, kBlock));
        EngineAudioFormat format;
        EXPECT_OK(pPlatform->GetDefaultFormat(&format));
        EXPECT_EQ(format.nAvgBytesPerSec, 192000U);
    }
    EXPECT_EQ(zubControl::GetAttachments(kCallId).pCapturePlatform, nullptr);
}

TEST_F(HostFedTest, RestartsTheCaptureOnlyForANewFormatOrAStart) {
    const TrackPtr pTrack = Started(HostFed());
    const Calls kRestart{"StopCapture", "GetCaptureDevice", "SetDeviceFormat", "StartCapture"};
    const auto push = [&](const KroAudioRawFormat& format) {
        m_probe.Clear();
        EXPECT_OK(Push(pTrack, 0, format, kBlock));
        return m_probe.Names(kRestart);
    };
    EXPECT_EQ(push(kNarrowband), kRestart);
    EXPECT_EQ(push(kNarrowband), Calls{});
    EXPECT_OK(pTrack->Stop());
    m_sent.Take();
    EXPECT_EQ(push(kNarrowband), Calls{});
    EXPECT_EQ(m_sent.Count(), 0U);
    EXPECT_OK(pTrack->Start());
    EXPECT_EQ(push(kNarrowband), kRestart);
    EXPECT_EQ(m_sent.Count(), 1U);
    EXPECT_EQ(push({KroAudioRawType_PCM, 1, 8000, 8}), kRestart);
    EXPECT_EQ(push({KroAudioRawType_PCM, 1, 8000, 32}), Calls{});
}

TEST_F(HostFedTest, PacketsFollowTheHostsClock) {
    const TrackPtr pTrack = Started(HostFed());
    const auto stamps = [&](uint32_t uTimestamp) {
        EXPECT_OK(Push(pTrack, uTimestamp, kNarrowband, kBlock));
        const nasp::RTPMediaData record = m_sent.Take().at(0).record;
        return std::pair(record.uTimestamp, record.uRTPTimestamp);
    };
    EXPECT_EQ(stamps(1000), std::pair(1000U, 8000U));
    EXPECT_EQ(stamps(1023), std::pair(1020U, 8160U));
    EXPECT_EQ(stamps(1140), std::pair(1040U, 8320U));
    EXPECT_EQ(stamps(1161), std::pair(1161U, 9288U));
    EXPECT_OK(pTrack->SwitchCodec(Codec(KroCodecType_OPUS).Get()));
    EXPECT_EQ(stamps(0xFFFFFFF0), std::pair(0xFFFFFFF0U, 0xFFFFFFF0U * 48));
    EXPECT_EQ(stamps(4), std::pair(4U, 192U));
}

TEST_F(HostFedTest, ConvertsSamplesToSixteenBits) {
    const TrackPtr pTrack = Started(HostFed());
    PushedAudio listener(KroRenderKind_CaptureFromHardware);
    ASSERT_OK(pTrack->AddExternalRenderer(&listener, nullptr));
    const auto heard = [&](KroAudioRawType eType, auto samples) {
        const size_t uCount = samples.size();
        samples.resize(160);
        EXPECT_OK(Push(pTrack, 0, {eType, 1, 8000, static_cast<int32_t>(8 * sizeof(samples[0]))}, samples));
        Samples result = listener.Take();
        EXPECT_EQ(result.size(), 160U);
        result.resize(uCount);
        return result;
    };
    EXPECT_EQ(heard(KroAudioRawType_PCM, std::vector<uint8_t>{0, 128, 255}), (Samples{-32768, 0, 32512}));
    EXPECT_EQ(heard(KroAudioRawType_PCM, std::vector<int32_t>{70000, -5}), (Samples{4464, -5}));
    EXPECT_EQ(heard(KroAudioRawType_Unknown, std::vector<float>{40000, -40000, 1000.9F, 0.5F, NAN, INFINITY, 32766.5F}),
              (Samples{32767, -32768, 1000, 0, 0, 32767, 32767}));
    EXPECT_EQ(heard(KroAudioRawType_PCM, Samples{7, -7}), (Samples{7, -7}));
    EXPECT_OK(pTrack->RemoveExternalRenderer(&listener));
}

TEST_F(HostFedTest, RefusesOddInputAndSendsNothingOfIt) {
    const TrackPtr pTrack = Started(HostFed());
    const std::vector<uint8_t> odd(65534, 0x55);
    const struct {
        int32_t iChannels, iRate, iBits;
        uint32_t uLength;
        KroResult expected;
    } kCases[] = {{1, 0, 16, 960, KRO_E_FAIL},
                  {0, 8000, 16, 960, KRO_E_FAIL},
                  {1, 8000, 4, 960, KRO_E_INVALIDARG},
                  {1, 8000, 24, 960, KRO_E_INVALIDARG},
                  {-1, -1, 16, 65534, KRO_E_INVALIDARG},
                  {1, 8000, 16, 3, KRO_E_INVALIDARG},
                  {1, 8000, 16, 961, KRO_E_INVALIDARG},
                  {1, 8000, 16, 960, KRO_S_OK},
                  // Formats just beyond what the audio engine takes, each pushed twice: the second block is no
                  // change of format. The edges themselves are taken.
                  {1, kKroMinAudioSampleRate - 1, 16, 960, KRO_E_INVALIDARG},
                  {1, kKroMinAudioSampleRate - 1, 16, 960, KRO_E_INVALIDARG},
                  {1, kKroMinAudioSampleRate, 16, 960, KRO_S_OK},
                  {1, kKroMaxAudioSampleRate + 1, 16, 960, KRO_E_INVALIDARG},
                  {1, kKroMaxAudioSampleRate + 1, 16, 960, KRO_E_INVALIDARG},
                  {1, kKroMaxAudioSampleRate, 16, 23040, KRO_S_OK},
                  {kKroMaxAudioChannels + 1, 8000, 16, 1152, KRO_E_INVALIDARG},
                  {kKroMaxAudioChannels + 1, 8000, 16, 1152, KRO_E_INVALIDARG},
                  {kKroMaxAudioChannels, 8000, 16, 7680, KRO_S_OK},
                  {1, 8000, 16, 960, KRO_S_OK},
                  // From here on samples are converted.
                  {2, 8000, 8, 961, KRO_E_INVALIDARG},
                  {2, 8000, 8, 960, KRO_S_OK},
                  {2, 8000, 4, 960, KRO_E_INVALIDARG},
                  {2, 8000, 12, 960, KRO_E_INVALIDARG},
                  {2, 8000, 24, 960, KRO_E_INVALIDARG},
                  {2, 8000, 32, 964, KRO_E_INVALIDARG},
                  {2, 8000, 32, 1280, KRO_S_OK},
                  {2, 200000, 32, 960, KRO_E_INVALIDARG},
                  {2, 200000, 8, 960, KRO_E_INVALIDARG},
                  {2, 8000, 32, 1280, KRO_S_OK},
                  {2, 8000, 16, 962, KRO_E_INVALIDARG},
                  {2, 8000, 16, 960, KRO_S_OK}};
    for (const auto& row : kCases) {
        const std::vector<uint8_t> block(odd.begin(), odd.begin() + row.uLength);
        EXPECT_EQ(Push(pTrack, 0, {KroAudioRawType_PCM, row.iChannels, row.iRate, row.iBits}, block), row.expected)
            << row.iChannels << " " << row.iRate << " " << row.iBits << " " << row.uLength;
        EXPECT_EQ(m_sent.Take().empty(), KroFailed(row.expected))
            << row.iChannels << " " << row.iRate << " " << row.iBits;
    }
    RefPtr<IKroExternalInputter> pInputter;
    ASSERT_OK(pTrack->GetExternalInputter(pInputter.Receive()));
    EXPECT_EQ(pInputter->InputMediaData(0, KroMediaFormatType_AudioRaw, nullptr, odd.data(), 2), KRO_E_INVALIDARG);
    EXPECT_EQ(pInputter->InputMediaData(0, KroMediaFormatType_AudioRaw, &kNarrowband, nullptr, 2), KRO_E_INVALIDARG);
    EXPECT_EQ(pInputter->InputMediaData(0, KroMediaFormatType_AudioRaw, &kNarrowband, odd.data(), 0), KRO_E_FAIL);
    EXPECT_OK(pTrack->Uninit());
    EXPECT_EQ(Push(pTrack, 0, kNarrowband, kBlock), KRO_E_FAIL);
    EXPECT_EQ(pTrack->SwitchCodec(nullptr), KRO_E_INVALIDPOINTER);
}

TEST_F(HostFedTest, AnUnsupportedWidthIsNotSentAsNoise) {
    const TraceRecorder trace;
    const TrackPtr pTrack = Started(HostFed());
    const struct {
        int32_t iBits;
        KroResult expected;
        size_t uPackets;
    } kCases[] = {{16, KRO_S_OK, 1},         {24, KRO_E_INVALIDARG, 0}, {16, KRO_S_OK, 1},
                  {12, KRO_E_INVALIDARG, 0}, {8, KRO_S_OK, 2},          {24, KRO_E_INVALIDARG, 0}};
    for (const auto& row : kCases) {
        EXPECT_EQ(Push(pTrack, 0, {KroAudioRawType_PCM, 1, 8000, row.iBits}, kBlock), row.expected) << row.iBits;
        EXPECT_EQ(m_sent.Take().size(), row.uPackets) << row.iBits;
    }
    EXPECT_EQ(trace.Count("not supported wBitsPerSample:24"), 2u);
}

TEST_F(HostFedTest, AReplacedTrackLeavesItsSuccessorAlone) {
    TrackPtr pOld = Started(HostFed());
    const TrackPtr pNew = Started(HostFed());
    EXPECT_OK(Push(pNew, 0, kNarrowband, kBlock));
    EXPECT_EQ(Push(pOld, 0, kNarrowband, kBlock), KRO_E_FAIL);
    EXPECT_OK(pOld->Stop());
    EXPECT_OK(pOld->SwitchCodec(Codec(KroCodecType_G711_ALAW).Get()));
    pOld.Reset();
    m_sent.Take();
    EXPECT_OK(Push(pNew, 20, kNarrowband, kBlock));
    EXPECT_EQ(m_sent.Take().at(0).record.eCodecType, KroCodecType_G711_ULAW);
}

TEST_F(HostFedTest, ARefusedCodecSwitchIsReportedAndAFailedRestartStopsIt) {
    const TrackPtr pTrack = Started(HostFed());
    m_probe.Force("AudioChannelManagerInterface::SetSendCodec", ZUB_E_NO_CODEC, 1);
    EXPECT_EQ(pTrack->SwitchCodec(Codec(KroCodecType_G722).Get()), ZUB_E_NO_CODEC);
    m_probe.Force("StartCapture", KRO_E_FAIL, 1);
    EXPECT_OK(pTrack->SwitchCodec(Codec(KroCodecType_G711_ALAW).Get()));
    EXPECT_EQ(Statistics(pTrack).eCodecType, KroCodecType_Unknown);

    EXPECT_OK(pTrack->Start());
    EXPECT_OK(Push(pTrack, 0, kNarrowband, kBlock));
    EXPECT_EQ(m_sent.Take().at(0).record.eCodecType, KroCodecType_G711_ALAW);
}

TEST_F(HostFedTest, TheBitRateOfABurstDoesNotWrap) {
    const TrackPtr pTrack = Started(HostFed());
    m_channel.onSend = nullptr;
    EXPECT_OK(Push(pTrack, 0, kNarrowband, Samples(560000)));
    RunFor(1s, 1s);
    EXPECT_EQ(Statistics(pTrack).uBitRate, 560000U * 8);
}

}  // namespace
}  // namespace kro::test
