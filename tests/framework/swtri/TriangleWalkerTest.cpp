#include "framework/swtri/TriangleRasterizerTable.h"

#include "tests/framework/swtri/SwTriTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Sorvan;
using namespace SwTriTest;

namespace {

using Pixels = std::set<std::pair<int, int>>; // (x, y)

// Pixels written by the opaque vertex-coloured 32-bit routine.
Pixels Cover(const RasterVertex (&tri)[3], int w = 20, int h = 20) {
    InitTriangleRasterizers();
    Dest d(w, h, false, 0);
    const RasterColor white = Colour(0xFFFFFFFF);
    TriangleRasterizerTable[0x04](tri, d.bits(), d.pitch(), nullptr, &white);
    Pixels out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (d.at(x, y) != 0) out.insert({x, y});
    return out;
}

Pixels Span(int y, int x0, int x1) {
    Pixels p;
    for (int x = x0; x <= x1; ++x)
        p.insert({x, y});
    return p;
}

Pixels Join(std::initializer_list<Pixels> parts) {
    Pixels out;
    for (const Pixels& p : parts)
        out.insert(p.begin(), p.end());
    return out;
}

struct CoverageCase {
    std::string name;
    double x0, y0, x1, y1, x2, y2;
    Pixels expected;
};

TEST(TriangleWalker, CoverageGoldens) {
    const CoverageCase cases[] = {
        {"right angle", 1, 1, 6, 1, 1, 6,
         Join({Span(1, 1, 5), Span(2, 1, 4), Span(3, 1, 3), Span(4, 1, 2), Span(5, 1, 1)})},
        {"all on one row", 1, 3, 9, 3, 5, 3, {}},
        {"whole rows 10 to 12", 1, 10, 9, 10, 1, 12, Join({Span(10, 1, 8), Span(11, 1, 4)})},
        {"fractional rows 10.25 to 12.5", 1, 10.25, 9, 10.25, 1, 12.5,
         Join({Span(11, 1, 6), Span(12, 1, 2)})},
        {"within one row interval", 2, 2.25, 12, 3, 5, 3, {}},
        {"top on a row, empty span", 2, 2, 12, 3, 5, 3, {}},
        {"flat top", 2, 2, 12, 2, 5, 14,
         Join({Span(2, 2, 11), Span(3, 3, 11), Span(4, 3, 10), Span(5, 3, 10), Span(6, 3, 9), Span(7, 4, 9),
               Span(8, 4, 8), Span(9, 4, 7), Span(10, 4, 7), Span(11, 5, 6), Span(12, 5, 6),
               Span(13, 5, 5)})},
        {"collinear", 1, 1, 4, 4, 7, 7, {}},
        {"middle on the long edge", 1, 1, 3, 5, 5, 9, {}},
        {"sub-pixel triangle", 1, 1, 2.5, 1, 1, 2.5, Join({Span(1, 1, 2), Span(2, 1, 1)})},
    };
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RasterVertex tri[3] = {RV(c.x0, c.y0), RV(c.x1, c.y1), RV(c.x2, c.y2)};
        EXPECT_EQ(Cover(tri), c.expected);
    }
}

TEST(TriangleWalker, IntegerColumnsAreInsideOnTheLeftOutsideOnTheRight) {
    const RasterVertex tri[3] = {RV(2, 2), RV(12, 4), RV(5, 14)};
    const Pixels p = Cover(tri);
    Pixels row2, row3;
    for (auto [x, y] : p) {
        if (y == 2) row2.insert({x, y});
        if (y == 3) row3.insert({x, y});
    }
    EXPECT_TRUE(row2.empty());
    EXPECT_EQ(row3, Span(3, 3, 6));
}

TEST(TriangleWalker, VertexOrderOfEqualYDecidesNothingAboutCoverage) {
    const RasterVertex a[3] = {RV(2, 2), RV(12, 2), RV(5, 14)};
    const RasterVertex b[3] = {RV(12, 2), RV(2, 2), RV(5, 14)};
    const RasterVertex c[3] = {RV(5, 14), RV(12, 2), RV(2, 2)};
    EXPECT_EQ(Cover(a), Cover(b));
    EXPECT_EQ(Cover(a), Cover(c));
}

TEST(TriangleWalker, PitchDropsItsLowBits) {
    InitTriangleRasterizers();
    const RasterVertex tri[3] = {RV(0, 0), RV(3, 0), RV(0, 3)};
    const RasterColor white = Colour(0xFFFFFFFF);
    // 32-bit rows are 1280 bytes apart with a pitch of 1283.
    std::vector<uint32_t> wide(320 * 4, 0);
    TriangleRasterizerTable[0x04](tri, wide.data(), 1283, nullptr, &white);
    EXPECT_NE(wide[320 * 1 + 1], 0u);
    EXPECT_NE(wide[320 * 2], 0u);
    EXPECT_EQ(wide[320 * 2 + 1], 0u);
    // 16-bit rows are 640 bytes apart with a pitch of 641.
    std::vector<uint16_t> narrow(320 * 4, 0);
    TriangleRasterizerTable[0x44](tri, narrow.data(), 641, nullptr, &white);
    EXPECT_NE(narrow[320 * 2], 0u);
    EXPECT_EQ(narrow[320 * 2 + 1], 0u);
}

TEST(TriangleWalker, SharedEdgeIsCoveredOnce) {
    InitTriangleRasterizers();
    // A quad split along its diagonal, drawn additively with a texel that adds 1.
    Dest d(20, 20, false, 0);
    const std::vector<uint32_t> texel = Uniform(0xFF000002, 1, 1);
    const RasterTexture tex = MakeTexture(texel, 1, 1);
    const RasterColor white = Colour(0xFFFFFFFF);
    const RasterVertex t1[3] = {RV(1.3, 1.7), RV(17.2, 3.1), RV(4.6, 18.4)};
    const RasterVertex t2[3] = {RV(17.2, 3.1), RV(15.9, 16.8), RV(4.6, 18.4)};
    TriangleRasterizerTable[0xB0](t1, d.bits(), d.pitch(), &tex, &white);
    TriangleRasterizerTable[0xB0](t2, d.bits(), d.pitch(), &tex, &white);
    for (uint32_t p : d.p32)
        ASSERT_LE(p & 0xFF, 1u);
}

// Triangles a few 1/65536 of a pixel high have edge slopes that overflow 16.16;
// their one row must still stay within the triangle's columns.
TEST(TriangleWalker, SliverSpansStayInTheBoundingBox) {
    InitTriangleRasterizers();
    const RasterColor white = Colour(0xFFFFFFFF);
    auto raw = [](int32_t x, int32_t y) {
        return RasterVertex{x, y, 255 << 16, 255 << 16, 255 << 16, 255 << 16, 0, 0};
    };
    const struct {
        RasterVertex tri[3];
        int firstColumn, lastColumn;
    } cases[] = {
        {{raw(126603265, 65531), raw(111741570, 65534), raw(118108681, 65538)}, 1705, 1932},
        {{raw(1764224, 65531), raw(64565146, 65537), raw(100032240, 65540)}, 26, 1527},
    };
    for (const auto& c : cases) {
        Dest d(2000, 3, false, 0);
        TriangleRasterizerTable[0x04](c.tri, d.bits(), d.pitch(), nullptr, &white);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2000; ++x)
                if (d.at(x, y) != 0) {
                    EXPECT_EQ(y, 1);
                    EXPECT_GE(x, c.firstColumn);
                    EXPECT_LE(x, c.lastColumn);
                }
    }
}

// Random convex quads split along either diagonal and drawn through the front
// end: every pixel well inside the quad and the clip rectangle is drawn exactly
// once, and no pixel twice.
TEST(TriangleWalker, RandomQuadsAreWatertight) {
    InitTriangleRasterizers();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coord(-20.0f, 84.0f);
    const std::vector<uint32_t> texel = Uniform(0xFF000002, 1, 1);
    RasterSource src{texel.data(), 1, 1, false, false};
    const int W = 64, H = 64;
    int checked = 0;
    for (int iter = 0; iter < 400; ++iter) {
        // Four points around a centre at increasing angles.
        const float cx = coord(rng), cy = coord(rng);
        float ang = std::uniform_real_distribution<float>(0, 1.5f)(rng);
        ClipVertex q[4];
        for (int k = 0; k < 4; ++k) {
            const float r = std::uniform_real_distribution<float>(3.0f, 40.0f)(rng);
            q[k] = {cx + r * std::cos(ang), cy + r * std::sin(ang), 0.5f, 0.5f, 0xFFFFFFFF};
            ang += std::uniform_real_distribution<float>(0.4f, 1.55f)(rng);
        }
        // Keep only strictly convex quads, turning the same way at every corner.
        bool convex = true;
        for (int k = 0; k < 4; ++k) {
            const ClipVertex &a = q[k], &b = q[(k + 1) % 4], &c = q[(k + 2) % 4];
            const double cross = double(b.x - a.x) * (c.y - b.y) - double(b.y - a.y) * (c.x - b.x);
            convex = convex && cross > 1.0;
        }
        if (!convex) continue;
        const bool other = (iter & 1) != 0;
        // A strip of four vertices draws (0, 1, 2) and (1, 3, 2), sharing the edge 1-2.
        const ClipVertex ordered[4] = {other ? q[0] : q[1], other ? q[1] : q[0], other ? q[3] : q[2],
                                       other ? q[2] : q[3]};
        Dest d(W, H, false, 0);
        RasterizeTriangles({0, 0, W, H}, Colour(0xFFFFFFFF), ordered, 4, &src, 1,
                           static_cast<uint32_t*>(d.bits()), W * 4, 0x888, false, false, W, H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint32_t n = d.at(x, y) & 0xFF;
                ASSERT_LE(n, 1u) << "pixel " << x << "," << y << " drawn twice, quad " << iter;
                // Signed distance of (x, y) inside every edge of the quad.
                double inside = 1e9;
                for (int k = 0; k < 4; ++k) {
                    const ClipVertex& a = q[k];
                    const ClipVertex& b = q[(k + 1) % 4];
                    const double ex = b.x - a.x, ey = b.y - a.y;
                    const double dist = (ex * (y - a.y) - ey * (x - a.x)) / std::hypot(ex, ey);
                    inside = std::min(inside, dist);
                }
                const bool interior = inside > 1e-3 && x < W - 1 && y < H - 1;
                const bool exterior = inside < -1e-3 || x == W - 1 || y == H - 1;
                if (interior) {
                    ++checked;
                    ASSERT_EQ(n, 1u) << "hole at " << x << "," << y << " quad " << iter;
                }
                if (exterior) {
                    ASSERT_EQ(n, 0u) << "outside pixel " << x << "," << y << " quad " << iter;
                }
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

} // namespace
