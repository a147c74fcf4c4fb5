// Whole bot games of one minute, headless and without drawing, from the board's construction to the
// end of its game-over wait (the start delay, 60 seconds of play, the end sequence and the 400-tick
// wait): how many times faster than real time the board simulates. There is no outside library that
// does this work, so the figure stands alone; the goal is at least 200.
#include "game/app/Quor3App.h"
#include "game/player/Profile.h"
#include "tools/board-bot/BotGame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

using namespace Sorvan;

namespace {

// Seeds known to play whole games; each iteration plays the next one.
constexpr uint32_t kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};

// Simulated time over wall time, and over the process's CPU time (which a loaded machine does not
// inflate), one entry per game.
std::vector<double> gWallSpeedups, gCpuSpeedups;
std::vector<double> gZarnWallSpeedups, gZarnCpuSpeedups;

double CpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Plays one game and notes its simulated time (units of 1/100 s) over wall and CPU time; false (the
// benchmark stopped) when the game did not reach its end.
template <class Play>
bool TimeGame(benchmark::State& state, Play play, std::vector<double>& wallSpeedups,
              std::vector<double>& cpuSpeedups, int64_t& units) {
    auto start = std::chrono::steady_clock::now();
    double cpuStart = CpuSeconds();
    auto [finished, simulated] = play();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double cpu = CpuSeconds() - cpuStart;
    if (!finished) {
        state.SkipWithError("a bot game did not reach its end");
        return false;
    }
    units += simulated;
    wallSpeedups.push_back(static_cast<double>(simulated) / 100.0 / wall);
    cpuSpeedups.push_back(static_cast<double>(simulated) / 100.0 / cpu);
    return true;
}

void BM_BotGameOfOneMinute(benchmark::State& state) {
    Quor3App app;
    size_t next = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        uint32_t seed = kSeeds[next++ % std::size(kSeeds)];
        auto play = [&]() {
            BotGameResult r = PlayBotGame(app, seed);
            return std::pair{r.finished, r.ticks};
        };
        if (!TimeGame(state, play, gWallSpeedups, gCpuSpeedups, ticks)) break;
    }
    state.counters["ticks/game"] = benchmark::Counter(
        static_cast<double>(ticks) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
    state.counters["simulated_s/wall_s"] =
        benchmark::Counter(static_cast<double>(ticks) / 100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BotGameOfOneMinute)->Unit(benchmark::kMillisecond)->Iterations(8)->Repetitions(3)->UseRealTime();

// The game's own timed board with all five boosts, from its construction to the return to the menu
// after the post-game screen (the closing phase, the coin count-up and the end wait included).
void BM_ZarnGameWithEveryBoost(benchmark::State& state) {
    Quor3App app;
    Profile profile;
    profile.tipFlags = ~0u;
    app.mProfile = &profile;
    size_t next = 0;
    int64_t ticks = 0;
    for (auto _ : state) {
        for (int& c : profile.offlineBoostGames)
            c = 1;
        uint32_t seed = kSeeds[next++ % std::size(kSeeds)];
        // Simulated time is the application's updates, 100 a second (the slow motion after time up
        // runs fewer board ticks than updates).
        auto play = [&]() {
            BotGameResult r = PlayZarnBotGame(app, seed);
            return std::pair{r.finished, r.updates};
        };
        if (!TimeGame(state, play, gZarnWallSpeedups, gZarnCpuSpeedups, ticks)) break;
    }
    app.mProfile = nullptr;
    state.counters["updates/game"] = benchmark::Counter(
        static_cast<double>(ticks) / static_cast<double>(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(BM_ZarnGameWithEveryBoost)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8)
    ->Repetitions(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto report = [](const char* what, std::vector<double> wall, const std::vector<double>& cpu) {
        if (wall.empty()) return;
        std::sort(wall.begin(), wall.end());
        std::printf("%s: %zu played; simulated time / wall time median %.0f (min %.0f, max %.0f), simulated "
                    "time / CPU time median %.0f; goal >= 200\n",
                    what, wall.size(), Median(wall), wall.front(), wall.back(), Median(cpu));
    };
    report("bot games of one minute", gWallSpeedups, gCpuSpeedups);
    report("timed-board games with every boost", gZarnWallSpeedups, gZarnCpuSpeedups);
    return 0;
}
