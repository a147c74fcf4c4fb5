// The board's frame as the program draws it, from the default content set at art 600 (its board art,
// fonts, backdrops and the gems the application pre-renders): a bot game stopped in mid-play (64 gems,
// effects, points texts, the HUD, the board's backdrop), drawn by the widget manager into the display's
// screen image (a display image on a 32-bit memory surface) and into a plain 800 x 600 memory image, turn
// about; goal at most 1.2 ms a frame. No outside library draws a board, so the memory image is the
// comparison. Then the timed board's frame through the widget manager's own frame, with and without its
// backdrop. Then whole bot games with a frame drawn after every update against the same games undrawn:
// simulated time over wall time for both.
#include "bench/Interleave.h"
#include "bench/display/HeadlessDisplay.h"
#include "bench/display/WidgetFrames.h"
#include "bench/game/ContentScene.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/Quor3App.h"
#include "game/board/Points.h"
#include "tools/board-bot/BoardBot.h"
#include "tools/board-bot/BotGame.h"

#include <chrono>

using namespace Sorvan;
using BenchGame::ContentScene;

namespace {

// The content scene with the gems pre-rendered, as the loading thread leaves them.
struct BoardScene : ContentScene {
    BoardScene(benchmark::State& state, DDInterface& display) : ContentScene(state, display) {
        if (ready) app->PrerenderGems();
    }
};

// A board of the game in mid-play in the scene's widget manager: played by the seeded bot until it is
// busy, with points texts and effects on screen and gems on the move.
template <class BoardType> BoardType* StartBusyBoard(Quor3App& app) {
    SeedRand(3);
    auto* board = new BoardType();
    board->Resize(0, 0, 800, 600);
    app.mWidgetManager->AddWidget(board);
    app.mBoard = board;
    board->game->ResetGameState();
    board->NewGame();
    BoardBot bot(3);
    for (int i = 0; i < 5000; ++i) {
        bot.Act(*board);
        app.UpdateOnce();
        if (i > 600 && board->pointsManager->texts.size() >= 2 && !board->game->swapAnims.empty()) break;
    }
    return board;
}

void EndBoard(Quor3App& app, Board* board) {
    board->game->gameOverTicks = 1; // nothing to save
    app.mWidgetManager->RemoveWidget(board);
    app.mBoard = nullptr;
    delete board;
}

void BM_BoardFrame(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        BoardScene scene(state, display);
        if (!scene.ready) return;
        auto* board = StartBusyBoard<BotBoard>(*scene.app);
        BenchDisplay::InterleaveWidgetFrames(state, display, *scene.app->mWidgetManager);
        state.counters["gems"] = 64;
        state.counters["points_texts"] = static_cast<double>(board->pointsManager->texts.size());
        EndBoard(*scene.app, board);
    });
}
INTERLEAVED_BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMicrosecond);

// The timed board as a game shows it on a 2-D display: the board in mid-play over its backdrop, the whole
// tree drawn by the widget manager's own frame (every widget dirty) into the display's screen image;
// beside it the same frame without the backdrop.
void BM_TimedBoardFrameOverTheBackdrop(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        BoardScene scene(state, display);
        if (!scene.ready) return;
        WidgetManager* manager = scene.app->mWidgetManager;
        auto* board = StartBusyBoard<ZarnBotBoard>(*scene.app);
        if (!board->background) {
            state.SkipWithError("the board has no backdrop");
            EndBoard(*scene.app, board);
            return;
        }
        Widget* backdrop = board->background;
        manager->mImage = display.GetScreenImage();
        auto dirty = [&] { manager->MarkAllDirty(); };
        auto frame = [&] { manager->DrawScreen(); };
        dirty();
        frame();
        BenchInterleave::Interleave(state, {{"with_backdrop", frame,
                                             [&] {
                                                 backdrop->mVisible = true;
                                                 dirty();
                                             }},
                                            {"without_backdrop", frame, [&] {
                                                 backdrop->mVisible = false;
                                                 dirty();
                                             }}});
        backdrop->mVisible = true;
        manager->mImage = nullptr;
        state.counters["points_texts"] = static_cast<double>(board->pointsManager->texts.size());
        EndBoard(*scene.app, board);
    });
}
INTERLEAVED_BENCHMARK(BM_TimedBoardFrameOverTheBackdrop)->Unit(benchmark::kMicrosecond);

// Whole bot games, undrawn and drawn after every update into the display's screen image, turn about.
void BM_BotGameDrawnAndUndrawn(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        BoardScene scene(state, display);
        if (!scene.ready) return;
        DDImage* screen = display.GetScreenImage();
        BenchDisplay::LockedScreen lock(screen);
        uint32_t seed = 1;
        double simulated[2] = {}, wall[2] = {};
        auto play = [&](bool draw) {
            auto start = std::chrono::steady_clock::now();
            BotGameResult r = PlayBotGame(*scene.app, seed, 20000, [&](BotBoard&) {
                if (!draw) return;
                Graphics g(screen);
                scene.app->mWidgetManager->DrawAllTo(&g);
            });
            wall[draw] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            simulated[draw] += r.ticks / 100.0;
        };
        for (auto _ : state) {
            // Turn about, so neither side always runs after the other.
            bool drawnFirst = seed % 2 == 0;
            play(drawnFirst);
            play(!drawnFirst);
            ++seed;
        }
        state.counters["undrawn_sim/wall"] = simulated[0] / wall[0];
        state.counters["drawn_sim/wall"] = simulated[1] / wall[1];
    });
}
BENCHMARK(BM_BotGameDrawnAndUndrawn)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
