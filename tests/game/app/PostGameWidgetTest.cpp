#include "game/app/PostGameWidget.h"

#include "framework/core/MersenneTwister.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/app/BoostWidget.h"
#include "game/app/Quor3DialogButton.h"
#include "game/board/Board.h"
#include "game/board/ZarnBoard.h"
#include "game/app/OfflineEndGameStatsWidget.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"
#include "tests/support/WidgetClick.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

namespace Sorvan::Test {

namespace {

class PostGame : public ::testing::Test {
protected:
    PostGame() {
        saved = SOUND_BUTTON_RELEASE;
        SOUND_BUTTON_RELEASE = 3001;
        app.profile.stats[Stat::Coins] = 5000;
    }
    ~PostGame() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
        SOUND_BUTTON_RELEASE = saved;
    }
    // The rise runs on the application's update count.
    void Pass(int updates, PostGameWidget& widget) {
        for (int i = 0; i < updates; ++i) {
            app.mUpdateCount++;
            widget.Update();
        }
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    TestGameApp app;
    int saved = 0;
};

} // namespace

TEST_F(PostGame, EachScreenCountsOneGameOnlineOrOffline) {
    {
        PostGameWidget offline(nullptr, false);
        EXPECT_EQ(1, app.profile.offlineGamesStarted);
        EXPECT_EQ(0, app.profile.onlineGamesStarted);
        ASSERT_NE(nullptr, offline.mStatsWidget);
        EXPECT_NE(nullptr, dynamic_cast<OfflineEndGameStatsWidget*>(offline.mStatsWidget));
        EXPECT_EQ((Rect{0, 0, 1600, 1200}),
                  (Rect{offline.mStatsWidget->mX, offline.mStatsWidget->mY, offline.mStatsWidget->mWidth,
                        offline.mStatsWidget->mHeight}));
        ASSERT_NE(nullptr, offline.mConnectButton);
        EXPECT_EQ(PostGameWidget::kConnectId, offline.mConnectButton->mId);
        ASSERT_NE(nullptr, app.mBoostWidget) << "the shop is opened";
        EXPECT_TRUE(app.mBoostWidget->mAnimated);
        EXPECT_EQ(app.mWidgetManager, app.mBoostWidget->mParent);
    }
    EXPECT_EQ(nullptr, app.mBoostWidget) << "and goes with the screen";
    PostGameWidget online(nullptr, true);
    EXPECT_EQ(1, app.profile.offlineGamesStarted);
    EXPECT_EQ(1, app.profile.onlineGamesStarted);
    EXPECT_EQ(nullptr, online.mStatsWidget);
    EXPECT_EQ(nullptr, online.mConnectButton);

    // A count at the end of its range (an edited or long-lived profile) stays there.
    app.profile.offlineGamesStarted = std::numeric_limits<int32_t>::max();
    { PostGameWidget again(nullptr, false); }
    EXPECT_EQ(std::numeric_limits<int32_t>::max(), app.profile.offlineGamesStarted);
}

TEST_F(PostGame, TheButtonsRiseFromBelowAndMainMenuAndBadgesRestFiveLower) {
    PostGameWidget widget(nullptr, false);
    EXPECT_EQ(100, widget.mMainMenuButton->mId);
    EXPECT_EQ(L"MAIN MENU", widget.mMainMenuButton->mLabel);
    EXPECT_EQ(101, widget.mPlayAgainButton->mId);
    EXPECT_EQ(L"PLAY AGAIN", widget.mPlayAgainButton->mLabel);
    EXPECT_EQ(103, widget.mBadgesButton->mId);
    EXPECT_EQ(L"BADGES", widget.mBadgesButton->mLabel);
    EXPECT_EQ(320, widget.mMainMenuButton->mX);
    EXPECT_EQ(600, widget.mPlayAgainButton->mX);
    EXPECT_EQ(400, widget.mPlayAgainButton->mWidth);
    EXPECT_EQ(1020, widget.mBadgesButton->mX);
    Pass(1, widget);
    EXPECT_GE(widget.mPlayAgainButton->mY, 1100) << "just below the screen";
    Pass(120, widget);
    EXPECT_EQ(1120, widget.mPlayAgainButton->mY);
    EXPECT_EQ(1125, widget.mMainMenuButton->mY);
    EXPECT_EQ(1125, widget.mBadgesButton->mY);
    EXPECT_TRUE(widget.mPlayAgainButton->mMouseVisible);
}

TEST_F(PostGame, PressesWaitForTheSocialWidgetsFadeButStillClick) {
    PostGameWidget widget(nullptr, false);
    app.social.mPostGameFade.SetFixed(0.5);
    Pass(1, widget);
    EXPECT_FALSE(widget.mPlayAgainButton->mMouseVisible);
    EXPECT_FLOAT_EQ(0.5f, widget.mPlayAgainButton->mAlpha);
    widget.ButtonDepress(PostGameWidget::kPlayAgainId);
    EXPECT_EQ(1, app.CountSound(SOUND_BUTTON_RELEASE));
    EXPECT_EQ("", app.social.mPendingCommand);

    app.social.mPostGameFade.SetFixed(1.0);
    widget.ButtonDepress(PostGameWidget::kPlayAgainId);
    EXPECT_EQ("PlayAgain", app.social.mPendingCommand);
    widget.ButtonDepress(PostGameWidget::kMainMenuId);
    EXPECT_EQ("MainMenu", app.social.mPendingCommand);
    app.social.mPendingCommand.clear();
}

TEST_F(PostGame, ConnectSettlesTheShopFirstAndDoesNothingWhileTheLogInPageIsUp) {
    PostGameWidget widget(nullptr, false);
    BoostWidget* shop = app.mBoostWidget;
    ASSERT_NE(nullptr, shop);
    shop->ButtonPress(0);
    ASSERT_EQ(-3000, shop->pendingCoins);
    app.social.mLoginState = 2;
    widget.ButtonDepress(PostGameWidget::kConnectId);
    EXPECT_TRUE(app.social.calls.empty());
    EXPECT_EQ(5000, app.profile.stats[Stat::Coins]);

    app.social.mLoginState = 0;
    widget.ButtonDepress(PostGameWidget::kConnectId);
    EXPECT_EQ(2000, app.profile.stats[Stat::Coins]);
    EXPECT_EQ(std::vector<std::string>{"ShowLoginPage"}, app.social.calls);
}

TEST_F(PostGame, ConnectingFromTheOfflineScreenAnnouncesOnlineModeOnce) {
    PostGameWidget widget(nullptr, false);
    Pass(2, widget);
    EXPECT_EQ(nullptr, app.GetDialog(PostGameWidget::kOnlineModeDialogId));
    app.social.mLoggedIn = true;
    Pass(1, widget);
    AppDialog* dialog = app.GetDialog(PostGameWidget::kOnlineModeDialogId);
    ASSERT_NE(nullptr, dialog);
    auto* shown = dynamic_cast<Dialog*>(dialog->GetDialogWidget());
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(L"ONLINE MODE", shown->mDialogHeader);
    EXPECT_EQ(0u, shown->mDialogLines.find(L"You are now connected to Facebook!\n\n"));
    Pass(5, widget);
    EXPECT_EQ(1, app.GetDialogCount());
    // Its OK plays again, as the online screen's PLAY AGAIN would.
    shown->ButtonDepress(Dialog::ID_OK);
    EXPECT_EQ("PlayAgain", app.social.mPendingCommand);
    app.social.mPendingCommand.clear();
}

TEST_F(PostGame, AfterAnOnlineGameALogOutAsksForTheMainMenu) {
    PostGameWidget widget(nullptr, true);
    app.social.mPendingCommand = ".";
    Pass(1, widget);
    EXPECT_EQ(std::vector<std::string>{"OnLoggedOut"}, app.social.calls);
    EXPECT_EQ("MainMenu", app.social.mPendingCommand);
    app.social.mPendingCommand.clear();
}

TEST_F(PostGame, BadgesOpensTheShowcaseGrowingIn) {
    PostGameWidget widget(nullptr, false);
    widget.ButtonDepress(PostGameWidget::kBadgesId);
    AppDialog* dialog = app.GetDialog(BadgeAwardDialog::kDialogId);
    ASSERT_NE(nullptr, dialog);
    auto* showcase = dynamic_cast<BadgeAwardDialog*>(dialog->GetDialogWidget());
    ASSERT_NE(nullptr, showcase);
    EXPECT_EQ(nullptr, showcase->mBoard);
    EXPECT_EQ(CurvedVal::CURVE_DEFINITION, showcase->mOpenCurve.mCurveType);
    EXPECT_FALSE(showcase->mYesButton->mDisabled);
}

TEST_F(PostGame, LeavingForTheMenuFadesTheShopOutAndStopsItsClicks) {
    ScopedMainMenu menu(app);
    PostGameWidget widget(nullptr, false);
    BoostWidget* shop = app.mBoostWidget;
    ASSERT_NE(nullptr, shop);
    Board board;
    board.BackToMenu();
    EXPECT_NE(0, shop->mWidgetFlagsMod.mRemoveFlags & FlagAllowMouse);
    EXPECT_DOUBLE_EQ(1.0, shop->alpha.GetValue());
    app.mUpdateCount += 25;
    EXPECT_DOUBLE_EQ(0.0, shop->alpha.GetValue()) << "gone in 25 updates";
}

// The last game's way to the menu faded the buttons' fade out; the next results screen has its buttons
// back and taking clicks, with or without its page.
TEST_F(PostGame, AfterAGameLeftForTheMenuTheNextResultsTakeClicks) {
    ScopedMainMenu menu(app);
    {
        Board left;
        left.BackToMenu();
        app.mUpdateCount += 25;
        ASSERT_EQ(0.0, app.social.mPostGameFade.GetValue());
    }
    PostGameWidget widget(nullptr, false);
    Pass(1, widget);
    EXPECT_TRUE(widget.mPlayAgainButton->mMouseVisible);
    EXPECT_FLOAT_EQ(1.0f, widget.mPlayAgainButton->mAlpha);
}

// The screen as the game runs it: in the widget manager, clicked by the mouse, every frame an update.
class PostGameClicks : public PostGame {
protected:
    PostGameClicks() {
        smallButton.Create(300, 240);
        smallButton.mNumRows = 3;
        dialogButton.Create(400, 240);
        dialogButton.mNumRows = 3;
        // The badge dialog's frame as the game's art has it: its OK stands below the grid.
        frame.Create(960, 900);
        saved = {IMAGE_RECORDS_SMALL_BUTTON, IMAGE_DIALOG_BUTTON, IMAGE_CURVED_DIALOG_BACKGROUND};
        IMAGE_RECORDS_SMALL_BUTTON = &smallButton;
        IMAGE_DIALOG_BUTTON = &dialogButton;
        IMAGE_CURVED_DIALOG_BACKGROUND = &frame;
        app.mWidgetManager->AddWidget(&app.social);
    }
    ~PostGameClicks() override {
        if (board) {
            app.mWidgetManager->RemoveWidget(board);
            app.mBoard = nullptr;
            delete board;
        }
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
        app.mWidgetManager->RemoveWidget(&app.social);
        IMAGE_RECORDS_SMALL_BUTTON = saved[0];
        IMAGE_DIALOG_BUTTON = saved[1];
        IMAGE_CURVED_DIALOG_BACKGROUND = saved[2];
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            app.mUpdateCount++;
            app.mWidgetManager->UpdateFrame();
            app.ProcessDeferredDeletes();
        }
    }
    void Click(Widget* w) { ClickCentre(*app.mWidgetManager, w); }
    // A whole bot game on the timed board, played through the application's updates until the board
    // has put up its post-game screen.
    PostGameWidget* PlayToThePostGameScreen(const std::function<void(ZarnBotBoard&)>& afterUpdate = nullptr) {
        board = PlayToTheResultScreen(app, app.mWidth, app.mHeight, 20000, afterUpdate);
        return dynamic_cast<PostGameWidget*>(board->resultWidget);
    }
    // Updates as the main loop runs them.
    void Updates(int n) {
        for (int i = 0; i < n; ++i)
            app.UpdateOnce();
    }

    MemoryImage smallButton, dialogButton, frame;
    std::array<MemoryImage*, 3> saved{};
    ZarnBotBoard* board = nullptr;
};

// The finished game reaches the player's file when it reaches the high scores, and the whole of it (the
// closing coins, the game counted) is there while the results show: a game ended by a crash on its
// results screen loses nothing of the player's that the high scores kept.
TEST_F(PostGameClicks, TheFinishedGameIsInThePlayersFileFromTheMomentTheHighScoresHaveIt) {
    ASSERT_TRUE(app.profile.CreateUser(L"Ann", true));
    ASSERT_TRUE(app.profile.SaveProfile());
    auto fileBytes = [&](const std::string& name) {
        const std::string text = scratch.Read(name);
        Buffer bytes;
        bytes.SetData(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
        return bytes;
    };
    bool checked = false;
    PostGameWidget* screen = PlayToThePostGameScreen([&](ZarnBotBoard& b) {
        if (!b.endHandled || checked) return;
        checked = true;
        HighScores table{HighScores::Detached{}};
        Buffer scores = fileBytes("users/hiscores.dat");
        table.Read(scores.GetDataPtr(), static_cast<size_t>(scores.GetDataLen()));
        EXPECT_EQ(table.scores[0], b.game->score) << "the high scores hold the game";
        Profile disk;
        Buffer bytes = fileBytes("users/Ann/profile.dat");
        ASSERT_TRUE(disk.ReadProfile(bytes, L"Ann"));
        disk.currentUser.clear(); // read only
        EXPECT_EQ(disk.gamesFinished, 1);
        EXPECT_EQ(disk.stats[Stat::BestScore], b.game->score);
        EXPECT_EQ(disk.offlineLifetimePoints, b.game->score);
        EXPECT_EQ(disk.stats[Stat::Moves], b.game->gameStats[Stat::Moves]);
    });
    ASSERT_TRUE(checked);
    ASSERT_NE(nullptr, screen);
    EXPECT_GT(board->game->score, 0);
    EXPECT_EQ(1, app.profile.offlineGamesStarted);
    Buffer mine;
    app.profile.WriteProfile(mine);
    EXPECT_EQ(
        scratch.Read("users/Ann/profile.dat"),
        std::string(reinterpret_cast<const char*>(mine.GetDataPtr()), static_cast<size_t>(mine.GetDataLen())))
        << "the profile as the game left it, closing coins and count included";
}

TEST_F(PostGameClicks, TheShowcaseClosedByItsOKLeavesTheButtonsClickable) {
    auto* screen = new PostGameWidget(nullptr, false);
    screen->Resize(0, 0, 1920, 1200);
    app.mWidgetManager->AddWidget(screen);
    Frames(150);
    Click(screen->mBadgesButton);
    AppDialog* dialog = app.GetDialog(BadgeAwardDialog::kDialogId);
    ASSERT_NE(nullptr, dialog);
    auto* showcase = dynamic_cast<BadgeAwardDialog*>(dialog->GetDialogWidget());
    ASSERT_NE(nullptr, showcase);
    Frames(120);
    Click(showcase->mYesButton);
    Frames(120);
    EXPECT_EQ(nullptr, app.GetDialog(BadgeAwardDialog::kDialogId));

    Click(screen->mMainMenuButton);
    EXPECT_EQ("MainMenu", app.social.mPendingCommand);
    app.social.mPendingCommand.clear();
    app.mWidgetManager->RemoveWidget(screen);
    delete screen;
}

// The board's game-over wait runs out while the player looks at the showcase; MAIN MENU must still
// take the board away.
TEST_F(PostGameClicks, AfterAWholeGameTheShowcaseAndTheWaitLeaveMainMenuWorking) {
    ScopedMainMenu menu(app); // the menu MAIN MENU goes back to
    PostGameWidget* screen = PlayToThePostGameScreen();
    ASSERT_NE(nullptr, screen);
    Updates(150);
    Click(screen->mBadgesButton);
    ASSERT_NE(nullptr, app.GetDialog(BadgeAwardDialog::kDialogId));
    Updates(600);
    auto* showcase = dynamic_cast<BadgeAwardDialog*>(app.GetDialog(BadgeAwardDialog::kDialogId));
    ASSERT_NE(nullptr, showcase);
    Click(showcase->mYesButton);
    Updates(60);
    EXPECT_EQ(nullptr, app.GetDialog(BadgeAwardDialog::kDialogId));
    EXPECT_EQ(1, board->returnsToMenu) << "the game-over wait ran out meanwhile";
    EXPECT_FALSE(board->leaving) << "nothing asked for the menu yet";

    Click(screen->mMainMenuButton);
    Updates(2);
    EXPECT_TRUE(board->leaving);
    Updates(100);
    EXPECT_FLOAT_EQ(0.0f, board->GetBoardAlpha()) << "the board has faded for the menu";
}

} // namespace Sorvan::Test
