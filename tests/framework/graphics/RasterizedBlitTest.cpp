#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TriangleRasterizer.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "tests/framework/graphics/PixelTestUtil.h"

#include <gtest/gtest.h>

using namespace Sorvan;
using namespace Sorvan::Testing;

namespace {
struct RealRasterizer : ::testing::Test {
    TriangleRasterizerHost* previous = GetTriangleRasterizerHost();
    void SetUp() override { InstallTriangleRasterizer(); }
    void TearDown() override { SetTriangleRasterizerHost(previous); }
};

// Texel (x, y) of a 4 x 2 opaque texture is 0xFF0000xy.
std::unique_ptr<MemoryImage> Texture() {
    std::vector<uint32_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            px.push_back(0xFF000000u | static_cast<uint32_t>(x << 4 | y));
    return MakeImage(4, 2, px);
}
} // namespace

TEST_F(RealRasterizer, QuarterTurnThroughAMatrix) {
    auto tex = Texture();
    auto dest = MakeFilled(16, 16, 0xFF808080);
    Graphics g(dest.get());
    g.Translate(3, 2);
    Transform t;
    t.RotateDeg(90);
    t.Scale(1, 1.0001f); // rotated then scaled: drawn through the matrix
    ASSERT_TRUE(t.mComplex);
    t.SetMatrix([] {
        Matrix3 m;
        m.RotateDeg(90);
        return m;
    }());
    g.DrawImageTransform(tex.get(), t, 5, 6);
    // Corners (+-2, +-1) turned: the quad spans x 6.5..8.5 and y 5.5..9.5 (centre (8, 8) minus half a pixel).
    // Texture u runs up the screen, v to the right.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t expect = 0xFF808080;
            if ((x == 7 || x == 8) && y >= 6 && y <= 9) expect = 0xFF000000u | ((9 - y) << 4) | (x - 7);
            EXPECT_EQ(Px(*dest, x, y), expect) << x << "," << y;
        }
}

TEST_F(RealRasterizer, TrianglesThroughGraphics) {
    auto tex = MakeFilled(4, 4, 0xFF20A040);
    auto dest = MakeFilled(12, 12, 0xFF000000);
    Graphics g(dest.get());
    g.ClipRect(0, 0, 6, 12);
    TriVertex a{}, b{}, c{};
    a.x = 0, a.y = 0, a.u = 0, a.v = 0;
    b.x = 12, b.y = 0, b.u = 1, b.v = 0;
    c.x = 0, c.y = 12, c.u = 0, c.v = 1;
    TriVertex tri[3] = {a, b, c};
    g.DrawTriangleTex(tri, tex.get());
    // Nearest texels of an opaque texture, cut by the clip at column 6.
    EXPECT_EQ(Px(*dest, 1, 1), 0xFF20A040u);
    EXPECT_EQ(Px(*dest, 4, 1), 0xFF20A040u);
    EXPECT_EQ(Px(*dest, 6, 1), 0xFF000000u);
    EXPECT_EQ(Px(*dest, 11, 11), 0xFF000000u);

    // Additive triangles into a 32-bit image with alpha use the normal filtered members; no clip is given,
    // so the whole image is the clip.
    auto sum = MakeFilled(8, 8, 0x80101010);
    Graphics h(sum.get());
    TriVertex quad[2][3] = {{a, b, c}, {b, c, c}};
    quad[0][1].x = 8;
    quad[0][2].y = 8;
    h.DrawTrianglesTexAdditive(tex.get(), quad, 1, Color::White, 0, 0);
    EXPECT_NE(Px(*sum, 2, 2), 0x80101010u);
    EXPECT_EQ(Px(*sum, 7, 7), 0x80101010u);
}
