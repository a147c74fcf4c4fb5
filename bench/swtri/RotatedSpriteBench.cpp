#include "framework/swtri/RasterizeTriangles.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

using namespace Sorvan;

namespace {

constexpr int kSprite = 256;
constexpr int kDestW = 800;
constexpr int kDestH = 600;
constexpr double kAngle = 0.5235987755982988; // 30 degrees
constexpr double kSpritePixels = double(kSprite) * kSprite;

// A round sprite with a soft rim: colour gradients, alpha falling off at the edge.
std::vector<uint32_t> MakeSprite() {
    std::vector<uint32_t> px(kSprite * kSprite);
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            const double dx = x - 127.5, dy = y - 127.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = r < 120 ? 255 : (r < 128 ? 255 * (128 - r) / 8 : 0);
            const uint32_t alpha = static_cast<uint32_t>(a);
            px[y * kSprite + x] =
                (alpha << 24) | (uint32_t(x) << 16) | (uint32_t(y) << 8) | uint32_t((x + y) / 2);
        }
    }
    return px;
}

struct Scene {
    std::vector<uint32_t> sprite = MakeSprite();
    std::vector<uint32_t> premultiplied;
    std::vector<uint32_t> dest = std::vector<uint32_t>(kDestW * kDestH, 0xFF204060);
    ClipVertex quad[4];

    Scene() {
        premultiplied.resize(sprite.size());
        for (size_t i = 0; i < sprite.size(); ++i) {
            const uint32_t p = sprite[i], a = p >> 24;
            auto ch = [&](int s) { return (((p >> s) & 0xFF) * a / 255) << s; };
            premultiplied[i] = (a << 24) | ch(16) | ch(8) | ch(0);
        }
        const double c = std::cos(kAngle), s = std::sin(kAngle);
        const double corners[4][2] = {{0, 0}, {kSprite, 0}, {0, kSprite}, {kSprite, kSprite}};
        for (int k = 0; k < 4; ++k) {
            const double x = corners[k][0] - kSprite / 2.0, y = corners[k][1] - kSprite / 2.0;
            quad[k] = ClipVertex{static_cast<float>(kDestW / 2.0 + c * x - s * y),
                                 static_cast<float>(kDestH / 2.0 + s * x + c * y),
                                 static_cast<float>(corners[k][0] / kSprite),
                                 static_cast<float>(corners[k][1] / kSprite), 0xFFFFFFFF};
        }
        InitTriangleRasterizers();
    }

    void DrawOurs(bool bilinear) {
        const RasterSource src{sprite.data(), kSprite, kSprite, true, true};
        RasterizeTriangles({0, 0, kDestW, kDestH}, RasterColor{255, 255, 255, 255}, quad, 4, &src, 0,
                           dest.data(), kDestW * 4, kRasterFormatArgb, bilinear, false, kDestW, kDestH);
    }
};

struct PixmanScene {
    Scene& scene;
    pixman_image_t* src;
    pixman_image_t* dst;
    int x0, y0, w, h;

    explicit PixmanScene(Scene& s) : scene(s) {
        src =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, s.premultiplied.data(), kSprite * 4);
        dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kDestW, kDestH, s.dest.data(), kDestW * 4);
        // Destination pixel -> sprite pixel: the inverse rotation about the centre.
        const double c = std::cos(kAngle), sn = std::sin(kAngle);
        const double half = kSprite / 2.0;
        const double ext = half * (std::fabs(c) + std::fabs(sn));
        x0 = static_cast<int>(kDestW / 2.0 - ext);
        y0 = static_cast<int>(kDestH / 2.0 - ext);
        w = h = static_cast<int>(2 * ext) + 1;
        pixman_transform_t t;
        // Composite coordinates start at (x0, y0) in the destination and at (0, 0)
        // in the source, so the source transform sees destination offsets.
        const double ox = x0 - kDestW / 2.0, oy = y0 - kDestH / 2.0;
        t.matrix[0][0] = pixman_double_to_fixed(c);
        t.matrix[0][1] = pixman_double_to_fixed(sn);
        t.matrix[0][2] = pixman_double_to_fixed(c * ox + sn * oy + half);
        t.matrix[1][0] = pixman_double_to_fixed(-sn);
        t.matrix[1][1] = pixman_double_to_fixed(c);
        t.matrix[1][2] = pixman_double_to_fixed(-sn * ox + c * oy + half);
        t.matrix[2][0] = 0;
        t.matrix[2][1] = 0;
        t.matrix[2][2] = pixman_fixed_1;
        pixman_image_set_transform(src, &t);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
    }
    ~PixmanScene() {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    void Draw(bool bilinear) {
        pixman_image_set_filter(src, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, x0, y0, w, h);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_RotatedSprite(benchmark::State& state) {
    Scene& s = TheScene();
    const bool bilinear = state.range(0) != 0;
    for (auto _ : state) {
        s.DrawOurs(bilinear);
        benchmark::DoNotOptimize(s.dest.data());
    }
    state.counters["pixels/s"] =
        benchmark::Counter(kSpritePixels * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PixmanRotatedSprite(benchmark::State& state) {
    PixmanScene p(TheScene());
    const bool bilinear = state.range(0) != 0;
    for (auto _ : state) {
        p.Draw(bilinear);
        benchmark::DoNotOptimize(TheScene().dest.data());
    }
    state.counters["pixels/s"] =
        benchmark::Counter(kSpritePixels * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RotatedSprite)->ArgName("bilinear")->Arg(0)->Arg(1);
BENCHMARK(BM_PixmanRotatedSprite)->ArgName("bilinear")->Arg(0)->Arg(1);

// Best time of one draw over many short rounds, the two sides interleaved so
// that both see the same load on a shared machine.
template <typename F, typename G> std::pair<double, double> BestPixelRates(F ours, G theirs) {
    auto timeOf = [](auto& draw) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i)
            draw();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20;
    };
    double bestOurs = 1e9, bestTheirs = 1e9;
    for (int round = 0; round < 60; ++round) {
        bestOurs = std::min(bestOurs, timeOf(ours));
        bestTheirs = std::min(bestTheirs, timeOf(theirs));
    }
    return {kSpritePixels / bestOurs, kSpritePixels / bestTheirs};
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Scene& s = TheScene();
    PixmanScene p(s);
    for (bool bilinear : {false, true}) {
        const auto [ours, theirs] = BestPixelRates([&] { s.DrawOurs(bilinear); }, [&] { p.Draw(bilinear); });
        std::printf(
            "rotated 256x256 sprite, %s: rasteriser %.1f Mpixel/s, pixman %.1f Mpixel/s, ratio %.2f\n",
            bilinear ? "bilinear" : "nearest", ours / 1e6, theirs / 1e6, ours / theirs);
    }
    return 0;
}
