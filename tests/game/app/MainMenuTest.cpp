// The title screen's loading ring and its hand-over to a board, the offline social widget's requested
// screens and the post-game buttons that ask for them.
#include "game/app/MainMenu.h"

#include "game/app/PostGameWidget.h"
#include "game/app/Quor3DialogButton.h"
#include "game/board/Board.h"
#include "game/online/FacebookWidget.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

class MenuApp : public TestGameApp {
public:
    void StartNewGame() override { ++newGames; }
    void Shutdown() override { ++shutdowns; }
    int newGames = 0;
    int shutdowns = 0;
};

} // namespace

TEST(MainMenu, TheRingLightsItsDotsWithTheProgress) {
    EXPECT_EQ(MainMenu::RingDotsLit(0), 0);
    EXPECT_EQ(MainMenu::RingDotsLit(-1), 0);
    EXPECT_EQ(MainMenu::RingDotsLit(0.5), MainMenu::kRingDots / 2);
    EXPECT_EQ(MainMenu::RingDotsLit(0.999), MainMenu::kRingDots - 1);
    EXPECT_EQ(MainMenu::RingDotsLit(1), MainMenu::kRingDots);
}

TEST(MainMenu, HidesWhileABoardRunsAndReturnsWhenItHasLeft) {
    MenuApp app;
    MainMenu menu;
    menu.Init();
    auto* board = new Board();
    app.mBoard = board;
    menu.Update();
    EXPECT_FALSE(menu.mVisible);
    board->fadeCurve.SetFixed(1);
    board->leaving = true;
    menu.Update();
    EXPECT_FALSE(menu.mVisible) << "the board is still fading out";
    board->fadeCurve.SetFixed(0);
    menu.Update();
    EXPECT_TRUE(menu.mVisible);
    EXPECT_EQ(app.mBoard, nullptr); // handed to deferred deletion
}

TEST(MainMenu, TheIntroEndsOnlyWhenTheSmoothedProgressHasCaughtUp) {
    MenuApp app;
    MainMenu menu;
    menu.Init();
    app.mLoaded = true;
    int updates = 0;
    while (!menu.mActive && updates < 1000) {
        menu.Update();
        ++updates;
    }
    EXPECT_TRUE(menu.mActive);
    EXPECT_EQ(menu.mSmoothedProgress, 1.0f);
    // 0.98^n <= 0.005: the intro lasts at least 263 updates however fast the loading was.
    EXPECT_EQ(updates, 263);
    EXPECT_EQ(app.music, std::vector<std::string>{"Switch"});
    EXPECT_NE(menu.mPlayButton, nullptr);
    EXPECT_NE(menu.mQuitButton, nullptr);
}

TEST(MainMenu, AChangeToALinkedPlayerClearsTheMenusLogInWishes) {
    for (bool linked : {false, true}) {
        MenuApp app;
        MainMenu menu;
        app.mMainMenu = &menu;
        menu.mLoginWanted = menu.mAutoLogin = true;
        app.profile.socialLinked = linked;
        app.OnUserChanged();
        EXPECT_EQ(menu.mLoginWanted, !linked);
        EXPECT_EQ(menu.mAutoLogin, !linked);
        app.mMainMenu = nullptr;
    }
}

TEST(MainMenu, StartAtOnceBeginsAGameWhenTheMenuIsReady) {
    MenuApp app;
    app.mStartAtOnce = true;
    app.mLoaded = true;
    MainMenu menu;
    menu.Init();
    for (int i = 0; i < 300; ++i)
        menu.Update();
    EXPECT_EQ(app.newGames, 1);
}

TEST(FacebookWidget, OfflineButtonsAskForScreensThatItsUpdateCarriesOut) {
    MenuApp app;
    FacebookWidget& social = app.social;
    EXPECT_FALSE(social.mSignedIn);
    EXPECT_EQ(social.mScreenFade.GetValue(), 1.0);
    social.ButtonDepress(0);
    EXPECT_EQ(social.mLoginState, 0);
    social.ButtonDepress(101);
    EXPECT_EQ(social.mRequestedScreen, "PlayAgain");
    social.Update();
    EXPECT_EQ(app.newGames, 1);
    EXPECT_TRUE(social.mRequestedScreen.empty());

    Board board;
    app.mBoard = &board;
    social.ButtonDepress(100);
    social.Update();
    EXPECT_TRUE(board.leaving);
    social.ButtonDepress(102);
    social.Update();
    EXPECT_GT(app.mQuitCountdown, 0);
    social.ButtonDepress(103);
    EXPECT_EQ(social.mRequestedScreen, "Badges");
    app.mBoard = nullptr;
}

TEST(PostGameWidget, MainMenuAndPlayAgainReportToTheSocialWidget) {
    MenuApp app;
    PostGameWidget widget(nullptr, false);
    widget.Resize(0, 0, 1600, 1200);
    ASSERT_NE(widget.mMainMenuButton, nullptr);
    EXPECT_EQ(widget.mMainMenuButton->mId, 100);
    EXPECT_EQ(widget.mMainMenuButton->mLabel, L"MAIN MENU");
    EXPECT_EQ(widget.mPlayAgainButton->mId, 101);
    EXPECT_EQ(widget.mPlayAgainButton->mLabel, L"PLAY AGAIN");
    EXPECT_EQ(widget.mPlayAgainButton->mButtonListener, &app.social);
    EXPECT_LT(widget.mMainMenuButton->mX, widget.mPlayAgainButton->mX);
    widget.mPlayAgainButton->mButtonListener->ButtonDepress(101);
    app.social.Update();
    EXPECT_EQ(app.newGames, 1);
}

} // namespace Sorvan::Test
