// Blits into memory images, many times over with pseudo-random sprites, colours, sizes and places, into an
// opaque and into a translucent destination; the pixels after each kind must keep the digest they have
// always had. Catches any change of a pixel that a faster loop might bring.
#include "framework/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace Sorvan {
namespace {

constexpr int kWidth = 96, kHeight = 80;

// A fixed pseudo-random sequence: the same numbers on every platform.
struct Sequence {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }
};

// Rows of runs of transparent, opaque and translucent pixels; with `few`, at most 40 values.
std::unique_ptr<MemoryImage> MixedSprite(Sequence& random, int w, int h, bool few) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size();) {
        int kind = random.Below(3), run = 1 + random.Below(12);
        for (; run > 0 && i < px.size(); --run, ++i) {
            uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + random.Below(254);
            uint32_t rgb = random.Next() & 0xFFFFFF;
            if (few) alpha = kind == 2 ? 128 : alpha, rgb = (rgb % 13) * 0x0F1D2B;
            px[i] = alpha << 24 | rgb;
        }
    }
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(px.data(), w, h);
    if (few) {
        EXPECT_TRUE(image->Palletize());
    }
    return image;
}

Color AnyColor(Sequence& random) {
    switch (random.Below(5)) {
    case 0:
        return Color::White;
    case 1: {
        int grey = random.Below(256);
        return Color(grey, grey, grey, random.Below(2) ? 255 : random.Below(256));
    }
    case 2:
        return Color(255, 255, 255, random.Below(256));
    default:
        return Color{random.Below(256), random.Below(256), random.Below(256),
                     random.Below(2) ? 255 : random.Below(256)};
    }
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

} // namespace
} // namespace Sorvan
