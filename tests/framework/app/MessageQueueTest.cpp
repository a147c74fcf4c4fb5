#include "tests/support/TestApp.h"

#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

namespace Sorvan::Test {
namespace {

class MessageQueueTest : public AppTest {
protected:
    void SetUp() override {
        app = MakeApp();
        app->Initialize();
        app->mRunning = true;
        log.Clear();
    }
    void TearDown() override {
        if (app) app->Shutdown();
        app.reset();
    }
    int64_t Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0) {
        return WindowSystem::SendMessage(app->mHWnd, message, wParam, lParam);
    }
    std::vector<uint32_t> Queued() {
        std::vector<uint32_t> out;
        for (const auto& m : app->mDeferredMessages)
            out.push_back(m.mMessage);
        return out;
    }
    void Drain() {
        while (app->ProcessDeferredMessage()) {
        }
    }
    std::unique_ptr<TestApp> app;
};

TEST_F(MessageQueueTest, CoalescingRules) {
    for (int i = 0; i < 20; ++i)
        Send(WM_TIMER, 100);
    EXPECT_EQ(Queued(), std::vector<uint32_t>{WM_TIMER});

    Send(WM_SYSCOLORCHANGE);
    Send(WM_KEYDOWN, 'A');
    Send(WM_DISPLAYCHANGE);
    Send(WM_SYSCOLORCHANGE);
    Send(WM_TIMER, 100);
    Send(WM_TIMER, 100);
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{WM_TIMER, WM_SYSCOLORCHANGE, WM_KEYDOWN, WM_TIMER}));

    Send(WM_CLOSE);
    Send(WM_CLOSE);
    Send(WM_KEYDOWN, 'B');
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{WM_TIMER, WM_SYSCOLORCHANGE, WM_KEYDOWN, WM_TIMER, WM_CLOSE}));
    EXPECT_EQ(log.Count("CloseRequested"), 2); // the immediate part runs, queued or not
}

TEST_F(MessageQueueTest, CloseBoxShutsDownAtTheNextLoopStep) {
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_FALSE(app->mShutdown);
    bool updated = false;
    app->mUpdateAppState = 0;
    app->LoopStep(&updated);
    EXPECT_TRUE(app->mShutdown);
    EXPECT_TRUE(app->mClosedByUser);
    EXPECT_EQ(log.Count("PreShutdown"), 1);
}

TEST_F(MessageQueueTest, AltF4BecomesACloseOtherAltKeysAreSwallowed) {
    const struct {
        int key;
        bool closes;
    } cases[] = {{'X', false}, {VK_TAB, false}, {VK_F10, false}, {VK_F4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        app->mDeferredMessages.clear();
        log.Clear();
        EXPECT_EQ(Send(WM_SYSKEYDOWN, static_cast<uint64_t>(c.key), 1 << 29), 0);
        std::vector<uint32_t> expected{WM_SYSKEYDOWN};
        if (c.closes) expected.push_back(WM_CLOSE);
        EXPECT_EQ(Queued(), expected);
        EXPECT_EQ(log.Count("CloseRequested"), c.closes ? 1 : 0);
    }
    Drain();
    EXPECT_TRUE(app->mShutdown);
}

TEST_F(MessageQueueTest, AltEnterSwitchesModeWithANewWindowEachTime) {
    const uint64_t first = app->mHWnd->Id();
    ASSERT_TRUE(app->mIsWindowed);
    Send(WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    Drain();
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_FALSE(app->mIsPhysWindowed);
    EXPECT_EQ(log.Count("DisplayInit fullscreen"), 1);
    EXPECT_EQ(log.Count("KeyDown 13"), 0); // the switch takes the key
    EXPECT_FALSE(WindowSystem::IsWindowIdAlive(first));
    const uint64_t second = app->mHWnd->Id();
    EXPECT_NE(second, first);
    clock.Advance(1000);
    Send(WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    Drain();
    EXPECT_TRUE(app->mIsWindowed);
    EXPECT_TRUE(app->mIsPhysWindowed);
    EXPECT_FALSE(WindowSystem::IsWindowIdAlive(second));
    EXPECT_EQ(log.With("SetCooperativeWindow"),
              (std::vector<std::string>{"SetCooperativeWindow fullscreen", "SetCooperativeWindow windowed"}));

    // Not while a mode is forced.
    clock.Advance(1000);
    app->mForceWindowed = true;
    Send(WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    Drain();
    EXPECT_TRUE(app->mIsWindowed);
}

// A held Alt+Enter switches once: its repeats do not, nor does the press a new window is told of for the
// keys still held when it appears (which came with every new window and switched on and on); the next
// press once the new window has settled switches back, and the close request still ends the program.
TEST_F(MessageQueueTest, AHeldAltEnterSwitchesOncePerPress) {
    const int64_t alt = int64_t{1} << 29, repeat = int64_t{1} << 30;
    const struct {
        uint32_t advance;
        int64_t lParam;
        bool windowed;
    } presses[] = {
        {0, alt, false},           // the press switches to full screen
        {30, alt | repeat, false}, // the key's repeats do not switch
        {80, alt, false},          // the new window's report of the key still held
        {500, alt | repeat, false},
        {500, alt, true}, // a new press after the window has settled
        {0, alt | repeat, true},
        {0, 0, true}, // Return let go: the next press is a new one, however soon it comes
        {200, alt, false},
    };
    for (const auto& p : presses) {
        clock.Advance(p.advance);
        if (p.lParam == 0)
            Send(WM_SYSKEYUP, VK_RETURN, alt);
        else
            Send(WM_SYSKEYDOWN, VK_RETURN, p.lParam);
        Drain();
        EXPECT_EQ(app->mIsWindowed, p.windowed) << p.advance << " " << p.lParam;
    }
    EXPECT_EQ(log.Count("DisplayInit fullscreen"), 2);
    Send(WM_CLOSE, 0, 0);
    Drain();
    EXPECT_TRUE(app->mShutdown);
}

TEST_F(MessageQueueTest, MaximisingMeansFullScreen) {
    Send(WM_SIZE, SIZE_MAXIMIZED, MakeLParam(1024, 768));
    Drain();
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_FALSE(app->mIsPhysWindowed);
}

TEST_F(MessageQueueTest, RestoredSizeIsRemembered) {
    Send(WM_SIZE, SIZE_RESTORED, MakeLParam(700, 500));
    Drain();
    EXPECT_EQ(app->mPreferredWidth, 700);
    EXPECT_EQ(app->mPreferredHeight, 500);
}

// A resizable window given a new size lays the picture out anew over the whole client and is painted again
// once, after the messages already waiting; a window of a fixed size is not.
TEST_F(MessageQueueTest, ASizedResizableWindowIsPaintedAgainOnce) {
    for (bool resizable : {true, false}) {
        SCOPED_TRACE(resizable ? "resizable" : "fixed size");
        app->mAllowResize = resizable;
        Message m;
        while (WindowSystem::PeekMessage(m)) {
        }
        Send(WM_SIZE, SIZE_RESTORED, MakeLParam(640, 480));
        Send(WM_SIZE, SIZE_RESTORED, MakeLParam(600, 450));
        WindowSystem::PostMessage(app->mHWnd, WM_USER, 0, 0);
        std::vector<uint32_t> taken;
        while (WindowSystem::PeekMessage(m))
            if (m.window == app->mHWnd && m.message != WM_TIMER) taken.push_back(m.message);
        EXPECT_EQ(taken,
                  resizable ? (std::vector<uint32_t>{WM_USER, WM_PAINT}) : std::vector<uint32_t>{WM_USER});
    }
}

TEST_F(MessageQueueTest, MinimisingMutesAndRestoringRedraws) {
    Send(WM_SIZE, SIZE_MINIMIZED, 0);
    Drain();
    EXPECT_TRUE(app->mMinimized);
    EXPECT_TRUE(app->IsMuted());
    EXPECT_EQ(log.Count("LostAppFocus"), 1);
    Send(WM_SIZE, SIZE_RESTORED, MakeLParam(640, 480));
    Drain();
    EXPECT_FALSE(app->mMinimized);
    EXPECT_FALSE(app->IsMuted());
    EXPECT_EQ(log.Count("MarkAllDirty"), 1);
    EXPECT_EQ(log.Count("GotAppFocus"), 1);
}

TEST_F(MessageQueueTest, ActivationDrivesFocus) {
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(app->mActive); // set before queueing
    Drain();
    EXPECT_FALSE(app->mHasFocus);
    EXPECT_EQ(log.With("LostAppFocus").size(), 1u);
    EXPECT_EQ(log.Count("AppLostFocus"), 1);
    EXPECT_EQ(log.Count("ReleaseMouseCapture"), 1);
    Send(WM_ACTIVATEAPP, 1);
    Drain();
    EXPECT_TRUE(app->mHasFocus);
    EXPECT_EQ(log.Count("AppGotFocus"), 1);
    EXPECT_FALSE(app->IsMuted());
}

TEST_F(MessageQueueTest, KeysReachTheWidgetManagerWithTheirMessage) {
    Send(WM_KEYDOWN, VK_CONTROL);
    Send(WM_KEYDOWN, 'C');
    Send(WM_CHAR, 3);
    Send(WM_KEYUP, 'C');
    Drain();
    EXPECT_EQ(log.With("InterceptKeyDown"),
              (std::vector<std::string>{"InterceptKeyDown 17 ctrl", "InterceptKeyDown 67 ctrl"}));
    EXPECT_EQ(log.With("Key"), (std::vector<std::string>{
                                   "KeyDown 17", "KeyMessage 0x0100 17", "KeyDown 67", "KeyMessage 0x0100 67",
                                   "KeyChar 3", "KeyMessage 0x0102 3", "KeyUp 67", "KeyMessage 0x0101 67"}));
    EXPECT_TRUE(fakes.widgetManager->mKeyDown[VK_CONTROL]);
    app->ClearKeyStates();
    EXPECT_FALSE(fakes.widgetManager->mKeyDown[VK_CONTROL]);
    EXPECT_FALSE(app->mCtrlDown);
}

TEST_F(MessageQueueTest, InterceptedKeyIsNotQueued) {
    app->mInterceptKey = 'Q';
    Send(WM_KEYDOWN, 'Q');
    EXPECT_TRUE(app->mDeferredMessages.empty());
}

TEST_F(MessageQueueTest, MouseMessagesUseSigned16BitCoordinates) {
    Send(WM_MOUSEMOVE, 0, MakeLParam(-5, 300));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 20));
    Send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MakeLParam(10, 20));
    Send(WM_LBUTTONUP, MK_RBUTTON, MakeLParam(11, 21));
    Send(WM_RBUTTONUP, 0, MakeLParam(12, 22));
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(1, 2));
    Send(WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-240)) << 16, 0);
    Send(WM_MOUSEWHEEL, static_cast<uint64_t>(120) << 16, 0);
    Drain();
    EXPECT_EQ(
        log.With("Mouse"),
        (std::vector<std::string>{"MouseMove -5 300", "MouseMove 10 20", "MouseDown 10 20 1",
                                  "MouseMove 10 20", "MouseMove 10 20", "MouseDown 10 20 -1",
                                  "MouseMove 10 20", "MouseMove 11 21", "MouseUp 11 21 1", "MouseMove 11 21",
                                  "MouseMove 12 22", "MouseUp 12 22 -1", "MouseMove 12 22", "MouseMove 1 2",
                                  "MouseDown 1 2 2", "MouseMove 1 2", "MouseWheel -2", "MouseWheel 1"}));
    EXPECT_TRUE(app->mMouseIn);
}

TEST_F(MessageQueueTest, PopupStopsQueueing) {
    app->PrepareForPopup();
    Send(WM_KEYDOWN, 'A');
    Send(WM_CLOSE);
    EXPECT_TRUE(app->mDeferredMessages.empty());
    EXPECT_EQ(log.Count("CloseRequested"), 0);
}

TEST_F(MessageQueueTest, DemoPlaybackControls) {
    app->mPlayingDemo = true;
    app->mDemoLastUpdateNum = 100000;
    const struct {
        int ch;
        int target;
    } targets[] = {{'0', 100000},        {'4', 100000 - 12000}, {'5', 100000 - 9000}, {'6', 100000 - 6000},
                   {'7', 100000 - 3000}, {'8', 100000 - 1000},  {'9', 100000 - 500}};
    for (const auto& t : targets) {
        Send(WM_CHAR, static_cast<uint64_t>(t.ch));
        EXPECT_EQ(app->mFastForwardToUpdateNum, t.target) << static_cast<char>(t.ch);
    }
    Send(WM_CHAR, '+');
    EXPECT_DOUBLE_EQ(app->mUpdateMultiplier, 1.5);
    Send(WM_CHAR, '-');
    Send(WM_CHAR, '-');
    EXPECT_DOUBLE_EQ(app->mUpdateMultiplier, 1.0 / 1.5);
    Send(WM_CHAR, '=');
    EXPECT_EQ(app->mUpdateMultiplier, 1.0);
    Send(WM_CHAR, 'p');
    EXPECT_TRUE(app->mPaused);
    app->mUpdateCount = 41;
    Send(WM_CHAR, 'N');
    EXPECT_EQ(app->mFastForwardToUpdateNum, 42);
    EXPECT_TRUE(app->mFastForwardStep);
    // Recorded input replaces live input: queued keys do not reach the widgets, a close does.
    Drain();
    EXPECT_TRUE(log.With("KeyChar").empty());
    Send(WM_CLOSE);
    Drain();
    EXPECT_TRUE(app->mShutdown);
    app->mPlayingDemo = false;
}

TEST_F(MessageQueueTest, NotifyMessageBringsTheWindowToFront) {
    Send(app->mNotifyMessage, 1, 0);
    Send(app->mNotifyMessage, 0, 0);
    EXPECT_EQ(log.With("BringToFront"), (std::vector<std::string>{"BringToFront 1", "BringToFront 0"}));
    EXPECT_TRUE(app->mDeferredMessages.empty());
}

TEST_F(MessageQueueTest, PowerRequestsRefusedUntilLoadingIsHandedOver) {
    EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND), BROADCAST_QUERY_DENY);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_MONITORPOWER), 0);
    app->mLoaded = true;
    EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND), 0);
    app->mAllowMonitorPowersave = false;
    EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMQUERYSTANDBY), BROADCAST_QUERY_DENY);
}

class ScreenSaverTest : public MessageQueueTest {
protected:
    void SetUp() override {
        app = MakeApp();
        app->mIsScreenSaver = true;
        app->Initialize();
        app->mRunning = true;
        log.Clear();
    }
    // One pump of the window messages, then the whole deferred queue.
    void Pump() {
        bool updated = false;
        app->mUpdateAppState = 0;
        app->LoopStep(&updated);
        Drain();
    }
};

TEST_F(ScreenSaverTest, ThreeSmallMovesAreIgnoredTheFourthCloses) {
    const int x = 3000, y = 2000; // far from where the pointer was when the window was made
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(Send(WM_MOUSEMOVE, 0, MakeLParam(x + i, y)), 0);
    EXPECT_EQ(Send(WM_MOUSEMOVE, 0, MakeLParam(x + 3, y)), 0); // the same place is no move
    EXPECT_TRUE(app->mDeferredMessages.empty());
    Pump();
    EXPECT_FALSE(app->mShutdown);
    Send(WM_MOUSEMOVE, 0, MakeLParam(x + 4, y));
    Pump();
    EXPECT_TRUE(app->mShutdown);
    EXPECT_TRUE(app->mClosedByUser);
}

TEST_F(ScreenSaverTest, AKeyClosesAtOnce) {
    Send(WM_KEYDOWN, 'A');
    Pump();
    EXPECT_TRUE(app->mShutdown);
}

TEST_F(ScreenSaverTest, SystemCommandsAreIgnored) {
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_CLOSE), 0);
    EXPECT_EQ(Send(WM_SYSCOMMAND, SC_SCREENSAVE), 0);
    Pump();
    EXPECT_FALSE(app->mShutdown);
    EXPECT_EQ(log.Count("CloseRequested"), 0);
}

TEST_F(ScreenSaverTest, WakingTheMonitorDoesNotClose) {
    Send(WM_SYSCOMMAND, SC_MONITORPOWER);
    for (int i = 1; i <= 6; ++i)
        Send(WM_MOUSEMOVE, 0, MakeLParam(100 + i * 7, 50));
    Send(WM_ACTIVATEAPP, 0);
    Pump();
    EXPECT_FALSE(app->mShutdown);
    clock.Advance(1000);
    Send(WM_MOUSEMOVE, 0, MakeLParam(400, 50));
    Pump();
    EXPECT_TRUE(app->mShutdown);
}

} // namespace
} // namespace Sorvan::Test
