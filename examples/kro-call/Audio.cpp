// Audio as PCMU: from the microphone to the speaker, from a WAV file, and into one.
#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>

#include "Media.h"
#include "MediaFiles.h"
#include "kro/KroAudioFormat.h"
#include "kro/KroLocalAudioTrack.h"
#include "kro/KroMediaCodec.h"
#include "kro/KroRemoteAudioTrack.h"

namespace {

/// How far the file stays behind the network, so that a late packet leaves no gap in it.
constexpr auto kRecordingDelay = 200ms;

/// The payload types of PCMU and PCMA, which the track decodes, and of comfort noise, which it passes over.
constexpr std::array<uint8_t, 3> kWritable = {0, 8, 13};

void UsePcmu(const Engine& engine, IKroMediaTrack& track) {
    const Ref<IKroMediaCodec> pCodec = FindCodec(engine, KroMediaType_MainAudio, [](IKroMediaCodec& codec) {
        KroCodecType eType = KroCodecType_Unknown;
        return KroSucceeded(codec.GetCodecType(&eType)) && eType == KroCodecType_G711_ULAW;
    });
    if (!pCodec) {
        throw std::runtime_error("cannot find PCMU");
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

/// Reads the little-endian number of `uBytes` bytes at `pAt`.
uint32_t LittleEndian(const unsigned char* pAt, size_t uBytes) {
    uint32_t uValue = 0;
    for (size_t i = uBytes; i-- > 0;) {
        uValue = uValue << 8 | pAt[i];
    }
    return uValue;
}

/// Refuses a rate or a channel count that the audio engine would refuse block by block, once the file plays.
void RefuseFormat(const std::string& file, int64_t iRate, int64_t iChannels) {
    if (iRate < kKroMinAudioSampleRate || iRate > kKroMaxAudioSampleRate) {
        throw std::runtime_error(file + " has a sample rate of " + std::to_string(iRate) + " Hz, too " +
                                 (iRate < kKroMinAudioSampleRate ? "low" : "high") + ": only " +
                                 std::to_string(kKroMinAudioSampleRate) + " to " +
                                 std::to_string(kKroMaxAudioSampleRate) + " Hz can be sent");
    }
    if (iChannels < 1 || iChannels > kKroMaxAudioChannels) {
        throw std::runtime_error(file + " has " + std::to_string(iChannels) + " channels, too " +
                                 (iChannels < 1 ? "few" : "many") + ": only 1 to " +
                                 std::to_string(kKroMaxAudioChannels) + " can be sent");
    }
}

/// The library refuses a file that is no PCM WAV without saying why. This says it where it can: a format chunk that is
/// cut short, a rate or channel count that the audio engine does not take, samples of 24 or 32 bits, which the
/// capturer plays but the track would turn into silence or noise, and a file without samples, which would send one
/// silent packet. What it does not see is left to the library.
void RefuseUnplayableWav(const std::string& file) {
    constexpr size_t kIdBytes = 4;
    constexpr size_t kChunkHeadBytes = kIdBytes + 4;  // The id and the size of what follows.
    constexpr size_t kFormatBytes = 16;               // From the format tag to the bits a sample.
    constexpr size_t kChannelsAt = 2;
    constexpr size_t kRateAt = 4;
    constexpr size_t kBitsAt = 14;
    constexpr uint32_t kMaxBits = 16;
    std::ifstream stream(file, std::ios::binary);
    std::array<unsigned char, kFormatBytes> bytes{};
    const auto read = [&](size_t uBytes) {
        return static_cast<bool>(
            stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(uBytes)));
    };
    const auto is = [&](std::string_view id) {
        return std::string_view(reinterpret_cast<char*>(bytes.data()), kIdBytes) == id;
    };
    if (!read(kChunkHeadBytes) || !is("RIFF") || !read(kIdBytes) || !is("WAVE")) {
        return;
    }
    uint32_t uFrameBytes = 0;
    while (read(kChunkHeadBytes)) {
        const uint32_t uSize = LittleEndian(&bytes[kIdBytes], 4);
        if (is("data")) {
            const std::streamoff iStart = stream.tellg();
            const std::streamoff iEnd = stream.seekg(0, std::ios::end).tellg();
            if (uFrameBytes > 0 && std::min<std::streamoff>(uSize, iEnd - iStart) < std::streamoff{uFrameBytes}) {
                throw std::runtime_error(file + " has no samples");
            }
            return;
        }
        const std::streamoff iNext = std::streamoff{stream.tellg()} + uSize + uSize % 2;
        if (is("fmt ")) {
            if (uSize < kFormatBytes || !read(kFormatBytes)) {
                throw std::runtime_error(file + " has a fmt chunk that is cut short");
            }
            const uint32_t uChannels = LittleEndian(&bytes[kChannelsAt], 2);
            RefuseFormat(file, LittleEndian(&bytes[kRateAt], 4), uChannels);
            const uint32_t uBits = LittleEndian(&bytes[kBitsAt], 2);
            if (uBits > kMaxBits) {
                throw std::runtime_error(file + " has more than 16 bits a sample");
            }
            uFrameBytes = std::max(uChannels * uBits / 8, 1u);
        }
        stream.seekg(iNext);
    }
    if (uFrameBytes > 0) {
        throw std::runtime_error(file + " has no samples");
    }
}

class EndOfFile final : public IKroMediaFileCapturerObserver {
public:
    void OnEndOfStream(IKroMediaFileCapturer* pCapturer) override {
        pCapturer->CaptureOneFrameData();  // A packet takes two chunks: one more pushes out a half-filled one.
        pCapturer->Stop();                 // Or it would go on sending silence.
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
    RefuseUnplayableWav(arguments.file);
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
    OutputFiles output;
    Stream stream(engine, KroSessionType_Audio, arguments.address);
    KroAudioRawFormat format{.iChannels = 1, .iSampleRate = 8000, .iBitsPerSample = 16};
    const Ref<IKroMediaFileRenderer> pRenderer = CreateFileRenderer(engine, arguments.file);
    output.Created(arguments.file);
    Configure(*pRenderer, KroMediaFileConfig_AudioRawFormat, format, "write " + arguments.file);

    Ref<IKroRemoteAudioTrack> pTrack;
    bool bWithoutDevice = true;
    Check(engine->CreateRemoteAudioTrack(Out(pTrack)), "create a remote audio track");
    Check(pTrack->SetOption(KroTrackOption_TrackAudioWithoutDevice, &bWithoutDevice, sizeof(bWithoutDevice)),
          "do without a speaker");
    stream.Start(*pTrack, false);  // A speaker would use up the audio before the renderer comes.

    const Clock::time_point end = AnnounceListening(stream, arguments);
    const auto hasArrived = [&] { return stream.Statistics().receive.uProcessedPackets > 0; };
    // The track takes other codecs too, but would turn them into noise.
    std::optional<uint8_t> foreign;
    const auto isForeign = [&] {
        const std::optional<uint8_t> type = stream.PayloadType();
        if (type && std::find(kWritable.begin(), kWritable.end(), *type) == kWritable.end()) {
            foreign = type;
        }
        return foreign.has_value();
    };
    WaitUntil(end, [&] { return isForeign() || hasArrived(); });
    if (isForeign()) {
        return output.Finish({stream.Statistics().receive, false,
                              DescribePayloadType(engine, *foreign) +
                                  " arrived, but only PCMU (payload type 0) and PCMA (8) can be written"});
    }
    if (!hasArrived()) {
        const Reception received = Received(stream);
        return output.Finish({received.traffic, false, "no audio arrived" + received.aside});
    }
    // The renderer pulls in real time from the moment it is added.
    std::this_thread::sleep_for(kRecordingDelay);
    Check(pTrack->AddExternalRenderer(pRenderer.get(), &format), "record the track");
    const Finally remove([&] { pTrack->RemoveExternalRenderer(pRenderer.get()); });
    WaitUntil(end);
    std::this_thread::sleep_for(kRecordingDelay);
    const Reception received = Received(stream);
    return output.Finish({received.traffic, true, "wrote " + arguments.file + received.aside});
}
