// The cost of a profiler section (begin and end) while the profiler is off and while it records, against a
// pair of clock_gettime calls, the least a timed section can cost. All three run interleaved in one loop,
// so each batch sees the same machine load; the medians and ratios are printed as counters.
#include "framework/core/Profiler.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

constexpr int kBatch = 1000;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename Work> double TimeBatch(Work work) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
        work();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
           kBatch;
}

void Section() {
    Sorvan::ProfilerBegin("Bench");
    Sorvan::ProfilerEnd();
}

void ClockPair() {
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC_RAW, &a);
    clock_gettime(CLOCK_MONOTONIC_RAW, &b);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
}

void BM_ProfilerSection(benchmark::State& state) {
    std::vector<double> inactive, active, clocks;
    for (auto _ : state) {
        clocks.push_back(TimeBatch(ClockPair));
        inactive.push_back(TimeBatch(Section));
        Sorvan::ProfilerStart(false);
        active.push_back(TimeBatch(Section));
        Sorvan::ProfilerStop();
    }
    double c = Median(clocks), off = Median(inactive), on = Median(active);
    state.counters["clock_pair_ns"] = c;
    state.counters["inactive_ns"] = off;
    state.counters["active_ns"] = on;
    state.counters["inactive_vs_clock"] = c > 0 ? off / c : 0;
    state.counters["active_vs_clock"] = c > 0 ? on / c : 0;
}
BENCHMARK(BM_ProfilerSection)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
