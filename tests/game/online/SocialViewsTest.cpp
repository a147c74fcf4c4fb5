#include "game/app/ConnectingDialog.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"

#include "framework/core/DebugOutput.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/MainMenu.h"
#include "game/board/ZarnBoard.h"
#include "platform/window/MessageIds.h"
#include "tests/support/FakeWebEngine.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScopedTweak.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

// The headless game with every dialog shown for real and noted, and the game's answers to the
// widget's commands noted in one event list with the widget's debug lines.
class SocialApp : public TestGameApp {
public:
    ~SocialApp() override { Background::WaitForAllLoads(); }
    AppDialog* ShowDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                          const std::wstring& footer, int buttonMode) override {
        shown.push_back({id, header, lines, footer, buttonMode});
        events.push_back("dialog " + std::to_string(id));
        return TestGameApp::ShowDialog(id, modal, header, lines, footer, buttonMode);
    }
    void StartNewGame() override { events.push_back("StartNewGame"); }
    void QuitWithGoodbye() override { events.push_back("QuitWithGoodbye"); }
    bool OpenURL(const std::string& url, bool shutdownAfter) override {
        (void)shutdownAfter;
        events.push_back("OpenURL " + url);
        return true;
    }
    std::vector<ShownMessage> shown;
    std::vector<std::string> events;
};

class MenuPlayRecorder : public MainMenu {
public:
    void ButtonDepress(int id) override { pressed.push_back(id); }
    std::vector<int> pressed;
};

const std::string kRoot = "http://service.test";

class SocialViews : public ::testing::Test {
protected:
    SocialViews() {
        SetWebApiExportForTests(&WK_CreateWebApi);
        previousSink = SetDebugOutputSink([this](const std::string& text) {
            debugLines.push_back(text);
            app.events.push_back(text);
        });
        app.mWebRoot = kRoot;
        app.mProductVersion = "1.0";
        app.mSfxVolume = 0.5;
        social = std::make_unique<FacebookWidget>();
        app.mSocialWidget = social.get();
        social->mSentVolume = 0.5;
    }
    ~SocialViews() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
        social.reset();
        app.mSocialWidget = &app.social;
        app.mBoard = nullptr;
        SetDebugOutputSink(previousSink);
        SetWebApiExportForTests(nullptr);
    }
    // The engine's pump: events queued on the fake views reach their listeners.
    void Pump() {
        if (GetWebApi()) GetWebApi()->Update();
    }
    FakeWebView& View(int index) {
        for (FakeWebView* view : engine.views)
            if (view->index == index) return *view;
        ADD_FAILURE() << "no view " << index;
        return *engine.views.front();
    }
    std::vector<std::string> Loads() { return engine.log.With("view"); }
    int Count(const std::string& entry) { return engine.log.Count(entry); }
    static std::string Load(int view, const std::string& url, const std::string& post = "",
                            const std::string& boundary = "") {
        return "view" + std::to_string(view) + " loadURL " + url + " frame= arg3= arg4= post=" + post +
               " boundary=" + boundary;
    }
    Rect MainRect() const {
        const CustomBrowserWidget* main = social->mMainView;
        return Rect(main->mX, main->mY, main->mWidth, main->mHeight);
    }
    // The log-in page loaded in the main view (view0), finished with that status.
    void LoggedInPage(int status) {
        social->ShowLoginPage();
        FakeWebView& main = View(0);
        main.QueueBeginNavigation(social->mRequestedUrl, L"");
        main.QueueBeginLoading(social->mRequestedUrl, L"", status);
        main.QueueFinishLoading();
        Pump();
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    SocialApp app;
    FakeWebEngine engine;
    std::unique_ptr<FacebookWidget> social;
    std::vector<std::string> debugLines;
    DebugOutputSink previousSink;
};

// The views are made hidden over the whole art, each binding the library and taking its web view as it
// is placed; once both are made each gets the 35 page-call names in order, the main view's first. The
// log-in page then loads in the view the main view already has.
TEST_F(SocialViews, ViewsTakeTheirWebViewsAndPageCallsWhenMade) {
    ASSERT_NE(social->mMainView, nullptr);
    ASSERT_NE(social->mSecondaryView, nullptr);
    EXPECT_FALSE(social->mMainView->mVisible);
    EXPECT_FALSE(social->mSecondaryView->mVisible);
    EXPECT_EQ(MainRect(), Rect(0, 0, 1600, 1200));
    EXPECT_EQ(GetSecondaryListener().view, social->mSecondaryView);
    EXPECT_EQ(social->mExternalUrls.find("/policy.php\n") != std::string::npos, true);
    ASSERT_EQ(engine.viewsMade, 2);
    ASSERT_NE(social->mMainView->view, nullptr);
    ASSERT_NE(social->mSecondaryView->view, nullptr);

    std::vector<std::string> expected = {"createWebView 1600x1200 transparent false 70",
                                         "createWebView 1600x1200 transparent false 70"};
    for (const char* view : {"view0", "view1"})
        for (const std::string& name : PageCallNames())
            expected.push_back(std::string(view) + " setCallback " + name);
    std::vector<std::string> made;
    for (const std::string& entry : engine.log.Entries())
        if (entry.compare(0, 13, "createWebView") == 0 || entry.find(" setCallback ") != std::string::npos)
            made.push_back(entry);
    EXPECT_EQ(made, expected);
    EXPECT_EQ(View(0).listenersSet.size(), 1u);
    EXPECT_EQ(View(1).listenersSet.size(), 1u);
    ASSERT_EQ(PageCallNames().size(), 35u);
    EXPECT_EQ(PageCallNames().front(), "SetPageData");
    EXPECT_EQ(PageCallNames()[17], "FrameExecute");
    EXPECT_EQ(PageCallNames().back(), "LoginComplete");

    // Placing the log-in page resizes the web view it has; no other view is made, no name given again.
    const size_t mark = engine.log.Entries().size();
    social->ShowLoginPage();
    EXPECT_EQ(engine.viewsMade, 2);
    EXPECT_EQ(engine.log.With("view0 setCallback ").size(), 35u);
    const std::vector<std::string> entries = engine.log.Entries();
    const std::vector<std::string> after(entries.begin() + static_cast<std::ptrdiff_t>(mark), entries.end());
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after.end()[-2], "view0 resize 800x670");
    EXPECT_EQ(after.back(), Load(0, kRoot + "/login.php?width=1920&height=1200&version=1.0"));
    EXPECT_EQ(social->mLoginState, 2);
    EXPECT_TRUE(social->mMainView->mShown);
    EXPECT_EQ(social->mMainView->mPageCurve.GetValue(), 0);
    EXPECT_EQ(social->mMainView->mWaitWheelCurve.GetValue(), 1.0);

    social->DestroyBrowserWidgets();
    EXPECT_EQ(social->mMainView, nullptr);
    EXPECT_EQ(GetSecondaryListener().view, nullptr);
    EXPECT_EQ(GetWebApi(), nullptr) << "the last view released the library object";
    social->CreateBrowserWidgets();
    EXPECT_EQ(GetSecondaryListener().view, social->mSecondaryView);
    EXPECT_EQ(engine.viewsMade, 4) << "fresh web views";
    EXPECT_EQ(engine.log.With("view2 setCallback ").size(), 35u);
    EXPECT_EQ(engine.log.With("view3 setCallback ").size(), 35u);
}

TEST_F(SocialViews, LogInAndReportPagesArePlacedByArtResolution) {
    struct Case {
        int artRes;
        Rect login, report;
    };
    const Case cases[] = {{600, Rect(100, 80, 600, 460), Rect(74, 20, 653, 535)},
                          {768, Rect(162, 120, 700, 550), Rect(94, 125, 836, 586)},
                          {1200, Rect(400, 400, 800, 670), Rect(147, 320, 1306, 790)}};
    for (const Case& c : cases) {
        app.mArtRes = c.artRes;
        social->ShowLoginPage();
        EXPECT_EQ(MainRect(), c.login) << c.artRes;
        social->mReportBody = "body";
        social->PostScoreReport();
        EXPECT_EQ(MainRect(), c.report) << c.artRes;
        EXPECT_EQ(social->mLoginState, 11);
        EXPECT_TRUE(social->mKeepViewHidden);
    }
    EXPECT_EQ(Count(Load(0, kRoot + "/report_score.php", "body", "---------------------------7d3e1f30eec")),
              3);
    app.mArtRes = 1200;
}

// A local page loads in the web view the main view has had since it was made; only then is the view
// placed and shown.
TEST_F(SocialViews, ALocalPageLoadsBeforeTheViewIsPlacedAndShown) {
    const std::string path = scratch.Path() + "/offline/_endstats.html";
    const size_t mark = engine.log.Entries().size();
    social->ShowLocalPage(path, Rect(155, 277, 965, 630));
    std::vector<std::string> steps;
    const std::vector<std::string> entries = engine.log.Entries();
    for (size_t i = mark; i < entries.size(); ++i)
        if (entries[i].find(" loadURL ") != std::string::npos ||
            entries[i].find(" resize ") != std::string::npos)
            steps.push_back(entries[i]);
    EXPECT_EQ(steps, (std::vector<std::string>{Load(0, FacebookWidget::LocalPageURL(path)),
                                               "view0 resize 965x630"}));
    EXPECT_EQ(MainRect(), Rect(155, 277, 965, 630));
    EXPECT_TRUE(social->mMainView->mVisible);
    EXPECT_TRUE(social->mMainView->mShown);
    EXPECT_EQ(social->mHttpStatus, 200);
}

// The report's two static-background switches act one after the other: with both on, the second's
// image (the development address, flag set) is what the page gets.
TEST_F(SocialViews, TheReportsStaticBackgroundSwitchesActInTurn) {
    social->mReportBody = "body";
    social->PostScoreReport(); // fetches both switches once, so that they can be named
    struct Case {
        int first, second;
        std::string name, url;
        bool flag;
    };
    const Case cases[] = {
        {0, 0, "", "", false},
        {1, 0, "static_bkg_", kRoot + "/images/static_bkg_1306x790.gif", false},
        {0, 1, "static_bkg_", "http://dev.social.invalid/images/static_bkg_1306x790.gif", true},
        {1, 1, "static_bkg_", "http://dev.social.invalid/images/static_bkg_1306x790.gif", true}};
    for (const Case& c : cases) {
        Testing::ScopedTweakInt first("game/online/FacebookWidgetViews.cpp", 9, c.first);
        Testing::ScopedTweakInt second("game/online/FacebookWidgetViews.cpp", 10, c.second);
        ASSERT_EQ(first.Sites(), 1u);
        ASSERT_EQ(second.Sites(), 1u);
        social->PostScoreReport();
        const CustomBrowserWidget& main = *social->mMainView;
        EXPECT_EQ(main.imageName, c.name) << c.first << c.second;
        EXPECT_EQ(main.imageUrl, c.url) << c.first << c.second;
        EXPECT_EQ(main.imageFlag, c.flag) << c.first << c.second;
    }
}

TEST_F(SocialViews, RecordsPageIsPlacedByArtResolutionAndAsksWithTheEncodedId) {
    const Rect expected[] = {Rect(220, 113, 523, 335), Rect(281, 145, 670, 428), Rect(440, 227, 1047, 670)};
    const int resolutions[] = {600, 768, 1200};
    social->mSocialId = L"12 34";
    for (int i = 0; i < 3; ++i) {
        app.mArtRes = resolutions[i];
        social->ShowRecordsPage();
        EXPECT_EQ(MainRect(), expected[i]) << resolutions[i];
    }
    app.mArtRes = 1200;
    // Nothing in the id can add a field, cut the address or change a value; a wide character is
    // taken by its low byte.
    const struct {
        std::wstring id;
        std::string encoded;
    } ids[] = {{L"12 34", "12%2034"},
               {L"1&width=1#x", "1%26width%3D1%23x"},
               {L"a/b?c+d%", "a%2Fb%3Fc%2Bd%25"},
               {L"\u0141-._~", "A-._~"}};
    for (const auto& c : ids) {
        social->mSocialId = c.id;
        social->ShowRecordsPage();
        EXPECT_EQ(social->mRequestedUrl, kRoot + "/records.php?fb_id=" + c.encoded +
                                             "&width=1920&height=1200&sound_volume=0.500&version=1.0");
    }
    EXPECT_EQ(social->mLoginState, 14);
    EXPECT_FALSE(social->mWantWaitWheel);
    EXPECT_TRUE(social->mMainView->mShown);

    // A page that ends without 200 marks the records as failed.
    View(0).QueueBeginNavigation(social->mRequestedUrl, L"");
    View(0).QueueBeginLoading(social->mRequestedUrl, L"", 500);
    View(0).QueueFinishLoading();
    Pump();
    social->Update();
    EXPECT_TRUE(social->mRecordsFailed);
    EXPECT_EQ(social->mLoginState, 0);
}

// A log-in page that answers with an error marker in its page data shows it once per run.
TEST_F(SocialViews, FacebookErrorIsShownOnce) {
    for (int round = 0; round < 2; ++round) {
        LoggedInPage(200);
        social->mPageData = L"<div class=\"standard_error\">Login refused</div> and more than thirty";
        social->Update();
        EXPECT_EQ(social->mLoginState, 0) << round;
    }
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].id, 0);
    EXPECT_EQ(app.shown[0].header, L"Facebook Error");
    EXPECT_EQ(app.shown[0].lines, L"Login refused");
    EXPECT_EQ(app.shown[0].footer, L"OK");
    EXPECT_EQ(app.shown[0].buttonMode, 3);
    EXPECT_EQ(social->mLastErrorText, L"Login refused");
}

// Short page data with a known id keeps the log-in state; the precache request goes out in the
// secondary view after 199 counted updates.
TEST_F(SocialViews, ShortPageDataLeadsToThePrecacheAfter199Updates) {
    LoggedInPage(200);
    social->mPageData = std::wstring(20, L'x');
    social->mSocialIdNumber = 42;
    social->mMainView->SetVisible(false);
    const std::string precache = Load(1, kRoot + "/precache.php");
    for (int update = 1; update <= 198; ++update)
        social->Update();
    EXPECT_EQ(Count(precache), 0);
    EXPECT_EQ(social->mLoginState, 2);
    EXPECT_TRUE(app.shown.empty());
    social->Update();
    EXPECT_EQ(Count(precache), 1);
    EXPECT_EQ(GetSecondaryListener().requestKind, 13);
    EXPECT_FALSE(GetSecondaryListener().finished);
    for (int update = 0; update < 300; ++update)
        social->Update();
    EXPECT_EQ(Count(precache), 1) << "once per log-in";
    EXPECT_EQ(social->mPrecacheDelay, 1);
}

// A failed logout page logs out at once and nothing else of that update runs.
TEST_F(SocialViews, A404WhileLoggingOutLogsOutAndEndsTheUpdate) {
    social->mLoggedIn = true;
    social->ShowLoginPage();
    social->Logout();
    EXPECT_EQ(social->mLoginState, 3);
    EXPECT_EQ(Count(Load(0, kRoot + "/logout.php")), 1);
    View(0).QueueBeginNavigation(kRoot + "/LOGOUT.php", L"");
    View(0).QueueBeginLoading(kRoot + "/logout.php", L"", 404);
    View(0).QueueFinishLoading();
    Pump();
    EXPECT_TRUE(social->mPageFinished);
    social->mTransparency = "on";
    debugLines.clear();
    social->Update();
    EXPECT_FALSE(social->mLoggedIn);
    EXPECT_EQ(social->mLoginState, 0);
    EXPECT_EQ(social->mTransparency, "on") << "the update ended after the logout";
    ASSERT_FALSE(debugLines.empty());
    EXPECT_EQ(debugLines[0], "Logout call failed\r\n");
}

TEST_F(SocialViews, PageStatusErrorsByState) {
    struct Case {
        bool signedIn;
        int state;
        int dialog; // -1: none
        std::string command;
    };
    const Case cases[] = {{true, 2, 25, ""}, {false, 2, 0, "."}, {false, 5, -1, ""}};
    for (const Case& c : cases) {
        app.shown.clear();
        LoggedInPage(503);
        social->mLoggedIn = c.signedIn;
        social->mLoginState = c.state;
        social->Update();
        EXPECT_EQ(social->mLoginState, 0);
        EXPECT_EQ(social->mPendingCommand, c.command);
        if (c.dialog < 0) {
            EXPECT_TRUE(app.shown.empty());
            continue;
        }
        ASSERT_EQ(app.shown.size(), 1u);
        EXPECT_EQ(app.shown[0].id, c.dialog);
        EXPECT_EQ(app.shown[0].header, c.dialog == 25 ? L"Go Offline?" : L"Network Error");
        app.DeleteAllDialogs();
    }
}

TEST_F(SocialViews, ThreeAlertsAppearOnePerClosedDialog) {
    LoggedInPage(200);
    social->mLoginState = 0;
    for (const wchar_t* n : {L"1", L"2", L"3"})
        social->mAlerts.insert(social->mAlerts.end(),
                               {std::wstring(L"head") + n, std::wstring(L"text") + n, L"OK"});
    for (int round = 0; round < 3; ++round) {
        social->Update();
        social->Update();
        ASSERT_EQ(app.shown.size(), static_cast<size_t>(round + 1));
        EXPECT_EQ(app.shown.back().header, L"head" + std::to_wstring(round + 1));
        EXPECT_EQ(app.shown.back().lines, L"text" + std::to_wstring(round + 1));
        EXPECT_EQ(app.shown.back().buttonMode, 3);
        app.DeleteAllDialogs();
    }
    EXPECT_TRUE(social->mAlerts.empty());
}

// "Quit" leaves the view alone; "PlayAgain" starts the game, then clears the view; neither runs
// while a dialog is open.
TEST_F(SocialViews, CommandsRunInOrderAndWaitForDialogs) {
    struct Case {
        const char* command;
        std::vector<std::string> events;
    };
    const Case cases[] = {{"Quit", {"QuitWithGoodbye"}},
                          {"PlayAgain", {"StartNewGame", "LoadURL: about:blank\r\n"}},
                          {"Badges", {"LoadURL: about:blank\r\n"}},
                          {"MoreStats", {}}};
    for (const Case& c : cases) {
        LoggedInPage(200);
        social->mLoginState = 0;
        app.ShowDialog(5, true, L"h", L"t", L"OK", 3);
        social->mPendingCommand = c.command;
        app.events.clear();
        social->Update();
        EXPECT_EQ(social->mPendingCommand, c.command) << "a dialog is open";
        app.DeleteAllDialogs();
        social->Update();
        EXPECT_EQ(app.events, c.events) << c.command;
        EXPECT_TRUE(social->mPendingCommand.empty());
    }
}

TEST_F(SocialViews, ZoomMinusThreeResetsAndZoomsOutThreeTimes) {
    social->ShowLoginPage();
    engine.log.Clear();
    social->mZoom = "-3";
    social->Update();
    EXPECT_EQ(engine.log.With("view0 "), (std::vector<std::string>{"view0 resetZoom", "view0 zoomOut",
                                                                   "view0 zoomOut", "view0 zoomOut"}));
    EXPECT_TRUE(social->mZoom.empty());
}

// The cache page recreates both views, deletes the player's cookie file, shows the log-in page and
// says so.
TEST_F(SocialViews, ClearCacheRecreatesTheViewsAndDeletesTheCookies) {
    app.profile.currentUser = L"Ann";
    const std::string cookies = GetDiskPath(GetUserFolder(L"Ann") + "\\cookies.dat");
    std::filesystem::create_directories(std::filesystem::path(cookies).parent_path());
    std::ofstream(cookies) << "cookie";
    social->ShowLoginPage();
    const CustomBrowserWidget* before = social->mMainView;
    social->mPendingNavigation = "!clearcache";
    engine.log.Clear();
    social->Update();
    EXPECT_FALSE(std::filesystem::exists(cookies));
    EXPECT_NE(social->mMainView, nullptr);
    EXPECT_NE(social->mMainView, before);
    EXPECT_EQ(engine.log.Count("view0 destroy"), 1);
    EXPECT_EQ(engine.log.Count("view1 destroy"), 1);
    EXPECT_EQ(engine.log.Count(Load(2, kRoot + "/login.php?width=1920&height=1200&version=1.0")), 1);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].header, L"Cache Cleared");
    EXPECT_EQ(app.shown[0].lines, L"Your web browser cache has been cleared.");
    EXPECT_TRUE(social->mPendingNavigation.empty());

    social->mPendingNavigation = "https://elsewhere.test/terms.php";
    social->Update();
    EXPECT_EQ(app.events.back(), "OpenURL https://elsewhere.test/terms.php");
}

TEST_F(SocialViews, LogoutWhileOfflineGoesOfflineAtOnce) {
    social->mLoginState = 2;
    social->mCoins = 5;
    social->Logout();
    // Going offline blanks the main view; the logout page is never asked for.
    EXPECT_EQ(engine.log.With("view0 loadURL"), std::vector<std::string>{Load(0, "about:blank")});
    EXPECT_EQ(social->mLoginState, 0);
    EXPECT_EQ(social->mCoins, 0);
    EXPECT_EQ(social->mRequestedUrl, "about:blank");
}

TEST_F(SocialViews, LoggedOutAsksForTheMenuOnlyDuringAGame) {
    social->mLoggedIn = true;
    social->mBoostCounts[3] = 4;
    social->mRequests.push_back(ServerRequest{});
    social->OnLoggedOut();
    EXPECT_TRUE(social->mPendingCommand.empty());
    EXPECT_FALSE(social->mLoggedIn);
    EXPECT_EQ(social->mBoostCounts[3], 0);
    EXPECT_TRUE(social->mRequests.empty());
    EXPECT_TRUE(social->mPageFinished);

    ZarnBoard board;
    app.mBoard = &board;
    social->OnLoggedOut();
    EXPECT_EQ(social->mPendingCommand, "MainMenu");
    app.mBoard = nullptr;
    board.game->gameOverTicks = 1;
}

// The wait-cancel button shows, centred, once the log-in page has waited 1000 full updates.
TEST_F(SocialViews, WaitCancelAfterAThousandUpdates) {
    social->ShowLoginPage();
    CustomBrowserWidget* main = social->mMainView;
    for (int update = 0; update < 1000; ++update)
        main->Update();
    EXPECT_FALSE(main->mWaitCancelButton->mVisible);
    main->Update();
    EXPECT_TRUE(main->mWaitCancelButton->mVisible);
    EXPECT_EQ(main->mWaitCancelButton->mX, (main->mWidth - main->mWaitCancelButton->mWidth) / 2);
    main->ButtonDepress(1);
    EXPECT_TRUE(main->mCloseRequested);
    social->Update();
    EXPECT_EQ(social->mPendingCommand, ".");
    EXPECT_EQ(social->mPendingCommandDelay, 1);

    social->mLoginState = 0;
    main->Update();
    EXPECT_FALSE(main->mWaitCancelButton->mVisible);
    EXPECT_EQ(main->mFullWaitUpdates, 0);
}

// A faded-out page lets clicks through; a right click never reaches the page.
TEST_F(SocialViews, PageAlphaAndClicks) {
    social->ShowLoginPage();
    CustomBrowserWidget* main = social->mMainView;
    main->mShowFade.SetFixed(1.0);
    main->mPageCurve.SetFixed(0.009);
    EXPECT_FALSE(main->IsPointVisible(10, 10));
    main->mPageCurve.SetFixed(0.5);
    EXPECT_TRUE(main->IsPointVisible(10, 10));
    main->SetVisible(false);
    EXPECT_FALSE(main->IsPointVisible(10, 10));

    engine.log.Clear();
    main->MouseDown(5, 5, 1, 1);
    EXPECT_TRUE(engine.log.Entries().empty());
    app.mCursorNum = 3;
    main->MouseDown(5, 5, 0, 1);
    EXPECT_EQ(engine.log.Entries(), std::vector<std::string>{"view0 mouseDown 0"});
    app.mCursorNum = 0;
    main->MouseDown(5, 5, 0, 1);
    EXPECT_EQ(engine.log.Entries().back(), "view0 deselectAll");
}

TEST(EscapeJavaScript, QuotesBackslashesAndControlCharacters) {
    struct Case {
        std::wstring in, out;
    };
    const Case cases[] = {
        {L"a\"b\n", L"a\\\"b\\n"}, {L"'\\\t\r", L"\\'\\\\\\t\\r"}, {L"", L""}, {L"\x00e9<>", L"\x00e9<>"}};
    for (const Case& c : cases)
        EXPECT_EQ(EscapeJavaScriptString(c.in), c.out);
}

// A page that promised PageLoaded has its finish deferred; each PageLoaded runs the whole finish.
TEST_F(SocialViews, FinishIsDeferredUntilThePageSaysItLoaded) {
    LoggedInPage(200);
    social->mNeedsPageLoadedCallback = true;
    social->mPageFinished = false;
    social->BrowserFinishLoading();
    EXPECT_FALSE(social->mPageFinished);
    EXPECT_TRUE(social->mPageLoadedWhileWaiting);
    EXPECT_EQ(debugLines.back(), "BrowserFinishLoading ignored (due to mNeedsPageLoadedCallback)\r\n");
    EXPECT_EQ(social->mMainView->mPageCurve.GetValue(), 0.0001);

    social->mNeedsPageLoadedCallback = false; // what PageLoaded does before it finishes again
    engine.log.Clear();
    social->BrowserFinishLoading();
    EXPECT_TRUE(social->mPageFinished);
    EXPECT_EQ(debugLines.back(), "BrowserFinishLoading\r\n");
    EXPECT_EQ(
        engine.log.Entries(),
        (std::vector<std::string>{
            "view0 executeJavascript if (document.title == \"\") Client.CloseBrowser(\"Login\"); frame=",
            "view0 executeJavascript SetSoundVolume(0.500); frame="}));
}

// The requested page is matched without regard to case; the report, log-in and menu tests are
// case-sensitive, and the report's state is entered only for the service's own report page.
TEST_F(SocialViews, PageTestsAndCase) {
    social->ShowLoginPage();
    struct Case {
        std::string navigated, loaded;
        std::wstring frame;
        bool rightPage;
        int state;
    };
    const std::string asked = social->mRequestedUrl;
    std::string upper = asked;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const Case cases[] = {
        {upper, upper, L"", true, 2},
        {asked, asked, L"frame", false, 2},
        {"http://other.test/", kRoot + "/REPORT_SCORE.PHP", L"", false, 2},
        {"http://other.test/", "http://other.test/report_score.php", L"", false, 2},
        {"http://other.test/", kRoot + "/report_score.php", L"", false, 11},
    };
    for (const Case& c : cases) {
        social->mRightPage = false;
        social->mLoginState = 2;
        social->BrowserBeginNavigation(c.navigated, c.frame);
        social->BrowserBeginLoading(c.loaded, c.frame, 200, 0);
        EXPECT_EQ(social->mRightPage, c.rightPage) << c.navigated;
        EXPECT_EQ(social->mLoginState, c.state) << c.loaded;
        EXPECT_EQ(social->mGot200, c.rightPage) << c.loaded;
        social->mGot200 = false;
    }

    // A finish of another page runs the title scripts but changes nothing.
    social->mRightPage = false;
    social->mLoadingUrl = kRoot + "/main_menu.php";
    social->mLoginFromPage = true;
    social->mPageFinished = false;
    engine.log.Clear();
    social->BrowserFinishLoading();
    EXPECT_FALSE(social->mPageFinished);
    EXPECT_EQ(engine.log.Entries(),
              std::vector<std::string>{
                  "view0 executeJavascript if (document.title == \"\") Client.CloseBrowser(); frame="});
    EXPECT_EQ(debugLines.back(), "BrowserFinishLoading ignored (due to not being the right page)\r\n");
}

TEST_F(SocialViews, AboutCloseHidesTheViewAndEndsThePageState) {
    LoggedInPage(200);
    EXPECT_TRUE(social->mMainView->mVisible);
    social->BrowserBeginNavigation("about:close", L"");
    EXPECT_FALSE(social->mMainView->mVisible);
    EXPECT_EQ(social->mLoginState, 0);
}

TEST_F(SocialViews, CursorsFollowThePage) {
    social->ShowLoginPage();
    const struct { int id, kind; } cases[] = {{IDC_ARROW, 0}, {IDC_IBEAM, 3}, {IDC_HAND, 1}, {IDC_WAIT, 1}};
    for (const auto& c : cases) {
        View(0).QueueCursor(c.id);
        Pump();
        EXPECT_EQ(social->mMainView->mCursorKind, c.kind) << c.id;
        EXPECT_EQ(app.mCursorNum, c.kind) << c.id;
    }
}

// After ClearMainView a page's placement does not show the view until a new page resets the state.
TEST_F(SocialViews, ClearMainViewKeepsTheViewHiddenDespiteAPlacement) {
    LoggedInPage(200);
    social->ClearMainView();
    EXPECT_FALSE(social->mMainView->mVisible);
    EXPECT_EQ(social->mRequestedUrl, "about:blank");
    const int placed[4] = {10, 20, 300, 200};
    std::copy(placed, placed + 4, social->mPosRect);
    social->Update();
    EXPECT_EQ(MainRect(), Rect(10, 20, 300, 200));
    EXPECT_FALSE(social->mMainView->mVisible);

    social->ResetBrowserState();
    std::copy(placed, placed + 4, social->mPosRect);
    social->Update();
    EXPECT_TRUE(social->mMainView->mVisible);
}

TEST_F(SocialViews, ShowMainBrowserOnAPageStillLoading) {
    LoggedInPage(200);
    CustomBrowserWidget* main = social->mMainView;
    main->SetVisible(false);
    main->mPageCurve.SetFixed(0);
    main->mWaitWheelCurve.SetFixed(0.7);
    social->mPageFinished = false;
    social->ShowMainBrowser();
    EXPECT_TRUE(main->mShown);
    EXPECT_EQ(main->mPageCurve.GetValue(), 0.0001);
    EXPECT_EQ(main->mWaitWheelCurve.GetValue(), 0.7);
    social->mPageFinished = true;
    social->ShowMainBrowser();
    EXPECT_EQ(main->mPageCurve.GetValue(), 1.0);
    EXPECT_EQ(main->mWaitWheelCurve.GetValue(), 0);
}

TEST_F(SocialViews, ButtonsNameTheCommands) {
    const struct {
        int id;
        const char* command;
    } cases[] = {{100, "MainMenu"}, {101, "PlayAgain"}, {102, "Quit"}, {103, "Badges"}};
    for (const auto& c : cases) {
        social->ButtonDepress(c.id);
        EXPECT_EQ(social->mPendingCommand, c.command);
    }
    app.mConnectFromNewUser = true;
    social->ButtonDepress(0);
    EXPECT_FALSE(app.mConnectFromNewUser);
    EXPECT_EQ(social->mLoginState, 2);
}

// The connecting dialog closes two updates after the log-in ends and presses PLAY; another dialog on
// top closes it without PLAY; its dots change every 80 updates.
TEST_F(SocialViews, ConnectingDialog) {
    MenuPlayRecorder menu;
    app.mMainMenu = &menu;
    social->mLoginState = 2;
    auto* dialog = new FacebookConnectingDialog();
    app.AddDialogObject(dialog);
    for (int i = 0; i < 5; ++i)
        dialog->Update();
    EXPECT_EQ(dialog->mWaitUpdates, 1);
    social->mLoginState = 0;
    dialog->Update();
    EXPECT_FALSE(dialog->mClosing);
    EXPECT_TRUE(menu.pressed.empty());
    dialog->Update();
    EXPECT_TRUE(dialog->mClosing);
    EXPECT_EQ(menu.pressed, std::vector<int>{2});
    app.DeleteAllDialogs();

    social->mLoginState = 2;
    auto* second = new FacebookConnectingDialog();
    app.AddDialogObject(second);
    app.ShowDialog(5, true, L"h", L"t", L"OK", 3);
    second->Update();
    EXPECT_TRUE(second->mClosing);
    EXPECT_EQ(menu.pressed.size(), 1u);
    app.DeleteAllDialogs();
    app.mMainMenu = nullptr;

    const struct {
        int count;
        const wchar_t* text;
    } dots[] = {{0, L"Connecting to Facebook."},     {79, L"Connecting to Facebook."},
                {80, L"Connecting to Facebook.."},   {160, L"Connecting to Facebook..."},
                {239, L"Connecting to Facebook..."}, {240, L"Connecting to Facebook."}};
    for (const auto& d : dots)
        EXPECT_EQ(FacebookConnectingDialog::TextAt(d.count), d.text) << d.count;
    EXPECT_EQ(FacebookConnectingDialog().GetPreferredHeight(10), 300);
}

} // namespace

} // namespace Sorvan::Test
