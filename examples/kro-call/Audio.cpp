// Audio as PCMU: from the microphone to the speaker, from a WAV file, and into one.
#include <algorithm>
#include <fstream>
#include <span>

#include "Media.h"
#include "MediaFiles.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroRemoteAudioTrack.h"

namespace {

/// How far the file stays behind the network, so that a late packet leaves no gap in it.
constexpr auto kRecordingDelay = 200ms;

void UsePcmu(const Engine& engine, IKroMediaTrack& track) {
    Ref<IKroMediaCodecEnumerator> pCodecs;
    Check(engine->CreateMediaCodecEnumerator(KroMediaType_MainAudio, Out(pCodecs)), "list the codecs");
    Ref<IKroMediaCodec> pCodec;
    KroCodecType eType = KroCodecType_Unknown;
    for (int32_t i = 0; eType != KroCodecType_G711_ULAW; ++i) {
        Check(pCodecs->GetCodec(i, Out(pCodec)), "find PCMU");
        pCodec->GetCodecType(&eType);
    }
    Check(track.SetCodec(pCodec.get()), "choose PCMU");
}

/// Listens to what goes to the speaker.
class SoundMeter final : public IKroExternalRenderer {
public:
    KroRenderKind GetRenderKind() override { return KroRenderKind_PlaybackToHardware; }

    using IKroExternalRenderer::RenderMediaData;
    KroResult RenderMediaData(uint32_t, KroMediaFormatType, const void* pFormat, const uint8_t* pData,
                              uint32_t uLength) override {
        const auto& format = *static_cast<const KroAudioRawFormat*>(pFormat);
        const std::span samples(reinterpret_cast<const int16_t*>(pData), uLength / sizeof(int16_t));
        if (std::any_of(samples.begin(), samples.end(), [](int16_t iSample) { return iSample != 0; })) {
            uSoundMs += static_cast<uint32_t>(samples.size() * 1000 / (format.iSampleRate * format.iChannels));
        }
        return KRO_S_OK;
    }

    std::atomic<uint32_t> uSoundMs{0};
};

/// The capturer plays samples of any width, but the track would turn those of 24 or 32 bits into silence or noise.
void RefuseWideSamples(const std::string& file) {
    constexpr size_t kHeadBytes = 4096;
    constexpr size_t kBitsInFormatChunk = 22;
    std::string head(kHeadBytes + kBitsInFormatChunk, '\0');
    std::ifstream(file, std::ios::binary).read(head.data(), kHeadBytes);
    if (const size_t uChunk = head.find("fmt "); uChunk != head.npos && head[uChunk + kBitsInFormatChunk] > 16) {
        throw std::runtime_error(file + " has more than 16 bits a sample");
    }
}

class EndOfFile final : public IKroMediaFileCapturerObserver {
public:
    void OnEndOfStream(IKroMediaFileCapturer* pCapturer) override {
        pCapturer->CaptureOneFrameData();  // A packet takes two chunks: one more pushes out a half-filled one.
        pCapturer->Stop();                 // Or it would go on repeating its last chunk.
        bReached = true;
    }

    std::atomic<bool> bReached{false};
};

}  // namespace

Report CallWithMicrophone(const Engine& caller, const Engine& callee) {
    Ref<IKroLocalAudioTrack> pMicrophone;
    Check(caller->CreateLocalAudioTrack(Out(pMicrophone)), "create a microphone track");
    UsePcmu(caller, *pMicrophone);

    Ref<IKroRemoteAudioTrack> pSpeaker;
    SoundMeter meter;
    Check(callee->CreateRemoteAudioTrack(Out(pSpeaker)), "create a remote audio track");
    Check(pSpeaker->AddExternalRenderer(&meter, nullptr), "listen to the speaker");
    const Finally remove([&] { pSpeaker->RemoveExternalRenderer(&meter); });

    Loopback call(caller, callee, KroSessionType_Audio);
    Report report = call.Run(*pMicrophone, *pSpeaker, [&] { return meter.uSoundMs > 0; });
    report.text = "played " + std::to_string(meter.uSoundMs) + " ms of sound";
    return report;
}

Report SendWav(const Engine& engine, const Arguments& arguments) {
    RefuseWideSamples(arguments.file);
    Ref<IKroLocalAudioTrack> pTrack;
    Check(engine->CreateLocalAudioExternalTrack(Out(pTrack), false), "create an audio track");
    UsePcmu(engine, *pTrack);
    Stream stream(engine, KroSessionType_Audio, {}, arguments.address);
    stream.Start(*pTrack);

    EndOfFile end;
    const auto pCapturer = CreateFileCapturer(engine, arguments.file, *pTrack, KroMediaType_MainAudio);
    Configure(*pCapturer, KroMediaFileConfig_AudioWavFormat, KroAudioRawFormat{},
              "read " + arguments.file + " as PCM WAV");
    pCapturer->AddObserver(&end);
    Check(pCapturer->Start(), "play " + arguments.file);
    WaitUntil(Clock::time_point::max(), [&] { return end.bReached.load(); });
    pCapturer->RemoveObserver(&end);
    pCapturer->Stop();
    return FinishSending(stream, arguments);
}

Report ReceiveWav(const Engine& engine, const Arguments& arguments) {
    Stream stream(engine, KroSessionType_Audio, arguments.address);
    KroAudioRawFormat format{.iChannels = 1, .iSampleRate = 8000, .iBitsPerSample = 16};
    const Ref<IKroMediaFileRenderer> pRenderer = CreateFileRenderer(engine, arguments.file);
    Configure(*pRenderer, KroMediaFileConfig_AudioRawFormat, format, "write " + arguments.file);

    Ref<IKroRemoteAudioTrack> pTrack;
    bool bWithoutDevice = true;
    Check(engine->CreateRemoteAudioTrack(Out(pTrack)), "create a remote audio track");
    Check(pTrack->SetOption(KroTrackOption_TrackAudioWithoutDevice, &bWithoutDevice, sizeof(bWithoutDevice)),
          "do without a speaker");
    stream.Start(*pTrack, false);  // A speaker would use up the audio before the renderer comes.

    const Clock::time_point end = AnnounceListening(stream, arguments);
    const auto hasArrived = [&] { return stream.Statistics().receive.uProcessedPackets > 0; };
    WaitUntil(end, hasArrived);
    if (!hasArrived()) {
        return {stream.Statistics().receive, false, "no audio arrived"};
    }
    // The renderer pulls in real time from the moment it is added.
    std::this_thread::sleep_for(kRecordingDelay);
    Check(pTrack->AddExternalRenderer(pRenderer.get(), &format), "record the track");
    const Finally remove([&] { pTrack->RemoveExternalRenderer(pRenderer.get()); });
    WaitUntil(end);
    std::this_thread::sleep_for(kRecordingDelay);
    return {stream.Statistics().receive, true, "wrote " + arguments.file};
}
