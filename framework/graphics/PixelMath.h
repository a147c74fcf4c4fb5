#pragma once
// Integer helpers of the software blenders: exact replacements for the divisions of the blending
// formulas. Each takes one pixel (uint32_t) or four (PixelLanes::U32x4) and gives the same bits either way.
#include "framework/graphics/PixelLanes.h"

#include <cstdint>

namespace Sorvan::PixelMath {

using PixelLanes::Mask;
using PixelLanes::Select;

// x / 255 truncated, exact for 0 <= x <= 65535 + 255 (checked exhaustively by the tests).
template <class V> inline V Div255(V x) {
    return (x * 0x8081u) >> 23;
}

// n / d truncated for 0 <= n <= 65025, 1 <= d <= 255. A single-precision quotient of such numbers is
// never close enough to the next integer to round up to it. d = 0 is taken as 1 (n is then 0).
inline uint32_t DivSmall(uint32_t n, uint32_t d) {
    float q = static_cast<float>(n) / static_cast<float>(d | (d == 0));
    return static_cast<uint32_t>(static_cast<int32_t>(q));
}
inline PixelLanes::U32x4 DivSmall(PixelLanes::U32x4 n, PixelLanes::U32x4 d) {
    using namespace PixelLanes;
    U32x4 divisor = d | (Mask(d == 0) & 1);
    F32x4 q = __builtin_convertvector(reinterpret_cast<I32x4>(n), F32x4) /
              __builtin_convertvector(reinterpret_cast<I32x4>(divisor), F32x4);
    return reinterpret_cast<U32x4>(__builtin_convertvector(q, I32x4));
}

template <class V> inline V A(V p) {
    return p >> 24;
}
template <class V> inline V R(V p) {
    return (p >> 16) & 0xFF;
}
template <class V> inline V G(V p) {
    return (p >> 8) & 0xFF;
}
template <class V> inline V B(V p) {
    return p & 0xFF;
}
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline PixelLanes::U32x4 Pack(PixelLanes::U32x4 a, PixelLanes::U32x4 r, PixelLanes::U32x4 g,
                              PixelLanes::U32x4 b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline PixelLanes::U32x4 Pack(uint32_t a, PixelLanes::U32x4 r, PixelLanes::U32x4 g, PixelLanes::U32x4 b) {
    return Pack(PixelLanes::Splat<PixelLanes::U32x4>(a), r, g, b);
}
template <class V> inline V Sat(V v) {
    return PixelLanes::Min(v, PixelLanes::Splat<V>(255));
}

// The white-colour normal blend of a source pixel s over d: a source of alpha 0 leaves d as it is (its
// weight is 0), no test needed. An opaque source lands exactly, where the weighted sum would give
// (d + 255 s) >> 8: a colour that shows what the pixel covers (255 over black gives 254) and differs from
// the plain copy the same pixel gets over an opaque image.
template <class V> inline V BlendWhite(V s, V d) {
    V sa = A(s), da = A(d);
    V a = da + Div255((255 - da) * sa);
    V w = DivSmall(sa * 255, a);
    V r = (R(d) * (256 - w) + R(s) * w) >> 8;
    V g = (G(d) * (256 - w) + G(s) * w) >> 8;
    V b = ((B(d) * (256 - w)) >> 8) + ((B(s) * w) >> 8);
    return Select(Mask(sa == 255), s, Pack(a, r, g, b));
}

} // namespace Sorvan::PixelMath
