#include "game/online/WebBrowserWidget.h"

#include "framework/core/DebugOutput.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/online/FacebookWidget.h"
#include "tests/support/FakeWebEngine.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"

#include "platform/os/SharedLibrary.h"
#include "platform/window/Cursor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

// Records the page events a view delivers.
class RecordingListener : public WebBrowserListener {
public:
    void BrowserClientCallback(const std::string& name, const std::vector<Webkin::JSArg>& args) override {
        calls.push_back(name);
        for (const Webkin::JSArg& arg : args)
            arguments.push_back(std::to_string(arg.type) + ":" + JSArgToString(arg));
    }
    void BrowserChangeCursor(const Webkin::HCURSOR& cursor) override { cursors.push_back(cursor); }
    std::vector<std::string> calls, arguments;
    std::vector<Webkin::HCURSOR> cursors;
};

// The game application headless, with webkin's wrapper bound in-process over the scripted engine.
class BrowserWidgetTest : public ::testing::Test {
protected:
    BrowserWidgetTest() {
        SetWebApiExportForTests(&WK_CreateWebApi);
        previousSink = SetDebugOutputSink([this](const std::string& text) { debugLines.push_back(text); });
        app.social.mCookieFile = scratch.Path() + "/players/cookies.dat";
        app.social.mWebCacheFolder = scratch.Path() + "/webcache";
    }
    ~BrowserWidgetTest() override {
        SetDebugOutputSink(previousSink);
        SetWebApiExportForTests(nullptr);
    }
    std::unique_ptr<WebBrowserWidget> Widget(int x, int y, int w, int h,
                                             WebBrowserListener* listener = nullptr) {
        auto widget = std::make_unique<WebBrowserWidget>(listener);
        widget->Resize(x, y, w, h);
        return widget;
    }
    FakeWebView& LastView() { return *engine.views.back(); }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    TestGameApp app;
    FakeWebEngine engine;
    std::vector<std::string> debugLines;
    DebugOutputSink previousSink;
};

TEST_F(BrowserWidgetTest, BindsWithThePlayersPathsAndTheLocalPageFolder) {
    auto widget = Widget(10, 20, 300, 200);
    ASSERT_NE(widget->view, nullptr);
    ASSERT_NE(GetWebApi(), nullptr);
    const std::vector<std::string> expected = {
        "createWebCore 2 " + scratch.Path() + "/players/cookies.dat " + scratch.Path() + "/webcache",
        "setBaseDirectory " + scratch.Path() + "/web/", "setCustomResponsePage 404 404response.html",
        "createWebView 300x200 transparent false 70"};
    EXPECT_EQ(engine.log.Entries(), expected);
    EXPECT_EQ(debugLines, std::vector<std::string>());

    // A resize keeps the view and drops the rendered image.
    widget->Resize(10, 20, 320, 240);
    EXPECT_EQ(engine.log.Entries().back(), "view0 resize 320x240");
    EXPECT_EQ(engine.viewsMade, 1);
}

// The social widget's views bind the library while the widget is being made, before the application
// holds it: the engine takes the player's paths the widget was made with, not the application's widget's.
TEST_F(BrowserWidgetTest, TheSocialWidgetsViewsBindWithThePathsItIsMadeWith) {
    FacebookWidget social(scratch.Path() + "/users/Ann/cookies.dat", scratch.Path() + "/users/Ann/webcache");
    ASSERT_NE(social.mMainView->view, nullptr);
    ASSERT_NE(social.mSecondaryView->view, nullptr);
    const std::vector<std::string> made = engine.log.With("createWeb");
    const std::vector<std::string> expected = {
        "createWebCore 2 " + scratch.Path() + "/users/Ann/cookies.dat " + scratch.Path() +
            "/users/Ann/webcache",
        "createWebView 1600x1200 transparent false 70", "createWebView 1600x1200 transparent false 70"};
    EXPECT_EQ(made, expected);
}

TEST_F(BrowserWidgetTest, TwoWidgetsPumpTheEngineOncePerUpdate) {
    auto first = Widget(0, 0, 100, 100), second = Widget(0, 100, 100, 100);
    app.mWidgetManager->AddWidget(first.get());
    app.mWidgetManager->AddWidget(second.get());
    for (int i = 0; i < 3; ++i)
        app.mWidgetManager->UpdateFrame();
    EXPECT_EQ(engine.log.Count("update"), 3);
    app.mWidgetManager->RemoveWidget(first.get());
    app.mWidgetManager->RemoveWidget(second.get());
}

TEST_F(BrowserWidgetTest, TheLastViewReleasesTheLibraryObjectAndANewViewBindsAgain) {
    auto first = Widget(0, 0, 100, 100), second = Widget(0, 0, 50, 50);
    first.reset();
    EXPECT_NE(GetWebApi(), nullptr) << "one view is left";
    EXPECT_EQ(engine.log.Count("saveCookies"), 0);
    second.reset();
    EXPECT_EQ(GetWebApi(), nullptr);
    EXPECT_EQ(engine.log.Count("saveCookies"), 1);

    engine.log.Clear();
    auto again = Widget(0, 0, 80, 60);
    ASSERT_NE(again->view, nullptr);
    const std::vector<std::string> expected = {
        "reInit " + scratch.Path() + "/players/cookies.dat " + scratch.Path() + "/webcache",
        "setBaseDirectory " + scratch.Path() + "/web/", "setCustomResponsePage 404 404response.html",
        "createWebView 80x60 transparent false 70"};
    EXPECT_EQ(engine.log.Entries(), expected);
}

TEST_F(BrowserWidgetTest, OpacityOfTheDrawnPageAndWhichPixelsTakeThePointer) {
    struct Case {
        bool transparent;
        uint32_t page, drawn;
        bool takesPointer;
    };
    const Case cases[] = {{false, 0x40112233, 0xFF112233, true},
                          {true, 0x40112233, 0x40112233, true},
                          {true, 0x08000001, 0x08000001, true},
                          {true, 0x08000000, 0x08000000, false},
                          {false, 0x00000000, 0xFF000000, true}};
    for (const Case& c : cases) {
        auto widget = Widget(0, 0, 4, 3);
        widget->transparent = c.transparent;
        LastView().solidColor = c.page;
        MemoryImage screen;
        screen.Create(4, 3);
        Graphics g(&screen);
        widget->Draw(&g);
        ASSERT_NE(widget->renderImage, nullptr);
        EXPECT_EQ(widget->renderImage->GetBits()[5], c.drawn) << std::hex << c.page;
        EXPECT_TRUE(widget->renderImage->NormalTriReps().empty());
        EXPECT_TRUE(widget->renderImage->AdditiveTriReps().empty());
        EXPECT_EQ(widget->IsPointVisible(1, 1), c.takesPointer) << std::hex << c.page;
    }
}

TEST_F(BrowserWidgetTest, TheRenderedPageIsKeptUntilTheViewIsDirty) {
    auto widget = Widget(0, 0, 8, 8);
    app.mWidgetManager->AddWidget(widget.get());
    MemoryImage screen;
    screen.Create(8, 8);
    Graphics g(&screen);
    widget->Draw(&g);
    widget->Draw(&g);
    EXPECT_EQ(engine.log.With("view0 render").size(), 1u);
    LastView().dirty = true;
    app.mWidgetManager->UpdateFrame();
    EXPECT_TRUE(widget->renderDirty);
    widget->Draw(&g);
    EXPECT_EQ(engine.log.With("view0 render"),
              (std::vector<std::string>{"view0 render 32 4", "view0 render 32 4"}));
    app.mWidgetManager->RemoveWidget(widget.get());
}

TEST_F(BrowserWidgetTest, KeysThatReachThePage) {
    auto widget = Widget(0, 0, 10, 10);
    app.mWidgetManager->AddWidget(widget.get()); // the modifier keys are the manager's
    bool* keys = app.mWidgetManager->mKeyDown;
    struct Case {
        bool ctrl, alt;
        uint32_t message;
        uint64_t key;
        bool reaches;
    };
    const Case cases[] = {
        {true, false, 0x100, 'A', false}, // select-all stays with the game
        {true, false, 0x101, 'A', false}, {false, false, 0x100, 'A', true}, {true, false, 0x100, 'B', true},
        {false, true, 0x104, 0x25, true}, // Alt+Left and Alt+Right are ordinary keys without history keys
        {false, true, 0x104, 0x27, true},
    };
    for (const Case& c : cases) {
        engine.log.Clear();
        keys[0x11] = c.ctrl;
        keys[0x12] = c.alt;
        widget->KeyMessage(nullptr, c.message, c.key, 0x1E0001);
        const std::string sent = "view0 key " + std::to_string(c.message) + " " + std::to_string(c.key) +
                                 " " + std::to_string(0x1E0001);
        EXPECT_EQ(engine.log.Count(sent), c.reaches ? 1 : 0) << c.message << " " << c.key;
    }
    widget->historyKeys = true;
    engine.log.Clear();
    widget->KeyMessage(nullptr, 0x104, 0x25, 0);
    widget->KeyMessage(nullptr, 0x104, 0x27, 0);
    EXPECT_EQ(engine.log.Entries(),
              (std::vector<std::string>{"view0 goToHistoryOffset -1", "view0 goToHistoryOffset 1"}));
    keys[0x11] = keys[0x12] = false;
    app.mWidgetManager->RemoveWidget(widget.get());
}

TEST_F(BrowserWidgetTest, TheBackgroundIsCutOutOfTheScreenOnlyWhereTheWidgetLiesOnIt) {
    // A 4 x 3 screen whose pixel value is its index; widgets hanging off each side.
    struct Case {
        int x, y;
        std::vector<uint32_t> cut; // 3 x 2, row after row
    };
    const Case cases[] = {{-2, 0, {0, 0, 0, 0, 0, 4}},  {3, 1, {7, 0, 0, 11, 0, 0}},
                          {-1, -1, {0, 0, 0, 0, 0, 1}}, {2, 2, {10, 11, 0, 0, 0, 0}},
                          {9, 9, {0, 0, 0, 0, 0, 0}},   {1, 1, {5, 6, 7, 9, 10, 11}},
                          {-9, -9, {0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        auto widget = Widget(c.x, c.y, 3, 2);
        widget->screenWidth = 4;
        widget->screenHeight = 3;
        widget->screenPixels.resize(12);
        for (uint32_t i = 0; i < 12; ++i)
            widget->screenPixels[i] = i;
        widget->SetBackgroundImage("back", "http://service.test/back.png", true);
        MemoryImage screen;
        screen.Create(3, 2);
        Graphics g(&screen);
        widget->Draw(&g);
        EXPECT_EQ(widget->backgroundPixels, c.cut) << c.x << "," << c.y;
        EXPECT_EQ(engine.log.Entries().back(),
                  "view" + std::to_string(LastView().index) + " render 12 4 background");
    }
}

TEST_F(BrowserWidgetTest, PageCallArgumentsAndCursorsReachTheListener) {
    RecordingListener listener;
    auto widget = Widget(0, 0, 10, 10, &listener);
    using Webkin::Engine::JSValue;
    LastView().QueuePageCall("SetCoins",
                             {JSValue(true), JSValue(7), JSValue(0.5), JSValue(std::string("x"))});
    LastView().QueueCursor(32513);
    app.mWidgetManager->AddWidget(widget.get());
    app.mWidgetManager->UpdateFrame();
    app.mWidgetManager->RemoveWidget(widget.get());
    EXPECT_EQ(listener.calls, std::vector<std::string>{"SetCoins"});
    EXPECT_EQ(listener.arguments, (std::vector<std::string>{"1:true", "2:7", "3:0.500000", "4:x"}));
    ASSERT_EQ(listener.cursors.size(), 1u);
    EXPECT_EQ(listener.cursors[0], reinterpret_cast<Webkin::HCURSOR>(LoadSystemCursor(32513)));
}

TEST(JSArgReading, FlagsAndTexts) {
    struct Case {
        int type;
        int intValue;
        double doubleValue;
        std::string text;
        bool flag;
        std::string asText;
    };
    const Case cases[] = {{1, 1, 0, "", true, "true"},
                          {1, 0, 0, "", false, "false"},
                          {2, -12, 0, "", true, "-12"},
                          {2, 0, 0, "", false, "0"},
                          {3, 0, 0.25, "", true, "0.250000"},
                          {3, 0, 0.0, "", false, "0.000000"},
                          {3, 0, std::numeric_limits<double>::quiet_NaN(), "", true, "nan"},
                          {4, 0, 0, "1", true, "1"},
                          {4, 0, 0, "true", true, "true"},
                          {4, 0, 0, "TRUE", false, "TRUE"},
                          {4, 0, 0, "yes", false, "yes"},
                          {0, 5, 0, "5", false, ""},
                          {9, 5, 0, "5", false, ""}};
    for (const Case& c : cases) {
        Webkin::JSArg arg;
        arg.type = c.type;
        arg.text = c.text;
        if (c.type == 3)
            arg.doubleValue = c.doubleValue;
        else
            arg.intValue = c.intValue;
        EXPECT_EQ(JSArgToBool(arg), c.flag) << c.type << " " << c.text;
        EXPECT_EQ(JSArgToString(arg), c.asText) << c.type << " " << c.text;
    }
}

TEST_F(BrowserWidgetTest, NoBindingWhileADemoIsRecordedOrPlayed) {
    for (bool recording : {true, false}) {
        SetWebApiExportForTests(&WK_CreateWebApi);
        debugLines.clear();
        engine.log.Clear();
        app.mRecordingDemo = recording;
        app.mPlayingDemo = !recording;
        auto first = Widget(0, 0, 10, 10), second = Widget(0, 0, 10, 10);
        EXPECT_EQ(first->view, nullptr);
        EXPECT_EQ(GetWebApi(), nullptr);
        EXPECT_TRUE(engine.log.Entries().empty());
        EXPECT_EQ(debugLines, std::vector<std::string>()) << "nothing is reported";
        // Without a view nothing reaches a page and nothing is drawn.
        first->MouseLeave();
        first->MouseDown(1, 1, 0, 1);
        first->KeyMessage(nullptr, 0x100, 'B', 0);
        first->LoadURL("http://service.test/", L"", "", "", "", "");
        MemoryImage screen;
        screen.Create(10, 10);
        Graphics g(&screen);
        first->Draw(&g);
        EXPECT_EQ(first->renderImage, nullptr);
    }
    app.mRecordingDemo = app.mPlayingDemo = false;
}

// The real library file beside the tests, with no browser to run: no view, nothing reported, and the
// next widget tries again. The library keeps its engine for the whole process, so a
// test that ran the browser before would have left one in the file the game binds: this test binds a
// copy of the file, loaded afresh, whose engine was never made.
TEST_F(BrowserWidgetTest, WithoutABrowserTheLibraryAnswersNullAndNothingIsReported) {
    std::string beside;
    for (const std::string& path : Platform::LibraryCandidatesBesideExecutable("libwebkin.so"))
        if (beside.empty() && std::filesystem::is_regular_file(path)) beside = path;
    ASSERT_FALSE(beside.empty()) << "no libwebkin.so beside the test program";
    const std::string copy = scratch / "libwebkin-unused.so";
    std::filesystem::copy_file(beside, copy);
    Platform::SharedLibrary library;
    ASSERT_TRUE(library.Open(copy)) << library.Error();
    auto create = reinterpret_cast<Webkin::CreateWebApiFunction>(library.Find("WK_CreateWebApi"));
    ASSERT_NE(create, nullptr) << library.Error();
    SetWebApiExportForTests(create);
    Testing::ScopedEnvironment browser{"WEBKIN_BROWSER", "/nonexistent/browser"};
    auto first = Widget(0, 0, 10, 10), second = Widget(0, 0, 10, 10);
    EXPECT_EQ(first->view, nullptr);
    EXPECT_EQ(second->view, nullptr);
    EXPECT_EQ(GetWebApi(), nullptr);
    EXPECT_EQ(debugLines, std::vector<std::string>());
    EXPECT_TRUE(engine.log.Entries().empty()) << "the in-process engine is not the library's";
    first.reset();
    second.reset();
    SetWebApiExportForTests(nullptr); // before the copy is closed
}

} // namespace

} // namespace Sorvan::Test
