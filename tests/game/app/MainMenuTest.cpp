// The title screen's loading ring and its hand-over to a board, the offline social widget's requested
// screens and the post-game buttons that ask for them.
#include "game/app/MainMenu.h"

#include "game/app/CrystalBall.h"
#include "game/app/OptionsDialog.h"
#include "game/app/Quor3ButtonWidget.h"
#include "game/app/RecordsScreen.h"
#include "game/resources/ResourceIds.h"

#include "game/app/PostGameWidget.h"
#include "game/app/Quor3DialogButton.h"
#include "game/board/Board.h"
#include "game/online/ConnectingDialog.h"
#include "game/online/FacebookWidget.h"
#include "framework/widget/Dialog.h"
#include "game/app/WelcomeDialog.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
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

TEST(MainMenu, HidesWhileABoardRunsAndReturnsWhenItHasLeft) {
    MenuApp app;
    MainMenu menu;
    menu.Init();
    auto* board = new Board();
    app.mBoard = board;
    menu.Update();
    EXPECT_TRUE(menu.mVisible) << "until PLAY has zoomed in";
    menu.mPlayBall->mZoom.SetFixed(1);
    menu.Update();
    EXPECT_FALSE(menu.mVisible);
    board->fadeCurve.SetFixed(1);
    board->leaving = true;
    menu.Update();
    EXPECT_FALSE(menu.mVisible) << "the board is still fading out";
    board->fadeCurve.SetFixed(0);
    menu.Update();
    EXPECT_FALSE(menu.mVisible) << "the ball has not zoomed back";
    menu.mPlayBall->mZoom.SetFixed(0);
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
    EXPECT_TRUE(menu.mPlayBall->mVisible);
    EXPECT_NE(menu.mQuitButton, nullptr);
    EXPECT_NE(menu.mHelpButton, nullptr);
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

namespace {

// One application update as the main loop counts it: the menu's time-driven curves follow it.
void Step(MenuApp& app, MainMenu& menu, int updates = 1) {
    for (int i = 0; i < updates; ++i) {
        ++app.mUpdateCount;
        menu.Update();
    }
}

// A menu whose intro has ended and whose view has come round to the main position.
void RunToMain(MenuApp& app, MainMenu& menu) {
    app.mLoaded = true;
    menu.Init();
    for (int i = 0; i < 1000 && !(menu.mActive && menu.mSlide.GetValue() == 0 && !menu.mSlide.IsActive());
         ++i)
        Step(app, menu);
    Step(app, menu);
}

} // namespace

TEST(MainMenu, TheBallsStandWhereTheCameraProjectsTheirAnchors) {
    MenuApp app;
    app.mArtRes = 600;
    MainMenu menu;
    menu.Resize(ScaleForArtRes(-160), 0, ScaleForArtRes(1920), ScaleForArtRes(1200));
    menu.mSlide.SetFixed(0);
    menu.mBallSwing.SetFixed(0);
    ASSERT_TRUE(menu.SetupView(Rect(0, 0, 800, 600)));
    // Art 600: 160 A = 80; PLAY lies on the line of sight, the side balls mirror each other.
    const Vector3 play = menu.ProjectBallPoint({0, 2.0f, 0.75f}, Rect(0, 0, 800, 600));
    EXPECT_NEAR(play.x, 480, 1e-3);
    EXPECT_NEAR(play.y, 300, 1e-3);
    EXPECT_NEAR(play.z, 0.00193980, 1e-7);
    const Vector3 options = menu.ProjectBallPoint({-0.802f, 1.93f, 0.64f}, Rect(0, 0, 800, 600));
    EXPECT_NEAR(options.x, 196.1467, 1e-2);
    EXPECT_NEAR(options.y, 333.3176, 1e-2);
    EXPECT_EQ(menu.mPlayBall->mX + menu.mPlayBall->mWidth / 2, 480);
    EXPECT_EQ(menu.mPlayBall->mWidth, 90);
    EXPECT_EQ(menu.mOptionsBall->mX + menu.mOptionsBall->mWidth / 2, 196);
    EXPECT_EQ(menu.mRecordsBall->mX + menu.mRecordsBall->mWidth / 2, 763);
    EXPECT_EQ(menu.mRecordsBall->mY + menu.mRecordsBall->mHeight / 2, 333);

    // A minimised window: the balls keep their places.
    EXPECT_FALSE(menu.SetupView(Rect(0, 0, 0, 0)));
    EXPECT_FALSE(menu.SetupView(Rect(0, 0, 800, 0)));
    EXPECT_EQ(menu.mPlayBall->mX + menu.mPlayBall->mWidth / 2, 480);
    EXPECT_EQ(menu.OptionsDialogPlace(-1), Point(960 - 725, 140));
}

TEST(MainMenu, PressesBeforeTheScreensExistOnlySound) {
    MenuApp app;
    MainMenu menu;
    menu.Init();
    menu.ButtonDepress(MainMenu::kPlayId);
    menu.ButtonDepress(MainMenu::kOptionsId);
    EXPECT_EQ(app.newGames, 0);
    EXPECT_EQ(menu.mSlide.GetValue(), -1);
    EXPECT_EQ(app.CountSound(SOUND_BUTTON_RELEASE), 2);
}

TEST(MainMenu, OptionsSlidesAwayAndComesBackOnlyFromExactlyMinusOne) {
    MenuApp app;
    MainMenu menu;
    RunToMain(app, menu);
    ASSERT_NE(menu.mOptionsDialog, nullptr);
    ASSERT_NE(menu.mRecordsScreen, nullptr);
    EXPECT_EQ(app.voices, std::vector<int>{SOUND_VOICE_WELCOMETOVANTREL});
    EXPECT_EQ(menu.mHelpButton->mAlpha, 1.0f);
    EXPECT_TRUE(menu.mQuitButton->mMouseVisible);

    menu.ButtonDepress(MainMenu::kOptionsId);
    EXPECT_TRUE(menu.mOptionsBall->mDisabled);
    Step(app, menu, 60);
    EXPECT_LT(menu.mSlide.GetValue(), -0.2);
    EXPECT_EQ(menu.mQuitButton->mAlpha, 0.0f) << "quit and help are gone at |slide| 0.2";
    EXPECT_FALSE(menu.mHelpButton->mMouseVisible);
    EXPECT_TRUE(menu.mOptionsDialog->mVisible);
    menu.ButtonDepress(MainMenu::kOptionsId); // mid-slide: still towards the options
    Step(app, menu, 200);
    EXPECT_EQ(menu.mSlide.GetValue(), -1);
    EXPECT_FALSE(menu.mOptionsBall->mDisabled) << "the layout refresh enabled it at -1";
    EXPECT_EQ(Point(menu.mOptionsDialog->mX, menu.mOptionsDialog->mY), menu.OptionsDialogPlace(-1));
    menu.ButtonDepress(MainMenu::kOptionsId);
    Step(app, menu, 200);
    EXPECT_EQ(menu.mSlide.GetValue(), 0);
    EXPECT_FALSE(menu.mOptionsDialog->mVisible);
    EXPECT_TRUE(menu.mQuitButton->mMouseVisible);
}

TEST(MainMenu, TheBoostButtonAsksForItsTooltipWhileThePointerRestsOnIt) {
    MenuApp app;
    MainMenu menu;
    RunToMain(app, menu);
    menu.mBoostButton->mIsOver = true;
    menu.Update();
    ASSERT_EQ(app.tooltips.requests.size(), 1u);
    const RequestedTooltip& r = app.tooltips.requests[0];
    EXPECT_EQ(r.title, L"BOOSTS");
    EXPECT_EQ(r.body, L"^FFAACC^Use Coins to buy Boosts to enhance your game play!");
    EXPECT_EQ(r.width, ScaleForArtRes(370));
    EXPECT_EQ(r.delay, 100);
    EXPECT_EQ(r.anchor, Point(menu.mBoostButton->mX + menu.mBoostButton->mWidth / 2 - ScaleForArtRes(160),
                              menu.mBoostButton->mY + ScaleForArtRes(50)));
}

TEST(MainMenu, APlayerWithoutANameIsWelcomedOnceTheViewHasComeRound) {
    MenuApp app;
    MainMenu menu;
    app.mLoaded = true;
    menu.Init();
    while (!(menu.mActive && menu.mSlide.GetValue() == 0)) {
        ASSERT_EQ(app.GetDialog(1), nullptr) << "not while the view turns";
        ASSERT_LT(app.mUpdateCount.load(), 1000);
        Step(app, menu);
    }
    ASSERT_NE(dynamic_cast<WelcomeDialog*>(app.GetDialog(1)), nullptr);
    Step(app, menu, 10);
    EXPECT_EQ(app.GetDialogCount(), 1);
    app.DeleteAllDialogs();

    // Another dialog open, or the log-in page on its way: no welcome yet.
    app.ShowDialog(33, true, L"QUIT", L"?", L"", Dialog::BUTTONS_YES_NO);
    Step(app, menu);
    EXPECT_EQ(app.GetDialog(1), nullptr);
    app.DeleteAllDialogs();
    app.social.mLoginState = 2;
    Step(app, menu);
    EXPECT_EQ(app.GetDialog(1), nullptr);
    app.social.mLoginState = 0;
    app.profile.currentUser = L"Ann";
    Step(app, menu);
    EXPECT_EQ(app.GetDialog(1), nullptr) << "a player with a name";
}

// PLAY while the log-in page still loads opens the connecting dialog once instead of a game; a
// signed-in player or a settled log-in starts the game.
TEST(MainMenu, PlayWaitsBehindTheConnectingDialogWhileTheLogInLoads) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    MenuApp app;
    MainMenu menu;
    RunToMain(app, menu);
    app.DeleteAllDialogs();
    const struct {
        int state;
        bool signedIn;
        bool waits;
    } cases[] = {{2, false, true}, {2, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        app.social.mLoginState = c.state;
        app.social.mSignedIn = c.signedIn;
        app.newGames = 0;
        menu.StartGame();
        menu.StartGame();
        EXPECT_EQ(app.GetDialogCount(), c.waits ? 1 : 0) << c.state << c.signedIn;
        EXPECT_EQ(app.GetDialog(26) != nullptr && dynamic_cast<FacebookConnectingDialog*>(
                                                      app.GetDialog(26)->GetDialogWidget()) != nullptr,
                  c.waits);
        EXPECT_EQ(app.newGames, c.waits ? 0 : 2);
        app.DeleteAllDialogs();
    }
    app.social.mLoginState = 0;
    app.social.mSignedIn = false;
}

TEST(MainMenu, AGivenUpSignInGoesBackToThePlayerBeforeIt) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    MenuApp app;
    MainMenu menu;
    RunToMain(app, menu);
    app.DeleteAllDialogs();
    ASSERT_TRUE(app.profile.CreateUser(L"Ann", true));
    // As the welcome dialog's sign-in does: the temporary player while the log-in page is up.
    app.mNameBeforeConnecting = L"Ann";
    ASSERT_TRUE(app.profile.CreateUser(L"", true));
    app.social.mLoginState = 2;
    Step(app, menu);
    EXPECT_EQ(app.profile.currentUser, L"");
    app.social.mLoginState = 0;
    Step(app, menu);
    EXPECT_EQ(app.profile.currentUser, L"Ann");
    EXPECT_TRUE(app.mNameBeforeConnecting.empty());
    EXPECT_EQ(app.GetDialog(1), nullptr);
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
    EXPECT_EQ(social.mPendingCommand, "PlayAgain");
    social.Update();
    EXPECT_EQ(app.newGames, 1);
    EXPECT_TRUE(social.mPendingCommand.empty());

    Board board;
    app.mBoard = &board;
    social.ButtonDepress(100);
    social.Update();
    EXPECT_TRUE(board.leaving);
    social.ButtonDepress(102);
    social.Update();
    EXPECT_GT(app.mQuitCountdown, 0);
    social.ButtonDepress(103);
    EXPECT_EQ(social.mPendingCommand, "Badges");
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
    EXPECT_EQ(widget.mPlayAgainButton->mButtonListener, &widget);
    EXPECT_LT(widget.mMainMenuButton->mX, widget.mPlayAgainButton->mX);
    widget.mPlayAgainButton->mButtonListener->ButtonDepress(101);
    app.social.Update();
    EXPECT_EQ(app.newGames, 1);
}

} // namespace Sorvan::Test
