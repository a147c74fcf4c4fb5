// Software drawing speed: the 32-bit alpha blit against pixman's OVER on the same pixels, and a typical
// frame of the game drawn through Graphics.
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Sorvan;

namespace {

// A round gem: opaque inside, a two-pixel soft rim, transparent corners, shaded colours.
std::vector<uint32_t> MakeGem(int size, uint32_t seed) {
    std::vector<uint32_t> px(static_cast<size_t>(size) * size);
    float c = (size - 1) * 0.5f, r = size * 0.47f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x - c, y - c);
            float a = std::clamp((r - d) / 2.0f + 0.5f, 0.0f, 1.0f);
            uint32_t alpha = static_cast<uint32_t>(a * 255);
            uint32_t red = static_cast<uint32_t>(128 + 120 * std::sin((x + seed) * 0.05f));
            uint32_t green = static_cast<uint32_t>(128 + 100 * std::cos(y * 0.07f));
            uint32_t blue = (x * y + seed) & 0xFF;
            px[static_cast<size_t>(y) * size + x] = alpha << 24 | red << 16 | green << 8 | blue;
        }
    return px;
}

std::unique_ptr<MemoryImage> MakeImage(int w, int h, const std::vector<uint32_t>& px) {
    auto img = std::make_unique<MemoryImage>(nullptr);
    img->SetBits(px.data(), w, h, true);
    return img;
}

std::unique_ptr<MemoryImage> MakeScreen() {
    std::vector<uint32_t> bg(800 * 600);
    for (size_t i = 0; i < bg.size(); ++i)
        bg[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    auto screen = MakeImage(800, 600, bg);
    screen->SetTransparencyFlags(false, false); // as the display does for its screen image
    return screen;
}

struct AlphaBlitData {
    std::unique_ptr<MemoryImage> sprite = MakeImage(256, 256, MakeGem(256, 1));
    std::unique_ptr<MemoryImage> screen = MakeScreen();
};

void BM_AlphaBlit(benchmark::State& state) {
    AlphaBlitData d;
    for (auto _ : state) {
        d.screen->Blt(d.sprite.get(), 100, 100, Rect(0, 0, 256, 256), Color::White, 0);
        benchmark::DoNotOptimize(d.screen->mBits);
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_AlphaBlit);

void BM_PixmanOver(benchmark::State& state) {
    AlphaBlitData d;
    // pixman works on premultiplied pixels: premultiply a copy of the sprite.
    std::vector<uint32_t> pre(256 * 256);
    for (size_t i = 0; i < pre.size(); ++i) {
        uint32_t p = d.sprite->mBits[i], a = p >> 24;
        auto m = [&](int sh) { return (((p >> sh) & 0xFF) * a + 127) / 255; };
        pre[i] = a << 24 | m(16) << 16 | m(8) << 8 | m(0);
    }
    std::vector<uint32_t> dst(d.screen->mBits, d.screen->mBits + 800 * 600);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, pre.data(), 256 * 4);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_x8r8g8b8, 800, 600, dst.data(), 800 * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, out, 0, 0, 0, 0, 100, 100, 256, 256);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(src);
    pixman_image_unref(out);
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_PixmanOver);

// A frame of the game: background, 64 gems, 200 small additive sparks, a line of text-sized glyphs.
struct FrameData {
    std::unique_ptr<MemoryImage> screen = MakeScreen();
    std::unique_ptr<MemoryImage> background;
    std::unique_ptr<MemoryImage> gem = MakeImage(64, 64, MakeGem(64, 3));
    std::unique_ptr<MemoryImage> spark = MakeImage(16, 16, MakeGem(16, 5));
    std::unique_ptr<MemoryImage> glyph = MakeImage(12, 16, MakeGem(12, 7));
    FrameData() {
        std::vector<uint32_t> bg(800 * 600);
        for (size_t i = 0; i < bg.size(); ++i)
            bg[i] = 0xFF000000u | static_cast<uint32_t>(i * 40503u);
        background = MakeImage(800, 600, bg);
        std::vector<uint32_t> g = MakeGem(12, 7);
        for (size_t i = 0; i < g.size(); i += 3)
            g[i] &= 0x00FFFFFF; // sparse, like a glyph
        glyph = MakeImage(12, 16, g);
    }
    void Draw() {
        Graphics g(screen.get());
        g.DrawImage(background.get(), 0, 0);
        for (int i = 0; i < 64; ++i)
            g.DrawImage(gem.get(), 40 + (i % 8) * 66, 40 + (i / 8) * 66);
        g.SetDrawMode(1);
        for (int i = 0; i < 200; ++i)
            g.DrawImage(spark.get(), (i * 37) % 780, (i * 53) % 580);
        g.SetDrawMode(0);
        g.SetColor(Color(255, 230, 120, 255));
        g.SetColorizeImages(true);
        for (int i = 0; i < 60; ++i)
            g.DrawImage(glyph.get(), 20 + i * 12, 570);
    }
};

void BM_Frame(benchmark::State& state) {
    FrameData f;
    for (auto _ : state) {
        f.Draw();
        benchmark::DoNotOptimize(f.screen->mBits);
    }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

double MedianMs(int runs, const std::function<void()>& fn) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto a = std::chrono::steady_clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> mTimes;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            mTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.mTimes;
    if (t.count("BM_AlphaBlit") && t.count("BM_PixmanOver"))
        std::printf(
            "alpha blit 256x256 over opaque 800x600: ours %.1f us, pixman OVER %.1f us, pixman/ours = %.2f\n",
            t["BM_AlphaBlit"] / 1000, t["BM_PixmanOver"] / 1000, t["BM_PixmanOver"] / t["BM_AlphaBlit"]);
    if (t.count("BM_Frame")) {
        FrameData f;
        std::printf("typical frame: median %.3f ms over 200 frames\n", MedianMs(200, [&] { f.Draw(); }));
    }
    benchmark::Shutdown();
    return 0;
}
