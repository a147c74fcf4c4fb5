#include "framework/swtri/RasterizeTriangles.h"
#include "framework/swtri/TriangleRasterizerTable.h"

#include "tests/framework/swtri/SwTriTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

using namespace Sorvan;
using namespace SwTriTest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    Canvas(int width, int height, uint32_t fill = 0)
        : w(width), h(height), px(size_t(width) * height, fill) {}
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

void Draw(Canvas& c, const RasterClipRect& clip, const ClipVertex* v, int count, const RasterSource* tex,
          uint32_t colour = kWhite, int mode = 0, int format = 0x8888, bool blend = false, bool vc = false) {
    InitTriangleRasterizers();
    RasterizeTriangles(clip, Colour(colour), v, count, tex, mode, c.px.data(), c.w * 4, format, blend, vc,
                       c.w, c.h);
}

// An additive draw of this texel adds 1 to blue per covering triangle.
const std::vector<uint32_t> kCounter = Uniform(0xFF000002, 1, 1);
const RasterSource kCounterSource{kCounter.data(), 1, 1, false, false};

TEST(ClipVertex, LerpTruncatesEachColourByte) {
    const ClipVertex a{-2, 5, 0, 0, 0xFF0000FF};
    const ClipVertex b{2, 5, 1, 1, 0xFF00FF00};
    ClipVertex out{};
    LerpClipVertexX(a, b, 0.0f, out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 5.0f);
    EXPECT_EQ(out.u, 0.5f);
    EXPECT_EQ(out.color, 0xFF007F7Fu);
}

TEST(ClipVertex, EdgesAreInclusive) {
    const ClipVertex on[3] = {{19, 2, 0, 0, 0}, {19, 8, 0, 0, 0}, {19, 5, 0, 0, 0}};
    const ClipVertex past[3] = {{20, 2, 0, 0, 0}, {20, 8, 0, 0, 0}, {20, 5, 0, 0, 0}};
    const ClipVertex* out[kClipListSize];
    // Clip rectangle x = 4, width 16: the right edge is 19.
    EXPECT_EQ(ClipTriangleToRect(&on[0], &on[1], &on[2], out, 4, 19, 0, 20), 3u);
    EXPECT_EQ(out[0], &on[0]);
    EXPECT_EQ(ClipTriangleToRect(&past[0], &past[1], &past[2], out, 4, 19, 0, 20), 0u);
}

TEST(ClipVertex, CuttingTwoCornersGivesFiveVertices) {
    const ClipVertex t[3] = {{-5, 5, 0, 0, 0}, {15, -5, 0, 0, 0}, {10, 20, 0, 0, 0}};
    const ClipVertex* out[kClipListSize];
    EXPECT_EQ(ClipTriangleToRect(&t[0], &t[1], &t[2], out, 0, 30, 0, 30), 5u);
    EXPECT_EQ(out[5], nullptr);
}

TEST(RasterizeTriangles, MatrixQuadCoversItsRectangleOnce) {
    Canvas c(32, 32);
    // The four corners of a blit: (0, 1, 2) and (1, 3, 2).
    const ClipVertex quad[4] = {
        {3, 4, 0, 0, kWhite}, {20, 4, 1, 0, kWhite}, {3, 15, 0, 1, kWhite}, {20, 15, 1, 1, kWhite}};
    Draw(c, {0, 0, 32, 32}, quad, 4, &kCounterSource, kWhite, 1, 0x888);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(c.at(x, y) & 0xFF, (x >= 3 && x < 20 && y >= 4 && y < 15) ? 1u : 0u) << x << "," << y;
}

TEST(RasterizeTriangles, ClippedPolygonCoversWhatTheWholeTriangleCoversInside) {
    const ClipVertex t[3] = {
        {-5.5f, 5.25f, 0, 0, kWhite}, {25.75f, -5.5f, 1, 0, kWhite}, {10.125f, 30.5f, 0, 1, kWhite}};
    Canvas whole(32, 32), clipped(32, 32);
    Draw(whole, {0, 0, 32, 32}, t, 3, &kCounterSource, kWhite, 1, 0x888);
    Draw(clipped, {4, 3, 16, 20}, t, 3, &kCounterSource, kWhite, 1, 0x888);
    int drawn = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The clip rectangle's last column and row are never drawn.
            const bool inside = x >= 4 && x < 19 && y >= 3 && y < 22;
            EXPECT_EQ(clipped.at(x, y), inside ? whole.at(x, y) : 0u) << x << "," << y;
            drawn += clipped.at(x, y) != 0;
        }
    }
    EXPECT_GT(drawn, 100);
}

TEST(RasterizeTriangles, ModesAndFormatsThatDrawAlike) {
    const std::vector<uint32_t> tex = {0x80FF0000, 0xFF00FF00, 0x4000FFFF, 0xFFFFFFFF};
    const RasterSource src{tex.data(), 2, 2, false, true};
    const ClipVertex t[3] = {{1, 1, 0, 0, kWhite}, {14, 2, 1, 0, kWhite}, {3, 13, 0, 1, kWhite}};
    Canvas a(16, 16, 0x40102030), b(16, 16, 0x40102030), c(16, 16, 0x40102030), d(16, 16, 0x40102030);
    Draw(a, {0, 0, 16, 16}, t, 3, &src, 0xC0FFFFFF, 0, 0x8888);
    Draw(b, {0, 0, 16, 16}, t, 3, &src, 0xC0FFFFFF, 2, 0x8888);
    Draw(c, {0, 0, 16, 16}, t, 3, &src, 0xC0FFFFFF, 1, 0x8888); // ARGB ignores additive
    Draw(d, {0, 0, 16, 16}, t, 3, &src, 0xC0FFFFFF, 0, 0x1234);
    EXPECT_EQ(a.px, b.px);
    EXPECT_EQ(a.px, c.px);
    EXPECT_EQ(a.px, d.px);
    EXPECT_NE(a.px, Canvas(16, 16, 0x40102030).px);
}

TEST(RasterizeTriangles, FlatUntexturedTrianglesDrawNothing) {
    Canvas c(16, 16, 0x01020304);
    const ClipVertex t[3] = {{1, 1, 0, 0, kWhite}, {14, 2, 1, 0, kWhite}, {3, 13, 0, 1, kWhite}};
    for (int format : {0x8888, 0x888, 0x565, 0x555})
        for (int mode : {0, 1})
            Draw(c, {0, 0, 16, 16}, t, 3, nullptr, 0xFF00FF00, mode, format, true, false);
    EXPECT_EQ(c.px, Canvas(16, 16, 0x01020304).px);
}

TEST(RasterizeTriangles, BlendWithOpaqueTextureHonoursAlpha) {
    // With blend the texture-alpha member is used, which leaves pixels whose
    // filtered alpha is nearly 0 (row 0 of the texture) alone.
    const std::vector<uint32_t> white = Uniform(0xFFFFFFFF, 4, 4);
    const RasterSource src{white.data(), 4, 4, false, false};
    const ClipVertex quad[4] = {
        {0, 0, 0, 0, kWhite}, {4, 0, 1, 0, kWhite}, {0, 4, 0, 1, kWhite}, {4, 4, 1, 1, kWhite}};
    Canvas c(8, 8, 0x12345678);
    Draw(c, {0, 0, 8, 8}, quad, 4, &src, kWhite, 0, 0x8888, true);
    EXPECT_EQ(c.at(1, 0), 0x12345678u);
    EXPECT_EQ(c.at(2, 2), 0xFFFBFBFBu);
}

TEST(RasterizeTriangles, OneTexelTexture) {
    const std::vector<uint32_t> one = {0xFF336699};
    const RasterSource src{one.data(), 1, 1, false, false};
    const ClipVertex t[3] = {{0, 0, 0, 0, kWhite}, {8, 0, 1, 0, kWhite}, {0, 8, 0, 1, kWhite}};
    Canvas c(8, 8);
    Draw(c, {0, 0, 8, 8}, t, 3, &src);
    EXPECT_EQ(c.at(1, 1), 0xFF336699u);
    EXPECT_EQ(c.at(6, 0), 0xFF336699u);
    EXPECT_EQ(c.at(7, 0), 0u);
}

TEST(RasterizeTriangles, FanKeepsTheTintedColourAtTheSharedVertex) {
    // A triangle clipped into a polygon, drawn with vertex colours and a tint,
    // is the same whichever triangle of the fan a pixel falls in: a uniform
    // colour must come out uniform.
    const uint32_t vc = 0xFFC08040;
    const ClipVertex t[3] = {{-5, 5, 0, 0, vc}, {15, -5, 1, 0, vc}, {10, 20, 0, 1, vc}};
    Canvas c(12, 12);
    Draw(c, {0, 0, 12, 12}, t, 3, nullptr, 0xFF808080, 0, 0x8888, false, true);
    int drawn = 0;
    for (uint32_t p : c.px) {
        if (p == 0) continue;
        ++drawn;
        EXPECT_EQ(p, 0xFF604020u);
    }
    EXPECT_GT(drawn, 40);
}

TEST(RasterizeTriangles, ClipRectangleIsKeptInsideTheDestination) {
    const ClipVertex t[3] = {
        {-100, -100, 0, 0, kWhite}, {400, -100, 1, 0, kWhite}, {-100, 400, 0, 1, kWhite}};
    Canvas c(16, 12);
    Draw(c, {-10, -10, 1000, 1000}, t, 3, &kCounterSource, kWhite, 1, 0x888);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(c.at(x, y) & 0xFF, (x < 15 && y < 11) ? 1u : 0u) << x << "," << y;
    Canvas e(16, 12);
    Draw(e, {20, 20, 5, 5}, t, 3, &kCounterSource, kWhite, 1, 0x888);
    EXPECT_EQ(e.px, Canvas(16, 12).px);
}

TEST(RasterizeTriangles, UnusableCoordinatesAreRejected) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf, 1e30f, -3e7f}) {
        SCOPED_TRACE(bad);
        Canvas c(16, 16);
        const ClipVertex t[3] = {{1, 1, 0, 0, kWhite}, {bad, 2, 1, 0, kWhite}, {3, 13, 0, 1, kWhite}};
        Draw(c, {0, 0, 16, 16}, t, 3, &kCounterSource, kWhite, 1, 0x888);
        const ClipVertex s[3] = {{1, 1, 0, 0, kWhite}, {14, 2, 1, 0, kWhite}, {3, bad, 0, 1, kWhite}};
        Draw(c, {0, 0, 16, 16}, s, 3, &kCounterSource, kWhite, 1, 0x888);
        EXPECT_EQ(c.px, Canvas(16, 16).px);
    }
}

TEST(RasterizeTriangles, FarButFiniteCoordinatesAreClippedSafely) {
    Canvas c(16, 16);
    const ClipVertex t[3] = {
        {-1e7f, -1e7f, 0, 0, kWhite}, {1e7f, -3e6f, 1, 0, kWhite}, {5, 1e7f, 0, 1, kWhite}};
    Draw(c, {0, 0, 16, 16}, t, 3, &kCounterSource, kWhite, 1, 0x888);
    for (uint32_t p : c.px)
        EXPECT_LE(p & 0xFF, 1u);
    // Texture coordinates far outside the texture read nothing, without overflow.
    const std::vector<uint32_t> white = Uniform(0xFFFFFFFF);
    const RasterSource src{white.data(), 4, 4, false, false};
    const ClipVertex u[3] = {
        {0, 0, -1e30f, 1e30f, kWhite}, {15, 0, 1e30f, 0, kWhite}, {0, 15, 0, -1e30f, kWhite}};
    Canvas d(16, 16);
    Draw(d, {0, 0, 16, 16}, u, 3, &src, kWhite, 0, 0x8888, true);
    Draw(d, {0, 0, 16, 16}, u, 3, &src);
}

TEST(RasterizeTriangles, FewerThanThreeVerticesDrawNothing) {
    Canvas c(8, 8);
    const ClipVertex t[3] = {{0, 0, 0, 0, kWhite}, {8, 0, 1, 0, kWhite}, {0, 8, 0, 1, kWhite}};
    Draw(c, {0, 0, 8, 8}, t, 2, &kCounterSource, kWhite, 1, 0x888);
    Draw(c, {0, 0, 8, 8}, t, 0, &kCounterSource, kWhite, 1, 0x888);
    EXPECT_EQ(c.px, Canvas(8, 8).px);
}

// A scissor limits the pixels written, not how the triangles are cut or interpolated: inside it each
// pixel is the draw's without it, outside it nothing changes. A clip in its place cuts the triangles and
// changes pixels inside it, which is why a screen redrawn in parts limits its draws with a scissor.
TEST(RasterizeTriangles, AScissorWritesTheUnlimitedDrawsPixelsInsideItAndNothingElse) {
    InitTriangleRasterizers();
    std::vector<uint32_t> texels(13 * 11);
    uint32_t seed = 99;
    for (uint32_t& t : texels) {
        seed = seed * 1103515245u + 12345u;
        t = (seed >> 8) | ((seed >> 28) != 0 ? 0xFF000000u : 0x60000000u);
    }
    const RasterSource source{texels.data(), 13, 11, false, true};
    const ClipVertex enlarged[4] = {{2.37f, 3.61f, 0, 0, 0xFFFF8040},
                                    {30.93f, 3.61f, 1, 0, 0xFF40FF80},
                                    {2.37f, 29.27f, 0, 1, 0xFF8040FF},
                                    {30.93f, 29.27f, 1, 1, 0xFFFFFFFF}};
    const ClipVertex turned[4] = {{15.5f, -3.25f, 0, 0, 0xFFFFFFFF},
                                  {35.125f, 14.5f, 1, 0, 0xFF80FF80},
                                  {-2.75f, 16.375f, 0, 1, 0xFFFF8080},
                                  {17.5f, 34.25f, 1, 1, 0xFF8080FF}};
    struct Case {
        const char* what;
        const ClipVertex* quad;
        uint32_t colour;
        int mode;
        int format;
        bool blend;
        bool vertexColours;
    };
    const Case cases[] = {
        {"enlarged, nearest", enlarged, kWhite, 0, 0x8888, false, false},
        {"enlarged, bilinear", enlarged, kWhite, 0, 0x8888, true, false},
        {"enlarged, tinted with vertex colours into 888", enlarged, 0xC080FFFF, 0, 0x888, true, true},
        {"turned, additive into 888", turned, kWhite, 1, 0x888, true, false},
        {"turned, bilinear with vertex colours", turned, 0xE0FFFFFF, 0, 0x8888, true, true},
    };
    const RasterClipRect scissors[] = {
        {5, 4, 9, 7}, {20, 0, 12, 32}, {0, 13, 32, 5}, {17, 9, 1, 1}, {0, 0, 32, 32}};
    constexpr uint32_t kUnder = 0xFF203040;
    int cutDiffers = 0;
    for (const Case& c : cases) {
        Canvas whole(32, 32, kUnder);
        RasterizeTriangles({0, 0, 32, 32}, Colour(c.colour), c.quad, 4, &source, c.mode, whole.px.data(),
                           32 * 4, c.format, c.blend, c.vertexColours, 32, 32);
        ASSERT_NE(whole.px, Canvas(32, 32, kUnder).px) << c.what;
        for (const RasterClipRect& s : scissors) {
            Canvas limited(32, 32, kUnder), cut(32, 32, kUnder);
            RasterizeTriangles({0, 0, 32, 32}, Colour(c.colour), c.quad, 4, &source, c.mode,
                               limited.px.data(), 32 * 4, c.format, c.blend, c.vertexColours, 32, 32, &s);
            RasterizeTriangles(s, Colour(c.colour), c.quad, 4, &source, c.mode, cut.px.data(), 32 * 4,
                               c.format, c.blend, c.vertexColours, 32, 32);
            int wrong = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const bool inside = x >= s.x && x < s.x + s.width && y >= s.y && y < s.y + s.height;
                    wrong += limited.at(x, y) != (inside ? whole.at(x, y) : kUnder);
                    cutDiffers += inside && cut.at(x, y) != whole.at(x, y);
                }
            EXPECT_EQ(wrong, 0) << c.what << ", scissor " << s.x << "," << s.y << " " << s.width << "x"
                                << s.height;
        }
    }
    EXPECT_GT(cutDiffers, 0) << "a clip in the scissor's place changes pixels inside it";

    // The scissor lasts for its draw only.
    Canvas limited(32, 32, kUnder), after(32, 32, kUnder), whole(32, 32, kUnder);
    const RasterClipRect small{3, 3, 2, 2};
    RasterizeTriangles({0, 0, 32, 32}, Colour(kWhite), enlarged, 4, &source, 0, limited.px.data(), 32 * 4,
                       0x8888, false, false, 32, 32, &small);
    RasterizeTriangles({0, 0, 32, 32}, Colour(kWhite), enlarged, 4, &source, 0, after.px.data(), 32 * 4,
                       0x8888, false, false, 32, 32);
    RasterizeTriangles({0, 0, 32, 32}, Colour(kWhite), enlarged, 4, &source, 0, whole.px.data(), 32 * 4,
                       0x8888, false, false, 32, 32);
    EXPECT_EQ(after.px, whole.px);
}

// Clipping keeps its vertices per thread: two threads clipping at once into
// their own images must each get what a lone draw gives, every time.
TEST(RasterizeTriangles, ThreadsClipIndependently) {
    InitTriangleRasterizers();
    auto drawOnce = [](float shift, Canvas& out) {
        const ClipVertex t[4] = {{-7 + shift, -3, 0, 0, 0xFF20A0E0},
                                 {40, -9 + shift, 1, 0, 0xFFE0A020},
                                 {-5, 37 - shift, 0, 1, 0xFF808080},
                                 {41 - shift, 36, 1, 1, 0xFF102030}};
        std::fill(out.px.begin(), out.px.end(), 0u);
        RasterizeTriangles({0, 0, 32, 32}, Colour(0xC0FFFFFF), t, 4, nullptr, 0, out.px.data(), 32 * 4,
                           0x8888, false, true, 32, 32);
    };
    Canvas aloneA(32, 32), aloneB(32, 32);
    drawOnce(0.0f, aloneA);
    drawOnce(3.5f, aloneB);
    ASSERT_NE(aloneA.px, aloneB.px);
    auto drawMany = [&](float shift, const Canvas& expected, int& mismatches) {
        Canvas c(32, 32);
        for (int i = 0; i < 2000; ++i) {
            drawOnce(shift, c);
            mismatches += c.px != expected.px;
        }
    };
    int mismatchesA = 0, mismatchesB = 0;
    std::thread first([&] { drawMany(0.0f, aloneA, mismatchesA); });
    std::thread second([&] { drawMany(3.5f, aloneB, mismatchesB); });
    first.join();
    second.join();
    EXPECT_EQ(mismatchesA, 0);
    EXPECT_EQ(mismatchesB, 0);
}

} // namespace
