// Software blits into a plain memory image (what off-screen drawing takes): 256 x 256 sprites drawn through
// Graphics onto an opaque 800 x 600 image, against pixman compositing the same sprite into the same
// pixels, interleaved. pixman gets premultiplied copies, as its operators expect; the additive row's
// anchor multiplies by alpha per pixel, as ours must on straight pixels.
#include "bench/Interleave.h"
#include "bench/Sprites.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <memory>
#include <string>

using namespace Sorvan;

namespace {

constexpr int kSize = 256, kX = 100, kY = 100;

enum Kind { kOpaque, kGem, kTranslucent, kAdditive, kAdditiveAlphaMask, kColoured };

std::unique_ptr<MemoryImage> ImageOf(int w, int h, const std::vector<uint32_t>& px) {
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(px.data(), w, h, true);
    return image;
}

void MemoryBlit(benchmark::State& state, Kind kind) {
    std::vector<uint32_t> straight = kind == kOpaque        ? BenchSprites::Opaque(kSize, kSize, 2654435761u)
                                     : kind == kTranslucent ? BenchSprites::Translucent(kSize)
                                                            : BenchSprites::Gem(kSize, 1);
    auto sprite = ImageOf(kSize, kSize, straight);
    auto screen = ImageOf(800, 600, BenchSprites::Opaque(800, 600, 2654435761u));
    screen->SetTransparencyFlags(false, false); // as the display does for its screen image
    Graphics g(screen.get());
    const bool additive = kind == kAdditive || kind == kAdditiveAlphaMask;
    if (additive) g.SetDrawMode(1);
    if (kind == kColoured) {
        g.SetColor(Color(255, 230, 120, 200));
        g.SetColorizeImages(true);
    }
    auto ours = [&] { g.DrawImage(sprite.get(), kX, kY); };

    std::vector<uint32_t> premultiplied = BenchSprites::Premultiplied(straight);
    BenchSprites::PixmanImage out(PIXMAN_x8r8g8b8, 800, 600, screen->GetBits(), 800 * 4);
    BenchSprites::PixmanImage source(kind == kOpaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, kSize, kSize,
                                     premultiplied.data(), kSize * 4);
    BenchSprites::PixmanImage straightSource(PIXMAN_a8r8g8b8, kSize, kSize, straight.data(), kSize * 4);
    BenchSprites::PixmanImage colour(BenchSprites::SolidComponentMask(255, 230, 120, 200));
    auto composite = [&](pixman_op_t op, pixman_image_t* src, pixman_image_t* mask) {
        pixman_image_composite32(op, src, mask, out, 0, 0, 0, 0, kX, kY, kSize, kSize);
    };
    std::function<void()> anchor = [&] { composite(PIXMAN_OP_OVER, source, nullptr); };
    std::string anchorName = "pixman";
    if (kind == kAdditive) {
        anchor = [&] { composite(PIXMAN_OP_ADD, source, nullptr); };
        anchorName = "pixman_add";
    }
    if (kind == kAdditiveAlphaMask) {
        anchor = [&] { composite(PIXMAN_OP_ADD, straightSource, straightSource); };
        anchorName = "pixman_add_alpha";
    }
    if (kind == kColoured) anchor = [&] { composite(PIXMAN_OP_OVER, source, colour); };
    ours(); // whatever the sprite's blit prepares is made once, as in a frame
    BenchInterleave::Interleave(state, {{"ours", ours}, {anchorName, anchor}});
}

void BM_MemoryBlitOpaque(benchmark::State& state) {
    MemoryBlit(state, kOpaque);
}
void BM_MemoryBlitGem(benchmark::State& state) {
    MemoryBlit(state, kGem);
}
void BM_MemoryBlitTranslucent(benchmark::State& state) {
    MemoryBlit(state, kTranslucent);
}
void BM_MemoryBlitAdditive(benchmark::State& state) {
    MemoryBlit(state, kAdditive);
}
void BM_MemoryBlitAdditiveVsAlphaMaskedAdd(benchmark::State& state) {
    MemoryBlit(state, kAdditiveAlphaMask);
}
void BM_MemoryBlitColoured(benchmark::State& state) {
    MemoryBlit(state, kColoured);
}

INTERLEAVED_BENCHMARK(BM_MemoryBlitOpaque);
INTERLEAVED_BENCHMARK(BM_MemoryBlitGem);
INTERLEAVED_BENCHMARK(BM_MemoryBlitTranslucent);
INTERLEAVED_BENCHMARK(BM_MemoryBlitAdditive);
INTERLEAVED_BENCHMARK(BM_MemoryBlitAdditiveVsAlphaMaskedAdd);
INTERLEAVED_BENCHMARK(BM_MemoryBlitColoured);

} // namespace

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
