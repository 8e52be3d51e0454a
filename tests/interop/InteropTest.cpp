// kro-call against ffmpeg, an independent RTP peer, and against itself.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <sstream>

#include <gmock/gmock.h>

#include "Programs.h"
#include "support/AudioSignal.h"
#include "support/VideoCall.h"
#include "support/Wait.h"

namespace kro::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr size_t kWavHeaderBytes = 44;
constexpr size_t kRtpHeaderBytes = 12;
constexpr size_t kSamples = 8000;
constexpr size_t kPictures = 12;
constexpr size_t kPictureBytes = 96 * 54 * 3 / 2;  // 54 is no multiple of 16, so the stream must crop.

const std::string kPcmuMedia = "m=audio % RTP/AVP 0\n";
const std::string kH264Media = "m=video % RTP/AVP 96\na=rtpmap:96 H264/90000\na=fmtp:96 packetization-mode=1\n";
const std::string kEveryPicture = " -fps_mode passthrough -f rawvideo ";

std::string LittleEndian(uint32_t uValue, size_t uBytes) {
    std::string bytes;
    for (size_t i = 0; i < uBytes; ++i) {
        bytes += static_cast<char>(uValue >> (8 * i) & 0xFF);
    }
    return bytes;
}

std::string BigEndian(uint32_t uValue, size_t uBytes) {
    std::string bytes = LittleEndian(uValue, uBytes);
    return {bytes.rbegin(), bytes.rend()};
}

/// An RTP packet without CSRCs or header extensions.
std::string RtpDatagram(uint32_t uPayloadType, bool bMarker, uint16_t uSequence, uint32_t uTimestamp, uint32_t uSsrc,
                        const std::string& payload) {
    return BigEndian(0x80, 1) + BigEndian((bMarker ? 0x80 : 0) | uPayloadType, 1) + BigEndian(uSequence, 2) +
           BigEndian(uTimestamp, 4) + BigEndian(uSsrc, 4) + payload;
}

/// An RTP packet of H.264 (payload type 96); all of them are of one picture, from one source unless it is named.
std::string H264Packet(uint16_t uSequence, bool bMarker, const std::string& payload, uint32_t uSsrc = 0x5EED) {
    return RtpDatagram(96, bMarker, uSequence, 3000, uSsrc, payload);
}

/// The number of `uBytes` bytes at `uAt`, which must lie within `bytes`.
uint32_t BigEndianAt(const std::string& bytes, size_t uAt, size_t uBytes) {
    uint32_t uValue = 0;
    for (size_t i = uAt; i < uAt + uBytes; ++i) {
        uValue = uValue << 8 | static_cast<uint8_t>(bytes[i]);
    }
    return uValue;
}

/// The fields of an RTP packet of at least kRtpHeaderBytes: its number, timestamp and source.
uint16_t SequenceOf(const std::string& packet) {
    return static_cast<uint16_t>(BigEndianAt(packet, 2, 2));
}

uint32_t TimestampOf(const std::string& packet) {
    return BigEndianAt(packet, 4, 4);
}

uint32_t SsrcOf(const std::string& packet) {
    return BigEndianAt(packet, 8, 4);
}

/// The port of "HOST:PORT".
uint16_t PortOf(const std::string& address) {
    return static_cast<uint16_t>(std::stoi(address.substr(address.find(':') + 1)));
}

/// The options of ffmpeg's input in the README's command for reading kro-call's SDP, such as
/// "-protocol_whitelist file,udp,rtp". Every test that has ffmpeg read an SDP file gives them, so the README's command
/// is the one tried.
std::string ReadmeSdpInput() {
    std::ostringstream readme;
    readme << std::ifstream(KRO_README_PATH).rdbuf();
    const std::string text = readme.str();
    const std::string lead = "`ffmpeg ";
    const size_t uEnd = text.find(" -i in.sdp");
    const size_t uLead = text.rfind(lead, uEnd);
    if (uEnd == std::string::npos || uLead == std::string::npos) {
        throw std::runtime_error(KRO_README_PATH " has no `ffmpeg ... -i in.sdp` command");
    }
    return text.substr(uLead + lead.size(), uEnd - uLead - lead.size());
}

/// A receiver report with its CNAME, from a source of no media.
const std::string kStrayReport = BigEndian(0x80C90001, 4) + BigEndian(0xBAD, 4) + BigEndian(0x81CA0004, 4) +
                                 BigEndian(0xBAD, 4) + std::string("\x01\x08intruder\0\0", 12);

/// A RIFF chunk, whose size is that of its content unless it is given.
std::string Chunk(const std::string& id, const std::string& content, std::optional<uint32_t> size = std::nullopt) {
    return id + LittleEndian(size.value_or(static_cast<uint32_t>(content.size())), 4) + content;
}

/// The format chunk's content for 16-bit PCM.
std::string PcmFormat(uint32_t uChannels, uint32_t uRate) {
    return LittleEndian(1, 2) + LittleEndian(uChannels, 2) + LittleEndian(uRate, 4) +
           LittleEndian(uRate * uChannels * 2, 4) + LittleEndian(uChannels * 2, 2) + LittleEndian(16, 2);
}

const std::string kMonoFormat = PcmFormat(1, 8000);

std::string Wav(const std::string& chunks) {
    return Chunk("RIFF", "WAVE" + chunks);
}

Samples ToSamples(const std::string& bytes, size_t uOffset = 0) {
    Samples samples(bytes.size() > uOffset ? (bytes.size() - uOffset) / sizeof(int16_t) : 0);
    std::memcpy(samples.data(), bytes.data() + std::min(uOffset, bytes.size()), samples.size() * sizeof(int16_t));
    return samples;
}

/// What a relay does to set or clear the marker bit of each RTP packet.
PacketRelay::Edit Marking(bool bMarker) {
    return [bMarker](size_t, std::string& packet) {
        if (packet.size() > 1) {
            packet[1] = static_cast<char>((packet[1] & 0x7F) | (bMarker ? 0x80 : 0));
        }
        return Relaying{};
    };
}

class Interop : public testing::Test {
protected:
    Program StartFfmpeg(const std::string& words) { return {m_folder, "ffmpeg", "-nostdin -v warning " + words}; }
    Program StartCall(const std::string& words) { return {m_folder, KRO_CALL_PATH, words}; }

    static void ExpectSuccess(Program&& program) { EXPECT_EQ(program.Finish(), 0) << program.Output(); }

    /// Has `kro-call send` play to ffmpeg, which reads the SDP as the README says and ends by itself when the stream
    /// says goodbye, and answers ffmpeg's warnings. `input` holds further options of ffmpeg's input, which override the
    /// README's.
    std::string SendToFfmpeg(const std::string& source, std::string media, const std::string& output,
                             const std::string& input = "") {
        const uint16_t uPort = FreePortPair();
        media.replace(media.find('%'), 1, std::to_string(uPort));
        m_folder.Write("in.sdp", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\nt=0 0\n" + media);
        Program ffmpeg =
            StartFfmpeg(ReadmeSdpInput() + " -listen_timeout 60 -guess_layout_max 0 " + input + " -i in.sdp " + output);
        EXPECT_TRUE(WaitFor([&] { return IsBound(uPort) && IsBound(uPort + 1); })) << ffmpeg.Output();
        ExpectSuccess(StartCall("send --to 127.0.0.1:" + std::to_string(uPort) + " " + source));
        ExpectSuccess(std::move(ffmpeg));
        return ffmpeg.Output();
    }

    /// Starts `kro-call receive` and answers where it listens.
    std::string StartReceiver(const std::string& target) {
        m_receiver.emplace(m_folder, KRO_CALL_PATH, "receive --listen 127.0.0.1:0 --seconds 300 " + target);
        return ListeningAddress(*m_receiver);
    }

    /// Where a `kro-call receive` that has started listens.
    static std::string ListeningAddress(const Program& receiver) {
        const std::string lead = "listening on ";
        EXPECT_TRUE(WaitFor([&] { return receiver.Output().ends_with('\n'); }));
        const std::string line = receiver.Output();
        EXPECT_THAT(line, testing::StartsWith(lead));
        return line.substr(lead.size(), line.find('\n') - lead.size());
    }

    void FinishReceiverWhen(const std::function<bool()>& condition) {
        EXPECT_TRUE(WaitFor(condition));
        m_receiver->Interrupt();
        ExpectSuccess(std::move(*m_receiver));
    }

    /// Writes in.wav: a rising tone, which shows any shift, lifted clear of 0, which tells it from silence. Answers
    /// its samples as 16-bit ones.
    Samples MakeSound(size_t uSamples = kSamples, uint32_t uBits = 16) {
        ExpectSuccess(StartFfmpeg("-f lavfi -i aevalsrc=0.12+0.1*sin(2*PI*(200+900*t)*t):s=8000 -af atrim=end_sample=" +
                                  std::to_string(uSamples) + (uBits == 8 ? " -c:a pcm_u8" : "") + " -bitexact in.wav"));
        const std::string file = m_folder.Read("in.wav");
        if (uBits != 8) {
            return ToSamples(file, kWavHeaderBytes);
        }
        Samples samples;
        uint32_t uDataBytes = 0;  // Before an odd chunk's pad byte.
        std::memcpy(&uDataBytes, file.data() + kWavHeaderBytes - sizeof(uDataBytes), sizeof(uDataBytes));
        for (size_t i = kWavHeaderBytes; i < std::min<size_t>(file.size(), kWavHeaderBytes + uDataBytes); ++i) {
            samples.push_back(static_cast<int16_t>((static_cast<uint8_t>(file[i]) - 128) * 256));  // Unsigned.
        }
        return samples;
    }

    /// Has ffmpeg, with the encoder's `options`, play MakeSound's sound of `uSamples` in real time to `kro-call
    /// receive`, and expects it to arrive whole and in order in a WAV file. With `edit`, through a relay that does
    /// that; then, with `uPieces`, the sound must arrive in that many pieces, apart by silence, so a gap in one shows.
    /// Otherwise silence within stands in for whatever a busy machine sent late.
    void ReceiveTheSoundFromFfmpeg(const std::string& options, const PacketRelay::Edit& edit = nullptr,
                                   size_t uPieces = 0, size_t uSamples = kSamples) {
        const Samples sent = MakeSound(uSamples);
        const std::string address = StartReceiver("--wav out.wav");
        std::optional<PacketRelay> relay;
        if (edit) {
            relay.emplace(PortOf(address), edit);
        }
        ExpectSuccess(
            StartFfmpeg("-re -i in.wav " + options + " -f rtp rtp://" + (relay ? relay->Address() : address)));

        FinishReceiverWhen([&] { return SoundSoFar().size() >= sent.size(); });
        ExpectTheSound(sent, uPieces);
    }

    /// What out.wav holds so far, but for silence.
    Samples SoundSoFar() const {
        Samples samples = ToSamples(m_folder.Read("out.wav"), kWavHeaderBytes);
        std::erase(samples, 0);
        return samples;
    }

    /// Once the receiver has finished: out.wav holds `sent`, whole and in order, apart from silence; with `uPieces`, in
    /// that many pieces.
    void ExpectTheSound(const Samples& sent, size_t uPieces = 0) {
        ExpectSuccess(StartFfmpeg("-i out.wav -ar 8000 -ac 1 -f s16le out.pcm"));
        const Samples written = ToSamples(m_folder.Read("out.pcm"));
        Samples heard = written;
        std::erase(heard, 0);
        EXPECT_EQ(heard.size(), sent.size());
        EXPECT_LE(MaxDifference(heard, sent), kG711Error);
        if (uPieces > 0) {
            EXPECT_EQ(Pieces(written), uPieces);
        }
    }

    /// The runs of sound, apart by silence.
    static size_t Pieces(const Samples& samples) {
        size_t uPieces = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            uPieces += samples[i] != 0 && (i == 0 || samples[i - 1] == 0) ? 1 : 0;
        }
        return uPieces;
    }

    /// Writes in.yuv.
    std::string MakeRawClip() {
        std::string clip;
        for (uint32_t i = 0; i < kPictures; ++i) {
            const VideoPicture picture = NoisePicture(96, 54, i);
            clip.append(picture.bytes.begin(), picture.bytes.end());
            if (i % 4 == 0) {  // The next one differs in a single byte, so it leans on this one.
                clip.append(picture.bytes.begin(), picture.bytes.end()).back() ^= 1;
                ++i;
            }
        }
        m_folder.Write("in.yuv", clip);
        return clip;
    }

    /// Writes one High-profile stream, with B-frames and slices that need fragments, as in.mp4 and in.h264, and answers
    /// its pictures.
    std::string MakeEncodedClip() {
        ExpectSuccess(StartFfmpeg("-f lavfi -i testsrc2=s=320x180:r=15 -frames:v " + std::to_string(kPictures) +
                                  " -c:v libx264 -profile:v high -g 8 -x264-params slices=2:b-adapt=0 in.mp4"));
        ExpectSuccess(StartFfmpeg("-i in.mp4 -c copy in.h264"));
        const std::string pictures = Decode("in.h264");
        EXPECT_EQ(pictures.size(), kPictures * 320 * 180 * 3 / 2);
        return pictures;
    }

    std::string Decode(const std::string& name) {
        ExpectSuccess(StartFfmpeg("-i " + name + kEveryPicture + name + ".yuv"));
        return m_folder.Read(name + ".yuv");
    }

    void ExpectContent(const std::string& actual, const std::string& expected) {
        EXPECT_EQ(actual.size(), expected.size());
        EXPECT_TRUE(actual == expected);
    }

    WorkFolder m_folder;
    std::optional<Program> m_receiver;
};

struct WavFile {
    uint32_t uBits;
    size_t uSamples;
};

class AnyWav : public Interop, public testing::WithParamInterface<WavFile> {};

TEST_P(AnyWav, FfmpegHearsEachSampleOnceAfterASilentChunk) {
    const auto [uBits, uSamples] = GetParam();
    const Samples sent = MakeSound(uSamples, uBits);
    ASSERT_EQ(sent.size(), uSamples);
    EXPECT_EQ(SendToFfmpeg("--wav in.wav", kPcmuMedia, "-f s16le out.pcm"), "");

    // The stream may end in silence, which fills its last packet.
    constexpr size_t kLeadIn = 80;
    const Samples heard = ToSamples(m_folder.Read("out.pcm"));
    ASSERT_GE(heard.size(), kLeadIn + uSamples);
    const auto isSilent = [](std::span<const int16_t> samples) {
        return std::all_of(samples.begin(), samples.end(), [](int16_t iSample) { return iSample == 0; });
    };
    EXPECT_TRUE(isSilent(std::span(heard).first(kLeadIn)));
    EXPECT_LE(MaxDifference(std::span(heard).subspan(kLeadIn, uSamples), sent), kG711Error);
    EXPECT_TRUE(isSilent(std::span(heard).subspan(kLeadIn + uSamples))) << heard.size();
}

// Whole chunks of 10 ms, a part of one more, less than one; and 8-bit samples, which are unsigned.
INSTANTIATE_TEST_SUITE_P(Interop, AnyWav,
                         testing::Values(WavFile{16, kSamples}, WavFile{16, 200}, WavFile{16, 40}, WavFile{8, kSamples},
                                         WavFile{8, 120}, WavFile{8, 1}),
                         [](const testing::TestParamInfo<WavFile>& info) {
                             return std::to_string(info.param.uBits) + "Bits" + std::to_string(info.param.uSamples);
                         });

class EitherG711 : public Interop, public testing::WithParamInterface<std::string> {};

TEST_P(EitherG711, FfmpegsAudioArrivesInAWavFile) {
    ReceiveTheSoundFromFfmpeg("-c:a " + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Interop, EitherG711, testing::Values("pcm_mulaw", "pcm_alaw"));

// Some senders mark every packet; only a packet after a pause begins a talkspurt that takes the play-out delay again.
// Two seconds in packets of 20 ms.
TEST_F(Interop, FfmpegsAudioWithTheMarkerOnEveryPacketArrivesWithoutAGap) {
    ReceiveTheSoundFromFfmpeg("-c:a pcm_mulaw -pkt_size " + std::to_string(kRtpHeaderBytes + kSamples / 50),
                              Marking(true), 1, 2 * kSamples);
}

/// Packets of 20 ms of ffmpeg's audio. It sends them in bursts of 13, 2048 samples in all: four are about a second.
const std::string kShortAudioPackets = " -pkt_size " + std::to_string(kRtpHeaderBytes + kSamples / 50);
constexpr size_t kSecondOfShortPackets = 4 * 13;

/// What a relay does to send ffmpeg's audio as a telephone that suppresses silence does: talkspurts of `uPackets`
/// packets, each after a `pause` (the numbers go on, the timestamps leap over it), its first packet marked. The first
/// two packets of each come `late` after the rest.
PacketRelay::Edit Talkspurts(size_t uPackets, std::chrono::milliseconds pause, std::chrono::milliseconds late = 0ms) {
    return [uPackets, pause, late](size_t uIndex, std::string& packet) {
        if (packet.size() < kRtpHeaderBytes) {
            return Relaying{};
        }
        const size_t uSpurt = uIndex / uPackets;
        const size_t uInSpurt = uIndex % uPackets;
        packet[1] = static_cast<char>((packet[1] & 0x7F) | (uInSpurt == 0 ? 0x80 : 0));
        const auto uLeap = static_cast<uint32_t>(uSpurt * pause.count() * kSamples / 1000);
        packet.replace(4, 4, BigEndian(TimestampOf(packet) + uLeap, 4));
        return Relaying{pause * uSpurt + (uInSpurt < 2 ? late : 0ms)};
    };
}

// Talkspurts of four of ffmpeg's bursts of 13 packets of 20 ms, each after a pause of 300 ms. The first two packets of
// each come 1 ms after the rest of their burst. Each talkspurt is written whole, without a gap.
TEST_F(Interop, FfmpegsTalkspurtsArriveWholeThoughTheirFirstPacketsComeLate) {
    ReceiveTheSoundFromFfmpeg("-c:a pcm_mulaw" + kShortAudioPackets, Talkspurts(kSecondOfShortPackets, 300ms, 1ms), 3,
                              3 * kSamples);
}

class ShortPackets : public Interop, public testing::WithParamInterface<size_t> {};

TEST_P(ShortPackets, FfmpegsAudioArrivesWhole) {
    ReceiveTheSoundFromFfmpeg("-c:a pcm_mulaw -pkt_size " + std::to_string(kRtpHeaderBytes + GetParam()));
}

// Samples a packet, down to one.
INSTANTIATE_TEST_SUITE_P(Interop, ShortPackets, testing::Values(1, 8, 16, 24, 32));

TEST_F(Interop, AudioOfAnotherCodecIsNamedAndLeavesNoFile) {
    const std::string address = StartReceiver("--wav out.wav");
    ExpectSuccess(StartFfmpeg("-f lavfi -i sine=d=0.2 -c:a libopus -payload_type 111 -f rtp rtp://" + address));
    EXPECT_EQ(m_receiver->Finish(), 1);
    EXPECT_THAT(
        m_receiver->Output(),
        HasSubstr("kro-call: payload type 111 arrived, but only PCMU (payload type 0) and PCMA (8) can be written"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "out.wav"));
}

TEST_F(Interop, FfmpegDecodesRawPicturesByteForByte) {
    const std::string clip = MakeRawClip();
    EXPECT_EQ(SendToFfmpeg("--yuv in.yuv --size 96x54", kH264Media, kEveryPicture + "out.yuv"), "");
    ExpectContent(m_folder.Read("out.yuv"), clip);
}

TEST_F(Interop, APicturesPacketsAreSpacedOutSoThatASmallSocketTakesThemAll) {
    // Each picture is some 300 packets; ffmpeg's socket holds about 28, as the system doubles what it asks for.
    std::string clip;
    for (uint32_t i = 0; i < 3; ++i) {
        const VideoPicture picture = NoisePicture(640, 360, i);
        clip.append(picture.bytes.begin(), picture.bytes.end());
    }
    m_folder.Write("in.yuv", clip);
    EXPECT_EQ(SendToFfmpeg("--yuv in.yuv --size 640x360 --fps 2", kH264Media, kEveryPicture + "out.yuv",
                           "-buffer_size 32768"),
              "");
    ExpectContent(m_folder.Read("out.yuv"), clip);
}

TEST_F(Interop, FfmpegStoresEachPictureOf1080pAt30FpsReadingTheSdpAsTheReadmeSays) {
    // The lossless key frame of 3.2 MB leaves within 25 ms and some 14 MB/s follow: more than ffmpeg's own socket
    // takes.
    ExpectSuccess(StartFfmpeg("-f lavfi -i testsrc=s=1920x1080:r=30 -frames:v " + std::to_string(kPictures) +
                              " -pix_fmt yuv420p -f rawvideo in.yuv"));
    const std::string clip = m_folder.Read("in.yuv");
    ASSERT_EQ(clip.size(), kPictures * 1920 * 1080 * 3 / 2);
    EXPECT_THAT(SendToFfmpeg("--yuv in.yuv --size 1920x1080 --fps 30", kH264Media, "-c copy out.h264"),
                testing::Not(HasSubstr("missed")));
    ExpectContent(Decode("out.h264"), clip);
}

TEST_F(Interop, FfmpegDecodesAHighProfileStreamThatIsPassedThrough) {
    const std::string pictures = MakeEncodedClip();
    SendToFfmpeg("--h264 in.h264", kH264Media, kEveryPicture + "out.yuv");
    ExpectContent(m_folder.Read("out.yuv"), pictures);
}

TEST_F(Interop, FfmpegsHighProfileStreamArrivesInAFile) {
    const std::string pictures = MakeEncodedClip();
    const std::string address = StartReceiver("--h264 out.h264");
    ExpectSuccess(StartFfmpeg("-re -i in.mp4 -c copy -bsf:v h264_mp4toannexb -f rtp rtp://" + address));

    const std::string stream = m_folder.Read("in.h264");
    const std::string lastUnit = stream.substr(stream.rfind(std::string("\0\0\1", 3)));
    FinishReceiverWhen([&] { return m_folder.Read("out.h264").ends_with(lastUnit); });
    ExpectContent(Decode("out.h264"), pictures);
}

/// The NAL units of an Annex B stream, without their start codes.
std::vector<std::string> NalUnits(const std::string& stream) {
    const std::string kStartCode("\0\0\1", 3);
    std::vector<std::string> units;
    for (size_t uAt = stream.find(kStartCode); uAt != std::string::npos;) {
        const size_t uNext = stream.find(kStartCode, uAt + kStartCode.size());
        std::string unit = stream.substr(uAt + kStartCode.size(), uNext - uAt - kStartCode.size());
        unit.erase(unit.find_last_not_of('\0') + 1);  // The first zero of the next four-byte start code.
        units.push_back(unit);
        uAt = uNext;
    }
    return units;
}

/// The units that were written are those that were sent, in their order.
void ExpectSameUnits(const std::vector<std::string>& got, const std::vector<std::string>& sent) {
    EXPECT_EQ(got.size(), sent.size());
    const size_t uSame =
        static_cast<size_t>(std::mismatch(got.begin(), got.end(), sent.begin(), sent.end()).first - got.begin());
    EXPECT_EQ(uSame, sent.size()) << "units that are the sender's";
}

class MarkedFfmpegStream : public Interop, public testing::WithParamInterface<bool> {};

TEST_P(MarkedFfmpegStream, ArrivesUnitForUnitWithItsLastPicture) {
    MakeEncodedClip();
    const std::string address = StartReceiver("--h264 out.h264");
    const PacketRelay relay(PortOf(address), Marking(GetParam()));
    // No goodbye: ffmpeg sends none unless asked.
    ExpectSuccess(StartFfmpeg("-re -i in.mp4 -c copy -bsf:v h264_mp4toannexb -f rtp rtp://" + relay.Address()));

    const std::vector<std::string> sent = NalUnits(m_folder.Read("in.h264"));
    FinishReceiverWhen([&] { return NalUnits(m_folder.Read("out.h264")).size() >= sent.size(); });
    ExpectSameUnits(NalUnits(m_folder.Read("out.h264")), sent);
}

INSTANTIATE_TEST_SUITE_P(Interop, MarkedFfmpegStream, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "MarkerOnEveryPacket" : "NoMarker";
});

/// A stream with three B-frames and a key frame only at the start: its rate, and how many pictures.
struct BFrameClip {
    uint32_t uFps = 0;
    size_t uPictures = 0;
};

void PrintTo(const BFrameClip& clip, std::ostream* pOut) {
    *pOut << clip.uPictures << " pictures at " << clip.uFps << " fps";
}

class BFramesAtALowRate : public Interop, public testing::WithParamInterface<BFrameClip> {};

TEST_P(BFramesAtALowRate, ArriveUnitForUnitThoughEachPicturesEndComesAfterTheNextOnesStart) {
    // A P picture's timestamp lies up to four pictures after those of the pictures sent around it: 800 ms at 5 fps,
    // 4 s at 1 fps.
    const BFrameClip clip = GetParam();
    ExpectSuccess(StartFfmpeg("-f lavfi -i testsrc2=s=640x360:r=" + std::to_string(clip.uFps) + " -frames:v " +
                              std::to_string(clip.uPictures) +
                              " -c:v libx264 -profile:v high -bf 3 -g 1000 -x264-params scenecut=0:b-adapt=0 in.mp4"));
    ExpectSuccess(StartFfmpeg("-i in.mp4 -c copy in.h264"));
    const std::string address = StartReceiver("--h264 out.h264");
    size_t uEnded = 0;
    const PacketRelay relay(PortOf(address), [uEnded, clip](size_t, std::string& packet) mutable {
        const bool bMarker = packet.size() > 1 && (packet[1] & 0x80) != 0;
        return Relaying{0ms, bMarker && ++uEnded < clip.uPictures};
    });
    ExpectSuccess(StartFfmpeg("-re -i in.mp4 -c copy -bsf:v h264_mp4toannexb -f rtp rtp://" + relay.Address()));

    const std::vector<std::string> sent = NalUnits(m_folder.Read("in.h264"));
    FinishReceiverWhen([&] { return NalUnits(m_folder.Read("out.h264")).size() >= sent.size(); });
    ExpectSameUnits(NalUnits(m_folder.Read("out.h264")), sent);
    EXPECT_THAT(m_receiver->Output(), HasSubstr(" 0 lost"));
}

INSTANTIATE_TEST_SUITE_P(Interop, BFramesAtALowRate, testing::Values(BFrameClip{5, 40}, BFrameClip{1, 9}),
                         [](const testing::TestParamInfo<BFrameClip>& info) {
                             return std::to_string(info.param.uFps) + "fps";
                         });

/// One packet of a stream that comes late: its picture, counted from 0, and its place in that picture.
struct LatePacket {
    uint32_t uFps = 0;
    size_t uPicture = 0;
    size_t uIndex = 0;
};

std::string NameOf(const LatePacket& test) {
    return std::to_string(test.uFps) + "fps_Picture" + std::to_string(test.uPicture) + "Packet" +
           std::to_string(test.uIndex);
}

void PrintTo(const LatePacket& test, std::ostream* pOut) {
    *pOut << NameOf(test);
}

class LateFfmpegPacket : public Interop, public testing::WithParamInterface<LatePacket> {};

TEST_P(LateFfmpegPacket, HoldsUpTheFramesBehindItButLosesNone) {
    // As a file often holds it: no B-frames, and a key frame only at the start, so that a lost frame would cost all
    // the others.
    const LatePacket late = GetParam();
    ExpectSuccess(StartFfmpeg("-f lavfi -i testsrc2=s=640x360:r=" + std::to_string(late.uFps) +
                              " -frames:v 40 -c:v libx264 -bf 0 -g 1000 -x264-params scenecut=0 in.mp4"));
    ExpectSuccess(StartFfmpeg("-i in.mp4 -c copy in.h264"));
    const std::string address = StartReceiver("--h264 out.h264");
    // 120 ms late: longer than a receiver waits before it has seen a packet come late.
    const PacketRelay relay(PortOf(address), [late, uLastTimestamp = std::optional<uint32_t>(), uPictures = size_t{0},
                                              uInPicture = size_t{0}](size_t, std::string& packet) mutable {
        if (packet.size() < kRtpHeaderBytes) {
            return Relaying{};
        }
        const uint32_t uTimestamp = TimestampOf(packet);
        if (std::exchange(uLastTimestamp, uTimestamp).value_or(uTimestamp) != uTimestamp) {
            ++uPictures;
            uInPicture = 0;
        }
        const bool bLate = uPictures == late.uPicture && uInPicture++ == late.uIndex;
        return Relaying{bLate ? 120ms : 0ms};
    });
    ExpectSuccess(StartFfmpeg("-re -i in.mp4 -c copy -bsf:v h264_mp4toannexb -f rtp rtp://" + relay.Address()));

    const std::vector<std::string> sent = NalUnits(m_folder.Read("in.h264"));
    FinishReceiverWhen([&] { return NalUnits(m_folder.Read("out.h264")).size() >= sent.size(); });
    ExpectSameUnits(NalUnits(m_folder.Read("out.h264")), sent);
    EXPECT_THAT(m_receiver->Output(), HasSubstr(" 0 lost"));
}

// A fragment of the key frame, and one of the next picture.
INSTANTIATE_TEST_SUITE_P(Interop, LateFfmpegPacket,
                         testing::Values(LatePacket{10, 0, 3}, LatePacket{10, 1, 1}, LatePacket{25, 1, 1}),
                         [](const testing::TestParamInfo<LatePacket>& info) { return NameOf(info.param); });

/// What ffmpeg sends with `rtp` options, of a source that begins again on its SSRC after a stream of its own.
struct Restart {
    uint16_t uFirstSequence = 0;
    std::chrono::milliseconds pause{};
    /// With ffmpeg's audio in packets of 20 ms, its last ones come up to 260 ms before they are due, and still wait
    /// when the second stream begins; otherwise each packet holds about 125 ms.
    bool bShortAudioPackets = false;
};

/// What a relay does for a sender that begins afresh, once `bSecond` is set: its packets come after `pause`, and their
/// timestamps begin 40 s before those of the stream before, as a restarted sender's random clock may.
PacketRelay::Edit Restarting(const std::atomic<bool>& bSecond, uint32_t uClockRate, std::chrono::milliseconds pause) {
    std::optional<uint32_t> uFirst;
    std::optional<uint32_t> uShift;
    return [&bSecond, uClockRate, pause, uFirst, uShift](size_t, std::string& packet) mutable {
        if (packet.size() < kRtpHeaderBytes) {
            return Relaying{};
        }
        const uint32_t uTimestamp = TimestampOf(packet);
        if (!bSecond) {
            uFirst = uFirst.value_or(uTimestamp);
            return Relaying{};
        }
        uShift = uShift.value_or(uFirst.value_or(uTimestamp) - 40 * uClockRate - uTimestamp);
        packet.replace(4, 4, BigEndian(uTimestamp + *uShift, 4));
        return Relaying{pause};
    };
}

class RestartedFfmpegStream : public Interop, public testing::WithParamInterface<Restart> {
protected:
    /// Has ffmpeg send `media` on SSRC 4660 from number 20000, and then once more from the row's
    /// number, through a RestartRelay to `kro-call receive` with `target`.
    void SendTwice(const std::string& target, const std::string& media, uint32_t uClockRate) {
        const std::string address = StartReceiver(target);
        const PacketRelay& relay =
            m_relay.emplace(PortOf(address), Restarting(m_bSecond, uClockRate, GetParam().pause));
        for (const uint16_t uSequence : {uint16_t{20000}, GetParam().uFirstSequence}) {
            ExpectSuccess(StartFfmpeg("-re " + media + " -ssrc 4660 -seq " + std::to_string(uSequence) +
                                      " -f rtp rtp://" + relay.Address()));
            m_bSecond = true;
        }
    }

    std::atomic<bool> m_bSecond{false};
    std::optional<PacketRelay> m_relay;  ///< Until the test ends, as what it delays is still on its way.
};

TEST_P(RestartedFfmpegStream, AudioOfBothStreamsArrivesWhole) {
    const Samples sent = MakeSound();
    const std::string packets = " -pkt_size " + std::to_string(kRtpHeaderBytes + kSamples / 50);
    SendTwice("--wav out.wav", "-i in.wav -c:a pcm_mulaw" + (GetParam().bShortAudioPackets ? packets : ""), 8000);
    Samples twice = sent;
    twice.insert(twice.end(), sent.begin(), sent.end());
    const auto heard = [&] {
        Samples samples = ToSamples(m_folder.Read("out.wav"), kWavHeaderBytes);
        std::erase(samples, 0);  // The pause between the streams.
        return samples;
    };
    FinishReceiverWhen([&] { return heard().size() >= twice.size(); });
    EXPECT_EQ(heard().size(), twice.size()) << m_receiver->Output();
    ExpectSuccess(StartFfmpeg("-i out.wav -ar 8000 -ac 1 -f s16le out.pcm"));
    Samples got = ToSamples(m_folder.Read("out.pcm"));
    std::erase(got, 0);
    EXPECT_LE(MaxDifference(got, twice), kG711Error);
    EXPECT_THAT(m_receiver->Output(), HasSubstr(" 0 lost"));
}

TEST_P(RestartedFfmpegStream, VideoOfBothStreamsArrivesUnitForUnit) {
    MakeEncodedClip();
    SendTwice("--h264 out.h264", "-i in.mp4 -c copy -bsf:v h264_mp4toannexb", 90000);
    const std::vector<std::string> once = NalUnits(m_folder.Read("in.h264"));
    std::vector<std::string> sent = once;
    sent.insert(sent.end(), once.begin(), once.end());
    FinishReceiverWhen([&] { return NalUnits(m_folder.Read("out.h264")).size() >= sent.size(); });
    ExpectSameUnits(NalUnits(m_folder.Read("out.h264")), sent);
}

INSTANTIATE_TEST_SUITE_P(Interop, RestartedFfmpegStream,
                         testing::Values(Restart{19990, 500ms}, Restart{19500, 1000ms}, Restart{5000, 500ms},
                                         Restart{19000, 0ms, true}),
                         [](const testing::TestParamInfo<Restart>& info) {
                             return "From" + std::to_string(info.param.uFirstSequence) + "After" +
                                    std::to_string(info.param.pause.count()) + "ms" +
                                    (info.param.bShortAudioPackets ? "InShortAudioPackets" : "");
                         });

/// What a relay does so that the first packet of each source after the first comes `pause` after the last packet of the
/// source before, or as soon as it comes if that is later; the packets of a source stay as far apart as they came.
PacketRelay::Edit Pausing(std::chrono::milliseconds pause) {
    std::optional<uint32_t> uSsrc;
    std::chrono::steady_clock::time_point lastSent;
    std::chrono::milliseconds delay{0};
    return [pause, uSsrc, lastSent, delay](size_t, std::string& packet) mutable {
        if (packet.size() < kRtpHeaderBytes) {
            return Relaying{};
        }
        const auto now = std::chrono::steady_clock::now();
        if (uSsrc && *uSsrc != SsrcOf(packet)) {
            delay = std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(lastSent + pause - now));
        }
        uSsrc = SsrcOf(packet);
        lastSent = now + delay;
        return Relaying{delay};
    };
}

/// What a relay does to hand the call to another sender from the first packet that is a second past the stream's first
/// at `uClockRate`: from there on the packets are of a source of their own, with numbers and timestamps of its own.
PacketRelay::Edit HandingOver(uint32_t uClockRate) {
    return [uClockRate, uFirst = std::optional<uint32_t>()](size_t, std::string& packet) mutable {
        if (packet.size() < kRtpHeaderBytes) {
            return Relaying{};
        }
        const uint32_t uTimestamp = TimestampOf(packet);
        if (uTimestamp - uFirst.emplace(uFirst.value_or(uTimestamp)) >= uClockRate) {
            packet.replace(2, 2, BigEndian(SequenceOf(packet) + 30000u, 2));
            packet.replace(4, 4, BigEndian(uTimestamp + 0x40000000, 4));
            packet.replace(8, 4, BigEndian(0xCA11, 4));
        }
        return Relaying{};
    };
}

/// How another source takes ffmpeg's stream over: ffmpeg runs once more, on an SSRC of its own, as each run draws one,
/// and without a goodbye before, as it sends none unless asked (Pausing, 200 ms); or the call is handed to another
/// sender (HandingOver), whose first packet comes as soon after the last one as ffmpeg paces them.
enum class Takeover { AnotherRun, Handover };

std::string NameOf(Takeover eTakeover) {
    return eTakeover == Takeover::AnotherRun ? "OfAnotherFfmpegRun" : "OfAHandedOverCall";
}

void PrintTo(Takeover eTakeover, std::ostream* pOut) {
    *pOut << NameOf(eTakeover);
}

class NewSource : public Interop, public testing::WithParamInterface<Takeover> {
protected:
    /// Starts `kro-call receive` with `target` and has ffmpeg send `media` to it, with the row's takeover.
    void Send(const std::string& target, const std::string& media, uint32_t uClockRate) {
        const std::string address = StartReceiver(target);
        const PacketRelay& relay = m_relay.emplace(
            PortOf(address), GetParam() == Takeover::Handover ? HandingOver(uClockRate) : Pausing(200ms));
        for (size_t i = 0; i < Runs(); ++i) {
            ExpectSuccess(StartFfmpeg("-re " + media + " -f rtp rtp://" + relay.Address()));
        }
    }

    /// What one run of ffmpeg sends, as many times as it runs.
    template <typename T>
    std::vector<T> AsSent(const std::vector<T>& once) const {
        std::vector<T> all;
        for (size_t i = 0; i < Runs(); ++i) {
            all.insert(all.end(), once.begin(), once.end());
        }
        return all;
    }

    /// Each packet came from the source that the track followed then: none was lost or set aside.
    void ExpectEveryPacketTaken() const {
        EXPECT_THAT(m_receiver->Output(), HasSubstr(" 0 lost"));
        EXPECT_THAT(m_receiver->Output(), testing::Not(HasSubstr("set aside")));
    }

    std::optional<PacketRelay> m_relay;  ///< Until the test ends, as what it delays is still on its way.

private:
    size_t Runs() const { return GetParam() == Takeover::AnotherRun ? 2 : 1; }
};

TEST_P(NewSource, TakesTheAudioAtOnceAndEachSourcesSoundArrivesWhole) {
    const Samples sent = AsSent(MakeSound(2 * kSamples));
    Send("--wav out.wav", "-i in.wav -c:a pcm_mulaw" + kShortAudioPackets, kSamples);
    FinishReceiverWhen([&] { return SoundSoFar().size() >= sent.size(); });
    ExpectTheSound(sent);
    ExpectEveryPacketTaken();
}

TEST_P(NewSource, TakesTheVideoAtOnceAndEachSourcesUnitsArriveWhole) {
    // 75 pictures at 25 fps without B-frames. A run has a key frame only at its start, on which all its pictures lean;
    // a sender that takes over a call begins with one.
    const std::string interval = GetParam() == Takeover::Handover ? "25" : "75";
    ExpectSuccess(StartFfmpeg("-f lavfi -i testsrc2=s=160x90:r=25 -frames:v 75 -c:v libx264 -bf 0 -g " + interval +
                              " -x264-params scenecut=0 in.mp4"));
    ExpectSuccess(StartFfmpeg("-i in.mp4 -c copy in.h264"));
    const std::vector<std::string> sent = AsSent(NalUnits(m_folder.Read("in.h264")));
    Send("--h264 out.h264", "-i in.mp4 -c copy -bsf:v h264_mp4toannexb", 90000);
    FinishReceiverWhen([&] { return NalUnits(m_folder.Read("out.h264")).size() >= sent.size(); });
    ExpectSameUnits(NalUnits(m_folder.Read("out.h264")), sent);
    ExpectEveryPacketTaken();
}

INSTANTIATE_TEST_SUITE_P(Interop, NewSource, testing::Values(Takeover::AnotherRun, Takeover::Handover),
                         [](const testing::TestParamInfo<Takeover>& info) { return NameOf(info.param); });

/// A well-formed packet of 20 ms of PCMU, not silent, from a source that sends one a second.
std::string PcmuStray(uint16_t uSequence) {
    return RtpDatagram(0, false, uSequence, uSequence * kSamples, 0x57A7, std::string(kSamples / 50, '\x20'));
}

// A telephone that suppresses silence sends talkspurts of a second after pauses of 3 s, while another source sends a
// packet a second, numbered in sequence, from the stream's start to after its end. That is no stream: it takes the
// track in no pause, and the summary names what was set aside of it.
TEST_F(Interop, AStrayOfAPacketASecondTakesNoPauseOfATalkingStreamAndIsCountedAsSetAside) {
    constexpr size_t kSpurts = 3;
    const Samples sent = MakeSound(kSpurts * kSamples);
    const std::string address = StartReceiver("--wav out.wav");
    std::atomic<size_t> uRelayed{0};
    const PacketRelay relay(PortOf(address), [&uRelayed, spurts = Talkspurts(kSecondOfShortPackets, 3s)](
                                                 size_t uIndex, std::string& packet) mutable {
        ++uRelayed;
        return spurts(uIndex, packet);
    });
    Program ffmpeg =
        StartFfmpeg("-re -i in.wav -c:a pcm_mulaw" + kShortAudioPackets + " -f rtp rtp://" + relay.Address());

    // The first stray follows the stream's first packet, which the relay has handed on before it takes the second.
    const UdpPeer stray;
    uint16_t uStrays = 0;
    std::chrono::steady_clock::time_point due;
    bool bWhole = false;
    FinishReceiverWhen([&] {
        const auto now = std::chrono::steady_clock::now();
        if (uRelayed > 1 && now >= due) {
            stray.Send(PortOf(address), PcmuStray(uStrays++));
            due = now + 1s;
            if (bWhole) {
                return true;
            }
        }
        bWhole = bWhole || SoundSoFar().size() >= sent.size();
        return false;
    });
    ExpectSuccess(std::move(ffmpeg));
    ExpectTheSound(sent, kSpurts);
    EXPECT_THAT(m_receiver->Output(), testing::ContainsRegex("received +" + std::to_string(uRelayed) + " packets"));
    EXPECT_THAT(m_receiver->Output(),
                HasSubstr("wrote out.wav; set aside " + std::to_string(uStrays) + " packets of 1 other source\n"));
}

TEST_F(Interop, RawPicturesCrossBetweenTwoCallsIntoTheFileThatWasNamed) {
    const std::string clip = MakeRawClip();
    ExpectSuccess(StartCall("send --yuv in.yuv --size 96x54 --fps 30 --to " + StartReceiver("--yuv out.i420")));
    FinishReceiverWhen([&] { return m_folder.Read("out_96x54.i420").size() > clip.size() - kPictureBytes; });
    ExpectContent(m_folder.Read("out.i420"), clip);
}

/// A well-formed packet of 54 bytes from a source that is not the stream: a piece of a picture that leans on others.
std::string Stray(uint32_t uSsrc, uint16_t uSequence) {
    return H264Packet(uSequence, true, "\x41" + std::string(41, '\x9A'), uSsrc);
}

TEST_F(Interop, PacketsOfOtherSourcesCostAReceiveNoPicture) {
    const std::string clip = MakeRawClip();
    const std::string address = StartReceiver("--yuv out.i420");
    const UdpPeer strays;
    Program sender = StartCall("send --yuv in.yuv --size 96x54 --fps 30 --to " + address);
    // Once a picture has come: a packet of another stream, and a flood of new SSRCs.
    uint32_t uFlooded = 0x10000;
    for (size_t uPictures = 1; uPictures < kPictures; ++uPictures) {
        ASSERT_TRUE(WaitFor([&] { return m_folder.Read("out_96x54.i420").size() >= uPictures * kPictureBytes; }));
        strays.Send(PortOf(address), Stray(0xB0B, static_cast<uint16_t>(uPictures)));
        for (const uint32_t uEnd = uFlooded + 100; uFlooded < uEnd; ++uFlooded) {
            strays.Send(PortOf(address), Stray(uFlooded, 1));
        }
    }
    ExpectSuccess(std::move(sender));
    FinishReceiverWhen([&] { return m_folder.Read("out_96x54.i420").size() >= clip.size(); });
    ExpectContent(m_folder.Read("out.i420"), clip);
}

TEST_F(Interop, ReportsGoToTheSenderOfTheMediaWhoeverElseSendsRtcpOrRtp) {
    const std::string clip = MakeRawClip();
    const std::string address = StartReceiver("--yuv out.i420");
    const auto uRtcpPort = static_cast<uint16_t>(PortOf(address) + 1);
    // A stray host with RTP and RTCP ports of its own, where the receiver's reports would go if it took them over.
    const uint16_t uStrayPort = FreePortPair();
    const UdpPeer strayRtp(uStrayPort);
    const UdpPeer strayRtcp(static_cast<uint16_t>(uStrayPort + 1));
    uint32_t uStolen = 0;
    const auto steal = [&](std::chrono::milliseconds limit) {
        for (const UdpPeer* pStray : {&strayRtp, &strayRtcp}) {
            while (pStray->Receive(limit)) {
                ++uStolen;
            }
        }
    };
    // Slow enough for the receiver to report several times, while the stray host sends more often than that.
    Program sender = StartCall("send --yuv in.yuv --size 96x54 --fps 4 --to " + address);
    uint16_t uStraySequence = 0;
    FinishReceiverWhen([&] {
        const size_t uWritten = m_folder.Read("out_96x54.i420").size();
        strayRtcp.Send(uRtcpPort, kStrayReport);
        if (uWritten > 0) {  // Its stream comes after the sender's: one that came first would be followed.
            strayRtp.Send(PortOf(address), Stray(0xB0B, ++uStraySequence));
        }
        steal(std::chrono::milliseconds(10));
        return uWritten == clip.size();
    });
    steal(std::chrono::milliseconds(0));
    EXPECT_EQ(uStolen, 0u);
    EXPECT_EQ(sender.Finish(), 0);
    EXPECT_THAT(sender.Output(), HasSubstr("last report 0.0% lost"));
    ExpectContent(m_folder.Read("out.i420"), clip);
}

TEST_F(Interop, AReceiveThatWritesNothingSaysWhatArrivedAndWhy) {
    // The fragments of one slice, which can begin a picture; a whole slice, which is of no stream that the library's
    // decoder takes; and a whole slice of a picture that leans on a key frame which never came.
    const std::string body(100, '\x88');
    const std::string first = "\x7C\x85" + body;
    const std::string middle = "\x7C\x05" + body;
    const std::string last = "\x7C\x45" + body;
    const std::vector<std::string> lossy = {H264Packet(1, false, first), H264Packet(3, true, last)};
    const struct {
        std::string target;
        std::vector<std::string> packets;
        std::string reason;
    } kCases[] = {
        {"--h264", lossy, "2 packets arrived and 1 was lost: no frame arrived whole"},
        {"--yuv", lossy, "2 packets arrived and 1 was lost: no picture arrived whole"},
        {"--h264",
         {H264Packet(1, false, first), H264Packet(2, false, middle)},
         "2 packets arrived, but no frame was complete"},
        {"--yuv", {H264Packet(1, true, "\x65" + body)}, "1 frame arrived, but no picture could be decoded; try --h264"},
        {"--h264",
         {H264Packet(1, true, "\x41" + body)},
         "1 frame arrived, but none could be written: no key frame came"},
        {"--yuv",
         {H264Packet(1, true, "\x41" + body)},
         "1 frame arrived, but none could be written: no key frame came"},
    };
    // The receivers run side by side, each until its time is up.
    const UdpPeer source;
    std::list<Program> receivers;
    for (const auto& [target, packets, reason] : kCases) {
        const std::string file = "out" + std::to_string(receivers.size());
        const Program& receiver = receivers.emplace_back(
            m_folder, KRO_CALL_PATH, "receive --listen 127.0.0.1:0 --seconds 2 " + target + " " + file);
        const std::string address = ListeningAddress(receiver);
        for (const std::string& packet : packets) {
            source.Send(PortOf(address), packet);
        }
    }
    auto receiver = receivers.begin();
    for (const auto& [target, packets, reason] : kCases) {
        SCOPED_TRACE(reason);
        EXPECT_EQ(receiver->Finish(), 1);
        EXPECT_THAT(receiver->Output(), HasSubstr("\nkro-call: " + reason + "\n"));
        ++receiver;
    }
    for (size_t i = 0; i < receivers.size(); ++i) {
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / ("out" + std::to_string(i))));
    }
}

TEST_F(Interop, EachPictureSizeGoesToAFileThatTheSummaryCounts) {
    const std::string clip = MakeRawClip();
    constexpr uint32_t kSmallPictures = 4;
    std::string small;
    for (uint32_t i = 0; i < kSmallPictures; ++i) {
        const VideoPicture picture = NoisePicture(64, 36, i);
        small.append(picture.bytes.begin(), picture.bytes.end());
    }
    m_folder.Write("small.yuv", small);

    const std::string address = StartReceiver("--yuv out.i420");
    ExpectSuccess(StartCall("send --yuv in.yuv --size 96x54 --fps 30 --to " + address));
    EXPECT_TRUE(WaitFor([&] { return m_folder.Read("out_96x54.i420").size() == clip.size(); }));
    ExpectSuccess(StartCall("send --yuv small.yuv --size 64x36 --fps 30 --to " + address));
    FinishReceiverWhen([&] { return m_folder.Read("out_64x36.i420").size() == small.size(); });
    ExpectContent(m_folder.Read("out.i420"), clip);
    ExpectContent(m_folder.Read("out_64x36.i420"), small);
    EXPECT_THAT(m_receiver->Output(),
                HasSubstr("wrote " + std::to_string(kPictures) + " pictures of 96x54 to out.i420, " +
                          std::to_string(kSmallPictures) + " of 64x36 to out_64x36.i420\n"));
}

TEST_F(Interop, WavFilesThatCannotBeSentAreRefusedWithTheReason) {
    const std::string format = Chunk("fmt ", kMonoFormat);
    const struct {
        const char* pWhat;
        std::string file;
        const char* pReason;
    } kCases[] = {
        {"a short format chunk", Wav(Chunk("fmt ", kMonoFormat.substr(0, 14)) + Chunk("data", std::string(1600, 'a'))),
         "has a fmt chunk that is cut short"},
        {"an end in the format chunk", Wav(format).substr(0, 30), "has a fmt chunk that is cut short"},
        {"no data chunk", Wav(format), "has no samples"},
        {"an empty data chunk", Wav(format + Chunk("data", "")), "has no samples"},
        {"less than a sample", Wav(format + Chunk("data", "a")), "has no samples"},
        {"samples that are promised only", Wav(format + Chunk("data", "", 1600)), "has no samples"},
    };
    for (const auto& [pWhat, file, pReason] : kCases) {
        SCOPED_TRACE(pWhat);
        m_folder.Write("in.wav", file);
        Program sender = StartCall("send --to 127.0.0.1:9 --wav in.wav");
        EXPECT_EQ(sender.Finish(), 1);
        EXPECT_THAT(sender.Output(), HasSubstr("in.wav " + std::string(pReason)));
    }
}

TEST_F(Interop, RatesAndChannelsThatTheEngineRefusesAreNamedWithTheRange) {
    const std::string rates = "only 4000 to 192000 Hz can be sent";
    const struct {
        uint32_t uChannels;
        uint32_t uRate;
        std::string reason;
    } kCases[] = {
        {1, 3999, "a sample rate of 3999 Hz, too low: " + rates},
        {1, 192001, "a sample rate of 192001 Hz, too high: " + rates},
        {9, 8000, "9 channels, too many: only 1 to 8 can be sent"},
        {0, 8000, "0 channels, too few: only 1 to 8 can be sent"},
    };
    for (const auto& [uChannels, uRate, reason] : kCases) {
        SCOPED_TRACE(reason);
        m_folder.Write("in.wav", Wav(Chunk("fmt ", PcmFormat(uChannels, uRate)) +
                                     Chunk("data", std::string(uRate * std::max(uChannels, 1u) * 2, 'a'))));
        Program sender = StartCall("send --to 127.0.0.1:9 --wav in.wav");
        EXPECT_EQ(sender.Finish(), 1);
        EXPECT_THAT(sender.Output(), HasSubstr("in.wav has " + reason + "\n"));
    }
}

TEST_F(Interop, SamplesTooWideForTheTrackAreRefused) {
    ExpectSuccess(StartFfmpeg("-f lavfi -i sine=d=0.1 -c:a pcm_s32le in.wav"));
    Program sender = StartCall("send --to 127.0.0.1:9 --wav in.wav");
    EXPECT_EQ(sender.Finish(), 1);
    EXPECT_THAT(sender.Output(), HasSubstr("more than 16 bits"));
}

TEST_F(Interop, AWavTooSlowForAChunkIsRefusedAtOnce) {
    ExpectSuccess(StartFfmpeg("-f lavfi -i sine=d=0.1:sample_rate=300 -c:a pcm_s16le in.wav"));
    Program sender = StartCall("send --to 127.0.0.1:9 --wav in.wav");
    EXPECT_EQ(sender.Finish(), 1);
    EXPECT_THAT(sender.Output(), HasSubstr("in.wav has a sample rate of 300 Hz, too low: only 4000 to 192000 Hz"));
}

TEST_F(Interop, AStreamOfParameterSetsAloneHoldsNoPicture) {
    m_folder.Write("in.h264", std::string("\0\0\0\1\x67\x42\xC0\x1E\xD9\0\0\0\1\x68\xCE\x3C\x80", 17));
    Program sender = StartCall("send --to 127.0.0.1:9 --h264 in.h264");
    EXPECT_EQ(sender.Finish(), 1);
    EXPECT_THAT(sender.Output(), HasSubstr("in.h264 holds no picture: it is an H.264 stream without a slice"));
}

class VideoTarget : public Interop, public testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(VideoTarget, AudioThatArrivesIsNamedAndLeavesNoFile) {
    const auto& [target, done] = GetParam();
    const std::string address = StartReceiver(target + " out.video");
    ExpectSuccess(StartFfmpeg("-f lavfi -i sine=d=0.2:sample_rate=8000 -c:a pcm_mulaw -f rtp rtp://" + address));
    EXPECT_EQ(m_receiver->Finish(), 1);
    EXPECT_THAT(m_receiver->Output(),
                HasSubstr("audio of payload type 0 (PCMU) arrived, but only H.264 (payload type 96) can be " + done));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "out.video"));
}

INSTANTIATE_TEST_SUITE_P(Interop, VideoTarget,
                         testing::Values(std::pair("--h264", "written"), std::pair("--yuv", "decoded")));

TEST_F(Interop, ABusyPortIsRefusedBeforeTheFileIsTouched) {
    const std::string address = StartReceiver("--h264 first.h264");
    m_folder.Write("kept.h264", "precious");
    Program second = StartCall("receive --seconds 1 --h264 kept.h264 --listen " + address);
    EXPECT_EQ(second.Finish(), 1);
    EXPECT_THAT(second.Output(), HasSubstr("cannot listen on " + address));
    EXPECT_EQ(m_folder.Read("kept.h264"), "precious");
}

}  // namespace
}  // namespace kro::test
