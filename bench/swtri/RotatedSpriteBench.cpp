// A 256 x 256 sprite turned by 30 degrees through the software rasteriser, against pixman's transformed
// composite of the same sprite clipped to the same turned square, interleaved; medians.
#include "bench/Interleave.h"
#include "framework/swtri/RasterizeTriangles.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace Sorvan;

namespace {

constexpr int kSprite = 256;
constexpr int kDestW = 800;
constexpr int kDestH = 600;
constexpr double kAngle = 0.5235987755982988; // 30 degrees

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
        ClipToTurnedSquare(c, sn, ox, oy);
    }
    // The destination clipped, row by row, to the pixels whose centres fall inside the turned square:
    // what the rasteriser draws, so that both sides composite the same pixels.
    void ClipToTurnedSquare(double c, double sn, double ox, double oy) {
        std::vector<pixman_box32_t> rows;
        for (int j = 0; j < h; ++j) {
            int first = -1, last = -1;
            for (int i = 0; i < w; ++i) {
                const double px = i + 0.5 + ox, py = j + 0.5 + oy;
                const double u = c * px + sn * py + kSprite / 2.0, v = -sn * px + c * py + kSprite / 2.0;
                if (u < 0 || v < 0 || u >= kSprite || v >= kSprite) continue;
                if (first < 0) first = i;
                last = i;
            }
            if (first >= 0) rows.push_back({x0 + first, y0 + j, x0 + last + 1, y0 + j + 1});
        }
        pixman_region32_t region;
        pixman_region32_init_rects(&region, rows.data(), static_cast<int>(rows.size()));
        pixman_image_set_clip_region32(dst, &region);
        pixman_region32_fini(&region);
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
    PixmanScene p(s);
    const bool bilinear = state.range(0) != 0;
    BenchInterleave::Interleave(
        state, {{"rasteriser", [&] { s.DrawOurs(bilinear); }}, {"pixman", [&] { p.Draw(bilinear); }}});
}

INTERLEAVED_BENCHMARK(BM_RotatedSprite)->ArgName("bilinear")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
