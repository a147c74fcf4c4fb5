#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "platform/text/FontFace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace Sorvan {
namespace {

TEST(SysFont, PointSizesAndMetrics) {
    SysFont font("Tahoma", 12);
    EXPECT_EQ(font.GetEmPixels(), 16); // 12 points at 96 dots per inch
    ASSERT_NE(font.mFace, nullptr);
    EXPECT_NE(font.mFace->GetFilePath().find("DejaVuSans"), std::string::npos);
    EXPECT_EQ(font.GetAscent(), 15);
    EXPECT_EQ(font.GetHeight(), 19);
    EXPECT_EQ(font.GetDescent(), 4);
    EXPECT_EQ(font.GetLineSpacing(), font.GetHeight());
    EXPECT_EQ(font.GetAscentPadding(), 0);
    SysFont screen(nullptr, "Arial", 12, SysFont::kAnsiCharset, 120);
    EXPECT_EQ(screen.GetEmPixels(), 20);
    EXPECT_EQ(font.StringWidth(L""), 0);
    EXPECT_EQ(font.CharWidthKern('V', 'A'), font.CharWidth('V')); // no kerning
    EXPECT_EQ(font.CharWidth('V'), font.StringWidth(L"V"));
}

TEST(SysFont, WhiteAndBlackRendersGiveColourAndCoverage) {
    struct Case {
        uint32_t p, q, expected;
    } cases[] = {
        {0xC80000, 0xC80000, 0xFFC80000}, // fully covered: opaque text colour
        {0xFFFFFF, 0x000000, 0x00000000}, // untouched: transparent
        // Half coverage of (200, 0, 0): over white (228, 127, 127), over black (100, 0, 0).
        {0xE47F7F, 0x640000, 0x7FC80000},
        {0x123456, 0x123457, 0xFF123456},
        {0xFF0A0A, 0x000A0A, 0x00000000}, // no coverage in a channel while another differs
    };
    for (const Case& c : cases)
        EXPECT_EQ(SysFont::CombineWhiteBlack(c.p, c.q), c.expected) << std::hex << c.p << " " << c.q;
}

TEST(SysFont, DrawsADebugLine) {
    SysFont font("Tahoma", 12);
    const std::wstring text = L"Debug: 60 FPS, 1200x900";
    MemoryImage dest;
    dest.Create(240, 40);
    Graphics g(&dest);
    g.SetColor(Color(16, 16, 32));
    g.FillRect(0, 0, 240, 40);
    g.SetFont(&font);
    g.SetColor(Color(255, 255, 0));
    g.DrawString(text, 4, 24);
    uint32_t* bits = dest.GetBits();
    int covered = 0, outside = 0;
    const int top = 24 - font.GetAscent(), bottom = 24 + font.GetDescent();
    const int right = 4 + font.StringWidth(text);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 240; ++x) {
            bool changed = bits[y * 240 + x] != 0xFF101020u;
            bool inside = y >= top && y < bottom && x >= 4 && x < right;
            covered += changed && inside;
            outside += changed && !inside;
        }
    EXPECT_GT(covered, 100);
    EXPECT_EQ(outside, 0);
    // Fully covered pixels carry the text colour exactly.
    int exact = 0;
    for (int i = 0; i < 240 * 40; ++i)
        exact += bits[i] == 0xFFFFFF00u;
    EXPECT_GT(exact, 20);
    // The picture is kept beside the build for a look.
    if (const char* binary = std::getenv("SORVAN_BINARY_DIR")) {
        ImageLib::Image out;
        out.Create(240, 40);
        std::memcpy(out.mBits, bits, 240 * 40 * 4);
        ImageLib::WritePNGImage(std::string(binary) + "/sysfont-debug-line.png", &out);
    }

    // A Graphics without a destination draws nothing; an empty text draws nothing.
    Graphics none;
    font.DrawString(&none, 0, 0, text, Color::White, Rect());
    font.DrawString(&g, 0, 0, L"", Color::White, Rect());
}

// Each pixel of a plain text is what its coverage gives drawn on white and on black, then combined.
TEST(SysFont, PlainTextPixelsFollowTheirCoverage) {
    SysFont font("Tahoma", 12);
    const std::wstring text = L"Sorvan sample: 4321 updates";
    for (Color color : {Color(230, 230, 230), Color(255, 0, 40), Color(3, 200, 99)}) {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels = font.RenderPixels(text, color, &w, &h);
        std::vector<uint8_t> coverage(static_cast<size_t>(w) * h, 0);
        font.mFace->RenderText(text, 0, 0, coverage.data(), w, h);
        ASSERT_EQ(pixels.size(), coverage.size());
        const uint32_t rgb = static_cast<uint32_t>(color.mRed) << 16 | color.mGreen << 8 | color.mBlue;
        auto on = [&](uint32_t background, uint32_t a) {
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                uint32_t c = (rgb >> shift) & 0xFF, b = (background >> shift) & 0xFF;
                out |= ((c * a + b * (255 - a) + 127) / 255) << shift;
            }
            return out;
        };
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], SysFont::CombineWhiteBlack(on(0xFFFFFF, coverage[i]), on(0, coverage[i])))
                << "pixel " << i;
    }
}

TEST(SysFont, ShadowBoldAndDuplicates) {
    SysFont font("Arial", 10);
    int w = 0, h = 0;
    std::vector<uint32_t> plain = font.RenderPixels(L"Hi", Color(255, 255, 255), &w, &h);
    font.mDrawShadow = true;
    font.mSimulateBold = true;
    std::vector<uint32_t> shadowed = font.RenderPixels(L"Hi", Color(255, 255, 255), &w, &h);
    EXPECT_NE(plain, shadowed);
    // A black shadow pixel: opaque black below and to the right of the text.
    bool blackFound = false;
    for (uint32_t p : shadowed)
        blackFound = blackFound || p == 0xFF000000u;
    EXPECT_TRUE(blackFound);
    std::unique_ptr<Font> copy(font.Duplicate());
    auto* sys = static_cast<SysFont*>(copy.get());
    EXPECT_FALSE(sys->mDrawShadow);
    EXPECT_FALSE(sys->mSimulateBold);
    EXPECT_EQ(sys->GetAscent(), font.GetAscent());
    EXPECT_EQ(sys->RenderPixels(L"Hi", Color(255, 255, 255), &w, &h), plain);
}

} // namespace
} // namespace Sorvan
