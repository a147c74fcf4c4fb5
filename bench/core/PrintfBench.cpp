// The framework's printf engine against the C library's snprintf on a typical log message.
#include "framework/core/FormatString.h"
#include "framework/core/XPrintf.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// A message as the program writes them: a name, counters, a time and a hexadecimal id.
const char kFormat[] = "Player %s scored %d points (x%d) in %.2f s, replay %08X";
const wchar_t kWideFormat[] = L"Player %s scored %d points (x%d) in %.2f s, replay %08X";
const char kName[] = "Vesna";
const wchar_t kWideName[] = L"Vesna";

int Engine(char* buffer, int value) {
    return xprintf::Format(buffer, 160, kFormat, kName, value, 3, value * 0.01, 0xBEEFu + unsigned(value));
}

int Library(char* buffer, int value) {
    return std::snprintf(buffer, 160, kFormat, kName, value, 3, value * 0.01, 0xBEEFu + unsigned(value));
}

void BM_Printf_Engine(benchmark::State& state) {
    char buffer[161];
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Engine(buffer, ++value & 0xFFFF));
        benchmark::ClobberMemory();
    }
}

void BM_Printf_EngineWide(benchmark::State& state) {
    wchar_t buffer[161];
    int value = 0;
    for (auto _ : state) {
        ++value;
        benchmark::DoNotOptimize(xprintf::Format(buffer, 160, kWideFormat, kWideName, value & 0xFFFF, 3,
                                                 (value & 0xFFFF) * 0.01, 0xBEEFu + unsigned(value)));
        benchmark::ClobberMemory();
    }
}

void BM_Printf_Snprintf(benchmark::State& state) {
    char buffer[161];
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Library(buffer, ++value & 0xFFFF));
        benchmark::ClobberMemory();
    }
}

void BM_Printf_FormatString(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        ++value;
        std::string s = Sorvan::FormatString(kFormat, kName, value & 0xFFFF, 3, (value & 0xFFFF) * 0.01,
                                             0xBEEFu + unsigned(value));
        benchmark::DoNotOptimize(s.data());
    }
}

// Both formatters alternately in one loop, so both see the same machine load; the counter is
// the engine's speed relative to snprintf (above 1 means faster).
void BM_Printf_Ratio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    char a[161], b[161];
    int value = 0;
    for (auto _ : state) {
        value = (value + 1) & 0xFFFF;
        auto t0 = Clock::now();
        for (int i = 0; i < 64; ++i)
            benchmark::DoNotOptimize(Engine(a, value));
        auto t1 = Clock::now();
        for (int i = 0; i < 64; ++i)
            benchmark::DoNotOptimize(Library(b, value));
        auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
    }
    if (std::strcmp(a, b) != 0) state.SkipWithError("texts differ");
    state.counters["engine_over_snprintf"] =
        std::chrono::duration<double>(theirs).count() / std::chrono::duration<double>(ours).count();
}

} // namespace

BENCHMARK(BM_Printf_Engine);
BENCHMARK(BM_Printf_EngineWide);
BENCHMARK(BM_Printf_Snprintf);
BENCHMARK(BM_Printf_FormatString);
BENCHMARK(BM_Printf_Ratio);
