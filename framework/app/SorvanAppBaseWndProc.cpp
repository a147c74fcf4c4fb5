// The window procedure of both windows and the deferred message queue: input
// is queued here and handled by the main loop one message per step.
#include "framework/app/SorvanAppBase.h"

#include "framework/app/DemoJumpDialogs.h"
#include "framework/core/DebugOutput.h"
#include "framework/display/DDInterface.h"
#include "framework/widget/WidgetManager.h"
#include "platform/os/Clock.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Cursor.h"
#include "platform/window/Window.h"
#include "platform/window/WindowGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace Sorvan {

bool gCornerSizing = false;

namespace {

// A new window hears of keys still held within this time of the switch that made it.
constexpr uint32_t kAltEnterSettleMs = 1000;

// When the monitor was last told to power down or up; empty until it happens in this application's life.
std::optional<uint32_t> gLastMonitorPowerTick;

bool IsQueuedMessage(uint32_t m) {
    switch (m) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATEAPP:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_WINDOWPOSCHANGING:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
    case WM_SIZING:
        return true;
    default:
        return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP;
    }
}

} // namespace

int64_t SorvanAppBase::WndProc(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    auto* app = static_cast<SorvanAppBase*>(window ? window->UserData() : nullptr);
    if (!app) return WindowSystem::DefWindowProc(window, message, wParam, lParam);
    return app->ProcessWindowMessage(window, message, wParam, lParam);
}

namespace {

// State of the screensaver filter, for the process.
struct ScreenSaverState {
    bool created = false;
    bool closing = false;
    int lastX = 0, lastY = 0;
    int moves = 0;
};
ScreenSaverState gScreenSaver;

} // namespace

void SorvanAppBase::ResetScreenSaverFilter() {
    gScreenSaver = ScreenSaverState{};
    gLastMonitorPowerTick.reset();
}

bool SorvanAppBase::ScreenSaverFilter(int64_t lParam, uint32_t message, Window* w, uint64_t wParam,
                                      int64_t& result) {
    // A screensaver password cannot be checked on this system, so input always closes.
    if (gScreenSaver.closing) return false;
    bool close = false;
    switch (message) {
    case WM_CREATE:
        if (!gScreenSaver.created) {
            gScreenSaver.created = true;
            WindowSystem::PointerInClientCoords(w, gScreenSaver.lastX, gScreenSaver.lastY);
        }
        return false;
    case WM_SYSCOMMAND: {
        uint64_t cmd = wParam & 0xFFF0;
        if (cmd == SC_SCREENSAVE || cmd == SC_CLOSE || cmd == SC_NEXTWINDOW || cmd == SC_PREVWINDOW) {
            result = 0;
            return true;
        }
        return false;
    }
    case WM_MOUSEMOVE: {
        int x = LowWordSigned(lParam), y = HighWordSigned(lParam);
        if (x != gScreenSaver.lastX || y != gScreenSaver.lastY) {
            ++gScreenSaver.moves;
            gScreenSaver.lastX = x;
            gScreenSaver.lastY = y;
        }
        if (gScreenSaver.moves <= 3) {
            result = 0;
            return true;
        }
        close = true;
        break;
    }
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        if (wParam != 0) return false;
        close = true;
        break;
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        close = true;
        break;
    default:
        return false;
    }
    if (!close || w != mHWnd) return false;
    // Waking the monitor does not end the screensaver.
    bool wakeMessage = message == WM_CLOSE || message == WM_MOUSEMOVE || message == WM_ACTIVATE ||
                       message == WM_ACTIVATEAPP || message == WM_NCACTIVATE;
    if (wakeMessage && gLastMonitorPowerTick && GetTickCount() - *gLastMonitorPowerTick < 1000) return false;
    gScreenSaver.closing = true;
    WindowSystem::PostMessage(w, WM_CLOSE, 0, 0);
    return false;
}

int64_t SorvanAppBase::ProcessWindowMessage(Window* w, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (mIsScreenSaver) {
        int64_t result = 0;
        if (ScreenSaverFilter(lParam, message, w, wParam, result)) return result;
    }
    int64_t copyDataResult = 0;
    if (HandleCopyData(w, message, wParam, lParam, &copyDataResult)) return copyDataResult;
    switch (message) {
    case WM_DESTROY: {
        char text[64];
        std::snprintf(text, sizeof text, "DESTROYED HWND: %p\r\n", static_cast<void*>(w));
        OutputDebugText(text);
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    }
    case WM_ENABLE:
        mIsDisabled = (wParam == 0);
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    case WM_PAINT:
        if (mInitialized && !mWindowHidden) {
            if (mRunning) DrawDebugOverlay(nullptr);
            return 0;
        }
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    case WM_QUERYOPEN:
        if (!CanRestoreWindow()) return 0;
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    case WM_ENDSESSION:
        Shutdown();
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    case WM_SETCURSOR:
        if (!mWindowHidden) RefreshCursor();
        return 1;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCLBUTTONDOWN: {
        int64_t r = WindowSystem::DefWindowProc(w, message, wParam, lParam);
        if (mResetTimerAfterCaptionDrag) ResetUpdateTimer();
        return r;
    }
    case WM_GETMINMAXINFO:
        // The limits are set on the window when it is made (ApplySizeLimits).
        return 0;
    case WM_NCHITTEST: {
        if (!(w->Style() & WS_THICKFRAME)) break;
        if (gCornerSizing) {
            int x = 0, y = 0;
            WindowSystem::PointerInClientCoords(w, x, y);
            WinRect c = w->ClientRect();
            if (InSizingCorner(x, y, c.Width(), c.Height())) {
                mSizingCornerActive = true;
                SetCursor(LoadSystemCursor(IDC_SIZENWSE));
                return HTBOTTOMRIGHT;
            }
        }
        int64_t hit = WindowSystem::DefWindowProc(w, message, wParam, lParam);
        if (hit == HTLEFT || hit == HTRIGHT || hit == HTBOTTOM || hit == HTTOP) {
            SetCursor(LoadSystemCursor(IDC_ARROW));
            return hit == HTTOP ? HTCAPTION : HTBORDER;
        }
        mSizingCornerActive = false;
        return hit;
    }
    case WM_SYSCHAR:
        if (IsAltKeyHandled(static_cast<int>(wParam))) return 0;
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    case WM_SYSCOMMAND: {
        uint64_t cmd = wParam & 0xFFF0;
        if (cmd == SC_MONITORPOWER) {
            gLastMonitorPowerTick = GetTickCount();
            if (!mAllowMonitorPowersave || !mLoaded) return 0;
        } else if (cmd == SC_SCREENSAVE) {
            if (!mLoaded || !mIsPhysWindowed) return 0;
        }
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    }
    case WM_POWERBROADCAST:
        if ((wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMQUERYSTANDBY) &&
            (!mAllowMonitorPowersave || !mLoaded || !mIsPhysWindowed))
            return BROADCAST_QUERY_DENY;
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    default:
        break;
    }
    if (mNotifyMessage != 0 && message == mNotifyMessage && w == mHWnd) {
        BringToFront(wParam, lParam);
        return 0;
    }
    if (message == WM_ACTIVATEAPP && !mPlayingDemo && w == mHWnd) mActive = (wParam != 0);

    if (!IsQueuedMessage(message)) return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    if (mNoDefer) return WindowSystem::DefWindowProc(w, message, wParam, lParam);

    // A playback dialog takes the live input while it is up.
    if (mDemoJumpDialog && w == mHWnd && mDemoJumpDialog->HandleMessage(message, wParam, lParam)) return 0;

    bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    bool keyUp = message == WM_KEYUP || message == WM_SYSKEYUP;
    if (keyDown || keyUp) {
        if (wParam == static_cast<uint64_t>(VK_CONTROL)) mCtrlDown = keyDown;
        if (wParam == static_cast<uint64_t>(VK_MENU)) mAltDown = keyDown;
        if (keyDown && InterceptKeyDown(static_cast<int>(wParam), mCtrlDown, mAltDown)) return 0;
    }

    if (mPlayingDemo) {
        if (message == WM_CHAR) {
            switch (static_cast<int>(wParam)) {
            case '+':
                mUpdateMultiplier *= 1.5;
                break;
            case '-':
                mUpdateMultiplier /= 1.5;
                break;
            case '=':
                mUpdateMultiplier = 1.0;
                break;
            case '0':
                mFastForwardToUpdateNum = mDemoLastUpdateNum;
                break;
            case '4':
                mFastForwardToUpdateNum = mDemoLastUpdateNum - 120000 / mFrameTime;
                break;
            case '5':
                mFastForwardToUpdateNum = mDemoLastUpdateNum - 90000 / mFrameTime;
                break;
            case '6':
                mFastForwardToUpdateNum = mDemoLastUpdateNum - 60000 / mFrameTime;
                break;
            case '7':
                mFastForwardToUpdateNum = mDemoLastUpdateNum - 30000 / mFrameTime;
                break;
            case '8':
                mFastForwardToUpdateNum = mDemoLastUpdateNum - 10000 / mFrameTime;
                break;
            case '9':
                mFastForwardToUpdateNum = mDemoLastUpdateNum - 5000 / mFrameTime;
                break;
            case 'P':
            case 'p':
                mPaused = !mPaused;
                ResetUpdateTimer();
                break;
            case 'N':
            case 'n':
                mFastForwardToUpdateNum = mUpdateCount + 1;
                mFastForwardStep = true;
                break;
            case 'M':
            case 'm':
                mFastForwardToMarker = true;
                break;
            case 'S':
            case 's':
                ToggleSound();
                break;
            case 'L':
            case 'l':
                mPendingDemoDialog = 'L';
                break;
            case 'J':
            case 'j':
                mPendingDemoDialog = 'J';
                break;
            default:
                break;
            }
        } else if (message == WM_KEYDOWN) {
            HandleDebugKey(static_cast<int>(wParam));
        }
    }

    // Coalescing: nothing after a close; one timer at the tail; one colour/display change.
    bool queue = true;
    if (!mDeferredMessages.empty()) {
        const DeferredMessage& last = mDeferredMessages.back();
        if (last.mMessage == WM_CLOSE) queue = false;
        if (message == WM_TIMER && last.mMessage == WM_TIMER) {
            return WindowSystem::DefWindowProc(w, message, wParam, lParam);
        }
    }
    if (queue && (message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE)) {
        for (const DeferredMessage& m : mDeferredMessages)
            if (m.mMessage == WM_SYSCOLORCHANGE || m.mMessage == WM_DISPLAYCHANGE) queue = false;
    }
    if (queue) mDeferredMessages.push_back(DeferredMessage{w, message, wParam, lParam});

    switch (message) {
    case WM_SIZE:
        mPhysMinimized = (wParam == SIZE_MINIMIZED);
        if (wParam == SIZE_RESTORED && mAllowResize && mDDInterface && mWidgetManager) {
            mDDInterface->WindowResize(LowWord(static_cast<uint64_t>(lParam)),
                                       HighWord(static_cast<uint64_t>(lParam)));
            const WinRect& d = mDDInterface->mPresentationRect;
            const WinRect& s = mDDInterface->mSourceRect;
            mWidgetManager->SetMouseScaleRects({d.left, d.top, d.Width(), d.Height()},
                                               {s.left, s.top, s.Width(), s.Height()});
            // The picture is laid out anew over the whole client.
            w->Invalidate();
        }
        return 0;
    case WM_CLOSE:
        CloseRequested();
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<uint64_t>(VK_F4))
            return WindowSystem::DefWindowProc(w, message, wParam, lParam);
        return 0;
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WindowPos*>(lParam);
        if (pos && w) {
            WinRect cur = w->WindowRect(), client = w->ClientRect();
            WinRect screen = WindowSystem::ScreenRect(), virt = WindowSystem::VirtualScreen();
            const AspectRatio r = SizingAspect();
            KeepClientAspect(cur, client.Width(), client.Height(), pos->x, pos->y, pos->cx, pos->cy, r,
                             screen.Width(), screen.Height(), virt.Width(), virt.Height());
        }
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    }
    case WM_SIZING: {
        // No sizing proposal (nor a frame hit test) comes from an X server: there the window manager drives
        // the frame, held to the shape asked in ApplySizeLimits, and chooses itself which edges size it.
        auto* rect = reinterpret_cast<WinRect*>(lParam);
        if (mAllowResize && rect && w) {
            WinRect cur = w->WindowRect(), client = w->ClientRect();
            WinRect screen = WindowSystem::ScreenRect();
            const AspectRatio r = SizingAspect();
            if (!SizeFromCorner(wParam, cur, client.Width(), client.Height(), *rect, r, screen.Width(),
                                screen.Height()))
                return 0;
        }
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    }
    default:
        return WindowSystem::DefWindowProc(w, message, wParam, lParam);
    }
}

bool SorvanAppBase::ProcessDeferredMessage() {
    if (mDeferredMessages.empty()) return false;
    DeferredMessage m = mDeferredMessages.front();
    mDeferredMessages.pop_front();
    if (mRecordingDemo && !mShutdown) DemoRecordMessage(m);
    if (!mPlayingDemo) HandleWindowMessage(m);
    if (m.mMessage == WM_CLOSE && (m.mWindow == mHWnd || m.mWindow == mInvisHWnd)) {
        mClosedByUser = true;
        Shutdown();
    }
    return !mDeferredMessages.empty();
}

void SorvanAppBase::HandleWindowMessage(const DeferredMessage& m) {
    WidgetManager* wm = mWidgetManager;
    if (!wm) return;
    uint32_t msg = m.mMessage;
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        mLastUserInputTick = mLastTimerTime;
        int key = static_cast<int>(m.mWParam);
        if (key == VK_RETURN && msg == WM_SYSKEYDOWN) {
            // One switch per press: not on the key's repeats, and not on the press that a new window is
            // told of for keys still held when it appears (a key held on would otherwise switch again
            // with every window the switch makes). Return let go since the switch ends the wait at once;
            // a release the old window took with it ends it after the settling time.
            const bool repeat = (m.mLParam & (int64_t{1} << 30)) != 0;
            const uint32_t now = timeGetTime();
            const bool settling =
                mAltEnterSwitched && !mAltEnterReleased && now - mAltEnterSwitchTime < kAltEnterSettleMs;
            if (!repeat && !settling && !mForceFullscreen && !mForceWindowed && mAllowAltEnter) {
                SetWindowed(!mIsWindowed);
                ClearKeyStates();
                mAltEnterSwitched = true;
                mAltEnterReleased = false;
                mAltEnterSwitchTime = timeGetTime();
            }
            return;
        }
        // Ctrl+Alt+D switches the debug keys. It plays no click: that was a sound file of the Windows
        // system folder, which does not exist here.
        if (key == 'D' && wm->mKeyDown[VK_CONTROL] && wm->mKeyDown[VK_MENU])
            mDebugKeysEnabled = !mDebugKeysEnabled;
        if (!DebugKeyDown(key)) wm->KeyDown(key);
        wm->KeyMessage(m.mWindow, msg, m.mWParam, m.mLParam);
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        mLastUserInputTick = mLastTimerTime;
        if (m.mWParam == VK_RETURN) mAltEnterReleased = true;
        wm->KeyUp(static_cast<int>(m.mWParam));
        wm->KeyMessage(m.mWindow, msg, m.mWParam, m.mLParam);
        return;
    case WM_CHAR:
        mLastUserInputTick = mLastTimerTime;
        wm->KeyChar(static_cast<wchar_t>(m.mWParam & 0xFFFF));
        wm->KeyMessage(m.mWindow, msg, m.mWParam, m.mLParam);
        return;
    case WM_MOVE:
        if (m.mWindow == mHWnd && mIsWindowed && mHWnd) {
            int cmd = mHWnd->ShowCommand();
            if (cmd == SW_SHOWNORMAL || cmd == SW_SHOW) {
                WinRect r = mHWnd->WindowRect();
                mPreferredX = r.left;
                mPreferredY = r.top;
            }
        }
        return;
    case WM_SIZE:
        if (m.mWindow == mHWnd && !mShutdown) {
            bool minimized = (m.mWParam == SIZE_MINIMIZED);
            if (minimized != mMinimized) {
                mMinimized = minimized;
                if (minimized) {
                    if (mMuteOnLostFocus) Mute(true);
                } else {
                    if (mMuteOnLostFocus) Unmute(true);
                    wm->MarkAllDirty();
                }
            }
            SetFocusState();
            if (m.mWParam == SIZE_MAXIMIZED) {
                // Maximising means full screen.
                SetWindowed(false);
            } else if (m.mWParam == SIZE_RESTORED && mIsWindowed) {
                mPreferredWidth = LowWord(static_cast<uint64_t>(m.mLParam));
                mPreferredHeight = HighWord(static_cast<uint64_t>(m.mLParam));
            }
        }
        return;
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
        wm->SysColorChangedAll();
        wm->MarkAllDirty();
        return;
    case WM_ACTIVATEAPP:
        if (m.mWindow == mHWnd && !mWindowHidden && !mShutdown) {
            SetFocusState();
            if (mActive && !mIsWindowed) wm->MarkAllDirty();
            if (mIsOpeningURL && !mActive) OpenURLSucceeded(mOpeningURL);
        }
        return;
    case WM_TIMER: {
        if (mWindowHidden || !mRunning) return;
        uint32_t now = timeGetTime();
        if (now - mLastTimerTime > 500) mTimerRunStart = now;
        mLastTimerTime = now;
        if (mIsOpeningURL && now - mTimerRunStart > 5000) {
            if (!mActive && now - mOpeningURLTime > 8000)
                OpenURLSucceeded(mOpeningURL);
            else if (mActive && now - mOpeningURLTime > 12000)
                OpenURLFailed(mOpeningURL);
        }
        bool inside = mHWnd && WindowSystem::PointerInClient(mHWnd);
        if (inside != mMouseIn) {
            if (mRecordingDemo) DemoRecordMouseIn(inside);
            if (!inside) wm->MouseExit();
            mMouseIn = inside;
            RefreshCursor();
        }
        return;
    }
    case WM_MOUSEWHEEL: {
        int delta = static_cast<int8_t>(static_cast<int16_t>(HighWord(m.mWParam)) / WHEEL_DELTA);
        if (mWheelScrollsDebug)
            mDebugScroll -= delta;
        else
            wm->MouseWheel(delta);
        return;
    }
    default:
        break;
    }
    if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONUP && !mWindowHidden) {
        int x = LowWordSigned(m.mLParam), y = HighWordSigned(m.mLParam);
        wm->ScaleMouseCoords(x, y);
        mLastUserInputTick = mLastTimerTime;
        wm->MouseMove(x, y);
        if (!mMouseIn) {
            if (mRecordingDemo) DemoRecordMouseIn(true);
            mMouseIn = true;
            RefreshCursor();
        }
        auto up = [&](int button, int bit) {
            if ((wm->mDownButtons & ~bit) == 0) WindowSystem::ReleaseCapture();
            wm->MouseUp(x, y, button);
        };
        switch (msg) {
        case WM_LBUTTONDOWN:
            WindowSystem::SetCapture(m.mWindow);
            wm->MouseDown(x, y, 1);
            break;
        case WM_LBUTTONDBLCLK:
            WindowSystem::SetCapture(m.mWindow);
            wm->MouseDown(x, y, 2);
            break;
        case WM_RBUTTONDOWN:
            WindowSystem::SetCapture(m.mWindow);
            wm->MouseDown(x, y, -1);
            break;
        case WM_RBUTTONDBLCLK:
            WindowSystem::SetCapture(m.mWindow);
            wm->MouseDown(x, y, -2);
            break;
        case WM_MBUTTONDOWN:
            WindowSystem::SetCapture(m.mWindow);
            wm->MouseDown(x, y, 3);
            break;
        case WM_LBUTTONUP:
            up(1, 1);
            break;
        case WM_RBUTTONUP:
            up(-1, 2);
            break;
        case WM_MBUTTONUP:
            up(3, 4);
            break;
        default:
            break;
        }
    }
}

void SorvanAppBase::SetFocusState() {
    bool focus = mActive && !mMinimized;
    if (focus == mHasFocus) return;
    mHasFocus = focus;
    if (focus) {
        if (mMuteOnLostFocus) Unmute(true);
        if (mWidgetManager) mWidgetManager->GotAppFocus();
        AppGotFocus();
    } else {
        if (mMuteOnLostFocus) Mute(true);
        if (mWidgetManager) mWidgetManager->LostAppFocus();
        AppLostFocus();
        WindowSystem::ReleaseCapture();
        if (mWidgetManager) mWidgetManager->ReleaseMouseCapture();
    }
}

void SorvanAppBase::ClearKeyStates() {
    if (mWidgetManager)
        for (bool& k : mWidgetManager->mKeyDown)
            k = false;
    mCtrlDown = false;
    mAltDown = false;
}

} // namespace Sorvan
