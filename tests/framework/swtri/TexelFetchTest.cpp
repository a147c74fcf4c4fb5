#include "framework/swtri/TexelFetch.h"

#include "tests/framework/swtri/SwTriTestUtil.h"

#include <gtest/gtest.h>

using namespace Sorvan;
using namespace Sorvan::SwTri;
using namespace SwTriTest;

namespace {

TEST(TexelFetch, TexelFloorIsOneTexelLowAtZeroAndBelow) {
    const struct {
        int32_t in, out;
    } cases[] = {{0x14000, 0x10000},   {0x10000, 0x10000},      {1, 0}, {0, -0x10000}, {-0x4000, -0x20000},
                 {-0x10000, -0x20000}, {0x7FFFFFFF, 0x7FFF0000}};
    for (auto c : cases)
        EXPECT_EQ(TexelFloor(c.in), c.out) << c.in;
}

TEST(TexelFetch, NearestReadsOnlyInsideTheTexelArray) {
    std::vector<uint32_t> big(256 * 256, 0);
    big.back() = 0xFF123456;
    const RasterTexture t256 = MakeTexture(big, 256, 256);
    // u just below zero: column 65535, index 65535 in row 0.
    EXPECT_EQ(FetchNearest(t256, static_cast<uint32_t>(-1), 0), 0xFF123456u);

    std::vector<uint32_t> small(16 * 16, 0xFFFFFFFF);
    const RasterTexture t16 = MakeTexture(small, 16, 16);
    EXPECT_EQ(FetchNearest(t16, static_cast<uint32_t>(-1), 0), 0u);
    small[255] = 0xAB000001;
    EXPECT_EQ(FetchNearest(t16, Centre(15), Centre(15)), 0xAB000001u); // index 255
    EXPECT_EQ(FetchNearest(t16, Centre(0), Centre(16)), 0u);           // index 256 = texel count
    EXPECT_EQ(FetchNearest(t16, Centre(16), Centre(0)), 0xFFFFFFFFu);  // runs on into row 1
}

struct BilinearCase {
    const char* name;
    int32_t u, v; // before the half-texel step back
    uint32_t a, r, g, b;
};

TEST(TexelFetch, BilinearWeightsOnOpaqueWhite) {
    const std::vector<uint32_t> white = Uniform(0xFFFFFFFF, 8, 8);
    const RasterTexture tex = MakeTexture(white, 8, 8);
    const BilinearCase cases[] = {
        // Half-way between four centres: fx = fy = 0x8001, every W is 63.
        {"between centres", 3 << 16, 3 << 16, 252, 251, 251, 251},
        // At an inner texel centre fx = fy = 1: only the top-left tap weighs.
        {"inner centre", Centre(2), Centre(3), 254, 253, 253, 253},
        // At the centres of row 0 the filter returns nothing.
        {"row 0 centre", Centre(3), Centre(0), 0, 0, 0, 0},
        // Below the centres of the last row the lower taps read 0.
        {"below the last row", Centre(3), (7 << 16) + 0xC000, 191, 190, 190, 190},
    };
    for (const BilinearCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FilteredTexel f = FetchBilinear(tex, c.u - 0x8000u, c.v - 0x8000u);
        EXPECT_EQ(f.a, c.a);
        EXPECT_EQ(f.r, c.r);
        EXPECT_EQ(f.g, c.g);
        EXPECT_EQ(f.b, c.b);
    }
}

TEST(TexelFetch, BilinearLeftBorderTakesThePreviousRow) {
    // 4x3 texture: the last texel of row 0 is red with alpha 128, everything else
    // transparent but for a marker.
    std::vector<uint32_t> t(12, 0x00FFFFFF);
    t[3] = 0x80FF0000;
    const RasterTexture tex = MakeTexture(t, 4, 3);
    // Centre of texel (0, 1): u' = 0, TexelFloor gives column -1 of row 1, which
    // is the last texel of row 0, taken almost alone.
    const FilteredTexel f = FetchBilinear(tex, Centre(0) - 0x8000u, Centre(1) - 0x8000u);
    EXPECT_EQ(f.a, (0xFFFEu * 128) >> 16);
    EXPECT_EQ(f.r, (255u * f.a) >> 8);
    EXPECT_EQ(f.g, 0u);
}

TEST(TexelFetch, BilinearCornerOfAlphaZeroAddsNothing) {
    // Colour bits under alpha 0 must not leak.
    std::vector<uint32_t> t = Uniform(0x00FFFFFF, 4, 4);
    t[5] = 0xFF000000;
    const RasterTexture tex = MakeTexture(t, 4, 4);
    const FilteredTexel f = FetchBilinear(tex, (2 << 16) - 0x8000u, (2 << 16) - 0x8000u);
    EXPECT_EQ(f.r, 0u);
    EXPECT_EQ(f.a, 63u);
}

TEST(TexelFetch, BilinearTwoByTwoRamp) {
    // Red 0, 64, 128, 255 in a 2x2 opaque texture sampled at u = v = 1.0 texel.
    const std::vector<uint32_t> t = {0xFF000000, 0xFF400000, 0xFF800000, 0xFFFF0000};
    const RasterTexture tex = MakeTexture(t, 2, 2);
    const FilteredTexel f = FetchBilinear(tex, 0x10000 - 0x8000u, 0x10000 - 0x8000u);
    EXPECT_EQ(f.a, 252u);
    EXPECT_EQ(f.r, 110u);
}

} // namespace
