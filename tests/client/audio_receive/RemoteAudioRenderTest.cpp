#include "RemoteAudioFixture.h"
#include "platform/audio/ZubPlatforms.h"
#include "platform/audio/ZubRecords.h"

namespace kro::test {
namespace {

class Halver final : public IKroMediaExternalProcessing {
public:
    explicit Halver(KroProcessLocation eLocation) { SetProcessLocation(eLocation); }

    KroResult ProcessMediaData(uint32_t, const KroAudioRawFormat*, uint8_t* pData, uint32_t uLength, uint64_t,
                               uint32_t) override {
        for (int16_t& iSample : std::span(reinterpret_cast<int16_t*>(pData), uLength / sizeof(int16_t))) {
            iSample /= 2;
        }
        return KRO_S_OK;
    }
};

class RemoteAudioRenderTest : public RemoteAudioTest {
protected:
    RefPtr<IKroRemoteAudioMixTrack> NewMixTrack() {
        RefPtr<IKroRemoteAudioMixTrack> pMix;
        EXPECT_OK(m_pTrack->GetPlayMixTrack(pMix.Receive()));
        return pMix;
    }
};

TEST_F(RemoteAudioRenderTest, EachTapSitsAtItsOwnPointFromAddingToRemoval) {
    const auto pMix = NewMixTrack();
    Begin();
    CYqProbe probe;
    const struct {
        IKroAudioTrack* pTrack;
        KroRenderKind eKind;
        KroProcessLocation eLocation;
        std::string tapPoint;
        std::string processingPoint;
        int32_t iHeard;
    } kCases[] = {
        {m_pTrack.Get(), KroRenderKind_PlaybackToHardware, KroProcessLocation_PlaybackToHardware, "(7)", "(6)", kLevel},
        {m_pTrack.Get(), KroRenderKind_PlaybackBeforeProcessing, KroProcessLocation_PlaybackInProcessing, "(6)", "(5)",
         kLevel},
        {pMix.Get(), KroRenderKind_PlaybackBeforeProcessing, KroProcessLocation_PlaybackInProcessing, "(3)", "(4)",
         kLevel / 2},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.tapPoint);
        PushedAudio renderer(row.eKind);
        Halver halver(row.eLocation);
        probe.Clear();
        EXPECT_OK(row.pTrack->AddExternalRenderer(&renderer, nullptr));
        EXPECT_EQ(row.pTrack->AddExternalRenderer(&renderer, nullptr), KRO_E_FAIL);
        EXPECT_OK(row.pTrack->AddMediaExternalProcessing(&halver));
        EXPECT_THAT(probe.Calls(), ElementsAre("AddAudioLocalDataTransport" + row.tapPoint,
                                               "AddAudioDataExternalProcessing" + row.processingPoint));
        EXPECT_EQ(SpeakerPeak(), kLevel / 2);
        // From the middle on: the first tap hears the stream ring as it starts from silence.
        const Samples heard = renderer.Take();
        EXPECT_EQ(Peak(std::span(heard).last(heard.size() / 2)), row.iHeard);

        probe.Clear();
        for (const KroResult result : {KRO_S_OK, KRO_E_FAIL}) {
            EXPECT_EQ(row.pTrack->RemoveExternalRenderer(&renderer), result);
            EXPECT_EQ(row.pTrack->RemoveMediaExternalProcessing(&halver), result);
        }
        EXPECT_THAT(probe.Calls(), ElementsAre("RemoveAudioLocalDataTransport" + row.tapPoint,
                                               "RemoveAudioDataExternalProcessing" + row.processingPoint));
        EXPECT_EQ(SpeakerPeak(), kLevel);
        EXPECT_THAT(renderer.Take(), IsEmpty());
    }
}

TEST_F(RemoteAudioRenderTest, RefusesWhatHasNoPlaceInThePlayback) {
    const auto pMix = NewMixTrack();
    Halver ofCapture(KroProcessLocation_CaptureBeforeEncode);
    for (IKroAudioTrack* pTrack : std::initializer_list<IKroAudioTrack*>{m_pTrack.Get(), pMix.Get()}) {
        EXPECT_EQ(pTrack->AddExternalRenderer(nullptr, nullptr), KRO_E_FAIL);
        EXPECT_EQ(pTrack->RemoveExternalRenderer(nullptr), KRO_E_FAIL);
        EXPECT_EQ(pTrack->AddMediaExternalProcessing(nullptr), KRO_E_INVALIDARG);
        EXPECT_EQ(pTrack->AddMediaExternalProcessing(&ofCapture), KRO_E_FAIL);
        EXPECT_EQ(pTrack->RemoveMediaExternalProcessing(&ofCapture), KRO_E_FAIL);
    }
    PushedAudio ofStreams(KroRenderKind_PlaybackToHardware);
    EXPECT_EQ(pMix->AddExternalRenderer(&ofStreams, nullptr), KRO_E_FAIL);
    EXPECT_EQ(Attached().uTaps + Attached().uProcessors, 0u);
}

TEST_F(RemoteAudioRenderTest, ADestroyedTrackTakesItsTapsOutOfAnAudioEngineThatLivesOn) {
    const auto pOtherEngine = NewEngine(kCallId);
    const auto pOtherTrack = NewRemoteTrack(*pOtherEngine);
    auto pMix = NewMixTrack();
    PushedAudio renderer(KroRenderKind_PlaybackBeforeProcessing);
    Halver halver(KroProcessLocation_PlaybackInProcessing);
    for (IKroAudioTrack* pTrack : std::initializer_list<IKroAudioTrack*>{m_pTrack.Get(), pMix.Get()}) {
        EXPECT_OK(pTrack->AddExternalRenderer(&renderer, nullptr));
        EXPECT_OK(pTrack->AddMediaExternalProcessing(&halver));
    }
    Begin();
    EXPECT_EQ(Attached().uTaps + Attached().uProcessors, 4u);
    m_pEngine.Reset();
    m_pTrack.Reset();
    pMix.Reset();
    ASSERT_TRUE(zubControl::GetEngine(kCallId));
    EXPECT_EQ(Attached().uTaps + Attached().uProcessors + Attached().uPlayChannels, 0u);
}

TEST_F(RemoteAudioRenderTest, AnRtpRendererGoesToTheChannel) {
    PushedAudio hook(KroRenderKind_RtpData);
    EXPECT_OK(m_pTrack->AddExternalRenderer(&hook, nullptr));
    EXPECT_EQ(m_channel.hook.pRenderer, &hook);
    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&hook));
    EXPECT_EQ(m_channel.hook.pRenderer, nullptr);
    m_pTrack->SetTrackRTPChannel(nullptr);
    EXPECT_EQ(m_pTrack->AddExternalRenderer(&hook, nullptr), KRO_E_INVALIDSTATE);
}

TEST_F(RemoteAudioRenderTest, RenderersCanBePartedFromATrackWhoseEngineIsGone) {
    PushedAudio hook(KroRenderKind_RtpData);
    PushedAudio tap(KroRenderKind_PlaybackToHardware);
    PulledAudio pulling;
    const std::array<IKroExternalRenderer*, 3> renderers{&hook, &tap, &pulling};
    for (IKroExternalRenderer* pRenderer : renderers) {
        EXPECT_OK(m_pTrack->AddExternalRenderer(pRenderer, nullptr));
    }
    m_pEngine.Reset();
    for (IKroExternalRenderer* pRenderer : renderers) {
        EXPECT_EQ(m_pTrack->RemoveExternalRenderer(pRenderer), KRO_E_FAIL);
    }
    EXPECT_EQ(m_channel.hook.pRenderer, nullptr);
    EXPECT_EQ(pulling.pAnswerer, nullptr);
}

TEST_F(RemoteAudioRenderTest, PullingRenderersShareOnePlatformInPlaceOfTheSpeaker) {
    PulledAudio first, second;
    EXPECT_OK(m_pTrack->AddExternalRenderer(&first, nullptr));
    EngineAudioFormat engineFormat;
    engineFormat.uCSI = 5;
    Attached().pPlaybackPlatform->GetDefaultFormat(&engineFormat);
    EXPECT_EQ(engineFormat.nSamplesPerSec, 16000u);
    EXPECT_EQ(engineFormat.nChannels, 1u);
    EXPECT_EQ(engineFormat.wBitsPerSample, 16u);
    EXPECT_EQ(engineFormat.uCSI, 5u);

    second.format.iChannels = 2;
    EXPECT_OK(m_pTrack->AddExternalRenderer(&second, &second.format));
    Begin();
    EXPECT_EQ(SpeakerPeak(), 0);

    Samples samples(2 * kPacketSamples);
    uint32_t uTimestamp = 1, uLength = 4 * kPacketSamples;
    KroMediaFormatType eType = KroMediaFormatType_VideoRaw;
    KroAudioRawFormat format;
    EXPECT_OK(first.pAnswerer->OnRequestData(&uTimestamp, &eType, &format, samples.data(), &uLength));
    EXPECT_THAT(samples, Each(kLevel));
    EXPECT_THAT((std::array<uint32_t, 3>{uTimestamp, eType, uLength}), ElementsAre(0, 0, 4 * kPacketSamples));
    EXPECT_THAT((std::array{format.iChannels, format.iSampleRate, format.iBitsPerSample}), ElementsAre(2, 8000, 16));
    EXPECT_EQ(first.pAnswerer->OnRequestData(nullptr, nullptr, nullptr, nullptr, &uLength), KRO_E_INVALIDPOINTER);
    EXPECT_EQ(first.pAnswerer->OnRequestData(nullptr, nullptr, nullptr, &format, nullptr), KRO_E_INVALIDPOINTER);

    EXPECT_OK(m_pTrack->RemoveExternalRenderer(&second));
    EXPECT_EQ(second.pAnswerer, nullptr);
    EXPECT_THAT(first.Pull(80), IsEmpty());
    EXPECT_EQ(SpeakerPeak(), kLevel);
}

TEST_F(RemoteAudioRenderTest, ARendererThatWillNotPullDoesNotTakeThePlaybackAway) {
    PushedAudio deaf(KroRenderKind_RtpPackets);
    PulledAudio pulling;
    Begin();
    EXPECT_EQ(m_pTrack->AddExternalRenderer(&deaf, &pulling.format), KRO_E_NOTIMPL);
    EXPECT_EQ(SpeakerPeak(), kLevel);

    EXPECT_OK(m_pTrack->AddExternalRenderer(&pulling, &pulling.format));
    EXPECT_EQ(m_pTrack->AddExternalRenderer(&deaf, &pulling.format), KRO_E_NOTIMPL);
    Deliver();
    EXPECT_EQ(Peak(pulling.Pull(kPacketSamples)), kLevel);
}

TEST_F(RemoteAudioRenderTest, AnOddFormatPullsSilence) {
    Begin();
    const KroAudioRawFormat kFormats[] = {
        {KroAudioRawType_PCM, 1, 0, 16},    {KroAudioRawType_PCM, 0, 8000, 16},
        {KroAudioRawType_PCM, 2, 8000, 4},  {KroAudioRawType_PCM, 1, 8000, 24},
        {KroAudioRawType_PCM, -1, -1, -16}, {KroAudioRawType_PCM, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (KroAudioRawFormat format : kFormats) {
        PulledAudio renderer;
        EXPECT_OK(m_pTrack->AddExternalRenderer(&renderer, &format));
        Samples samples(101, 1);
        EXPECT_OK(renderer.PullInto(samples));
        EXPECT_THAT(samples, Each(0));
        EXPECT_OK(m_pTrack->RemoveExternalRenderer(&renderer));
    }
}

TEST_F(RemoteAudioRenderTest, TheSpeakerPlaysABurstWholeButDoesNotKeepABacklogAsDelay) {
    const auto deliver = [&](int iPackets) {
        while (iPackets-- > 0) {
            Deliver();
        }
    };
    const auto dropped = [&] { return StatisticsOf(m_pTrack).uJitterValues[ZubJitterStatistics::Overflowed]; };
    Begin();
    for (int i = 0; i < 2; ++i) {
        deliver(100);
        RunFor(2s, 1s);
    }
    EXPECT_EQ(dropped(), 0u);

    deliver(50);
    for (int i = 0; i < 60; ++i) {
        deliver(5);
        RunFor(100ms, 100ms);
    }
    EXPECT_GT(dropped(), 40u);
    EXPECT_LE(StatisticsOf(m_pTrack).uSendCounter5, 100u);
    EXPECT_EQ(SpeakerPeak(), kLevel);
}

TEST_F(RemoteAudioRenderTest, TheMixTrackTellsTheLevelAndIgnoresControl) {
    const auto pMix = NewMixTrack();
    EXPECT_NE(NewMixTrack(), pMix);
    EXPECT_TRUE(Query<IKroRemoteAudioMixTrack>(pMix));
    EXPECT_FALSE(Query<IKroRTPPackObject>(pMix));
    Begin();
    EXPECT_OK(pMix->Stop());
    EXPECT_OK(pMix->SetOption(KroTrackOption_SendingData, nullptr, 0));
    EXPECT_EQ(pMix->Uninit(), KRO_E_NOTIMPL);
    EXPECT_EQ(SpeakerPeak(), kLevel);

    uint32_t uMixLevel = 0, uTrackLevel = 1;
    int32_t iMixDb = 0, iTrackDb = 0;
    EXPECT_OK(pMix->GetVoiceLevel(&uMixLevel));
    EXPECT_OK(pMix->GetVoiceLevel(&iMixDb));
    EXPECT_OK(m_pTrack->GetVoiceLevel(&uTrackLevel));
    EXPECT_OK(m_pTrack->GetVoiceLevel(&iTrackDb));
    EXPECT_THAT((std::array{uMixLevel, uTrackLevel}), ElementsAre(kLevel, 0));
    EXPECT_THAT((std::array{iMixDb, iTrackDb}), Each(-12));
}

}  // namespace
}  // namespace kro::test
