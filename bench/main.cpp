// polycyte-bench: runs the registered benchmarks and, for every "OpenCV_<name>" peer, prints the ratio of the
// peer's time to ours (above 1: ours is faster). With repetitions the medians are compared.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            std::string name = run.run_name.str();
            // Without repetitions the single run counts; with them only the median is kept.
            if (run.run_type == Run::RT_Iteration && FMedians.count(name))
                continue;
            FTimes[name] = run.GetAdjustedRealTime();
            FUnits[name] = benchmark::GetTimeUnitString(run.time_unit);
            if (run.run_type == Run::RT_Aggregate)
                FMedians[name] = true;
        }
    }

    void PrintRatios() const
    {
        const std::string peer = "OpenCV_";
        bool header = false;
        for (const auto& [name, time] : FTimes) {
            if (name.rfind(peer, 0) != 0)
                continue;
            const auto ours = FTimes.find(name.substr(peer.size()));
            if (ours == FTimes.end() || ours->second <= 0.0)
                continue;
            if (!header) {
                std::printf("\n%-40s %12s %12s %14s\n", "benchmark", "ours", "OpenCV", "OpenCV/ours");
                header = true;
            }
            std::printf("%-40s %9.3f %-2s %9.3f %-2s %14.2f\n", ours->first.c_str(), ours->second,
                        FUnits.at(ours->first).c_str(), time, FUnits.at(name).c_str(), time / ours->second);
        }
    }

private:
    std::map<std::string, double> FTimes;
    std::map<std::string, std::string> FUnits;
    std::map<std::string, bool> FMedians;
};

} // namespace

int main(int argc, char** argv)
{
    // The ratio table goes with the console format only; json and csv output stay machine-readable.
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_format=", 0) == 0 && arg != "--benchmark_format=console")
            console = false;
    }
    // One application object for every benchmark: the camera and register benchmarks drive widgets, the
    // list benchmarks the database driver. Without a screen the offscreen platform stands in.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!console) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
