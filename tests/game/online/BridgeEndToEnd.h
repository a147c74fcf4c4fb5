#pragma once
// The social widget over the built browser bridge library (libwebkin.so) and the real headless browser,
// against a loopback service whose pages each test writes. The game's content archive is mounted, so
// binding the browser writes the game's own web/404response.html as it does at start. Skips itself
// where no browser is installed.
#include "framework/core/StringUtil.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/PakInterface.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/player/Profile.h"
#include "platform/os/ProcessLauncher.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "webkin/BrowserLauncher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan::Test {

using SorvanTest::Html;
using SorvanTest::LoopbackHttpServer;

// The real browser through the built bridge library and a loopback service whose pages each test
// writes; the game's content archive is mounted. Skips itself where no browser is installed.
class LoopbackServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string binary, tried;
        if (!Webkin::MakeChromiumLauncher()->Find(binary, tried))
            GTEST_SKIP() << "no web browser installed (tried: " << tried << ")";
        const char* built = std::getenv("SORVAN_BINARY_DIR");
        ASSERT_NE(built, nullptr) << "SORVAN_BINARY_DIR names the build tree holding bin/main.pak";
        ASSERT_TRUE(pak.AddPakFile(std::string(built) + "/bin/main.pak")) << built;
        ASSERT_TRUE(server.Start(400, std::chrono::seconds(180)));
        server.SetRequestHandler([this](const LoopbackHttpServer::Request& r) {
            std::lock_guard<std::mutex> lock(mutex);
            return pages(r);
        });
        Platform::SetSpawnFunction([this](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            return true;
        });
        SetWebApiExportForTests(nullptr); // the library file beside the test program
        root = server.BaseUrl() + "/game";
        // The hidden view's listener lives for the program; a former test's load must not hold the queue.
        SecondaryListener& secondary = GetSecondaryListener();
        secondary.finished = false;
        secondary.requestKind = secondary.lastStatus = 0;
    }
    void TearDown() override { Platform::SetSpawnFunction(nullptr); }

    // Only the browser's events, without the game's updates.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (Webkin::IWebApi* api = GetWebApi()) api->Update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<LoopbackHttpServer::Request> RequestsTo(const std::string& path) {
        std::vector<LoopbackHttpServer::Request> found;
        for (const LoopbackHttpServer::Request& r : server.Requests())
            if (r.path == path) found.push_back(r);
        return found;
    }
    std::vector<std::string> PathsOf(const std::string& method) {
        std::vector<std::string> paths;
        for (const LoopbackHttpServer::Request& r : server.Requests())
            if (r.method == method) paths.push_back(r.path);
        return paths;
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    Testing::ScopedEnvironment loopback{"WEBKIN_LOOPBACK_ONLY", "1"};
    ScratchAppData data{scratch};
    PakInterface pak;
    std::mutex mutex;
    // The pages are read on the server's thread: a test changes them under the lock.
    template <class Pages> void SetPages(Pages p) {
        std::lock_guard<std::mutex> lock(mutex);
        pages = std::move(p);
    }
    std::function<LoopbackHttpServer::Response(const LoopbackHttpServer::Request&)> pages =
        [](const LoopbackHttpServer::Request&) { return Html("<title>none</title>", 404); };
    // After the pages and their lock: its thread is stopped before they are destroyed.
    LoopbackHttpServer server;
    std::vector<std::vector<std::string>> spawned;
    std::string root;
};

// The social widget of a headless game application, its views bound to the browser.
class BridgeEndToEnd : public LoopbackServiceTest {
protected:
    static constexpr int kScreenWidth = 1920, kScreenHeight = 1200;
    static constexpr uint32_t kScreenColor = 0xFF102030u;

    void SetUp() override {
        LoopbackServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app.mWebRoot = root;
        app.mSocialWidget = &social;
        // No cache folder of the test's own: the browser is the library's for the whole process and
        // would write its cache index into the scratch folder after the test removed it.
        social.mCookieFile = scratch.Path() + "/cookies.dat";
        social.mWebCacheFolder.clear();
        social.mMainView->Resize(0, 0, 400, 300);
        social.mSecondaryView->Resize(0, 0, 400, 300);
        ASSERT_NE(social.mMainView->view, nullptr) << "the browser bridge did not bind";
        ASSERT_NE(social.mSecondaryView->view, nullptr);
    }
    void TearDown() override {
        social.mVideo.Discard();
        social.mReplayRenderer = nullptr;
        // The last view's release releases the library object and ends the browser.
        social.DestroyBrowserWidgets();
        app.mSocialWidget = &app.social;
        LoopbackServiceTest::TearDown();
    }

    // One update as the program runs it (the widget's step, then its views' updates, which mark a page
    // that changed for drawing; then the frame is drawn) and one pump of the browser's events.
    void Frame() {
        ++app.mUpdateCount;
        social.Update();
        for (CustomBrowserWidget* view : {social.mMainView, social.mSecondaryView})
            if (view) view->Update();
        ++app.mDrawCount;
        if (Webkin::IWebApi* api = GetWebApi()) api->Update();
    }
    // Frames until done, or false after the bound; the browser is waited for, never slept on.
    bool FramesUntil(const std::function<bool()>& done,
                     std::chrono::seconds bound = std::chrono::seconds(30)) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static std::string PageText(CustomBrowserWidget* view) {
        if (!view || !view->view) return std::string();
        wchar_t text[4096] = {};
        view->view->GetContentAsText(text, 4095);
        return TextToString(text);
    }
    // The social widget and its views drawn over a screen of one colour, as the widget manager draws
    // them.
    const uint32_t* DrawScreen() {
        if (screen.mWidth != kScreenWidth) screen.Create(kScreenWidth, kScreenHeight);
        std::fill(screen.GetBits(), screen.GetBits() + kScreenWidth * kScreenHeight, kScreenColor);
        {
            Graphics g(&screen);
            WidgetFlagsMod flags;
            flags.mFlags = FlagDraw | FlagClip;
            social.DrawAll(flags, &g);
        }
        return screen.GetBits();
    }
    static uint32_t At(const uint32_t* bits, int x, int y) {
        return bits[static_cast<size_t>(y) * kScreenWidth + x];
    }

    MessageRecordingGameApp app;
    FacebookWidget social;
    MemoryImage screen;
};

} // namespace Sorvan::Test
