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

} // namespace
} // namespace Sorvan
