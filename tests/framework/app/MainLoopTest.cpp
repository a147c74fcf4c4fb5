#include "tests/support/TestApp.h"

#include "framework/widget/Widget.h"
#include "platform/window/ScreenSaver.h"

namespace Sorvan::Test {
namespace {

class MainLoopTest : public AppTest {
protected:
    void SetUp() override {
        app = MakeApp();
        // No window in these tests: the display presents into the log.
        app->mDDInterface = new FakeDisplay(app.get(), log);
        app->ResetUpdateTimer();
        log.Clear();
    }
    void TearDown() override { app.reset(); }
    std::unique_ptr<TestApp> app;
};

TEST_F(MainLoopTest, FreshObjectDefaults) {
    EXPECT_EQ(app->mWidth, 640);
    EXPECT_EQ(app->mHeight, 480);
    EXPECT_EQ(app->mFrameTime, 10);
    EXPECT_EQ(app->mMaxNonDrawnUpdates, 10);
    EXPECT_EQ(app->mUpdateMultiplier, 1.0);
    EXPECT_EQ(app->mRefreshRate, 100);
    EXPECT_EQ(app->mMusicVolume, 0.85);
    EXPECT_EQ(app->mSfxVolume, 0.85);
    EXPECT_TRUE(app->mIsWindowed);
    EXPECT_EQ(app->mUpdateCount, 0);
    EXPECT_EQ(app->mMaxAccumulatedTime, 200);
    EXPECT_EQ(app->mProdName, product);
    EXPECT_EQ(app->mDemoFileName, "sorvanapp.dmo");
    EXPECT_EQ(gSorvanAppBase, app.get());
}

TEST_F(MainLoopTest, SaturatingAddTable) {
    const struct {
        int index, value;
    } cases[] = {{0, 0}, {1, 1}, {200, 200}, {255, 255}, {256, 255}, {300, 255}, {511, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(app->mAdd8BitMaxTable[c.index], c.value) << c.index;
}

TEST_F(MainLoopTest, ThirtyFiveMillisecondsGiveThreeUpdatesThenADraw) {
    clock.Advance(35);
    RunUntilPresents(*app, log, 1);
    EXPECT_EQ(Sequence(), "UUUD");
    EXPECT_EQ(app->mUpdateFTimeAcc, 5.0);
    EXPECT_EQ(app->mUpdateCount, 3);
    EXPECT_TRUE(clock.Sleeps().empty());
    // The next frame finds 5 ms: it sleeps the rest of the step and then updates once.
    RunUntilPresents(*app, log, 2);
    EXPECT_EQ(Sequence(), "UUUDUD");
    EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>{5});
}

TEST_F(MainLoopTest, OneSecondStallIsCappedBeforeHandover) {
    clock.Advance(1000);
    RunUntilPresents(*app, log, 1);
    // 200 ms of catch-up, nothing forces a present before the loading handover.
    EXPECT_EQ(Sequence(), std::string(20, 'U') + "D");
    EXPECT_EQ(app->mUpdateFTimeAcc, 0.0);
}

TEST_F(MainLoopTest, BacklogLimitAppliesAfterHandover) {
    app->mLoadingThreadStarted = true;
    app->mLoadingThreadCompleted = true;
    clock.Advance(1000);
    RunUntilPresents(*app, log, 3);
    // The first update hands loading over; from then on a present is forced
    // whenever the next update would be the tenth without one.
    EXPECT_EQ(log.Count("LoadingThreadCompleted"), 1);
    EXPECT_TRUE(app->mLoaded);
    // The frame after the catch-up falls in the same instant as the forced one: it waits for the display's
    // next refresh (updates run meanwhile).
    EXPECT_EQ(Sequence(), "UUUUUUUUUDUUUUUUUUUDUUUUD");
}

TEST_F(MainLoopTest, BacklogLimitScalesWithTheMultiplier) {
    app->mLoaded = true;
    app->mUpdateMultiplier = 2.0; // 5 ms steps, limit ceil(10 * 2) = 20
    clock.Advance(1000);
    RunUntilPresents(*app, log, 1);
    EXPECT_EQ(Sequence(), std::string(19, 'U') + "D");
}

TEST_F(MainLoopTest, MultiplierZeroAndPauseRunNoUpdate) {
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode == 0 ? "multiplier 0" : "paused");
        log.Clear();
        app->ResetUpdateTimer();
        if (mode == 0)
            app->mUpdateMultiplier = 0;
        else
            app->mPaused = true;
        clock.Advance(1000);
        Steps(*app, 50);
        EXPECT_EQ(Sequence(), "");
        EXPECT_EQ(app->mUpdateFTimeAcc, 0.0);
        app->mUpdateMultiplier = 1.0;
        app->mPaused = false;
        // The time of the stop reaches the accumulator only up to the cap.
        RunUntilPresents(*app, log, 1);
        EXPECT_EQ(Sequence(), std::string(20, 'U') + "D");
    }
}

TEST_F(MainLoopTest, SingleStepRunsOneUpdateAndOneRedraw) {
    Steps(*app, 1); // pump: state 0 -> 1
    app->mStepMode = 1;
    clock.Advance(1000);
    Steps(*app, 1);
    EXPECT_EQ(Sequence(), "UD");
    EXPECT_EQ(app->mStepMode, 2);
    clock.ClearSleeps();
    Steps(*app, 6);
    EXPECT_EQ(Sequence(), "UD");
    // Every other step only sleeps one frame time.
    EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{10, 10, 10}));
    app->mStepMode = 1;
    Steps(*app, 2);
    EXPECT_EQ(Sequence(), "UDUD");
}

TEST_F(MainLoopTest, ProcessFrameWithoutSleepReturnsFalse) {
    app->mUpdateAppState = 1;
    app->mHasPendingDraw = false;
    clock.Advance(5);
    EXPECT_FALSE(app->ProcessFrame(false));
    EXPECT_TRUE(clock.Sleeps().empty());
    app->mUpdateAppState = 1;
    EXPECT_TRUE(app->ProcessFrame(true));
    EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>{5});
    EXPECT_EQ(app->mSleepCount, 1);
}

TEST_F(MainLoopTest, NothingDrawnPresentsOnceASecond) {
    fakes.widgetManager->mDrawResult = false;
    clock.Advance(10);
    while (log.Count("DrawScreen") < 1)
        Steps(*app, 1);
    EXPECT_EQ(Sequence(), "U"); // drawn nothing, last present less than a second ago
    EXPECT_TRUE(app->mLastDrawWasEmpty);
    clock.Advance(1000);
    while (log.Count("DrawScreen") < 2)
        Steps(*app, 1);
    EXPECT_EQ(log.Count("Present"), 1);
    EXPECT_FALSE(app->mLastDrawWasEmpty);
}

TEST_F(MainLoopTest, PresentsKeepToTheDisplaysRefreshRate) {
    // Updates twice as fast as usual (5 ms steps), each one drawing: a second of them presents no more often
    // than the display refreshes, 100 times where the display does not say, every update where it is faster.
    const struct { int reportedHz, presents; } cases[] = {{0, 100}, {60, 60}, {75, 75}, {250, 200}};
    app->mUpdateMultiplier = 2.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reportedHz);
        app->mDDInterface->mReportedRefreshRate = c.reportedHz;
        app->mPresentSlotBooked = false;
        app->ResetUpdateTimer();
        log.Clear();
        const uint32_t start = clock.NowMs();
        while (clock.NowMs() - start < 1000)
            Steps(*app, 1);
        // A second's span holds one frame more than its rate at either end.
        EXPECT_NEAR(log.Count("UpdateFrame"), 200, 1);
        EXPECT_NEAR(log.Count("Present"), c.presents, 1);
    }
}

TEST_F(MainLoopTest, CatchUpSuppressionDropsTheBacklog) {
    app->mNoCatchupTime = 500;
    clock.Advance(100);
    RunUntilPresents(*app, log, 1);
    EXPECT_EQ(Sequence(), "UD");
    EXPECT_EQ(app->mNoCatchupTime, 400);
}

TEST_F(MainLoopTest, FastUpdateWindowsMarkTheVerticalBlankBroken) {
    // Updates that all happen at one instant: every 100-update window takes 0 ms.
    app->mMaxAccumulatedTime = 1000000;
    clock.Advance(3000);
    while (app->mUpdateCount < 300)
        Steps(*app, 1);
    EXPECT_EQ(app->mVSyncBrokenCount, 2); // the first window started at time 0
    EXPECT_FALSE(app->mVSyncBroken);
    // A window that takes longer than 800 ms resets the count.
    app->mUpdateFTimeAcc = 0;
    while (app->mUpdateCount < 400) {
        clock.Advance(10);
        Steps(*app, 1);
    }
    EXPECT_EQ(app->mVSyncBrokenCount, 0);
    clock.Advance(4000);
    while (app->mUpdateCount < 700)
        Steps(*app, 1);
    EXPECT_FALSE(app->mVSyncBroken); // this run's first window took the 4 s
    while (app->mUpdateCount < 800)
        Steps(*app, 1);
    EXPECT_TRUE(app->mVSyncBroken);
}

TEST_F(MainLoopTest, PresentsAreSpacedWhileLoading) {
    app->mLoadingThreadStarted = true; // loading runs, not finished
    uint32_t start = clock.NowMs();
    clock.Advance(10);
    RunUntilPresents(*app, log, 1);
    // This present took no time: the next may come 15 + 35 ms after the last one.
    EXPECT_EQ(app->mNextDrawTick.load(), start + 50);
    log.Clear();
    clock.Advance(10);
    RunUntilPresents(*app, log, 1, 10);
    EXPECT_EQ(log.Count("Present"), 0);
    app->mLoadingThreadStarted = false; // no loading thread to wait for
}

// While the loading thread works the loop sleeps twice what the frame's own work took (its sleep not
// counted, and taken off), at most 250 ms; a frame that may not sleep reports so instead.
TEST_F(MainLoopTest, LoadingYieldGivesTheLoaderTwiceTheFramesWork) {
    struct Slow : TestApp {
        Slow(CallLog& l, const std::string& p, FakeClock& c) : TestApp(l, p), clock(c) {}
        void UpdateOnce() override {
            clock.Advance(updateMs);
            TestApp::UpdateOnce();
        }
        FakeClock& clock;
        uint32_t updateMs = 0;
    };
    const struct {
        bool yield;
        uint32_t updateMs, accumulatedMs; // 0 ms accumulated: nothing to update, the frame sleeps 10 ms
        bool allowSleep, result;
        std::vector<uint32_t> sleeps;
    } cases[] = {
        {true, 4, 10, true, true, {8}},     {true, 0, 10, true, true, {0}},
        {true, 100, 10, true, true, {200}}, {true, 200, 10, true, true, {250}},
        {true, 0, 0, true, true, {10}}, // 2 x 0 - 10 < 0: no yield
        {true, 4, 10, false, false, {}},    {false, 4, 10, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yield << " " << c.updateMs << " " << c.accumulatedMs);
        app.reset();
        auto slow = std::make_unique<Slow>(log, product, clock);
        slow->mDDInterface = new FakeDisplay(slow.get(), log);
        slow->ResetUpdateTimer();
        slow->updateMs = c.updateMs;
        slow->mYieldMainThread = c.yield;
        slow->mUpdateAppState = 1;
        slow->mHasPendingDraw = false;
        slow->mUpdateFTimeAcc = c.accumulatedMs;
        clock.ClearSleeps();
        EXPECT_EQ(slow->ProcessFrame(c.allowSleep), c.result);
        EXPECT_EQ(clock.Sleeps(), c.sleeps);
        slow.reset();
    }
}

// The loading thread's start sets the yield and its hand-over clears it.
TEST_F(MainLoopTest, LoadingYieldLastsUntilTheHandover) {
    EXPECT_FALSE(app->mYieldMainThread);
    app->mLoadingThreadStarted = true;
    app->mYieldMainThread = true;
    EXPECT_TRUE(app->TryUpdate());
    EXPECT_TRUE(app->mYieldMainThread); // still loading
    app->mLoadingThreadCompleted = true;
    EXPECT_TRUE(app->TryUpdate());
    EXPECT_TRUE(app->mLoaded);
    EXPECT_FALSE(app->mYieldMainThread);
    app->mLoadingThreadStarted = false;
}

TEST_F(MainLoopTest, ShutdownFromAnotherThreadEndsAtTheNextFrame) {
    app->mPrimaryThreadId = std::this_thread::get_id();
    std::thread t([&] { app->Shutdown(); });
    t.join();
    EXPECT_TRUE(app->mShutdownRequested);
    EXPECT_FALSE(app->mShutdown);
    EXPECT_EQ(log.Count("PreShutdown"), 0);
    app->mUpdateAppState = 1;
    app->ProcessFrame(true);
    EXPECT_TRUE(app->mShutdown);
    EXPECT_EQ(log.Count("PreShutdown"), 1);
    bool updated = false;
    EXPECT_FALSE(app->LoopStep(&updated));
}

TEST_F(MainLoopTest, DeferredDeletesWaitForTheirLoopLevel) {
    struct Probe : Widget {
        explicit Probe(CallLog& l, std::string n) : log(l), name(std::move(n)) {}
        ~Probe() override { log.Add("deleted " + name); }
        CallLog& log;
        std::string name;
    };
    app->mUpdateAppDepth = 1;
    app->DeferDelete(new Probe(log, "outer"));
    app->mUpdateAppDepth = 2;
    app->DeferDelete(new Probe(log, "inner"));
    app->ProcessDeferredDeletes();
    EXPECT_EQ(log.With("deleted"), std::vector<std::string>{"deleted inner"});
    app->ProcessDeferredDeletes();
    EXPECT_EQ(log.Count("deleted outer"), 0);
    app->mUpdateAppDepth = 1;
    app->ProcessDeferredDeletes();
    EXPECT_EQ(log.Count("deleted outer"), 1);
    app->mUpdateAppDepth = 0;
}

TEST_F(MainLoopTest, LoadingProgress) {
    EXPECT_EQ(app->GetLoadingProgress(), 0.0);
    app->mLoadingThreadStarted = true;
    EXPECT_EQ(app->GetLoadingProgress(), 0.0); // no tasks counted yet
    app->mNumLoadingThreadTasks = 4;
    app->mCompletedLoadingThreadTasks = 1;
    EXPECT_EQ(app->GetLoadingProgress(), 0.25);
    app->mCompletedLoadingThreadTasks = 9;
    EXPECT_EQ(app->GetLoadingProgress(), 1.0);
    app->mLoaded = true;
    app->mCompletedLoadingThreadTasks = 0;
    EXPECT_EQ(app->GetLoadingProgress(), 1.0);
    app->mLoadingThreadStarted = false;
}

// The desktop's screensaver as a test sets it.
class ScriptedScreenSaver : public ScreenSaverHost {
public:
    ScriptedScreenSaver() { SetScreenSaverHost(this); }
    ~ScriptedScreenSaver() override { SetScreenSaverHost(nullptr); }
    bool ReadSettings(Window*, int& timeoutSeconds, bool& active) override {
        ++reads;
        timeoutSeconds = timeout;
        active = on;
        return true;
    }
    bool LastInputTick(Window*, uint32_t& tick) override {
        tick = lastInput;
        return true;
    }
    bool IsRunning(Window*) override { return running; }

    int timeout = 60;
    bool on = true;
    uint32_t lastInput = 0;
    bool running = false;
    int reads = 0;
};

// A windowed game goes quiet two seconds before the system screensaver's time-out and wakes on new input;
// the settings are read again only after ten seconds.
TEST_F(MainLoopTest, ScreenSaverIdleFollowsTheSystemsTimeOutAndInput) {
    ScriptedScreenSaver saver;
    const uint32_t t0 = clock.NowMs();
    saver.lastInput = t0;
    const struct {
        uint32_t at;      // ms after t0
        int timeout;      // seconds
        bool on, running; // the screensaver switched on; showing
        uint32_t input;   // ms after t0 of the last input
        bool idle;        // quiet afterwards
        int reads, dirty; // settings reads and MarkAllDirty calls so far
    } steps[] = {
        {0, 60, true, false, 0, false, 1, 0},          // read at once (never read before)
        {58000, 60, true, false, 0, false, 2, 0},      // read again; limit (60 - 2) s: 58 s is not past it
        {58001, 60, true, false, 0, true, 2, 0},       // past it: quiet
        {59000, 60, true, true, 58500, true, 2, 0},    // input, but the screensaver shows: stays quiet
        {59001, 60, true, false, 58500, false, 2, 1},  // it stopped and input is recent: awake, all dirty
        {68002, 60, true, false, 10000, true, 3, 1},   // read again (ten seconds on); idle since 10 s
        {68003, 60, false, false, 10000, true, 3, 1},  // switched off, but not read for ten seconds
        {78003, 60, false, false, 10000, false, 4, 1}, // read: off, so not quiet, and no redraw asked
        {89000, 1, true, false, 87999, true, 5, 1},    // a 1 s time-out: the limit is at least 1 s
        {89001, 1, true, false, 89001, false, 5, 2},
        {99002, 1, true, false, 200000, false, 6, 2}, // input "after now" counts as now
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        saver.timeout = s.timeout;
        saver.on = s.on;
        saver.running = s.running;
        saver.lastInput = t0 + s.input;
        app->ScreenSaverIdleCheck(t0 + s.at);
        EXPECT_EQ(gScreenSaverIdle, s.idle);
        EXPECT_EQ(saver.reads, s.reads);
        EXPECT_EQ(log.Count("MarkAllDirty"), s.dirty);
    }
    EXPECT_EQ(app->mLastUserInputTick, t0 + 99002);
}

TEST_F(MainLoopTest, ScreenSaverIdleRunsNoUpdateAndDrawsNothing) {
    ScriptedScreenSaver saver;
    // Loaded: a frame without a present is forced after ten updates' time, and its redraw checks again.
    app->mLoaded = true;
    saver.lastInput = clock.NowMs();
    clock.Advance(58001);
    app->ScreenSaverIdleCheck(clock.NowMs());
    app->ResetUpdateTimer();
    clock.ClearSleeps();
    Steps(*app, 200);
    EXPECT_TRUE(gScreenSaverIdle);
    EXPECT_EQ(Sequence(), "");
    // Quiet, each frame rests a frame's time instead of spinning.
    uint32_t slept = 0;
    for (uint32_t ms : clock.Sleeps())
        slept += ms;
    EXPECT_GE(slept, 200u * 10u / 4u);
    // New input: the next check (a second on) wakes the game, which redraws everything.
    saver.lastInput = clock.NowMs();
    clock.Advance(1001);
    RunUntilPresents(*app, log, 1);
    EXPECT_FALSE(gScreenSaverIdle);
    EXPECT_EQ(log.Count("MarkAllDirty"), 1);
    EXPECT_EQ(log.Count("Present"), 1);
}

// A full-screen game and a screensaver never go quiet for the system's screensaver.
TEST_F(MainLoopTest, ScreenSaverIdleOnlyForAWindowedGame) {
    ScriptedScreenSaver saver;
    saver.lastInput = clock.NowMs() - 100000;
    for (int kind = 0; kind < 2; ++kind) {
        app->mIsPhysWindowed = kind == 0;
        app->mIsScreenSaver = kind == 0;
        app->ScreenSaverIdleCheck(clock.NowMs());
        EXPECT_FALSE(gScreenSaverIdle) << kind;
        EXPECT_EQ(saver.reads, 0) << kind;
    }
    app->mIsScreenSaver = false;
    app->mIsPhysWindowed = true;
    app->ScreenSaverIdleCheck(clock.NowMs());
    EXPECT_TRUE(gScreenSaverIdle);
}

} // namespace
} // namespace Sorvan::Test
