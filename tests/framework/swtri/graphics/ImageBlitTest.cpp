#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"

#include "framework/graphics/Color.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/RenderDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Sorvan;

namespace {

struct Images : ::testing::Test {
    MemoryImage dest;
    MemoryImage sprite;

    void SetUp() override {
        InstallTriangleRasterizer();
        dest.Create(32, 32);
        std::fill_n(dest.GetBits(), 32 * 32, 0xFF000000u);
        dest.BitsChanged();
        sprite.Create(8, 8);
        std::fill_n(sprite.GetBits(), 8 * 8, 0xFF00FF00u);
        sprite.BitsChanged();
    }
    uint32_t At(int x, int y) { return dest.GetBits()[y * 32 + x]; }
};

TEST_F(Images, MatrixBlitDrawsThroughTheRasteriser) {
    Matrix3 identity;
    dest.BltMatrix(&sprite, 16, 16, identity, Rect(0, 0, 32, 32), Color::White, 0, Rect(0, 0, 8, 8), false);
    // Corners at 11.5 and 19.5: columns and rows 12 to 19.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(At(x, y), (x >= 12 && x < 20 && y >= 12 && y < 20) ? 0xFF00FF00u : 0xFF000000u)
                << x << "," << y;
}

TEST_F(Images, TexturedTrianglesTakeTheirVertexColours) {
    auto vertex = [](float x, float y, float u, float v) {
        TriVertex t;
        t.x = x;
        t.y = y;
        t.u = u;
        t.v = v;
        t.color = 0xFF808080;
        return t;
    };
    const TriVertex tri[1][3] = {{vertex(2, 2, 0, 0), vertex(30, 2, 1, 0), vertex(2, 30, 0, 1)}};
    dest.BltTrianglesTex(&sprite, tri, 1, Color::White, 0, 0, 0, false, nullptr);
    EXPECT_EQ(At(5, 5), 0xFF007F00u);
    EXPECT_EQ(At(1, 1), 0xFF000000u);
}

// A write limit keeps every draw of the context inside it, a clip set or cleared afterwards included;
// a matrix draw under it is cut where the clip alone cuts it, so each pixel inside the limit is the one
// the same draw gives without the limit.
TEST_F(Images, AWriteLimitKeepsDrawsInsideAndLeavesTheMatrixDrawsPixelsAsWhole) {
    uint32_t seed = 7;
    for (int i = 0; i < 8 * 8; ++i) {
        seed = seed * 1103515245u + 12345u;
        sprite.GetBits()[i] = 0xFF000000u | (seed >> 8);
    }
    sprite.BitsChanged();
    Matrix3 enlarge;
    enlarge.m[0][0] = 3.37f;
    enlarge.m[1][1] = 2.91f;
    const std::vector<uint32_t> under(dest.GetBits(), dest.GetBits() + 32 * 32);
    const auto drawn = [&](bool limited, bool blend) {
        MemoryImage image;
        image.Create(32, 32);
        std::copy(under.begin(), under.end(), image.GetBits());
        image.BitsChanged();
        Graphics g(&image);
        if (limited) g.SetWriteLimit(Rect(9, 6, 11, 13));
        g.SetLinearBlend(blend);
        g.DrawImageMatrix(&sprite, enlarge, Rect(0, 0, 8, 8), 16.3f, 15.7f);
        return std::vector<uint32_t>(image.GetBits(), image.GetBits() + 32 * 32);
    };
    for (bool blend : {false, true}) {
        const std::vector<uint32_t> whole = drawn(false, blend), limited = drawn(true, blend);
        ASSERT_NE(whole, under);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool inside = x >= 9 && x < 20 && y >= 6 && y < 19;
                const size_t i = static_cast<size_t>(y) * 32 + x;
                EXPECT_EQ(limited[i], inside ? whole[i] : under[i]) << x << "," << y << " blend " << blend;
            }
    }

    // Fills under a cleared or reset clip stay inside the limit too.
    Graphics g(&dest);
    g.SetWriteLimit(Rect(4, 5, 6, 7));
    g.ClearClipRect();
    g.SetColor(Color(255, 0, 0));
    g.FillRect(0, 0, 32, 32);
    g.SetClipRect(0, 0, 32, 32);
    g.SetColor(Color(0, 0, 255));
    g.FillRect(0, 0, 16, 16);
    g.ClipRect(6, 6, 20, 20);
    EXPECT_EQ(g.GetClipRect(), Rect(6, 6, 4, 6));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(At(x, y), (x >= 4 && x < 10 && y >= 5 && y < 12) ? 0xFF0000FFu : 0xFF000000u)
                << x << "," << y;
}

} // namespace
