#include "framework/graphics/MemoryImage.h"
#include "tests/framework/graphics/PixelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace Sorvan;
using namespace Sorvan::Testing;

namespace {

uint32_t Blit1(uint32_t src, uint32_t dst, Color c, int mode, bool palettise = false,
               bool destForcedOpaque = false) {
    auto s = MakeImage(1, 1, {src});
    if (palettise) s->Palletize();
    auto d = MakeImage(1, 1, {dst});
    if (destForcedOpaque) d->SetTransparencyFlags(false, false);
    d->Blt(s.get(), 0, 0, Rect(0, 0, 1, 1), c, mode);
    return Px(*d, 0, 0);
}

// The blending formulas written out with plain divisions, for comparison on random pixels.
uint32_t Ch(uint32_t p, int sh) {
    return (p >> sh) & 0xFF;
}
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t ReferenceNormal(uint32_t s, uint32_t d, Color c) {
    uint32_t sa = s >> 24, da = d >> 24, sr = Ch(s, 16), sg = Ch(s, 8), sb = Ch(s, 0);
    uint32_t dr = Ch(d, 16), dg = Ch(d, 8), db = Ch(d, 0);
    if (c.IsWhite()) {
        if (sa == 0) return d;
        if (sa == 255) return s;
        uint32_t A = da + (255 - da) * sa / 255, w = sa * 255 / A;
        return Pack(A, (dr * (256 - w) + sr * w) >> 8, (dg * (256 - w) + sg * w) >> 8,
                    (db * (256 - w) >> 8) + (sb * w >> 8));
    }
    uint32_t m = sa * c.mAlpha / 255;
    if (m == 0) return d;
    uint32_t A = da + (255 - da) * m / 255, w = m * 255 / A;
    if (c.mRed == c.mGreen && c.mGreen == c.mBlue) {
        uint32_t k = c.mRed;
        uint32_t sr2 = sr * k >> 8, sb2 = sb * k >> 8;
        return Pack(A, (sr2 * w + dr * (256 - w)) >> 8, ((sg * w * k >> 8) + dg * (256 - w)) >> 8,
                    (sb2 * w >> 8) + (db * (256 - w) >> 8));
    }
    return Pack(A, (sr * w * c.mRed + dr * (256 - w) * 256) >> 16,
                ((sg * w * c.mGreen >> 8) + dg * (256 - w)) >> 8,
                (sb * w * c.mBlue >> 16) + (db * (256 - w) >> 8));
}

} // namespace

TEST(Blit, GoldenPixelsOfEveryPath) {
    struct Case {
        const char* what;
        uint32_t src, dst;
        Color c;
        int mode;
        bool pal, forcedOpaque;
        uint32_t expect;
    } cases[] = {
        // Run-length path (opaque destination, white): (0 x 128 + 255 x 128) >> 8 = 127.
        {"rl translucent", 0x80FF0000, 0xFF000000, Color::White, 0, false, true, 0xFF7F0000},
        {"rl opaque copy", 0xFF123456, 0xFFFFFFFF, Color::White, 0, false, true, 0xFF123456},
        {"rl transparent skip", 0x00123456, 0xFFABCDEF, Color::White, 0, false, true, 0xFFABCDEF},
        {"rl palettised", 0x80FF0000, 0xFF000000, Color::White, 0, true, true, 0xFF7F0000},
        // White over a transparent destination: A = 128, w = 255, 255 x 255 >> 8 = 254.
        {"white over clear", 0x80FF0000, 0x00000000, Color::White, 0, false, false, 0x80FE0000},
        {"white opaque", 0xFF123456, 0x40FFFFFF, Color::White, 0, false, false, 0xFF123456},
        // Grey k = 128, ca = 255, sa = 255 over opaque black: m = 255, w = 255;
        // red = ((255 x 128 >> 8) x 255) >> 8 = 126; green = ((255 x 255 x 128) >> 8) >> 8 = 127.
        {"grey", 0xFFFFFFFF, 0xFF000000, Color(128, 128, 128, 255), 0, false, false, 0xFF7E7F7E},
        {"grey palettised", 0xFFFFFFFF, 0xFF000000, Color(128, 128, 128, 255), 0, true, false, 0xFF7E7F7E},
        // Colour (255, 0, 128) alpha 255 on white source over opaque black: red = 255 x 255 x 255 >> 16 =
        // 253,
        // blue = 255 x 255 x 128 >> 16 = 127.
        {"colour", 0xFFFFFFFF, 0xFF000000, Color(255, 0, 128, 255), 0, false, false, 0xFFFD007F},
        {"colour alpha 0", 0xFFFFFFFF, 0xFF000000, Color(255, 0, 128, 0), 0, false, false, 0xFF000000},
        // Additive, white, opaque source (no HasAlpha): channels add and clamp; destination alpha stays.
        {"add white", 0xFF808080, 0xFFC0C0C0, Color::White, 1, false, false, 0xFFFFFFFF},
        {"add white onto clear", 0xFF808080, 0x00101010, Color::White, 1, false, false, 0x00909090},
        // Additive with source alpha 128: 200 x 128 >> 8 = 100.
        {"add white alpha", 0x80C8C8C8, 0xFF0A0A0A, Color::White, 1, false, false, 0xFF6E6E6E},
        // Additive coloured without source alpha: k = 255 x 255 / 255, 200 x 255 >> 8 = 199; 200 x 128 >> 8 =
        // 100.
        {"add colour", 0xFFC8C8C8, 0xFF000000, Color(255, 128, 0, 255), 1, false, false, 0xFFC76400},
        // Additive coloured with source alpha: (200 x 255 x 128) >> 16 = 99; green k = 128: (200 x 128 x 128)
        // >> 16 = 50.
        {"add colour alpha", 0x80C8C8C8, 0xFF000000, Color(255, 128, 0, 255), 1, false, false, 0xFF633200},
        {"add palettised", 0xFF808080, 0xFFC0C0C0, Color::White, 1, true, false, 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blit1(c.src, c.dst, c.c, c.mode, c.pal, c.forcedOpaque), c.expect) << c.what;
}

TEST(Blit, MatchesTheFormulasOnRandomPixels) {
    std::mt19937 rng(7);
    const Color colours[] = {Color::White, Color(128, 128, 128, 200), Color(255, 40, 7, 255),
                             Color(10, 200, 90, 77)};
    for (const Color& c : colours) {
        std::vector<uint32_t> src(64), dst(64);
        for (auto& p : src) {
            p = rng();
            if (rng() % 4 == 0) p |= 0xFF000000;
            if (rng() % 4 == 0) p &= 0x00FFFFFF;
        }
        for (auto& p : dst)
            p = rng();
        auto s = MakeImage(8, 8, src);
        auto d = MakeImage(8, 8, dst);
        d->Blt(s.get(), 0, 0, Rect(0, 0, 8, 8), c, 0);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(d->GetBits()[i], ReferenceNormal(src[i], dst[i], c)) << i << " colour " << c.ToString();
    }
}

TEST(Blit, RectsAndClipping) {
    // A source rect starting inside an opaque run copies only its part and stops at its right edge.
    auto s = MakeImage(6, 1, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
    auto d = MakeFilled(6, 1, 0xFF000000);
    d->SetTransparencyFlags(false, false);
    d->Blt(s.get(), 0, 0, Rect(2, 0, 3, 1), Color::White, 0);
    EXPECT_EQ(Pixels(*d), (std::vector<uint32_t>{0xFF000003, 0xFF000004, 0xFF000005, 0xFF000000, 0xFF000000,
                                                 0xFF000000}));
    // Whatever the caller passes, nothing is written outside the destination or read outside the source.
    auto small = MakeFilled(3, 3, 0xFF000000);
    small->Blt(s.get(), -4, 1, Rect(-2, -1, 20, 20), Color::White, 0);
    EXPECT_EQ(Px(*small, 0, 2), 0xFF000003u);
    EXPECT_EQ(Px(*small, 2, 2), 0xFF000005u);
    EXPECT_EQ(Px(*small, 0, 1), 0xFF000000u);
    EXPECT_EQ(small->GetBits()[9], MemoryImage::kGuardWord);
}

TEST(Blit, DrawModeAndFlags) {
    auto s = MakeFilled(2, 2, 0xFFFFFFFF);
    auto d = MakeFilled(2, 2, 0xFF000000);
    int before = d->mBitsChangedCount;
    d->Blt(s.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, 2);
    EXPECT_EQ(d->mBitsChangedCount, before);
    EXPECT_EQ(Px(*d, 0, 0), 0xFF000000u);
    EXPECT_TRUE(s->mDrawn);
    d->Blt(s.get(), 5, 5, Rect(0, 0, 2, 2), Color::White, 0);
    EXPECT_EQ(d->mBitsChangedCount, before + 1);
    // Additive without HasAlpha adds the colour of transparent pixels too.
    auto ghost = MakeImage(1, 1, {0x00404040});
    auto t = MakeFilled(1, 1, 0xFF101010);
    t->Blt(ghost.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 1);
    EXPECT_EQ(Px(*t, 0, 0), 0xFF505050u);
}

TEST(Blit, MirrorFlipsRows) {
    auto s = MakeImage(4, 1, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    auto d = MakeFilled(4, 1, 0xFF000000);
    d->BltMirror(s.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
    EXPECT_EQ(Pixels(*d), (std::vector<uint32_t>{0xFF000004, 0xFF000003, 0xFF000002, 0xFF000001}));
    // Cut on the left of the destination: the source's right-hand columns are dropped.
    auto e = MakeFilled(4, 1, 0xFF000000);
    e->BltMirror(s.get(), -1, 0, Rect(0, 0, 4, 1), Color::White, 0);
    EXPECT_EQ(Pixels(*e), (std::vector<uint32_t>{0xFF000003, 0xFF000002, 0xFF000001, 0xFF000000}));
}

// Additive blits and white blits over an opaque destination work from values a source makes once from its
// pixels; whichever way the pixels change afterwards, the next blit draws the new ones, exactly as a
// fresh image of them draws.
TEST(Blit, ValuesMadeOnceFollowTheSourcesPixels) {
    const std::vector<uint32_t> before = {0x80FF8040, 0x20104080, 0xFFFFFFFF,
                                          0x00FFFFFF, 0xC0406080, 0x01FFFFFF};
    const std::vector<uint32_t> after = {0x40FFFFFF, 0xA0804020, 0x10FFFFFF,
                                         0xFF123456, 0x7F7F7F7F, 0x80FF8040};
    struct Change {
        const char* how;
        std::function<void(MemoryImage&)> apply;
    };
    const Change changes[] = {
        {"SetBits", [&](MemoryImage& s) { s.SetBits(after.data(), 3, 2); }},
        {"pixels written and BitsChanged",
         [&](MemoryImage& s) {
             std::copy(after.begin(), after.end(), s.GetBits());
             s.BitsChanged();
         }},
        {"palettised",
         [&](MemoryImage& s) {
             s.SetBits(after.data(), 3, 2);
             ASSERT_TRUE(s.Palletize());
         }},
        {"palettised, then pixels again",
         [&](MemoryImage& s) {
             ASSERT_TRUE(s.Palletize());
             s.GetBits();
             s.SetBits(after.data(), 3, 2);
         }},
    };
    for (const Change& change : changes) {
        for (int mode = 0; mode < 2; ++mode) {
            auto source = MakeImage(3, 2, before);
            auto target = MakeFilled(3, 2, 0xFF203040);
            target->SetTransparencyFlags(false, false);
            target->Blt(source.get(), 0, 0, Rect(0, 0, 3, 2), Color::White, mode); // makes the values
            change.apply(*source);
            auto fresh = MakeImage(3, 2, after);
            auto expected = MakeFilled(3, 2, 0xFF203040);
            expected->SetTransparencyFlags(false, false);
            target = MakeFilled(3, 2, 0xFF203040);
            target->SetTransparencyFlags(false, false);
            target->Blt(source.get(), 0, 0, Rect(0, 0, 3, 2), Color::White, mode);
            expected->Blt(fresh.get(), 0, 0, Rect(0, 0, 3, 2), Color::White, mode);
            EXPECT_EQ(Pixels(*target), Pixels(*expected)) << change.how << (mode ? " additive" : " normal");
        }
    }
}
