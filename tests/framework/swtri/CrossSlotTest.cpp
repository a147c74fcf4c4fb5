#include "framework/swtri/TriangleRasterizerTable.h"

#include "tests/framework/swtri/SwTriTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Sorvan;
using namespace SwTriTest;

namespace {

// With an opaque texture, opaque draw and vertex alphas, and texture positions
// well inside the texture, every slot that draws must touch exactly the pixels
// the frame covers, whatever its format, filter or blend.
TEST(CrossSlot, EveryDrawingSlotTouchesTheSamePixels) {
    InitTriangleRasterizers();
    const std::vector<uint32_t> texels = Uniform(0xFF808080, 8, 8);
    const RasterTexture tex = MakeTexture(texels, 8, 8);
    const RasterColor colour = Colour(0xFF808080);
    const RasterVertex tri[3] = {RV(1.3, 2.7, 0xFF808080, Fx(2.0), Fx(2.0)),
                                 RV(13.9, 4.1, 0xFF808080, Fx(6.0), Fx(3.0)),
                                 RV(5.2, 14.6, 0xFF808080, Fx(3.0), Fx(6.0))};
    std::vector<bool> reference;
    int drawing = 0;
    for (unsigned slot = 0; slot < 256; ++slot) {
        if (TriangleRasterizerTable[slot] == &RasterizeNothing) continue;
        SCOPED_TRACE(slot);
        ++drawing;
        Dest d(16, 16, Is16Bit(slot), 0);
        TriangleRasterizerTable[slot](tri, d.bits(), d.pitch(), &tex, &colour);
        std::vector<bool> touched;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                touched.push_back(d.at(x, y) != 0);
        if (reference.empty()) reference = touched;
        EXPECT_EQ(touched, reference);
    }
    EXPECT_EQ(drawing, 256 - 64);
    int covered = 0;
    for (bool b : reference)
        covered += b;
    EXPECT_GT(covered, 50);
}

} // namespace
