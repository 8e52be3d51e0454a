// Audio as PCMU: from the microphone to the speaker, from a WAV file, and into one.
#include <algorithm>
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
    FilePlayer player(engine, arguments.file);
    player.Configure(KroMediaFileConfig_AudioWavFormat, KroAudioRawFormat{});

    Ref<IKroLocalAudioTrack> pTrack;
    Check(engine->CreateLocalAudioExternalTrack(Out(pTrack), false), "create an audio track");
    UsePcmu(engine, *pTrack);

    Stream stream(engine, KroSessionType_Audio, {}, arguments.address);
    stream.Start(*pTrack);
    player.PlayInto(*pTrack, KroMediaType_MainAudio);
    return FinishSending(stream, arguments);
}

Report ReceiveWav(const Engine& engine, const Arguments& arguments) {
    Stream stream(engine, KroSessionType_Audio, arguments.address);
    KroAudioRawFormat format{.iChannels = 1, .iSampleRate = 8000, .iBitsPerSample = 16};
    const Ref<IKroMediaFileRenderer> pRenderer = CreateFileRenderer(engine, arguments.file);
    Check(pRenderer->SetConfig(KroMediaFileConfig_AudioRawFormat, &format, sizeof(format)), "set the file's format");

    Ref<IKroRemoteAudioTrack> pTrack;
    bool bWithoutDevice = true;
    Check(engine->CreateRemoteAudioTrack(Out(pTrack)), "create a remote audio track");
    Check(pTrack->SetOption(KroTrackOption_TrackAudioWithoutDevice, &bWithoutDevice, sizeof(bWithoutDevice)),
          "do without a speaker");
    stream.Start(*pTrack);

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
