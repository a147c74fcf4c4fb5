#pragma once
// Our drawing and an anchor library's, timed on the same work inside one benchmark loop, turn about, so
// that every side sees the same machine load. Each repetition reports every side's mean time per call
// and the anchor's time over each of ours (above 1: ours is faster); the summary printed at the end holds
// the medians over the repetitions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace BenchInterleave {

constexpr int kRepetitions = 7;

struct Side {
    std::string name;
    std::function<void()> run;
    std::function<void()> prepare = {}; // untimed, before each run
};

// The last side is the anchor. The order turns every iteration, so no side always runs after another
// (whose cache footprint it would inherit). Beside each side's wall time its thread's CPU time is
// printed (<name>_cpu_us): on a shared machine a run may wait for a core, and that time is not its own.
inline void Interleave(benchmark::State& state, const std::vector<Side>& sides) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> seconds(sides.size(), 0.0), cpu(sides.size(), 0.0);
    size_t turn = 0;
    auto cpuNow = [] {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec + t.tv_nsec * 1e-9;
    };
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); ++k) {
            size_t i = (k + turn) % sides.size();
            if (sides[i].prepare) sides[i].prepare();
            double c0 = cpuNow();
            auto start = Clock::now();
            sides[i].run();
            seconds[i] += std::chrono::duration<double>(Clock::now() - start).count();
            cpu[i] += cpuNow() - c0;
        }
        ++turn;
    }
    double calls = static_cast<double>(state.iterations());
    if (calls == 0) return;
    for (size_t i = 0; i < sides.size(); ++i)
        state.counters[sides[i].name + "_us"] = seconds[i] / calls * 1e6;
    for (size_t i = 0; i < sides.size(); ++i)
        state.counters[sides[i].name + "_cpu_us"] = cpu[i] / calls * 1e6;
    const Side& anchor = sides.back();
    for (size_t i = 0; i + 1 < sides.size(); ++i)
        if (seconds[i] > 0) state.counters[anchor.name + "/" + sides[i].name] = seconds.back() / seconds[i];
}

// Prints the median of every counter of every interleaved benchmark once all have run.
class MedianSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" || run.counters.empty())
                continue;
            std::string line = run.run_name.str() + ":";
            for (const auto& [name, counter] : run.counters) {
                char value[64];
                std::snprintf(value, sizeof value, " %s %.*f", name.c_str(), name.ends_with("_us") ? 1 : 2,
                              counter.value);
                line += value;
            }
            mLines.push_back(line);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintSummary() const {
        if (mLines.empty()) return;
        std::printf(
            "\nmedians of %d interleaved repetitions (times in us per call; anchor/ours above 1: ours "
            "is faster)\n",
            kRepetitions);
        for (const std::string& line : mLines)
            std::printf("  %s\n", line.c_str());
    }

private:
    std::vector<std::string> mLines;
};

inline int RunAndSummarise(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianSummary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    summary.PrintSummary();
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchInterleave

// Registers an interleaved benchmark with the repetitions its medians come from.
#define INTERLEAVED_BENCHMARK(fn)                                                                            \
    BENCHMARK(fn)->Repetitions(BenchInterleave::kRepetitions)->ReportAggregatesOnly(true)->UseRealTime()
