#pragma once
// The per-pixel operations of blits between memory images, for one pixel or four (PixelLanes.h).
#include "framework/graphics/PixelMath.h"

#include <cstring>

namespace Sorvan::MemoryBlitOps {

using namespace PixelMath;
using PixelLanes::AddBytesSaturated;
using PixelLanes::MulHalves;
using PixelLanes::MulHighHalves;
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

// The same two over an opaque destination. Its alpha stays 255 and the source's weight is its coverage
// m = A(s) x ca / 255 itself (the division by the new alpha gives m back exactly), so every product of the
// formulas above fits in 16 bits: two channels are weighed at once in the halves of a lane, the quotients
// by 255 and by 256 taken from the high halves of the products.
// Div255(A(s) x ca): the high half of the product by 0x8081, shifted by 7.
template <class V> inline V Coverage(V s, uint32_t colourAlpha) {
    return MulHighHalves(MulHalves(A(s), Splat<V>(colourAlpha)), Splat<V>(0x8081)) >> 7;
}

// Red and blue are weighed together: the high half of Rs x m by cr << 8 is (Rs x m x cr) >> 8, and the low
// half of Bs x m by cb is (Bs x m x cb) >> 16, as the two formulas round them. With Opaque the source
// pixels are known to be opaque, so the coverage is the colour's alpha.
template <bool Opaque> struct ColourOverOpaque {
    uint32_t redBlueFactors; // cr << 24 | cb
    uint32_t cg, ca;
    template <class V> V operator()(V s, V d) const {
        V m = Opaque ? Splat<V>(ca) : Coverage(s, ca), keep = 256 - m;
        V mm = m | m << 16, kk = keep | keep << 16;
        V source = MulHighHalves(MulHalves(s & 0xFF00FF, mm), Splat<V>(redBlueFactors));
        V kept = MulHalves(d & 0xFF00FF, kk);
        V sum = source + (kept & 0xFFFF0000u); // red's halves added; blue's source part alone
        V red = (sum >> 8) & 0xFF0000;
        V blue = (sum + ((kept & 0xFFFF) >> 8)) & 0xFF;
        V green = (MulHighHalves(MulHalves(G(s), m), Splat<V>(cg << 8)) + MulHalves(G(d), keep)) & 0xFF00;
        return 0xFF000000u | red | green | blue;
    }
};

// Red and blue are scaled by the grey before their weight, green after it, as OpGrey does.
template <bool Opaque> struct GreyOverOpaque {
    uint32_t k, ca;
    template <class V> V operator()(V s, V d) const {
        V m = Opaque ? Splat<V>(ca) : Coverage(s, ca), keep = 256 - m;
        V scaled = MulHalves(SpreadRedGreen(s), Splat<V>(k << 16) | m); // Rs x k, Gs x m
        V red = MulHalves((scaled >> 8) & 0xFF0000, m << 16);
        V green = MulHighHalves(scaled & 0xFFFF, Splat<V>(k << 8));
        V redGreen = (((red | green) + MulHalves(SpreadRedGreen(d), keep | keep << 16)) >> 8) & 0xFF00FF;
        V blue = (MulHalves(MulHalves(B(s), Splat<V>(k)) >> 8, m) >> 8) + (MulHalves(B(d), keep) >> 8);
        return 0xFF000000u | JoinRedGreen(redGreen) | (blue & 0xFF);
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
// Red and green: (c x sa x k) >> 16 from the high half of (c x sa) x k; blue: ((b x kb) >> 8) x sa >> 8.
struct OpAddColourAlpha {
    uint32_t kr, kg, kb;
    template <class V> V operator()(V s, V d) const {
        V sa = A(s);
        V redGreen =
            MulHighHalves(MulHalves(SpreadRedGreen(s), sa | sa << 16), Splat<V>(kr << 16 | kg)) & 0xFF00FF;
        V blue = MulHalves(MulHalves(B(s), Splat<V>(kb)) >> 8, sa) >> 8;
        return (d & 0xFF000000u) | AddBytesSaturated(d & 0xFFFFFF, JoinRedGreen(redGreen) | blue);
    }
};

// What OpAddWhiteAlpha adds for a source pixel, with alpha 0: a source's own values, weighed once.
struct WeighForAdding {
    template <class V> V operator()(V s) const {
        V sa = A(s);
        V redGreen = (MulHalves(SpreadRedGreen(s), sa | sa << 16) >> 8) & 0xFF00FF;
        return JoinRedGreen(redGreen) | (MulHalves(B(s), sa) >> 8);
    }
};
// Adds such a weighed value (its alpha byte 0 leaves the destination's alpha as it is).
struct OpAddWeighed {
    template <class V> V operator()(V weighed, V d) const { return AddBytesSaturated(d, weighed); }
};
struct OpAddColour {
    uint32_t kr, kg, kb;
    template <class V> V operator()(V s, V d) const {
        V redGreen = (MulHalves(SpreadRedGreen(s), Splat<V>(kr << 16 | kg)) >> 8) & 0xFF00FF;
        V blue = MulHalves(B(s), Splat<V>(kb)) >> 8;
        return (d & 0xFF000000u) | AddBytesSaturated(d & 0xFFFFFF, JoinRedGreen(redGreen) | blue);
    }
};

// The same blend from a source pixel's prepared value (MemoryImage::GetBlendValues): each channel is
// (destination x (256 - a) + prepared) >> 8, where blue's prepared part is ((Bs x a) >> 8) << 8, so that
// the sum gives BlendOverOpaque's separately rounded halves; every sum stays below 65536.
inline uint64_t BlendValue(uint32_t sp) {
    uint64_t a = A(sp);
    return (256 - a) << 48 | (R(sp) * a) << 32 | (G(sp) * a) << 16 | ((B(sp) * a) >> 8) << 8;
}

// `count` destination pixels blended with their prepared values, alpha made 255: two pixels to a vector of
// 16-bit lanes, four at a time, the tail one by one.
inline void BlendPreparedRow(uint8_t* destination, const uint64_t* prepared, int count) {
    using namespace PixelLanes;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        U16x8 low, high;
        std::memcpy(&low, prepared + i, sizeof low);
        std::memcpy(&high, prepared + i + 2, sizeof high);
        U8x16 d;
        std::memcpy(&d, destination + static_cast<ptrdiff_t>(i) * 4, sizeof d);
        U16x8 dLow = __builtin_convertvector(__builtin_shufflevector(d, d, 0, 1, 2, 3, 4, 5, 6, 7), U16x8);
        U16x8 dHigh =
            __builtin_convertvector(__builtin_shufflevector(d, d, 8, 9, 10, 11, 12, 13, 14, 15), U16x8);
        U16x8 keepLow = __builtin_shufflevector(low, low, 3, 3, 3, 3, 7, 7, 7, 7);
        U16x8 keepHigh = __builtin_shufflevector(high, high, 3, 3, 3, 3, 7, 7, 7, 7);
        U8x16 out = NarrowHalvesToBytes((dLow * keepLow + low) >> 8, (dHigh * keepHigh + high) >> 8);
        U32x4 pixels = reinterpret_cast<U32x4>(out) | 0xFF000000u;
        std::memcpy(destination + static_cast<ptrdiff_t>(i) * 4, &pixels, sizeof pixels);
    }
    for (; i < count; ++i) {
        uint32_t d = LoadPixel<uint32_t>(destination, i);
        uint64_t p = prepared[i];
        uint32_t keep = static_cast<uint32_t>(p >> 48), out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t part = static_cast<uint32_t>(p >> (2 * shift)) & 0xFFFF;
            out |= ((((d >> shift) & 0xFF) * keep + part) >> 8) << shift;
        }
        StorePixel<uint32_t>(destination, i, out);
    }
}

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
