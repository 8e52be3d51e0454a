// From a file through a track, RTP and a remote track into another file.
#include <cstring>

#include "MediaFileTest.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroLocalVideoTrack.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroRemoteAudioTrack.h"
#include "support/AudioSignal.h"
#include "support/Endpoints.h"
#include "support/VideoCall.h"

namespace kro::test {
namespace {

// Carries a clip from the capturer over a Connection to a renderer that writes it to a file. A
// test prepares the source, the target and both tracks, Play runs the transfer, and the written
// file is compared with what was sent.
class FileCall : public MediaFileTest {
protected:
    template <typename Sender, typename Receiver>
    void Play(Connection& call, const RefPtr<Sender>& pSender, const RefPtr<Receiver>& pReceiver,
              std::chrono::milliseconds duration) {
        ASSERT_OK(call.a.Add(pSender));
        ASSERT_OK(call.b.Add(pReceiver));
        // The receiving side starts first, so it is ready for the first packet of the sender.
        ASSERT_OK(pReceiver->Start());
        ASSERT_OK(pSender->Start());
        RefPtr<IKroExternalInputter> pInputter;
        ASSERT_OK(pSender->GetExternalInputter(pInputter.Receive()));
        ASSERT_OK(m_pCapturer->SetExternalInputter(KroMediaType_MainAudio, pInputter.Get()));
        ASSERT_OK(m_pCapturer->Start());
        call.RunFor(duration);
        // The path is taken down from its source: once the capturer is stopped and cut off from
        // the track, Pump and Settle only have to bring through what is already under way. The
        // renderer is removed last, so the file is complete when the caller reads it.
        EXPECT_OK(m_pCapturer->Stop());
        EXPECT_OK(m_pCapturer->SetExternalInputter(KroMediaType_MainAudio, nullptr));
        call.Pump();
        yqControl::Settle();
        EXPECT_OK(pReceiver->RemoveExternalRenderer(m_pRenderer.Get()));
    }

    /// Plays the configured source, a mono tone at 8000 Hz, for 300 ms and expects that tone in a WAV file.
    void ExpectTheTone() {
        const RefPtr<IKroMediaEngineInternal> pPeer = NewEngine(kCallId + 1);
        RefPtr<IKroLocalAudioTrack> pSender;
        RefPtr<IKroRemoteAudioTrack> pReceiver;
        RefPtr<IKroMediaCodecEnumerator> pCodecs;
        RefPtr<IKroMediaCodec> pCodec;
        ASSERT_OK(m_pEngine->CreateLocalAudioExternalTrack(pSender.Receive(), false));
        ASSERT_OK(m_pEngine->CreateMediaCodecEnumerator(KroMediaType_MainAudio, pCodecs.Receive()));
        ASSERT_OK(pCodecs->GetCodec(0, pCodec.Receive()));
        ASSERT_OK(pSender->SetCodec(pCodec.Get()));
        ASSERT_OK(pPeer->CreateRemoteAudioTrack(pReceiver.Receive()));

        KroAudioRawFormat format = Pcm(1, 8000);
        ASSERT_OK(Target("out.wav"));
        ASSERT_OK(Configure(m_pRenderer, KroMediaFileConfig_AudioRawFormat, format));
        ASSERT_OK(pReceiver->AddExternalRenderer(m_pRenderer.Get(), &format));
        Connection call(*m_pEngine, *pPeer, KroSessionType_Audio);
        Play(call, pSender, pReceiver, 300ms);

        const std::string file = m_folder.Contents()["out.wav"];
        // 300 ms are 30 chunks of 80 samples, 160 bytes each, after a header of 44 bytes: 4844 in
        // all.
        ASSERT_EQ(file.size(), 44u + 30 * 160);
        // Building a file from the received samples checks each header field, sizes included.
        EXPECT_EQ(file, Wav(1, 8000, file.substr(44)));
        // The last 1600 samples are 200 ms, or 80 whole periods of 400 Hz. The 100 ms before them,
        // where the sound sets in, are left out.
        Samples tail(1600);
        std::memcpy(tail.data(), file.data() + file.size() - 3200, 3200);
        EXPECT_NEAR(AmplitudeAt(tail, 400, 8000), 8192, kG711Error);
    }

    static std::string Tone() {
        // 800 samples at 8000 Hz hold 40 whole periods of 400 Hz, so the end joins the start
        // without a jump when the file loops. The 1600 bytes are also ten full chunks, so no
        // remainder is skipped.
        const Samples samples = Sine(400, 8000, 800);
        return {reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t)};
    }
};

TEST_F(FileCall, RawVideoArrivesByteForByte) {
    std::string clip;
    for (uint32_t i = 0; i < 3; ++i) {
        const VideoPicture picture = NoisePicture(60, 36, i);
        clip.append(picture.bytes.begin(), picture.bytes.end());
    }
    ASSERT_OK(Source("in.yuv", clip));
    ASSERT_OK(Configure(m_pCapturer, KroMediaFileConfig_VideoRawFormat, Picture(60, 36, 10)));
    ASSERT_OK(Target("out.yuv"));
    RefPtr<IKroLocalVideoExternalTrack> pSender;
    RefPtr<IKroRemoteVideoTrack> pReceiver;
    ASSERT_OK(m_pEngine->CreateLocalVideoExternalTrack(pSender.Receive(), {}));
    ASSERT_OK(m_pEngine->CreateRemoteVideoTrack(pReceiver.Receive()));
    ASSERT_OK(pReceiver->AddExternalRenderer(m_pRenderer.Get(), nullptr));
    Connection call(*m_pEngine, *m_pEngine, KroSessionType_Video);
    Play(call, pSender, pReceiver, 600ms);

    // The renderer puts the picture size into the name. 600 ms at 10 frames a second are 6 frames
    // of 3240 bytes, two passes over the 3 of the clip.
    const std::string received = m_folder.Contents()["out_60x36.yuv"];
    ASSERT_EQ(received.size(), 2 * clip.size());
    EXPECT_TRUE(received == clip + clip);
}

TEST_F(FileCall, ALoopedWavFileArrivesAsOneTone) {
    ASSERT_OK(Source("in.wav", Wav(1, 8000, Tone())));
    ASSERT_OK(m_pCapturer->SetConfig(KroMediaFileConfig_AudioWavFormat, nullptr, sizeof(KroAudioRawFormat)));
    ExpectTheTone();
}

TEST_F(FileCall, LoopedRawPcmArrivesAsOneTone) {
    ASSERT_OK(Source("in.pcm", Tone()));
    ASSERT_OK(Configure(m_pCapturer, KroMediaFileConfig_AudioRawFormat, Pcm(1, 8000)));
    ExpectTheTone();
}

}  // namespace
}  // namespace kro::test
