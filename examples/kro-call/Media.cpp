#include "Media.h"

#include <filesystem>
#include <iostream>

namespace {

constexpr auto kCallDuration = 3s;
constexpr auto kPatience = 30s;

}  // namespace

OutputFiles::~OutputFiles() {
    for (const std::string& file : m_files) {
        std::error_code error;
        std::filesystem::remove(file, error);  // Already gone is as good.
    }
}

Report OutputFiles::Finish(Report report) {
    if (report.bGood) {
        m_files.clear();
    }
    return report;
}

Report Loopback::Run(IKroMediaTrack& local, IKroMediaTrack& remote, const std::function<bool()>& step) {
    receiver.Start(remote);
    sender.Start(local);
    Report report;
    const Clock::time_point start = Clock::now();
    WaitUntil(start + kPatience, [&] {
        report.bGood = step();
        return report.bGood && Clock::now() >= start + kCallDuration;
    });
    sender.Stop();
    report.traffic = receiver.Statistics().receive;
    receiver.Stop();
    return report;
}

Clock::time_point AnnounceListening(const Stream& stream, const Arguments& arguments) {
    std::cout << "listening on " << stream.LocalAddress().Text() << std::endl;
    return Clock::now() + arguments.duration;
}

void SendInRealTime(size_t uFrames, const Arguments& arguments, const std::function<KroResult(size_t)>& send) {
    const Clock::time_point start = Clock::now();
    for (size_t i = 0; i < uFrames && WaitUntil(start + 1000ms * static_cast<int64_t>(i) / arguments.iFps); ++i) {
        Check(send(i), "send to " + arguments.address.Text());
    }
}

Report FinishSending(Stream& stream, const Arguments& arguments) {
    const KroTransportStatistics traffic = stream.Statistics().send;
    stream.Stop();
    if (traffic.uFailedIOPackets > 0) {
        return {traffic, false, "cannot send to " + arguments.address.Text()};
    }
    if (traffic.uPackets == 0) {
        return {traffic, false, "nothing of " + arguments.file + " was sent"};
    }
    return {traffic, true, arguments.file + " to " + arguments.address.Text()};
}
