// 256 x 256 sprites drawn through Graphics onto the display's screen image (an 800 x 600 display surface,
// 32-bit or 5-6-5), as a frame draws them, against pixman compositing the same sprite into the same surface
// memory, interleaved. pixman gets premultiplied copies of the sprites, as its operators expect: ours weighs
// a sprite by its alpha once, when it makes the sprite's display data, so the additive headline is pixman's
// plain ADD of the premultiplied sprite; the second additive row keeps the anchor that weighs by alpha per
// pixel (ADD through the sprite as its own mask).
#include "bench/Interleave.h"
#include "bench/Sprites.h"
#include "bench/display/HeadlessDisplay.h"
#include "framework/graphics/Graphics.h"

#include <memory>

namespace {

using namespace Sorvan;
using BenchDisplay::LockedScreen;
using BenchInterleave::Side;

constexpr int kSize = 256, kX = 100, kY = 100;

enum Kind { kOpaque, kGem, kTranslucent, kAdditive, kAdditiveAlphaMask, kColoured };

std::vector<uint32_t> SpriteOf(Kind kind) {
    switch (kind) {
    case kOpaque:
        return BenchSprites::Opaque(kSize, kSize, 2654435761u);
    case kTranslucent:
        return BenchSprites::Translucent(kSize);
    default:
        return BenchSprites::Gem(kSize, 1);
    }
}

pixman_format_code_t SurfaceFormat(int bits) {
    return bits == 16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8;
}

void SurfaceBlit(benchmark::State& state, Kind kind) {
    const int bits = static_cast<int>(state.range(0));
    BenchDisplay::OnHeadlessDisplay(state, bits, [&](DDInterface& display) {
        DDImage* screen = display.GetScreenImage();
        screen->FillRect(Rect(0, 0, 800, 600), Color(40, 80, 120), 0);
        LockedScreen lock(screen);
        std::vector<uint32_t> straight = SpriteOf(kind);
        auto sprite = std::make_unique<DDImage>(&display);
        sprite->SetBits(straight.data(), kSize, kSize);

        Graphics g(screen);
        if (kind == kAdditive || kind == kAdditiveAlphaMask) g.SetDrawMode(1);
        if (kind == kColoured) {
            g.SetColor(Color(255, 230, 120, 200));
            g.SetColorizeImages(true);
        }
        auto ours = [&] { g.DrawImage(sprite.get(), kX, kY); };
        ours(); // the sprite's display-format data is made once, at its first blit
        if (!screen->mSurface) state.SkipWithError("the blit did not reach the surface");

        std::vector<uint32_t> premultiplied = BenchSprites::Premultiplied(straight);
        BenchSprites::PixmanImage out(SurfaceFormat(bits), 800, 600, lock.Pixels(), lock.Pitch());
        BenchSprites::PixmanImage source(kind == kOpaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, kSize, kSize,
                                         premultiplied.data(), kSize * 4);
        BenchSprites::PixmanImage straightSource(PIXMAN_a8r8g8b8, kSize, kSize, straight.data(), kSize * 4);
        BenchSprites::PixmanImage colour(BenchSprites::SolidComponentMask(255, 230, 120, 200));
        auto composite = [&](pixman_op_t op, pixman_image_t* src, pixman_image_t* mask) {
            pixman_image_composite32(op, src, mask, out, 0, 0, 0, 0, kX, kY, kSize, kSize);
        };
        std::function<void()> anchor;
        std::string anchorName = "pixman";
        switch (kind) {
        case kAdditive:
            anchor = [&] { composite(PIXMAN_OP_ADD, source, nullptr); };
            anchorName = "pixman_add";
            break;
        case kAdditiveAlphaMask:
            anchor = [&] { composite(PIXMAN_OP_ADD, straightSource, straightSource); };
            anchorName = "pixman_add_alpha";
            break;
        case kColoured:
            anchor = [&] { composite(PIXMAN_OP_OVER, source, colour); };
            break;
        default:
            anchor = [&] { composite(PIXMAN_OP_OVER, source, nullptr); };
        }
        BenchInterleave::Interleave(state, {{"ours", ours}, {anchorName, anchor}});
    });
}

void BM_SurfaceBlitOpaque(benchmark::State& state) {
    SurfaceBlit(state, kOpaque);
}
void BM_SurfaceBlitGem(benchmark::State& state) {
    SurfaceBlit(state, kGem);
}
void BM_SurfaceBlitTranslucent(benchmark::State& state) {
    SurfaceBlit(state, kTranslucent);
}
void BM_SurfaceBlitAdditive(benchmark::State& state) {
    SurfaceBlit(state, kAdditive);
}
void BM_SurfaceBlitAdditiveVsAlphaMaskedAdd(benchmark::State& state) {
    SurfaceBlit(state, kAdditiveAlphaMask);
}
void BM_SurfaceBlitColoured(benchmark::State& state) {
    SurfaceBlit(state, kColoured);
}

// What a loading screen or a new gem pays: a display image given its decoded pixels is committed and
// drawn for the first time, building whatever its blit needs. pixman's side wraps the same pixels,
// premultiplied beforehand (as a loader would hand them over), and composites them once.
void BM_FirstBlitOfFreshSprite(benchmark::State& state) {
    const int bits = static_cast<int>(state.range(0));
    BenchDisplay::OnHeadlessDisplay(state, bits, [&](DDInterface& display) {
        DDImage* screen = display.GetScreenImage();
        screen->FillRect(Rect(0, 0, 800, 600), Color(40, 80, 120), 0);
        LockedScreen lock(screen);
        std::vector<uint32_t> decoded = BenchSprites::Gem(kSize, 9), premultiplied;
        auto sprite = std::make_unique<DDImage>(&display);
        Graphics g(screen);
        auto load = [&] { sprite->SetBits(decoded.data(), kSize, kSize, false); };
        auto ours = [&] {
            sprite->CommitBits();
            g.DrawImage(sprite.get(), kX, kY);
        };
        BenchSprites::PixmanImage out(SurfaceFormat(bits), 800, 600, lock.Pixels(), lock.Pitch());
        auto loadPremultiplied = [&] { premultiplied = BenchSprites::Premultiplied(decoded); };
        auto anchor = [&] {
            BenchSprites::PixmanImage source(PIXMAN_a8r8g8b8, kSize, kSize, premultiplied.data(), kSize * 4);
            pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, out, 0, 0, 0, 0, kX, kY, kSize, kSize);
        };
        BenchInterleave::Interleave(state, {{"ours", ours, load}, {"pixman", anchor, loadPremultiplied}});
    });
}

INTERLEAVED_BENCHMARK(BM_SurfaceBlitOpaque)->Arg(32)->Arg(16);
INTERLEAVED_BENCHMARK(BM_SurfaceBlitGem)->Arg(32)->Arg(16);
INTERLEAVED_BENCHMARK(BM_SurfaceBlitTranslucent)->Arg(32)->Arg(16);
INTERLEAVED_BENCHMARK(BM_SurfaceBlitAdditive)->Arg(32)->Arg(16);
INTERLEAVED_BENCHMARK(BM_SurfaceBlitAdditiveVsAlphaMaskedAdd)->Arg(32)->Arg(16);
INTERLEAVED_BENCHMARK(BM_SurfaceBlitColoured)->Arg(32)->Arg(16);
INTERLEAVED_BENCHMARK(BM_FirstBlitOfFreshSprite)->Arg(32);

} // namespace
