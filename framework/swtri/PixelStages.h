#pragma once

#include "framework/swtri/TexelFetch.h"
#include "framework/swtri/TriangleRasterizerTable.h"
#include "framework/swtri/TriangleWalker.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <array>
#include <type_traits>
#include <utility>
#include <cstdint>

// The pixel stages of every variant and the templates that pair them with the
// frame. A slot of the variant table is one instantiation, chosen by its index
// bits at compile time, so no feature is tested per pixel.

namespace Sorvan::SwTri {

template <unsigned kLayout>
using PixelOf =
    std::conditional_t<(kLayout == RASTER_LAYOUT_565 || kLayout == RASTER_LAYOUT_555), uint16_t, uint32_t>;

inline uint32_t Min32(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

// ---------------------------------------------------------------------------
// Stores of the normal (non-additive) textured variants. sa >= 240 writes the
// source opaque; below that the source is blended, straight or premultiplied.

// 32-bit ARGB whose own alpha takes part: the over rule on a scale of 256.
template <bool kPremult> inline void StoreArgb(uint32_t* p, uint32_t r, uint32_t g, uint32_t b, uint32_t sa) {
    if (sa >= 240) {
        *p = 0xFF000000u | (r << 16) | (g << 8) | b;
        return;
    }
    const uint32_t d = *p;
    const uint32_t da = d >> 24;
    const uint32_t inv = 256 - sa;
    const uint32_t F = 256 - (((256 - da) * inv) >> 8);
    // A transparent source over a transparent pixel: nothing to combine, and F is 0.
    if (F == 0) return;
    // A faint tinted filtered source over a transparent pixel can give a quotient of 256; it is
    // held at 255, which keeps the colour instead of wrapping it to 0.
    auto channel = [&](uint32_t dc, uint32_t sc) {
        const uint32_t K = kPremult ? sc * 256 : ((sc * sa) >> 8) * 256;
        return Min32((((dc * da) >> 8) * inv + K) / F, 255);
    };
    *p = ((F - 1) << 24) | (channel((d >> 16) & 0xFF, r) << 16) | (channel((d >> 8) & 0xFF, g) << 8) |
         channel(d & 0xFF, b);
}

// 32-bit without alpha: the destination factor is 255 - sa; the top byte becomes 0xFF.
template <bool kPremult> inline void Store888(uint32_t* p, uint32_t r, uint32_t g, uint32_t b, uint32_t sa) {
    if (sa >= 240) {
        *p = 0xFF000000u | (r << 16) | (g << 8) | b;
        return;
    }
    const uint32_t d = *p;
    const uint32_t inv = 255 - sa;
    // Within range a channel sum stays below 256. A vertex colour that rounding takes just below
    // zero reads as 65535 and then lifts a filtered source above its alpha; the sum is held at 255
    // so that it cannot carry into the next channel.
    auto channel = [&](uint32_t dc, uint32_t sc) {
        return Min32((kPremult ? sc : (sc * sa) >> 8) + ((dc * inv) >> 8), 255);
    };
    *p = 0xFF000000u | (channel((d >> 16) & 0xFF, r) << 16) | (channel((d >> 8) & 0xFF, g) << 8) |
         channel(d & 0xFF, b);
}

// 16-bit: 5 bits of red and blue, kGreenBits (6 for 0x565, 5 for 0x555) of green.
// The old fields are scaled by k/32 in place. Each field sum is kept to its width: within range it
// never passes it, but a vertex colour just below zero (read as 65535) lifts a filtered source
// above its alpha, and the sum would then spill into the next field.
template <int kGreenBits, bool kPremult>
inline void Store16(uint16_t* p, uint32_t r, uint32_t g, uint32_t b, uint32_t sa) {
    constexpr int kRedShift = 5 + kGreenBits;
    constexpr uint32_t kGreenMax = (1u << kGreenBits) - 1;
    if (sa >= 240) {
        *p = static_cast<uint16_t>(((r >> 3) << kRedShift) | ((g >> (8 - kGreenBits)) << 5) | (b >> 3));
        return;
    }
    const uint32_t d = *p;
    const uint32_t k = (255 - sa) >> 3;
    uint32_t sr, sg, sb;
    if constexpr (kPremult) {
        sr = r >> 3;
        sg = g >> (8 - kGreenBits);
        sb = b >> 3;
    } else {
        sr = (r * sa) >> 11;
        sg = (g * sa) >> (16 - kGreenBits);
        sb = (b * sa) >> 11;
    }
    const uint32_t nr = Min32(((((d >> kRedShift) & 31) * k) >> 5) + sr, 31);
    const uint32_t ng = Min32(((((d >> 5) & kGreenMax) * k) >> 5) + sg, kGreenMax);
    const uint32_t nb = Min32((((d & 31) * k) >> 5) + sb, 31);
    *p = static_cast<uint16_t>((nr << kRedShift) | (ng << 5) | nb);
}

template <unsigned kLayout, bool kPremult, typename Pixel>
inline void StoreNormal(Pixel* p, uint32_t r, uint32_t g, uint32_t b, uint32_t sa) {
    if constexpr (kLayout == RASTER_LAYOUT_ARGB)
        StoreArgb<kPremult>(p, r, g, b, sa);
    else if constexpr (kLayout == RASTER_LAYOUT_888)
        Store888<kPremult>(p, r, g, b, sa);
    else if constexpr (kLayout == RASTER_LAYOUT_565)
        Store16<6, kPremult>(p, r, g, b, sa);
    else
        Store16<5, kPremult>(p, r, g, b, sa);
}

// ---------------------------------------------------------------------------
// Texel of one pixel, as channels and the alpha that decides coverage.
struct Sample {
    uint32_t r;
    uint32_t g;
    uint32_t b;
    uint32_t a;
};

template <bool kBilinear> inline Sample FetchSample(const RasterTexture& tex, const PixelAttrs& q) {
    if constexpr (kBilinear) {
        const FilteredTexel f = FetchBilinear(tex, q.u - 0x8000u, q.v - 0x8000u);
        return Sample{f.r, f.g, f.b, f.a};
    } else {
        const uint32_t t = FetchNearest(tex, q.u, q.v);
        return Sample{(t >> 16) & 0xFF, (t >> 8) & 0xFF, t & 0xFF, t >> 24};
    }
}

// Channel and alpha factors of a pixel: the draw colour, or the integer parts of
// the interpolated vertex colour (already tinted in the set-up when both apply).
struct Factors {
    uint32_t r;
    uint32_t g;
    uint32_t b;
    uint32_t a;
};

template <bool kVc> inline Factors FactorsOf(const Factors& tint, const PixelAttrs& q) {
    if constexpr (kVc)
        return Factors{q.r >> 16, q.g >> 16, q.b >> 16, q.a >> 16};
    else
        return tint;
}

// ---------------------------------------------------------------------------
// Normal textured variants of every layout. Source colour and alpha are formed
// the same way in all four layouts; only the store differs.
template <unsigned kIndex> struct NormalTexturedStage {
    static constexpr unsigned kLayout = kIndex & RASTER_LAYOUT_MASK;
    static constexpr bool kBilinear = kIndex & RASTER_BILINEAR;
    static constexpr bool kTint = kIndex & RASTER_TINT;
    static constexpr bool kVc = kIndex & RASTER_VERTEX_COLOR;
    static constexpr bool kAlpha = kIndex & RASTER_ALPHA;
    using Pixel = PixelOf<kLayout>;

    const RasterTexture& tex;
    Factors tint;

    void operator()(Pixel* p, const PixelAttrs& q) const {
        Sample s = FetchSample<kBilinear>(tex, q);
        if constexpr (kAlpha) {
            if (s.a <= 8) return;
        }
        uint32_t sa = kAlpha ? s.a : 255;
        if constexpr (kTint || kVc) {
            const Factors k = FactorsOf<kVc>(tint, q);
            s.r = ((s.r * k.r) >> 8) & 0xFF;
            s.g = ((s.g * k.g) >> 8) & 0xFF;
            s.b = ((s.b * k.b) >> 8) & 0xFF;
            if constexpr (kBilinear) {
                // The filtered colour carries the texel alpha already: weigh it by
                // the modulating alpha alone.
                s.r = ((s.r * k.a) >> 8) & 0xFF;
                s.g = ((s.g * k.a) >> 8) & 0xFF;
                s.b = ((s.b * k.a) >> 8) & 0xFF;
            }
            sa = (k.a * (kAlpha ? s.a : 255)) >> 8;
        }
        StoreNormal<kLayout, kBilinear>(p, s.r, s.g, s.b, sa);
    }
};

// ---------------------------------------------------------------------------
// Additive textured variants of the three opaque layouts. Saturation goes
// through fixed tables of our own, so no display or application must exist.
template <unsigned kMax> struct SaturationTableOf {
    std::array<uint8_t, 2 * kMax + 1> entries;
    constexpr SaturationTableOf() : entries() {
        for (unsigned i = 0; i < entries.size(); ++i)
            entries[i] = static_cast<uint8_t>(i < kMax ? i : kMax);
    }
};
inline constexpr SaturationTableOf<255> kSaturate8{};
inline constexpr SaturationTableOf<63> kSaturate6{};
inline constexpr SaturationTableOf<31> kSaturate5{};

template <unsigned kIndex> struct AdditiveTexturedStage {
    static constexpr unsigned kLayout = kIndex & RASTER_LAYOUT_MASK;
    static constexpr bool kBilinear = kIndex & RASTER_BILINEAR;
    static constexpr bool kTint = kIndex & RASTER_TINT;
    static constexpr bool kVc = kIndex & RASTER_VERTEX_COLOR;
    static constexpr bool kAlpha = kIndex & RASTER_ALPHA;
    // The 15-bit family multiplies draw colour and interpolated colour per pixel;
    // the others tint the vertex colours once in the set-up.
    static constexpr bool kPerPixelTint = kLayout == RASTER_LAYOUT_555 && kTint && kVc;
    static constexpr int kRedBits = kLayout == RASTER_LAYOUT_888 ? 8 : 5;
    static constexpr int kGreenBits =
        kLayout == RASTER_LAYOUT_888 ? 8 : (kLayout == RASTER_LAYOUT_565 ? 6 : 5);
    using Pixel = PixelOf<kLayout>;

    const RasterTexture& tex;
    Factors tint;

    Factors Modulators(const PixelAttrs& q) const {
        if constexpr (kPerPixelTint)
            return Factors{(tint.r * q.r) >> 24, (tint.g * q.g) >> 24, (tint.b * q.b) >> 24,
                           (tint.a * q.a) >> 24};
        else
            return FactorsOf<kVc>(tint, q);
    }

    template <int kBits> static uint32_t NearestAmount(uint32_t m, uint32_t f) {
        return ((m * f) >> (16 - kBits)) & ((1u << kBits) - 1);
    }

#if defined(__SSE2__)
    // Nearest texels added onto 32-bit pixels under one colour: a span four pixels at a time, with the
    // same bits as the pixel stage. Every product is of two values of at most 255 and 256, so 16-bit lanes
    // hold it; the saturating byte add is the saturation table. Texels are fetched one by one, as the
    // pixel stage fetches them.
    static constexpr bool kHasSpan = kLayout == RASTER_LAYOUT_888 && !kBilinear && !kVc;
    void Span(uint32_t* p, int32_t n, PixelAttrs q, uint32_t du, uint32_t dv) const requires kHasSpan {
        int32_t j = 0;
        if (!kTint || (tint.r <= 256 && tint.g <= 256 && tint.b <= 256 && tint.a <= 256)) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i factors = _mm_set_epi16(static_cast<int16_t>(tint.a), static_cast<int16_t>(tint.r),
                                                  static_cast<int16_t>(tint.g), static_cast<int16_t>(tint.b),
                                                  static_cast<int16_t>(tint.a), static_cast<int16_t>(tint.r),
                                                  static_cast<int16_t>(tint.g), static_cast<int16_t>(tint.b));
            const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
            const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            const __m128i nine = _mm_set1_epi32(9);
            auto amounts = [&](__m128i halves) {
                if constexpr (kTint) halves = _mm_srli_epi16(_mm_mullo_epi16(halves, factors), 8);
                // The alpha lane now holds the weight f of its pixel: spread it over the pixel's lanes.
                const __m128i weight = _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves, 0xFF), 0xFF);
                return _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(halves, weight), 8), colourLanes);
            };
            auto fetch = [&] {
                const uint32_t texel = FetchNearest(tex, q.u, q.v);
                q.u += du;
                q.v += dv;
                return static_cast<int>(texel);
            };
            for (; j + 4 <= n; j += 4, p += 4) {
                // Built in registers: four stores read back as one vector would stall on forwarding.
                const int t0 = fetch(), t1 = fetch(), t2 = fetch(), t3 = fetch();
                const __m128i t = _mm_set_epi32(t3, t2, t1, t0);
                if constexpr (kAlpha) {
                    // Four texels that all leave their pixels alone: nothing to write.
                    if (_mm_movemask_epi8(_mm_cmplt_epi32(_mm_srli_epi32(t, 24), nine)) == 0xFFFF) continue;
                }
                const __m128i drawn = kAlpha ? t : _mm_or_si128(t, opaque);
                const __m128i added = _mm_packus_epi16(amounts(_mm_unpacklo_epi8(drawn, zero)),
                                                       amounts(_mm_unpackhi_epi8(drawn, zero)));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                __m128i out = _mm_adds_epu8(d, added);
                if constexpr (kAlpha) {
                    // Texels of alpha 8 or less leave their pixel alone.
                    const __m128i skip = _mm_cmplt_epi32(_mm_srli_epi32(t, 24), nine);
                    out = _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, out));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
            }
        }
        for (; j < n; ++j, ++p) {
            (*this)(p, q);
            q.u += du;
            q.v += dv;
        }
    }
#endif

    void operator()(Pixel* p, const PixelAttrs& q) const {
        Sample s = FetchSample<kBilinear>(tex, q);
        if constexpr (kAlpha) {
            if (s.a <= 8) return;
        }
        uint32_t ar, ag, ab;
        if constexpr (kBilinear) {
            if constexpr (kTint || kVc) {
                const Factors k = Modulators(q);
                s.r = ((((s.r * k.r) >> 8) & 0xFF) * k.a >> 8) & 0xFF;
                s.g = ((((s.g * k.g) >> 8) & 0xFF) * k.a >> 8) & 0xFF;
                s.b = ((((s.b * k.b) >> 8) & 0xFF) * k.a >> 8) & 0xFF;
            }
            ar = s.r >> (8 - kRedBits);
            ag = s.g >> (8 - kGreenBits);
            ab = s.b >> (8 - kRedBits);
        } else {
            const uint32_t ta = kAlpha ? s.a : 255;
            uint32_t f = ta;
            if constexpr (kTint || kVc) {
                const Factors k = Modulators(q);
                s.r = ((s.r * k.r) >> 8) & 0xFF;
                s.g = ((s.g * k.g) >> 8) & 0xFF;
                s.b = ((s.b * k.b) >> 8) & 0xFF;
                f = (k.a * ta) >> 8;
            }
            ar = NearestAmount<kRedBits>(s.r, f);
            ag = NearestAmount<kGreenBits>(s.g, f);
            ab = NearestAmount<kRedBits>(s.b, f);
        }
        const uint32_t d = *p;
        if constexpr (kLayout == RASTER_LAYOUT_888) {
            const auto& t = kSaturate8.entries;
            *p = (d & 0xFF000000u) | (uint32_t{t[((d >> 16) & 0xFF) + ar]} << 16) |
                 (uint32_t{t[((d >> 8) & 0xFF) + ag]} << 8) | t[(d & 0xFF) + ab];
        } else if constexpr (kLayout == RASTER_LAYOUT_565) {
            const auto& t5 = kSaturate5.entries;
            const auto& t6 = kSaturate6.entries;
            *p = static_cast<uint16_t>((uint32_t{t5[(d >> 11) + ar]} << 11) |
                                       (uint32_t{t6[((d >> 5) & 63) + ag]} << 5) | t5[(d & 31) + ab]);
        } else {
            const auto& t5 = kSaturate5.entries;
            *p = static_cast<uint16_t>((uint32_t{t5[((d >> 10) & 31) + ar]} << 10) |
                                       (uint32_t{t5[((d >> 5) & 31) + ag]} << 5) | t5[(d & 31) + ab]);
        }
    }
};

// ---------------------------------------------------------------------------
// Untextured vertex-coloured variants: the interpolated alpha replaces above
// 240.0, blends above 8.0 and leaves the pixel alone otherwise.
template <unsigned kLayout> struct GouraudStage {
    using Pixel = PixelOf<kLayout>;

    void operator()(Pixel* p, const PixelAttrs& q) const {
        const uint32_t A = q.a, R = q.r, G = q.g, B = q.b;
        if (A > 0xF00000u) {
            if constexpr (kLayout == RASTER_LAYOUT_ARGB || kLayout == RASTER_LAYOUT_888)
                *p =
                    0xFF000000u | (((R >> 16) & 0xFF) << 16) | (((G >> 16) & 0xFF) << 8) | ((B >> 16) & 0xFF);
            else if constexpr (kLayout == RASTER_LAYOUT_565)
                *p = static_cast<uint16_t>(((R >> 8) & 0xF800) | ((G >> 13) & 0x7E0) | ((B >> 19) & 0x1F));
            else
                *p = static_cast<uint16_t>(((R >> 9) & 0x7C00) | ((G >> 14) & 0x3E0) | ((B >> 19) & 0x1F));
            return;
        }
        if (A <= 0x80000u) return;
        const uint32_t As = A >> 16;
        if constexpr (kLayout == RASTER_LAYOUT_ARGB) {
            const uint32_t d = *p;
            const uint32_t Da = d >> 24, Dr = (d >> 16) & 0xFF, Dg = (d >> 8) & 0xFF, Db = d & 0xFF;
            const uint32_t k = 256 - As;
            const uint32_t L = 256 - (((256 - Da) * k) >> 8);
            const uint32_t blue = ((((Db * Da) >> 8) * k + ((B >> 16) * As & 0xFF00)) / L) & 0xFF;
            const uint32_t green = ((((Dg * Da) & 0xFF00) * k + (((G >> 8) * As) & 0xFF0000)) / L) & 0xFF00;
            const uint32_t red = (((((Dr * Da) >> 8) << 16) * k + ((As * R) & 0xFF000000u)) / L) & 0xFF0000;
            *p = ((L - 1) << 24) | red | green | blue;
        } else if constexpr (kLayout == RASTER_LAYOUT_888) {
            const uint32_t d = *p;
            const uint32_t w = 255 - As;
            const uint32_t rb = (((((R >> 16) & 0xFF) << 16) | (B >> 16)) * As >> 8) & 0xFF00FF;
            const uint32_t gs = ((((G >> 16) & 0xFF) << 16) * As >> 16) & 0xFF00;
            const uint32_t old = (((((d >> 16) & 0xFF) * w) >> 8) << 16) |
                                 (((((d >> 8) & 0xFF) * w) >> 8) << 8) | (((d & 0xFF) * w) >> 8);
            *p = (rb + gs + old) | 0xFF000000u;
        } else {
            constexpr bool k565 = kLayout == RASTER_LAYOUT_565;
            constexpr int kRedShift = k565 ? 11 : 10;
            constexpr uint32_t kGreenMask = k565 ? 63 : 31;
            const uint32_t d = *p;
            const uint32_t k = (255 - As) >> 3;
            const uint32_t Gi = (G >> 16) & 0xFF, Bi = B >> 16;
            const uint32_t sr = ((((R >> 16) & 0xFF) << 16) | Bi) * As >> 27;
            const uint32_t sg = (Gi * As) >> (k565 ? 10 : 11);
            const uint32_t sb = ((Bi * As) >> 11) & 0x1F;
            const uint32_t old = (((((d >> kRedShift) & 31) * k) >> 5) << kRedShift) |
                                 (((((d >> 5) & kGreenMask) * k) >> 5) << 5) | (((d & 31) * k) >> 5);
            const uint32_t sum = old + ((sr << kRedShift) | (sg << 5) | sb);
            *p = static_cast<uint16_t>(k565 ? sum : sum & 0x7FFF);
        }
    }
};

// ---------------------------------------------------------------------------
// Pairing stages with the frame.

// Per-call copies of the vertex colours scaled by the draw colour: v * C / 256.
inline void TintVertexCopies(const RasterVertex* in, const RasterColor& c, RasterVertex* out) {
    for (int i = 0; i < 3; ++i) {
        out[i] = in[i];
        out[i].a = static_cast<int32_t>((static_cast<uint32_t>(in[i].a) * static_cast<uint32_t>(c.a)) >> 8);
        out[i].r = static_cast<int32_t>((static_cast<uint32_t>(in[i].r) * static_cast<uint32_t>(c.r)) >> 8);
        out[i].g = static_cast<int32_t>((static_cast<uint32_t>(in[i].g) * static_cast<uint32_t>(c.g)) >> 8);
        out[i].b = static_cast<int32_t>((static_cast<uint32_t>(in[i].b) * static_cast<uint32_t>(c.b)) >> 8);
    }
}

inline Factors TintOf(const RasterColor* c) {
    return Factors{static_cast<uint32_t>(c->r), static_cast<uint32_t>(c->g), static_cast<uint32_t>(c->b),
                   static_cast<uint32_t>(c->a)};
}

template <typename Pixel, bool kColors, bool kTexCoords, bool kTintCopies, typename Stage>
inline void RunWalk(const RasterVertex* vertices, void* bits, uint32_t pitch, const RasterColor* colour,
                    Stage& stage) {
    if constexpr (kTintCopies) {
        RasterVertex copies[3];
        TintVertexCopies(vertices, *colour, copies);
        WalkTriangle<Pixel, kColors, kTexCoords>(copies, bits, pitch, stage);
    } else {
        WalkTriangle<Pixel, kColors, kTexCoords>(vertices, bits, pitch, stage);
    }
}

template <unsigned kIndex>
void NormalTexturedVariant(const RasterVertex* vertices, void* bits, uint32_t pitch,
                           const RasterTexture* texture, const RasterColor* colour) {
    using S = NormalTexturedStage<kIndex>;
    S stage{*texture, S::kTint && !S::kVc ? TintOf(colour) : Factors{}};
    RunWalk<typename S::Pixel, S::kVc, true, S::kVc && S::kTint>(vertices, bits, pitch, colour, stage);
}

template <unsigned kIndex>
void AdditiveTexturedVariant(const RasterVertex* vertices, void* bits, uint32_t pitch,
                             const RasterTexture* texture, const RasterColor* colour) {
    using S = AdditiveTexturedStage<kIndex>;
    S stage{*texture, S::kTint && (!S::kVc || S::kPerPixelTint) ? TintOf(colour) : Factors{}};
    RunWalk<typename S::Pixel, S::kVc, true, S::kVc && S::kTint && !S::kPerPixelTint>(vertices, bits, pitch,
                                                                                      colour, stage);
}

template <unsigned kLayout, bool kTint>
void GouraudVariant(const RasterVertex* vertices, void* bits, uint32_t pitch, const RasterTexture*,
                    const RasterColor* colour) {
    GouraudStage<kLayout> stage;
    RunWalk<PixelOf<kLayout>, true, false, kTint>(vertices, bits, pitch, colour, stage);
}

// The routine of one slot. Slots that share a routine return the same pointer:
// 32-bit ARGB ignores the additive bit, untextured slots ignore the blend,
// texture-alpha and additive bits, and the plain textured 0x888 slots reuse the
// 32-bit ARGB routines (they write opaque pixels either way).
template <unsigned kIndex> constexpr RasterizerVariant VariantFor() {
    constexpr unsigned kLayout = kIndex & RASTER_LAYOUT_MASK;
    if constexpr ((kIndex & RASTER_TEXTURED) == 0) {
        if constexpr ((kIndex & RASTER_VERTEX_COLOR) == 0)
            return &RasterizeNothing;
        else
            return &GouraudVariant<kLayout, (kIndex & RASTER_TINT) != 0>;
    } else if constexpr (kLayout == RASTER_LAYOUT_ARGB) {
        return &NormalTexturedVariant<kIndex & 0x1F>;
    } else if constexpr ((kIndex & RASTER_ADDITIVE) == 0) {
        if constexpr (kLayout == RASTER_LAYOUT_888 && (kIndex & 0x0E) == 0)
            return &NormalTexturedVariant<kIndex & 0x1F>;
        else
            return &NormalTexturedVariant<kIndex>;
    } else {
        return &AdditiveTexturedVariant<kIndex>;
    }
}

// Fills the 64 slots of one destination layout (both additive halves).
void FillVariantsArgb(RasterizerVariant* table);
void FillVariants888(RasterizerVariant* table);
void FillVariants565(RasterizerVariant* table);
void FillVariants555(RasterizerVariant* table);

template <unsigned kLayout, unsigned... I>
inline void FillLayout(RasterizerVariant* table, std::integer_sequence<unsigned, I...>) {
    ((table[kLayout | (I & 0x1F) | ((I & 0x20) << 2)] =
          VariantFor<kLayout | (I & 0x1F) | ((I & 0x20) << 2)>()),
     ...);
}

} // namespace Sorvan::SwTri
