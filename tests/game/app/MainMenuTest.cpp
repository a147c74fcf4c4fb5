// The title screen's loading ring and its hand-over to a board, the offline social widget's requested
// screens and the post-game buttons that ask for them.
#include "game/app/MainMenu.h"

#include "framework/widget/Slider.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/BoostWidget.h"
#include "game/app/CrystalBall.h"
#include "game/app/OptionsDialog.h"
#include "game/app/Quor3ButtonWidget.h"
#include "game/app/RecordsScreen.h"
#include "game/resources/ResourceIds.h"

#include "game/app/PostGameWidget.h"
#include "game/app/Quor3DialogButton.h"
#include "game/board/Board.h"
#include "game/app/ConnectingDialog.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "framework/widget/Dialog.h"
#include "game/app/UserSelectionDialog.h"
#include "game/app/WelcomeDialog.h"
#include "game/online/WebBrowserWidget.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/InMemoryCacheService.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedHive.h"
#include "game/board/BoardBackdrop.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/TweakMarker.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/InFolder.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/qan/QanWriter.h"
#include "framework/anim/QivAnim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

namespace Sorvan::Test {

namespace {

struct Wheel {
    int x, y, time, alpha;
    bool operator==(const Wheel&) const = default;
};

class MenuApp : public TestGameApp {
public:
    ~MenuApp() override { Background::WaitForAllLoads(); }
    void StartNewGame() override { ++newGames; }
    void Shutdown() override { ++shutdowns; }
    void DrawWaitWheel(Graphics*, int x, int y, int time, int alpha) override {
        wheels.push_back({x, y, time, alpha});
    }
    AppDialog* ShowDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                          const std::wstring& footer, int buttonMode) override {
        shown.push_back({id, header, lines, footer, buttonMode});
        return TestGameApp::ShowDialog(id, modal, header, lines, footer, buttonMode);
    }
    int newGames = 0;
    int shutdowns = 0;
    std::vector<Wheel> wheels;
    std::vector<ShownMessage> shown;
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
    // The board's exit brings the menu back under it and sends the ball back; the board goes once the ball
    // is back, whatever is left of its own fade.
    static const char* const kBack = "b;0,1,0.006667,1,~###         ~####";
    board->fadeCurve.SetFixed(1);
    board->leaving = true;
    menu.ShowUnderLeavingBoard(&kBack, &kBack);
    EXPECT_TRUE(menu.mVisible) << "under the leaving board";
    menu.mPlayBall->mZoom.SetFixed(0.01);
    menu.Update();
    EXPECT_EQ(app.mBoard, board) << "the ball has not zoomed back";
    menu.mPlayBall->mZoom.SetFixed(0);
    menu.Update();
    EXPECT_EQ(app.mBoard, nullptr) << "handed to deferred deletion while still faded in";
    EXPECT_TRUE(menu.mVisible);
}

// Taking the board away shows nothing and moves no focus, and without a board the menu's update leaves
// its visibility alone: showing the menu is the board's exit's part.
TEST(MainMenu, TheBoardsRemovalLeavesTheMenuAndTheFocusAlone) {
    for (bool withBoard : {true, false}) {
        SCOPED_TRACE(withBoard ? "a leaving board" : "no board");
        MenuApp app;
        MainMenu menu;
        menu.Init();
        app.mWidgetManager->AddWidget(&menu);
        Widget other;
        app.mWidgetManager->AddWidget(&other);
        app.mWidgetManager->SetFocus(&other);
        menu.SetVisible(false);
        if (withBoard) {
            auto* board = new Board();
            board->leaving = true;
            board->fadeCurve.SetFixed(0);
            app.mBoard = board;
        }
        menu.mPlayBall->mZoom.SetFixed(0);
        menu.Update();
        EXPECT_EQ(app.mBoard, nullptr);
        EXPECT_FALSE(menu.mVisible);
        EXPECT_EQ(app.mWidgetManager->mFocusWidget, &other);
        app.mWidgetManager->RemoveWidget(&other);
        app.mWidgetManager->RemoveWidget(&menu);
        app.ProcessDeferredDeletes();
    }
}

namespace {

// A board's backdrop that is only shown or hidden.
class PlainBackdrop : public BoardBackdrop {
public:
    MemoryImage* GetFlatImage() override { return nullptr; }
    void SetOldMultiplier(int) override {}
    const std::string& GetPath() const override { return mPath; }
    void StartEndFade(const char* const*) override {}
    std::string mPath;
};

} // namespace

// The zoomed ball hands the screen over only when its zoom is 1, the board is not in its start-up hold
// and the board's backdrop is not shown yet: then the backdrop shows and the menu hides.
TEST(MainMenu, TheBallHandsOverOnlyOutsideTheBoardsHoldAndBeforeItsBackdropShows) {
    const struct {
        double zoom;
        bool hold, backdropShown, handsOver;
    } cases[] = {
        {1.0, false, false, true},
        {1.0, true, false, false},
        {1.0, false, true, false},
        {0.999, false, false, false},
    };
    for (const auto& c : cases) {
        MenuApp app;
        MainMenu menu;
        menu.Init();
        Board board;
        PlainBackdrop backdrop;
        backdrop.mVisible = c.backdropShown;
        board.background = &backdrop;
        board.startupHold = c.hold;
        app.mBoard = &board;
        menu.mPlayBall->mZoom.SetFixed(c.zoom);
        menu.Update();
        const std::string at =
            std::to_string(c.zoom) + (c.hold ? " held" : "") + (c.backdropShown ? " shown" : "");
        EXPECT_EQ(!menu.mVisible, c.handsOver) << at;
        EXPECT_EQ(backdrop.mVisible, c.handsOver || c.backdropShown) << at;
        app.mBoard = nullptr;
        board.background = nullptr;
    }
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

// At the intro's end the user panel's gate stays shut for a player whom the menu signs in by itself.
TEST(MainMenu, TheIntroEndShutsThePanelGateForAPlayerSignedInByItself) {
    for (bool linked : {false, true}) {
        MenuApp app;
        MainMenu menu;
        menu.Init();
        app.mLoaded = true;
        app.profile.socialLinked = linked;
        for (int i = 0; i < 1000 && !menu.mActive; ++i)
            menu.Update();
        ASSERT_TRUE(menu.mActive);
        EXPECT_EQ(menu.mPanelGate.GetValue(), linked ? 0.0 : 1.0) << linked;
    }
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

// The application's screen of the given size, into which the widget manager draws its frames; the
// manager's size is the screen's, which the marking of a see-through widget's area is cut to.
void DrawFramesInto(MenuApp& app, MemoryImage& screen, int width, int height) {
    app.mWidth = width;
    app.mHeight = height;
    screen.Create(width, height);
    app.mWidgetManager->mWidth = width;
    app.mWidgetManager->mHeight = height;
    app.mWidgetManager->mScreenImage = &screen;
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

namespace {

// The menu on a 3-D device, where its backdrop waits for 20 % of the loading unless the resource cache
// service is connected.
class Menu3DApp : public MenuApp {
public:
    ~Menu3DApp() override { Background::WaitForAllLoads(); }
    bool Is3DAccelerated() override { return true; }
};

} // namespace

// With the resource cache service connected (a development set-up) the menu stands at the main
// position at once with every intro curve at its end value, its backdrop is added before any loading
// progress, and "Loading..." shows in white until loading is done; the intro's end restarts no curve.
TEST(MainMenu, TheCacheServiceSkipsTheIntro) {
    std::vector<std::string> fontLog;
    RecordingFont font{fontLog, "multiplier"};
    Font* savedFont = FONT_MULTIPLIER;
    FONT_MULTIPLIER = &font;
    for (bool cache : {false, true}) {
        SorvanTest::InMemoryCacheService service;
        if (cache) service.Install();
        Menu3DApp app;
        app.mArtRes = 600;
        MainMenu menu;
        app.mWidgetManager->AddWidget(&menu);
        menu.Init();
        EXPECT_EQ(menu.mUpdateCnt, cache ? 1 : 0) << cache;
        const std::vector<double> intro{
            menu.mSlide.GetValue(),     menu.mBallSwing.GetValue(), menu.mBackgroundFade.GetValue(),
            menu.mGameLogo.GetValue(),  menu.mUserPanel.GetValue(), menu.mPanelGate.GetValue(),
            menu.mMakerLogo.GetValue(), menu.mLoading.GetValue(),   menu.mTip.GetValue()};
        if (cache)
            EXPECT_EQ(intro, (std::vector<double>{0, 0, 1, 1, 1, 1, 0, 0, 0}));
        else
            EXPECT_EQ(intro, (std::vector<double>{-1, 0.3, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(menu.mOptionsBall->mVisible, cache);
        EXPECT_EQ(menu.mRecordsBall->mVisible, cache);
        Step(app, menu);
        EXPECT_EQ(menu.mBackground->mParent != nullptr, cache) << "no progress yet";
        EXPECT_EQ(menu.mBackgroundFade.IsActive(), false) << cache;

        fontLog.clear();
        MemoryImage target;
        target.Create(40, 30);
        Graphics g(&target);
        menu.Draw(&g);
        if (cache) {
            EXPECT_EQ(fontLog, std::vector<std::string>{"multiplier:Loading...@" +
                                                        std::to_string(menu.mWidth / 2 - 50) +
                                                        ",300[255,255,255,255]"});
        }

        app.mLoaded = true;
        for (int i = 0; i < 1000 && !menu.mActive; ++i)
            Step(app, menu);
        ASSERT_TRUE(menu.mActive) << cache;
        EXPECT_EQ(menu.mSlide.GetValue(), cache ? 0 : -1) << "the intro's swing starts at its end";
        EXPECT_EQ(menu.mMakerLogo.IsActive(), !cache);
        EXPECT_EQ(menu.mGameLogo.GetValue(), cache ? 1 : 0);
        EXPECT_TRUE(menu.mPlayBall->mVisible);
        EXPECT_EQ(app.music, std::vector<std::string>{"Switch"});
        app.mWidgetManager->RemoveWidget(&menu);
    }
    FONT_MULTIPLIER = savedFont;
}

// Without a 3-D device the loading menu draws its foreground alone, greyed by 160 times the darkness d
// (1 while loading starts, 0.85 half-way, truncated, gone past 0.905) and nothing over the menu: no fill
// darkens it.
TEST(MainMenu, In2DTheLoadingMenuGreysItsForegroundAndDrawsNothingOverIt) {
    TestGameApp app;
    app.mArtRes = 600;
    MemoryImage foreground;
    foreground.Create(40, 20);
    MemoryImage* saved = IMAGE_2DONLY_MAINMENU_FOREGROUND;
    IMAGE_2DONLY_MAINMENU_FOREGROUND = &foreground;
    MainMenu menu;
    menu.Resize(ScaleForArtRes(-160), 0, ScaleForArtRes(1920), ScaleForArtRes(1200));
    menu.Init();
    menu.Update();
    const struct {
        double progress;
        int grey;
    } cases[] = {{0, 95}, {0.5, 120}, {1, 255}};
    for (const auto& c : cases) {
        menu.mSmoothedProgress = c.progress;
        Testing::RecordingImage target(800, 600);
        Graphics g(&target);
        menu.Draw(&g);
        const std::string grey = std::to_string(c.grey);
        EXPECT_EQ(target.mCalls, std::vector<std::string>{"Blt(0,0)(0,0,40,20)[" + grey + "," + grey + "," +
                                                          grey + ",255]0"})
            << c.progress;
    }
    IMAGE_2DONLY_MAINMENU_FOREGROUND = saved;
}

namespace {

// An animation of three frames and no pictures, enough to be loaded and played.
std::string PlainAnimation() {
    QanFile qan;
    qan.width = 16 * 20;
    qan.height = 16 * 20;
    qan.mainSprite.name = "main";
    qan.mainSprite.frames.resize(3);
    return WriteQan(qan);
}

} // namespace

// With no board the live menu keeps the game's two backdrops going behind it, so that PLAY finds them
// loaded: the full one's animation loads as soon as the menu is live, the light one's only once the full
// one has a loaded animation. Before the intro's end, or while a board exists, neither is touched.
TEST(MainMenu, TheBoardBackdropsLoadBehindTheLiveMenuTheLightOneAfterTheFull) {
    for (bool fullLoads : {true, false}) {
        Testing::ScratchFolder scratch;
        if (fullLoads) scratch.WriteFile("images/1200/backgrounds/full/full.qan", PlainAnimation());
        scratch.WriteFile("images/1200/backgrounds/light/light.qan", PlainAnimation());
        InFolder in(scratch.Path());
        Menu3DApp app;
        app.mArtRes = 600;
        Background full("images\\1200\\backgrounds\\full\\full.qan");
        Background light("images\\1200\\backgrounds\\light\\light.qan");
        app.mBackgrounds[0] = &full;
        app.mBackgrounds[1] = &light;
        MainMenu menu;
        menu.Init();
        const auto settle = [&](int updates) {
            for (int i = 0; i < updates; ++i) {
                Step(app, menu);
                Background::WaitForAllLoads();
            }
        };
        settle(3);
        EXPECT_EQ(full.GetLoadState(), Background::kPictureDone) << "the intro leaves them alone";
        EXPECT_EQ(light.GetLoadState(), Background::kPictureDone);

        Board board;
        app.mBoard = &board;
        RunToMain(app, menu);
        settle(3);
        app.mBoard = nullptr;
        ASSERT_TRUE(menu.mActive);
        EXPECT_EQ(full.GetLoadState(), Background::kPictureDone) << "a board's backdrop is the board's";
        EXPECT_EQ(light.GetLoadState(), Background::kPictureDone);

        settle(3);
        EXPECT_EQ(full.GetLoadState(), Background::kAnimationDone) << fullLoads;
        EXPECT_EQ(full.HasLoadedAnimation(), fullLoads);
        EXPECT_EQ(light.GetLoadState(), fullLoads ? Background::kAnimationDone : Background::kPictureDone)
            << fullLoads;
        if (fullLoads) {
            EXPECT_TRUE(full.mRunning) << "in motion behind the menu";
            EXPECT_TRUE(light.mRunning);
        }
        app.mBackgrounds[0] = app.mBackgrounds[1] = nullptr;
    }
}

// The menu's scene animation, once loaded, no longer clips and is drawn at twice the art scale; its
// pictures keep the half scale they were loaded at. This happens once.
TEST(MainMenu, TheSceneAnimationDrawsUnclippedAtTwiceTheArtScale) {
    Testing::ScratchFolder scratch;
    scratch.WriteFile("images/1200/backgrounds/main_menu/main_menu.qan", PlainAnimation());
    InFolder in(scratch.Path());
    Menu3DApp app;
    app.mArtRes = 600;
    MainMenu menu;
    app.mWidgetManager->AddWidget(&menu);
    RunToMain(app, menu);
    QivAnim* animation = nullptr;
    for (int i = 0; i < 100 && !(animation && !animation->mClip); ++i) {
        Background::WaitForAllLoads();
        Step(app, menu);
        menu.mBackground->Update(); // as the widget manager does, once the menu has added it
        animation = menu.mBackground->EnsureAnimation(false);
    }
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(animation->mClip);
    EXPECT_EQ(animation->mDrawScale, 1.0f);
    EXPECT_EQ(animation->mImageScale, 0.25f);
    Step(app, menu, 5);
    EXPECT_EQ(animation->mDrawScale, 1.0f) << "doubled once";
    app.mWidgetManager->RemoveWidget(&menu);
}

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

// Going to the options, the menu's options dialog reads the volumes again: a game's own options dialog
// may have changed them since.
TEST(MainMenu, GoingToTheOptionsTheDialogReadsTheVolumesAgain) {
    MenuApp app;
    MainMenu menu;
    RunToMain(app, menu);
    ASSERT_NE(menu.mOptionsDialog, nullptr);
    app.mMusicVolume = 0.25;
    app.mSfxVolume = 0.5;
    app.mVoiceVolume = 0.75;
    menu.ButtonDepress(MainMenu::kOptionsId);
    EXPECT_EQ(menu.mOptionsDialog->musicSlider->mVal, 0.25);
    EXPECT_EQ(menu.mOptionsDialog->soundSlider->mVal, 0.5);
    EXPECT_EQ(menu.mOptionsDialog->voiceSlider->mVal, 0.75);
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
    // A page of the widget's own still loading, or its views gone, holds the welcome back; the blank
    // page of a cleared view does not.
    app.social.mPageFinished = false;
    app.social.mRequestedUrl = "https://service.test/login.php";
    Step(app, menu);
    EXPECT_EQ(app.GetDialog(1), nullptr) << "a page on its way";
    CustomBrowserWidget* views = app.social.mMainView;
    app.social.mMainView = nullptr;
    app.social.mRequestedUrl = "about:blank";
    Step(app, menu);
    EXPECT_EQ(app.GetDialog(1), nullptr) << "no views";
    app.social.mMainView = views;
    Step(app, menu);
    EXPECT_NE(app.GetDialog(1), nullptr) << "the blank page";
    app.DeleteAllDialogs();
    app.social.mPageFinished = true;
    app.profile.currentUser = L"Ann";
    Step(app, menu);
    EXPECT_EQ(app.GetDialog(1), nullptr) << "a player with a name";
}

// With two players the first look at the menu asks who plays; a damaged player file found at the start
// is told first, alone, and the question follows once its box is closed.
TEST(MainMenu, ADamagedFileIsToldBeforeThePlayerIsAskedWhoPlays) {
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a damaged file" : "no damage");
        MenuApp app;
        app.profile.userNames = {L"Ann", L"Bob"};
        app.profile.currentUser = L"Bob";
        if (damaged)
            app.NotePlayerFile(PlayerFileNote::Damaged, L"The file users\\users.dat is not a player list.");
        MainMenu menu;
        RunToMain(app, menu);
        Step(app, menu, 10);
        EXPECT_EQ(app.GetDialogCount(), 1) << "one box at a time";
        if (damaged) {
            ASSERT_EQ(app.shown.size(), 1u);
            EXPECT_EQ(app.shown[0].header, L"DAMAGED FILE");
            EXPECT_EQ(app.GetDialog(4), nullptr);
            app.DeleteAllDialogs();
            Step(app, menu);
        }
        ASSERT_NE(dynamic_cast<UserSelectionDialog*>(app.GetDialog(4)), nullptr);
        app.DeleteAllDialogs();
        Step(app, menu, 10);
        EXPECT_EQ(app.GetDialogCount(), 0) << "asked once";
        app.profile.currentUser.clear();
    }
}

// PLAY while the log-in page still loads opens the connecting dialog once instead of a game; a
// signed-in player or a settled log-in starts the game.
TEST(MainMenu, PlayWaitsBehindTheConnectingDialogWhileTheLogInLoads) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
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
        app.social.mLoggedIn = c.signedIn;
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
    app.social.mLoggedIn = false;
}

// PLAY takes the boost shop away before anything else: also when the game then waits behind the
// connecting dialog for the log-in page.
TEST(MainMenu, PlayTakesTheBoostShopAwayEvenWhenItWaits) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
    for (int loginState : {2, 0}) {
        MenuApp app;
        MainMenu menu;
        RunToMain(app, menu);
        app.DeleteAllDialogs();
        app.ShowBoostWidget(0, 0, &menu, 0);
        ASSERT_NE(app.mBoostWidget, nullptr);
        app.social.mLoginState = loginState;
        menu.StartGame();
        EXPECT_EQ(app.mBoostWidget, nullptr) << loginState;
        EXPECT_EQ(app.GetDialog(26) != nullptr, loginState == 2);
        app.social.mLoginState = 0;
        app.DeleteAllDialogs();
    }
}

// The user panel is the local player's: its coin counter shows the profile's silver coins, also while
// a sign-in fades the panel out and the account's coins are the balance.
TEST(MainMenu, TheUserPanelCountsTheProfilesCoins) {
    struct Counter {
        int x, amount, y;
        bool silver;
    };
    class CoinApp : public MenuApp {
    public:
        ~CoinApp() override { Background::WaitForAllLoads(); }
        void DrawCoinCounter(int x, Graphics*, int amount, int y, bool forceSilver) override {
            counters.push_back({x, amount, y, forceSilver});
        }
        std::vector<Counter> counters;
    };
    for (bool signedIn : {false, true}) {
        CoinApp app;
        MainMenu menu;
        RunToMain(app, menu);
        app.profile.stats[Stat::Coins] = 1234;
        app.social.mCoins = 7777;
        app.social.mLoggedIn = signedIn;
        menu.mUserPanel.SetFixed(0.5);
        menu.mPanelGate.SetFixed(1);
        MemoryImage target;
        target.Create(menu.mWidth, menu.mHeight);
        Graphics g(&target);
        app.counters.clear();
        menu.Draw(&g);
        ASSERT_EQ(app.counters.size(), 1u) << signedIn;
        EXPECT_EQ(app.counters[0].amount, 1234) << signedIn;
        EXPECT_EQ(app.counters[0].x, ScaleForArtRes(880));
        EXPECT_EQ(app.counters[0].y, ScaleForArtRes(994));
        EXPECT_TRUE(app.counters[0].silver);
        app.social.mLoggedIn = false;
    }
}

// The change-user line is white, and takes its hover colour from tweaks 117 to 119 while the pointer is over
// its button.
TEST(MainMenu, TheChangeUserLinesHoverColourIsTweakable) {
    MenuApp app;
    MainMenu menu;
    RunToMain(app, menu);
    std::vector<std::string> log;
    RecordingFont link{log, "link"};
    struct Restore {
        Font* saved = FONT_LINK;
        ~Restore() { FONT_LINK = saved; }
    } restore;
    FONT_LINK = &link;
    menu.mUserPanel.SetFixed(1);
    menu.mPanelGate.SetFixed(1);
    ASSERT_NE(menu.mChangeUserButton, nullptr);
    MemoryImage target;
    target.Create(menu.mWidth, menu.mHeight);
    const auto colourOf = [&](bool over) {
        menu.mChangeUserButton->mIsOver = over;
        log.clear();
        Graphics g(&target);
        menu.Draw(&g);
        for (const std::string& e : log)
            if (e.rfind("link:Click here to change user@", 0) == 0) return e.substr(e.find('['));
        return std::string("none");
    };
    EXPECT_EQ(colourOf(false), "[255,255,255,255]");
    EXPECT_EQ(colourOf(true), "[255,200,255,255]");
    std::vector<std::string> markers;
    for (int index : {117, 118, 119}) {
        markers.push_back(FindTweakMarker("game/app/MainMenu.cpp", index));
        ASSERT_FALSE(markers.back().empty()) << "the hover colour reads tweak " << index;
        SetModValInt(markers.back().c_str(), index - 107);
    }
    EXPECT_EQ(colourOf(true), "[10,11,12,255]");
    EXPECT_EQ(colourOf(false), "[255,255,255,255]");
    for (const std::string& marker : markers)
        ClearModValOverride(marker.c_str());
    menu.mChangeUserButton->mIsOver = false;
}

TEST(MainMenu, AGivenUpSignInGoesBackToThePlayerBeforeIt) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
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

TEST(MainMenu, StartAtOnceBeginsAGameWhenTheMenuIsReadyAndAPlayerIsNamed) {
    MenuApp app;
    app.mStartAtOnce = true;
    MainMenu menu;
    RunToMain(app, menu);
    // A first start asks for the name, with no game under the question.
    EXPECT_EQ(app.newGames, 0);
    EXPECT_NE(app.GetDialog(1), nullptr);
    app.DeleteAllDialogs();
    ASSERT_TRUE(app.profile.CreateUser(L"Ann", true));
    Step(app, menu, 10);
    EXPECT_EQ(app.newGames, 1);
    EXPECT_EQ(app.GetDialog(1), nullptr);
}

// The QUIT question over the title screen, the whole application updating and drawing as its loop does:
// the menu marks itself and its background dirty at every update, so every frame draws them, and with
// them the question and the dim over them, however still they stand.
TEST(MainMenu, TheTitleScreenAndAQuitQuestionOverItAreDrawnEveryFrame) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    MenuApp app;
    app.mWidth = 800;
    app.mHeight = 600;
    MemoryImage screen;
    screen.Create(app.mWidth, app.mHeight);
    app.mWidgetManager->mScreenImage = &screen;
    app.mLoaded = true;
    ASSERT_TRUE(app.profile.CreateUser(L"Idle", true)); // no name question at the intro's end
    MainMenu menu;
    menu.Init();
    menu.Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(&menu);
    std::set<Widget*> drawn; // the top-level widgets the frames drew
    auto framesDrawn = [&](int updates) {
        int frames = 0;
        drawn.clear();
        for (int i = 0; i < updates; ++i) {
            app.UpdateOnce();
            std::set<Widget*> dirty;
            for (Widget* w : app.mWidgetManager->mWidgets)
                if (w->mDirty && w->mVisible) dirty.insert(w);
            if (!app.mWidgetManager->DrawScreen()) continue;
            ++frames;
            drawn.insert(dirty.begin(), dirty.end());
        }
        return frames;
    };
    for (int i = 0; i < 1000 && !(menu.mActive && menu.mSlide.GetValue() == 0 && !menu.mSlide.IsActive());
         ++i)
        framesDrawn(1);
    ASSERT_TRUE(menu.mActive);
    framesDrawn(300); // the logo and the user panel come in
    ASSERT_NE(menu.mBackground, nullptr);
    EXPECT_EQ(framesDrawn(100), 100) << "the title screen at rest";
    EXPECT_EQ(drawn, (std::set<Widget*>{&menu, menu.mBackground}));

    menu.ButtonDepress(MainMenu::kQuitId);
    auto* question = dynamic_cast<Dialog*>(app.GetDialog(MainMenu::kQuitDialogId)->GetDialogWidget());
    ASSERT_NE(question, nullptr);
    framesDrawn(60); // the question opens and the dim fades in
    EXPECT_EQ(app.mUnderDialogFade, 1.0f);
    EXPECT_EQ(framesDrawn(300), 300) << "three seconds of a question standing still";
    EXPECT_EQ(drawn.count(question), 1u) << "the question lies over the menu";
    EXPECT_EQ(drawn.count(&menu), 1u);
    EXPECT_EQ(drawn.count(menu.mBackground), 1u);

    app.DeleteAllDialogs();
    app.mWidgetManager->RemoveWidget(&menu);
    app.mWidgetManager->mScreenImage = nullptr;
}

// Input comes between updates, and a frame may be drawn before the next update: a change it makes on the
// menu, or on a dialog over it, draws the menu again, and the menu lets its background show through, so
// the background is drawn under it in that frame too.
TEST(MainMenu, AChangeBetweenUpdatesDrawsTheBackgroundUnderTheMenu) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    MenuApp app;
    MemoryImage screen;
    DrawFramesInto(app, screen, 800, 600);
    app.mLoaded = true;
    ASSERT_TRUE(app.profile.CreateUser(L"Idle", true));
    MainMenu menu;
    menu.Init();
    menu.Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(&menu);
    auto run = [&](int updates) {
        for (int i = 0; i < updates; ++i) {
            app.UpdateOnce();
            app.mWidgetManager->DrawScreen();
        }
    };
    for (int i = 0; i < 1000 && !(menu.mActive && menu.mSlide.GetValue() == 0 && !menu.mSlide.IsActive());
         ++i)
        run(1);
    ASSERT_TRUE(menu.mActive);
    run(300); // the logo and the user panel come in
    ASSERT_NE(menu.mHelpButton, nullptr);
    ASSERT_NE(menu.mBackground, nullptr);
    ASSERT_EQ(menu.mBackground->mParent, app.mWidgetManager);
    menu.ButtonDepress(MainMenu::kQuitId);
    Widget* question = app.GetDialog(MainMenu::kQuitDialogId)->GetDialogWidget();
    ASSERT_NE(question, nullptr);
    run(60); // the question opens and the dim fades in
    const struct {
        const char* change;
        std::function<void()> make;
    } cases[] = {
        {"a menu button lights up", [&] { menu.mHelpButton->MarkDirty(); }},
        {"the question over the menu changes its look", [&] { question->MarkDirty(); }},
        {"the question over the menu changes its whole area", [&] { question->MarkDirtyFull(); }},
    };
    for (const auto& c : cases) {
        app.UpdateOnce();
        ASSERT_TRUE(app.mWidgetManager->DrawScreen());
        ASSERT_FALSE(menu.mDirty);
        ASSERT_FALSE(menu.mBackground->mDirty);
        c.make();
        EXPECT_TRUE(menu.mDirty) << c.change;
        EXPECT_TRUE(menu.mBackground->mDirty) << c.change;
        EXPECT_TRUE(question->mDirty) << c.change;
        EXPECT_TRUE(app.mWidgetManager->DrawScreen()) << c.change;
    }

    app.DeleteAllDialogs();
    app.mWidgetManager->RemoveWidget(&menu);
    app.mWidgetManager->mScreenImage = nullptr;
}

namespace {

// The social account's main view as the menu sees it: its show fade times its page (load) curve.
void ShowView(CustomBrowserWidget& view, double shown, double loaded = 1) {
    view.mVisible = shown * loaded > 0;
    view.mShowFade = CurvedVal();
    if (shown > 0) view.mShowFade.SetFixed(shown);
    view.mPageCurve.SetFixed(loaded);
}

// The social widget's main view, attached to the application for the helper's life.
struct AttachedView {
    explicit AttachedView(MenuApp& app) : app(app) { app.social.mMainView = &view; }
    ~AttachedView() { app.social.mMainView = nullptr; }
    MenuApp& app;
    CustomBrowserWidget view{nullptr};
};

} // namespace

// At the main position with no dialog open and the page not up, a wanted log-in opens the log-in page
// when the player is logged in or it is the automatic first one; only a requested one fades the view in.
TEST(MainMenu, TheLogInPageIsAskedForAtTheMainPositionWhenNothingCoversIt) {
    struct Row {
        const char* what;
        bool signedIn, autoLogin, dialog;
        double slide, viewShown;
        bool asked, stillWanted, viewFades;
        bool pageLoading = false; // a page of the widget's own still on its way
    } rows[] = {
        {"the automatic first log-in", false, true, false, 0, 0, true, false, false},
        {"logged in, asked again", true, false, false, 0, 0, true, false, true},
        {"neither logged in nor automatic", false, false, false, 0, 0, false, false, false},
        {"a dialog open", true, true, true, 0, 0, false, true, false},
        {"off the main position", true, true, false, -1, 0, false, true, false},
        {"the page already up", true, true, false, 0, 1, false, true, true},
        {"a page of the widget's on its way", true, true, false, 0, 0, false, true, false, true},
    };
    for (const Row& r : rows) {
        MenuApp app;
        MainMenu menu;
        RunToMain(app, menu);
        app.DeleteAllDialogs();
        app.profile.currentUser = L"Ann";
        AttachedView attached(app);
        CustomBrowserWidget& view = attached.view;
        ShowView(view, r.viewShown);
        app.social.mLoggedIn = r.signedIn;
        app.social.mPageFinished = !r.pageLoading;
        app.social.mRequestedUrl = r.pageLoading ? "https://service.test/records.php" : "";
        app.social.calls.clear();
        if (r.dialog) app.ShowDialog(33, true, L"QUIT", L"?", L"", Dialog::BUTTONS_YES_NO);
        menu.mSlide.SetFixed(r.slide);
        menu.mLoginWanted = true;
        menu.mAutoLogin = r.autoLogin;
        menu.Update();
        const bool asked = !app.social.calls.empty() && app.social.calls[0] == "ShowLoginPage";
        EXPECT_EQ(asked, r.asked) << r.what;
        EXPECT_EQ(menu.mLoginWanted, r.stillWanted) << r.what;
        EXPECT_EQ(view.mShowFade.IsSet(), r.viewFades) << r.what;
        EXPECT_TRUE(!r.asked || !menu.mAutoLogin) << r.what;
    }
}

// The wait wheel under the log-in page: full for a player without a name, else rising and falling with
// the user panel, and fading as the page itself comes in.
TEST(MainMenu, TheWaitWheelShowsWhileTheSocialPageIsOnItsWay) {
    struct Row {
        const char* what;
        int loginState;
        bool signedIn, pageOnTop, named;
        double panel, viewShown;
        int alpha; // 0: no wheel
        double viewLoaded = 1;
    } rows[] = {
        {"log-in page, no player name", 2, false, false, false, 0, 0, 180},
        {"log-in page, panel a quarter in", 2, false, false, true, 0.25, 0, 90},
        {"logged in, panel three quarters in", 0, true, false, true, 0.75, 0, 90},
        {"logged in, panel half in", 0, true, false, true, 0.5, 0, 180},
        {"logged in, panel full", 0, true, false, true, 1, 0, 0},
        {"the page half shown", 2, false, false, false, 0, 0.5, 90},
        {"the page fully shown", 2, false, false, false, 0, 1, 0},
        {"the view shown, its page half loaded", 2, false, false, false, 0, 1, 90, 0.5},
        {"idle and logged out", 0, false, false, false, 0, 0, 0},
        {"the page on top", 2, false, true, false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        MenuApp app;
        MainMenu menu;
        AttachedView attached(app);
        CustomBrowserWidget& view = attached.view;
        ShowView(view, r.viewShown, r.viewLoaded);
        app.social.mLoginState = r.loginState;
        app.social.mLoggedIn = r.signedIn;
        app.social.mModalPage = r.pageOnTop;
        app.profile.currentUser = r.named ? L"Ann" : L"";
        menu.mUserPanel.SetFixed(r.panel);
        menu.Update();
        MemoryImage target;
        target.Create(40, 30);
        Graphics g(&target);
        WidgetFlagsMod flags;
        menu.DrawAll(flags, &g);
        const std::vector<Wheel> expected =
            r.alpha ? std::vector<Wheel>{{ScaleForArtRes(960), ScaleForArtRes(900), menu.mUpdateCnt, r.alpha}}
                    : std::vector<Wheel>{};
        EXPECT_EQ(app.wheels, expected) << r.what;
    }
}

// A logged-in account is checked against the local players: one that another player holds offers the
// switch (dialog 6), one that differs from this player's offers a new profile (dialog 5), and a player
// tied to none takes it. Each account is asked about once; the current player's data stays.
TEST(MainMenu, ALoggedInAccountIsMatchedToTheLocalPlayers) {
    struct Row {
        const char* what;
        std::wstring stored, loggedIn;
        int dialog; // 0: none
        std::wstring storedAfter;
    } rows[] = {
        {"a player tied to none takes the account", L"", L"777", 0, L"777"},
        {"tied to another account", L"111", L"777", 5, L"111"},
        {"the account is Bob's", L"", L"555", 6, L""},
        {"the account is Bob's, this player tied to another", L"111", L"555", 6, L"111"},
        {"the same account", L"555", L"555", 0, L"555"},
    };
    for (const Row& r : rows) {
        Testing::ScratchFolder scratch;
        ScratchAppData data{scratch};
        Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
        MenuApp app;
        ASSERT_TRUE(app.profile.CreateUser(L"Bob", true));
        app.profile.socialId = L"555";
        ASSERT_TRUE(app.profile.CreateUser(L"Ann", true));
        app.profile.socialId = r.stored;
        app.profile.stats[Stat::Points] = 4321;
        app.social.mSocialId = r.loggedIn;
        app.social.mLoggedIn = true;
        MainMenu menu;
        menu.Update();
        ASSERT_EQ(app.shown.size(), r.dialog ? 1u : 0u) << r.what;
        if (r.dialog) {
            EXPECT_EQ(app.shown[0].id, r.dialog) << r.what;
            EXPECT_NE(app.GetDialog(r.dialog), nullptr) << r.what;
        }
        if (r.dialog == 6) {
            EXPECT_EQ(app.shown[0].header, L"SWITCH PROFILE");
            EXPECT_EQ(app.shown[0].lines,
                      L"This Facebook Login already exists under the profile name 'Bob'.  "
                      L"Would you like to switch to that profile?");
            EXPECT_EQ(app.mPendingProfileSwitch, L"Bob");
        }
        if (r.dialog == 5) {
            EXPECT_EQ(app.shown[0].header, L"NEW PROFILE");
        }
        EXPECT_EQ(app.profile.currentUser, L"Ann") << r.what;
        EXPECT_EQ(app.profile.socialId, r.storedAfter) << r.what;
        EXPECT_EQ(app.profile.stats[Stat::Points], 4321) << r.what;
        app.DeleteAllDialogs();
        menu.Update();
        EXPECT_LE(app.shown.size(), 1u) << r.what << ": asked once";
    }
}

// The social account's view around a game: a game started while logged in clears the view once it is
// hidden (or ends a pending sign-out); one started while the log-in page is up waits on "Connecting";
// a board that leaves clears a hidden view and asks for the log-in again.
TEST(MainMenu, TheSocialViewIsClearedAroundAGame) {
    struct Row {
        const char* what;
        int loginState;
        bool signedIn, loggingOut;
        int games;
        bool closeWhenHidden, loggedOut, connecting;
    } rows[] = {
        {"offline", 0, false, false, 1, false, false, false},
        {"logged in", 0, true, false, 1, true, false, false},
        {"logged in, signing out", 0, true, true, 1, false, true, false},
        {"the log-in page up", 2, false, false, 0, false, false, true},
    };
    for (const Row& r : rows) {
        MenuApp app;
        MainMenu menu;
        RunToMain(app, menu);
        app.DeleteAllDialogs();
        app.shown.clear();
        app.social.calls.clear();
        app.social.mLoginState = r.loginState;
        app.social.mLoggedIn = r.signedIn;
        app.social.mLoggingOut = r.loggingOut;
        menu.StartGame();
        EXPECT_EQ(app.newGames, r.games) << r.what;
        EXPECT_EQ(menu.mCloseViewWhenHidden, r.closeWhenHidden) << r.what;
        EXPECT_EQ(app.social.calls == std::vector<std::string>{"OnLoggedOut"}, r.loggedOut) << r.what;
        EXPECT_EQ(app.GetDialog(26) != nullptr, r.connecting) << r.what;
        if (r.connecting) {
            AppDialog* connecting = app.GetDialog(26);
            EXPECT_NE(
                dynamic_cast<FacebookConnectingDialog*>(connecting ? connecting->GetDialogWidget() : nullptr),
                nullptr);
        }
    }

    MenuApp app;
    MainMenu menu;
    menu.Init();
    AttachedView attached(app);
    CustomBrowserWidget& view = attached.view;
    menu.mCloseViewWhenHidden = true;
    app.social.mLoginState = 3;
    ShowView(view, 1);
    menu.Update();
    EXPECT_TRUE(menu.mCloseViewWhenHidden) << "kept while the view shows";
    EXPECT_EQ(app.social.mLoginState, 3);
    ShowView(view, 0);
    menu.Update();
    EXPECT_FALSE(menu.mCloseViewWhenHidden);
    EXPECT_EQ(app.social.mLoginState, 0) << "the view was cleared";

    for (double shown : {1.0, 0.0}) {
        ShowView(view, shown);
        app.social.mLoginState = 3;
        menu.mLoginWanted = false;
        auto* board = new Board();
        board->leaving = true;
        board->fadeCurve.SetFixed(0);
        app.mBoard = board;
        menu.mPlayBall->mZoom.SetFixed(0);
        menu.Update();
        EXPECT_EQ(app.mBoard, nullptr);
        EXPECT_EQ(menu.mLoginWanted, shown == 0) << shown;
        EXPECT_EQ(app.social.mLoginState, shown == 0 ? 0 : 3) << shown;
    }
}

// MAIN MENU on the post-game screen, with the results page shown in the social widget's main view: the
// page fades out with the board and no longer takes the mouse, the menu clears it once the board has
// gone, and a click on the PLAY ball starts the next game.
TEST(MainMenu, MainMenuAfterAGameTakesTheResultsPageAwayAndPlayStartsAGame) {
    MenuApp app;
    MainMenu menu;
    RunToMain(app, menu);
    app.DeleteAllDialogs();
    menu.Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(&menu);
    AttachedView attached(app);
    CustomBrowserWidget& view = attached.view;
    view.Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(&view);
    view.SetVisible(true);
    ShowView(view, 1);
    auto* board = new Board();
    app.mBoard = board;
    app.mMainMenu = &menu;
    menu.SetVisible(false);
    menu.mPlayBall->mZoom.SetFixed(1);

    app.social.ButtonDepress(PostGameWidget::kMainMenuId);
    app.social.Update();
    ASSERT_TRUE(board->leaving);
    EXPECT_FALSE(view.IsShown()) << "the page no longer counts as shown";
    EXPECT_FALSE(view.IsPointVisible(app.mWidth / 2, app.mHeight / 2)) << "nor takes the mouse";
    board->fadeCurve.SetFixed(0); // the board's own fade-out has run
    for (int i = 0; i < 400 && app.mBoard; ++i)
        Step(app, menu);
    ASSERT_EQ(app.mBoard, nullptr) << "the board has gone";
    EXPECT_EQ(MainMenu::MainViewShown(), 0.0);
    EXPECT_TRUE(menu.mVisible);

    app.mWidgetManager->RemoveWidget(&view);
    app.ProcessDeferredDeletes();
    menu.mPlayBall->mZoom.SetFixed(0);
    menu.ButtonDepress(MainMenu::kPlayId);
    EXPECT_EQ(app.newGames, 1);
    app.mWidgetManager->RemoveWidget(&menu);
    app.mMainMenu = nullptr;
}

namespace {

// The menu's game is a plain board, on a 3-D display or not.
class PlayApp : public MenuApp {
public:
    ~PlayApp() override { Background::WaitForAllLoads(); }
    bool Is3DAccelerated() override { return threeD; }
    void StartNewGame() override {
        ++newGames;
        mBoard = new Board();
    }
    bool threeD = false;
};

} // namespace

// PLAY brings the board in under the zooming ball: within the ball's 100 updates the board fades in from
// nothing and comes down from five times its size to its own. On a 3-D display the ball's sphere grows
// from its resting size with the zoom, so that its lens spans the screen; on a flat one it keeps its size.
TEST(MainMenu, PlayBringsTheBoardInUnderTheZoomingBall) {
    for (bool threeD : {false, true}) {
        PlayApp app;
        app.threeD = threeD;
        MainMenu menu;
        RunToMain(app, menu);
        app.DeleteAllDialogs();
        menu.StartGame();
        Board* board = app.mBoard;
        ASSERT_NE(board, nullptr);
        CrystalBall& ball = *menu.mPlayBall;
        EXPECT_EQ(board->fadeCurve.GetValue(), 0.0) << threeD;
        EXPECT_GT(board->exitZoom.GetValue(), 4.9) << threeD;
        EXPECT_EQ(ball.mZoom.GetValue(), 0.0) << threeD;
        EXPECT_NEAR(ball.mSize.GetValue(), 0.17, 1e-6) << threeD;
        Step(app, menu, 50);
        EXPECT_GT(board->exitZoom.GetValue(), 1.0) << threeD;
        EXPECT_LT(board->exitZoom.GetValue(), 5.0) << threeD;
        if (threeD) {
            EXPECT_GT(ball.mSize.GetValue(), 0.17);
            EXPECT_LT(ball.mSize.GetValue(), 1.0);
        }
        Step(app, menu, 50);
        EXPECT_EQ(board->fadeCurve.GetValue(), 1.0) << threeD;
        EXPECT_EQ(board->exitZoom.GetValue(), 1.0) << threeD;
        EXPECT_EQ(ball.mZoom.GetValue(), 1.0) << threeD;
        EXPECT_NEAR(ball.mSize.GetValue(), threeD ? 1.0 : 0.17, 1e-6) << threeD;
        EXPECT_FALSE(menu.mVisible) << "the board has the screen";
        app.mBoard = nullptr;
        delete board;
    }
}

// MAIN MENU from a game: the menu and its backdrop are back at once, under the board's fade-out, with the
// scene fully lit; the PLAY ball zooms back out of the picture over 150 updates (on a 3-D display
// shrinking back to its resting size with it), and the board goes once the ball is out.
TEST(MainMenu, ALeavingBoardBringsTheMenuBackAtOnceUnderItsFadeOut) {
    for (bool threeD : {false, true}) {
        PlayApp app;
        app.threeD = threeD;
        MainMenu menu;
        app.mMainMenu = &menu;
        RunToMain(app, menu);
        app.DeleteAllDialogs();
        menu.StartGame();
        Step(app, menu, 100);
        Board* board = app.mBoard;
        ASSERT_NE(board, nullptr);
        ASSERT_FALSE(menu.mVisible) << "the board has the screen";
        ASSERT_FALSE(menu.mBackground->mVisible);
        menu.mBackgroundFade.SetFixed(0.5);
        CrystalBall& ball = *menu.mPlayBall;

        board->BackToMenu();
        EXPECT_TRUE(menu.mVisible) << threeD;
        EXPECT_TRUE(menu.mBackground->mVisible) << threeD;
        EXPECT_EQ(menu.mBackgroundFade.GetValue(), 1.0) << threeD;
        EXPECT_FALSE(menu.mBackgroundFade.IsActive()) << threeD;
        EXPECT_EQ(ball.mZoom.GetValue(), 1.0) << threeD;
        EXPECT_TRUE(ball.mZoom.IsActive()) << threeD;
        Step(app, menu, 75);
        EXPECT_EQ(app.mBoard, board) << "faded out, but the ball is still on its way";
        EXPECT_EQ(board->fadeCurve.GetValue(), 0.0) << threeD;
        EXPECT_GT(ball.mZoom.GetValue(), 0.0) << threeD;
        EXPECT_LT(ball.mZoom.GetValue(), 1.0) << threeD;
        if (threeD) {
            EXPECT_GT(ball.mSize.GetValue(), 0.17);
            EXPECT_LT(ball.mSize.GetValue(), 1.0);
        }
        Step(app, menu, 75);
        EXPECT_EQ(app.mBoard, nullptr) << threeD;
        EXPECT_EQ(ball.mZoom.GetValue(), 0.0) << threeD;
        EXPECT_NEAR(ball.mSize.GetValue(), 0.17, 1e-6) << threeD;
        EXPECT_TRUE(menu.mVisible) << threeD;
        app.mMainMenu = nullptr;
    }
}

// A player whom the menu signs in by itself (the profile's log-in memory), offline: the panel's gate is
// shut at the intro's end, the automatic log-in comes to nothing, and the gate opens from half to full
// over 25 updates, giving back the local panel and the log-in and boost buttons.
TEST(MainMenu, APlayerSignedInByItselfGetsThePanelBackOnceTheLogInCameToNothing) {
    MenuApp app;
    app.profile.currentUser = L"Ann";
    app.profile.socialLinked = true;
    MainMenu menu;
    RunToMain(app, menu);
    EXPECT_NE(std::find(app.social.calls.begin(), app.social.calls.end(), "ShowLoginPage"),
              app.social.calls.end())
        << "the automatic log-in was tried";
    Step(app, menu, 30);
    EXPECT_EQ(menu.mPanelGate.GetValue(), 1.0);
    for (Quor3ButtonWidget* button : {menu.mLoginButton, menu.mBoostButton}) {
        EXPECT_EQ(button->mAlpha, 1.0f);
        EXPECT_TRUE(button->mMouseVisible);
    }
    EXPECT_FALSE(menu.mChangeUserButton->mDisabled);

    // The gate opens only at the main position, with the panel full and nothing on its way or signed in.
    struct Row {
        const char* what;
        void (*set)(MenuApp&, MainMenu&);
        bool opens;
    } rows[] = {
        {"the log-in came to nothing", [](MenuApp&, MainMenu&) {}, true},
        {"the log-in page is up", [](MenuApp& a, MainMenu&) { a.social.mLoginState = 2; }, false},
        {"signed in", [](MenuApp& a, MainMenu&) { a.social.mLoggedIn = true; }, false},
        {"the panel not full", [](MenuApp&, MainMenu& m) { m.mUserPanel.SetFixed(0.5); }, false},
        {"turned to the options", [](MenuApp&, MainMenu& m) { m.mSlide.SetFixed(-1); }, false},
        {"a log-in still wanted behind a box",
         [](MenuApp& a, MainMenu& m) {
             a.ShowDialog(0, true, L"", L"", L"OK", Dialog::BUTTONS_FOOTER);
             m.mLoginWanted = true;
         },
         false},
    };
    for (const Row& r : rows) {
        menu.mPanelGate.SetFixed(0);
        menu.mUserPanel.SetFixed(1);
        menu.mSlide.SetFixed(0);
        menu.mLoginWanted = false;
        app.social.mLoginState = 0;
        app.social.mLoggedIn = false;
        app.DeleteAllDialogs();
        r.set(app, menu);
        Step(app, menu);
        EXPECT_EQ(menu.mPanelGate.IsActive(), r.opens) << r.what;
        EXPECT_EQ(menu.mPanelGate.GetValue(), r.opens ? 0.5 : 0.0) << r.what;
    }
    app.DeleteAllDialogs();
    app.social.mLoggedIn = false;
}

// Behind a log-in page the panel dims to half over 25 updates and stays there while the page is up; once
// the page has gone unanswered it comes back to full.
TEST(MainMenu, ThePanelDimsToHalfBehindTheLogInPageAndComesBackWhenItGoes) {
    MenuApp app;
    app.profile.currentUser = L"Ann";
    MainMenu menu;
    RunToMain(app, menu);
    Step(app, menu, 300);
    ASSERT_EQ(menu.mUserPanel.GetValue(), 1.0);
    // Each fade is set by one update and runs its 25 over the next, settling at the one after.
    const auto fadesTo = [&](int loginState, double value) {
        app.social.mLoginState = loginState;
        Step(app, menu);
        EXPECT_TRUE(menu.mUserPanel.IsActive()) << loginState;
        Step(app, menu, 26);
        EXPECT_EQ(menu.mUserPanel.GetValue(), value) << loginState;
        EXPECT_FALSE(menu.mUserPanel.IsActive()) << loginState;
    };
    fadesTo(2, 0.5);
    Step(app, menu, 100);
    EXPECT_EQ(menu.mUserPanel.GetValue(), 0.5) << "held while the page is up";
    fadesTo(0, 1.0);
}

// The menu with its shop on the panel backdrop of a test, updated as the widget manager would update both.
class ShopMenu {
public:
    ShopMenu() {
        panel.Create(600, 80);
        savedPanel = IMAGE_BOOSTBAR_BKG;
        IMAGE_BOOSTBAR_BKG = &panel;
        app.profile.currentUser = L"Ann"; // no welcome dialog takes the keys
        RunToMain(app, menu);
        app.DeleteAllDialogs();
        menu.Resize(0, 0, app.mWidth, app.mHeight);
        app.mWidgetManager->AddWidget(&menu);
    }
    ~ShopMenu() {
        app.ProcessDeferredDeletes();
        app.DeleteAllDialogs();
        app.mWidgetManager->RemoveWidget(&menu);
        IMAGE_BOOSTBAR_BKG = savedPanel;
    }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i) {
            Step(app, menu);
            if (BoostWidget* shop = app.mBoostWidget) shop->Update();
        }
    }
    // The shop opened by its button and come to a stand.
    BoostWidget* OpenShop() {
        menu.ButtonDepress(MainMenu::kBoostId);
        Run(30);
        return menu.BoostShopOpen() ? app.mBoostWidget : nullptr;
    }

    DistinctSoundIds ids;
    MemoryImage panel;
    MemoryImage* savedPanel = nullptr;
    MenuApp app;
    MainMenu menu;
};

// The boost button drops the shop in from 500 above its place (placed there before it is first drawn,
// at full alpha) and, pressed again once it stands, lifts it away while it fades, settling its coins.
// While the shop is on its way in or out the button does nothing; once it has gone, it opens a new one.
TEST(MainMenu, TheBoostShopDropsInAndRisesAwayAndTheButtonWaitsWhileItMoves) {
    ShopMenu m;
    MenuApp& app = m.app;
    const int home = ScaleForArtRes(130);
    m.menu.ButtonDepress(MainMenu::kBoostId);
    BoostWidget* shop = app.mBoostWidget;
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->mParent, &m.menu);
    EXPECT_EQ(app.CountSound(SOUND_BOOSTBARAPPEARS), 1);
    EXPECT_EQ(shop->alpha.GetValue(), 1.0);
    EXPECT_FALSE(shop->alpha.IsActive());
    EXPECT_TRUE(shop->offset.IsActive());
    EXPECT_LE(shop->mY, home - ScaleForArtRes(490)) << "placed above its home at once";
    EXPECT_TRUE(m.menu.BoostShopOpen());

    m.menu.ButtonDepress(MainMenu::kBoostId); // on its way in: nothing
    EXPECT_EQ(app.mBoostWidget, shop);
    EXPECT_TRUE(shop->offset.IsActive());
    EXPECT_EQ(app.CountSound(SOUND_MENUSPIN), 0);
    m.Run(12);
    EXPECT_GT(shop->mY, home - ScaleForArtRes(490));
    EXPECT_LT(shop->mY, home);
    m.Run(14);
    EXPECT_FALSE(shop->offset.IsActive());
    EXPECT_EQ(shop->mY, home) << "standing at its place";

    shop->pendingCoins = -7;
    m.menu.ButtonDepress(MainMenu::kBoostId);
    EXPECT_EQ(app.CountSound(SOUND_MENUSPIN), 1);
    EXPECT_EQ(shop->pendingCoins, 0) << "settled as it closes";
    EXPECT_TRUE(shop->alpha.IsActive());
    EXPECT_TRUE(shop->offset.IsActive());
    EXPECT_FALSE(m.menu.BoostShopOpen());
    EXPECT_TRUE(m.menu.mGameLogo.IsActive()) << "the logo comes back";
    m.Run(5);
    EXPECT_EQ(shop->alpha.GetValue(), 1.0) << "it keeps its alpha while it starts to rise";
    EXPECT_LT(shop->mY, home);
    m.menu.ButtonDepress(MainMenu::kBoostId); // on its way out: nothing
    EXPECT_EQ(app.mBoostWidget, shop);
    EXPECT_EQ(app.CountSound(SOUND_MENUSPIN), 1);
    EXPECT_EQ(app.CountSound(SOUND_BOOSTBARAPPEARS), 1);
    m.Run(25);
    EXPECT_EQ(shop->alpha.GetValue(), 0.0);
    EXPECT_FALSE(shop->offset.IsActive());
    EXPECT_LE(shop->mY, home - ScaleForArtRes(490)) << "gone above the screen";

    m.menu.ButtonDepress(MainMenu::kBoostId);
    EXPECT_EQ(app.CountSound(SOUND_BOOSTBARAPPEARS), 2) << "a closed shop opens again";
    ASSERT_NE(app.mBoostWidget, nullptr);
    EXPECT_EQ(app.mBoostWidget->alpha.GetValue(), 1.0);
}

// The boost button drops the shop in along its curve, one place per update (golden values of the curve
// "~paR ... ~####", 500 above its place to its place at 130, over 25 updates), and every frame the
// widget manager draws after an update shows the panel there and nothing of it where it stood before.
TEST(MainMenu, TheShopDropsInAlongItsCurveAndEveryFrameShowsItWhereItIs) {
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    DistinctSoundIds ids;
    MemoryImage panel;
    panel.Create(600, 80);
    const uint32_t magenta = 0xFFFF00FFu;
    std::fill(panel.GetBits(), panel.GetBits() + 600 * 80, magenta);
    MemoryImage* savedPanel = IMAGE_BOOSTBAR_BKG;
    IMAGE_BOOSTBAR_BKG = &panel;
    MenuApp app;
    MemoryImage screen;
    DrawFramesInto(app, screen, 1920, 1200);
    app.profile.currentUser = L"Ann";
    MainMenu menu;
    RunToMain(app, menu);
    app.DeleteAllDialogs();
    menu.Resize(0, 0, app.mWidth, app.mHeight);
    app.mWidgetManager->AddWidget(&menu);
    auto frame = [&] {
        app.UpdateOnce();
        app.mWidgetManager->DrawScreen();
    };
    frame();
    // The rows of the panel's centre column that show the panel: [top, bottom).
    auto shown = [&] {
        int top = -1, bottom = -1;
        for (int y = 0; y < screen.mHeight; ++y)
            if (screen.GetBits()[y * screen.mWidth + 960] == magenta) {
                if (top < 0) top = y;
                bottom = y + 1;
            }
        return std::pair{top, bottom};
    };

    menu.ButtonDepress(MainMenu::kBoostId);
    BoostWidget* shop = app.mBoostWidget;
    ASSERT_NE(shop, nullptr);
    const int golden[] = {-370, -342, -315, -287, -260, -232, -204, -177, -150, -123, -97, -72, -48,
                          -24,  -2,   18,   37,   55,   72,   86,   99,   110,  118,  124, 128, 130};
    EXPECT_EQ(shop->mY, golden[0]);
    for (int n = 1; n < static_cast<int>(std::size(golden)); ++n) {
        frame();
        ASSERT_EQ(app.mBoostWidget, shop);
        EXPECT_EQ(shop->mY, golden[n]) << "update " << n;
        const int bottom = shop->mY + 80;
        const std::pair<int, int> expected =
            bottom > 0 ? std::pair{std::max(shop->mY, 0), bottom} : std::pair{-1, -1};
        EXPECT_EQ(shown(), expected) << "frame " << n;
    }
    frame();
    EXPECT_EQ(shop->mY, 130) << "standing at its place";
    EXPECT_EQ(shown(), (std::pair{130, 210}));

    app.ProcessDeferredDeletes();
    app.DeleteAllDialogs();
    app.mWidgetManager->RemoveWidget(&menu);
    app.mWidgetManager->mScreenImage = nullptr;
    IMAGE_BOOSTBAR_BKG = savedPanel;
}

// The log-out button sends an open boost shop away (settled) before logging out, and the menu gives up
// its log-in wishes.
TEST(MainMenu, LogOutClosesTheShopFirst) {
    ShopMenu m;
    MenuApp& app = m.app;
    BoostWidget* shop = m.OpenShop();
    ASSERT_NE(shop, nullptr);
    shop->pendingCoins = -7;
    app.social.calls.clear();
    m.menu.mLoginWanted = true;
    m.menu.ButtonDepress(MainMenu::kLogoutId);
    EXPECT_TRUE(shop->alpha.IsActive());
    EXPECT_FALSE(m.menu.BoostShopOpen());
    EXPECT_EQ(shop->pendingCoins, 0);
    EXPECT_EQ(app.social.calls, std::vector<std::string>{"OnLoggedOut"});
    EXPECT_FALSE(m.menu.mLoginWanted);
    EXPECT_FALSE(m.menu.mAutoLogin);
    EXPECT_FALSE(m.menu.mFirstShow);
    m.Run(60);
    EXPECT_EQ(shop->alpha.GetValue(), 0.0);
}

// The menu takes no key and no click of its own: Escape and a click beside the standing shop, or on the
// shop itself, leave it open and unsettled; another of the menu's buttons sends it away, settled.
TEST(MainMenu, OnlyTheMenusButtonsCloseTheShopNotEscapeOrAClickBesideIt) {
    enum How { kEscape, kClickBeside, kClickOnShop, kHelp };
    for (How how : {kEscape, kClickBeside, kClickOnShop, kHelp}) {
        ShopMenu m;
        MenuApp& app = m.app;
        // The focus left elsewhere, as the options page leaves it with the browser view.
        app.mWidgetManager->SetFocus(nullptr);
        BoostWidget* shop = m.OpenShop();
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(app.mWidgetManager->mFocusWidget, nullptr) << how << ": the shop takes no focus away";
        shop->pendingCoins = -7;
        const Point at = shop->GetAbsPos();
        switch (how) {
        case kEscape:
            app.mWidgetManager->SetFocus(&m.menu);
            app.mWidgetManager->KeyDown(27);
            app.mWidgetManager->KeyUp(27);
            break;
        case kClickBeside:
        case kClickOnShop: {
            const int x = how == kClickOnShop ? at.mX + 2 : 2;
            const int y = how == kClickOnShop ? at.mY + 2 : app.mHeight - 2;
            app.mWidgetManager->MouseMove(x, y);
            app.mWidgetManager->MouseDown(x, y, 1);
            app.mWidgetManager->MouseUp(x, y, 1);
            break;
        }
        case kHelp:
            m.menu.ButtonDepress(MainMenu::kHelpId);
            EXPECT_NE(app.GetDialog(19), nullptr);
            break;
        }
        const bool sent = how == kHelp;
        ASSERT_EQ(app.mBoostWidget, shop) << how;
        EXPECT_EQ(m.menu.BoostShopOpen(), !sent) << how;
        EXPECT_EQ(shop->pendingCoins, sent ? 0 : -7) << how << ": settled only as it is sent away";
        shop->pendingCoins = 0;
        m.Run(52);
        EXPECT_EQ(shop->alpha.GetValue(), sent ? 0.0 : 1.0) << how;
    }
}

TEST(FacebookWidget, OfflineButtonsAskForScreensThatItsUpdateCarriesOut) {
    MenuApp app;
    FacebookWidget& social = app.social;
    EXPECT_FALSE(social.mLoggedIn);
    EXPECT_EQ(social.mPostGameFade.GetValue(), 0.0) << "unset until a page or the results screen sets it";
    social.ButtonDepress(0);
    EXPECT_EQ(social.mLoginState, 0);
    social.ButtonDepress(101);
    EXPECT_EQ(social.mPendingCommand, "PlayAgain");
    social.Update();
    EXPECT_EQ(app.newGames, 1);
    EXPECT_TRUE(social.mPendingCommand.empty());

    Board board;
    app.mBoard = &board;
    ScopedMainMenu menu(app);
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

namespace Sorvan::Test {

// The stored tip index counts the program's ends: the first start (index 0) shows no loading tip, each
// later one the tip before its index, counting round the list.
TEST(MainMenu, ASecondStartShowsTheLoadingTipBeforeItsIndex) {
    std::vector<std::string> fontLog;
    RecordingFont font{fontLog, "tip"};
    Font* savedFont = FONT_LOADER_TIP;
    FONT_LOADER_TIP = &font;
    const char* const none = "";
    for (auto [index, shown] : {std::pair{0, none}, std::pair{1, "Swap two gems."},
                                std::pair{2, "Line up three."}, std::pair{3, "Swap two gems."}}) {
        MenuApp app;
        app.mArtRes = 600;
        app.mTips = {L"Swap two gems.", L"Line up three."};
        app.mTipIndex = index;
        MainMenu menu;
        app.mWidgetManager->AddWidget(&menu);
        menu.Init();
        menu.mTip.SetFixed(1);
        menu.mSmoothedProgress = 0.5f;
        fontLog.clear();
        MemoryImage target;
        target.Create(40, 30);
        Graphics g(&target);
        menu.Draw(&g);
        if (*shown == 0) {
            EXPECT_TRUE(fontLog.empty()) << index;
        } else {
            ASSERT_EQ(fontLog.size(), 1u) << index;
            EXPECT_EQ(fontLog[0].rfind(std::string("tip:") + shown + "@", 0), 0u) << fontLog[0];
        }
        app.mWidgetManager->RemoveWidget(&menu);
    }
    FONT_LOADER_TIP = savedFont;
}

} // namespace Sorvan::Test
