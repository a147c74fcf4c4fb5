#pragma once
// Pseudo-random sprites and colours for the digest tests: the same numbers on every platform, so a digest
// taken once holds everywhere.
#include "framework/graphics/Color.h"

#include <cstdint>
#include <vector>

namespace Sorvan::Test {

struct Sequence {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int Below(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<uint32_t>(n)) : 0; }
};

// Rows of runs of transparent, opaque and translucent pixels, as sprites have them; with `few` of at most
// 40 values, so that it can take a colour table.
inline std::vector<uint32_t> MixedPixels(Sequence& random, int w, int h, bool few) {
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
    return px;
}

// Opaque pixels of any colour.
inline std::vector<uint32_t> OpaquePixels(Sequence& random, int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (uint32_t& p : px)
        p = 0xFF000000u | (random.Next() & 0xFFFFFF);
    return px;
}

// White, grey, translucent white or any colour, each opaque or not.
inline Color AnyColor(Sequence& random) {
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

} // namespace Sorvan::Test
