/*
 * Turns the words of a command line into a checked Arguments value, or throws
 * std::invalid_argument at the first thing it cannot accept. The words after the command become
 * name and value pairs, and each helper removes from that store the options it uses. Whatever
 * remains at the end does not suit the command and is refused, so an option in the wrong place
 * needs no check of its own. The kind of file is settled first, because the options for sending
 * depend on it.
 */
#include "Arguments.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>
#include <string_view>

#include "kro/KroVideoFormat.h"

const char* const kHelp = R"(usage:
  kro-call
  kro-call send    --to HOST:PORT                 (--wav FILE | (--yuv FILE --size WxH | --h264 FILE) [--fps N])
  kro-call receive --listen HOST:PORT --seconds N (--wav FILE | --yuv FILE | --h264 FILE)

Without arguments, two endpoints in this process hold a call of about three seconds over UDP on
loopback, with microphone, camera, shared screen and application data. It fails unless all arrive.

send plays the file once, in real time, as RTP, and then prints the loss that the receiver's last
RTCP report gave, or that none came:
  --wav FILE    8- or 16-bit PCM in a file named *.wav, at a rate and with channels that the audio
                engine takes (any other is refused with the range); sent as PCMU (payload type 0)
  --yuv FILE    raw I420 pictures of --size WxH; encoded as H.264. Bytes that make no whole picture
                at the end are left out, and said so
  --size WxH    sides of 2 to 16384 pixels, odd ones too, and at most 139264 blocks of 16x16 pixels:
                7680x4320 and 8192x4320 fit, 8192x8192 does not. A picture is W*H*3/2 bytes, with chroma
                planes of (W/2)x(H/2) rounded down: an odd size in ffmpeg's yuv420p must be converted
  --h264 FILE   an H.264 Annex B stream with at least one picture; sent as it is
  --fps N       pictures a second of --yuv or --h264 (default 15)

receive writes what arrives until --seconds have passed or Ctrl-C, and fails if nothing did. It
plays one sender at a time, and then says how many packets of how many other senders it set aside
and never played. It fails at once, naming the payload type, if RTP of another codec comes first:
  --wav FILE    PCMU or PCMA as 8 kHz mono, to a file named *.wav
  --yuv FILE    raw I420; decodes only what 'send --yuv' sends. Should the picture size change,
                each further size goes to a file of its own, with _WxH in its name
  --h264 FILE   any H.264 stream, as Annex B

Video is payload type 96 in packetization mode 1. RTCP uses the next port up. HOST is a name or
an IPv4 address. Listening on port 0 takes a free port and prints it.
)";

// The help gives these figures, and these examples of them.
static_assert(kro::kKroMaxVideoSide == 16384 && kro::kKroMaxVideoMacroblocks == 139264);
// Counted in blocks of 16x16, 7680x4320 is 480 x 270 = 129600 and 8192x4320 is 512 x 270 = 138240,
// both within 139264, while 8192x8192 is 512 x 512 = 262144.
static_assert(kro::KroVideoSizeFits(7680, 4320) && kro::KroVideoSizeFits(8192, 4320) &&
              !kro::KroVideoSizeFits(8192, 8192));

namespace {

using Command = Arguments::Command;
using Media = Arguments::Media;

constexpr int32_t kMaxPort = 65534;  // RTCP needs the one above.
constexpr int32_t kMaxFps = 240;
// A little more than eleven and a half days.
constexpr int32_t kMaxSeconds = 1'000'000;
/// Those that some command takes; kHelp says which.
constexpr std::string_view kOptionNames[] = {"--to",  "--listen", "--seconds", "--wav",
                                             "--yuv", "--h264",   "--size",    "--fps"};

// Callers rely on this not returning: Take, for one, goes straight on to extract a value that must
// exist.
[[noreturn]] void Refuse(const std::string& reason) {
    throw std::invalid_argument(reason);
}

/// The "--name value" pairs that have not been used yet.
class Options {
public:
    // The word at 0 is the command, so names stand at the odd places and values at the even ones:
    // in "send --to host:5004 --wav a.wav" the names are words 1 and 3.
    explicit Options(const std::vector<std::string>& words) {
        for (size_t i = 1; i < words.size(); i += 2) {
            if (!words[i].starts_with("--")) {
                Refuse("unexpected argument '" + words[i] + "'");
            }
            // A misspelt name is caught here, before its value is looked at. A new option must be
            // added to kOptionNames, or it is refused here whatever the code below does with it.
            if (std::find(std::begin(kOptionNames), std::end(kOptionNames), words[i]) == std::end(kOptionNames)) {
                Refuse("unknown option " + words[i]);
            }
            // The test for the end comes first, as it guards the read of the next word. A value
            // may not begin with "--", so "--wav --fps 15" is reported as a missing value of --wav
            // instead of taking "--fps" for a file name.
            if (i + 1 == words.size() || words[i + 1].starts_with("--")) {
                Refuse(words[i] + " needs a value");
            }
            // emplace keeps the value that is there and reports false, which is how a repeated
            // name shows.
            if (!m_values.emplace(words[i], words[i + 1]).second) {
                Refuse(words[i] + " is given twice");
            }
        }
    }

    bool Has(const std::string& name) const { return m_values.contains(name); }

    // Removes the option as it hands out the value, which is what lets RefuseTheRest see the
    // unused ones. A second Take of the same name would therefore fail as missing; ask Has first
    // where an option may be left out.
    std::string Take(const std::string& name) {
        if (!Has(name)) {
            Refuse(name + " is missing");
        }
        return m_values.extract(name).mapped();
    }

    /// Takes a value of the given form, such as "WxH", as its two halves.
    std::pair<std::string, std::string> TakePair(const std::string& name, char separator, const std::string& form) {
        const std::string text = Take(name);
        const size_t uAt = text.find(separator);
        // There must be exactly one separator with something before it, so an IPv6 address with
        // its several colons is refused. An empty second half passes: "640x" gives "640" and "",
        // and ToNumber then refuses the empty text.
        if (uAt == std::string::npos || uAt == 0 || text.find(separator, uAt + 1) != std::string::npos) {
            Refuse(name + " must be " + form + ", not '" + text + "'");
        }
        return {text.substr(0, uAt), text.substr(uAt + 1)};
    }

    // Call this last, when every option that the command understands has been taken. The map is
    // sorted, so with --size and --fps both left over, the message names --fps.
    void RefuseTheRest() const {
        if (!m_values.empty()) {
            Refuse("unexpected option " + m_values.begin()->first);
        }
    }

private:
    std::map<std::string, std::string> m_values;
};

int32_t ToNumber(const std::string& text, const std::string& what, int32_t iMin, int32_t iMax) {
    int32_t iValue = 0;
    const char* const pEnd = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), pEnd, iValue);
    // The whole text has to be the number: "80a" stops the parser before the end, an empty text or
    // a leading blank or plus sign sets an error, and so does a value too large for 32 bits. Both
    // limits are themselves allowed.
    if (parsed.ec != std::errc() || parsed.ptr != pEnd || iValue < iMin || iValue > iMax) {
        Refuse(what + " must be a number from " + std::to_string(iMin) + " to " + std::to_string(iMax) + ", not '" +
               text + "'");
    }
    return iValue;
}

Address TakeAddress(Options& options, const std::string& name, int32_t iMinPort) {
    const auto [host, port] = options.TakePair(name, ':', "HOST:PORT");
    // The port is checked before Resolve is called, so a bad port is reported without looking up
    // the host. The range ends at kMaxPort, so the cast to 16 bits loses nothing.
    return Address::Resolve(host, static_cast<uint16_t>(ToNumber(port, "the port", iMinPort, kMaxPort)));
}

void TakeFile(Options& options, Arguments& arguments) {
    // Counting goes on after the first match, so both none (0) and several (2 or 3) end in the
    // same refusal.
    int iGiven = 0;
    for (const auto& [pName, eMedia] :
         {std::pair("--wav", Media::Wav), {"--yuv", Media::Yuv}, {"--h264", Media::H264}}) {
        if (options.Has(pName)) {
            arguments.eMedia = eMedia;
            arguments.file = options.Take(pName);
            ++iGiven;
        }
    }
    if (iGiven != 1) {
        Refuse("give exactly one of --wav, --yuv and --h264");
    }
    // The library tells WAV files from raw ones by their names.
    if ((arguments.eMedia == Media::Wav) != arguments.file.ends_with(".wav")) {
        // Refuses both mismatches: --wav with "a.raw" and --yuv with "a.wav". The comparison is
        // case-sensitive, so "a.WAV" does not count as a WAV name.
        Refuse("the file of --wav, and no other, must be named *.wav");
    }
}

// Needs eMedia as TakeFile has set it, since that decides whether --size is required and whether
// --fps is taken.
void TakeSendOptions(Options& options, Arguments& arguments) {
    arguments.address = TakeAddress(options, "--to", 1);
    if (arguments.eMedia == Media::Yuv) {
        // What the library takes; I420 halves both sides for its chroma, so neither may be below 2.
        constexpr auto kMaxSide = static_cast<int32_t>(kro::kKroMaxVideoSide);
        const auto [width, height] = options.TakePair("--size", 'x', "WxH");
        arguments.iWidth = ToNumber(width, "the width", 2, kMaxSide);
        arguments.iHeight = ToNumber(height, "the height", 2, kMaxSide);
        // Each side can be in range while the picture is too large: 16384x16384 passes both checks
        // above but has 1024 x 1024 = 1048576 blocks. The casts are harmless because both numbers
        // are at least 2 by now.
        if (!kro::KroVideoSizeFits(static_cast<uint32_t>(arguments.iWidth), static_cast<uint32_t>(arguments.iHeight))) {
            Refuse("--size " + width + "x" + height + " is more than " + std::to_string(kro::kKroMaxVideoMacroblocks) +
                   " blocks of 16x16 pixels");
        }
    }
    // Sound has no pictures a second: with --wav, RefuseTheRest refuses --fps.
    if (arguments.eMedia != Media::Wav && options.Has("--fps")) {
        // Without the option the default in Arguments stays. The lower limit of 1 matters beyond
        // the message, as the sender divides by this number.
        arguments.iFps = ToNumber(options.Take("--fps"), "--fps", 1, kMaxFps);
    }
}

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& words) {
    Arguments arguments;
    if (words.empty()) {
        // The defaults stand, and with them Command::Demo.
        return arguments;
    }
    // Asking for help wins over every error, wherever the word stands, so this comes before the
    // command and the options are checked.
    if (std::any_of(words.begin(), words.end(), [](const auto& word) { return word == "--help" || word == "-h"; })) {
        arguments.eCommand = Command::Help;
        return arguments;
    }
    if (words[0] != "send" && words[0] != "receive") {
        Refuse("unknown command '" + words[0] + "'");
    }
    Options options(words);
    TakeFile(options, arguments);
    if (words[0] == "send") {
        arguments.eCommand = Command::Send;
        TakeSendOptions(options, arguments);
    } else {
        arguments.eCommand = Command::Receive;
        // Port 0 is allowed here, unlike for sending, because it asks for a free port.
        arguments.address = TakeAddress(options, "--listen", 0);
        arguments.duration = std::chrono::seconds(ToNumber(options.Take("--seconds"), "--seconds", 1, kMaxSeconds));
    }
    // Catches options that are valid elsewhere, such as --fps or --size with receive.
    options.RefuseTheRest();
    return arguments;
}
