#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TriangleRasterizer.h"
#include "tests/framework/graphics/PixelTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Sorvan;
using namespace Sorvan::Testing;

namespace {

// Records what the images hand to the rasteriser.
struct RasterCall {
    Rect clip;
    Color colour;
    std::vector<float> verts;
    MemoryImage* texture;
    int drawMode, pitch, format;
    bool blend, vertexColors;
    uint32_t* bits;
};
std::vector<RasterCall> gRasterCalls;

// Records every strip it is given instead of drawing it.
struct FakeRasterizer : TriangleRasterizerHost {
    void RasterizeTriangles(const Rect& clip, const Color& colour, const float* vertices, int count,
                            MemoryImage* texture, int drawMode, uint32_t* bits, int pitch, int destFormat,
                            bool blend, bool vertexColors) override {
        gRasterCalls.push_back(RasterCall{clip, colour, std::vector<float>(vertices, vertices + count * 5),
                                          texture, drawMode, pitch, destFormat, blend, vertexColors, bits});
    }
};

struct FakeRasterizerScope {
    FakeRasterizer fake;
    TriangleRasterizerHost* previous = GetTriangleRasterizerHost();
    FakeRasterizerScope() {
        gRasterCalls.clear();
        SetTriangleRasterizerHost(&fake);
    }
    ~FakeRasterizerScope() { SetTriangleRasterizerHost(previous); }
};

uint32_t Word(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

} // namespace

TEST(MatrixBlit, HandsAQuadStripToTheRasterizer) {
    FakeRasterizerScope scope;
    auto tex = MakeFilled(8, 4, 0xFFFFFFFF);
    auto dest = MakeFilled(20, 10, 0xFF000000);
    Matrix3 identity;
    dest->BltMatrix(tex.get(), 10, 5, identity, Rect(-5, -5, 100, 100), Color(1, 2, 3, 4), 1,
                    Rect(2, 0, 4, 4), true);
    ASSERT_EQ(gRasterCalls.size(), 1u);
    const RasterCall& c = gRasterCalls[0];
    EXPECT_EQ(c.clip, Rect(0, 0, 20, 10)); // clipped to the destination
    EXPECT_EQ(c.colour, Color(1, 2, 3, 4));
    EXPECT_EQ(c.texture, tex.get());
    EXPECT_EQ(c.drawMode, 1);
    EXPECT_EQ(c.pitch, 80);
    EXPECT_EQ(c.format, 0x8888);
    EXPECT_TRUE(c.blend);
    EXPECT_FALSE(c.vertexColors);
    EXPECT_EQ(c.bits, dest->mBits);
    // Strip order top-left, top-right, bottom-left, bottom-right; centred on (x, y), half a pixel up-left.
    const float expect[4][4] = {
        {7.5f, 2.5f, 0.25f, 0}, {11.5f, 2.5f, 0.75f, 0}, {7.5f, 6.5f, 0.25f, 1}, {11.5f, 6.5f, 0.75f, 1}};
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(c.verts[k * 5 + j], expect[k][j]) << k << "," << j;
        EXPECT_EQ(Word(c.verts[k * 5 + 4]), 0xFFFFFFFFu);
    }
    EXPECT_TRUE(tex->mDrawn);

    // A destination known to be opaque asks for the opaque format.
    dest->SetTransparencyFlags(false, false);
    Matrix3 rot;
    rot.RotateDeg(90);
    dest->BltMatrix(tex.get(), 10, 5, rot, Rect(0, 0, 20, 10), Color::White, 0, Rect(0, 0, 8, 4), false);
    EXPECT_EQ(gRasterCalls.back().format, 0x888);
    EXPECT_NEAR(gRasterCalls.back().verts[0], 10 - 2 - 0.5f, 1e-5); // (-4, -2) turned a quarter: (-2, 4)
    EXPECT_NEAR(gRasterCalls.back().verts[1], 5 + 4 - 0.5f, 1e-5);
}

TEST(TriangleBlit, OneCallPerTriangleWithVertexColoursWhenGiven) {
    FakeRasterizerScope scope;
    auto tex = MakeFilled(4, 4, 0xFFFFFFFF);
    auto dest = MakeFilled(10, 10, 0xFF000000);
    TriVertex tris[2][3] = {};
    tris[0][0] = {1, 2, 0, 1, 0, 0, 0.5f, 0.25f};
    tris[1][2].color = 0x80FF0000;
    int before = dest->mBitsChangedCount;
    dest->BltTrianglesTex(tex.get(), tris, 2, Color::White, 0, 0.5f, 1, false, nullptr);
    ASSERT_EQ(gRasterCalls.size(), 2u);
    EXPECT_EQ(gRasterCalls[0].clip, Rect(0, 0, 10, 10)); // no clip: the whole image
    EXPECT_EQ(gRasterCalls[0].verts[0], 1.5f);
    EXPECT_EQ(gRasterCalls[0].verts[1], 3.0f);
    EXPECT_EQ(gRasterCalls[0].verts[2], 0.5f);
    EXPECT_EQ(gRasterCalls[0].verts[3], 0.25f);
    EXPECT_FALSE(gRasterCalls[0].vertexColors);
    EXPECT_TRUE(gRasterCalls[1].vertexColors);
    EXPECT_EQ(Word(gRasterCalls[1].verts[14]), 0x80FF0000u);
    EXPECT_EQ(dest->mBitsChangedCount, before + 1);
}

TEST(TriangleBlit, NothingDrawsWithoutARasterizer) {
    TriangleRasterizerHost* previous = GetTriangleRasterizerHost();
    SetTriangleRasterizerHost(nullptr);
    auto tex = MakeFilled(4, 4, 0xFFFFFFFF);
    auto dest = MakeFilled(10, 10, 0xFF000000);
    Matrix3 m;
    dest->BltMatrix(tex.get(), 5, 5, m, Rect(0, 0, 10, 10), Color::White, 0, Rect(0, 0, 4, 4), false);
    EXPECT_EQ(Pixels(*dest), std::vector<uint32_t>(100, 0xFF000000));
    SetTriangleRasterizerHost(previous);
}
