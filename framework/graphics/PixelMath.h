#pragma once
// Integer helpers of the software blenders: exact replacements for the divisions of the blending
// formulas, written so that loops using them vectorise.
#include <cstdint>

namespace Sorvan::PixelMath {

// x / 255 truncated, exact for 0 <= x <= 65535 + 255 (checked exhaustively by the tests).
inline uint32_t Div255(uint32_t x) {
    return (x * 0x8081u) >> 23;
}

// n / d truncated for 0 <= n <= 65025, 1 <= d <= 255. A single-precision quotient of such numbers is
// never close enough to the next integer to round up to it. d = 0 is taken as 1 (n is then 0).
inline uint32_t DivSmall(uint32_t n, uint32_t d) {
    float q = static_cast<float>(n) / static_cast<float>(d | (d == 0));
    return static_cast<uint32_t>(static_cast<int32_t>(q));
}

inline uint32_t A(uint32_t p) {
    return p >> 24;
}
inline uint32_t R(uint32_t p) {
    return (p >> 16) & 0xFF;
}
inline uint32_t G(uint32_t p) {
    return (p >> 8) & 0xFF;
}
inline uint32_t B(uint32_t p) {
    return p & 0xFF;
}
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint32_t Sat(uint32_t v) {
    return v < 255 ? v : 255;
}

// The white-colour normal blend of a source pixel s over d: an opaque source lands exactly, a source of
// alpha 0 leaves d as it is (its weight is 0), no test needed.
inline uint32_t BlendWhite(uint32_t s, uint32_t d) {
    uint32_t sa = A(s), da = A(d);
    uint32_t a = da + Div255((255 - da) * sa);
    uint32_t w = DivSmall(sa * 255, a);
    uint32_t r = (R(d) * (256 - w) + R(s) * w) >> 8;
    uint32_t g = (G(d) * (256 - w) + G(s) * w) >> 8;
    uint32_t b = ((B(d) * (256 - w)) >> 8) + ((B(s) * w) >> 8);
    uint32_t out = Pack(a, r, g, b);
    uint32_t opaque = 0u - static_cast<uint32_t>(sa == 255);
    return (s & opaque) | (out & ~opaque);
}

} // namespace Sorvan::PixelMath
