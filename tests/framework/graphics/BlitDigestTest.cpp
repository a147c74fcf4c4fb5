// Blits into memory images, many times over with pseudo-random sprites, colours, sizes and places, into an
// opaque and into a translucent destination; the pixels after each kind must keep the digest they have
// always had. Catches any change of a pixel that a faster loop might bring.
#include "framework/graphics/MemoryImage.h"
#include "tests/support/RandomSprites.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Sorvan {
namespace {

using Test::AnyColor;
using Test::Sequence;

constexpr int kWidth = 96, kHeight = 80;

// A sprite of mixed pixels; with `few`, palettised.
std::unique_ptr<MemoryImage> MixedSprite(Sequence& random, int w, int h, bool few) {
    std::vector<uint32_t> px = Test::MixedPixels(random, w, h, few);
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(px.data(), w, h);
    if (few) {
        EXPECT_TRUE(image->Palletize());
    }
    return image;
}

uint64_t Digest(MemoryImage& image) {
    uint64_t hash = 1469598103934665603ull;
    const uint32_t* bits = image.GetBits();
    for (size_t i = 0; i < image.PixelCount(); ++i)
        hash = (hash ^ bits[i]) * 1099511628211ull;
    return hash;
}

// One blit of a sprite 1 to 67 pixels wide, partly outside the destination now and then. Every argument
// is drawn from the sequence in its own statement: the order of evaluation of a call's arguments is not
// fixed.
void BlitSprite(MemoryImage& image, Sequence& random, bool mirror) {
    bool palettised = random.Below(4) == 0;
    int w = 1 + random.Below(67), h = 1 + random.Below(12);
    auto sprite = MixedSprite(random, w, h, palettised);
    int x = random.Below(kWidth + 20) - 10, y = random.Below(kHeight + 6) - 3;
    Color color = AnyColor(random);
    int drawMode = random.Below(2);
    if (mirror)
        image.BltMirror(sprite.get(), x, y, Rect(0, 0, w, h), color, drawMode);
    else
        image.Blt(sprite.get(), x, y, Rect(0, 0, w, h), color, drawMode);
}

struct Kind {
    const char* name;
    std::function<void(MemoryImage&, Sequence&)> draw;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"blit", [](MemoryImage& image, Sequence& random) { BlitSprite(image, random, false); }},
        {"mirror", [](MemoryImage& image, Sequence& random) { BlitSprite(image, random, true); }},
        {"fill",
         [](MemoryImage& image, Sequence& random) {
             int w = random.Below(68), h = 1 + random.Below(10);
             int x = random.Below(kWidth - w + 1), y = random.Below(kHeight - h + 1);
             Color color = AnyColor(random);
             image.FillRect(Rect(x, y, w, h), color, random.Below(2));
         }},
    };
    return kinds;
}

// The digest after each kind, drawn 300 times, into an opaque and into a translucent destination.
struct Expected {
    const char* kind;
    uint64_t digest[2];
};
const Expected kExpected[] = {
    {"blit", {0x04e6096956af6459ull, 0xa9a135465c65993full}},
    {"mirror", {0xd6ea9eda114db3c4ull, 0x848cc6bb3e00f691ull}},
    {"fill", {0xec5a38878f83a93aull, 0x2770d08fe5d46821ull}},
};

TEST(BlitDigest, EveryKindOfBlitKeepsItsPixels) {
    for (int translucent = 0; translucent < 2; ++translucent) {
        for (size_t k = 0; k < Kinds().size(); ++k) {
            Sequence random{k * 104729 + 3 + static_cast<uint64_t>(translucent)};
            std::vector<uint32_t> px(kWidth * kHeight);
            for (uint32_t& p : px)
                p = (translucent ? random.Next() : 0xFF000000u) | (random.Next() & 0xFFFFFF);
            MemoryImage image(nullptr);
            image.SetBits(px.data(), kWidth, kHeight);
            if (!translucent) image.SetTransparencyFlags(false, false); // as the display's screen image
            for (int i = 0; i < 300; ++i)
                Kinds()[k].draw(image, random);
            uint64_t digest = Digest(image);
            EXPECT_EQ(digest, kExpected[k].digest[translucent]) << Kinds()[k].name;
        }
    }
}

// Rows long enough for whole-row copies and for runs longer than a run-length byte holds: a destination
// 300 pixels wide, opaque or translucent, under sprites up to 420 pixels wide placed partly outside it.
constexpr int kWideWidth = 300, kWideHeight = 24;

// Runs of one alpha class, 1 to `longest` pixels each; `opaque` gives opaque pixels only.
std::unique_ptr<MemoryImage> LongRunSprite(Sequence& random, int w, int h, int longest, bool opaque,
                                           bool palettised) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size();) {
        int kind = opaque ? 1 : random.Below(3), run = 1 + random.Below(longest);
        for (; run > 0 && i < px.size(); --run, ++i) {
            uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + random.Below(254);
            uint32_t rgb = random.Next() & 0xFFFFFF;
            if (palettised) alpha = kind == 2 ? 77 : alpha, rgb = (rgb % 29) * 0x0B1D27;
            px[i] = alpha << 24 | rgb;
        }
    }
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(px.data(), w, h);
    if (palettised) {
        EXPECT_TRUE(image->Palletize());
    }
    return image;
}

struct WideCase {
    const char* name;
    std::function<void(MemoryImage&, Sequence&)> draw;
    uint64_t digest[2]; // into an opaque and into a translucent destination, drawn 60 times
};

// A sprite placed from 40 pixels left of the destination to its right edge, with a source rectangle that
// may start inside the sprite.
void BlitLong(MemoryImage& image, Sequence& random, bool opaque, bool palettised, Color color) {
    int w = 1 + random.Below(420), h = 1 + random.Below(10);
    auto sprite = LongRunSprite(random, w, h, opaque ? 1 : 400, opaque, palettised);
    int x = random.Below(kWideWidth + 40) - 40, y = random.Below(kWideHeight + 4) - 2;
    int sx = random.Below(w), sy = random.Below(h);
    image.Blt(sprite.get(), x, y, Rect(sx, sy, w - sx, h - sy), color, 0);
}

// A blit of long rows as a case: opaque or of long runs, palettised or not, in white or (translucent)
// in white at some alpha.
std::function<void(MemoryImage&, Sequence&)> LongBlits(bool opaque, bool palettised, bool translucent) {
    return [=](MemoryImage& image, Sequence& random) {
        Color color = Color::White;
        if (translucent) color = Color(255, 255, 255, 1 + random.Below(254));
        BlitLong(image, random, opaque, palettised, color);
    };
}

const std::vector<WideCase>& WideCases() {
    static const std::vector<WideCase> cases = {
        {"opaque", LongBlits(true, false, false), {0x9089ce617e597bdeull, 0x6841c1ead27206efull}},
        {"opaque palettised", LongBlits(true, true, false), {0x72af9182eb3eb9feull, 0xcdc747d6df4567e6ull}},
        {"opaque coloured", LongBlits(true, false, true), {0x1bb237ce4618fd91ull, 0xf9ef70aa093ccc8eull}},
        {"long runs", LongBlits(false, false, false), {0x7237126adef02e4full, 0xb16e5769d8f0b5b8ull}},
        {"long runs palettised",
         LongBlits(false, true, false),
         {0x2f739401f55dfebbull, 0x8ba2712ed59a04feull}},
        {"fill",
         [](MemoryImage& image, Sequence& random) {
             int x = random.Below(kWideWidth + 40) - 40, y = random.Below(kWideHeight + 4) - 2;
             int w = random.Below(kWideWidth + 41), h = random.Below(9);
             Color color = AnyColor(random);
             image.FillRect(Rect(x, y, w, h), color, 0);
         },
         {0x8c07536579a070a8ull, 0x2969d38e8f3336c1ull}},
    };
    return cases;
}

TEST(BlitDigest, WideRowsKeepTheirPixels) {
    for (int translucent = 0; translucent < 2; ++translucent) {
        for (size_t k = 0; k < WideCases().size(); ++k) {
            const WideCase& c = WideCases()[k];
            Sequence random{k * 7727 + 11 + static_cast<uint64_t>(translucent)};
            std::vector<uint32_t> px(kWideWidth * kWideHeight);
            // A translucent destination holds every alpha, 0 and 255 included.
            for (uint32_t& p : px) {
                uint32_t alpha = 0xFF000000u;
                if (translucent) alpha = random.Below(3) == 0 ? random.Below(2) * 0xFF000000u : random.Next();
                p = (alpha & 0xFF000000u) | (random.Next() & 0xFFFFFF);
            }
            MemoryImage image(nullptr);
            image.SetBits(px.data(), kWideWidth, kWideHeight);
            if (!translucent) image.SetTransparencyFlags(false, false);
            for (int i = 0; i < 60; ++i)
                c.draw(image, random);
            EXPECT_EQ(Digest(image), c.digest[translucent])
                << c.name << (translucent ? " translucent" : " opaque");
        }
    }
}

} // namespace
} // namespace Sorvan
