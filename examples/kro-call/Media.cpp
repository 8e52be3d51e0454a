/*
 * Runs, times and reports on media streams for the rest of kro-call. Loopback::Run drives both
 * ends of a demo call until its step succeeds. For a file, SendInRealTime paces the frames and
 * FinishSending then turns the stream's counters into a Report. On the receiving side,
 * WaitForVideo watches which payload types arrive, and Received and CountFramesArrived collect the
 * figures from which WhyNothingWasWritten names a cause. Counters of a session or track are read
 * before it is stopped.
 */
#include "Media.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "kro/KroVideoEncoding.h"

namespace {

constexpr auto kCallDuration = 3s;
constexpr auto kPatience = 30s;
/// Those below it each stand for one codec, whatever the session.
constexpr uint8_t kFirstDynamicPayloadType = 96;
constexpr size_t kMaxCodecName = 64;

}  // namespace

OutputFiles::~OutputFiles() {
    // After a good Finish the list is empty and nothing is removed, so an early return or an
    // exception before it removes the files.
    for (const std::string& file : m_files) {
        std::error_code error;
        std::filesystem::remove(file, error);  // Already gone is as good.
    }
}

Report OutputFiles::Finish(Report report) {
    if (report.bGood) {
        // Forgetting the names is what keeps the files, as the destructor removes whatever is
        // still listed.
        m_files.clear();
    }
    return report;
}

Report Loopback::Run(IKroMediaTrack& local, IKroMediaTrack& remote, const std::function<bool()>& step) {
    // The receiver goes first so that its threads are already reading when the first packet
    // leaves.
    receiver.Start(remote);
    sender.Start(local);
    Report report;
    const Clock::time_point start = Clock::now();
    // Ends once the latest step succeeded and three seconds have passed: media that arrives after
    // 1 s ends the call at 3 s, after 5 s at about 5 s. If none arrives, the wait gives up at 30 s
    // with bGood still false.
    WaitUntil(start + kPatience, [&] {
        report.bGood = step();
        return report.bGood && Clock::now() >= start + kCallDuration;
    });
    // Stopping the sender first flushes its pacer, if it has one, while the receiver still reads.
    // The figures are taken before the receiver's Stop, which removes the track from the session.
    sender.Stop();
    report.traffic = receiver.Statistics().receive;
    receiver.Stop();
    return report;
}

Reception Received(const Stream& stream) {
    const KroSessionStatistics statistics = stream.Statistics();
    Reception reception{statistics.receive, ""};
    const uint32_t uPackets = statistics.uLibraryValues[KroLibraryValue_SetAsidePackets];
    if (uPackets > 0) {
        const uint32_t uSources = statistics.uLibraryValues[KroLibraryValue_SetAsideSources];
        // The session's totals include what was set aside: 125 packets with 25 of another source
        // leave 100 for the track.
        reception.traffic.uPackets -= uPackets;
        reception.traffic.uBytes -= statistics.uLibraryValues[KroLibraryValue_SetAsideBytes];
        reception.aside = "; set aside " + std::to_string(uPackets) + (uPackets == 1 ? " packet" : " packets") +
                          " of " + std::to_string(uSources) + (uSources == 1 ? " other source" : " other sources");
    }
    return reception;
}

Clock::time_point AnnounceListening(const Stream& stream, const Arguments& arguments) {
    // With port 0 requested, this shows the port that the system chose. std::endl flushes, so a
    // waiting reader sees it at once.
    std::cout << "listening on " << stream.LocalAddress().Text() << std::endl;
    return Clock::now() + arguments.duration;
}

void SendInRealTime(size_t uFrames, const Arguments& arguments, const std::function<KroResult(size_t)>& send) {
    const Clock::time_point start = Clock::now();
    // Due times count from the start, not from the previous frame, so delays do not add up.
    // Multiplying before dividing keeps rounding from accumulating too: at 30 fps frame 1 is due
    // at 33 ms and frame 3 at 100 ms. iFps must not be zero.
    for (size_t i = 0; i < uFrames && WaitUntil(start + 1000ms * static_cast<int64_t>(i) / arguments.iFps); ++i) {
        Check(send(i), "send to " + arguments.address.Text());
    }
}

Report FinishSending(Stream& stream, const Arguments& arguments) {
    const KroSessionStatistics statistics = stream.Statistics();
    const KroTransportStatistics& traffic = statistics.send;
    stream.Stop();
    // With a pacer the library is told that every packet went out, so refusals show only in
    // FailedPackets. That is read after Stop, whose flush may still add some.
    if (traffic.uFailedIOPackets > 0 || stream.FailedPackets() > 0) {
        return {traffic, false, "cannot send to " + arguments.address.Text()};
    }
    if (traffic.uPackets == 0) {
        return {traffic, false, "nothing of " + arguments.file + " was sent"};
    }
    // A sender counts no loss of its own: only the receiver's reports tell it, of the time since the one before.
    std::string loss = "no receiver report";
    // Without an RTCP packet from the peer the ratio would rest on nothing. A ratio of 0.025 reads
    // "last report 2.5% lost".
    if (statistics.receive.uRTCPPackets > 0) {
        std::ostringstream text;
        text << "last report " << std::fixed << std::setprecision(1) << traffic.fLossRatio * 100 << "% lost";
        loss = text.str();
    }
    return {traffic, true, arguments.file + " to " + arguments.address.Text(), loss};
}

Ref<IKroMediaCodec> FindCodec(const Engine& engine, KroMediaType eType,
                              const std::function<bool(IKroMediaCodec&)>& isWanted) {
    Ref<IKroMediaCodecEnumerator> pCodecs;
    uint32_t uCount = 0;
    Check(engine->CreateMediaCodecEnumerator(eType, Out(pCodecs)), "list the codecs");
    Check(pCodecs->GetNumber(&uCount), "count the codecs");
    for (uint32_t i = 0; i < uCount; ++i) {
        Ref<IKroMediaCodec> pCodec;
        Check(pCodecs->GetCodec(static_cast<int32_t>(i), Out(pCodec)), "read the codecs");
        if (isWanted(*pCodec)) {
            return pCodec;
        }
    }
    // The empty Ref tells the caller that no codec matched; DescribePayloadType tests for it.
    return nullptr;
}

std::string DescribePayloadType(const Engine& engine, uint8_t uPayloadType) {
    std::string text = "payload type " + std::to_string(uPayloadType);
    if (uPayloadType >= kFirstDynamicPayloadType) {
        return text;
    }
    // Audio is searched first, so a type that codecs of both kinds claimed would be described as
    // audio.
    for (const auto& [eType, pKind] : {std::pair(KroMediaType_MainAudio, "audio"), {KroMediaType_MainVideo, "video"}}) {
        const auto usesIt = [&](IKroMediaCodec& codec) {
            uint32_t uType = 0;
            // A codec that cannot tell its payload type is passed over, not treated as an error.
            return KroSucceeded(codec.GetPayloadType(&uType)) && uType == uPayloadType;
        };
        if (const Ref<IKroMediaCodec> pCodec = FindCodec(engine, eType, usesIt)) {
            std::string name(kMaxCodecName, '\0');
            // Goes in as the room in the buffer and comes back as the length of the name, to which
            // the string is then cut.
            auto iLength = static_cast<int32_t>(name.size());
            const bool bNamed = KroSucceeded(pCodec->GetCodecName(name.data(), &iLength));
            name.resize(bNamed ? static_cast<size_t>(iLength) : 0);
            return std::string(pKind) + " of " + text + (bNamed ? " (" + name + ")" : "");
        }
    }
    return text;
}

FramesArrived CountFramesArrived(IKroRemoteVideoTrack& track) {
    KroVideoCommonMetrics frames{};
    KroVideoIdrMetrics keyFrames{};
    Check(track.GetOption(KroTrackOption_MetricCommon, &frames, sizeof(frames)), "count the frames that arrived");
    Check(track.GetOption(KroTrackOption_MetricVideoIDR, &keyFrames, sizeof(keyFrames)), "count the key frames");
    return {frames.uFrames, keyFrames.uReceived};
}

std::string WhyNothingWasWritten(const KroTransportStatistics& traffic, const FramesArrived& frames, uint32_t uPassedOn,
                                 const std::string& what) {
    const auto count = [](uint32_t uCount, const std::string& noun) {
        return std::to_string(uCount) + " " + noun + (uCount == 1 ? "" : "s");
    };
    // The checks follow the stream from packets to frames to key frames, and the first stage that
    // failed gives the answer, so their order matters. With 120 packets, none lost, 4 whole frames
    // and no key frame, it is "4 frames arrived, but none could be written: no key frame came".
    if (traffic.uPackets == 0) {
        return "no video arrived";
    }
    const std::string arrived = count(traffic.uPackets, "packet") + " arrived";
    if (traffic.uLostPackets > 0) {
        return arrived + " and " + std::to_string(traffic.uLostPackets) +
               (traffic.uLostPackets == 1 ? " was" : " were") + " lost: no " + what + " arrived whole";
    }
    if (frames.uWhole == 0) {
        return arrived + ", but no frame was complete";
    }
    if (frames.uKeyFrames == 0) {
        return count(frames.uWhole, "frame") + " arrived, but none could be written: no key frame came";
    }
    return count(uPassedOn, "frame") + " arrived, but no picture could be decoded; try --h264";
}

std::optional<std::string> WaitForVideo(const Engine& engine, const Stream& stream, Clock::time_point deadline,
                                        const std::string& done) {
    const auto foreign = [&] {
        // The type must be read before HasArrived. ReceiveRtp marks a type as arrived before
        // publishing it as the newest, so a newest type of 96 is then sure to be found among those
        // arrived; in the other order, video arriving between the two reads would pass for
        // foreign.
        const std::optional<uint8_t> type = stream.PayloadType();
        return stream.HasArrived(kVideoPayloadType) ? std::nullopt : type;
    };
    // Once video has arrived, foreign stays empty whatever else comes, and the wait runs on to the
    // deadline. It is asked again afterwards, since the wait alone does not tell why it ended.
    WaitUntil(deadline, [&] { return foreign().has_value(); });
    const std::optional<uint8_t> type = foreign();
    if (!type) {
        return std::nullopt;
    }
    return DescribePayloadType(engine, *type) + " arrived, but only H.264 (payload type " +
           std::to_string(kVideoPayloadType) + ") can be " + done;
}
