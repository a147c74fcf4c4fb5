// The main window, the display inside it and the screen modes.
#include "framework/app/SorvanAppBase.h"

#include "framework/app/SubsystemFactory.h"
#include "framework/core/StringUtil.h"
#include "framework/display/DDInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/WidgetManager.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"
#include "platform/window/ButtonRelease.h"
#include "platform/window/DesktopWindows.h"

#include <algorithm>

namespace Sorvan {

namespace {
// A click's release follows its press within this; a button held longer is left as it is.
constexpr uint32_t kSwitchReleaseWaitMs = 1000;
} // namespace

DisplaySettings SorvanAppBase::GetDisplaySettings() {
    DisplaySettings s;
    s.mWidth = mWidth;
    s.mHeight = mHeight;
    s.mIsWideWindow = mIsWideWindow;
    s.mWaitForVSync = mWaitForVSync;
    s.mSoftVSyncWait = mSoftVSyncWait;
    s.mNoDefer = mNoDefer;
    s.mTabletPC = mTabletPC;
    s.mNoVSyncFlip = mNoVSyncFlip;
    s.mNoD3D9 = mNoD3D9;
    s.mEnforceAspectRatio = mEnforceAspectRatio;
    s.mWindowAspect = mWindowAspect;
    s.mDisplayAspect = mDisplayAspect;
    s.mWideAspect = mWideAspect;
    // The 3-D capability test.
    s.mAuto3D = mAuto3D;
    s.mTest3D = mTest3D;
    return s;
}

SorvanAppBase::MemoryImageSetLock::MemoryImageSetLock(SorvanAppBase& app)
    : mSection(app.mDDInterface ? &app.mDDInterface->mCritSect : nullptr) {
    if (mSection) mSection->lock();
}

SorvanAppBase::MemoryImageSetLock::~MemoryImageSetLock() {
    if (mSection) mSection->unlock();
}

void SorvanAppBase::AddMemoryImage(MemoryImage* image) {
    MemoryImageSetLock lock(*this);
    mMemoryImageSet.insert(image);
}

void SorvanAppBase::RemoveMemoryImage(MemoryImage* image) {
    MemoryImageSetLock lock(*this);
    mMemoryImageSet.erase(image);
}

void SorvanAppBase::PlaceWindowed(int winW, int winH, int& x, int& y, const WinRect& work) const {
    if (mPreferredX != -1)
        ClampToWorkArea(mPreferredX, mPreferredY, winW, winH, work, x, y);
    else
        CenterInWorkArea(winW, winH, work, x, y);
}

void SorvanAppBase::PrepareDisplay() {
    mDDInterface = GetSubsystemFactory().CreateDisplay(this);
    bool is3D = false;
    if (RegistryReadBoolean("Is3D", &is3D)) {
        // The player's stored choice stands; the test then only checks it.
        if (mAuto3D) {
            mAuto3D = false;
            mTest3D = true;
        }
        if (is3D) mTest3D = true;
        mDDInterface->mIs3D = is3D;
    }
    // 3-D switches of the environment: "on" acts as a stored true, "off" leaves no way to a device.
    if (m3DSwitches.mForceOn) {
        if (mAuto3D) mAuto3D = false;
        mTest3D = true;
        mDDInterface->mIs3D = true;
    } else if (m3DSwitches.mForceOff) {
        mAuto3D = false;
        mTest3D = false;
        mDDInterface->mIs3D = false;
    }
    // The test starts now, once its inputs are settled; the window's creation takes its answer.
    mDDInterface->StartD3DTest();
}

void SorvanAppBase::CreateAppWindow() {
    if (mHWnd) {
        // Pointer input waiting for the old window holds that window's coordinates, which the new window's
        // mapping would send elsewhere (a click landing where the player did not click): it goes with it.
        // A switch made by a press (the options' "Fullscreen" box takes the press) waits for its release
        // while the old window is still there to take it; gone with the window, the release would leave
        // the button held, and the next click would be lost.
        WindowSystem::AwaitButtonsReleased(kSwitchReleaseWaitMs);
        Window* old = mHWnd;
        mDeferredMessages.remove_if([old](const DeferredMessage& m) {
            return m.mWindow == old && m.mMessage >= WM_MOUSEMOVE && m.mMessage <= WM_MBUTTONDBLCLK;
        });
        mHWnd->SetUserData(nullptr);
        Window::Destroy(mHWnd);
        mHWnd = nullptr;
        if (mWidgetManager) mWidgetManager->mMainWindow = nullptr;
    }
    // The display and its 3-D choice come first: the window is made for OpenGL only when a device may
    // start on it. The capability test runs before the window exists, so whether a 3-D device will start
    // (and the window needs OpenGL) is known when it is made; its answer is taken here.
    if (!mDDInterface) PrepareDisplay();
    if (mDDInterface->IsD3DTestPending()) mDDInterface->RunD3DTest(nullptr);

    WindowSystem::WantOpenGLWindows(WillStart3D());
    WinRect work = WindowSystem::WorkArea();
    bool bigWindow = mAllowResize && mBigWindowAllowed && mScreenHeight > 600;
    if (!bigWindow && !mFullScreenPageFlip) {
        if (mHeight >= work.Height() || mWidth >= work.Width()) {
            mForceFullscreen = true;
            mIsWindowed = false;
        }
    }

    if ((!mIsWindowed || mFullScreenPageFlip) && !mPlayingDemo) {
        WinRect screen = WindowSystem::ScreenRect();
        mHWnd = Window::Create(mTitle, WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 0, 0, screen.Width(),
                               screen.Height(), &SorvanAppBase::WndProc);
        mIsPhysWindowed = false;
    } else {
        uint32_t style = mEnableMaximizeButton ? 0x82CB0000u : 0x82CA0000u;
        int w = 0, h = 0;
        WindowedClientSize(mWidth, mHeight, mEnforceAspectRatio,
                           AspectRatio{mWindowAspect.mNumerator, mWindowAspect.mDenominator}, bigWindow,
                           mScreenHeight, mPreferredHeight, work.Height(), w, h);
        if (bigWindow) style |= WS_THICKFRAME;
        WinRect r = AdjustWindowRect(WinRect{0, 0, w, h}, style);
        int x = 64, y = 64;
        if (mPreferredX != -1) ClampToWorkArea(mPreferredX, mPreferredY, r.Width(), r.Height(), work, x, y);
        mHWnd = Window::Create(mTitle, 0, style, x, y, r.Width(), r.Height(), &SorvanAppBase::WndProc);
        if (mPreferredX == -1) {
            CenterInWorkArea(r.Width(), r.Height(), work, x, y);
            mHWnd->Move(x, y, r.Width(), r.Height());
        }
        mIsPhysWindowed = true;
    }
    mHWnd->SetUserData(this);
    if (mWidgetManager) mWidgetManager->mMainWindow = mHWnd;
    if (mHWnd->Style() & WS_THICKFRAME) ApplySizeLimits();

    int r = InitDisplay();
    if (r != RESULT_OK) {
        if (mIsWindowed && r == RESULT_INVALID_COLORDEPTH) {
            if (mForceWindowed) {
                ShowFatalErrorW(
                    GetString("PLEASE_SET_COLOR_DEPTH", L"Please set your desktop color depth to 16 bit."));
                ExitProgram(1);
                return;
            }
            mForceFullscreen = true;
            SetWindowed(false);
            return;
        }
        if (!mIsWindowed && (r == RESULT_EXCLUSIVE_FAIL || r == RESULT_DISPCHANGE_FAIL)) {
            mForceWindowed = true;
            SetWindowed(true);
        } else if (r == RESULT_3D_FAIL) {
            Set3DAcceleration(false, true);
            return;
        } else if (mDDInterface->mIs3D) {
            Set3DAcceleration(false, true);
        } else {
            FatalDisplayError(r);
            return;
        }
    }

    if (!mDDInterface->mIs3D && mIsWindowed) {
        WinRect client = mHWnd->ClientRect();
        int lw = mWidgetManager ? mWidgetManager->mWidth : mWidth;
        int lh = mWidgetManager ? mWidgetManager->mHeight : mHeight;
        if (mEnforceAspectRatio && mWindowAspect.mDenominator != 0)
            lw = mWindowAspect.mNumerator * lh / mWindowAspect.mDenominator;
        if (client.Width() != lw || client.Height() != lh) {
            if (lh >= work.Height()) {
                mForceFullscreen = true;
                SetWindowed(false);
                return;
            }
            WinRect wr = AdjustWindowRect(WinRect{0, 0, lw, lh}, mHWnd->Style());
            int x = 0, y = 0;
            PlaceWindowed(wr.Width(), wr.Height(), x, y, work);
            mHWnd->Move(x, y, wr.Width(), wr.Height());
        }
    }

    mPhysMinimized = false;
    bool wasActive = mActive;
    // A new window gets the focus only when the window manager's answer arrives: until then no window
    // has it, and taking that as "not active" would mute and unfocus the game at every mode switch.
    Window* activeWindow = WindowSystem::ActiveWindow();
    mActive = activeWindow ? activeWindow == mHWnd : mActive;
    if (mMinimized) {
        if (mMuteOnLostFocus) Unmute(true);
        mMinimized = false;
        SetFocusState();
    }
    if (wasActive != mActive) SetFocusState();

    AdoptNewScreen();
    mHWnd->SetTimer(100, static_cast<uint32_t>(mFrameTime));
}

void SorvanAppBase::ApplySizeLimits() {
    // The system asks the window procedure for these limits; here they are set on the window.
    int w = mWidgetManager ? mWidgetManager->mWidth : mWidth;
    int h = mWidgetManager ? mWidgetManager->mHeight : mHeight;
    if (w <= 0 || h <= 0) {
        w = mWidth;
        h = mHeight;
    }
    if (mEnforceAspectRatio && mWindowAspect.mDenominator != 0)
        w = h * mWindowAspect.mNumerator / mWindowAspect.mDenominator;
    bool fixed = !gCornerSizing && mDDInterface && mDDInterface->mFixedWindowSize;
    mHWnd->SetClientSizeLimits(fixed ? w : 0, fixed ? h : 0, w, h);
    // The window manager is asked to hold the frame at this shape while the user drags it, as the sizing
    // proposals are held elsewhere; the picture then fills the client.
    if (mAllowResize) {
        const AspectRatio r = SizingAspect();
        HoldClientAspect(mHWnd, r.num, r.den);
    }
}

AspectRatio SorvanAppBase::SizingAspect() const {
    return mEnforceAspectRatio ? AspectRatio{mWindowAspect.mNumerator, mWindowAspect.mDenominator}
                               : ReduceRatio(mWidth, mHeight);
}

void SorvanAppBase::FatalDisplayError(int r) {
    ShowFatalErrorW(GetString("FAILED_INIT_DIRECTDRAW", L"Failed to initialize DirectDraw: ") +
                    StringToWString(DDInterface::ResultToString(r) + " " + mDDInterface->mErrorString));
    ExitProgram(1);
}

void SorvanAppBase::AdoptNewScreen() {
    mDebugOverlayArea = WinRect{}; // a new screen holds no overlay
    ReinitImages();
    if (mWidgetManager) {
        mWidgetManager->mImage = mDDInterface->GetScreenImage();
        mWidgetManager->MarkAllDirty();
    }
}

int SorvanAppBase::InitDisplay() {
    PreDisplayInit();
    int r;
    {
        // The image-load lock before the display's: the display's start loads the 3-D objects again.
        DDInterface::LoadingLock lock(*mDDInterface);
        ReleaseImageData();
        r = mDDInterface->Init(mHWnd, mIsPhysWindowed);
    }
    mRefreshRate = mDDInterface->mRefreshRate;
    if (mRecordingDemo) DemoRecordDisplayMode();
    if (r != RESULT_OK) return r;
    int x = 0, y = 0;
    if (mCenterScreenImage) {
        x = (mWidth - mDDInterface->mWidth) / 2;
        y = (mHeight - mDDInterface->mHeight) / 2;
    }
    mScreenBounds = WinRect{x, y, x + mDDInterface->mWidth, y + mDDInterface->mHeight};
    if (mWidgetManager) {
        const WinRect& d = mDDInterface->mPresentationRect;
        mWidgetManager->SetMouseScaleRects({d.left, d.top, d.Width(), d.Height()},
                                           {x, y, mScreenBounds.Width(), mScreenBounds.Height()});
    }
    if (mDDInterface->mHas3DDevice && (mDDInterface->m3DCapabilities & 0x10)) mSoftVSyncWait = false;
    PostDisplayInit();
    return RESULT_OK;
}

void SorvanAppBase::SwitchScreenMode(bool windowed, bool threeD, bool force) {
    if (mForceFullscreen) windowed = false;
    if (windowed == mIsWindowed && !force) {
        Set3DAcceleration(threeD, true);
        return;
    }
    Set3DAcceleration(threeD, false);
    mIsWindowed = windowed;
    CreateAppWindow();
    if (!mHWnd) return;
    if (mIsOpeningURL) {
        mHWnd->Show(SW_SHOWNOACTIVATE);
    } else {
        mHWnd->Show(SW_SHOWNORMAL);
        mHWnd->Raise();
    }
    if (mSoundManager) mSoundManager->SetCooperativeWindow(mHWnd, mIsWindowed);
}

void SorvanAppBase::SetWindowed(bool windowed) {
    SwitchScreenMode(windowed, mDDInterface ? mDDInterface->mIs3D : false, false);
}

void SorvanAppBase::ReapplyScreenMode() {
    SwitchScreenMode(mIsWindowed, mDDInterface ? mDDInterface->mIs3D : false, true);
}

bool SorvanAppBase::WillStart3D() const {
    if (m3DSwitches.mForceOff) return false;
    // Once the capability test has run, its answer is in the display's 3-D choice; before, an automatic
    // choice may still turn 3-D on.
    if (!mDDInterface) return mAuto3D;
    return mDDInterface->mIs3D ||
           (mAuto3D && (!mDDInterface->mD3DTester || mDDInterface->IsD3DTestPending()));
}

void SorvanAppBase::Set3DAcceleration(bool enable, bool reinit) {
    if (!mDDInterface || mDDInterface->mIs3D == enable) return;
    if (enable && m3DSwitches.mForceOff) return;
    mDDInterface->mIs3D = enable;
    if (!reinit) return;
    if (enable && mHWnd && mHWnd->MissesOpenGL()) {
        // A window made without OpenGL takes no device: the window is made again, and the display with it.
        ReapplyScreenMode();
        return;
    }
    int r = InitDisplay();
    if (enable && r != RESULT_OK) {
        Set3DAcceleration(false, reinit);
    } else if (!enable && r != RESULT_OK) {
        FatalDisplayError(r);
        return;
    }
    AdoptNewScreen();
}

} // namespace Sorvan
