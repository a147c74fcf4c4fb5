// The page bridge and the request queue over the real headless browser, against a loopback service.
// Skips itself where no browser is installed.
#include "framework/core/DebugOutput.h"
#include "game/app/Profile.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "webkin/BrowserLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan::Test {

namespace {

using SorvanTest::Html;
using SorvanTest::LoopbackHttpServer;

// The hidden view's load record and page calls, kept as the widget's secondary listener keeps them.
class RecordingSecondary : public SecondaryListener {
public:
    void BrowserBeginLoading(const std::string& url, const std::wstring& frameName, int statusCode,
                             intptr_t engineData) override {
        (void)url, (void)frameName, (void)engineData;
        lastStatus = statusCode;
    }
    void BrowserFinishLoading() override { finished = true; }
    void BrowserClientCallback(const std::string& name, const std::vector<Webkin::JSArg>& args) override {
        if (gQuor3App && gQuor3App->mSocialWidget)
            gQuor3App->mSocialWidget->HandleBrowserClientCallback(1, name, args);
    }
};

const char* const kCallNames[] = {"SetCoins", "SetXP", "SetBoosts", "SetBoostPrices", "Logout", "Alert"};

class BridgeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string binary, tried;
        if (!Webkin::MakeChromiumLauncher()->Find(binary, tried)) GTEST_SKIP() << "no web browser installed";
        ASSERT_TRUE(server.Start(400, std::chrono::seconds(120)));
        server.SetRequestHandler([this](const LoopbackHttpServer::Request& r) {
            std::lock_guard<std::mutex> lock(mutex);
            return pages(r);
        });
        SetWebApiExportForTests(&WK_CreateWebApi);
        app.mWebRoot = server.BaseUrl() + "/game";
        app.mSocialWidget = &social;
        social.mCookieFile = scratch.Path() + "/cookies.dat";
        social.mWebCacheFolder = scratch.Path() + "/webcache";
        main = std::make_unique<CustomBrowserWidget>(&social);
        hidden = std::make_unique<CustomBrowserWidget>(&secondary);
        main->Resize(0, 0, 400, 300);
        hidden->Resize(0, 0, 400, 300);
        ASSERT_NE(main->view, nullptr);
        for (const char* name : kCallNames) {
            main->view->SetCallback(name);
            hidden->view->SetCallback(name);
        }
        social.mMainView = main.get();
        social.mSecondaryView = hidden.get();
        social.mRightPage = true;
    }
    void TearDown() override {
        social.mMainView = social.mSecondaryView = nullptr;
        main.reset();
        hidden.reset();
        app.mSocialWidget = &app.social;
        SetWebApiExportForTests(nullptr);
    }
    bool PumpUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (Webkin::IWebApi* api = GetWebApi()) api->Update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<std::string> PathsOf(const std::string& method) {
        std::vector<std::string> paths;
        for (const LoopbackHttpServer::Request& r : server.Requests())
            if (r.method == method) paths.push_back(r.path);
        return paths;
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedEnvironment loopback{"WEBKIN_LOOPBACK_ONLY", "1"};
    ScratchAppData data{scratch};
    TestGameApp app;
    LoopbackHttpServer server;
    std::mutex mutex;
    std::function<LoopbackHttpServer::Response(const LoopbackHttpServer::Request&)> pages =
        [](const LoopbackHttpServer::Request&) { return Html("<title>none</title>", 404); };
    FacebookWidget social;
    RecordingSecondary secondary;
    std::unique_ptr<CustomBrowserWidget> main, hidden;
};

// The service's answer page sets the coins, experience and boosts; the game answers with the balance.
TEST_F(BridgeEndToEnd, TheAnswerPagesCallsChangeTheFieldsAndThePageHearsTheBalance) {
    pages = [](const LoopbackHttpServer::Request&) {
        return Html("<title>Answer</title><script>"
                    "function UpdateCoinBalance(n) { document.title = 'coins ' + n; }"
                    "window.addEventListener('load', function() {"
                    "  Client.SetXP('750000'); Client.SetBoosts('5Sec:2,Mystery:1'); Client.SetCoins('1234');"
                    "});</script><body>answer</body>");
    };
    main->LoadURL(server.BaseUrl() + "/game/report_score.php", L"", "", "", "", "");
    ASSERT_TRUE(PumpUntil([&] { return social.mTitle == "coins 1234"; })) << social.mTitle;
    EXPECT_EQ(social.mCoins, 1234);
    EXPECT_EQ(app.profile.onlineLifetimePoints, 750000);
    EXPECT_EQ(app.profile.onlineRank, 2);
    const int boosts[5] = {2, 0, 1, 0, 0};
    EXPECT_TRUE(std::equal(boosts, boosts + 5, social.mBoostCounts));
}

// A request answered 503 goes out again, the same address, 1500 updates after the failure was seen.
TEST_F(BridgeEndToEnd, ARequestAnswered503IsSentAgainAfter1500Updates) {
    int answers = 0;
    pages = [&answers](const LoopbackHttpServer::Request& r) {
        if (r.path.rfind("/game/buy_boost.php", 0) != 0) return Html("<title>none</title>", 404);
        return ++answers == 1 ? Html("<title>busy</title>", 503)
                              : Html("<script>Client.SetCoins('10')</script><title>bought</title>");
    };
    social.mSocialId = L"42";
    social.mCoins = 10000;
    social.QueueBuyBoost(2);
    int failedAt = -1, resentAt = -1;
    bool wasSent = false;
    ASSERT_TRUE(PumpUntil([&] {
        ++app.mUpdateCount;
        social.UpdateRequestQueue();
        const bool sent = !social.mRequests.empty() && social.mRequests.front().mSent;
        if (wasSent && !sent && failedAt < 0) failedAt = app.mUpdateCount;
        if (!wasSent && sent && failedAt >= 0) resentAt = app.mUpdateCount;
        wasSent = sent;
        if (failedAt >= 0 && resentAt < 0) { // the pause needs no page events
            while (social.mRetryDelay > 1) {
                ++app.mUpdateCount;
                social.UpdateRequestQueue();
            }
        }
        return social.mRequests.empty();
    }));
    EXPECT_EQ(resentAt - failedAt, 1500);
    const std::vector<std::string> paths = PathsOf("GET");
    std::vector<std::string> buys;
    for (const std::string& p : paths)
        if (p.rfind("/game/buy_boost.php", 0) == 0) buys.push_back(p);
    ASSERT_EQ(buys.size(), 2u);
    EXPECT_EQ(buys[0], buys[1]);
    EXPECT_EQ(buys[0].substr(0, 46), "/game/buy_boost.php?fb_id=42&coins_earned=0&cs");
    EXPECT_EQ(social.mCoins, 10) << "the answer page's call from the hidden view";
}

} // namespace

} // namespace Sorvan::Test
