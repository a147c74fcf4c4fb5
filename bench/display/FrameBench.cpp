// A frame of the game drawn through Graphics: an opaque background, 64 gems, 200 small additive sparks and
// a line of coloured glyphs. Drawn into a plain memory image, into the display's screen image (a 32-bit or
// 5-6-5 display surface, locked for the frame as the widget manager locks it), and by pixman into the same
// surface memory, all interleaved in one loop.
#include "bench/Interleave.h"
#include "bench/Sprites.h"
#include "bench/display/HeadlessDisplay.h"
#include "bench/display/TypicalFrame.h"

#include <memory>

namespace {

using namespace Sorvan;
using BenchDisplay::LockedScreen;
using namespace BenchFrame;

// The same frame through pixman, on premultiplied copies.
struct PixmanFrame {
    std::vector<uint32_t> gemPixels, sparkPixels, glyphPixels;
    BenchSprites::PixmanImage background, gem, spark, glyph, colour;
    explicit PixmanFrame(Scene& s)
        : gemPixels(BenchSprites::Premultiplied(s.gem)), sparkPixels(BenchSprites::Premultiplied(s.spark)),
          glyphPixels(BenchSprites::Premultiplied(s.glyph)),
          background(PIXMAN_x8r8g8b8, kWidth, kHeight, s.background.data(), kWidth * 4),
          gem(PIXMAN_a8r8g8b8, 64, 64, gemPixels.data(), 64 * 4),
          spark(PIXMAN_a8r8g8b8, 16, 16, sparkPixels.data(), 16 * 4),
          glyph(PIXMAN_a8r8g8b8, kGlyphWidth, kGlyphHeight, glyphPixels.data(), kGlyphWidth * 4),
          colour(BenchSprites::SolidComponentMask(Scene::kGlyphColor[0], Scene::kGlyphColor[1],
                                                  Scene::kGlyphColor[2], Scene::kGlyphColor[3])) {}
    void Draw(pixman_image_t* out) {
        pixman_image_composite32(PIXMAN_OP_SRC, background, nullptr, out, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        Scene::Gems([&](int x, int y) {
            pixman_image_composite32(PIXMAN_OP_OVER, gem, nullptr, out, 0, 0, 0, 0, x, y, 64, 64);
        });
        Scene::Sparks([&](int x, int y) {
            pixman_image_composite32(PIXMAN_OP_ADD, spark, nullptr, out, 0, 0, 0, 0, x, y, 16, 16);
        });
        Scene::Glyphs([&](int x, int y) {
            pixman_image_composite32(PIXMAN_OP_OVER, glyph, colour, out, 0, 0, 0, 0, x, y, kGlyphWidth,
                                     kGlyphHeight);
        });
    }
};

// Arg: the display surface's depth. At 32 bits the in-memory frame runs in the same loop.
void BM_Frame(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    BenchDisplay::OnHeadlessDisplay(state, bits, [&](DDInterface& display) {
        Scene scene;
        OurFrame frame(scene);
        auto memoryScreen = ImageOf(kWidth, kHeight, BenchSprites::Opaque(kWidth, kHeight, 2654435761u));
        memoryScreen->SetTransparencyFlags(false, false); // as the display does for its screen image
        DDImage* screen = display.GetScreenImage();
        LockedScreen lock(screen);
        PixmanFrame pixman(scene);
        BenchSprites::PixmanImage out(bits == 16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8, kWidth, kHeight,
                                      lock.Pixels(), lock.Pitch());
        frame.Draw(screen); // the sprites' display-format data is made once, at their first blit
        std::vector<BenchInterleave::Side> sides;
        if (bits == 32) sides.push_back({"memory", [&] { frame.Draw(memoryScreen.get()); }});
        sides.push_back({"display" + std::to_string(bits), [&] { frame.Draw(screen); }});
        sides.push_back({"pixman", [&] { pixman.Draw(out); }});
        BenchInterleave::Interleave(state, sides);
        if (bits == 32)
            state.counters["display32/memory"] =
                state.counters["display32_us"].value / state.counters["memory_us"].value;
    });
}

INTERLEAVED_BENCHMARK(BM_Frame)->Arg(32)->Arg(16);

} // namespace
