// Every kind of surface drawing, many times over with pseudo-random sources, colours, sizes and places, on
// each of the three surface formats; the surface's bytes after each kind must keep the digest they have
// always had. Catches any change of a pixel, anywhere, that a faster loop might bring.
#include "tests/framework/display/SurfaceDigest.h"
#include "tests/support/RandomSprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {
namespace {

using Test::AnyColor;
using Test::DisplayAt;
using Test::OpaquePixels;
using Test::Sequence;

constexpr int kWidth = 96, kHeight = 80;

// A sprite of mixed pixels; with `few`, of at most 40 values.
std::unique_ptr<MemoryImage> MixedSprite(Sequence& random, int w, int h, bool few = false) {
    std::vector<uint32_t> px = Test::MixedPixels(random, w, h, few);
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(px.data(), w, h);
    return image;
}

uint64_t Digest(DDImage& image) {
    return Sorvan::Test::SurfaceDigest(image, kWidth, kHeight);
}

struct Kind {
    const char* name;
    std::function<void(DDImage&, Sequence&)> draw; // one drawing of the kind
};

// A sprite of 1 to 67 pixels a row placed anywhere that keeps it inside the surface.
struct Placed {
    std::unique_ptr<MemoryImage> sprite;
    int x, y;
};
Placed PlaceSprite(Sequence& random, bool fewColors = false) {
    int w = 1 + random.Below(67), h = 1 + random.Below(12);
    return {MixedSprite(random, w, h, fewColors), random.Below(kWidth - w + 1),
            random.Below(kHeight - h + 1)};
}

void BlitSprite(DDImage& image, Sequence& random, int drawMode) {
    bool palettised = random.Below(4) == 0;
    Placed p = PlaceSprite(random, palettised);
    if (palettised) {
        EXPECT_TRUE(p.sprite->Palletize());
    }
    Color color = AnyColor(random);
    image.Blt(p.sprite.get(), p.x, p.y, Rect(0, 0, p.sprite->mWidth, p.sprite->mHeight), color, drawMode);
}

// Every argument is drawn from the sequence in its own statement: the order of evaluation of a call's
// arguments is not fixed.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"fill",
         [](DDImage& image, Sequence& random) {
             int w = random.Below(68), h = 1 + random.Below(10);
             int x = random.Below(kWidth - w + 1), y = random.Below(kHeight - h + 1);
             Color color = AnyColor(random);
             image.FillRect(Rect(x, y, w, h), color, random.Below(2));
         }},
        {"blit", [](DDImage& image, Sequence& random) { BlitSprite(image, random, 0); }},
        {"blit additive", [](DDImage& image, Sequence& random) { BlitSprite(image, random, 1); }},
        {"blit volatile",
         [](DDImage& image, Sequence& random) {
             Placed p = PlaceSprite(random);
             p.sprite->SetVolatile(true);
             image.Blt(p.sprite.get(), p.x, p.y, Rect(0, 0, p.sprite->mWidth, p.sprite->mHeight),
                       Color::White, 0);
         }},
        {"blit opaque",
         [](DDImage& image, Sequence& random) {
             int w = 1 + random.Below(67), h = 1 + random.Below(12);
             std::vector<uint32_t> px = OpaquePixels(random, w, h);
             MemoryImage sprite;
             sprite.SetBits(px.data(), w, h);
             int x = random.Below(kWidth - w + 1), y = random.Below(kHeight - h + 1);
             image.Blt(&sprite, x, y, Rect(0, 0, w, h), Color::White, 0);
         }},
        {"mirror",
         [](DDImage& image, Sequence& random) {
             Placed p = PlaceSprite(random);
             Color color = AnyColor(random);
             image.BltMirror(p.sprite.get(), p.x, p.y, Rect(0, 0, p.sprite->mWidth, p.sprite->mHeight), color,
                             random.Below(2));
         }},
        {"stretch",
         [](DDImage& image, Sequence& random) {
             Placed p = PlaceSprite(random);
             int w = 1 + random.Below(kWidth), h = 1 + random.Below(kHeight);
             int x = random.Below(kWidth - w + 1), y = random.Below(kHeight - h + 1);
             Color color = AnyColor(random);
             int drawMode = random.Below(2);
             bool fast = random.Below(2), mirror = random.Below(2);
             image.StretchBlt(p.sprite.get(), Rect(x, y, w, h),
                              Rect(0, 0, p.sprite->mWidth, p.sprite->mHeight), Rect(0, 0, kWidth, kHeight),
                              color, drawMode, fast, mirror);
         }},
        {"rotate",
         [](DDImage& image, Sequence& random) {
             Placed p = PlaceSprite(random);
             double angle = random.Below(628) / 100.0;
             float x = p.x + random.Below(100) / 10.0f, y = p.y + random.Below(100) / 10.0f;
             Color color = AnyColor(random);
             image.BltRotated(p.sprite.get(), x, y, nullptr, Rect(0, 0, kWidth, kHeight), color,
                              random.Below(2), angle, p.sprite->mWidth / 2.0f, p.sprite->mHeight / 2.0f);
         }},
        {"coverage",
         [](DDImage& image, Sequence& random) {
             std::vector<uint8_t> coverage(kWidth * kHeight);
             for (uint8_t& c : coverage)
                 c = static_cast<uint8_t>(random.Next());
             std::vector<Span> spans;
             for (int k = 0; k < 8; ++k) {
                 int w = random.Below(68);
                 spans.push_back({random.Below(kHeight), random.Below(kWidth - w + 1), w});
             }
             image.FillScanLinesWithCoverage(spans.data(), static_cast<int>(spans.size()), AnyColor(random),
                                             0, coverage.data(), 0, 0, kWidth, 0);
         }},
        {"line",
         [](DDImage& image, Sequence& random) {
             int x1 = random.Below(kWidth), y1 = random.Below(kHeight);
             int x2 = random.Below(kWidth), y2 = random.Below(kHeight);
             Color color = AnyColor(random);
             int drawMode = random.Below(2);
             image.DrawLine(x1, y1, x2, y2, color, drawMode, random.Below(2));
         }},
        {"fill clipped",
         [](DDImage& image, Sequence& random) {
             int x = random.Below(kWidth + 20) - 20, y = random.Below(kHeight + 6) - 3;
             int w = random.Below(kWidth + 41), h = random.Below(12);
             Color color = AnyColor(random);
             image.FillRect(Rect(x, y, w, h), color, random.Below(2));
         }},
        {"enlarge opaque",
         [](DDImage& image, Sequence& random) {
             // A backdrop-like picture drawn larger, mostly in white and partly off the surface or clipped.
             int sw = 1 + random.Below(40), sh = 1 + random.Below(30);
             std::vector<uint32_t> px = OpaquePixels(random, sw, sh);
             MemoryImage picture;
             picture.SetBits(px.data(), sw, sh);
             int w = sw + 1 + random.Below(kWidth), h = sh + 1 + random.Below(kHeight);
             int x = random.Below(kWidth) - kWidth / 4, y = random.Below(kHeight) - kHeight / 4;
             int cx = random.Below(kWidth / 4), cy = random.Below(kHeight / 4);
             Color color = random.Below(4) == 0 ? AnyColor(random) : Color::White;
             image.StretchBlt(&picture, Rect(x, y, w, h), Rect(0, 0, sw, sh),
                              Rect(cx, cy, kWidth - cx, kHeight - cy), color, 0, false, false);
         }},
    };
    return kinds;
}

// The digest after each kind, drawn 200 times, on 32-bit, 5-6-5 and 5-5-5 surfaces.
struct Expected {
    const char* kind;
    uint64_t digest[3];
};
const Expected kExpected[] = {
    {"fill", {0x8a90e03cdd03e880ull, 0x0f2b16e338ffcdf0ull, 0xfeb990d4808483dbull}},
    {"blit", {0x2f9d3f8875cde1f9ull, 0x0cb284ad6b665fd9ull, 0x09556cb26001fed1ull}},
    {"blit additive", {0x7a50fc1cecff5032ull, 0x2d25385a1ba0f2f7ull, 0x27caa97974925709ull}},
    {"blit volatile", {0xfd7bfff7a5ad7957ull, 0x6ded1dad432bab85ull, 0x926fe266a1f8a4dcull}},
    {"blit opaque", {0xd63c5710efe0f65dull, 0x5796ec37bf4ddf16ull, 0x5e85939da8972ab6ull}},
    {"mirror", {0xc11f4d95e1adf0f2ull, 0xf40c8e0f42a08755ull, 0x1ba1edfb27a95b4cull}},
    {"stretch", {0xf7aad9488c02af5cull, 0xd7c6f5ab16273eb1ull, 0x28eefe3272f85075ull}},
    {"rotate", {0x9ff752bd03d6c693ull, 0xe064e9443e926b3full, 0xe6dddc397bf27ec5ull}},
    {"coverage", {0xe1d413a9aa589227ull, 0x2bcec24452b703eaull, 0xecc148ad9bb12359ull}},
    {"line", {0x3b9b46e626225724ull, 0xf245484a6b5e29d0ull, 0xf538954f7a7e60e0ull}},
    {"fill clipped", {0x3fc7b0b0077ac799ull, 0x4cb969f14467d55eull, 0x47afa737f4d8e100ull}},
    // Its draws are clipped: each samples the source rectangle mapped onto its clipped part (sampled as
    // the whole draw, they once gave 0xc3c1e2c92a27b3d8, 0xf33b5771765b6e6a, 0x8317f383563be0da).
    {"enlarge opaque", {0x7deb525a5ccc74d2ull, 0x49ad03a8ca1c777eull, 0x18281b714d9ed9ffull}},
};

TEST(SurfaceDigest, EveryKindOfDrawingKeepsItsPixels) {
    const int formats[3] = {32, 16, 15};
    for (int f = 0; f < 3; ++f) {
        DisplayAt surfaces(formats[f], kWidth, kHeight);
        ASSERT_EQ(surfaces.result, RESULT_OK) << formats[f] << " bits";
        DDInterface& display = *surfaces.display;
        for (size_t k = 0; k < Kinds().size(); ++k) {
            const Kind& kind = Kinds()[k];
            Sequence random{k * 7919 + 1};
            std::vector<uint32_t> px = OpaquePixels(random, kWidth, kHeight);
            DDImage image(&display);
            image.SetBits(px.data(), kWidth, kHeight);
            for (int i = 0; i < 200; ++i)
                kind.draw(image, random);
            ASSERT_NE(image.mSurface, nullptr) << kind.name;
            uint64_t digest = Digest(image);
            EXPECT_EQ(digest, kExpected[k].digest[f]) << kind.name << " on " << formats[f] << " bits";
        }
    }
}

// Rows of glyph-like sprites: runs of every class, hidden gaps short and long, leading and trailing. Blitted
// whole, normally and adding, white and coloured, from pixels and from a palette, a sprite leaves the same
// surface as its pixels blitted one at a time, whatever the run-length walk skips or draws through.
TEST(SurfaceDigest, ARunLengthBlitEqualsItsPixelsBlittedOneByOne) {
    const int formats[3] = {32, 16, 15};
    constexpr int kSpriteWidth = 90, kSpriteHeight = 6;
    for (int f = 0; f < 3; ++f) {
        DisplayAt surfaces(formats[f], kWidth, kHeight);
        ASSERT_EQ(surfaces.result, RESULT_OK) << formats[f] << " bits";
        DDInterface& display = *surfaces.display;
        for (int trial = 0; trial < 12; ++trial) {
            Sequence random{static_cast<uint64_t>(trial) * 131 + f};
            std::vector<uint32_t> px;
            for (int y = 0; y < kSpriteHeight; ++y) {
                int x = 0;
                while (x < kSpriteWidth) {
                    // Hidden runs: transparent, or black when adding; a third of them wide.
                    int kind = random.Below(4);
                    int run = kind == 0 && random.Below(3) == 0 ? 16 + random.Below(30) : 1 + random.Below(6);
                    for (; run > 0 && x < kSpriteWidth; --run, ++x) {
                        uint32_t rgb = random.Below(5) == 0 ? 0 : (1 + random.Below(12)) * 0x0F1D2Bu;
                        uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + random.Below(16) * 16;
                        px.push_back(kind == 3 ? 0xFF000000u : alpha << 24 | rgb);
                    }
                }
            }
            MemoryImage sprite;
            sprite.SetBits(px.data(), kSpriteWidth, kSpriteHeight);
            if (trial % 3 == 0) ASSERT_TRUE(sprite.Palletize());
            const Color colors[3] = {Color::White, Color(200, 120, 40, 180), Color(90, 90, 90)};
            const Color color = colors[trial % 3];
            const int drawMode = trial % 2;
            std::vector<uint32_t> under = OpaquePixels(random, kWidth, kHeight);
            DDImage whole(&display), single(&display);
            whole.SetBits(under.data(), kWidth, kHeight);
            single.SetBits(under.data(), kWidth, kHeight);
            const int x0 = 3, y0 = 5;
            whole.Blt(&sprite, x0, y0, Rect(0, 0, kSpriteWidth, kSpriteHeight), color, drawMode);
            for (int y = 0; y < kSpriteHeight; ++y)
                for (int x = 0; x < kSpriteWidth; ++x)
                    single.Blt(&sprite, x0 + x, y0 + y, Rect(x, y, 1, 1), color, drawMode);
            ASSERT_NE(whole.mSurface, nullptr);
            EXPECT_EQ(Digest(whole), Digest(single)) << "trial " << trial << " on " << formats[f] << " bits";
        }
    }
}

// A palettised sprite keeps its colours spread over its pixels for blits on the display; whatever changes
// its pixels afterwards (new pixels palettised again, its colour table and indices replaced as a font
// replaces them, or the colour table edited in place) is drawn as a sprite made with those pixels is.
TEST(SurfaceDigest, APalettisedSpriteChangedAfterItWasDrawnDrawsItsNewPixels) {
    const int formats[3] = {32, 16, 15};
    constexpr int kSpriteWidth = 40, kSpriteHeight = 12;
    auto pixels = [](Sequence& random) {
        std::vector<uint32_t> px(kSpriteWidth * kSpriteHeight);
        for (uint32_t& p : px)
            p = random.Below(3) == 0 ? 0u
                                     : (1 + random.Below(4) * 60u) << 24 | (1 + random.Below(9)) * 0x0F1D2Bu;
        return px;
    };
    const std::function<void(MemoryImage&, const std::vector<uint32_t>&)> changes[] = {
        [](MemoryImage& sprite, const std::vector<uint32_t>& px) {
            sprite.SetBits(px.data(), kSpriteWidth, kSpriteHeight);
            ASSERT_TRUE(sprite.Palletize());
        },
        [](MemoryImage& sprite, const std::vector<uint32_t>& px) {
            MemoryImage made;
            made.SetBits(px.data(), kSpriteWidth, kSpriteHeight);
            ASSERT_TRUE(made.Palletize());
            delete[] sprite.mColorTable;
            delete[] sprite.mColorIndices;
            sprite.mColorTable = new uint32_t[256];
            sprite.mColorIndices = new uint8_t[px.size()];
            std::copy_n(made.mColorTable, 256, sprite.mColorTable);
            std::copy_n(made.mColorIndices, px.size(), sprite.mColorIndices);
            sprite.BitsChanged();
        },
        [](MemoryImage& sprite, const std::vector<uint32_t>&) {
            for (int i = 0; i < 256; ++i)
                sprite.mColorTable[i] ^= 0x00FFFFFFu;
            sprite.BitsChanged();
        },
    };
    for (int f = 0; f < 3; ++f) {
        DisplayAt surfaces(formats[f], kWidth, kHeight);
        ASSERT_EQ(surfaces.result, RESULT_OK) << formats[f] << " bits";
        DDInterface& display = *surfaces.display;
        for (size_t c = 0; c < std::size(changes); ++c) {
            Sequence random{c * 7 + static_cast<uint64_t>(f)};
            const std::vector<uint32_t> first = pixels(random), second = pixels(random),
                                        under = OpaquePixels(random, kWidth, kHeight);
            MemoryImage sprite;
            sprite.SetBits(first.data(), kSpriteWidth, kSpriteHeight);
            ASSERT_TRUE(sprite.Palletize());
            DDImage drawn(&display), expected(&display);
            drawn.SetBits(under.data(), kWidth, kHeight);
            drawn.Blt(&sprite, 2, 3, Rect(0, 0, kSpriteWidth, kSpriteHeight), Color::White, 0);
            changes[c](sprite, second);
            const Color color(200, 120, 40, 180);
            for (int mode = 0; mode < 2; ++mode)
                drawn.Blt(&sprite, 9, 20 + 15 * mode, Rect(0, 0, kSpriteWidth, kSpriteHeight), color, mode);
            // The same pixels in a sprite made for them, over the same first drawing.
            MemoryImage fresh, before;
            before.SetBits(first.data(), kSpriteWidth, kSpriteHeight);
            ASSERT_TRUE(before.Palletize());
            fresh.SetBits(sprite.GetBits(), kSpriteWidth, kSpriteHeight);
            ASSERT_TRUE(fresh.Palletize());
            expected.SetBits(under.data(), kWidth, kHeight);
            expected.Blt(&before, 2, 3, Rect(0, 0, kSpriteWidth, kSpriteHeight), Color::White, 0);
            for (int mode = 0; mode < 2; ++mode)
                expected.Blt(&fresh, 9, 20 + 15 * mode, Rect(0, 0, kSpriteWidth, kSpriteHeight), color, mode);
            ASSERT_NE(drawn.mSurface, nullptr);
            EXPECT_EQ(Digest(drawn), Digest(expected)) << "change " << c << " on " << formats[f] << " bits";
        }
    }
}

TEST(SurfaceDigest, AFilteredCopyReadInPlaceEqualsOneFromTheReadBackPixels) {
    // The frame copy of a drawn surface onto translucent and opaque frames, shrinking, at the same size
    // and enlarging: read in place where the surface is 8-8-8 (and refused elsewhere), read back otherwise.
    const int formats[3] = {32, 16, 15};
    for (int f = 0; f < 3; ++f) {
        DisplayAt surfaces(formats[f], kWidth, kHeight);
        ASSERT_EQ(surfaces.result, RESULT_OK) << formats[f] << " bits";
        DDInterface& display = *surfaces.display;
        const int sizes[3][2] = {{77, 61}, {kWidth, kHeight}, {131, 97}};
        for (const auto& size : sizes) {
            Sequence random{static_cast<uint64_t>(size[0]) * 31 + f};
            std::vector<uint32_t> px = OpaquePixels(random, kWidth, kHeight);
            DDImage screen(&display);
            screen.SetBits(px.data(), kWidth, kHeight);
            for (int i = 0; i < 40; ++i)
                Kinds()[1].draw(screen, random); // blits, which leave the pixels on the surface
            ASSERT_NE(screen.mSurface, nullptr);
            std::vector<uint32_t> under(static_cast<size_t>(size[0]) * size[1]);
            for (uint32_t& p : under)
                p = random.Next();
            MemoryImage inPlace, readBack;
            inPlace.SetBits(under.data(), size[0], size[1]);
            readBack.SetBits(under.data(), size[0], size[1]);
            bool read = screen.FilteredCopyFromSurface(&inPlace);
            EXPECT_EQ(read, f == 0) << formats[f] << " bits";
            Rect whole(0, 0, size[0], size[1]);
            readBack.MemoryImage::StretchBlt(&screen, whole, Rect(0, 0, kWidth, kHeight), whole, Color::White,
                                             0, false, false);
            if (!read)
                inPlace.MemoryImage::StretchBlt(&screen, whole, Rect(0, 0, kWidth, kHeight), whole,
                                                Color::White, 0, false, false);
            ASSERT_TRUE(std::equal(inPlace.GetBits(), inPlace.GetBits() + under.size(), readBack.GetBits()))
                << size[0] << "x" << size[1] << " on " << formats[f] << " bits";
        }
    }
}

} // namespace
} // namespace Sorvan
