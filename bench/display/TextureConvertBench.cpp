// Filling a 1024 x 1024 texture from an image, as an image texture's upload does, into R5G6B5 and
// A4R4G4B4, against pixman converting the same pixels into the same formats with a SRC composite,
// interleaved.
#include "bench/Interleave.h"
#include "bench/Sprites.h"
#include "framework/display/TextureConvert.h"
#include "framework/graphics/MemoryImage.h"

#include <pixman.h>

#include <vector>

namespace {

using namespace Sorvan;

constexpr int kSize = 1024;

void BM_ConvertRect(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0));
    std::vector<uint32_t> pixels = BenchSprites::Opaque(kSize, kSize, 2654435761u);
    for (size_t i = 0; i < pixels.size(); i += 3)
        pixels[i] &= 0x7FFFFFFF; // some alpha, as the A4R4G4B4 images have
    MemoryImage image;
    image.SetBits(pixels.data(), kSize, kSize, false);
    std::vector<uint16_t> ours(static_cast<size_t>(kSize) * kSize), theirs(ours.size());
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, image.mBits, kSize * 4);
    pixman_image_t* target =
        pixman_image_create_bits(format == TEXFMT_R5G6B5 ? PIXMAN_r5g6b5 : PIXMAN_a4r4g4b4, kSize, kSize,
                                 reinterpret_cast<uint32_t*>(theirs.data()), kSize * 2);
    BenchInterleave::Interleave(
        state,
        {{"ours", [&] { ConvertRect(&image, 0, 0, 22, ours.data(), kSize * 2, kSize, kSize, format); }},
         {"pixman", [&] {
              pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, kSize,
                                       kSize);
          }}});
    pixman_image_unref(source);
    pixman_image_unref(target);
}

} // namespace

INTERLEAVED_BENCHMARK(BM_ConvertRect)->Arg(TEXFMT_R5G6B5)->Arg(TEXFMT_A4R4G4B4);
