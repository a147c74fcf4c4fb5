// Quitting online right after the boost shop closed: what the shop queued reaches the service, through
// the real browser bridge and headless browser, before the game application and its social widget go.
// Skips itself where no browser is installed.
#include "tests/game/online/BridgeEndToEnd.h"

#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "platform/os/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan::Test {

namespace {

// The real clock, except that the test thread's sleeps last five times what they ask: the end's passes
// are counted, and a browser slowed by a busy machine must not decide how many requests get through.
class UnhurriedClock : public Platform::ClockHost {
public:
    UnhurriedClock()
        : mStartMs(timeGetTime()), mOwner(std::this_thread::get_id()), mPrevious(Platform::GetClockHost()) {
        Platform::SetClockHost(this);
    }
    ~UnhurriedClock() override { Platform::SetClockHost(mPrevious); }
    uint32_t NowMs() override {
        const auto since = std::chrono::steady_clock::now() - mStart;
        return mStartMs +
               static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
    void SleepMs(uint32_t ms) override {
        const bool owner = std::this_thread::get_id() == mOwner;
        if (owner) ++sleeps;
        std::this_thread::sleep_for(std::chrono::milliseconds(owner ? ms * 5 : ms));
    }
    int sleeps = 0; // on the test's thread

private:
    const std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
    const uint32_t mStartMs;
    const std::thread::id mOwner;
    Platform::ClockHost* mPrevious;
};

// The game application itself, signed in, with its social widget in its widget tree and the widget's
// views bound to the browser.
class QuitEndToEnd : public LoopbackServiceTest {
protected:
    void SetUp() override {
        LoopbackServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetPages([](const LoopbackHttpServer::Request&) { return Html("<title>taken</title>"); });
        app = std::make_unique<Quor3App>();
        app->mWebRoot = root;
        social = new FacebookWidget();
        social->mCookieFile = scratch.Path() + "/cookies.dat";
        social->mWebCacheFolder.clear();
        app->mSocialWidget = social;
        app->mWidgetManager->AddWidget(social);
        social->mMainView->Resize(0, 0, 400, 300);
        social->mSecondaryView->Resize(0, 0, 400, 300);
        ASSERT_NE(social->mSecondaryView->view, nullptr) << "the browser bridge did not bind";
        social->mLoggedIn = true;
        social->mSocialId = L"42";
        social->mCoins = 10000;
    }
    void TearDown() override {
        app.reset();
        LoopbackServiceTest::TearDown();
    }
    // Updates of the widget tree as the running program gives them, until done.
    bool UpdatesUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            app->mWidgetManager->UpdateFrame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::vector<std::string> RequestPaths() {
        std::vector<std::string> paths;
        for (const std::string& path : PathsOf("GET"))
            if (path.rfind("/game/", 0) == 0 && path.find(".php") != std::string::npos) paths.push_back(path);
        return paths;
    }

    std::unique_ptr<Quor3App> app;
    FacebookWidget* social = nullptr; // the application's
};

} // namespace

TEST_F(QuitEndToEnd, RequestsQueuedJustBeforeTheQuitAreSentBeforeTheGameEnds) {
    // The browser up and a first request delivered while the game runs.
    social->QueueUpdateData();
    ASSERT_TRUE(UpdatesUntil([&] { return social->mRequests.empty(); }));
    ASSERT_EQ(RequestPaths(), std::vector<std::string>{"/game/update_data.php?fb_id=42"});

    // The shop closes with a sale and a purchase, the board had used a boost, and the player quits at once.
    social->QueueSellBoost(4);
    social->QueueBuyBoost(2);
    social->QueueBoostUsed(1);
    social->QueueUpdateData();
    ASSERT_EQ(social->mRequests.size(), 3u);
    UnhurriedClock clock;
    app->Shutdown();
    app.reset();

    const std::vector<std::string> paths = RequestPaths();
    ASSERT_EQ(paths.size(), 4u) << ::testing::PrintToString(paths);
    EXPECT_EQ(paths[1], "/game/sell_boost.php?fb_id=42&boost=Scramble");
    EXPECT_EQ(paths[2].substr(0, 46), "/game/buy_boost.php?fb_id=42&coins_earned=0&cs");
    EXPECT_TRUE(paths[2].ends_with("&boosts=Mystery&use=1")) << paths[2];
    EXPECT_EQ(paths[3], "/game/update_data.php?fb_id=42");
    EXPECT_GT(clock.sleeps, 0);
    EXPECT_LE(clock.sleeps, 200);
}

} // namespace Sorvan::Test
