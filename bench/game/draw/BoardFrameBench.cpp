// The board's frame as the program draws it: a bot game at art 600 stopped in mid-play (64 gems,
// effects, points texts, the HUD), drawn by the widget manager into the display's screen image (a
// display image on a 32-bit memory surface) and into a plain 800 x 600 memory image, turn about; goal
// at most 2 ms a frame. No outside library draws a board, so the memory image is the comparison.
// Then the timed board's frame over the low-detail backdrop, through the widget manager's own frame,
// with and without the backdrop. Then whole bot games with a frame drawn after every update against
// the same games undrawn: simulated time over wall time for both.
#include "bench/Interleave.h"
#include "bench/display/HeadlessDisplay.h"
#include "bench/display/WidgetFrames.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/board/BoardArt.h"
#include "game/board/Points.h"
#include "tools/board-bot/BoardBot.h"
#include "tools/board-bot/BotGame.h"
#include "tools/board-bot/PlaceholderBoardArt.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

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

// A board of the game in mid-play in the scene's widget manager: played by the seeded bot until it is
// busy, with points texts and effects on screen and gems on the move.
template <class BoardType> BoardType* StartBusyBoard(BoardScene& scene) {
    SeedRand(3);
    auto* board = new BoardType();
    board->Resize(0, 0, 800, 600);
    scene.app.mWidgetManager->AddWidget(board);
    gQuor3App->mBoard = board;
    board->ResetGameState();
    board->NewGame();
    BoardBot bot(3);
    for (int i = 0; i < 5000; ++i) {
        bot.Act(*board);
        scene.app.UpdateOnce();
        if (i > 600 && board->pointsManager->texts.size() >= 2 && !board->swapAnims.empty()) break;
    }
    return board;
}

void EndBoard(BoardScene& scene, Board* board) {
    board->gameOverTicks = 1; // nothing to save
    scene.app.mWidgetManager->RemoveWidget(board);
    gQuor3App->mBoard = nullptr;
    delete board;
}

void BM_BoardFrame(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        BoardScene scene;
        auto* board = StartBusyBoard<BotBoard>(scene);
        BenchDisplay::InterleaveWidgetFrames(state, display, *scene.app.mWidgetManager);
        state.counters["gems"] = 64;
        state.counters["points_texts"] = static_cast<double>(board->pointsManager->texts.size());
        EndBoard(scene, board);
    });
}
INTERLEAVED_BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMicrosecond);

// Stands in for the game's low-detail backdrop once its still picture has loaded: a picture half the
// window's height, drawn as the backdrop draws one (stretched to twice its size) behind the board.
class LowDetailBackdrop : public Widget {
public:
    explicit LowDetailBackdrop(DDInterface& display) : mPicture(&display) {
        std::vector<uint32_t> bits(480 * 300);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 480; ++x)
                bits[y * 480 + x] = 0xFF000000u | static_cast<uint32_t>(y * 80 / 300) << 16 |
                                    static_cast<uint32_t>(x * 40 / 480) << 8 | 120u;
        mPicture.SetBits(bits.data(), 480, 300);
        mZOrder = -1;
    }
    void Draw(Graphics* g) override {
        g->DrawImageStretched(&mPicture, 0, 0, mPicture.mWidth * 2, mPicture.mHeight * 2);
    }
    DDImage mPicture;
};

// The timed board as a game shows it on a 2-D display: the board in mid-play over the low-detail
// backdrop, the whole tree drawn by the widget manager's own frame (every widget dirty) into the
// display's screen image; beside it the same frame without the backdrop. Goal at most 2 ms a frame.
void BM_TimedBoardFrameOverTheBackdrop(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        BoardScene scene;
        WidgetManager* manager = scene.app.mWidgetManager;
        LowDetailBackdrop backdrop(display);
        backdrop.Resize(-80, 0, 960, 600);
        manager->AddWidget(&backdrop);
        auto* board = StartBusyBoard<ZarnBotBoard>(scene);
        manager->mImage = display.GetScreenImage();
        auto dirty = [&] { manager->MarkAllDirty(); };
        auto frame = [&] { manager->DrawScreen(); };
        dirty();
        frame();
        BenchInterleave::Interleave(state, {{"with_backdrop", frame,
                                             [&] {
                                                 backdrop.mVisible = true;
                                                 dirty();
                                             }},
                                            {"without_backdrop", frame, [&] {
                                                 backdrop.mVisible = false;
                                                 dirty();
                                             }}});
        backdrop.mVisible = true;
        manager->mImage = nullptr;
        state.counters["points_texts"] = static_cast<double>(board->pointsManager->texts.size());
        EndBoard(scene, board);
        manager->RemoveWidget(&backdrop);
    });
}
INTERLEAVED_BENCHMARK(BM_TimedBoardFrameOverTheBackdrop)->Unit(benchmark::kMicrosecond);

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
