// Text as the image fonts draw it on a display surface: cells of a glyph strip (transparent rows above and
// below, transparent margins, palettised or not) drawn through a clipped Graphics in any colour and both
// draw modes, long transparent rows entered part way, and whole strings of a layered font at its own size,
// scaled, and under a scaled Graphics. The surface's bytes after each kind must keep the digest they have
// always had, on each of the three surface formats.
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "tests/framework/display/SurfaceDigest.h"
#include "tests/support/FontFixture.h"
#include "tests/support/RandomSprites.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {
namespace {

using Test::AnyColor;
using Test::DisplayAt;
using Test::Sequence;

constexpr int kWidth = 96, kHeight = 80;

// A strip of glyph cells 1 to 14 pixels wide, each with its own blank rows above and below and blank
// columns at its sides; blank pixels keep a colour under alpha 0. With `few`, of few enough values to
// take a colour table.
struct Strip {
    std::unique_ptr<MemoryImage> image;
    std::vector<Rect> cells;
};
Strip GlyphStrip(Sequence& random, bool few) {
    const int height = 6 + random.Below(20);
    std::vector<int> widths;
    int width = 0;
    while (width < 120) {
        widths.push_back(1 + random.Below(14));
        width += widths.back();
    }
    std::vector<uint32_t> px(static_cast<size_t>(width) * height);
    for (uint32_t& p : px)
        p = few ? (random.Next() % 3) * 0x00405060 : random.Next() & 0xFFFFFF; // alpha 0
    Strip strip;
    int x = 0;
    for (int w : widths) {
        strip.cells.push_back(Rect(x, 0, w, height));
        int top = random.Below(height / 2 + 1), bottom = height - random.Below(height / 3 + 1);
        int left = random.Below(3), right = w - random.Below(3);
        bool blank = random.Below(8) == 0;
        for (int y = top; y < bottom && !blank; ++y) {
            for (int i = left; i < right; ++i) {
                int kind = random.Below(4);
                uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : few ? 96 : 1 + random.Below(254);
                uint32_t rgb = few ? (random.Next() % 11) * 0x0E1A26 : random.Next() & 0xFFFFFF;
                px[static_cast<size_t>(y) * width + x + i] = alpha << 24 | rgb;
            }
        }
        x += w;
    }
    strip.image = std::make_unique<MemoryImage>();
    strip.image->SetBits(px.data(), width, height);
    if (few) {
        EXPECT_TRUE(strip.image->Palletize());
    }
    return strip;
}

// Cells of a strip drawn in one colour and mode through a Graphics clipped to a part of the surface, each
// anywhere from partly off the surface's left and top to partly off its right and bottom, one by one as a
// font draws a layer's glyphs.
void DrawCells(DDImage& image, Sequence& random) {
    bool few = random.Below(2) == 0;
    Strip strip = GlyphStrip(random, few);
    Graphics g(&image);
    int cx = random.Below(kWidth / 3) - 8, cy = random.Below(kHeight / 3) - 8;
    int cw = random.Below(kWidth + 16), ch = random.Below(kHeight + 16);
    g.SetClipRect(cx, cy, cw, ch);
    g.SetColorizeImages(true);
    g.SetColor(AnyColor(random));
    g.SetDrawMode(random.Below(2));
    int x = random.Below(kWidth + 30) - 30, y = random.Below(kHeight + 30) - 30;
    for (int n = random.Below(9); n > 0; --n) {
        const Rect& cell =
            strip.cells[static_cast<size_t>(random.Below(static_cast<int>(strip.cells.size())))];
        g.DrawImageSrc(cell, strip.image.get(), x, y);
        x += cell.mWidth - random.Below(3);
        y += random.Below(3) - 1;
    }
}

// Rows longer than a run-length byte holds, blank for a long stretch before their pixels, drawn from a
// point past the surface's left edge so that the first visible pixel lies inside a run.
void DrawLongRows(DDImage& image, Sequence& random) {
    const int w = 260 + random.Below(300), h = 1 + random.Below(6);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0x00FFFFFFu);
    for (int y = 0; y < h; ++y) {
        int blank = random.Below(w + 1);
        for (int i = blank; i < w; ++i) {
            int kind = random.Below(3);
            uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + random.Below(254);
            px[static_cast<size_t>(y) * w + i] = alpha << 24 | (random.Next() & 0xFFFFFF);
        }
    }
    MemoryImage sprite;
    sprite.SetBits(px.data(), w, h);
    if (random.Below(2)) sprite.Palletize(); // refused for most: many values
    int x = -random.Below(w), y = random.Below(kHeight + 4) - 2;
    Color color = AnyColor(random);
    image.Blt(&sprite, x, y, Rect(0, 0, w, h), color, random.Below(2));
}

// Strings of the layered test font (outline, main, additive glow), at its size, scaled, and under a
// scaled Graphics, in any colour, partly clipped.
void DrawStrings(DDImage& image, Sequence& random, ImageFont& font) {
    static const wchar_t* const kTexts[] = {L"ABBA TV", L"AVoTo", L"TAB", L"oo VAT BAT", L"V"};
    Graphics g(&image);
    g.SetClipRect(random.Below(20) - 10, random.Below(20) - 10, kWidth - random.Below(20),
                  kHeight - random.Below(20));
    int kind = random.Below(3);
    double scale = kind == 1 ? 0.5 + random.Below(150) / 100.0 : 1.0;
    if (font.mScale != scale) font.SetScale(scale);
    if (kind == 2) {
        float s = 0.6f + static_cast<float>(random.Below(120)) / 100.0f;
        g.SetScale(s, s, static_cast<float>(random.Below(kWidth)), static_cast<float>(random.Below(kHeight)));
    }
    const wchar_t* text = kTexts[random.Below(5)];
    int x = random.Below(kWidth + 20) - 30, y = random.Below(kHeight + 20);
    Color color = AnyColor(random);
    font.DrawString(&g, x, y, text, color, Rect());
}

struct Expected {
    const char* kind;
    uint64_t digest[3]; // on 32-bit, 5-6-5 and 5-5-5 surfaces
};
const Expected kExpected[] = {
    // Once drawn handed over together, a run at a time: the same pixels.
    {"glyph cells", {0xcacce7d0bc4a6954ull, 0x3cdc9791f8165b61ull, 0x9d0bb33729fdedd0ull}},
    {"long rows", {0xb5ab35944db18f5dull, 0xde257f5e4bff99a8ull, 0x63aefa81851bcbb0ull}},
    // Scaled strings partly clipped: each glyph samples the source rectangle mapped onto its clipped part
    // (sampled as the whole draw, they once gave 0xd6393bca21842c05, 0x49a2aa36233d7861, 0x8f6d73c9d382035f).
    {"strings", {0xa7bfe2a1689c1747ull, 0xe57a4455eee67eccull, 0xa332c513de6d3518ull}},
    {"glyph cells one by one", {0xce667201f8ae845cull, 0xf905f6d9ccd7dc4eull, 0x7653a1ee21c9cdb1ull}},
};

TEST(GlyphBlitDigest, TextOnEverySurfaceKeepsItsPixels) {
    Testing::FontFolder fonts;
    auto font = std::make_unique<ImageFont>("fonts\\font.txt", &fonts.mHost);
    font->AddTag("glow");
    const std::vector<std::function<void(DDImage&, Sequence&)>> kinds = {
        DrawCells,
        DrawLongRows,
        [&](DDImage& image, Sequence& random) { DrawStrings(image, random, *font); },
        DrawCells,
    };
    const int formats[3] = {32, 16, 15};
    for (int f = 0; f < 3; ++f) {
        DisplayAt surfaces(formats[f], kWidth, kHeight);
        ASSERT_EQ(surfaces.result, RESULT_OK) << formats[f] << " bits";
        DDInterface& display = *surfaces.display;
        for (size_t k = 0; k < kinds.size(); ++k) {
            Sequence random{k * 6151 + 11};
            std::vector<uint32_t> px(kWidth * kHeight);
            for (uint32_t& p : px)
                p = 0xFF000000u | (random.Next() & 0xFFFFFF);
            DDImage image(&display);
            image.SetBits(px.data(), kWidth, kHeight);
            image.SetTransparencyFlags(false, false);
            for (int i = 0; i < 150; ++i)
                kinds[k](image, random);
            ASSERT_NE(image.mSurface, nullptr) << kExpected[k].kind;
            uint64_t digest = Sorvan::Test::SurfaceDigest(image, kWidth, kHeight);
            EXPECT_EQ(digest, kExpected[k].digest[f])
                << kExpected[k].kind << " on " << formats[f] << " bits: 0x" << std::hex << digest;
        }
    }
}

} // namespace
} // namespace Sorvan
