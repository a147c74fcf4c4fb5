// The application's own diagnostics: the debug overlay, the frame-rate boxes, video statistics, the
// overdraw measurement and the debug keys.
#include "framework/app/FrameRateDisplay.h"
#include "framework/app/ImageMemory.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/core/DebugOutput.h"
#include "framework/core/Profiler.h"
#include "framework/core/StringUtil.h"
#include "framework/core/SystemUtils.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/display/RTPool.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/WidgetManager.h"
#include "platform/os/Clock.h"
#include "platform/os/SystemInfo.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace Sorvan {

namespace {

std::wstring Widen(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

} // namespace

FrameRateDisplay& SorvanAppBase::GetFrameRateDisplay() {
    if (!mFrameRateDisplay) mFrameRateDisplay = std::make_unique<FrameRateDisplay>(this);
    return *mFrameRateDisplay;
}

Font* SorvanAppBase::GetDebugFont() {
    if (!mDebugFont) mDebugFont = std::make_unique<SysFont>(this, "Tahoma", 12, SysFont::kAnsiCharset);
    return mDebugFont.get();
}

D3DInterface* SorvanAppBase::RunningDevice() {
    return mDDInterface && mDDInterface->Is3DMode() ? mDDInterface->mD3DInterface : nullptr;
}

std::string SorvanAppBase::ThreeDModeName() {
    if (!RunningDevice()) return "OFF";
    return mDDInterface->mIsD3D9 ? "DX9" : mDDInterface->mIsD3D8 ? "DX8" : "DX7";
}

// --- Keys ---

bool SorvanAppBase::IsAltKeyHandled(int ch) {
    return ch == '\r' || ch == 'a' || ch == 'A' || ch == 'r' || ch == 'R' || ch == 's' || ch == 'S';
}

bool SorvanAppBase::DebugKeyDown(int key) {
    if (key == VK_F1) {
        if (mLoaded) mDebugOverlayMode = (mDebugOverlayMode + 1) % 3;
        return true;
    }
    return mDebugKeysEnabled && HandleDebugKey(key);
}

bool SorvanAppBase::HandleDebugKey(int key) {
    bool shift = false, ctrl = false, alt = false;
    if (mWidgetManager) {
        shift = mWidgetManager->mKeyDown[VK_SHIFT];
        ctrl = mWidgetManager->mKeyDown[VK_CONTROL];
        alt = mWidgetManager->mKeyDown[VK_MENU];
    }
    switch (key) {
    case VK_F2:
        if (ProfilerIsActive()) {
            bool dumping = ProfilerHasDump();
            ProfilerStop();
            if (!dumping) ShowMessageBox(ProfilerGetReport(), "Perf Results", MB_OK);
            ResetUpdateTimer();
        } else {
            ResetUpdateTimer();
            ProfilerStart(shift);
        }
        return true;
    case VK_F3:
        if (ctrl) {
            char text[64];
            std::snprintf(text, sizeof text, "Frame overdraw: %.2fx\r\n", MeasureOverdraw());
            ShowMessageBox(text, "Overdraw", MB_OK);
            return true;
        }
        if (shift) {
            mShowFPSMode = (mShowFPSMode + 1) % 3;
            mShowFPS = true;
        } else {
            mShowFPS = !mShowFPS;
        }
        if (mWidgetManager) mWidgetManager->MarkAllDirty();
        if (mShowFPS) GetFrameRateDisplay().Restart();
        return true;
    case VK_F8:
        if (shift) {
            Set3DAcceleration(!RunningDevice(), true);
            ShowMessageBox("3D-Mode: " + ThreeDModeName(), "Mode Switch", MB_OK);
        } else if (ctrl) {
            if (mDDInterface) {
                mDDInterface->mAllowD3D9 = !mDDInterface->mAllowD3D9;
                mDDInterface->mIs3D = false;
            }
            Set3DAcceleration(true, true);
            ShowMessageBox("3D-Mode: " + ThreeDModeName(), "Mode Switch", MB_OK);
        } else if (alt) {
            mWaitForVSync = !mWaitForVSync;
            if (mDDInterface) mDDInterface->mIs3D = false;
            Set3DAcceleration(true, true);
            ShowMessageBox(std::string("VSync: ") + (mWaitForVSync ? "ON" : "OFF"), "VSync Switch", MB_OK);
        } else {
            ShowVideoStats();
        }
        mLastTimeCheck = timeGetTime();
        return true;
    case VK_F9:
    case VK_F10:
        return true;
    case VK_F11:
        if (shift) DumpImages();
        return true;
    default:
        return false;
    }
}

// --- Video statistics ---

std::string SorvanAppBase::VideoStatsText() {
    D3DInterface* device = RunningDevice();
    const bool supported = Is3DAccelerationSupported();
    const bool recommended = Is3DAccelerationRecommended();
    char line[256];
    std::snprintf(line, sizeof line, "3D-Mode is %s (3D is %s on this system)\r\n\r\n", device ? "On" : "Off",
                  recommended ? "Recommended"
                  : supported ? "Supported"
                              : "Unsupported");
    std::string text = line;
    if (device) {
        std::snprintf(line, sizeof line, "Direct3D Version: %d\r\n",
                      mDDInterface->mIsD3D9   ? 9
                      : mDDInterface->mIsD3D8 ? 8
                                              : 7);
        text += line;
    }
    std::vector<ImageMemoryCounts> counts;
    {
        MemoryImageSetLock lock(*this);
        for (MemoryImage* image : mMemoryImageSet)
            counts.push_back(CountImageMemory(image, device));
    }
    std::snprintf(line, sizeof line, "Num Images: %d\r\n", static_cast<int>(counts.size()));
    text += line;
    std::snprintf(line, sizeof line, "Num Sounds: %d\r\n", mSoundManager ? mSoundManager->GetNumSounds() : 0);
    text += line;
    uint32_t total = 0, free = 0;
    if (mDDInterface && mDDInterface->mDD) mDDInterface->mDD->GetAvailableVidMem(&total, &free);
    text +=
        "Video Memory: " + GroupedCount((total - free) / 1024) + "/" + GroupedCount(total / 1024) + " KB\r\n";
    int64_t imageBytes = 0, textureBytes = 0;
    struct FormatUse {
        int count = 0;
        int64_t bytes = 0;
    } formats[9];
    for (const ImageMemoryCounts& c : counts) {
        imageBytes += c.Total();
        textureBytes += c.texture;
        if (c.textureFormat > 0 && c.textureFormat <= 8) {
            ++formats[c.textureFormat].count;
            formats[c.textureFormat].bytes += c.texture;
        }
    }
    text += "Image Memory: " + GroupedCount(imageBytes / 1024) + " KB\r\n";
    if (device) {
        text += "Texture Memory: " + GroupedCount(textureBytes / 1024) + " KB\r\n";
        for (int format : {1, 2, 4, 8}) {
            std::snprintf(line, sizeof line, "%s: %d - %s KB\r\n", TextureFormatName(format),
                          formats[format].count, GroupedCount(formats[format].bytes / 1024).c_str());
            text += line;
        }
    }
    return text;
}

void SorvanAppBase::ShowVideoStats() {
    ShowMessageBox(VideoStatsText(), "Video Stats", MB_OK);
    mLastTimeCheck = timeGetTime();
}

double SorvanAppBase::MeasureOverdraw() {
    int w = mScreenBounds.Width() > 0 ? mScreenBounds.Width() : mWidth;
    int h = mScreenBounds.Height() > 0 ? mScreenBounds.Height() : mHeight;
    if (w <= 0 || h <= 0 || !mWidgetManager) return 0;
    MemoryImage image;
    image.Create(w, h);
    uint32_t* bits = image.GetBits();
    std::fill(bits, bits + image.PixelCount(), 0u);
    if (mDDInterface) mDDInterface->SetShadeOverride(7);
    {
        Graphics g(&image);
        g.Translate(-mWidgetManager->mX, -mWidgetManager->mY);
        mWidgetManager->DrawAllTo(&g);
    }
    if (mDDInterface) mDDInterface->SetShadeOverride(0);
    bits = image.GetBits();
    uint64_t red = 0, green = 0;
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        red += (bits[i] >> 16) & 0xFF;
        green += (bits[i] >> 8) & 0xFF;
    }
    double overdraw = red != 0 ? static_cast<double>(red) : static_cast<double>(green) / 4;
    return overdraw / static_cast<double>(image.PixelCount());
}

// --- The overlay ---

std::vector<DebugOverlayLine> SorvanAppBase::DebugOverlayLines() {
    std::vector<DebugOverlayLine> lines;
    const Color yellow(255, 255, 0), orange(255, 128, 0), pink(255, 128, 255), grey(192, 192, 192),
        cyan(0, 255, 255), green(0, 255, 128), teal(0, 255, 192);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {};
    asctime_r(&local, stamp);
    std::string time = stamp;
    if (!time.empty() && time.back() == '\n') time.pop_back();
    char text[512];
    std::snprintf(text, sizeof text, "Game Version: %s, Current Time: %s, UpdateCount: %d",
                  mProductVersion.c_str(), time.c_str(), mUpdateCount.load());
    lines.push_back({text, Color(255, 255, 255)});

    D3DInterface* device = RunningDevice();
    std::string mode = mDDInterface && mDDInterface->mIsWide ? "Wide " : "";
    mode += mIsWindowed ? "Windowed " : "Fullscreen ";
    mode += device ? "HW " + ThreeDModeName() : "SW";
    lines.push_back({mode, yellow});
    auto describe = [device](int kind) { return device ? device->DescribeDevice(kind) : std::string(); };
    if (device) {
        lines.push_back({"  BackBuffer: " + describe(3) + "  DisplayMode: " + describe(2), yellow});
        std::snprintf(text, sizeof text, "  PresentationRect: %d x %d  DrawSurface: %d x %d",
                      mDDInterface->mPresentationRect.Width(), mDDInterface->mPresentationRect.Height(),
                      mDDInterface->mWidth, mDDInterface->mHeight);
        lines.push_back({text, yellow});
    }
    std::string adapter = describe(0), version = describe(1), texture = describe(4), resources = describe(5);
    lines.push_back({adapter.empty() ? "No Adapter Info Available" : adapter, orange});
    lines.push_back(
        {version.empty() ? "No D3D Version Information Available" : "D3D DLL Version: " + version, orange});
    lines.push_back({GetWindowsVersionString(), pink});
    for (const std::string& cpu : GetCPUInfo())
        lines.push_back({cpu, grey});
    Platform::MemoryStatus m = Platform::GetMemoryStatus();
    std::snprintf(text, sizeof text, "MemLoad %d%% Phys %d/%dMB Page %d/%dMB Virt %d/%dMB", m.load,
                  static_cast<int>(m.availPhys >> 20), static_cast<int>(m.totalPhys >> 20),
                  static_cast<int>(m.availPage >> 20), static_cast<int>(m.totalPage >> 20),
                  static_cast<int>(m.availVirtual >> 20), static_cast<int>(m.totalVirtual >> 20));
    lines.push_back({text, cyan});
    lines.push_back(
        {texture.empty() ? "No D3D Texture Memory Information Available" : "D3D Texture Memory: " + texture,
         green});
    if (device && !resources.empty()) lines.push_back({"D3D Resources: " + resources, teal});
    if (mRTPool) lines.push_back({"D3D RTPool: " + mRTPool->GetStatsText(mWidth, mHeight), teal});
    return lines;
}

void SorvanAppBase::DrawDebugOverlay(const WinRect* presentRect) {
    if (mIsDrawing || mShutdown || mMinimized || gScreenSaverIdle || !mDDInterface) return;
    // An overlay still standing on the screen (a present with no draw between) is not drawn over itself.
    DDImage* screen =
        mDebugOverlayMode != 0 && mDebugOverlayArea.Width() <= 0 ? mDDInterface->GetScreenImage() : nullptr;
    if (screen) {
        std::vector<DebugOverlayLine> lines = DebugOverlayLines();
        Font* font = GetDebugFont();
        int widest = 0;
        for (const DebugOverlayLine& l : lines)
            widest = std::max(widest, font->StringWidth(Widen(l.mText)));
        int height = 30 * static_cast<int>(lines.size()) + 30;
        int top = mDebugOverlayMode == 1 ? mHeight - height - 5 : 5;
        Graphics g(screen);
        g.SetColor(Color(0, 0, 0, 160));
        g.FillRect(5, top, widest + 10, height);
        mDebugOverlayArea = WinRect{5, top, 5 + widest + 10, top + height};
        g.SetFont(font);
        for (size_t i = 0; i < lines.size(); ++i) {
            g.SetColor(lines[i].mColor);
            g.DrawString(Widen(lines[i].mText), 10, top + 30 + 30 * static_cast<int>(i));
        }
    }
    if (mDDInterface->Redraw(presentRect)) {
        // Start-up timing: the start-up bench reads this line.
        if (mPresentCount == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "First Frame Time: %u\r\n", GetTickCount() - mTimeLoaded);
            OutputDebugText(text);
        }
        if (gDisplayRecovering) {
            gDisplayRecovering = false;
            mLastRecoveryAttempt = 0;
        }
    } else {
        RecoverDisplay();
    }
    ++mPresentCount;
}

void SorvanAppBase::DrawStatisticsDisplays() {
    bool perfRecord = ProfilerHasDump() && (mUpdateCount & 64);
    if (!mShowFPS && !mPlayingDemo && !perfRecord) return;
    DDImage* screen = mDDInterface ? mDDInterface->GetScreenImage() : nullptr;
    if (!screen) return;
    Graphics g(screen);
    if (perfRecord) {
        g.SetFont(GetDebugFont());
        g.SetColor(Color::ColorARGBExact(0xFFFF0000));
        g.DrawString(L"PERF RECORD", 10, screen->mHeight - 15);
    }
    FrameRateDisplay& fps = GetFrameRateDisplay();
    int w = mScreenBounds.Width() > 0 ? mScreenBounds.Width() : mWidth;
    int h = mScreenBounds.Height() > 0 ? mScreenBounds.Height() : mHeight;
    int boxHeight = fps.BoxHeight();
    if (mShowFPS) {
        if (mShowFPSMode == 2 && mWidgetManager)
            fps.DrawMousePositionDisplay(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
        else
            fps.DrawFPSDisplay(mShowFPSMode == 1);
        g.DrawImage(fps.BoxImage(), w - FrameRateDisplay::kBoxWidth - 6, h - boxHeight - 6);
        if (mShowFPSMode == 1) {
            g.SetDrawMode(1);
            g.SetColorizeImages(true);
            g.SetColor(Color(255, 255, 255, 128));
            g.DrawImage(fps.GraphImage(), w - FrameRateDisplay::kGraphWidth - 6,
                        h - FrameRateDisplay::kGraphHeight - boxHeight - 16);
            g.SetColorizeImages(false);
            g.SetDrawMode(0);
        }
    }
    if (mPlayingDemo) {
        fps.DrawDemoTimeDisplay();
        MemoryImage* box = fps.DemoTimeImage();
        g.DrawImage(box, mWidth - box->mWidth - 10, mHeight - boxHeight - box->mHeight - 15);
    }
}

} // namespace Sorvan
