// The main loop and its fixed-step frame timing.
#include "framework/app/SorvanAppBase.h"

#include "framework/core/Profiler.h"
#include "framework/display/DDInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"
#include "platform/os/Clock.h"
#include "platform/os/ThreadPriority.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

bool gDisplayRecovering = false;
bool gScreenSaverIdle = false;

void SorvanAppBase::MainLoop() {
    while (!mShutdown) {
        if (mExitToTop) mExitToTop = false;
        LoopUntilUpdate();
    }
}

bool SorvanAppBase::LoopUntilUpdate() {
    bool updated = false;
    while (!updated) {
        if (!LoopStep(&updated)) return false;
    }
    return true;
}

bool SorvanAppBase::LoopStep(bool* updated) {
    *updated = false;
    if (mExitToTop) return false;
    if (mUpdateAppState == 3) mUpdateAppState = 0;
    ++mUpdateAppDepth;
    if (mUpdateAppState == 0) {
        Message msg;
        // A playback dialog opens right after the key that asked for it, so the input after it is the
        // dialog's.
        while (!mShutdown && !mPendingDemoDialog && WindowSystem::PeekMessage(msg))
            WindowSystem::DispatchMessage(msg);
        if (int dialog = mPendingDemoDialog) {
            mPendingDemoDialog = 0;
            if (mPlayingDemo) RunDemoJumpDialog(dialog);
        }
        // A recording notes the loading counts at the step where playback takes its records, so that a
        // frame drawn before the next update sees the same counts in both.
        if (mPlayingDemo)
            DemoFeedInput();
        else if (mRecordingDemo && !mLoaded)
            DemoRecordLoadingProgress();
        if (!ProcessDeferredMessage() && mUpdateAppState == 0) mUpdateAppState = 1;
        --mUpdateAppDepth;
        return true;
    }
    if (mStepMode == 2) {
        Sleep(static_cast<uint32_t>(mFrameTime));
        --mUpdateAppDepth;
        mUpdateAppState = 3;
        return true;
    }
    if (mStepMode == 1) {
        mStepMode = 2;
        TryUpdate();
        UpdateFraction(1.0f);
        Redraw();
    } else {
        int n = mUpdateCount;
        ProcessFrame(true);
        *updated = (mUpdateCount != n);
    }
    --mUpdateAppDepth;
    return true;
}

void SorvanAppBase::ResetUpdateTimer() {
    mUpdateFTimeAcc = 0;
    mLastTimeCheck = timeGetTime();
}

// Present slots: one present per refresh period of the display. This stands in for the flip that waits
// for the vertical blank, which paced every present on the original platform; a present here returns at
// once (no flip waits for the display), so without the slots the loop would draw frames nobody sees.
double SorvanAppBase::PresentPeriod() const {
    const int hz = mDDInterface ? mDDInterface->mReportedRefreshRate : 0;
    return hz > 0 ? 1000.0 / hz : 10.0;
}

bool SorvanAppBase::PresentSlotOpen(uint32_t now) const {
    return !mPresentSlotBooked || static_cast<int32_t>(mPresentSlotTick - now) + mPresentSlotFraction <= 0;
}

void SorvanAppBase::TakePresentSlot(uint32_t now) {
    const double period = PresentPeriod();
    // A late present does not earn a burst: at most half a period of lateness is made up.
    double ahead =
        mPresentSlotBooked ? static_cast<int32_t>(mPresentSlotTick - now) + mPresentSlotFraction : -period;
    ahead = std::max(ahead, -period / 2) + period;
    const double whole = std::floor(ahead);
    mPresentSlotTick = now + static_cast<uint32_t>(static_cast<int32_t>(whole));
    mPresentSlotFraction = ahead - whole;
    mPresentSlotBooked = true;
}

void SorvanAppBase::AccumulateElapsed() {
    uint32_t now = timeGetTime();
    if (mLastTimeCheck == 0) {
        mLastTimeCheck = now;
        return;
    }
    uint32_t elapsed = now - mLastTimeCheck;
    mUpdateFTimeAcc = std::min(mUpdateFTimeAcc + static_cast<double>(elapsed),
                               static_cast<double>(static_cast<float>(mMaxAccumulatedTime)));
    mLastTimeCheck = now;
    if (mNoCatchupTime > 0) mNoCatchupTime = std::max(0, mNoCatchupTime - static_cast<int>(elapsed));
}

bool SorvanAppBase::ProcessFrame(bool allowSleep) {
    if (mShutdownRequested) Shutdown();

    bool vsyncWanted = !mPlayingDemo && mVSyncUpdates && !mLastDrawWasEmpty && !mVSyncBroken &&
                       (!mIsPhysWindowed || (mWaitForVSync && !mSoftVSyncWait));

    double stepMs;
    double updPerStep;
    if (mVSyncUpdates) {
        stepMs = 1000.0 / mRefreshRate / mUpdateMultiplier;
        updPerStep = static_cast<float>(1000.0 / (mFrameTime * mRefreshRate));
    } else {
        stepMs = mFrameTime / mUpdateMultiplier;
        updPerStep = 1.0;
    }

    if (mPlayingDemo) {
        while (mUpdateCount < mFastForwardToUpdateNum || mFastForwardToMarker) {
            if (!mMuteOnFastForward && !mFastForwardStep) {
                mMuteOnFastForward = true;
                Mute(true);
            }
            if (!mFastForwardTickSet) {
                mFastForwardTick = GetTickCount();
                mFastForwardTickSet = true;
            }
            ResetUpdateTimer();
            int n = mUpdateCount;
            // Records due at this update come first, or the update would wait for them for ever.
            DemoFeedInput();
            if (TryUpdate()) {
                mPendingUpdatesAcc += updPerStep - 1;
                ProcessDeferredDeletes();
                while (mPendingUpdatesAcc >= 1.0) {
                    DemoFeedInput();
                    if (!TryUpdate()) break;
                    ProcessDeferredDeletes();
                    mPendingUpdatesAcc -= 1.0;
                }
                UpdateFraction(static_cast<float>(updPerStep));
                ProcessDeferredDeletes();
            }
            if (mUpdateCount == n) return true;
            uint32_t tick = GetTickCount();
            if (tick - mFastForwardTick >= 1000 || mFastForwardStep) {
                mFastForwardStep = false;
                mFastForwardTick = tick;
                Redraw();
                return true;
            }
        }
        if (mMuteOnFastForward) {
            mMuteOnFastForward = false;
            if (mSoundManager) mSoundManager->StopAllSounds();
            Unmute(true);
        }
    }

    if (mPaused || !(mUpdateMultiplier > 0)) {
        ProcessDeferredDeletes();
        return true;
    }

    uint32_t now = timeGetTime();
    uint32_t slept = 0;
    if (!vsyncWanted) AccumulateElapsed();

    bool drawBranch = false;
    if (mUpdateAppState == 1) {
        ++mUpdatesSinceDraw;
        int limit = static_cast<int>(std::ceil(mMaxNonDrawnUpdates * mUpdateMultiplier));
        bool doUpdate = false;
        if (mUpdatesSinceDraw >= limit && mLoaded) {
            drawBranch = true;
            mForcedPresent = true;
        } else {
            if (vsyncWanted && !mHasPendingDraw)
                doUpdate = true;
            else if (vsyncWanted)
                doUpdate = static_cast<int>(stepMs * 0.75) <= mUpdateFTimeAcc;
            else
                doUpdate = stepMs <= mUpdateFTimeAcc;
            drawBranch = !doUpdate;
        }
        if (!drawBranch) {
            if (!mPlayingDemo && mUpdateMultiplier == 1.0) {
                ++mVSyncBrokenTestUpdates;
                if (mVSyncBrokenTestUpdates >= (mFrameTime + 999) / mFrameTime) {
                    if (now - mVSyncBrokenTestStartTick <= 800) {
                        if (++mVSyncBrokenCount >= 3) mVSyncBroken = true;
                    } else {
                        mVSyncBrokenCount = 0;
                    }
                    mVSyncBrokenTestStartTick = now;
                    mVSyncBrokenTestUpdates = 0;
                }
            }
            if (TryUpdate()) mUpdateAppState = 2;
            mHasPendingDraw = true;
        }
    } else if (mUpdateAppState == 2) {
        mUpdateAppState = 3;
        mPendingUpdatesAcc += updPerStep - 1;
        ProcessDeferredDeletes();
        while (mPendingUpdatesAcc >= 1.0) {
            if (mPlayingDemo) DemoFeedInput();
            ++mUpdatesSinceDraw;
            if (!TryUpdate()) break;
            ProcessDeferredDeletes();
            mPendingUpdatesAcc -= 1.0;
        }
        UpdateFraction(static_cast<float>(updPerStep));
        ProcessDeferredDeletes();
        mUpdateFTimeAcc -= stepMs;
        if (vsyncWanted) mUpdateFTimeAcc = std::max(0.0, mUpdateFTimeAcc - static_cast<double>(0.2f));
        if (mNoCatchupTime > 0) mUpdateFTimeAcc = 0;
    } else {
        drawBranch = true;
    }

    if (drawBranch) {
        mUpdateAppState = 3;
        mUpdatesSinceDraw = 0;
        if (mHasPendingDraw) {
            Redraw();
        } else {
            int ms = static_cast<int>(stepMs - mUpdateFTimeAcc);
            if (ms > 0) {
                if (!allowSleep) return false;
                ++mSleepCount;
                Sleep(static_cast<uint32_t>(ms));
                slept = static_cast<uint32_t>(ms);
            }
        }
    }

    // Gone quiet for the screensaver, no update spends a step's time and no present waits: without a
    // pause the loop would keep a processor busy until new input comes.
    if (gScreenSaverIdle) {
        if (!allowSleep) return false;
        ++mSleepCount;
        Sleep(static_cast<uint32_t>(mFrameTime));
        slept += static_cast<uint32_t>(mFrameTime);
    }

    // While the loading thread works it gets about twice the time this frame's work took.
    if (mYieldMainThread) {
        const int x =
            std::min(2 * static_cast<int>(timeGetTime() - slept - now) - static_cast<int>(slept), 250);
        if (x >= 0) {
            if (!allowSleep) return false;
            Sleep(static_cast<uint32_t>(x));
        }
    }

    ProcessDeferredDeletes();
    return true;
}

bool SorvanAppBase::TryUpdate() {
    if (gScreenSaverIdle) return false;
    if (mPlayingDemo) {
        if (mLoadingThreadCompleted && !mLoaded && mDemoLoadingComplete) {
            mLoaded = true;
            Platform::SetCurrentThreadPriority(Platform::ThreadPriority::Normal);
            mYieldMainThread = false;
            LoadingThreadCompleted();
        }
        if (mLoaded != mDemoLoadingComplete) return false;
        if (mUpdateCount == mDemoNextRecordUpdate) return false;
    } else if (mLoadingThreadCompleted && !mLoaded) {
        mLoaded = true;
        Platform::SetCurrentThreadPriority(Platform::ThreadPriority::Normal);
        mYieldMainThread = false;
        LoadingThreadCompleted();
        if (mRecordingDemo) DemoRecordLoadingFinished();
    }
    HighResTimer timer;
    timer.Start();
    UpdateOnce();
    mUpdateTimeSum += timer.GetDuration();
    ++mUpdateSamples;
    return true;
}

void SorvanAppBase::UpdateOnce() {
    ++mUpdateCount;
    if (!mMinimized && mWidgetManager) mWidgetManager->UpdateFrame();
    if (mMusicInterface) mMusicInterface->Update();
    SweepSharedImages();
    UpdateCrashInfo(false);
}

void SorvanAppBase::UpdateFraction(float fraction) {
    if (mVSyncUpdates && !mMinimized && mWidgetManager) mWidgetManager->UpdateFrameF(fraction);
}

bool SorvanAppBase::RedrawNow() {
    mForcedPresent = true;
    return Redraw();
}

bool SorvanAppBase::Redraw() {
    if (gDisplayRecovering) {
        DrawDebugOverlay(nullptr);
        mHasPendingDraw = false;
        mLastDrawWasEmpty = true;
        return false;
    }
    if (ProfilerIsActive()) ProfilerMarkFrame();
    uint32_t start = timeGetTime();
    if (start - mLastScreenSaverCheck > 1000) {
        mLastScreenSaverCheck = start;
        ScreenSaverIdleCheck(start);
    }
    auto idle = [this]() {
        mHasPendingDraw = false;
        mLastDrawWasEmpty = true;
        return false;
    };
    if (gScreenSaverIdle) return idle();
    // No more presents than the display shows, as the flip that waited for the vertical blank allowed: a
    // frame due before its slot waits, its widgets still dirty, for the next update. Playback, single steps
    // and the present a long catch-up forces are not held.
    const bool capped = !mPlayingDemo && mStepMode == 0 && !mForcedPresent;
    mForcedPresent = false;
    if (capped && !PresentSlotOpen(start)) {
        mHasPendingDraw = false;
        return false;
    }

    HighResTimer drawTimer;
    drawTimer.Start();
    // The overlay lies over the widgets' pixels: the widgets under it are drawn again first, so that it
    // never lands on itself (animated widgets would show through it more than still ones), and a page
    // change or F1 leaves nothing of it behind.
    const bool overlayDue = mDebugOverlayMode != 0 && mDebugOverlayArea.Width() <= 0;
    if (mWidgetManager && mDebugOverlayArea.Width() > 0) {
        const WinRect& a = mDebugOverlayArea;
        const WidgetManager::ScaleRect& shown = mWidgetManager->mMouseSourceRect;
        const Rect area(a.left + shown.mX, a.top + shown.mY, a.Width(), a.Height());
        for (Widget* w : mWidgetManager->mWidgets)
            if (w->mVisible && w->GetRect().Intersects(area)) mWidgetManager->MarkDirty(w);
        mDebugOverlayArea = WinRect{};
    }
    mIsDrawing = true;
    bool drew = mWidgetManager && mWidgetManager->DrawScreen();
    mIsDrawing = false;
    double drawTime = drawTimer.GetDuration();

    uint32_t now = timeGetTime();
    if (!drew && now - mLastDrawTick < 1000 && !mCustomCursorDirty && !overlayDue) return idle();
    if (static_cast<int32_t>(now - mNextDrawTick.load()) < 0) return idle();

    ++mDrawCount;
    mLastDrawWasEmpty = false;
    mDrawTime += static_cast<int>(now - start);
    mDrawTimeSum += drawTime;
    ++mDrawSamples;
    DrawStatisticsDisplays();
    if (mWaitForVSync && mIsPhysWindowed && mSoftVSyncWait && mDDInterface) {
        uint32_t period = static_cast<uint32_t>(mDDInterface->mMillisecondsPerFrame);
        uint32_t since = timeGetTime() - mLastDrawTick;
        if (since < period) Sleep(period - since);
    }
    mLastDrawTick = now;
    uint32_t presentStart = timeGetTime();
    TakePresentSlot(presentStart);
    DrawDebugOverlay(nullptr);
    AccumulateElapsed();
    uint32_t end = timeGetTime();
    mScreenBltTime = static_cast<int>(end - presentStart);
    // While loading, frames are spaced so that the loading thread keeps most of the processor: a software
    // 3-D loading screen drawn at the display's pace would slow the load by half.
    if (mLoadingThreadStarted && !mLoadingThreadCompleted) {
        uint32_t took = end - start;
        uint32_t next = mNextDrawTick.load() + std::max<uint32_t>(took, 15) + 35;
        if (static_cast<int32_t>(next - end) < 0) next = end;
        mNextDrawTick = next;
    } else {
        mNextDrawTick = end;
    }
    mHasPendingDraw = false;
    mCustomCursorDirty = false;
    return true;
}

void SorvanAppBase::RecoverDisplay() {
    // Until presenting works again the loop only retries it.
    gD3DTrouble = false;
    gDisplayRecovering = true;
    if (mMinimized || (mHWnd && mHWnd->IsMinimized())) return;
    uint32_t now = timeGetTime();
    if (!mActive && !(mIsPhysWindowed && now - mLastRecoveryAttempt > 1000)) return;
    mLastRecoveryAttempt = now;
    if (mWidgetManager) mWidgetManager->mImage = nullptr;
    int r = InitDisplay();
    if (r == RESULT_INVALID_COLORDEPTH && mIsPhysWindowed) {
        if (mActive) {
            SetWindowed(false);
            mForceFullscreen = true;
        }
        return;
    }
    if (r == RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
        return;
    }
    if (r != RESULT_OK) return; // tried again later
    AdoptNewScreen();
    mLastTimeCheck = timeGetTime();
}

void SorvanAppBase::DeferDelete(Widget* widget) {
    mDeferredDeletes.emplace_back(mUpdateAppDepth, widget);
}

void SorvanAppBase::DeleteAllDeferred() {
    while (!mDeferredDeletes.empty()) {
        Widget* w = mDeferredDeletes.front().second;
        mDeferredDeletes.pop_front();
        delete w;
    }
}

void SorvanAppBase::ProcessDeferredDeletes() {
    for (auto it = mDeferredDeletes.begin(); it != mDeferredDeletes.end();) {
        // A widget still read further up the stack (a dialog waiting for its answer) waits for a later pass.
        if (it->first >= mUpdateAppDepth && it->second->mDeletionHolds == 0) {
            Widget* w = it->second;
            it = mDeferredDeletes.erase(it);
            delete w;
        } else {
            ++it;
        }
    }
}

} // namespace Sorvan
