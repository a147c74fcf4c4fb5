#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelMath.h"
#include "tests/framework/graphics/PixelTestUtil.h"

#include <gtest/gtest.h>

using namespace Sorvan;
using namespace Sorvan::Testing;

TEST(PixelMath, DivisionsAreExact) {
    for (uint32_t x = 0; x <= 65535 + 255; ++x)
        ASSERT_EQ(PixelMath::Div255(x), x / 255) << x;
    for (uint32_t d = 1; d <= 255; ++d)
        for (uint32_t n = 0; n <= 65025; n += (d & 7) + 1)
            ASSERT_EQ(PixelMath::DivSmall(n, d), n / d) << n << "/" << d;
    EXPECT_EQ(PixelMath::DivSmall(0, 0), 0u);
}

TEST(Fill, GoldenPixels) {
    struct Case {
        uint32_t dest;
        Color colour;
        uint32_t expect;
    } cases[] = {
        {0xFF000000, Color(10, 20, 30, 255), 0xFF0A141E},   // opaque: the colour as it is
        {0xFF000000, Color(200, 100, 50, 128), 0xFF643219}, // (c x 128) >> 8
        // da 0: A = 128, w = 255: (c x 255) >> 8
        {0x00000000, Color(200, 100, 50, 128), 0x80C76331},
        // da 128, a 64: A = 128 + 127 x 64 / 255 = 159, w = 64 x 255 / 159 = 102
        {0x80FFFFFF, Color(0, 0, 0, 64), 0x9F999999},
        // Colour alpha 0 over alpha 0 has no weight: the pixel stays.
        {0x00123456, Color(255, 0, 0, 0), 0x00123456},
        // Colour alpha 0 over a visible pixel: A = da, w = 0.
        {0x80123456, Color(255, 0, 0, 0), 0x80123456},
    };
    for (const Case& c : cases) {
        auto img = MakeFilled(2, 2, c.dest);
        img->FillRect(Rect(0, 0, 2, 2), c.colour, 0);
        EXPECT_EQ(Px(*img, 1, 1), c.expect) << std::hex << c.dest;
        auto add = MakeFilled(1, 1, c.dest);
        add->FillRect(Rect(0, 0, 1, 1), c.colour, 1); // draw mode is not used
        EXPECT_EQ(Px(*add, 0, 0), c.expect);
    }
}

TEST(Fill, ClipsToTheImageAndClears) {
    auto img = MakeFilled(4, 3, 0xFF000000);
    img->FillRect(Rect(-10, 1, 100, 5), Color(255, 255, 255), 0);
    EXPECT_EQ(Pixels(*img), (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF,
                                                   0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                   0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(img->GetBits()[12], MemoryImage::kGuardWord);
    img->ClearRect(Rect(3, 2, 10, 10));
    EXPECT_EQ(Px(*img, 3, 2), 0u);
    EXPECT_EQ(Px(*img, 2, 2), 0xFFFFFFFFu);
    int before = img->mBitsChangedCount;
    img->FillRect(Rect(50, 50, 2, 2), Color::White, 0);
    EXPECT_EQ(img->mBitsChangedCount, before + 1); // a change is counted even when nothing was drawn
}

// Draws a line on a 6 x 4 black image and returns the set of changed pixels as text rows.
static std::vector<std::string> LineMap(double x1, double y1, double x2, double y2, int mode, bool aa,
                                        Color c = Color::White) {
    auto img = MakeFilled(6, 4, 0xFF000000);
    img->DrawLine(x1, y1, x2, y2, c, mode, aa);
    std::vector<std::string> rows;
    for (int y = 0; y < 4; ++y) {
        std::string r;
        for (int x = 0; x < 6; ++x)
            r += Px(*img, x, y) == 0xFF000000 ? '.' : '#';
        rows.push_back(r);
    }
    return rows;
}

TEST(Line, PlainStepping) {
    EXPECT_EQ(LineMap(0, 0, 3, 1, 0, false),
              (std::vector<std::string>{"##....", "..##..", "......", "......"}));
    EXPECT_EQ(LineMap(3, 1, 0, 0, 0, false),
              (std::vector<std::string>{"##....", "..##..", "......", "......"}));
    EXPECT_EQ(LineMap(0, 0, 3, 3, 0, false),
              (std::vector<std::string>{"#.....", ".#....", "..#...", "...#.."}));
    EXPECT_EQ(LineMap(5, 0, 4, 3, 0, false),
              (std::vector<std::string>{".....#", ".....#", "....#.", "....#."}));
    // Horizontal and vertical lines are fills including both ends, whatever the mode.
    EXPECT_EQ(LineMap(1, 2, 4, 2, 7, true),
              (std::vector<std::string>{"......", "......", ".####.", "......"}));
    EXPECT_EQ(LineMap(5, 3, 5, 1, 1, false),
              (std::vector<std::string>{"......", ".....#", ".....#", ".....#"}));
    // Ends outside the image are cut to it.
    EXPECT_EQ(LineMap(-100, 2, 100, 2, 0, false),
              (std::vector<std::string>{"......", "......", "######", "......"}));
    EXPECT_EQ(LineMap(-3, -3, 2, 2, 0, false),
              (std::vector<std::string>{"#.....", ".#....", "..#...", "......"}));
}

TEST(Line, PlainAndAdditiveColours) {
    auto img = MakeFilled(4, 4, 0xFF000000);
    img->DrawLine(0, 0, 3, 3, Color::White, 0, false);
    EXPECT_EQ(Px(*img, 2, 2), 0xFFFEFEFEu);

    // Alpha 128: p = (200 x 128 + 128) >> 8 = 100, s = (100 x 255 + 127) >> 8 = 100, plus
    // (100 x 128 + 127) >> 8 = 50 of the destination; alpha becomes 255.
    auto tr = MakeFilled(4, 4, 0x80646464);
    tr->DrawLine(0, 0, 3, 3, Color(200, 200, 200, 128), 0, false);
    EXPECT_EQ(Px(*tr, 1, 1), 0xFF969696u);

    auto add = MakeFilled(4, 4, 0x10646464);
    add->DrawLine(0, 0, 3, 3, Color(200, 200, 200, 255), 1, false);
    EXPECT_EQ(Px(*add, 1, 1), 0xFFFFFFFFu);
    auto addHalf = MakeFilled(4, 4, 0x10646464);
    addHalf->DrawLine(0, 0, 3, 3, Color(200, 10, 0, 128), 1, false);
    // 100 + 200 x 128 / 255 = 200, 100 + 10 x 128 / 255 = 105, 100 + 0.
    EXPECT_EQ(Px(*addHalf, 1, 1), 0xFFC86964u);
}

TEST(Line, Antialiased) {
    auto img = MakeFilled(6, 6, 0xFF000000);
    // Steep line from (0, 0) to (1, 4): step = 0.25 x 65536; inner rows get e = 64, 128, 192.
    img->DrawLine(0, 0, 1, 4, Color::White, 0, true);
    auto blendW = [](uint32_t v) {
        // Opaque black destination: A = 255, w = v, channel = (255 x v) >> 8.
        uint32_t c = (255 * v) >> 8;
        return 0xFF000000u | (c << 16) | (c << 8) | c;
    };
    EXPECT_EQ(Px(*img, 0, 0), blendW(255));
    EXPECT_EQ(Px(*img, 0, 1), blendW(255 - 64));
    EXPECT_EQ(Px(*img, 1, 1), blendW(64));
    EXPECT_EQ(Px(*img, 0, 2), blendW(255 - 128));
    EXPECT_EQ(Px(*img, 1, 2), blendW(128));
    EXPECT_EQ(Px(*img, 0, 3), blendW(255 - 192));
    EXPECT_EQ(Px(*img, 1, 3), blendW(192));
    EXPECT_EQ(Px(*img, 1, 4), blendW(255 - 192)); // the last pixel takes the last e

    // Additive antialiased lines draw nothing but count as a change.
    auto add = MakeFilled(4, 4, 0xFF000000);
    int before = add->mBitsChangedCount;
    add->DrawLine(0, 0, 3, 2, Color::White, 1, true);
    EXPECT_EQ(Pixels(*add), std::vector<uint32_t>(16, 0xFF000000));
    EXPECT_EQ(add->mBitsChangedCount, before + 1);
}

TEST(CoverageSpans, WeightsEachPixelByItsByte) {
    auto img = MakeFilled(6, 2, 0xFF000000);
    uint8_t cov[2][8] = {{0, 0, 0, 255, 127, 0, 0, 0}, {0}};
    Span span{0, 1, 4}; // pixels 1..4 of row 0
    img->FillScanLinesWithCoverage(&span, 1, Color(255, 255, 255, 255), 0, &cov[0][0], 0, 0, 8, 0);
    EXPECT_EQ(Px(*img, 1, 0), 0xFF000000u);
    EXPECT_EQ(Px(*img, 2, 0), 0xFF000000u);
    EXPECT_EQ(Px(*img, 3, 0), 0xFFFEFEFEu); // weight (255 x 256) >> 8 = 255
    EXPECT_EQ(Px(*img, 4, 0), 0xFF7E7E7Eu); // weight (255 x 128) >> 8 = 127, channel (255 x 127) >> 8
    // A span reaching outside the image is cut.
    Span wide{1, -5, 50};
    uint8_t full[64];
    std::fill(full, full + 64, 255);
    img->FillScanLinesWithCoverage(&wide, 1, Color(0, 0, 255, 255), 0, full, -10, 1, 64, 0);
    EXPECT_EQ(Px(*img, 5, 1), 0xFF0000FEu);
}
