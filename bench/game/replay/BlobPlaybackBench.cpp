// The web replay of a one-minute bot game played back headless, without drawing, from loading the
// blob to the end of its stream: how many times faster than real time a board plays a stream back
// (the replay video needs well above real time). No outside library does this work, so the figure
// stands alone.
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "tools/board-bot/BotGame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Sorvan;

namespace {

std::vector<double> gSpeedups;

// The blob of a whole game of one level (a timed game's stream carries no level transition).
Buffer RecordBlob(Quor3App& app, uint32_t seed, int* ticks) {
    Buffer blob;
    PlayBotGame(
        app, seed, 20000,
        [&](BotBoard& board) {
            if (!board.gameOverWaitEnded) return;
            board.game->WriteReplayBlob(blob);
            *ticks = board.game->tickCount;
        },
        [](BotBoard& board) { board.levels = false; });
    return blob;
}

void BM_BlobPlaybackOfOneMinuteGame(benchmark::State& state) {
    Quor3App app;
    int ticks = 0;
    Buffer blob = RecordBlob(app, 1, &ticks);
    int64_t played = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        playbackSpeed = 1.0f;
        auto* board = new BotBoard();
        board->Resize(0, 0, app.mWidth, app.mHeight);
        app.mWidgetManager->AddWidget(board);
        board->game->watchingWebReplay = true;
        Buffer in = blob;
        if (!board->game->LoadReplayBlob(in)) {
            state.SkipWithError("the blob did not load");
            break;
        }
        while (board->game->replaying)
            app.UpdateOnce();
        int end = board->game->tickCount;
        app.mWidgetManager->RemoveWidget(board);
        delete board;
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        played += end;
        gSpeedups.push_back(static_cast<double>(end) / 100.0 / wall);
    }
    state.counters["ticks/game"] = ticks;
    state.counters["simulated_s/wall_s"] =
        benchmark::Counter(static_cast<double>(played) / 100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlobPlaybackOfOneMinuteGame)->Unit(benchmark::kMillisecond)->Iterations(8)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gSpeedups.empty()) return 0;
    std::vector<double> sorted = gSpeedups;
    std::sort(sorted.begin(), sorted.end());
    std::printf("blob playback of a one-minute game: %zu played, simulated time / wall time median %.0f (min "
                "%.0f, max %.0f)\n",
                sorted.size(), sorted[sorted.size() / 2], sorted.front(), sorted.back());
    return 0;
}
