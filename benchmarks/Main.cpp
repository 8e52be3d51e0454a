/*
 * Runs the registered benchmarks and then sets the CPU time of some against that of a yardstick.
 * One reporter passes the runs on to the display and notes their seconds per iteration, from which
 * the ratios are printed once all have run. The exit status is 2 for an unknown argument, 1 if a
 * run reported an error and 0 otherwise; a missed goal is only printed.
 */
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

/// A benchmark may cost at most dLimit times its yardstick.
struct Goal {
    const char* pName;
    const char* pYardstick;
    double dLimit;
};

// A limit below 1 demands a gain: 0.2 means at most a fifth of the yardstick's time.
constexpr Goal kGoals[] = {
    {"Packet/Library", "Packet/Socket", 0.2},          {"Packet/Library50Tracks", "Packet/Library", 1.5},
    {"Audio/Packet20ms", "Packet/Socket", 3},          {"Video/Call720p", "Video/Copy720p", 100},
    {"Video/CallZeroRuns720p", "Video/Copy720p", 100}, {"Video/CallBlack720p", "Video/Copy720p", 100},
    {"Resample/44100to48000", "Resample/Scalar", 0.5}, {"Resample/BackendPCMU", "Resample/Scalar", 1},
};

using Runs = std::vector<benchmark::BenchmarkReporter::Run>;

/// The benchmark library appends "/process_time" to the name of a case that counts the CPU of all threads.
Runs WithPlainNames(Runs runs) {
    for (auto& run : runs) {
        // The runs came by value, so the caller's keep their full names.
        run.run_name.time_type.clear();
    }
    return runs;
}

/// Writes the file of --benchmark_out.
class FileReporter final : public benchmark::JSONReporter {
public:
    void ReportRuns(const Runs& runs) override { JSONReporter::ReportRuns(WithPlainNames(runs)); }
};

// True only if a file is asked for and no argument names a format other than JSON. The library
// rejects a file reporter without a file, and picks its own for the format when it is given none.
bool WantsJsonFile(std::span<char*> arguments) {
    bool bFile = false;
    for (const std::string_view argument : arguments) {
        if (argument.starts_with("--benchmark_out_format=") && !argument.ends_with("=json")) {
            return false;
        }
        bFile = bFile || argument.starts_with("--benchmark_out=");
    }
    return bFile;
}

/// Shows the runs in the format that the command line asks for, and keeps their CPU times for the ratios.
class RatioReporter final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override { return m_pDisplay->ReportContext(context); }
    void Finalize() override { m_pDisplay->Finalize(); }

    void ReportRuns(const Runs& runs) override {
        for (const Run& run : runs) {
            m_bFailed = m_bFailed || run.error_occurred;
            // Aggregates such as a mean are left out. With repetitions, the last one overwrites
            // those before it.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // The key leaves out suffixes such as "/iterations:10", so it matches the names in
                // kGoals.
                m_seconds[run.run_name.function_name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        m_pDisplay->ReportRuns(WithPlainNames(runs));
    }

    bool Failed() const { return m_bFailed; }

    void PrintRatios() const {
        // A machine-readable format has the standard output to itself.
        std::FILE* pOut = dynamic_cast<benchmark::ConsoleReporter*>(m_pDisplay) ? stdout : stderr;
        std::fputc('\n', pOut);
        for (const Goal& goal : kGoals) {
            // A filter on the command line may leave out either side, and then the pair is not
            // printed.
            if (m_seconds.contains(goal.pName) && m_seconds.contains(goal.pYardstick)) {
                // For example, 3 us against 20 us gives 0.15, which meets a limit of 0.2.
                const double dRatio = m_seconds.at(goal.pName) / m_seconds.at(goal.pYardstick);
                std::fprintf(pOut, "%-24s %7.2f x %-16s (at most %g)%s\n", goal.pName, dRatio, goal.pYardstick,
                             goal.dLimit, dRatio > goal.dLimit ? " MISSED" : "");
            }
        }
    }

private:
    benchmark::BenchmarkReporter* const m_pDisplay = benchmark::CreateDefaultDisplayReporter();
    std::map<std::string, double> m_seconds;
    bool m_bFailed = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Must come before Initialize, which removes the flags it recognises from argv.
    const bool bJsonFile = WantsJsonFile({argv, argv + argc});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    // Built after Initialize, because its display reporter is chosen by the parsed format flag.
    RatioReporter reporter;
    FileReporter fileReporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, bJsonFile ? &fileReporter : nullptr);
    benchmark::Shutdown();
    reporter.PrintRatios();
    return reporter.Failed() ? 1 : 0;
}
