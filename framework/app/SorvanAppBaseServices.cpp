// The services of the application object that the window and the loop use:
// volumes and muting, message boxes, the cursor.
#include "framework/app/SorvanAppBase.h"

#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/WidgetManager.h"
#include "platform/os/Clock.h"
#include "platform/window/Cursor.h"
#include "platform/window/MessageBox.h"
#include "platform/window/MessageIds.h"
#include "platform/window/ScreenSaver.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

namespace Sorvan {

namespace {

std::wstring Widen(const std::string& s) {
    std::wstring w;
    for (unsigned char c : s)
        w += static_cast<wchar_t>(c);
    return w;
}

std::string Narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s += static_cast<char>(static_cast<uint32_t>(c) < 0x100 ? c : '?');
    return s;
}

bool gFirstScreenSaverLog = true;

// The system screensaver as last read: how long input may rest before the game goes quiet, whether the
// screensaver is on at all, and when the settings were read.
uint32_t gScreenSaverIdleLimit = 0;
bool gSystemScreenSaverActive = false;
uint32_t gScreenSaverSettingsRead = 0;

} // namespace

void SorvanAppBase::ResetScreenSaverIdle() {
    gScreenSaverIdle = false;
    gScreenSaverIdleLimit = 0;
    gSystemScreenSaverActive = false;
    gScreenSaverSettingsRead = 0;
}

// --- Sound ---

MusicInterface* SorvanAppBase::CreateMusicInterface(Window* window) {
    if (mNoSoundNeeded) return new MusicInterface();
    if (mWantFMod) return new FModMusicInterface();
    return new BassMusicInterface(window);
}

void SorvanAppBase::SetMusicVolume(double volume) {
    mMusicVolume = volume;
    if (mMusicInterface) mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void SorvanAppBase::SetSfxVolume(double volume) {
    mSfxVolume = volume;
    if (mSoundManager) mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void SorvanAppBase::Mute(bool automatic) {
    ++mMuteCount;
    if (automatic) ++mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

void SorvanAppBase::Unmute(bool automatic) {
    if (mMuteCount <= 0) return;
    --mMuteCount;
    if (automatic) --mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

double SorvanAppBase::GetMasterVolume() {
    return mSoundManager ? mSoundManager->GetMasterVolume() : 0.0;
}

void SorvanAppBase::SetMasterVolume(double volume) {
    if (mSoundManager) mSoundManager->SetMasterVolume(volume);
}

void SorvanAppBase::ToggleSound() {
    if (GetMusicVolume() != 0) {
        mSavedMusicVolume = mMusicVolume;
        SetMusicVolume(0);
    } else {
        SetMusicVolume(mSavedMusicVolume);
    }
    if (GetSfxVolume() != 0) {
        mSavedSfxVolume = mSfxVolume;
        SetSfxVolume(0);
    } else {
        SetSfxVolume(mSavedSfxVolume);
    }
}

void SorvanAppBase::PlaySample(int soundId, int pan) {
    SoundInstance* s = mSoundManager ? mSoundManager->GetSoundInstance(soundId) : nullptr;
    if (!s) return;
    s->SetPan(pan);
    s->Play(false, true);
}

void SorvanAppBase::PlaySampleNoPan(int soundId) {
    SoundInstance* s = mSoundManager ? mSoundManager->GetSoundInstance(soundId) : nullptr;
    if (s) s->Play(false, true);
}

// --- Images registered with the application ---

void SorvanAppBase::ForEachMemoryImage(void (MemoryImage::*operation)()) {
    if (!mDDInterface) return;
    MemoryImageSetLock lock(*this);
    // A copy: an operation may hand an image's data back to the application, which is not to disturb the
    // walk.
    const std::vector<MemoryImage*> all(mMemoryImageSet.begin(), mMemoryImageSet.end());
    for (MemoryImage* image : all)
        (image->*operation)();
}

// A display started again re-applies each image's palette and purge choices (and a 2-D image's surface).
void SorvanAppBase::ReinitImages() {
    ForEachMemoryImage(&MemoryImage::ReInit);
}

// An image's pixels in the display's own layout were made for the display that is going: a new one may
// lay its pixels out otherwise (16-bit full screen after a 32-bit window).
void SorvanAppBase::ReleaseImageData() {
    ForEachMemoryImage(&MemoryImage::DeleteNativeData);
}

void SorvanAppBase::DeleteExtraImageBuffers() {
    ForEachMemoryImage(&MemoryImage::DeleteExtraBuffers);
}

// --- Popups and errors ---

void SorvanAppBase::PrepareForPopup() {
    if (!mIsWindowed && mDDInterface) mDDInterface->FlipToSystemSurface();
    mNoDefer = true;
}

void SorvanAppBase::RecoverFromPopup() {
    // Cleared in a window too: left set, every later key, click, timer and the close box would go past the
    // game for the rest of the run.
    mNoDefer = false;
    ResetUpdateTimer();
    ClearKeyStates();
    if (mWidgetManager && mWidgetManager->mCapture) {
        mWidgetManager->ReleaseMouseCapture();
        WindowSystem::ReleaseCapture();
    }
}

int SorvanAppBase::ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, int type) {
    if (mIsScreenSaver) {
        LogScreenSaverError(Narrow(text));
        return IDOK;
    }
    PrepareForPopup();
    int answer = ShowSystemMessageBox(MessageBoxRequest{mHWnd, text, caption, static_cast<uint32_t>(type)});
    RecoverFromPopup();
    return answer;
}

int SorvanAppBase::ShowMessageBox(const std::string& text, const std::string& caption, int type) {
    return ShowMessageBoxW(Widen(text), Widen(caption), type);
}

void SorvanAppBase::ShowFatalErrorW(const std::wstring& text) {
    if (mIsScreenSaver) {
        LogScreenSaverError(Narrow(text));
        return;
    }
    PrepareForPopup();
    if (!mShutdown)
        ShowSystemMessageBox(
            MessageBoxRequest{mHWnd, text, GetString("FATAL_ERROR", L"FATAL ERROR"), MB_ICONERROR});
    RecoverFromPopup();
}

void SorvanAppBase::ShowFatalError(const std::string& text) {
    ShowFatalErrorW(Widen(text));
}

void SorvanAppBase::LogScreenSaverError(const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(mAppDataFolder.empty() ? "." : mAppDataFolder, ec);
    std::string path = (mAppDataFolder.empty() ? std::string("./") : mAppDataFolder) + "ScrError.txt";
    FILE* f = std::fopen(path.c_str(), gFirstScreenSaverLog ? "w" : "a+");
    gFirstScreenSaverLog = false;
    if (!f) return;
    char stamp[16];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &tm);
    std::fprintf(f, "%s %s %u\n", text.c_str(), stamp, GetTickCount());
    std::fclose(f);
}

void SorvanAppBase::HideAppWindow() {
    SetMusicVolume(0);
    if (mHWnd) mHWnd->Show(SW_HIDE);
    mWindowHidden = true;
    RefreshCursor();
}

std::string SorvanAppBase::GetCrashInfoText() {
    char buf[256];
    uint32_t secs = (GetTickCount() - mTimeLoaded) / 1000;
    std::string s = "Product: " + mProdName + "\r\nVersion: " + mProductVersion + "\r\n";
    std::snprintf(buf, sizeof buf,
                  "Time Loaded: %02d:%02d:%02d\r\nFullscreen: %s\r\nPrimary ThreadId: %X\r\n", secs / 3600,
                  (secs / 60) % 60, secs % 60, mIsWindowed ? "No" : "Yes", mPrimaryThreadSystemId);
    s += buf;
    std::snprintf(buf, sizeof buf, "Resolution: %dx%d\r\n", mWidth, mHeight);
    s += buf;
    s += "3D Mode: " + ThreeDModeName() + "\r\n";
    if (D3DInterface* device = RunningDevice()) {
        s += "D3D Dll Version: " + device->DescribeDevice(1) + "\r\n";
        s += "Adapter: " + device->DescribeDevice(0) + "\r\n";
    }
    return s;
}

void SorvanAppBase::ScreenSaverIdleCheck(uint32_t now) {
    if (mIsScreenSaver || !mIsPhysWindowed) return;
    ScreenSaverHost& system = GetScreenSaver();
    if (now - gScreenSaverSettingsRead > 10000) {
        gScreenSaverSettingsRead = now;
        int timeout = 0;
        bool active = false;
        // Settings that cannot be read leave the screensaver off: the game never goes quiet for it.
        system.ReadSettings(mHWnd, timeout, active);
        gSystemScreenSaverActive = active;
        gScreenSaverIdleLimit = static_cast<uint32_t>(std::max(timeout - 2, 1)) * 1000;
        if (!gSystemScreenSaverActive) gScreenSaverIdle = false;
    }
    uint32_t lastInput = 0;
    if (system.LastInputTick(mHWnd, lastInput)) mLastUserInputTick = std::min(lastInput, now);
    if (!gSystemScreenSaverActive) return;
    const uint32_t elapsed = now - mLastUserInputTick;
    if (gScreenSaverIdle) {
        if (system.IsRunning(mHWnd) || elapsed >= gScreenSaverIdleLimit) return;
        gScreenSaverIdle = false;
        if (mWidgetManager) mWidgetManager->MarkAllDirty();
    } else if (elapsed > gScreenSaverIdleLimit) {
        gScreenSaverIdle = true;
    }
}

// --- Cursor ---

void SorvanAppBase::SetCursorKind(int kind) {
    mCursorNum = kind;
    RefreshCursor();
}

void SorvanAppBase::RefreshCursor() {
    if (mSizingCornerActive || !mDDInterface) return;
    if (mWindowHidden || !mMouseIn) {
        SetCursor(LoadSystemCursor(IDC_ARROW));
        return;
    }
    int kind = mCursorNum;
    Image* image = (kind >= 0 && kind < 13) ? mCursorImages[kind] : nullptr;
    if (image && (mPlayingDemo || mCustomCursorsEnabled || kind == 12)) {
        if (mDDInterface->SetCursorImage(image)) mCustomCursorDirty = true;
        SetCursor(mPlayingDemo ? LoadSystemCursor(IDC_NO) : nullptr);
        mSysCursor = false;
        return;
    }
    CursorHandle c = mOverrideCursor;
    if (!c) {
        switch (kind) {
        case 1:
            c = mHandCursor;
            break;
        case 2:
            c = mDraggingCursor;
            break;
        case 3:
            c = LoadSystemCursor(IDC_IBEAM);
            break;
        case 4:
            c = LoadSystemCursor(IDC_NO);
            break;
        case 5:
            c = LoadSystemCursor(IDC_SIZEALL);
            break;
        case 6:
            c = LoadSystemCursor(IDC_SIZENESW);
            break;
        case 7:
            c = LoadSystemCursor(IDC_SIZENS);
            break;
        case 8:
            c = LoadSystemCursor(IDC_SIZENWSE);
            break;
        case 9:
            c = LoadSystemCursor(IDC_SIZEWE);
            break;
        case 10:
            c = LoadSystemCursor(IDC_WAIT);
            break;
        case 11:
            c = nullptr;
            break;
        default:
            c = LoadSystemCursor(IDC_ARROW);
            break;
        }
    }
    SetCursor(c);
    if (mDDInterface->SetCursorImage(nullptr)) mCustomCursorDirty = true;
    mSysCursor = true;
}

// --- Dialog buttons ---

void SorvanAppBase::DialogButtonPress(int dialogId, int buttonId) {
    if (buttonId == 1000)
        ButtonPress(dialogId + 2000);
    else if (buttonId == 1001)
        ButtonPress(dialogId + 3000);
}

void SorvanAppBase::DialogButtonDepress(int dialogId, int buttonId) {
    if (buttonId == 1000)
        ButtonDepress(dialogId + 2000);
    else if (buttonId == 1001)
        ButtonDepress(dialogId + 3000);
}

} // namespace Sorvan
