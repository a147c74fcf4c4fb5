#include "tools/sample/SampleApp.h"

#include "framework/app/FrameRateDisplay.h"
#include "framework/core/PathUtils.h"
#include "framework/graphics/Graphics.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundFile.h"
#include "framework/sound/SoundManager.h"
#include "platform/os/FileSystem.h"
#include "tools/modwriter/ModuleWriter.h"
#include "tools/window-shot/WindowShot.h"
#include "platform/os/Clock.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace Sorvan {

SampleDisplay::SampleDisplay(SorvanAppBase* app) : DDInterface(app), mSampleApp(app) {
    // A 32-bit full-screen mode keeps the scene's colours exact.
    mFullscreenBits = 32;
}

bool SampleDisplay::Redraw(const WinRect* rect) {
    // A screen made since the last frame (a mode switch) gets the scene before it is first shown.
    if (GetScreenImage() != mSceneImage) DrawScene();
    return DDInterface::Redraw(rect);
}

void SampleDisplay::DrawScene() {
    ScopedLock lock(mCritSect);
    DDImage* screen = GetScreenImage();
    if (!screen) return;
    mSceneImage = screen;
    // Held for the whole scene, as the widget manager holds it while the widgets draw.
    bool locked = screen->LockSurface();
    int n = mSampleApp ? int(mSampleApp->mUpdateCount) : 0;
    int w = screen->mWidth, h = screen->mHeight;
    Graphics g(screen);
    g.SetColor(mIsWindowed ? Color(24, 32, 64) : Color(64, 24, 32));
    g.FillRect(0, 0, w, h);
    // A square that moves two pixels per update, a bar that fills once a second and a turning line.
    g.SetColor(Color(240, 240, 240));
    g.FillRect(40 + (n * 2) % std::max(1, w - 120), h / 2 - 20, 40, 40);
    g.SetColor(Color(80, 200, 120));
    g.FillRect(20, h - 40, (w - 40) * (n % 100) / 100, 16);
    g.SetColor(Color(200, 160, 40));
    g.FillRect(20, 20, w - 40, 8);
    double a = n * 0.05;
    g.SetColor(Color(255, 120, 40));
    g.DrawLine(w / 2, h / 4, w / 2 + static_cast<int>(60 * std::cos(a)),
               h / 4 + static_cast<int>(60 * std::sin(a)));
    // A line of system-font text: 12 points, 16 pixels high.
    if (!mFont) mFont = std::make_unique<SysFont>("Tahoma", 12);
    g.SetFont(mFont.get());
    g.SetColor(Color(230, 230, 230));
    g.DrawString(L"Sorvan sample: " + std::to_wstring(n) + L" updates, " +
                     (mIsWindowed ? L"windowed" : L"full screen"),
                 20, 40 + mFont->GetAscent());
    if (locked) screen->UnlockSurface();
}

bool SampleWidgetManager::DrawScreen() {
    if (auto* display = dynamic_cast<SampleDisplay*>(mSampleApp->mDDInterface)) display->DrawScene();
    return true;
}

bool SampleDisplay::SaveScreenshot(const std::string& path) {
    ScopedLock lock(mCritSect);
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!ReadWindowPixels(this, w, h, px)) return false;
    // A 24-bit bottom-up BMP.
    int stride = (w * 3 + 3) & ~3;
    uint32_t size = 54 + static_cast<uint32_t>(stride * h);
    std::vector<uint8_t> f(size, 0);
    auto put32 = [&](size_t o, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[o + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = px[static_cast<size_t>(y) * w + x];
            uint8_t* d = &f[54 + static_cast<size_t>(h - 1 - y) * stride + x * 3];
            d[0] = p & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = (p >> 16) & 0xFF;
        }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(f.data(), 1, f.size(), out) == f.size();
    return std::fclose(out) == 0 && ok;
}

SampleApp::SampleApp(const SampleOptions& options) : mOptions(options) {
    mProdName = "SorvanSample";
    mTitle = L"Sorvan Sample";
    mCompanyName = "Sorvan";
}

void SampleApp::Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (mOptions.reportFile.empty()) return;
    if (FILE* f = std::fopen(mOptions.reportFile.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void SampleApp::BringToFront(uint64_t wParam, int64_t lParam) {
    SorvanAppBase::BringToFront(wParam, lParam);
    if (wParam == 0) {
        mRaised = true;
        Report("raised 1");
    }
}

static void PushAltEnter(Window* w) {
    if (!w || !w->Sdl()) return;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(w->Sdl());
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.sym = SDLK_RETURN;
    e.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

static void PushCloseBox(Window* w) {
    if (!w || !w->Sdl()) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(w->Sdl());
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
}

void SampleApp::SetupCursor() {
    if (mCursor || !mDDInterface) return;
    // A 16 x 16 yellow square with a transparent corner, drawn by the display's software cursor.
    mCursor = std::make_unique<MemoryImage>();
    std::vector<uint32_t> px(16 * 16, 0xFFFFFF00);
    px[0] = 0;
    mCursor->SetBits(px.data(), 16, 16);
    mCursorImages[0] = mCursor.get();
    mCustomCursorsEnabled = true;
    mCursorNum = 0;
    RefreshCursor();
}

void SampleApp::MoveMouse(int x, int y) {
    if (mHWnd && mHWnd->Sdl()) SDL_WarpMouseInWindow(mHWnd->Sdl(), x, y);
}

namespace {

// A short falling blip, 16-bit mono at 22050 Hz, as a RIFF/WAVE file.
std::vector<uint8_t> TickWave() {
    const int frames = 2205;
    Platform::PcmFormat format;
    format.channels = 1;
    format.samplesPerSec = 22050;
    format.bitsPerSample = 16;
    std::vector<uint8_t> b;
    AppendWaveHeader(b, 36 + frames * 2, format);
    AppendTag(b, "data");
    AppendU32LE(b, frames * 2);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / frames;
        phase += 2 * 3.141592653589793 * (1200 - 600 * t) / 22050;
        AppendU16LE(b, static_cast<uint16_t>(static_cast<int16_t>(9000 * (1 - t) * std::sin(phase))));
    }
    return b;
}

// Two patterns of a bass line and an arpeggio.
std::vector<uint8_t> Tune() {
    Tools::ModuleDescription m;
    m.title = "sample";
    Tools::ModSample bass;
    bass.wave = "triangle";
    bass.volume = 48;
    Tools::ModSample lead;
    lead.wave = "square";
    lead.volume = 20;
    m.samples = {bass, lead};
    const char* roots[2] = {"C-1", "A-0"};
    const char* arp[2][4] = {{"C-3", "E-3", "G-3", "E-3"}, {"A-2", "C-3", "E-3", "C-3"}};
    for (int p = 0; p < 2; ++p) {
        int i = m.AddPattern();
        for (int r = 0; r < 64; r += 8) {
            m.Cell(i, r, 0).note = Tools::NoteFromName(roots[p]);
            m.Cell(i, r, 0).instrument = 1;
        }
        for (int r = 0; r < 64; r += 2) {
            m.Cell(i, r, 1).note = Tools::NoteFromName(arp[p][(r / 2) % 4]);
            m.Cell(i, r, 1).instrument = 2;
        }
        m.order.push_back(i);
    }
    return Tools::WriteModule(m);
}

} // namespace

void SampleApp::StartSound() {
    mSoundStarted = true;
    std::string folder = GetAppDataFolder() + "sample/";
    MakeDirectories(folder);
    auto tick = TickWave();
    auto tune = Tune();
    if (mSoundManager &&
        Platform::WriteFileAtomically(Platform::MapToDiskPath(folder + "tick.wav"), tick.data(), tick.size()))
        mTickSound = mSoundManager->LoadSound(folder + "tick");
    if (mMusicInterface &&
        Platform::WriteFileAtomically(Platform::MapToDiskPath(folder + "tune.mod"), tune.data(),
                                      tune.size()) &&
        mMusicInterface->LoadMusic(0, folder + "tune.mod"))
        mMusicInterface->PlayMusic(0);
    if (mOptions.selfTest) {
        Report(std::string("sound ") + (mTickSound >= 0 && mSoundManager->GetNumSounds() > 0 ? "1" : "0"));
        Report(std::string("music ") + (mMusicInterface && mMusicInterface->IsPlaying(0) ? "1" : "0"));
    }
}

void SampleApp::UpdateOnce() {
    SorvanAppBase::UpdateOnce();
    if (!mSoundStarted) StartSound();
    if (mTickSound >= 0 && mUpdateCount % 100 == 0) PlaySampleNoPan(mTickSound);
    if (!mOptions.selfTest) return;
    uint32_t now = timeGetTime();
    auto next = [&](int phase) {
        mPhase = phase;
        mPhaseStart = now;
        mPhaseUpdates = 0;
    };
    ++mPhaseUpdates;
    switch (mPhase) {
    case 0: // running: tell the driver, then wait to be raised by a second instance
        SetupCursor();
        if (mOptions.diagnostics == "overlay" || mOptions.diagnostics == "all") mDebugOverlayMode = 2;
        if (mOptions.diagnostics == "boxes" || mOptions.diagnostics == "all") {
            mShowFPS = true;
            mShowFPSMode = 1;
            GetFrameRateDisplay().Restart();
        }
        if (!mOptions.readyFile.empty()) {
            if (FILE* f = std::fopen(mOptions.readyFile.c_str(), "w")) std::fclose(f);
        }
        next(1);
        break;
    case 1:
        if (mRaised)
            next(2);
        else if (now - mPhaseStart > 20000) {
            Report("raised 0");
            next(2);
        }
        break;
    case 2: // one settling second, then one measured second
        MoveMouse(320 + static_cast<int>(100 * std::cos(mPhaseUpdates * 0.05)),
                  240 + static_cast<int>(100 * std::sin(mPhaseUpdates * 0.05)));
        if (now - mPhaseStart >= 1000) {
            next(3);
            mLastOwed = mUpdateFTimeAcc;
            mLastUpdateTime = now;
            Report("measuring 1");
        }
        break;
    case 3: {
        // Time the loop owes beyond its catch-up limit is given up for good, so a window in which the
        // machine withheld the process that long says nothing of the loop's pace: it is measured again.
        // Without such a cut, what the loop owed at the start and still owes at the end (each under the
        // limit) moves the count by less than a tenth of the two seconds. A loop that falls behind of
        // itself is cut in every window and reported after the last.
        if (mLastOwed + (now - mLastUpdateTime) >= mMaxAccumulatedTime && mCutWindows < 20) {
            ++mCutWindows;
            next(3);
        }
        mLastOwed = mUpdateFTimeAcc;
        mLastUpdateTime = now;
        if (now - mPhaseStart >= 2000) {
            char line[64];
            std::snprintf(line, sizeof line, "rate %d",
                          mPhaseUpdates * 1000 / static_cast<int>(now - mPhaseStart));
            Report(line);
            std::snprintf(line, sizeof line, "cut_windows %d", mCutWindows);
            Report(line);
            if (!mOptions.diagnostics.empty() && !mOptions.screenshot.empty())
                static_cast<SampleDisplay*>(mDDInterface)
                    ->SaveScreenshot(mOptions.screenshot + "-diagnostics.bmp");
            PushAltEnter(mHWnd);
            next(4);
        }
        break;
    }
    case 4:
        if (now - mPhaseStart >= 500) {
            Report(std::string("fullscreen ") + (!mIsWindowed && !mIsPhysWindowed ? "1" : "0"));
            if (!mOptions.screenshot.empty())
                static_cast<SampleDisplay*>(mDDInterface)->SaveScreenshot(mOptions.screenshot + "-full.bmp");
            PushAltEnter(mHWnd);
            next(5);
        }
        break;
    case 5:
        if (mPhaseUpdates < 20) MoveMouse(400 + mPhaseUpdates * 5, 300);
        if (now - mPhaseStart >= 500) {
            Report(std::string("windowed ") + (mIsWindowed && mIsPhysWindowed ? "1" : "0"));
            if (!mOptions.screenshot.empty())
                static_cast<SampleDisplay*>(mDDInterface)
                    ->SaveScreenshot(mOptions.screenshot + "-window.bmp");
            PushCloseBox(mHWnd);
            next(6);
        }
        break;
    case 6:
        if (now - mPhaseStart >= 5000) {
            Report("closed 0");
            Shutdown();
        }
        break;
    default:
        break;
    }
}

} // namespace Sorvan
