// Presenting an 800 x 600 frame: the draw surface copied to the primary and the primary uploaded to the
// window's streaming texture. Run it on a display (or under xvfb-run with SDL_VIDEODRIVER=x11): headless
// video drivers present nothing, and only the copy is measured then. Also: sprites drawn straight on a
// display image's surface, at both desktop depths.
#include "framework/display/DDInterface.h"
#include "platform/ddraw/SdlDisplayBackend.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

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
    explicit NoBackend(int bits) : mBits(bits) {}
    void DesktopMode(int& w, int& h, int& b) override { w = 1024, h = 768, b = mBits; }
    int MonitorFrequency() override { return 60; }
    void ClientSize(Window*, int& w, int& h) override { w = 800, h = 600; }
    void ClientOrigin(Window*, int& x, int& y) override { x = y = 0; }
    bool SetMode(Window*, int, int, int) override { return true; }
    void RestoreMode(Window*) override {}
    void Present(Window*, const DDSurface&) override {}
    int mBits;
};

// Runs measure(display) on an 800 x 600 windowed display over a desktop of `bits`, shown nowhere.
template <class Measure> void OnHeadlessDisplay(benchmark::State& state, int bits, Measure measure) {
    NoBackend none(bits);
    DisplayBackend* previous = GetDisplayBackend();
    SetDisplayBackend(&none);
    {
        DDInterface display(nullptr);
        display.mWidth = 800;
        display.mHeight = 600;
        if (display.Init(nullptr, true) != RESULT_OK)
            state.SkipWithError(display.mErrorString.c_str());
        else
            measure(display);
    }
    SetDisplayBackend(previous);
}

void BM_CopyToPrimary800x600(benchmark::State& state) {
    OnHeadlessDisplay(state, 32, [&](DDInterface& display) {
        for (auto _ : state)
            benchmark::DoNotOptimize(display.Redraw(nullptr));
    });
}

// A round gem: opaque inside, a two-pixel soft rim, transparent corners, shaded colours.
std::vector<uint32_t> MakeGem(int size) {
    std::vector<uint32_t> px(static_cast<size_t>(size) * size);
    float c = (size - 1) * 0.5f, r = size * 0.47f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float a = std::clamp((r - std::hypot(x - c, y - c)) / 2.0f + 0.5f, 0.0f, 1.0f);
            uint32_t red = static_cast<uint32_t>(128 + 120 * std::sin(x * 0.05f));
            uint32_t green = static_cast<uint32_t>(128 + 100 * std::cos(y * 0.07f));
            px[static_cast<size_t>(y) * size + x] =
                static_cast<uint32_t>(a * 255) << 24 | red << 16 | green << 8 | ((x * y) & 0xFF);
        }
    return px;
}

// A 256 x 256 gem drawn on an opaque 800 x 600 display image, which keeps its pixels on the surface.
void SurfaceBlit(benchmark::State& state, const Color& color, int drawMode) {
    OnHeadlessDisplay(state, static_cast<int>(state.range(0)), [&](DDInterface& display) {
        auto target = std::make_unique<DDImage>(&display);
        std::vector<uint32_t> background(800 * 600);
        for (size_t i = 0; i < background.size(); ++i)
            background[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        target->SetBits(background.data(), 800, 600);
        auto sprite = std::make_unique<MemoryImage>();
        sprite->SetBits(MakeGem(256).data(), 256, 256);
        target->Blt(sprite.get(), 100, 100, Rect(0, 0, 256, 256), color, drawMode);
        if (!target->mSurface) state.SkipWithError("the blit did not reach the surface");
        for (auto _ : state)
            target->Blt(sprite.get(), 100, 100, Rect(0, 0, 256, 256), color, drawMode);
        state.SetItemsProcessed(state.iterations() * 256 * 256);
    });
}

void BM_SurfaceAlphaBlit(benchmark::State& state) {
    SurfaceBlit(state, Color::White, 0);
}
void BM_SurfaceColourBlit(benchmark::State& state) {
    SurfaceBlit(state, Color(255, 230, 120, 200), 0);
}
void BM_SurfaceAdditiveBlit(benchmark::State& state) {
    SurfaceBlit(state, Color::White, 1);
}

void BM_PresentWindowed800x600(benchmark::State& state) {
    PresentFrame(state, true);
}
void BM_PresentFullScreen800x600(benchmark::State& state) {
    PresentFrame(state, false);
}

BENCHMARK(BM_CopyToPrimary800x600)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SurfaceAlphaBlit)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceColourBlit)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceAdditiveBlit)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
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
