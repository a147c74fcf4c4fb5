// board-window: a seeded bot game on the board in the framework's window at art 600 (800 x 600), drawn
// by the widget manager with placeholder art made in code and system fonts for the HUD texts.
//   --seed N              the game's seed (default 1)
//   --screenshot PATH     once --updates updates have run and a swap is under way, save what the window
//                         shows as a PNG and end
//   --updates N           (default 400)
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/SysFont.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/board/BoardArt.h"
#include "game/common/GameDrawUtils.h"
#include "tools/board-bot/BoardBot.h"
#include "tools/board-bot/PlaceholderBoardArt.h"
#include "tools/window-shot/WindowShot.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace Sorvan;

namespace {

class BoardWindowApp : public Quor3App {
public:
    BoardWindowApp(uint32_t seed, std::string screenshot, int updates)
        : mSeed(seed), mScreenshot(std::move(screenshot)), mUpdates(updates), mArt(600) {
        mTitle = L"Quorzarn board";
        mProdName = "QuorzarnBoardWindow";
        mCompanyName = "Sorvan";
        mWidth = 800;
        mHeight = 600;
        mArtRes = 600;
    }
    ~BoardWindowApp() override {
        if (mBoard) {
            mBoard->game->gameOverTicks =
                std::max(mBoard->game->gameOverTicks, 1); // a tool's game is never saved
            if (mWidgetManager) mWidgetManager->RemoveWidget(mBoard);
            delete mBoard;
            mBoard = nullptr;
        }
        GetBoardArt() = BoardArt();
        gGraphicsRecorder = nullptr;
    }

    // The framework's start-up only: the tool brings its own art instead of the game's content.
    void Initialize() override { SorvanApp::Initialize(); }
    void LoadingThreadProc() override {}

    void InitHook() override {
        gGraphicsRecorder = &mRecorder;
        BoardArt& art = GetBoardArt();
        mArt.Install(art);
        mHuge = std::make_unique<SysFont>("DejaVu Sans", 40, true);
        mTimer = std::make_unique<SysFont>("DejaVu Sans", 14, true);
        mScore = std::make_unique<SysFont>("DejaVu Sans", 20, true);
        mSmall = std::make_unique<SysFont>("DejaVu Sans", 10, true);
        art.huge = mHuge.get();
        art.timerLarge = art.timerSmall = mTimer.get();
        art.score = art.multiplier = mScore.get();
        art.speedText = art.speedScore = art.popupText = art.popupCount = mSmall.get();
        SeedRand(mSeed);
        auto* board = new BotBoard();
        board->Resize(0, 0, mWidth, mHeight);
        mWidgetManager->AddWidget(board);
        mWidgetManager->SetFocus(board);
        mBoard = board;
        board->game->ResetGameState();
        board->NewGame();
        mBot = std::make_unique<BoardBot>(mSeed ^ 0x5bd1e995u);
    }

    void UpdateOnce() override {
        auto* board = static_cast<BotBoard*>(mBoard);
        if (board && mBot) mBot->Act(*board);
        Quor3App::UpdateOnce();
        if (board) board->MarkDirty();
        int n = mUpdateCount.load();
        if (mScreenshot.empty() || n < mUpdates || !board) return;
        // Wait for a swap under way, then a few updates for its frame to be presented.
        if (mShotAt == 0 && !board->game->swapAnims.empty()) mShotAt = n + 2;
        if (mShotAt != 0 && n >= mShotAt) {
            std::printf("screenshot %d score %d\n", SaveWindowScreenshot(mDDInterface, mScreenshot) ? 1 : 0,
                        board->game->score);
            std::fflush(stdout);
            mScreenshot.clear();
            Shutdown();
        }
    }

private:
    uint32_t mSeed;
    std::string mScreenshot;
    int mUpdates;
    int mShotAt = 0;
    PlaceholderBoardArt mArt;
    GraphicsRecorder mRecorder;
    std::unique_ptr<Font> mHuge, mTimer, mScore, mSmall;
    std::unique_ptr<BoardBot> mBot;
};

} // namespace

int main(int argc, char** argv) {
    WindowToolArgs args = ReadWindowToolArgs(argc, argv, 400, {"--seed"});
    uint32_t seed = args.extra.count("--seed")
                        ? static_cast<uint32_t>(std::strtoul(args.extra["--seed"].c_str(), nullptr, 10))
                        : 1;
    BoardWindowApp app(seed, args.screenshot, args.updates);
    app.Initialize();
    app.Start();
    return 0;
}
