#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"

#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Rect.h"
#include "framework/graphics/RenderDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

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

} // namespace
