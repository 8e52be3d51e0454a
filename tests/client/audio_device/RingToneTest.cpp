// Key tones and ring tones, on a speaker and in band.
#include "AudioDeviceFixture.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroRemoteAudioTrack.h"
#include "kro/KroRingTone.h"
#include "support/AudioRenderers.h"
#include "support/Endpoints.h"
#include "support/TraceRecorder.h"

namespace kro::test {
namespace {

/// The key whose row and column both stand out in the samples; '-' for none.
char KeyIn(std::span<const int16_t> samples, uint32_t uRate) {
    // Gives the index of the one loud frequency in a group, or -1 when none or several are loud. A
    // chord or broadband noise is therefore no key.
    const auto only = [&](std::array<double, 4> frequencies) {
        const auto isLoud = [&](double dHertz) { return AmplitudeAt(samples, dHertz, uRate) > 1500; };
        return std::ranges::count_if(frequencies, isLoud) == 1
                   ? std::ranges::find_if(frequencies, isLoud) - frequencies.begin()
                   : -1;
    };
    const auto iRow = only({697, 770, 852, 941});
    const auto iColumn = only({1209, 1336, 1477, 1633});
    // The string is the keypad read row by row. 770 Hz is row 1 and 1336 Hz column 1, so the index
    // is 1 * 4 + 1 = 5, which is '5'.
    return iRow < 0 || iColumn < 0 ? '-' : "123A456B789C*0#D"[iRow * 4 + iColumn];
}

// A sine touches zero now and then, and those samples count as silence. That is why tests with key
// tones allow a difference of 50, while clips of a constant value are counted exactly.
size_t CountSounding(const Samples& samples) {
    return samples.size() - static_cast<size_t>(std::ranges::count(samples, 0));
}

// Drives a ring tone object that plays on a virtual speaker. Play lets time pass and returns what
// the speaker put out, and the test serves as the sink that hears of a clip's end.
class LocalToneTest : public AudioDeviceFixture, public IKroPlayStatusSink {
protected:
    LocalToneTest() { zubControl::ListenToSpeaker(kCallId); }
    // The tone may still hold the test as its sink, and the engine shares the tone, so dropping
    // the reference would not be enough to stop it.
    ~LocalToneTest() override { m_pTone->Close(); }

    static Samples Play(std::chrono::milliseconds duration) {
        RunFor(duration);
        return zubControl::TakeSpeakerOutput(kCallId);
    }

    // StartRingTone wants the size in bytes, hence the factor sizeof(Sample), which lets the same
    // helper pass 16-bit and float clips.
    template <typename Sample>
    KroResult Ring(const std::vector<Sample>& clip, int32_t iSeconds, KroAudioRawFormat format = kMono48k) {
        return m_pTone->StartRingTone(reinterpret_cast<const uint8_t*>(clip.data()), &format,
                                      static_cast<uint32_t>(clip.size() * sizeof(Sample)), iSeconds);
    }

    // Stops the tone from inside its own callback, so the tone must put up with being called again
    // while it reports the end.
    void OnPlayEnd() override {
        m_pTone->StopRingTone();
        ++m_uEnds;
    }

    const RefPtr<IKroRingTone> m_pTone = Create(&IKroMediaEngine::CreateRingTone, KroRingToneType_Local);
    const RefPtr<IKroMediaDevice> m_pSpeaker = Device(kOut);
    // 4800 samples are 100 ms at 48 kHz. The value is constant and not zero, so CountSounding
    // finds each sample that was played.
    const Samples m_clip = Samples(4800, 8192);
    std::atomic<uint32_t> m_uEnds{0};
};

TEST_F(LocalToneTest, PlaysOneKeyPerTickAndRestsAfterFiveEmptyOnes) {
    const TraceRecorder trace;
    ASSERT_OK(m_pTone->Open(m_pSpeaker.Get()));
    // The calls return at once and the keys wait in a queue: no device has been opened 140 ms
    // later.
    for (const int32_t iKey : {5, 11, 15}) {
        ASSERT_OK(m_pTone->StartDTMF(iKey, 10, 100));
    }
    RunFor(140ms);
    EXPECT_EQ(m_probe.Count("OpenDevice"), 0u);
    // A round lasts 150 ms, one tick: 30 ms to get into the tone, 60 ms measured inside its 100
    // ms, and 60 ms across the pause that follows.
    for (const char key : {'5', '#', 'D'}) {
        Play(30ms);
        EXPECT_EQ(KeyIn(Play(60ms), 48000), key);
        EXPECT_NEAR(m_pTone->GetVoiceLevel(), -17.4, 1);
        Play(60ms);
    }
    // The speaker stays open between keys; three keys need one start.
    EXPECT_EQ(m_probe.Names({"OpenDevice", "StartPlayback"}), (Lines{"OpenDevice", "StartPlayback"}));
    EXPECT_EQ(Peak(Play(600ms)), 0);
    // 1190 ms have passed by now. With keys at 150, 300 and 450 ms, the empty ticks fall at 600,
    // 750, 900, 1050 and 1200 ms, so the fifth comes within the next 20 ms.
    EXPECT_FALSE(trace.Has("stop timer!"));
    Play(20ms);
    EXPECT_TRUE(trace.Has("stop timer!"));

    // More samples than 16 bits can count, and a volume outside the table.
    ASSERT_OK(m_pTone->StartDTMF(1, -50, 700));
    const Samples longTone = Play(1000ms);
    // 700 ms at 48 kHz are 33600 samples. The volume of -50 is taken as the loudest one, which the
    // peak confirms.
    EXPECT_NEAR(CountSounding(longTone), 33600, 50);
    EXPECT_GT(Peak(longTone), 26000);

    EXPECT_OK(m_pTone->Close());
    EXPECT_EQ(m_probe.Count("StopPlayback"), 1u);
    EXPECT_EQ(OpenDevices(), 0u);
    // -127 is the level of silence.
    EXPECT_EQ(m_pTone->GetVoiceLevel(), -127.0F);
}

TEST_F(LocalToneTest, KeysThatWereCutOffOrFoundNoSpeakerDoNotSoundLater) {
    ASSERT_OK(m_pTone->Open(m_pSpeaker.Get()));
    ASSERT_OK(m_pTone->StartDTMF(1, 10, 200));
    ASSERT_OK(m_pTone->StartDTMF(2, 10, 100));
    // The first key starts at about 150 ms and is cut off after 50 of its 200 ms, with the second
    // still waiting.
    EXPECT_GT(Peak(Play(200ms)), 0);
    ASSERT_OK(m_pTone->Close());
    // Time passes without a speaker, so a timer that was still running would show itself here.
    Play(1000ms);

    ASSERT_OK(m_pTone->Open(m_pSpeaker.Get()));
    ASSERT_OK(m_pTone->StartDTMF(9, 10, 100));
    // 4800 samples are the 100 ms of key 9 alone. The rest of key 1, or key 2, would add
    // thousands.
    EXPECT_NEAR(CountSounding(Play(600ms)), 4800, 50);
}

TEST_F(LocalToneTest, LoopsAClipTellsOfItsEndOnceAndDoesNotLoopTheNext) {
    ASSERT_OK(m_pTone->Open(m_pSpeaker.Get()));
    // Starts the clip, registers the sink for it, and counts what sounds in 500 ms, which is
    // longer than three rounds of the clip.
    const auto sounding = [&](int32_t iSeconds) {
        EXPECT_OK(Ring(m_clip, iSeconds));
        EXPECT_OK(m_pTone->SetPlayStatusSink(this));
        return CountSounding(Play(500ms));
    };
    // The 3 works as a number of rounds here, not of seconds: three times 100 ms.
    EXPECT_EQ(sounding(3), 3 * 4800u);
    EXPECT_EQ(m_uEnds, 1u);
    // One round, so no loop is left over from the clip before.
    EXPECT_EQ(sounding(1), 4800u);
    EXPECT_EQ(m_uEnds, 2u);

    // The clip is a temporary that is destroyed before Play runs, so the tone must have taken a
    // copy.
    ASSERT_OK(Ring(Samples(48000, 8192), 10));  // Needs a larger provider.
    EXPECT_EQ(CountSounding(Play(50ms)), 2400u);
    EXPECT_OK(m_pTone->StopRingTone());
    EXPECT_EQ(Peak(Play(50ms)), 0);
    EXPECT_EQ(OpenDevices(), 1u);
}

TEST_F(LocalToneTest, MixesAStereoClipOfAnotherRateWithAKey) {
    ASSERT_OK(m_pTone->Open(m_pSpeaker.Get()));
    Samples integers;
    std::vector<float> floats;
    // The sine is on the left in one clip and on the right in the other, so a mix that dropped
    // either channel would lose one of them. 8000 frames at 16 kHz last 500 ms, longer than the
    // 300 ms played.
    for (const int16_t iLeft : Sine(400, 16000, 8000)) {
        integers.insert(integers.end(), {iLeft, 0});
        floats.insert(floats.end(), {0, iLeft / 32768.0F});
    }
    ASSERT_OK(Ring(integers, 1, {KroAudioRawType_PCM, 2, 16000, 16}));
    Play(200ms);
    const double dAlone = AmplitudeAt(Play(100ms), 400, 48000);
    // Half an amplitude of 8192: the two channels are averaged, and one of them is silent.
    EXPECT_NEAR(dAlone, 4096, 200);

    ASSERT_OK(Ring(floats, 1, {KroAudioRawType_PCM, 2, 16000, 32}));
    ASSERT_OK(m_pTone->StartDTMF(9, 10, 200));
    Play(200ms);
    // This is the stretch from 200 to 300 ms, by which time the key has started on its tick and
    // has not yet ended.
    const Samples both = Play(100ms);
    // The key is added to the clip and does not make it quieter.
    EXPECT_NEAR(AmplitudeAt(both, 400, 48000), dAlone, 200);
    EXPECT_EQ(KeyIn(both, 48000), '9');
}

TEST_F(LocalToneTest, RefusesClipsThatItCannotRead) {
    ASSERT_OK(m_pTone->Open(m_pSpeaker.Get()));
    for (const KroAudioRawFormat& format : {KroAudioRawFormat{KroAudioRawType_PCM, 1, 48000, 8},
                                            {KroAudioRawType_PCM, 1, 48000, 24},
                                            {KroAudioRawType_PCM, 1, -1, 16},
                                            {KroAudioRawType_PCM, -1, 48000, 16}}) {
        EXPECT_EQ(Ring(m_clip, 1, format), KRO_E_INVALIDARG);
    }
    const uint8_t byte = 0;
    // One byte is all there is behind the pointer, so both sizes must be refused before anything
    // is read.
    EXPECT_EQ(m_pTone->StartRingTone(&byte, &kMono48k, 0, 1), KRO_E_INVALIDARG);
    EXPECT_EQ(m_pTone->StartRingTone(&byte, &kMono48k, 23040001, 1), KRO_E_INVALIDARG);
    // Zero channels are accepted where -1 is refused, but nothing is heard in the end.
    EXPECT_OK(Ring(m_clip, 1, {KroAudioRawType_PCM, 0, 48000, 16}));
    // 65536 channels * 32768 Hz * 2 bytes, which would wrap to 0 in 32 bits.
    EXPECT_TRUE(KroFailed(Ring(m_clip, 1, {KroAudioRawType_PCM, 65536, 32768, 16})));  // 2^32 bytes per second.
    EXPECT_EQ(Peak(Play(50ms)), 0);
}

TEST_F(LocalToneTest, SelectsASpeakerOnlyWhileNoneIsOpen) {
    EXPECT_EQ(m_pTone->Open(Camera().Get()), KRO_E_INVALIDPOINTER);
    EXPECT_OK(Ring(m_clip, 1));
    ASSERT_OK(m_pTone->Open(m_pSpeaker.Get()));

    // Two failures, one for Open and one for Ring. Both hand the engine's error on, and the third
    // attempt succeeds.
    m_probe.Force("OpenDevice", ZUB_E_DEVICE_IN_USE, 2);
    EXPECT_EQ(m_pTone->Open(m_pSpeaker.Get()), ZUB_E_DEVICE_IN_USE);
    EXPECT_EQ(Ring(m_clip, 1), ZUB_E_DEVICE_IN_USE);
    EXPECT_EQ(m_probe.Count("StartPlayback"), 0u);
    EXPECT_OK(m_pTone->Open(m_pSpeaker.Get()));
    EXPECT_EQ(OpenDevices(), 1u);

    // Reports success but changes nothing while a speaker is open: the device closed below is
    // still the built-in one.
    EXPECT_OK(m_pTone->Open(Device(kOut, kUsb).Get()));
    EXPECT_OK(m_pTone->Close());
    EXPECT_EQ(m_probe.Calls({"CloseDevice"}), Lines{"CloseDevice(virtual:built-in:speaker, 1)"});
    EXPECT_EQ(m_pSpeaker->GetReference(), 1u);
}

TEST_F(LocalToneTest, TheEndOfTheEngineClosesTheSpeakerWhoeverElseHoldsIt) {
    const auto pSameCall = NewEngine(kCallId);  // Keeps the audio engine running.
    pSameCall->SetFixedAudioProcessingArch(false);
    // The engine has one such tone and returns it on each request, so m_pTone is shared.
    EXPECT_EQ(Create(&IKroMediaEngine::CreateRingTone, 0u), m_pTone);
    ASSERT_OK(m_pTone->Open(m_pSpeaker.Get()));
    ASSERT_OK(Ring(m_clip, 100));
    ASSERT_OK(m_pTone->StartDTMF(1, 0, 100));
    // A second user of the same speaker, which must not keep it open when the engine goes.
    ASSERT_OK(Create(&IKroMediaEngine::CreateAudioDeviceManager)->Open(m_pSpeaker.Get(), &kMono48k, nullptr));
    EXPECT_GT(Peak(Play(30ms)), 0);

    m_pEngine.Reset();
    EXPECT_EQ(OpenDevices(), 0u);
    EXPECT_EQ(m_pSpeaker->GetReference(), 1u);
    // The tone outlives its engine. Its methods still succeed but make no sound, even though 300
    // ms leave room for a tick.
    EXPECT_OK(m_pTone->Open(m_pSpeaker.Get()));
    EXPECT_OK(m_pTone->StartDTMF(1, 0, 100));
    EXPECT_OK(Ring(m_clip, 1));
    EXPECT_EQ(Peak(Play(300ms)), 0);
}

class InBandToneTest : public AudioDeviceFixture {
protected:
    /// What becomes of `uBlocks` blocks of 10 ms that hold nothing but `fill`.
    template <typename Sample>
    std::vector<Sample> Process(size_t uBlocks, int32_t iChannels, Sample fill) {
        // 160 samples per channel are 10 ms at 16 kHz, the amount handed over with each call.
        const KroAudioRawFormat format{KroAudioRawType_PCM, iChannels, 16000, 8 * sizeof(Sample)};
        const auto uBlock = static_cast<uint32_t>(160 * iChannels);
        std::vector<Sample> samples(uBlocks * uBlock, fill);
        for (size_t i = 0; i < samples.size(); i += uBlock) {
            EXPECT_OK(m_pProcessing->ProcessMediaData(0, &format, reinterpret_cast<uint8_t*>(&samples[i]),
                                                      uBlock * sizeof(Sample), 0, 0));
        }
        return samples;
    }

    const RefPtr<IKroRingTone> m_pTone = Create(&IKroMediaEngine::CreateRingTone, KroRingToneType_InBand);
    // A plain pointer to another interface of the same object. It is valid as long as m_pTone,
    // which must be declared first because this initialiser reads it.
    IKroMediaExternalProcessing* const m_pProcessing = dynamic_cast<IKroMediaExternalProcessing*>(m_pTone.Get());
};

TEST_F(InBandToneTest, ReplacesBlocksWithSilenceAndThenTheToneOnEveryChannel) {
    EXPECT_EQ(Process<int16_t>(1, 2, 7), Samples(320, 7));
    ASSERT_OK(m_pTone->StartDTMF(8, 10, 100));
    ASSERT_OK(m_pTone->StartDTMF(2, 10, 100));
    uint8_t block[4] = {1, 1, 1, 1};
    for (const KroAudioRawFormat& format :
         {KroAudioRawFormat{KroAudioRawType_PCM, 0, 16000, 16}, {KroAudioRawType_PCM, 1, 16000, 7}}) {
        // A format that cannot be used leaves the block as it was and costs the waiting key
        // nothing: the full 40 ms of silence still follow.
        EXPECT_EQ(m_pProcessing->ProcessMediaData(0, &format, block, sizeof(block), 0, 0), KRO_S_FALSE);
        EXPECT_EQ(block[0], 1);
    }

    // A key begins with four blocks of silence; the next ten hold its 100 ms of tone.
    EXPECT_EQ(Peak(Process<int16_t>(4, 2, 7)), 0);
    const Samples stereo = Process<int16_t>(10, 2, 7);
    Samples channels[2];
    for (size_t i = 0; i < stereo.size(); ++i) {
        channels[i % 2].push_back(stereo[i]);
    }
    EXPECT_EQ(KeyIn(channels[0], 16000), '8');
    EXPECT_EQ(channels[0], channels[1]);
    // One block passes through unchanged between two keys, although the second is already waiting.
    EXPECT_EQ(Process<int16_t>(1, 2, 7), Samples(320, 7));

    const std::vector<float> floats = Process<float>(14, 1, 7);
    // 640 skips the four silent blocks. The floats are cast straight to 16 bits and still exceed
    // the threshold in KeyIn, so they are on the 16-bit scale and not between -1 and 1.
    EXPECT_EQ(KeyIn(Samples(floats.begin() + 640, floats.end()), 16000), '2');
}

TEST_F(InBandToneTest, AKeyReachesTheOtherEndOfACallInPlaceOfTheMicrophone) {
    const auto pPeer = NewEngine(kCallId + 1);
    RefPtr<IKroLocalAudioTrack> pMicrophone;
    RefPtr<IKroRemoteAudioTrack> pRemote;
    RefPtr<IKroMediaCodecEnumerator> pCodecs;
    RefPtr<IKroMediaCodec> pCodec;
    ASSERT_OK(m_pEngine->CreateLocalAudioTrack(pMicrophone.Receive()));
    ASSERT_OK(pPeer->CreateRemoteAudioTrack(pRemote.Receive()));
    ASSERT_OK(m_pEngine->CreateMediaCodecEnumerator(KroMediaType_MainAudio, pCodecs.Receive()));
    ASSERT_OK(pCodecs->GetCodec(0, pCodec.Receive()));
    Connection call(*m_pEngine, *pPeer, KroSessionType_Audio);
    ASSERT_OK(call.a.Add(pMicrophone));
    ASSERT_OK(call.b.Add(pRemote));
    ASSERT_OK(pMicrophone->SetCodec(pCodec.Get()));
    ASSERT_OK(pRemote->Start());
    ASSERT_OK(pMicrophone->Start());
    ASSERT_OK(pMicrophone->AddMediaExternalProcessing(m_pProcessing));
    zubControl::ListenToSpeaker(kCallId + 1);
    // Lets the call run, throws away what was heard meanwhile, and returns the next 100 ms. Delays
    // on the way thus fall into the part that is dropped.
    const auto hearAfter = [&](std::chrono::milliseconds wait) {
        call.RunFor(wait);
        zubControl::TakeSpeakerOutput(kCallId + 1);
        call.RunFor(100ms);
        return zubControl::TakeSpeakerOutput(kCallId + 1);
    };

    ASSERT_OK(m_pTone->StartDTMF(10, 10, 300));
    // Heard from 200 to 300 ms, near the end of the key's 300 ms; the next call listens 200 ms
    // later, when the microphone must be back.
    const Samples during = hearAfter(200ms);
    EXPECT_EQ(KeyIn(during, 48000), '*');
    EXPECT_LT(AmplitudeAt(during, zubControl::kMicrophoneToneHz, 48000), 300);
    EXPECT_GT(AmplitudeAt(hearAfter(200ms), zubControl::kMicrophoneToneHz, 48000), 7000);

    const auto pSameCall = NewEngine(kCallId);  // Keeps the audio engine running.
    pSameCall->SetFixedAudioProcessingArch(false);
    EXPECT_EQ(zubControl::GetAttachments(kCallId).uProcessors, 1u);
    // The track and the tone are still referenced here, so it is Uninit itself that must detach
    // the processor.
    m_pEngine->Uninit();
    EXPECT_EQ(zubControl::GetAttachments(kCallId).uProcessors, 0u);
}

}  // namespace
}  // namespace kro::test
