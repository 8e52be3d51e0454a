// kro-call, the example host. `kro-call --help` says what it does; Media.h leads to each kind of media.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>

#include "Media.h"

namespace {

// The exit status for any failure other than bad arguments.
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

// A report's own `loss` text takes the place of the packet count. Without one, 3 lost packets
// print as "3 lost".
void Print(const char* pName, const Report& report) {
    const std::string loss = report.loss.value_or(std::to_string(report.traffic.uLostPackets) + " lost");
    std::printf("%-8s %6u packets %9u bytes %9s   %s\n", pName, report.traffic.uPackets, report.traffic.uBytes,
                loss.c_str(), report.text.c_str());
}

void HoldCall() {
    const Engine caller(1);
    const Engine callee(2);
    // The async policy gives each flow its own thread; a deferred one would not start until get.
    // The engines go by reference and outlive the flows even when one throws, since the futures
    // are destroyed first and their destructors wait.
    const auto start = [&](auto flow) {
        return std::async(std::launch::async, flow, std::cref(caller), std::cref(callee));
    };
    std::pair<const char*, std::future<Report>> flows[] = {
        {"audio", start(CallWithMicrophone)},
        {"video", start(CallWithCamera)},
        {"screen", start(CallWithScreen)},
        {"data", start(CallWithData)},
    };
    std::string missing;
    // Rows come out in the table's order, whichever flow ends first. An exception from a flow is
    // rethrown by get and ends the loop.
    for (auto& [pName, flow] : flows) {
        const Report report = flow.get();
        Print(pName, report);
        missing += report.bGood ? "" : std::string(" ") + pName;
    }
    if (!missing.empty()) {
        throw std::runtime_error("did not arrive:" + missing);
    }
}

Report Send(const Engine& engine, const Arguments& arguments) {
    // The second test is needed because opening a directory for reading can succeed on Linux.
    if (!std::ifstream(arguments.file) || !std::filesystem::is_regular_file(arguments.file)) {
        throw std::runtime_error("cannot read " + arguments.file);
    }
    // Indexed by eMedia, so the order here must follow its enumerators; the same holds in Receive.
    constexpr decltype(&SendWav) kByMedia[] = {SendWav, SendYuv, SendH264};
    return kByMedia[static_cast<size_t>(arguments.eMedia)](engine, arguments);
}

Report Receive(const Engine& engine, const Arguments& arguments) {
    constexpr decltype(&ReceiveWav) kByMedia[] = {ReceiveWav, ReceiveYuv, ReceiveH264};
    return kByMedia[static_cast<size_t>(arguments.eMedia)](engine, arguments);
}

// Any command but Send receives here, so main has to deal with Help and Demo first. A bad report
// becomes an exception, and no row is printed.
void Transfer(const Arguments& arguments) {
    const Engine engine(1);
    const bool bSend = arguments.eCommand == Arguments::Command::Send;
    const Report report = bSend ? Send(engine, arguments) : Receive(engine, arguments);
    if (!report.bGood) {
        throw std::runtime_error(report.text);
    }
    Print(bSend ? "sent" : "received", report);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Arguments arguments = ParseArguments({argv + 1, argv + argc});
        CatchInterrupts();
        if (arguments.eCommand == Arguments::Command::Help) {
            std::fputs(kHelp, stdout);
        } else if (arguments.eCommand == Arguments::Command::Demo) {
            HoldCall();
        } else {
            Transfer(arguments);
        }
        return 0;
    } catch (const std::invalid_argument& error) {
        // This handler stands before the one for std::exception, its base class, which would
        // otherwise catch these errors too.
        std::fprintf(stderr, "kro-call: %s (see kro-call --help)\n", error.what());
        return kBadArguments;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kro-call: %s\n", error.what());
        return kFailed;
    }
}
