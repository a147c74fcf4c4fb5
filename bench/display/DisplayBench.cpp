// Presenting an 800 x 600 frame: the draw surface copied to the primary and the primary uploaded to the
// window's streaming texture. Run it on a display (or under xvfb-run with SDL_VIDEODRIVER=x11): headless
// video drivers present nothing, and only the copy is measured then.
#include "framework/display/DDInterface.h"
#include "platform/ddraw/SdlDisplayBackend.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace Sorvan;

int64_t NoProc(Window*, uint32_t, uint64_t, int64_t) {
    return 0;
}

void PresentFrame(benchmark::State& state, bool windowed) {
    if (!WindowSystem::Init()) {
        state.SkipWithError("no video driver");
        return;
    }
    Window* w = Window::Create(L"bench", 0, WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, &NoProc);
    DDInterface display(nullptr);
    display.mWidth = 800;
    display.mHeight = 600;
    display.mFullscreenBits = 32;
    if (display.Init(w, windowed) != RESULT_OK) {
        state.SkipWithError(display.mErrorString.c_str());
        return;
    }
    DDImage* screen = display.GetScreenImage();
    screen->FillRect(Rect(0, 0, 800, 600), Color(30, 60, 90), 0);
    // The first present binds the renderer to the window; keep that out of the measurement.
    display.Redraw(nullptr);
    int n = 0;
    for (auto _ : state) {
        screen->FillRect(Rect(n % 700, 100, 100, 100), Color(200, 200, 200), 0);
        ++n;
        benchmark::DoNotOptimize(display.Redraw(nullptr));
    }
    state.counters["share_of_10ms_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.01,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    display.ReleaseSurfaces();
    Window::Destroy(w);
}

// The same frame with a backend that shows nothing: the copy from the draw surface to the primary alone.
class NoBackend : public DisplayBackend {
public:
    void DesktopMode(int& w, int& h, int& b) override { w = 1024, h = 768, b = 32; }
    int MonitorFrequency() override { return 60; }
    void ClientSize(Window*, int& w, int& h) override { w = 800, h = 600; }
    void ClientOrigin(Window*, int& x, int& y) override { x = y = 0; }
    bool SetMode(Window*, int, int, int) override { return true; }
    void RestoreMode(Window*) override {}
    void Present(Window*, const DDSurface&) override {}
};

void BM_CopyToPrimary800x600(benchmark::State& state) {
    NoBackend none;
    DisplayBackend* previous = GetDisplayBackend();
    SetDisplayBackend(&none);
    {
        DDInterface display(nullptr);
        display.mWidth = 800;
        display.mHeight = 600;
        if (display.Init(nullptr, true) != RESULT_OK) state.SkipWithError(display.mErrorString.c_str());
        for (auto _ : state)
            benchmark::DoNotOptimize(display.Redraw(nullptr));
    }
    SetDisplayBackend(previous);
}

void BM_PresentWindowed800x600(benchmark::State& state) {
    PresentFrame(state, true);
}
void BM_PresentFullScreen800x600(benchmark::State& state) {
    PresentFrame(state, false);
}

BENCHMARK(BM_CopyToPrimary800x600)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PresentWindowed800x600)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PresentFullScreen800x600)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
