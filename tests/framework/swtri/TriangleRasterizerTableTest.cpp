#include "framework/swtri/TriangleRasterizerTable.h"

#include "tests/framework/swtri/SwTriTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Sorvan;
using namespace SwTriTest;

namespace {

// Which slot's routine a slot shares, written out from the slot groups.
unsigned SharedWith(unsigned i) {
    const unsigned layout = i & 0x60;
    if ((i & 0x10) == 0) {
        if ((i & 0x04) == 0) return 0; // the empty routine
        return layout | 0x04 | (i & 0x02);
    }
    if (layout == 0) return i & 0x1F;
    if (layout == 0x20 && (i & 0x80) == 0 && (i & 0x0F) <= 1) return 0x10 | (i & 0x01);
    return i;
}

TEST(TriangleRasterizerTable, EverySlotHoldsTheRoutineOfItsGroup) {
    InitTriangleRasterizers();
    std::set<RasterizerVariant> distinct;
    for (unsigned i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(TriangleRasterizerTable[i], nullptr);
        EXPECT_EQ(TriangleRasterizerTable[i], TriangleRasterizerTable[SharedWith(i)]);
        const bool nothing = (i & 0x14) == 0;
        EXPECT_EQ(TriangleRasterizerTable[i] == &RasterizeNothing, nothing);
        distinct.insert(TriangleRasterizerTable[i]);
    }
    // The empty routine, 8 vertex-coloured and 110 textured routines.
    EXPECT_EQ(distinct.size(), 119u);
}

TEST(TriangleRasterizerTable, NamedSharesHold) {
    InitTriangleRasterizers();
    const auto& t = TriangleRasterizerTable;
    EXPECT_EQ(t[100], t[237]); // 0x555 vertex colours: blend, alpha and additive ignored
    EXPECT_EQ(t[145], t[17]);  // 32-bit ARGB ignores the additive bit
    EXPECT_EQ(t[48], t[16]);   // plain textured 0x888 uses the 32-bit routines
    EXPECT_EQ(t[49], t[17]);
    EXPECT_NE(t[50], t[18]);
    EXPECT_NE(t[176], t[48]); // additive 0x888 has its own routines
    EXPECT_EQ(t[102], t[239]);
}

TEST(TriangleRasterizerTable, InitialisingTwiceChangesNothing) {
    InitTriangleRasterizers();
    RasterizerVariant before[256];
    std::copy(std::begin(TriangleRasterizerTable), std::end(TriangleRasterizerTable), before);
    InitTriangleRasterizers();
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(TriangleRasterizerTable)));
}

struct DispatchCase {
    bool textured, tint, alpha, vc;
    int format;
    bool blend, additive;
    unsigned index;
};

TEST(TriangleRasterizerTable, DispatchFormsTheIndex) {
    InitTriangleRasterizers();
    const DispatchCase cases[] = {
        {true, false, false, false, 0x8888, false, false, 0x10},
        {true, true, true, true, 0x888, true, true, 0xBF},
        {false, false, false, true, 0x565, false, false, 0x44},
        {true, false, true, false, 0x555, true, false, 0x79},
        {true, false, false, false, 0x1234, false, true, 0x90},
        {true, false, false, false, 0x8889, false, false, 0x10},
        {false, true, false, true, 0x555, false, true, 0xE6},
    };
    // Route every slot to a recorder for the length of the test.
    RasterizerVariant saved[256];
    std::copy(std::begin(TriangleRasterizerTable), std::end(TriangleRasterizerTable), saved);
    static unsigned called;

    // One distinct function per slot is not needed: the recorder reads the
    // index back through the colour record we pass.
    auto recorder = +[](const RasterVertex*, void*, uint32_t, const RasterTexture*, const RasterColor* c) {
        called = static_cast<unsigned>(c->a);
    };

    for (const DispatchCase& dc : cases) {
        SCOPED_TRACE(dc.index);
        std::fill(std::begin(TriangleRasterizerTable), std::end(TriangleRasterizerTable), nullptr);
        TriangleRasterizerTable[dc.index] = recorder;
        called = 999;
        RasterColor marker{static_cast<int32_t>(dc.index), 0, 0, 0};
        RasterVertex v[3] = {};
        DispatchTriangleRasterizer(dc.textured, dc.tint, dc.alpha, dc.vc, v, nullptr, 0, nullptr, &marker,
                                   dc.format, dc.blend, dc.additive);
        EXPECT_EQ(called, dc.index);
    }
    std::copy(std::begin(saved), std::end(saved), TriangleRasterizerTable);
}

TEST(TriangleRasterizerTable, DrawBeforeInitialisationDrawsNothing) {
    RasterizerVariant saved[256];
    std::copy(std::begin(TriangleRasterizerTable), std::end(TriangleRasterizerTable), saved);
    std::fill(std::begin(TriangleRasterizerTable), std::end(TriangleRasterizerTable), nullptr);

    Dest d(16, 16, false, 0x11223344);
    const ClipVertex strip[3] = {
        {0, 0, 0, 0, 0xFFFFFFFF}, {15, 0, 1, 0, 0xFFFFFFFF}, {0, 15, 0, 1, 0xFFFFFFFF}};
    const std::vector<uint32_t> texels = Uniform(0xFFFF0000);
    RasterSource src{texels.data(), 4, 4, false, false};
    RasterizeTriangles({0, 0, 16, 16}, Colour(0xFFFFFFFF), strip, 3, &src, 0,
                       static_cast<uint32_t*>(d.bits()), 64, 0x8888, false, true, 16, 16);
    RasterizeTriangles({0, 0, 16, 16}, Colour(0xFFFFFFFF), strip, 3, nullptr, 0,
                       static_cast<uint32_t*>(d.bits()), 64, 0x8888, false, true, 16, 16);
    std::copy(std::begin(saved), std::end(saved), TriangleRasterizerTable);
    for (uint32_t p : d.p32)
        ASSERT_EQ(p, 0x11223344u);
}

TEST(TriangleRasterizerTable, EmptyRoutineTouchesNothing) {
    InitTriangleRasterizers();
    Dest d(8, 8, false, 0xCAFEBABE);
    const RasterVertex tri[3] = {RV(0, 0), RV(8, 0), RV(0, 8)};
    const RasterColor c = Colour(0xFF102030);
    for (unsigned i : {0u, 1u, 2u, 3u, 8u, 11u, 32u, 43u, 64u, 99u, 107u, 128u, 235u}) {
        TriangleRasterizerTable[i](tri, d.bits(), d.pitch(), nullptr, &c);
    }
    for (uint32_t p : d.p32)
        ASSERT_EQ(p, 0xCAFEBABEu);
}

} // namespace
