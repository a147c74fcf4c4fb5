#pragma once
// The typical frame of the game: an opaque 800 x 600 background, 64 gems, 200 small additive sparks and a
// line of coloured glyphs, with its pixels, and drawn through Graphics into any image.
#include "bench/Sprites.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <memory>
#include <vector>

namespace BenchFrame {

using namespace Sorvan;

inline constexpr int kWidth = 800, kHeight = 600, kGlyphWidth = 12, kGlyphHeight = 16;

inline std::unique_ptr<MemoryImage> ImageOf(int w, int h, const std::vector<uint32_t>& px) {
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(px.data(), w, h, true);
    return image;
}

struct Scene {
    std::vector<uint32_t> background = BenchSprites::Opaque(kWidth, kHeight, 40503u << 8);
    std::vector<uint32_t> gem = BenchSprites::Gem(64, 3);
    std::vector<uint32_t> spark = BenchSprites::Gem(16, 5);
    std::vector<uint32_t> glyph = BenchSprites::Glyph(kGlyphWidth, kGlyphHeight);
    static constexpr uint32_t kGlyphColor[4] = {255, 230, 120, 255};

    template <class Each> static void Gems(Each each) {
        for (int i = 0; i < 64; ++i)
            each(40 + (i % 8) * 66, 40 + (i / 8) * 66);
    }
    template <class Each> static void Sparks(Each each) {
        for (int i = 0; i < 200; ++i)
            each((i * 37) % 780, (i * 53) % 580);
    }
    template <class Each> static void Glyphs(Each each) {
        for (int i = 0; i < 60; ++i)
            each(20 + i * kGlyphWidth, 570);
    }
};

// The frame through the framework, into any image.
struct OurFrame {
    std::unique_ptr<MemoryImage> background, gem, spark, glyph;
    explicit OurFrame(const Scene& s)
        : background(ImageOf(kWidth, kHeight, s.background)), gem(ImageOf(64, 64, s.gem)),
          spark(ImageOf(16, 16, s.spark)), glyph(ImageOf(kGlyphWidth, kGlyphHeight, s.glyph)) {}
    void Draw(Image* screen) {
        Graphics g(screen);
        g.DrawImage(background.get(), 0, 0);
        Scene::Gems([&](int x, int y) { g.DrawImage(gem.get(), x, y); });
        g.SetDrawMode(1);
        Scene::Sparks([&](int x, int y) { g.DrawImage(spark.get(), x, y); });
        g.SetDrawMode(0);
        const uint32_t* c = Scene::kGlyphColor;
        g.SetColor(Color(c[0], c[1], c[2], c[3]));
        g.SetColorizeImages(true);
        Scene::Glyphs([&](int x, int y) { g.DrawImage(glyph.get(), x, y); });
    }
    // The same blits straight on a render device, as Graphics hands them over (nothing here is clipped).
    void DrawOn(RenderDevice* device) {
        auto blt = [&](MemoryImage* image, int x, int y, const Color& colour, int mode) {
            device->Blt(image, x, y, Rect(0, 0, image->mWidth, image->mHeight), colour, mode);
        };
        blt(background.get(), 0, 0, Color::White, 0);
        Scene::Gems([&](int x, int y) { blt(gem.get(), x, y, Color::White, 0); });
        Scene::Sparks([&](int x, int y) { blt(spark.get(), x, y, Color::White, 1); });
        const uint32_t* c = Scene::kGlyphColor;
        const Color colour(c[0], c[1], c[2], c[3]);
        Scene::Glyphs([&](int x, int y) { blt(glyph.get(), x, y, colour, 0); });
    }
};

} // namespace BenchFrame
