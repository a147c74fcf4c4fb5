#pragma once
// An 800 x 600 windowed display over a desktop of a chosen depth that shows its frames nowhere: its screen
// image is a display surface like any other, so drawing into it times the program's real path.
#include "framework/display/DDInterface.h"
#include "platform/ddraw/SdlDisplayBackend.h"

#include <benchmark/benchmark.h>

namespace BenchDisplay {

class NoBackend : public Sorvan::DisplayBackend {
public:
    explicit NoBackend(int bits) : mBits(bits) {}
    void DesktopMode(int& w, int& h, int& b) override { w = 1024, h = 768, b = mBits; }
    int MonitorFrequency() override { return 60; }
    void ClientSize(Sorvan::Window*, int& w, int& h) override { w = 800, h = 600; }
    void ClientOrigin(Sorvan::Window*, int& x, int& y) override { x = y = 0; }
    bool SetMode(Sorvan::Window*, int, int, int) override { return true; }
    void RestoreMode(Sorvan::Window*) override {}
    void Present(Sorvan::Window*, const Sorvan::DDSurface&) override {}
    int mBits;
};

// Runs measure(display) on the display over a desktop of `bits` (32, or 16 for 5-6-5).
template <class Measure> void OnHeadlessDisplay(benchmark::State& state, int bits, Measure measure) {
    NoBackend none(bits);
    Sorvan::DisplayBackend* previous = Sorvan::GetDisplayBackend();
    Sorvan::SetDisplayBackend(&none);
    {
        Sorvan::DDInterface display(nullptr);
        display.mWidth = 800;
        display.mHeight = 600;
        if (display.Init(nullptr, true) != Sorvan::RESULT_OK)
            state.SkipWithError(display.mErrorString.c_str());
        else
            measure(display);
    }
    Sorvan::SetDisplayBackend(previous);
}

// The screen image's surface, locked for as long as this lives (as the widget manager holds it for a
// frame), so that pixman can draw into the same memory.
struct LockedScreen {
    Sorvan::DDImage* screen;
    explicit LockedScreen(Sorvan::DDImage* image) : screen(image) { screen->LockSurface(); }
    ~LockedScreen() { screen->UnlockSurface(); }
    void* Pixels() const { return screen->mLockedSurfaceDesc.lpSurface; }
    int Pitch() const { return screen->mLockedSurfaceDesc.lPitch; }
    int Bits() const { return static_cast<int>(screen->mLockedSurfaceDesc.dwRGBBitCount); }
};

} // namespace BenchDisplay
