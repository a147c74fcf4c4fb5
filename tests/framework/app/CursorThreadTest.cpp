#include "tests/support/TestApp.h"

#include <chrono>
#include <functional>

namespace Sorvan::Test {
namespace {

class CursorThreadTest : public AppTest {
protected:
    // Waits in real time (the test's clock stands still) until `done` holds.
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

TEST_F(CursorThreadTest, MovesTheCursorOnlyWhenNoPresentIsDue) {
    auto app = MakeApp();
    auto* display = new FakeDisplay(app.get(), log);
    app->mDDInterface = display;
    app->mPrimaryThreadId = std::this_thread::get_id();
    app->mPlayingDemo = true; // the position comes from the demo
    app->mDemoMouseX = 50;
    app->mDemoMouseY = 60;
    app->mNextDrawTick = clock.NowMs(); // a present is due now
    app->StartCursorThread();
    // Within one refresh period + 5 ms of the next present the move only waits for that present.
    ASSERT_TRUE(WaitFor([&] {
        ScopedLock lock(display->mCritSect);
        return display->mNextCursorX == 50 && display->mNextCursorY == 60;
    }));
    {
        ScopedLock lock(display->mCritSect);
        EXPECT_EQ(display->mCursorX, 0);
    }
    clock.Advance(display->mMillisecondsPerFrame + 6);
    EXPECT_TRUE(WaitFor([&] {
        ScopedLock lock(display->mCritSect);
        return display->mCursorX == 50 && display->mCursorY == 60;
    }));
    app->Shutdown();
    EXPECT_FALSE(app->mCursorThreadRunning);
    app->mPlayingDemo = false;
}

TEST_F(CursorThreadTest, ShutdownWaitsForTheThread) {
    auto app = MakeApp();
    app->mDDInterface = new FakeDisplay(app.get(), log);
    app->mPrimaryThreadId = std::this_thread::get_id();
    app->StartCursorThread();
    app->StartCursorThread(); // a second start does nothing
    EXPECT_TRUE(app->mCursorThreadRunning);
    app->Shutdown();
    EXPECT_FALSE(app->mCursorThreadRunning);
}

TEST_F(CursorThreadTest, LoadingThreadRunsOnceAndIsWaitedFor) {
    struct App : TestApp {
        using TestApp::TestApp;
        void LoadingThreadProc() override {
            ++mRuns;
            mNumLoadingThreadTasks = 3;
            mCompletedLoadingThreadTasks = 3;
        }
        std::atomic<int> mRuns{0};
    };
    App app(log, product);
    app.StartLoadingThread();
    app.StartLoadingThread();
    app.WaitForLoadingThread();
    EXPECT_TRUE(app.mLoadingThreadCompleted);
    EXPECT_EQ(app.mRuns.load(), 1);
    EXPECT_EQ(app.GetLoadingProgress(), 1.0);
    EXPECT_FALSE(app.mLoaded); // handed over only by the main loop
    EXPECT_TRUE(app.TryUpdate());
    EXPECT_TRUE(app.mLoaded);
    EXPECT_EQ(log.Count("LoadingThreadCompleted"), 1);
}

} // namespace
} // namespace Sorvan::Test
