#include "framework/anim/QivAnim.h"
#include "framework/display/DDInterface.h"
#include "game/app/Quor3BoardHost.h"
#include "framework/sound/CustomBassMusicInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/BoostWidget.h"
#include "game/app/HelpDialog.h"
#include "game/app/MainMenu.h"
#include "game/app/OptionsDialog.h"
#include "game/app/Quor3Dialog.h"
#include "game/app/ResizeWidget.h"
#include "game/app/TooltipManager.h"
#include "game/app/UnderDialogWidget.h"
#include "game/app/WindowedButtonWidget.h"
#include "game/board/ZarnBoard.h"
#include "game/online/WebBrowserWidget.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/InFolder.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/qan/QanWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <tuple>

namespace Sorvan::Test {

namespace {

// The social widget's side of the dialog answers, noted in order.
class AnsweringSocialWidget : public FacebookWidget {
public:
    void PostScoreReport() override { calls.push_back("PostScoreReport"); }
    void ClearMainView() override { calls.push_back("ClearMainView"); }
    void OnLoggedOut() override { calls.push_back("OnLoggedOut"); }
    void ShowLoginPage() override { calls.push_back("ShowLoginPage"); }
    void QueueUpdateData() override { calls.push_back("QueueUpdateData"); }
    void SendCoinBalance() override { calls.push_back("SendCoinBalance"); }
    void ButtonDepress(int id) override { calls.push_back("ButtonDepress " + std::to_string(id)); }
    // The widget's own update counts nothing: the updates it was given are counted here.
    void Update() override {
        ++updates;
        FacebookWidget::Update();
    }
    std::vector<std::string> calls;
    int updates = 0;
};

class ConfirmingOptionsDialog : public OptionsDialog {
public:
    ConfirmingOptionsDialog() : OptionsDialog(false) {}
    void ConfirmPending() override { ++confirmed; }
    int confirmed = 0;
};

// The game application with its menu, snapshot and social widget replaced by recorders.
class ServicesApp : public TestGameApp {
public:
    ServicesApp() { mSocialWidget = &answering; }
    ~ServicesApp() override {
        Background::WaitForAllLoads();
        mSocialWidget = nullptr;
    }
    void StartGameFromMenu() override { ++menuGamesStarted; }
    bool Is3DAccelerated() override { return threeD; }
    OptionsDialog* MenuOptionsDialog() override { return &menuOptions; }
    MemoryImage* TakeMenuSnapshot() override {
        ++snapshots;
        return &snapshot;
    }
    AnsweringSocialWidget answering;
    ConfirmingOptionsDialog menuOptions;
    MemoryImage snapshot;
    int snapshots = 0;
    int menuGamesStarted = 0;
    bool threeD = false;
};

class Services : public ::testing::Test {
protected:
    Services() {
        savedSounds = {SOUND_VOICE_GOODBYE, SOUND_RESETLINE};
        SOUND_VOICE_GOODBYE = 77;
        SOUND_RESETLINE = 78;
    }
    ~Services() override {
        app.DeleteAllDialogs();
        if (app.mBoard) {
            app.mBoard->game->gameOverTicks = 1; // no saved game from a test
            if (app.mBoard->mParent) app.mBoard->mParent->RemoveWidget(app.mBoard);
            delete app.mBoard;
            app.mBoard = nullptr;
        }
        app.ProcessDeferredDeletes();
        SOUND_VOICE_GOODBYE = savedSounds[0];
        SOUND_RESETLINE = savedSounds[1];
    }
    const RecordingSoundInstance* Voice(unsigned id, size_t n = 0) {
        auto found = app.silence.InstancesOf(id);
        return n < found.size() ? found[n] : nullptr;
    }
    RecordingSoundInstance* MutableVoice(unsigned id) {
        return const_cast<RecordingSoundInstance*>(Voice(id));
    }
    Quor3Dialog* Show(int id, int buttonMode = Dialog::BUTTONS_YES_NO) {
        return static_cast<Quor3Dialog*>(
            app.ShowDialog(id, true, L"Q", L"?", L"", buttonMode)->GetDialogWidget());
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    ServicesApp app;
    std::array<int, 2> savedSounds;
};

enum { A = 11, B = 12, C = 13 };

TEST_F(Services, AnInterruptingVoiceFadesThePlayingOneOutAndStartsWhenItIsSilent) {
    app.PlayVoice(A, 0.8, -1);
    app.UpdateVoices();
    ASSERT_TRUE(Voice(A));
    EXPECT_EQ(1, Voice(A)->plays);
    EXPECT_DOUBLE_EQ(0.8, Voice(A)->volume);

    app.PlayVoice(B, 1.0, -2);
    double expected = 0.8;
    for (int i = 0; i < 15; ++i) {
        app.UpdateVoices();
        expected -= 0.05;
        EXPECT_NEAR(expected, Voice(A)->volume, 1e-9) << "update " << i;
        EXPECT_EQ(0, Voice(B)->plays);
    }
    app.UpdateVoices();
    EXPECT_EQ(0.0, Voice(A)->volume);
    EXPECT_TRUE(Voice(A)->released);
    EXPECT_EQ(1, Voice(B)->plays);
    EXPECT_EQ(B, app.mCurrentVoiceId);
    EXPECT_EQ(-1, app.mPendingVoiceId);
}

TEST_F(Services, OfTwoVoicesAskedInOneUpdateOnlyTheSecondWaits) {
    app.PlayVoice(A, 1.0, -1);
    app.UpdateVoices();
    app.PlayVoice(B, 1.0, -1);
    app.PlayVoice(C, 1.0, -1);
    EXPECT_TRUE(Voice(B)->released);
    for (int i = 0; i < 50; ++i)
        app.UpdateVoices();
    EXPECT_EQ(1.0, Voice(A)->volume) << "a voice that may not interrupt waits for the end";
    EXPECT_EQ(0, Voice(C)->plays);

    MutableVoice(A)->finished = true;
    app.UpdateVoices();
    EXPECT_EQ(1, Voice(C)->plays);
    EXPECT_EQ(0, Voice(B)->plays);
}

TEST_F(Services, AVoiceMayInterruptTheOneItNames) {
    app.PlayVoice(A, 1.0, -1);
    app.UpdateVoices();
    app.PlayVoice(B, 1.0, A);
    EXPECT_TRUE(app.mPendingMayInterrupt);
    app.PlayVoice(C, 1.0, B);
    EXPECT_TRUE(app.mPendingMayInterrupt) << "it names the waiting voice, which could interrupt";
    app.PlayVoice(B, 1.0, C + 100);
    EXPECT_FALSE(app.mPendingMayInterrupt);
}

TEST_F(Services, TheGoodbyeCountsDown125UpdatesThenShutsDownAndASecondCallDoesNothing) {
    app.mTooltipManager = nullptr; // the recorder is no widget of the tree
    app.QuitWithGoodbye();
    EXPECT_EQ(125, app.mQuitCountdown);
    EXPECT_EQ(std::vector<int>{77}, app.voices);
    for (int i = 0; i < 10; ++i)
        app.UpdateOnce();
    app.QuitWithGoodbye();
    EXPECT_EQ(115, app.mQuitCountdown);
    EXPECT_EQ(std::vector<int>{77}, app.voices);
    for (int i = 0; i < 114; ++i)
        app.UpdateOnce();
    EXPECT_FALSE(app.mShutdown);
    app.UpdateOnce();
    EXPECT_TRUE(app.mShutdown);
}

TEST_F(Services, ABackgroundWindowFreezesAtOnceOrAfter35UpdatesOfARunningGame) {
    auto fullUpdates = [this](int n) {
        const int before = app.mUpdateCount;
        for (int i = 0; i < n; ++i)
            app.UpdateOnce();
        return app.mUpdateCount - before;
    };
    EXPECT_EQ(3, fullUpdates(3));
    app.mHasFocus = false;
    EXPECT_EQ(0, fullUpdates(5));
    EXPECT_EQ(5, app.answering.updates) << "the social widget keeps working";

    ZarnBoard board;
    app.mBoard = &board;
    app.mHasFocus = true;
    fullUpdates(1);
    app.mHasFocus = false;
    EXPECT_EQ(0, fullUpdates(1)) << "a board whose game has not begun holds nothing up";
    board.game->gameStats[Stat::Moves] = 1;
    app.mHasFocus = true;
    fullUpdates(1);
    app.mHasFocus = false;
    EXPECT_EQ(35, fullUpdates(36));
    EXPECT_EQ(0, fullUpdates(10));
    app.mUnfocusedUpdateCount = -10; // a dialog button the mouse left
    EXPECT_EQ(45, fullUpdates(50));
    app.mBoard = nullptr;
}

// While the social widget works on a page of its own (any log-in state but idle) a window in the
// background runs whole: only an idle widget lets it freeze.
TEST_F(Services, ABackgroundWindowRunsOnWhileTheSocialWidgetWorksOnAPage) {
    for (int state : {0, 2, 3, 11, 14}) {
        app.mHasFocus = true;
        app.UpdateOnce();
        app.mHasFocus = false;
        app.answering.mLoginState = state;
        const int before = app.mUpdateCount;
        for (int i = 0; i < 5; ++i)
            app.UpdateOnce();
        EXPECT_EQ(app.mUpdateCount - before, state == 0 ? 0 : 5) << state;
    }
    app.answering.mLoginState = 0;
    app.mHasFocus = true;
}

TEST_F(Services, TheCoinBalance) {
    Board board;
    app.profile.stats[Stat::Coins] = 1200;
    EXPECT_EQ(1200, app.GetCoinBalance());
    app.profile.stats[Stat::Coins] = -5;
    EXPECT_EQ(0, app.GetCoinBalance());

    app.answering.mLoggedIn = true;
    app.answering.mCoins = 500;
    EXPECT_EQ(500, app.GetCoinBalance());
    app.mBoard = &board;
    board.game->coinsCollected = 40;
    EXPECT_EQ(540, app.GetCoinBalance());
    board.game->gameOverTicks = 1;
    EXPECT_EQ(500, app.GetCoinBalance()) << "an ended board has paid its coins in";
    app.mBoard = nullptr;

    app.AddCoins(25);
    EXPECT_EQ(525, app.answering.mCoins);
    app.answering.mLoggedIn = false;
    app.AddCoins(25);
    EXPECT_EQ(20, app.profile.stats[Stat::Coins]);
    EXPECT_EQ((std::vector<std::string>{"SendCoinBalance", "SendCoinBalance"}), app.answering.calls);

    // An edited profile's balance at either end of its range stays there.
    app.profile.stats[Stat::Coins] = std::numeric_limits<int32_t>::max();
    app.AddCoins(25);
    EXPECT_EQ(std::numeric_limits<int32_t>::max(), app.profile.stats[Stat::Coins]);
    app.profile.stats[Stat::Coins] = std::numeric_limits<int32_t>::min();
    app.AddCoins(-25);
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), app.profile.stats[Stat::Coins]);
}

TEST_F(Services, BoostPricesComeFromTheServiceOnlyOnlineAndWhenItGaveOne) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((std::array<int, 5>{3000, 4000, 3000, 2000, 2000}[i]), app.GetBoostPrice(i)) << i;
    app.answering.mLoggedIn = true;
    EXPECT_EQ(5500, app.GetBoostPrice(2)) << "the service's list before it answered";
    app.mServerBoostPrices[2] = 0;
    EXPECT_EQ(3000, app.GetBoostPrice(2));
    app.mServerBoostPrices[2] = 1234;
    EXPECT_EQ(1234, app.GetBoostPrice(2));
    EXPECT_EQ(0, app.GetBoostPrice(5));
    EXPECT_EQ(0, app.GetBoostPrice(-1));

    const std::pair<const char*, int> keys[] = {{"5Sec", 0},     {"FreeMult", 1}, {"Mystery", 2},
                                                {"Detonate", 3}, {"Scramble", 4}, {"scramble", -1},
                                                {"", -1},        {"5Sec ", -1}};
    for (const auto& [key, index] : keys)
        EXPECT_EQ(index, BoostIndexFromKey(key)) << key;
}

TEST_F(Services, TheBoostShopReplacesAnOpenOneAndNotesThatBoostsAreOwned) {
    app.ShowBoostWidget(100, 0, nullptr, 1);
    BoostWidget* first = app.mBoostWidget;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->mAnimated);
    EXPECT_EQ(1, first->mZOrder);
    EXPECT_EQ(app.mWidgetManager, first->mParent);
    EXPECT_EQ(0u, app.profile.tipFlags & 0x80);

    Widget parent;
    app.mWidgetManager->AddWidget(&parent);
    app.profile.offlineBoostGames[3] = 2;
    app.ShowBoostWidget(0, 0, &parent, 0);
    EXPECT_NE(first, app.mBoostWidget);
    EXPECT_FALSE(app.mWidgetManager->HasWidget(first));
    EXPECT_EQ(&parent, app.mBoostWidget->mParent);
    EXPECT_EQ(0x80u, app.profile.tipFlags & 0x80);
    parent.RemoveWidget(app.mBoostWidget);
    app.DeferDelete(app.mBoostWidget);
    app.mBoostWidget = nullptr;
    app.mWidgetManager->RemoveWidget(&parent);
}

TEST_F(Services, TheDimBehindDialogsFadesIn5AndOut4HundredthsAndHidesAtZero) {
    UnderDialogWidget* under = app.GetUnderDialogWidget();
    Quor3Dialog* dialog = Show(0);
    app.UpdateUnderDialogFade();
    EXPECT_TRUE(under->mVisible);
    EXPECT_EQ(100, under->mUpdateCnt);
    EXPECT_FLOAT_EQ(0.05f, app.mUnderDialogFade);
    auto behind = std::find(app.mWidgetManager->mWidgets.begin(), app.mWidgetManager->mWidgets.end(), dialog);
    ASSERT_NE(app.mWidgetManager->mWidgets.begin(), behind);
    EXPECT_EQ(under, *std::prev(behind));
    for (int i = 0; i < 30; ++i)
        app.UpdateUnderDialogFade();
    EXPECT_EQ(1.0f, app.mUnderDialogFade);

    app.KillDialog(0);
    app.UpdateUnderDialogFade();
    EXPECT_FLOAT_EQ(0.96f, app.mUnderDialogFade);
    int steps = 1;
    while (app.mUnderDialogFade > 0 && steps < 100) {
        EXPECT_TRUE(under->mVisible);
        app.UpdateUnderDialogFade();
        ++steps;
    }
    EXPECT_EQ(0.0f, app.mUnderDialogFade);
    EXPECT_NEAR(25, steps, 1);
    EXPECT_FALSE(under->mVisible);
}

// While a dialog is open the shown dim is marked for drawing with every update, its fade settled or not;
// as it lifts only its own update (which needs the window's focus) marks it.
TEST_F(Services, TheDimIsMarkedWithEveryUpdateWhileADialogIsOpenAndNotAsItLifts) {
    UnderDialogWidget* under = app.GetUnderDialogWidget();
    Show(0);
    for (int i = 0; i < 30; ++i)
        app.UpdateUnderDialogFade();
    ASSERT_EQ(1.0f, app.mUnderDialogFade);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool marked;
    };
    const Step steps[] = {
        {"a settled dim under an open dialog", [] {}, true},
        {"the dialog gone, the dim lifting", [&] { app.KillDialog(0); }, false},
    };
    for (const Step& step : steps) {
        step.change();
        under->mDirty = false;
        app.UpdateUnderDialogFade();
        EXPECT_TRUE(under->mVisible) << step.what;
        EXPECT_EQ(step.marked, under->mDirty) << step.what;
    }
}

// The tip dialog leaves the board undimmed, and the welcome dialog (dialog 1 without buttons) the menu,
// signed in or not; dialog 1 with buttons (the new-user dialog) dims as the others do.
TEST_F(Services, TheTipAndWelcomeDialogsDoNotDimAndTheNewUserDialogDoes) {
    Show(18);
    app.UpdateUnderDialogFade();
    EXPECT_EQ(0.0f, app.mUnderDialogFade);
    app.KillDialog(18);
    Show(1, Dialog::BUTTONS_NONE);
    for (int i = 0; i < 3; ++i)
        app.UpdateUnderDialogFade();
    EXPECT_EQ(0.0f, app.mUnderDialogFade);
    EXPECT_FALSE(app.GetUnderDialogWidget()->mVisible);
    app.KillDialog(1);
    Show(1, Dialog::BUTTONS_OK_CANCEL);
    app.UpdateUnderDialogFade();
    EXPECT_FLOAT_EQ(0.05f, app.mUnderDialogFade);
    app.KillDialog(1);
    Show(1, Dialog::BUTTONS_FOOTER);
    app.UpdateUnderDialogFade();
    EXPECT_FLOAT_EQ(0.1f, app.mUnderDialogFade);
}

TEST_F(Services, TheDimIsBlackAt160TimesTheFade) {
    MemoryImage screen;
    screen.Create(4, 4);
    Graphics g(&screen);
    g.SetColor(Color(255, 255, 255));
    g.FillRect(0, 0, 4, 4);
    app.mWidth = app.mHeight = 4;
    app.mUnderDialogFade = 1.0f;
    UnderDialogWidget under;
    under.Draw(&g);
    const uint32_t pixel = screen.GetBits()[5];
    EXPECT_NEAR(95, static_cast<int>(pixel & 0xFF), 1);
}

TEST_F(Services, ANewGameTakesASnapshotOnlyWhenABoardExists) {
    app.mFreshBoard = true;
    app.StartNewGame();
    ASSERT_TRUE(app.mBoard);
    EXPECT_EQ(0, app.snapshots);
    EXPECT_EQ(nullptr, app.mBoard->restartPicture);
    EXPECT_EQ(250, app.mBoard->game->startCountdown) << "the first game shows how to play";
    EXPECT_TRUE(app.mBoard->showHelpAtStart);
    EXPECT_EQ((std::vector<std::string>{"FadeOut", "Play"}), app.music);
    EXPECT_TRUE(app.mWidgetManager->HasWidget(app.mBoard));
    EXPECT_EQ(app.mBoard, app.mWidgetManager->mFocusWidget);
    EXPECT_EQ(0, app.CountSound(78));
    EXPECT_EQ(0, app.mBoard->restartFlash.GetValue()) << "no picture flashes over a first game";

    Board* first = app.mBoard;
    first->game->gameOverTicks = 1;
    app.StartNewGame();
    EXPECT_EQ(1, app.snapshots);
    EXPECT_NE(first, app.mBoard);
    EXPECT_FALSE(app.mWidgetManager->HasWidget(first));
    EXPECT_EQ(&app.snapshot, app.mBoard->restartPicture);
    EXPECT_EQ(50, app.mBoard->game->startCountdown);
    EXPECT_FALSE(app.mBoard->showHelpAtStart);
    EXPECT_EQ(1, app.CountSound(78));
    // The PLAY ball's picture flashes over the new board with the sweep: from 0.44 up to nearly full at
    // 80 updates, and gone after 180.
    const int start = app.mUpdateCount.load();
    for (auto [after, low, high] : {std::tuple{0, 0.43, 0.46}, {80, 0.9, 1.0}, {180, 0.0, 0.0}}) {
        app.mUpdateCount = start + after;
        EXPECT_GE(app.mBoard->restartFlash.GetValue(), low) << after;
        EXPECT_LE(app.mBoard->restartFlash.GetValue(), high) << after;
    }
    app.mUpdateCount = start;

    app.mBoard->game->gameOverTicks = 1;
    app.mBoard->restartPicture = nullptr;
    if (app.mBoard->mParent) app.mBoard->mParent->RemoveWidget(app.mBoard);
    delete app.mBoard;
    app.mBoard = nullptr;
    app.profile.tipFlags = 1;
    app.StartNewGame();
    EXPECT_EQ(120, app.mBoard->game->startCountdown);
    EXPECT_FALSE(app.mBoard->showHelpAtStart);
}

struct Answer {
    int dialog, button;
    std::vector<std::string> calls;
};

TEST_F(Services, TheDialogAnswersReachTheSocialWidgetAndCloseTheDialog) {
    const Answer answers[] = {
        {0, 1000, {}},
        {16, 1000, {"PostScoreReport"}},
        {16, 1001, {"OnLoggedOut"}},
        {17, 1001, {"OnLoggedOut"}},
        {25, 1000, {"OnLoggedOut"}},
        {25, 1001, {}},
        {26, 1000, {"OnLoggedOut"}},
        {27, 1000, {"ShowLoginPage"}},
        {27, 1001, {}},
        {33, 1001, {}},
        {36, 1001, {"OnLoggedOut"}},
        {37, 1000, {"ButtonDepress 101"}},
        {37, 1001, {"ButtonDepress 101"}},
    };
    for (const Answer& a : answers) {
        app.answering.calls.clear();
        Quor3Dialog* dialog = Show(a.dialog);
        app.DialogButtonDepress(a.dialog, a.button);
        EXPECT_EQ(a.calls, app.answering.calls) << a.dialog << " " << a.button;
        EXPECT_TRUE(dialog->mClosing) << a.dialog << " " << a.button;
        EXPECT_EQ(0, app.mQuitCountdown);
    }
}

TEST_F(Services, QuitAndVersionErrorSayGoodbye) {
    for (int id : {33, 36}) {
        app.mQuitCountdown = 0;
        Show(id);
        app.DialogButtonDepress(id, 1000);
        EXPECT_EQ(125, app.mQuitCountdown) << id;
    }
}

TEST_F(Services, TheScoreReportErrorsYesStartsANewGameAndClearsThePage) {
    Show(17);
    app.DialogButtonDepress(17, 1000);
    EXPECT_TRUE(app.mBoard);
    EXPECT_EQ(std::vector<std::string>{"ClearMainView"}, app.answering.calls);
}

TEST_F(Services, AnOptionsQuestionConfirmsTheOpenOptionsOrTheMenus) {
    Show(24);
    app.DialogButtonDepress(24, 1001);
    EXPECT_EQ(0, app.menuOptions.confirmed);
    Show(24);
    app.DialogButtonDepress(24, 1000);
    EXPECT_EQ(1, app.menuOptions.confirmed);

    auto* open = new ConfirmingOptionsDialog();
    app.AddDialog(21, open);
    Show(24);
    app.DialogButtonDepress(24, 1000);
    EXPECT_EQ(1, open->confirmed);
    EXPECT_EQ(1, app.menuOptions.confirmed);
}

TEST_F(Services, TheFirstHowToPlayBeforeAnyBoardLeadsIntoAGame) {
    // The help dialog closes on its own curve.
    auto* reference = new HelpDialog(false);
    app.AddDialog(19, reference);
    app.DialogButtonDepress(19, 1000);
    EXPECT_EQ(0, app.menuGamesStarted);
    EXPECT_TRUE(reference->mClosing);
    app.KillDialog(19);

    auto* first = new HelpDialog(true);
    app.AddDialog(19, first);
    app.DialogButtonDepress(19, 1000);
    EXPECT_EQ(1, app.menuGamesStarted);
    EXPECT_TRUE(first->mClosing);
}

TEST_F(Services, TheSmallerOverrides) {
    EXPECT_TRUE(app.IsAltKeyHandled('m'));
    EXPECT_TRUE(app.IsAltKeyHandled('M'));

    app.AppGotFocus();
    EXPECT_TRUE(app.answering.calls.empty());
    app.OpenURL("ftp://example.invalid/", false); // refused by the base, but noted
    app.AppGotFocus();
    app.AppGotFocus();
    EXPECT_EQ(std::vector<std::string>{"QueueUpdateData"}, app.answering.calls);

    Show(0);
    Quor3Dialog* newest = Show(5);
    EXPECT_EQ(newest, app.mWidgetManager->mFocusWidget);
}

TEST_F(Services, TheCoinPictureFollowsTheSignIn) {
    MemoryImage gold, silver;
    MemoryImage* saved[2] = {IMAGE_COIN_GOLD, IMAGE_COIN_SILVER};
    IMAGE_COIN_GOLD = &gold;
    IMAGE_COIN_SILVER = &silver;
    app.UpdateCoinImage();
    EXPECT_EQ(&silver, app.mCoinImage);
    app.answering.mLoggedIn = true;
    app.UpdateCoinImage();
    EXPECT_EQ(&gold, app.mCoinImage);
    IMAGE_COIN_GOLD = saved[0];
    IMAGE_COIN_SILVER = saved[1];
}

TEST_F(Services, TheCoinCounterCentresItsAmountInTheOnlineOrOfflineColour) {
    std::vector<std::string> log;
    RecordingFont font(log, "score");
    Font* saved = FONT_SCORE;
    FONT_SCORE = &font;
    MemoryImage screen;
    screen.Create(8, 8);
    Graphics g(&screen);
    app.DrawCoinCounter(500, &g, 12345, 300, false);
    app.answering.mLoggedIn = true;
    app.DrawCoinCounter(500, &g, 7, 300, false);
    app.DrawCoinCounter(500, &g, 7, 300, true);
    FONT_SCORE = saved;
    // 14 right of x, less half the text's width (10 pixels a character).
    EXPECT_EQ(
        (std::vector<std::string>{"score:12,345@484,300[255,255,255,255]", "score:7@509,300[255,255,0,255]",
                                  "score:7@509,300[255,255,255,255]"}),
        log);
}

// The coin picture stands 28 left of the amount's half width from x and 32 above the baseline, whatever
// its size.
TEST_F(Services, TheCoinStandsAtItsPlaceBesideTheAmount) {
    std::vector<std::string> log;
    RecordingFont font(log, "score");
    MemoryImage coin;
    coin.Create(48, 48);
    std::fill(coin.GetBits(), coin.GetBits() + 48 * 48, 0xFFFF0000u);
    Font* savedFont = FONT_SCORE;
    MemoryImage* savedCoin = IMAGE_DIALOG_SILVER_COIN;
    FONT_SCORE = &font;
    IMAGE_DIALOG_SILVER_COIN = &coin;
    MemoryImage screen;
    screen.Create(1000, 600);
    Graphics g(&screen);
    app.DrawCoinCounter(500, &g, 12345, 300, true);
    FONT_SCORE = savedFont;
    IMAGE_DIALOG_SILVER_COIN = savedCoin;
    ASSERT_EQ(std::vector<std::string>{"score:12,345@484,300[255,255,255,255]"}, log);
    int left = 1000, right = -1, top = 600, bottom = -1;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1000; ++x)
            if (screen.GetBits()[y * 1000 + x] == 0xFFFF0000u) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(Rect(500 - 30 - 28, 300 - 32, 48, 48), Rect(left, top, right - left + 1, bottom - top + 1));
}

// Notes every widget taken out of the tree, in order.
class RemovalRecordingManager : public WidgetManager {
public:
    using WidgetManager::WidgetManager;
    void RemoveWidget(Widget* widget) override {
        removed.push_back(widget);
        WidgetManager::RemoveWidget(widget);
    }
    std::vector<Widget*> removed;
};

TEST_F(Services, PreShutdownTakesTheGamesWidgetsOutOfTheTreeInOrderAndMovesTheTip) {
    delete app.mWidgetManager;
    auto* manager = new RemovalRecordingManager(&app);
    app.mWidgetManager = manager;
    auto* tooltips = new TooltipManager();
    app.mTooltipManager = tooltips;
    app.mWidgetManager->AddWidget(tooltips);
    Background* backdrops[3];
    for (Background*& b : backdrops) {
        b = new Background("images\\1200\\backgrounds\\zarn\\zarn.qan");
        app.mWidgetManager->AddWidget(b);
    }
    std::copy(std::begin(backdrops), std::end(backdrops), app.mBackgrounds);
    auto* menu = new MainMenu();
    app.mMainMenu = menu;
    app.mWidgetManager->AddWidget(menu);
    app.StartNewGame();
    Board* board = app.mBoard;
    board->game->gameOverTicks = 1;
    app.ShowBoostWidget(0, 0, nullptr, 0);
    BoostWidget* shop = app.mBoostWidget;
    auto* windowed = new WindowedButtonWidget(&app);
    auto* resize = new ResizeWidget();
    app.mWindowedButton = windowed;
    app.mResizeWidget = resize;
    app.mWidgetManager->AddWidget(windowed);
    app.mWidgetManager->AddWidget(resize);
    UnderDialogWidget* under = app.GetUnderDialogWidget();
    app.mWidgetManager->AddWidget(under);
    app.mTipIndex = 4;
    manager->removed.clear();

    app.PreShutdown();
    EXPECT_EQ(5, app.mTipIndex) << "the next start shows the next tip";
    const std::vector<Widget*> order{menu,         board,    shop,     backdrops[0], backdrops[1],
                                     backdrops[2], tooltips, windowed, resize,       under};
    EXPECT_EQ(order, manager->removed);
    for (Widget* w : order)
        EXPECT_FALSE(app.mWidgetManager->HasWidget(w));
    EXPECT_EQ(nullptr, app.mMainMenu);
    EXPECT_EQ(nullptr, app.mBoard);
    EXPECT_EQ(nullptr, app.mBoostWidget);
    EXPECT_EQ(nullptr, app.mTooltipManager);
    for (Background* b : app.mBackgrounds)
        EXPECT_EQ(nullptr, b);
    EXPECT_EQ(nullptr, app.mWindowedButton);
    EXPECT_EQ(nullptr, app.mResizeWidget);
    EXPECT_EQ(nullptr, app.mUnderDialogWidget);
    app.ProcessDeferredDeletes();
}

TEST_F(Services, ASlowMenuGivesTheBoardTheLighterBackdrop) {
    // The application owns its backdrops and its menu.
    auto* main = new Background("images\\1200\\backgrounds\\zarn\\zarn.qan");
    auto* light = new Background("images\\1200\\backgrounds\\zarn_lo\\zarn_lo.qan");
    app.mBackgrounds[0] = main;
    app.mBackgrounds[1] = light;
    auto* menu = new MainMenu();
    app.mMainMenu = menu;
    struct Case {
        float bestFrameRate;
        Background* expected;
    } cases[] = {{0, light}, {249.9f, light}, {250, main}, {600, main}};
    for (const Case& c : cases) {
        menu->mBestFrameRate = c.bestFrameRate;
        app.StartNewGame();
        ASSERT_TRUE(app.mBoard);
        EXPECT_EQ(c.expected, app.mBoard->background) << c.bestFrameRate;
        EXPECT_TRUE(app.mWidgetManager->HasWidget(c.expected));
        app.mBoard->game->gameOverTicks = 1;
        app.mBoard->restartPicture = nullptr;
    }
    app.mMainMenu = nullptr;
    delete menu;
    app.StartNewGame();
    EXPECT_EQ(main, app.mBoard->background) << "without a menu, the main backdrop";
    app.mBoard->game->gameOverTicks = 1;
    app.mBoard->restartPicture = nullptr;
}

// A backdrop animation of six frames whose score marks stand on frames 2 and 4.
std::string MarkedBackdrop() {
    QanFile qan;
    qan.width = 16;
    qan.height = 16;
    qan.mainSprite.frames.resize(6);
    qan.mainSprite.frames[2].commands = {{"waitForScore", ""}};
    qan.mainSprite.frames[4].commands = {{"waitForScore", ""}};
    return WriteQan(qan);
}

// Two games in a row on one shared backdrop: the second starts it over (full speed at once, no stage
// raised or passed, its animation back on its first frame), so its score marks pass as the first
// game's did. The main backdrop is loaded at once too, though the lighter one was chosen.
TEST_F(Services, ASecondGameOnTheSharedBackdropPassesItsStagesAsTheFirstDid) {
    DistinctSoundIds ids;
    app.threeD = true;
    app.mLoaded = true;
    scratch.WriteFile("images/1200/backgrounds/marks/marks.qan", MarkedBackdrop());
    InFolder in(scratch.Path());
    auto* main = new Background("images\\1200\\backgrounds\\marks\\marks.qan");
    auto* light = new Background("images\\1200\\backgrounds\\marks\\marks.qan");
    for (Background* b : {main, light})
        b->mKeepPicture = true;
    app.mBackgrounds[0] = main;
    app.mBackgrounds[1] = light;
    auto menu = std::make_unique<MainMenu>();
    app.mMainMenu = menu.get();
    const auto passed = [this] { return app.CountSound(SOUND_BACKGROUND_CHANGE); };
    const auto run = [&](int updates) {
        for (int i = 0; i < updates; ++i) {
            ++app.mUpdateCount;
            light->Update();
        }
    };

    app.StartNewGame();
    ASSERT_EQ(app.mBoard->background, light) << "a menu that never ran fast asks for the lighter one";
    EXPECT_EQ(main->GetLoadState(), Background::kAnimationDone);
    QivAnim* animation = light->EnsureAnimation(false);
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(animation->GetMainSprite(), nullptr);
    run(800); // from standstill to full speed, then held at the first mark
    EXPECT_EQ(passed(), 0);
    for (int stage : {1, 2}) {
        light->SetOldMultiplier(stage);
        run(100);
        EXPECT_EQ(passed(), stage);
    }

    app.mBoard->game->gameOverTicks = 1;
    app.StartNewGame();
    EXPECT_EQ(app.mBoard->background, light);
    EXPECT_EQ(light->mScoreStage, 0);
    EXPECT_EQ(light->mPassedStages, 0);
    EXPECT_EQ(light->mSpeed.GetValue(), 1.0);
    EXPECT_FALSE(light->mSpeed.IsActive());
    EXPECT_EQ(animation->mMainInst->mFrame, 0.0f);
    run(100);
    EXPECT_EQ(passed(), 2) << "held at the first mark again";
    light->SetOldMultiplier(1);
    run(100);
    EXPECT_EQ(passed(), 3) << "the first stage passes as it did in the first game";
    app.mMainMenu = nullptr;
}

// Alt+M puts a new music interface in place of the old and reads the music definitions into it; Ctrl+T
// switches the web views' render mode between its two values, and each key does nothing without its
// modifier.
TEST_F(Services, AltMReloadsTheMusicAndCtrlTSwitchesTheWebViewsRenderMode) {
    scratch.WriteFile("properties/music.xml",
                      "<Music><DefaultEvents><Event Name=\"FadeOut\" Volume=\"0\"/></DefaultEvents></Music>");
    InFolder in(scratch.Path());
    app.mMusicInterface = nullptr;
    app.mCustomMusicInterface = nullptr;
    app.HandleDebugKey('M');
    EXPECT_EQ(app.mMusicInterface, nullptr) << "M alone";
    app.mAltDown = true;
    app.HandleDebugKey('M');
    app.mAltDown = false;
    ASSERT_NE(app.mCustomMusicInterface, nullptr);
    EXPECT_EQ(app.mMusicInterface, app.mCustomMusicInterface);
    EXPECT_EQ(app.mCustomMusicInterface->mDefaultEvents.count(L"FADEOUT"), 1u) << "the definitions are read";
    delete app.mMusicInterface;
    app.mMusicInterface = nullptr;
    app.mCustomMusicInterface = nullptr;

    SetWebViewRenderMode(false);
    app.HandleDebugKey('T');
    EXPECT_FALSE(GetWebViewRenderMode()) << "T alone";
    app.mCtrlDown = true;
    app.HandleDebugKey('T');
    EXPECT_TRUE(GetWebViewRenderMode());
    app.HandleDebugKey('T');
    EXPECT_FALSE(GetWebViewRenderMode());
    app.mCtrlDown = false;
}

// Without a 3-D display the backdrops keep to their pictures: a new game loads no animation, yet its
// backdrop still starts at full speed with no stage raised or passed.
TEST_F(Services, OnA2DDisplayANewGamesBackdropStartsOverWithoutAnAnimation) {
    auto* main = new Background("images\\1200\\backgrounds\\zarn\\zarn.qan");
    main->mScoreStage = 3;
    main->mPassedStages = 2;
    app.mBackgrounds[0] = main;
    app.StartNewGame();
    Background::WaitForAllLoads();
    EXPECT_EQ(main->GetLoadState(), Background::kPictureDone);
    EXPECT_EQ(main->EnsureAnimation(false), nullptr);
    EXPECT_EQ(main->mScoreStage, 0);
    EXPECT_EQ(main->mPassedStages, 0);
    EXPECT_EQ(main->mSpeed.GetValue(), 1.0);
}

// A new game's snapshot is the whole screen: on a display wider than the window's 4:3 picture it is as
// wide as the screen, and the board, asking the pool for it, finds the same picture.
TEST(MenuSnapshot, IsAsLargeAsTheScreenOfAWideDisplay) {
    TestGameApp app;
    DDInterface display(&app);
    ASSERT_EQ(DDInterface::Current(), &display);
    app.mWidth = 80;
    app.mHeight = 60;
    app.mScreenBounds = WinRect{-10, 0, 90, 60}; // a 100-wide screen centred on the picture
    MemoryImage* shot = app.TakeMenuSnapshot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->mWidth, 100);
    EXPECT_EQ(shot->mHeight, 60);
    EXPECT_EQ(app.mBoardHost->AcquireMenuSnapshot(), shot);
    app.mBoardHost->ReleaseMenuSnapshot();
}

// The board's game-over wait holds while the social page covers the screen: its log-in page is up
// (state 2), or its view is shown with its page loaded.
TEST(SocialPageCovers, WhileTheLogInPageIsUpOrTheViewShowsItsPage) {
    TestGameApp app;
    struct Row {
        int loginState;
        bool covers;
    } rows[] = {{FacebookWidget::kLoginIdle, false},
                {FacebookWidget::kLoginPage, true},
                {FacebookWidget::kLogoutPage, false},
                {FacebookWidget::kReportPage, false},
                {FacebookWidget::kRecordsPage, false}};
    for (const Row& r : rows) {
        app.social.mLoginState = r.loginState;
        EXPECT_EQ(app.mBoardHost->SocialPageCovers(), r.covers) << r.loginState;
        EXPECT_EQ(app.SocialLoginState(), r.loginState);
    }
}

} // namespace

} // namespace Sorvan::Test
