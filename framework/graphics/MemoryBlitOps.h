#pragma once
// The per-pixel operations of blits between memory images, for one pixel or four (PixelLanes.h).
#include "framework/graphics/PixelMath.h"

namespace Sorvan::MemoryBlitOps {

using namespace PixelMath;
using PixelLanes::AddBytesSaturated;
using PixelLanes::MulHalves;
using PixelLanes::Splat;

// Red in the high 16-bit half and green in the low one (0x00RR00GG), so that one MulHalves weighs both;
// JoinRedGreen puts such a pair, already shifted back to 0x00RR00GG, at their places in a pixel.
template <class V> inline V SpreadRedGreen(V p) {
    return (p & 0xFF0000) | ((p >> 8) & 0xFF);
}
template <class V> inline V JoinRedGreen(V pair) {
    return (pair & 0xFF0000) | (pair & 0xFF) << 8;
}

// Per-pixel operations; each takes the source pixel s and the destination pixel d, one pixel or four. A
// source that contributes nothing (alpha 0, or colour alpha 0) yields d unchanged without a test: the
// weight is 0.

struct OpWhite {
    template <class V> V operator()(V s, V d) const { return BlendWhite(s, d); }
};

struct OpGrey {
    uint32_t k, ca;
    template <class V> V operator()(V s, V d) const {
        V m = Div255(A(s) * ca), da = A(d);
        V a = da + Div255((255 - da) * m);
        V w = DivSmall(m * 255, a);
        V sr = (R(s) * k) >> 8, sb = (B(s) * k) >> 8;
        V r = (sr * w + R(d) * (256 - w)) >> 8;
        V b = ((sb * w) >> 8) + ((B(d) * (256 - w)) >> 8);
        V g = (((G(s) * w * k) >> 8) + G(d) * (256 - w)) >> 8;
        return Pack(a, r & 0xFF, g & 0xFF, b & 0xFF);
    }
};

struct OpColour {
    uint32_t cr, cg, cb, ca;
    template <class V> V operator()(V s, V d) const {
        V m = Div255(A(s) * ca), da = A(d);
        V a = da + Div255((255 - da) * m);
        V w = DivSmall(m * 255, a);
        V r = (R(s) * w * cr + R(d) * (256 - w) * 256) >> 16;
        V g = (((G(s) * w * cg) >> 8) + G(d) * (256 - w)) >> 8;
        V b = ((B(s) * w * cb) >> 16) + ((B(d) * (256 - w)) >> 8);
        return Pack(a, r & 0xFF, g & 0xFF, b & 0xFF);
    }
};

// Additive: the destination alpha stays; each channel adds and saturates.
// The channels scaled two at a time in 16-bit halves (red with green, then blue), then added with
// saturation a byte at a time.
struct OpAddWhiteAlpha {
    template <class V> V operator()(V s, V d) const {
        V sa = A(s);
        V redGreen = (MulHalves(SpreadRedGreen(s), sa | sa << 16) >> 8) & 0xFF00FF;
        V blue = MulHalves(B(s), sa) >> 8;
        return (d & 0xFF000000u) | AddBytesSaturated(d & 0xFFFFFF, JoinRedGreen(redGreen) | blue);
    }
};
struct OpAddWhite {
    template <class V> V operator()(V s, V d) const {
        return (d & 0xFF000000u) | AddBytesSaturated(d & 0xFFFFFF, s & 0xFFFFFF);
    }
};
struct OpAddColourAlpha {
    uint32_t kr, kg, kb;
    template <class V> V operator()(V s, V d) const {
        V sa = A(s);
        V r = (R(s) * kr * sa) >> 16, g = (G(s) * kg * sa) >> 16, b = (((B(s) * kb) >> 8) * sa) >> 8;
        return (d & 0xFF000000u) | (Sat(R(d) + r) << 16) | (Sat(G(d) + g) << 8) | Sat(B(d) + b);
    }
};
struct OpAddColour {
    uint32_t kr, kg, kb;
    template <class V> V operator()(V s, V d) const {
        V redGreen = (MulHalves(SpreadRedGreen(s), Splat<V>(kr << 16 | kg)) >> 8) & 0xFF00FF;
        V blue = MulHalves(B(s), Splat<V>(kb)) >> 8;
        return (d & 0xFF000000u) | AddBytesSaturated(d & 0xFFFFFF, JoinRedGreen(redGreen) | blue);
    }
};

// A translucent pixel over an opaque destination under a white colour: (destination, source) -> pixel. Red
// and green are weighed together in 16-bit halves (each sum stays below 65536); blue is rounded in two
// parts.
struct BlendOverOpaque {
    template <class V> V operator()(V dp, V sp) const {
        V a = A(sp), keep = 256 - a;
        V redGreen =
            MulHalves(SpreadRedGreen(dp), keep | keep << 16) + MulHalves(SpreadRedGreen(sp), a | a << 16);
        V blue = (MulHalves(B(dp), keep) >> 8) + (MulHalves(B(sp), a) >> 8);
        return 0xFF000000u | JoinRedGreen((redGreen >> 8) & 0xFF00FF) | blue;
    }
};

} // namespace Sorvan::MemoryBlitOps
