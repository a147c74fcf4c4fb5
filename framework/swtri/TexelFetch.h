#pragma once

#include "framework/swtri/TriangleRasterizerTable.h"

#include <cstdint>

// The two texel fetches every textured variant uses. Neither reads outside the
// texel array: any index at or beyond the texel count reads 0.

namespace Sorvan::SwTri {

inline uint32_t TexelAt(const RasterTexture& t, uint32_t index) {
    return index < t.texelCount ? t.bits[index] : 0u;
}

// Nearest texel at (u, v); the shifts are unsigned, so a coordinate just below
// zero reads column or row 65535.
inline uint32_t FetchNearest(const RasterTexture& t, uint32_t u, uint32_t v) {
    return TexelAt(t, (v >> 16) * t.width + (u >> 16));
}

// A texel weighted by its corner alphas: colour premultiplied (each channel at
// most 253), alpha 0..254.
struct FilteredTexel {
    uint32_t a;
    uint32_t r;
    uint32_t g;
    uint32_t b;
};

// Bilinear fetch at (u', v'), coordinates already moved back by half a texel.
inline FilteredTexel FetchBilinear(const RasterTexture& t, uint32_t uh, uint32_t vh) {
    const int32_t iu = TexelFloor(static_cast<int32_t>(uh));
    const int32_t iv = TexelFloor(static_cast<int32_t>(vh));
    const uint32_t index = static_cast<uint32_t>(iv >> 16) * t.width + static_cast<uint32_t>(iu >> 16);
    const uint32_t t00 = TexelAt(t, index);
    const uint32_t t10 = TexelAt(t, index + 1);
    const uint32_t t01 = TexelAt(t, index + t.width);
    const uint32_t t11 = TexelAt(t, index + t.width + 1);
    // Odd fractions keep both a fraction and its complement within 1..0xFFFF.
    const uint32_t fx = ((uh - static_cast<uint32_t>(iu)) & 0xFFFEu) + 1;
    const uint32_t fy = ((vh - static_cast<uint32_t>(iv)) & 0xFFFEu) + 1;
    const uint32_t gx = 0x10000u - fx;
    const uint32_t gy = 0x10000u - fy;
    const uint32_t W00 = (((gx * gy) >> 16) * (t00 >> 24)) >> 16;
    const uint32_t W10 = (((fx * gy) >> 16) * (t10 >> 24)) >> 16;
    const uint32_t W01 = (((gx * fy) >> 16) * (t01 >> 24)) >> 16;
    const uint32_t W11 = (((fx * fy) >> 16) * (t11 >> 24)) >> 16;
    // Red and blue are weighed together in their packed places: a channel sum is
    // at most 255 * 254, so neither reaches into the other.
    const uint32_t rb =
        (t00 & 0xFF00FFu) * W00 + (t10 & 0xFF00FFu) * W10 + (t01 & 0xFF00FFu) * W01 + (t11 & 0xFF00FFu) * W11;
    const uint32_t g =
        (t00 & 0xFF00u) * W00 + (t10 & 0xFF00u) * W10 + (t01 & 0xFF00u) * W01 + (t11 & 0xFF00u) * W11;
    return FilteredTexel{W00 + W10 + W01 + W11, rb >> 24, (g >> 16) & 0xFF, (rb >> 8) & 0xFF};
}

} // namespace Sorvan::SwTri
