// quorzarn-offline-stats: the game with its default content in the framework's window, playing offline
// (no service root), brought to the end of a fixture game: the board's post-game screen writes
// offline\_endstats.html from the content's template and shows it in the social widget's main view
// through the embedded browser. The 2-D display, so that the window can be read back.
//   --screenshot PATH   once the page has faded in, save what the window shows as a PNG and end
//   --updates N         give up waiting for the page after N updates and save what shows then (2000)
// Prints "page P screenshot S" (P 1 when the page had loaded, S 1 when the picture was written).
// Every other argument reaches the game's command line. Sits beside main.pak.
#include "framework/cfg/CfgAppBinding.h"
#include "framework/resources/PakInterface.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/MainMenu.h"
#include "game/app/Quor3App.h"
#include "game/board/ZarnBoard.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/player/Profile.h"
#include "platform/os/FileSystem.h"
#include "tools/window-shot/WindowShot.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using namespace Sorvan;

namespace {

std::string gScreenshot;
int gUpdates = 2000;

// The finished game: a minute's play whose slices rise towards the end, two multipliers, coins, the
// free-multiplier and scrambler boosts and a new best score.
std::unique_ptr<ZarnBoard> MakeFinishedGame() {
    auto board = std::make_unique<ZarnBoard>();
    board->game->score = 48210;
    for (int slot = 0; slot < 14; ++slot) {
        board->zarn->pointsBreakdown[slot] = 900 + 250 * (13 - slot);
        board->zarn->speedBonusBreakdown[slot] = slot % 5;
    }
    board->zarn->multiplierTimes = {18, 41};
    board->zarn->multiplierColors = {2, 5};
    board->game->gameStats[Stat::DivurAdazDetonated] = 3;
    board->game->gameStats[Stat::VaroRadeDetonated] = 1;
    board->game->gameStats[Stat::VevozizizaDetonated] = 2;
    board->game->coinsCollected = 140;
    board->game->boostsMask = (1 << Boost::FreeMultiplier) | (1 << Boost::Scrambler);
    board->newBestScore = true;
    board->game->gameOverTicks = 1; // a finished game: nothing is saved for it
    return board;
}

class OfflineStatsApp : public Quor3App {
public:
    void UpdateOnce() override {
        Quor3App::UpdateOnce();
        if (mShutdown) return;
        const int n = mUpdateCount.load();
        if (n == mLastUpdate) return;
        mLastUpdate = n;
        if (!mFinished && mLoaded && mMainMenu && mMainMenu->mActive) ShowGameEnd(n);
        if (!mFinished) return;
        CustomBrowserWidget* view = mSocialWidget ? mSocialWidget->mMainView : nullptr;
        const bool loaded = view && view->IsShown() && mSocialWidget->mPageFinished &&
                            view->mPageCurve.GetValue() >= 1.0 && !view->mPageCurve.IsActive();
        if (loaded && mLoadedAt == 0) {
            mLoadedAt = n;
            mDrawsAtLoad = mDrawCount.load();
        }
        // A few more updates after the fade-in, and frames drawn since: a busy machine runs updates
        // without drawing, and the picture must be one that shows the page.
        const bool shown = mLoadedAt != 0 && n >= mLoadedAt + 10 && mDrawCount.load() >= mDrawsAtLoad + 3;
        if (shown || n >= mShownAt + gUpdates) {
            const bool saved = !gScreenshot.empty() && SaveWindowScreenshot(mDDInterface, gScreenshot);
            std::printf("page %d screenshot %d\n", mLoadedAt != 0 ? 1 : 0, saved ? 1 : 0);
            std::fflush(stdout);
            Shutdown();
        }
    }

    void PreShutdown() override {
        mFinished.reset(); // the board disposes of its post-game screen
        Quor3App::PreShutdown();
    }

private:
    // The board's own end: its post-game screen, in front of the social widget as in a game.
    void ShowGameEnd(int n) {
        // A named player, so that the menu's welcome dialog does not cover the page.
        if (mProfile && mProfile->currentUser.empty()) mProfile->CreateUser(L"Offline", true);
        mFinished = MakeFinishedGame();
        mFinished->CreatePostGame();
        if (Widget* result = mFinished->resultWidget) {
            mWidgetManager->AddWidget(result);
            if (mSocialWidget && mSocialWidget->mParent == mWidgetManager)
                mWidgetManager->PutInfront(result, mSocialWidget);
        }
        mShownAt = n;
    }

    std::unique_ptr<ZarnBoard> mFinished;
    int mLastUpdate = -1;
    int mShownAt = 0;
    int mLoadedAt = 0;
    int mDrawsAtLoad = 0;
};

Quor3App* MakeApp() {
    return new OfflineStatsApp();
}

} // namespace

int main(int argc, char** argv) {
    WindowToolArgs args = ReadWindowToolArgs(argc, argv, gUpdates);
    // The application changes to its program folder: a relative path is made whole first.
    std::error_code error;
    gScreenshot = args.screenshot.empty() ? args.screenshot
                                          : std::filesystem::absolute(args.screenshot, error).string();
    gUpdates = args.updates;
    InstallConfigScriptEngine();
    PakInterface pak;
    const std::string program = Platform::ExecutablePath();
    const std::string archive = program.substr(0, program.find_last_of('/') + 1) + "main.pak";
    std::string damage;
    if (!Platform::EntryExists(archive) || !AddContentArchive(pak, archive, damage)) {
        std::fprintf(stderr, "quorzarn-offline-stats: %s\n",
                     damage.empty() ? "cannot open main.pak beside the program" : damage.c_str());
        return 1;
    }
    return RunQuor3App(&MakeApp);
}
