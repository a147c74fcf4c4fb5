// board-window: a seeded bot game on the board in the framework's window at art 600 (800 x 600), drawn
// by the widget manager with placeholder art made in code and system fonts for the HUD texts.
//   --seed N              the game's seed (default 1)
//   --screenshot PATH     once --updates updates have run and a swap is under way, save what the window
//                         shows as a PNG and end
//   --updates N           (default 400)
#include "framework/app/CommandLine.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/SysFont.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/board/BoardArt.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/SdlDisplayBackend.h"
#include "tools/board-bot/BoardBot.h"
#include "tools/board-bot/PlaceholderBoardArt.h"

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
            mBoard->gameOverTicks = std::max(mBoard->gameOverTicks, 1); // a tool's game is never saved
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
        board->ResetGameState();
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
        if (mShotAt == 0 && !board->swapAnims.empty()) mShotAt = n + 2;
        if (mShotAt != 0 && n >= mShotAt) {
            std::printf("screenshot %d score %d\n", SaveScreenshot(mScreenshot) ? 1 : 0, board->score);
            std::fflush(stdout);
            mScreenshot.clear();
            Shutdown();
        }
    }

private:
    bool SaveScreenshot(const std::string& path) {
        auto* backend = dynamic_cast<SdlDisplayBackend*>(GetDisplayBackend());
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        if (!backend || !mDDInterface || !backend->ReadBack(mDDInterface->mWindow, w, h, px)) return false;
        ImageLib::Image out;
        if (!out.Create(w, h)) return false;
        for (size_t i = 0; i < px.size(); ++i)
            out.mBits[i] = px[i] | 0xFF000000u;
        return ImageLib::WritePNGImage(path, &out);
    }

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
    std::string screenshot;
    int updates = 400;
    uint32_t seed = 1;
    std::string frameworkLine = '"' + std::string(argv[0]) + '"';
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else if (a == "--updates" && i + 1 < argc)
            updates = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else
            frameworkLine += " " + a;
    }
    SetProcessCommandLine(frameworkLine);
    BoardWindowApp app(seed, screenshot, updates < 1 ? 1 : updates);
    app.Initialize();
    app.Start();
    return 0;
}
