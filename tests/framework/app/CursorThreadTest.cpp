#include "tests/support/TestApp.h"

#include "platform/os/ThreadPriority.h"

#include <mutex>
#include <utility>
#include <vector>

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
    EXPECT_TRUE(app.mYieldMainThread);
    app.WaitForLoadingThread();
    EXPECT_TRUE(app.mLoadingThreadCompleted);
    EXPECT_EQ(app.mRuns.load(), 1);
    EXPECT_EQ(app.GetLoadingProgress(), 1.0);
    EXPECT_FALSE(app.mLoaded); // handed over only by the main loop
    EXPECT_TRUE(app.TryUpdate());
    EXPECT_TRUE(app.mLoaded);
    EXPECT_FALSE(app.mYieldMainThread);
    EXPECT_EQ(log.Count("LoadingThreadCompleted"), 1);
}

// Notes which thread asked for which priority, and grants or refuses it.
class NotedPriorities : public Platform::ThreadPriorityHost {
public:
    explicit NotedPriorities(bool grant) : mGrant(grant) { Platform::SetThreadPriorityHost(this); }
    ~NotedPriorities() override { Platform::SetThreadPriorityHost(nullptr); }
    bool SetCurrentThreadPriority(Platform::ThreadPriority priority) override {
        std::lock_guard<std::mutex> lock(mLock);
        mRequests.emplace_back(std::this_thread::get_id(), priority);
        return mGrant;
    }
    std::vector<std::pair<std::thread::id, Platform::ThreadPriority>> Requests() {
        std::lock_guard<std::mutex> lock(mLock);
        return mRequests;
    }

private:
    const bool mGrant;
    std::mutex mLock;
    std::vector<std::pair<std::thread::id, Platform::ThreadPriority>> mRequests;
};

// The main thread runs above normal while the loading thread works and comes back at the hand-over; the
// cursor thread raises itself. A system that refuses changes nothing else.
TEST_F(CursorThreadTest, TheMainThreadIsRaisedWhileLoadingAndTheCursorThreadRaisesItself) {
    using Platform::ThreadPriority;
    const std::thread::id main = std::this_thread::get_id();
    for (bool grant : {true, false}) {
        SCOPED_TRACE(grant ? "granted" : "refused");
        NotedPriorities priorities(grant);
        log.Clear();
        auto app = MakeApp();
        app->mDDInterface = new FakeDisplay(app.get(), log);
        app->mPrimaryThreadId = main;
        app->StartCursorThread();
        ASSERT_TRUE(WaitFor([&] { return priorities.Requests().size() == 1; }));
        EXPECT_NE(priorities.Requests()[0].first, main);
        EXPECT_EQ(priorities.Requests()[0].second, ThreadPriority::AboveNormal);

        app->StartLoadingThread();
        ASSERT_EQ(priorities.Requests().size(), 2u);
        EXPECT_EQ(priorities.Requests()[1], std::make_pair(main, ThreadPriority::AboveNormal));
        app->WaitForLoadingThread();
        EXPECT_EQ(priorities.Requests().size(), 2u) << "nothing until the hand-over";
        EXPECT_TRUE(app->TryUpdate());
        EXPECT_TRUE(app->mLoaded);
        EXPECT_EQ(log.Count("LoadingThreadCompleted"), 1);
        ASSERT_EQ(priorities.Requests().size(), 3u);
        EXPECT_EQ(priorities.Requests()[2], std::make_pair(main, ThreadPriority::Normal));
        app->Shutdown();
        EXPECT_FALSE(app->mCursorThreadRunning);
    }
}

} // namespace
} // namespace Sorvan::Test
