// The players' records screens as the program draws them, from the default content set at art 600:
// 1. the records screen's personal view (rank bar, the local top ten, the badge showcase, the best
//    score) in the widget manager;
// 2. the post-game screen over a finished bot game (the board slid out, the boost shop, the three
//    buttons risen).
// Each frame is drawn by the widget manager into the display's screen image (a display image on a
// 32-bit memory surface) and into a plain 800 x 600 memory image, turn about; goal at most 2 ms a frame.
// No outside library draws these screens, so the memory image is the comparison.
#include "bench/Interleave.h"
#include "bench/display/HeadlessDisplay.h"
#include "bench/display/WidgetFrames.h"
#include "bench/game/ContentScene.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/PostGameWidget.h"
#include "game/app/RecordsScreen.h"
#include "game/player/HighScores.h"
#include "tools/board-bot/BotGame.h"

using namespace Sorvan;
using BenchGame::ContentScene;

namespace {

void BM_RecordsFrame(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        ContentScene scene(state, display);
        if (!scene.ready) return;
        auto* records = new RecordsScreen();
        records->Resize(0, 0, 800, 600);
        scene.app->mWidgetManager->AddWidget(records);
        records->SetVisible(true);
        for (int i = 0; i < 200; ++i)
            scene.app->UpdateOnce();
        BenchDisplay::InterleaveWidgetFrames(state, display, *scene.app->mWidgetManager);
        state.counters["top_ten_rows"] = HighScores::kSize;
        scene.app->mWidgetManager->RemoveWidget(records);
        delete records;
    });
}
INTERLEAVED_BENCHMARK(BM_RecordsFrame)->Unit(benchmark::kMicrosecond);

void BM_PostGameFrame(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        ContentScene scene(state, display);
        if (!scene.ready) return;
        Quor3App& app = *scene.app;
        ZarnBotBoard* board = PlayToTheResultScreen(app, 800, 600);
        if (!dynamic_cast<PostGameWidget*>(board->resultWidget)) {
            state.SkipWithError("the game did not reach its post-game screen");
        } else {
            // The shop slid in and the buttons risen.
            for (int i = 0; i < 150; ++i)
                app.UpdateOnce();
            BenchDisplay::InterleaveWidgetFrames(state, display, *scene.app->mWidgetManager);
        }
        app.mWidgetManager->RemoveWidget(board);
        app.mBoard = nullptr;
        delete board;
    });
}
INTERLEAVED_BENCHMARK(BM_PostGameFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
