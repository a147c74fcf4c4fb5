#include "framework/swtri/TriangleRasterizerTable.h"

#include "tests/framework/swtri/SwTriTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Sorvan;
using namespace SwTriTest;

namespace {

// One pixel of one slot: the whole triangle samples the same texture position
// with the same vertex colour, and pixel (1, 1) is read back.
struct PixelCase {
    const char* name;
    unsigned slot;
    std::vector<uint32_t> texels; // 4x4 unless 4 texels (2x2)
    int32_t u, v;
    uint32_t drawColour;
    uint32_t vertexColour;
    uint32_t before;
    uint32_t expected;
};

const int32_t C1 = Centre(1);

std::vector<uint32_t> U(uint32_t texel) {
    return Uniform(texel);
}

void RunCases(const std::vector<PixelCase>& cases) {
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t side = c.texels.size() == 4 ? 2 : 4;
        const RasterTexture tex = MakeTexture(c.texels, side, side);
        EXPECT_EQ(Probe(c.slot, tex, c.u, c.v, c.drawColour, c.vertexColour, c.before), c.expected)
            << std::hex << "slot 0x" << c.slot;
    }
}

TEST(VariantPixels, TexturedArgb) {
    RunCases({
        {"alpha tint, opaque texel written modulated and opaque", 0x1A, U(0xFFC86432), C1, C1, 0xFF80FFFF,
         0xFFFFFFFF, 0x12345678, 0xFF646331},
        {"alpha 8 leaves the pixel", 0x18, U(0x08FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x12345678,
         0x12345678},
        {"alpha 9 over transparent", 0x18, U(0x09FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x08E3E3E3},
        {"straight sA 128 over transparent keeps the colour", 0x18, U(0x80C86432), C1, C1, 0xFFFFFFFF,
         0xFFFFFFFF, 0, 0x7FC86432},
        {"straight white sA 128 over opaque black", 0x18, U(0x80FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF,
         0xFF000000, 0xFF7F7F7F},
        {"straight white sA 128 over transparent black", 0x18, U(0x80FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF,
         0, 0x7FFEFEFE},
        {"tint grey on white", 0x12, U(0xFFFFFFFF), C1, C1, 0xFF808080, 0xFFFFFFFF, 0, 0xFF7F7F7F},
        {"effective alpha 0 still fades an opaque pixel", 0x12, U(0xFFFFFFFF), C1, C1, 0x00FFFFFF, 0xFFFFFFFF,
         0xFFFF80FF, 0xFEFE7FFE},
        {"alpha 0 over alpha 0 leaves the pixel", 0x12, U(0xFFFFFFFF), C1, C1, 0x00FFFFFF, 0xFFFFFFFF,
         0x00123456, 0x00123456},
        {"bilinear tint quotient of 256 clamps to 255", 0x13, U(0xFFFFFFFF), C1, C1, 0x0AFFFFFF, 0xFFFFFFFF,
         0, 0x08FFFFFF},
        {"plain texel outside the texture is opaque black", 0x10, U(0xFFFFFFFF), Centre(0), Centre(4),
         0xFFFFFFFF, 0xFFFFFFFF, 0x12345678, 0xFF000000},
        {"plain texel ignores its alpha", 0x10, U(0x00C86432), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFC86432},
        {"plain bilinear at an inner centre", 0x11, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0,
         0xFFFDFDFD},
        {"plain bilinear at row 0 is opaque black", 0x11, U(0xFFFFFFFF), C1, Centre(0), 0xFFFFFFFF,
         0xFFFFFFFF, 0x12345678, 0xFF000000},
        {"alpha bilinear of opaque white is written slightly darker", 0x19, U(0xFFFFFFFF), 2 << 16, 2 << 16,
         0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFBFBFB},
        {"alpha bilinear at row 0 leaves the pixel", 0x19, U(0xFFFFFFFF), C1, Centre(0), 0xFFFFFFFF,
         0xFFFFFFFF, 0x12345678, 0x12345678},
        {"vertex colours opaque", 0x14, U(0xFFC86432), C1, C1, 0xFFFFFFFF, 0xFF80FFFF, 0x12345678,
         0xFF646331},
        {"tinted white vertices at draw alpha 128", 0x16, U(0xFFFFFFFF), C1, C1, 0x80FFFFFF, 0xFFFFFFFF,
         0xFF000000, 0xFF7C7C7C},
        {"alpha and vertex colours blend", 0x1C, U(0x80FFFFFF), C1, C1, 0xFFFFFFFF, 0xFF808080, 0xFF000000,
         0xFF3F3F3F},
    });
}

TEST(VariantPixels, Textured888) {
    RunCases({
        {"tint worked example", 0x32, U(0xFFC86432), C1, C1, 0x80FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFE1B097},
        {"tint alpha 240 blends", 0x32, U(0xFFFFFFFF), C1, C1, 0xF0FFFFFF, 0xFFFFFFFF, 0xFF000000,
         0xFFEDEDED},
        {"tint alpha 241 is opaque", 0x32, U(0xFFFFFFFF), C1, C1, 0xF1FFFFFF, 0xFFFFFFFF, 0x00000000,
         0xFFFEFEFE},
        {"vertex alpha 241 is opaque", 0x34, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xF1FFFFFF, 0, 0xFFFEFEFE},
        {"alpha 8 leaves the top byte too", 0x38, U(0x08FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x00ABCDEF,
         0x00ABCDEF},
        {"alpha 9 blends", 0x38, U(0x09FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFF080808},
        {"sA 0 still fades", 0x32, U(0xFFFFFFFF), C1, C1, 0x00FFFFFF, 0xFFFFFFFF, 0x00FF0180, 0xFFFE007F},
        {"bilinear alpha 250 is premultiplied", 0x39, U(0xFAFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0,
         0xFFF8F8F8},
        {"plain uses the 32-bit routine", 0x30, U(0x00C86432), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFC86432},
        {"tint outside the texture draws black", 0x32, U(0xFFFFFFFF), Centre(0), Centre(9), 0xFFFFFFFF,
         0xFFFFFFFF, 0x00FFFFFF, 0xFF000000},
    });
}

TEST(VariantPixels, Textured565) {
    RunCases({
        {"tint worked example", 0x52, U(0xFFC86432), C1, C1, 0x80FFFFFF, 0xFFFFFFFF, 0xFFFF, 0xDD72},
        {"sA 0 fades white by 31/32", 0x52, U(0xFFFFFFFF), C1, C1, 0x00FFFFFF, 0xFFFFFFFF, 0xFFFF, 0xF7BE},
        {"opaque drops low bits", 0x50, U(0xFF070307), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF, 0x0000},
        {"opaque white", 0x50, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x0000, 0xFFFF},
        {"plain draws alpha 0 texels", 0x50, U(0x00FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x0000, 0xFFFF},
        {"alpha 8 leaves the pixel", 0x58, U(0x08FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x1234, 0x1234},
    });
}

TEST(VariantPixels, Textured555) {
    RunCases({
        {"plain", 0x70, U(0xFF808080), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x4210},
        {"plain clears bit 15", 0x70, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x8000, 0x7FFF},
        {"draw alpha 0 drops every field by one", 0x72, U(0xFFFFFFFF), C1, C1, 0x00FFFFFF, 0xFFFFFFFF, 0x7FFF,
         0x7BDE},
        {"channel 8 at draw alpha 255 gives field 1", 0x72, U(0xFF090909), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0,
         0x0421},
        {"draw alpha 240 blends with k 2", 0x72, U(0xFFFFFFFF), C1, C1, 0xF0FFFFFF, 0xFFFFFFFF, 0, 0x77BD},
        {"texel alpha 8 leaves the pixel", 0x78, U(0x08FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x9234,
         0x9234},
        {"texel alpha 9 blends with k 30", 0x78, U(0x09FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFF,
         0x7BDE},
        {"texel alpha 240 replaces", 0x78, U(0xF0FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x7FFF},
        {"channel 8 nearest", 0x78, U(0xFF080808), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x0421},
        {"channel 8 filtered", 0x79, U(0xFF080808), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x0000},
        {"filtered opaque white", 0x79, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x7FFF},
        {"tint with texel alpha 240 blends", 0x7A, U(0xF0FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x77BD},
        {"tint with texel alpha 241 replaces", 0x7A, U(0xF1FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0,
         0x7FFF},
        {"tinted white vertices at draw alpha 128", 0x7E, U(0xFFFFFFFF), C1, C1, 0x80FFFFFF, 0xFFFFFFFF,
         0x7FFF, 0x7BDE},
        {"nearest outside leaves the pixel", 0x78, U(0xFFFFFFFF), Centre(0), Centre(4), 0xFFFFFFFF,
         0xFFFFFFFF, 0x1111, 0x1111},
    });
}

TEST(VariantPixels, VertexColoured) {
    const std::vector<uint32_t> none = U(0);
    RunCases({
        {"argb over transparent", 0x04, none, 0, 0, 0xFFFFFFFF, 0x800A64C8, 0, 0x7F0A64C8},
        {"argb over opaque black", 0x04, none, 0, 0, 0xFFFFFFFF, 0x800A64C8, 0xFF000000, 0xFF053264},
        {"argb over opaque colour", 0x04, none, 0, 0, 0xFFFFFFFF, 0x800A64C8, 0xFF204060, 0xFF145193},
        {"argb alpha 8 untouched", 0x04, none, 0, 0, 0xFFFFFFFF, 0x08FFFFFF, 0x12345678, 0x12345678},
        {"argb alpha 255 replaces", 0x0D, none, 0, 0, 0xFFFFFFFF, 0xFF102030, 0x12345678, 0xFF102030},
        {"argb tint 255 on 255 replaces", 0x06, none, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFEFEFE},
        {"argb tint alpha 0 untouched", 0x06, none, 0, 0, 0x00FFFFFF, 0xFFFFFFFF, 0x12345678, 0x12345678},
        {"888 ignores the alpha byte", 0x24, none, 0, 0, 0xFFFFFFFF, 0x800A64C8, 0x00204060, 0xFF145193},
        {"888 alpha 240.0 blends", 0x2C, none, 0, 0, 0xFFFFFFFF, 0xF0FFFFFF, 0xFF000000, 0xFFEFEFEF},
        {"888 tint", 0x26, none, 0, 0, 0xFF808080, 0xFFFFFFFF, 0, 0xFF7F7F7F},
        {"565 white at 128 over black", 0x44, none, 0, 0, 0xFFFFFFFF, 0x80FFFFFF, 0, 0x7BEF},
        {"565 alpha 240.0 blends with k 1", 0x44, none, 0, 0, 0xFFFFFFFF, 0xF0FFFFFF, 0, 0xEF7D},
        {"565 alpha 8 untouched", 0x45, none, 0, 0, 0xFFFFFFFF, 0x08FFFFFF, 0x1234, 0x1234},
        {"565 tint", 0x46, none, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFF},
        {"555 white at 128 over white", 0x64, none, 0, 0, 0xFFFFFFFF, 0x80FFFFFF, 0x7FFF, 0x77BD},
        {"555 tinted red over black", 0x66, none, 0, 0, 0x80FFFFFF, 0xFFFF0000, 0, 0x3C00},
        {"555 tinted red over white", 0x66, none, 0, 0, 0x80FFFFFF, 0xFFFF0000, 0x7FFF, 0x79EF},
        {"555 tinted opaque clears bit 15", 0xEE, none, 0, 0, 0xFFFFFFFE, 0xFFFFFFFF, 0x8000, 0x7FFF},
    });
}

TEST(VariantPixels, Additive888) {
    RunCases({
        {"white adds 254 and keeps the top byte", 0xB0, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF,
         0x12000000, 0x12FEFEFE},
        {"sums saturate", 0xB0, U(0xFF646464), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x00C8C8C8, 0x00FFFFFF},
        {"bilinear inner centre adds 253", 0xB1, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0,
         0x00FDFDFD},
        {"bilinear row 0 adds nothing", 0xB1, U(0xFFFFFFFF), C1, Centre(0), 0xFFFFFFFF, 0xFFFFFFFF,
         0x00101010, 0x00101010},
        {"draw alpha 0 adds nothing", 0xB2, U(0xFFFFFFFF), C1, C1, 0x00FFFFFF, 0xFFFFFFFF, 0x00102030,
         0x00102030},
        {"full draw colour adds 252", 0xB2, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x00FCFCFC},
        {"tinted vertex colours add 62", 0xB6, U(0xFFFFFFFF), C1, C1, 0x80808080, 0xFFFFFFFF, 0, 0x003E3E3E},
        {"alpha 8 untouched", 0xB8, U(0x08FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x00102030, 0x00102030},
        {"alpha 9 adds 8", 0xB8, U(0x09FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x00080808},
        {"opaque white keeps top byte 90", 0xB8, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x5A000000,
         0x5AFEFEFE},
    });
}

TEST(VariantPixels, Additive565) {
    RunCases({
        {"white on black", 0xD0, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFF},
        {"red 8 adds nothing", 0xD0, U(0xFF080000), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x0000},
        {"red 9 adds one", 0xD0, U(0xFF090000), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x0800},
        {"green 4 adds nothing", 0xD0, U(0xFF000400), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x0000},
        {"saturated red stays", 0xD0, U(0xFFFF0000), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0xF800, 0xF800},
        {"tinted red 9 adds nothing", 0xD2, U(0xFF090000), C1, C1, 0xFFFFFFFE, 0xFFFFFFFF, 0, 0x0000},
        {"alpha 9 white", 0xD8, U(0x09FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x0841},
        {"alpha 8 untouched", 0xD8, U(0x08FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x1234, 0x1234},
        {"opaque white fills", 0xD8, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x1234, 0xFFFF},
        {"red field 30 plus 5 clamps at 31", 0xD0, U(0xFF280000), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0xF000,
         0xF800},
    });
}

TEST(VariantPixels, Additive555) {
    const std::vector<uint32_t> ramp = {0xFF000000, 0xFF400000, 0xFF800000, 0xFFFF0000};
    RunCases({
        {"grey 128 on black", 0xF0, U(0xFF808080), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x3DEF},
        {"full stays full", 0xF0, U(0xFF808080), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFF, 0x7FFF},
        {"white over bit 15", 0xF0, U(0xFFFFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x8000, 0x7FFF},
        {"alpha 8 untouched", 0xF8, U(0x08FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0x1234, 0x1234},
        {"alpha 9 adds one", 0xF8, U(0x09FFFFFF), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x0421},
        {"draw alpha 128", 0xF2, U(0xFF808080), C1, C1, 0x80FFFFFF, 0xFFFFFFFF, 0, 0x1CE7},
        {"draw colour white", 0xF2, U(0xFF808080), C1, C1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x3DEF},
        {"filtered ramp", 0xF1, ramp, 1 << 16, 1 << 16, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x3400},
        {"filtered ramp with alpha", 0xF9, ramp, 1 << 16, 1 << 16, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0x3400},
        {"draw colour times vertex colour per pixel", 0xF6, U(0xFF808080), C1, C1, 0x80808080, 0xFFFFFFFF, 0,
         0x0C63},
    });
}

// Whole additive 32-bit triangles with nearest texels, whose rows are drawn many pixels at a time: a varied
// texture (low alphas among them) read past its edges, over varied pixels, under several draw colours. The
// bytes must keep the digests the pixel-at-a-time drawing gave.
TEST(VariantPixels, AdditiveTrianglesKeepTheirBytes) {
    InitTriangleRasterizers();
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    std::vector<uint32_t> texels(16 * 16);
    for (uint32_t& t : texels) {
        t = next();
        if ((t >> 24) % 3 == 0) t &= 0x0FFFFFFF; // alpha below 16, some of it 8 or less
    }
    const RasterTexture tex = MakeTexture(texels, 16, 16);
    std::vector<uint32_t> before(48 * 40);
    for (uint32_t& p : before)
        p = next();
    // Texel coordinates from just below zero to past the far edge.
    const RasterVertex tri[3] = {RV(0.4, 0.3, 0xFFFFFFFF, -0x4000, -0x2000),
                                 RV(47.6, 6.2, 0xFFFFFFFF, 19 << 16, 1 << 16),
                                 RV(9.1, 39.8, 0xFFFFFFFF, 2 << 16, 17 << 16)};
    const uint32_t colours[] = {0xFFFFFFFF, 0x80C0A040, 0xFF00FF10, 0x10FFFFFF};
    struct Expected {
        unsigned slot;
        uint64_t digests[4];
    };
    const Expected expected[] = {
        {0xB0, {0xc1b2c2c76fd4dbd4, 0xc1b2c2c76fd4dbd4, 0xc1b2c2c76fd4dbd4, 0xc1b2c2c76fd4dbd4}},
        {0xB2, {0xb7464296118a5870, 0x229467dae4cfc1bf, 0xe5328c845bd77547, 0xceec1fb577d75b89}},
        {0xB8, {0x4a6dded50a3db187, 0x4a6dded50a3db187, 0x4a6dded50a3db187, 0x4a6dded50a3db187}},
        {0xBA, {0x5246b30a41964cb2, 0x353d04b3f8d024ca, 0x0c742c4cf47be6d3, 0xb67ac38a5666a0d8}},
    };
    for (const Expected& e : expected) {
        for (int c = 0; c < 4; ++c) {
            Dest d(48, 40, false);
            d.p32 = before;
            const RasterColor colour = Colour(colours[c]);
            TriangleRasterizerTable[e.slot](tri, d.bits(), d.pitch(), &tex, &colour);
            uint64_t digest = 14695981039346656037ull;
            for (uint32_t p : d.p32)
                for (int k = 0; k < 4; ++k)
                    digest = (digest ^ ((p >> (8 * k)) & 0xFF)) * 1099511628211ull;
            EXPECT_EQ(digest, e.digests[c])
                << std::hex << "slot 0x" << e.slot << " colour 0x" << colours[c] << " digest 0x" << digest;
        }
    }
}

// An interpolated colour just below zero reads as 65535. In the filtered vertex-coloured
// members the source then exceeds its alpha: texel (255, alpha 10) filters to 8 with alpha 9,
// 8 x 65535 >> 8 keeps 255, times the vertex alpha 200 gives 199, and sA = 200 x 9 >> 8 = 7.
// The blend sums channels past their width, which must stay within their field.
TEST(VariantPixels, UndershootingColourKeepsFieldsApart) {
    InitTriangleRasterizers();
    const std::vector<uint32_t> texels = U(0x0AFFFFFF); // filters to alpha 9 at a centre
    const RasterTexture tex = MakeTexture(texels, 4, 4);
    RasterVertex tri[3] = {RV(0, 0, 0, C1, C1), RV(8, 0, 0, C1, C1), RV(0, 8, 0, C1, C1)};
    for (RasterVertex& v : tri) {
        v.a = 200 << 16;
        v.r = v.g = v.b = -1;
    }
    const RasterColor white = Colour(0xFFFFFFFF);
    struct Case {
        unsigned slot;
        uint32_t before;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x7D, 0x7FFF, 0x7FFF},
        {0x7D, 0x7BDE, 0x7FFF}, // fields 30
        // 0x565: k = 31 fades 31 to 30 and 63 to 61; the source adds 24, 49, 24.
        {0x5D, 0xFFFF, 0xFFFF},
        // 0x888: 199 + (255 x 248 >> 8) = 446 in each channel; black gets 199 alone.
        {0x3D, 0x00FFFFFF, 0xFFFFFFFF},
        {0x3D, 0x00000000, 0xFFC7C7C7},
    };
    for (const Case& c : cases) {
        Dest d(8, 8, Is16Bit(c.slot), c.before);
        TriangleRasterizerTable[c.slot](tri, d.bits(), d.pitch(), &tex, &white);
        EXPECT_EQ(d.at(1, 1), c.expected) << std::hex << "slot 0x" << c.slot << " over 0x" << c.before;
    }
}

// Vertex attributes given as raw 16.16 values, the same at every vertex, so
// fractional and just-below-zero accumulators reach the pixel stage as they are.
struct RawCase {
    const char* name;
    unsigned slot;
    int32_t a, r, g, b;
    uint32_t texel;
    uint32_t before;
    uint32_t expected;
};

TEST(VariantPixels, FixedPointAttributesAtTheThresholds) {
    InitTriangleRasterizers();
    const RawCase cases[] = {
        {"argb alpha 240.0 blends", 0x04, 0xF00000, 255 << 16, 255 << 16, 255 << 16, 0, 0xFF000000,
         0xFFEFEFEF},
        {"argb alpha just above 240.0 replaces", 0x04, 0xF00001, 255 << 16, 255 << 16, 255 << 16, 0,
         0xFF000000, 0xFFFFFFFF},
        {"argb alpha below zero reads as opaque", 0x04, -1, 10 << 16, 20 << 16, 30 << 16, 0, 0, 0xFF0A141E},
        {"565 alpha 8.0 untouched", 0x44, 0x80000, 255 << 16, 255 << 16, 255 << 16, 0, 0x1234, 0x1234},
        {"565 alpha 8.5 blends with k 30", 0x44, 0x88000, 255 << 16, 255 << 16, 255 << 16, 0, 0xFFFF, 0xEF9D},
        {"555 alpha 8 plus a fraction adds nothing of white", 0x64, 0x80001, 255 << 16, 255 << 16, 255 << 16,
         0, 0x7FFF, 0x77BD},
        {"additive 565 intensity below zero keeps amounts in range", 0xD4, -1, 100 << 16, 100 << 16,
         100 << 16, 0xFFFFFFFF, 0, 0x9CF3},
        {"textured alpha below zero replaces", 0x1C, -1, 255 << 16, 255 << 16, 255 << 16, 0x09102030, 0,
         0xFF0F1F2F},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> texels = U(c.texel);
        const RasterTexture tex = MakeTexture(texels, 4, 4);
        RasterVertex tri[3] = {RV(0, 0, 0, C1, C1), RV(8, 0, 0, C1, C1), RV(0, 8, 0, C1, C1)};
        for (RasterVertex& v : tri) {
            v.a = c.a;
            v.r = c.r;
            v.g = c.g;
            v.b = c.b;
        }
        const RasterColor white = Colour(0xFFFFFFFF);
        Dest d(8, 8, Is16Bit(c.slot), c.before);
        TriangleRasterizerTable[c.slot](tri, d.bits(), d.pitch(), &tex, &white);
        EXPECT_EQ(d.at(1, 1), c.expected);
    }
}

} // namespace
