// The board's frame as the program draws it: a bot game at art 600 stopped in mid-play (64 gems,
// effects, points texts, the HUD), drawn by the widget manager into the display's screen image (a
// display image on a 32-bit memory surface) and into a plain 800 x 600 memory image, turn about; goal
// at most 2 ms a frame. No outside library draws a board, so the memory image is the comparison.
// Then whole bot games with a frame drawn after every update against the same games undrawn:
// simulated time over wall time for both.
#include "bench/Interleave.h"
#include "bench/display/HeadlessDisplay.h"
#include "bench/display/WidgetFrames.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/board/BoardArt.h"
#include "game/board/Points.h"
#include "tools/board-bot/BotGame.h"
#include "tools/board-bot/PlaceholderBoardArt.h"

#include <chrono>
#include <cstdio>
#include <memory>

using namespace Sorvan;

namespace {

// The game application at art 600 with the placeholder art and the recorder the game draws through.
struct BoardScene {
    BoardScene() : art(600) {
        app.mArtRes = 600;
        app.mWidth = 800;
        app.mHeight = 600;
        gGraphicsRecorder = &recorder;
        GetBoardArt() = BoardArt();
        art.Install(GetBoardArt());
    }
    ~BoardScene() {
        GetBoardArt() = BoardArt();
        gGraphicsRecorder = nullptr;
    }
    Quor3App app;
    GraphicsRecorder recorder;
    PlaceholderBoardArt art;
};

void BM_BoardFrame(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        BoardScene scene;
        SeedRand(3);
        auto* board = new BotBoard();
        board->Resize(0, 0, 800, 600);
        scene.app.mWidgetManager->AddWidget(board);
        gQuor3App->mBoard = board;
        board->ResetGameState();
        board->NewGame();
        BoardBot bot(3);
        // Play until the board is busy: points texts and effects on screen and gems on the move.
        for (int i = 0; i < 5000; ++i) {
            bot.Act(*board);
            scene.app.UpdateOnce();
            if (i > 600 && board->pointsManager->texts.size() >= 2 && !board->swapAnims.empty()) break;
        }
        BenchDisplay::InterleaveWidgetFrames(state, display, *scene.app.mWidgetManager);
        state.counters["gems"] = 64;
        state.counters["points_texts"] = static_cast<double>(board->pointsManager->texts.size());
        board->gameOverTicks = 1;
        scene.app.mWidgetManager->RemoveWidget(board);
        gQuor3App->mBoard = nullptr;
        delete board;
    });
}
INTERLEAVED_BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMicrosecond);

// Whole bot games, undrawn and drawn after every update into the display's screen image, turn about.
void BM_BotGameDrawnAndUndrawn(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        BoardScene scene;
        DDImage* screen = display.GetScreenImage();
        BenchDisplay::LockedScreen lock(screen);
        uint32_t seed = 1;
        double simulated[2] = {}, wall[2] = {};
        auto play = [&](bool draw) {
            auto start = std::chrono::steady_clock::now();
            BotGameResult r = PlayBotGame(scene.app, seed, 20000, [&](BotBoard&) {
                if (!draw) return;
                Graphics g(screen);
                scene.app.mWidgetManager->DrawAllTo(&g);
            });
            wall[draw] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            simulated[draw] += r.ticks / 100.0;
        };
        for (auto _ : state) {
            play(false);
            play(true);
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
