// Presenting an 800 x 600 frame in a real window: the draw surface copied to the primary and the primary
// uploaded to the window's texture. Run it on a display (or under xvfb-run with SDL_VIDEODRIVER=x11);
// without one the present rows are skipped, since a headless video driver presents nothing. The copy from
// the draw surface to the primary is timed on its own as such.
#include "bench/Interleave.h"
#include "bench/display/HeadlessDisplay.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <cstring>

namespace {

using namespace Sorvan;

int64_t NoProc(Window*, uint32_t, uint64_t, int64_t) {
    return 0;
}

// A video driver that shows pictures somewhere: not the headless ones.
bool HasDisplay() {
    if (!WindowSystem::Init()) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

void PresentFrame(benchmark::State& state, bool windowed) {
    if (!HasDisplay()) {
        state.SkipWithError("skipped: no display");
        return;
    }
    Window* w = Window::Create(L"bench", 0, WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, &NoProc);
    DDInterface display(nullptr);
    display.mWidth = 800;
    display.mHeight = 600;
    display.mFullscreenBits = 32;
    if (display.Init(w, windowed) != RESULT_OK) {
        state.SkipWithError(display.mErrorString.c_str());
        Window::Destroy(w);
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

// The display shown nowhere: only the copy from the draw surface to the primary runs.
void BM_CopyToPrimary800x600(benchmark::State& state) {
    BenchDisplay::OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        for (auto _ : state)
            benchmark::DoNotOptimize(display.Redraw(nullptr));
    });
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

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
