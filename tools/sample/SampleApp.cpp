#include "tools/sample/SampleApp.h"

#include "platform/os/Clock.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdio>

namespace Sorvan {

int SampleDisplay::Init(Window* window, bool windowed) {
    int r = DDInterface::Init(window, windowed);
    WinRect c = window ? window->ClientRect() : WinRect{0, 0, mWidth, mHeight};
    mPresentationRect = WinRect{0, 0, c.Width(), c.Height()};
    return r;
}

bool SampleDisplay::Redraw(const WinRect*) {
    SDL_Window* w = mWindow ? mWindow->Sdl() : nullptr;
    if (!w) return true;
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (!s) return false;
    int n = mApp ? mApp->mUpdateCount : 0;
    bool windowed = mApp ? mApp->mIsPhysWindowed : true;
    auto color = [s](int r, int g, int b) { return SDL_MapRGB(s->format, r, g, b); };
    SDL_FillRect(s, nullptr, windowed ? color(24, 32, 64) : color(64, 24, 32));
    // A square that moves two pixels per update and a bar that fills once a second.
    SDL_Rect sq{40 + (n * 2) % std::max(1, s->w - 120), s->h / 2 - 20, 40, 40};
    SDL_FillRect(s, &sq, color(240, 240, 240));
    SDL_Rect bar{20, s->h - 40, (s->w - 40) * (n % 100) / 100, 16};
    SDL_FillRect(s, &bar, color(80, 200, 120));
    SDL_Rect frame{20, 20, s->w - 40, 8};
    SDL_FillRect(s, &frame, color(200, 160, 40));
    return SDL_UpdateWindowSurface(w) == 0;
}

bool SampleDisplay::SaveScreenshot(const std::string& path) {
    SDL_Window* w = mWindow ? mWindow->Sdl() : nullptr;
    SDL_Surface* s = w ? SDL_GetWindowSurface(w) : nullptr;
    return s && SDL_SaveBMP(s, path.c_str()) == 0;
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

void SampleApp::UpdateOnce() {
    SorvanAppBase::UpdateOnce();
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
        if (now - mPhaseStart >= 1000) next(3);
        break;
    case 3:
        if (now - mPhaseStart >= 2000) {
            char line[64];
            std::snprintf(line, sizeof line, "rate %d",
                          mPhaseUpdates * 1000 / static_cast<int>(now - mPhaseStart));
            Report(line);
            PushAltEnter(mHWnd);
            next(4);
        }
        break;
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
